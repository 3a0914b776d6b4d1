#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A picture file's bytes, read at any offset: the checks and plain readers
// that need no Qt read a regular file through it.
class TPictureBytes {
  public:
    virtual ~TPictureBytes() = default;
    virtual std::int64_t Size() const = 0;
    // Up to Count bytes from At into Into; fewer only at the end. Raises
    // Exception when the system cannot read them.
    virtual std::size_t ReadAt(std::int64_t At, std::uint8_t* Into, std::size_t Count) = 0;
};

// The regular file whose name is the bytes File (UTF-8 or not), open for
// reading; null, with nothing opened, when it is not a regular file (a pipe,
// a device: those are read as a stream, by Qt's readers). Raises Exception,
// its message beginning with the quoted name, when it cannot be opened, with
// the system's reason, or is a folder.
std::unique_ptr<TPictureBytes> OpenRegularFile(const std::string& File);

// Raises Exception with the message "\"Name\": Reason".
[[noreturn]] void RaisePictureError(const std::string& Name, std::string_view Reason);
[[noreturn]] inline void RaisePictureError(const std::string& Name, const char* Reason)
{
    RaisePictureError(Name, std::string_view(Reason));
}
