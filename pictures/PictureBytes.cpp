/*
 * Serves a regular file's bytes at any offset through a descriptor that the returned object owns
 * and closes. Reads carry their own offset, so they may come in any order. Opening errors name the
 * file; read errors carry only the system's reason.
 */
#include "pictures/PictureBytes.h"

#include "base/Exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TFileBytes final : public TPictureBytes {
  public:
    TFileBytes(int Handle, std::int64_t Size) : FHandle(Handle), FSize(Size) {}
    ~TFileBytes() override { ::close(FHandle); }
    TFileBytes(const TFileBytes&) = delete;
    TFileBytes& operator=(const TFileBytes&) = delete;

    std::int64_t Size() const override { return FSize; }
    std::size_t ReadAt(std::int64_t At, std::uint8_t* Into, std::size_t Count) override
    {
        std::size_t Done = 0;
        // One pread may give fewer bytes than asked, so the rest is asked for until Count is
        // reached or 0 marks the end; an interrupted call is repeated.
        while (Done < Count) {
            const ssize_t Read = pread(FHandle, Into + Done, Count - Done,
                                       static_cast<off_t>(At + static_cast<std::int64_t>(Done)));
            if (Read < 0 && errno == EINTR)
                continue;
            if (Read < 0)
                throw Exception(std::string("cannot read the file: ") + std::strerror(errno));
            if (Read == 0)
                break;
            Done += static_cast<std::size_t>(Read);
        }
        return Done;
    }

  private:
    int FHandle;
    // Taken once at opening; a file that shrinks later shows up as a short ReadAt.
    std::int64_t FSize;
};

} // namespace

void RaisePictureError(const std::string& Name, std::string_view Reason)
{
    throw Exception("\"" + Name + "\": " + std::string(Reason));
}

std::unique_ptr<TPictureBytes> OpenRegularFile(const std::string& File)
{
    // A pipe or a device is not opened here: opening and closing a pipe would
    // let its writer go on writing to no one.
    struct stat Status {};
    // A failing stat falls through, so that open gives the reason.
    if (stat(File.c_str(), &Status) == 0 && !S_ISREG(Status.st_mode)) {
        if (S_ISDIR(Status.st_mode))
            RaisePictureError(File, "is a folder");
        return nullptr;
    }
    // Should the name have become a pipe since stat, O_NONBLOCK keeps open from waiting for a
    // writer.
    const int Handle = ::open(File.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Handle < 0)
        RaisePictureError(File, std::strerror(errno));
    if (fstat(Handle, &Status) != 0 || !S_ISREG(Status.st_mode)) { // changed meanwhile
        ::close(Handle);
        return nullptr;
    }
    return std::make_unique<TFileBytes>(Handle, static_cast<std::int64_t>(Status.st_size));
}
