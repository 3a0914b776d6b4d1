#include "pictures/ChunkCheck.h"

#include "base/PictureLimits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// The formats made of PNG's chunks: their signatures, their names in
// messages, and the chunk that ends them.
struct TChunkedFormat {
    std::array<std::uint8_t, 8> Signature;
    const char* Name;
    const char* End;
};
constexpr TChunkedFormat ChunkedFormats[] = {
    {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, "PNG", "IEND"},
    {{0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n'}, "MNG", "MEND"},
    {{0x8B, 'J', 'N', 'G', '\r', '\n', 0x1A, '\n'}, "JNG", "IEND"},
};

// The chunks that give a picture's size in their first eight bytes.
constexpr const char* HeaderChunks[] = {"IHDR", "JHDR", "MHDR", "BASI"};

std::int64_t Big(const std::uint8_t* Bytes)
{
    return std::int64_t{Bytes[0]} << 24 | std::int64_t{Bytes[1]} << 16 |
           std::int64_t{Bytes[2]} << 8 | Bytes[3];
}

// The CRC-32 of Size bytes, as PNG's chunks carry it.
std::uint32_t Crc32(const std::uint8_t* Bytes, std::size_t Size)
{
    std::uint32_t Crc = 0xFFFFFFFFu;
    for (std::size_t I = 0; I < Size; ++I) {
        Crc ^= Bytes[I];
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = Crc & 1 ? 0xEDB88320u ^ (Crc >> 1) : Crc >> 1;
    }
    return Crc ^ 0xFFFFFFFFu;
}

// Reads a file's bytes through a block, so that neighbouring small reads cost
// one read of the file.
class TBlockReader {
  public:
    explicit TBlockReader(TPictureBytes& Bytes) : FBytes(Bytes) {}

    // Count bytes at At, or fewer at the end.
    const std::uint8_t* At(std::int64_t At, std::size_t Count, std::size_t& Got)
    {
        const auto End = FStart + static_cast<std::int64_t>(FBlock.size());
        if (At < FStart || At + static_cast<std::int64_t>(Count) > End) {
            FBlock.resize(std::max(Count, BlockSize));
            FBlock.resize(FBytes.ReadAt(At, FBlock.data(), FBlock.size()));
            FStart = At;
        }
        const auto Offset = static_cast<std::size_t>(At - FStart);
        Got = std::min(Count, FBlock.size() - std::min(Offset, FBlock.size()));
        return FBlock.data() + Offset;
    }

  private:
    static constexpr std::size_t BlockSize = 1 << 16;
    TPictureBytes& FBytes;
    std::vector<std::uint8_t> FBlock;
    std::int64_t FStart = 0;
};

} // namespace

std::string ChunkedPictureProblem(TPictureBytes& Bytes)
{
    TBlockReader Reader(Bytes);
    std::size_t Got = 0;
    const std::uint8_t* Signature = Reader.At(0, 8, Got);
    const auto Format =
        std::find_if(std::begin(ChunkedFormats), std::end(ChunkedFormats), [&](const auto& Known) {
            return Got == 8 &&
                   std::equal(Known.Signature.begin(), Known.Signature.end(), Signature);
        });
    if (Format == std::end(ChunkedFormats))
        return {};
    const bool IsPng = std::strcmp(Format->Name, "PNG") == 0;
    const std::int64_t Size = Bytes.Size();
    constexpr std::int64_t Header = 8, Checksum = 4;
    for (std::int64_t At = 8; At + Header <= Size;) {
        const std::uint8_t* Head = Reader.At(At, Header, Got);
        if (Got < Header)
            break;
        const std::int64_t Length = Big(Head);
        const std::string Type(reinterpret_cast<const char*>(Head) + 4, 4);
        const auto Where = [&] { return "its " + Type + " chunk at byte " + std::to_string(At); };
        if (Length > Size)
            return std::string("the ") + Format->Name + " is damaged: its chunk at byte " +
                   std::to_string(At) + " claims " + std::to_string(Length) +
                   " bytes, more than the whole file holds";
        if (Length > 2 * PictureByteLimit)
            return "the " + std::string(Format->Name) + " is too large: " + Where() + " holds " +
                   std::to_string(Length) + " bytes, more than a picture of " +
                   std::to_string(PictureLimitMegabytes) + " MB needs";
        const bool IsHeader = std::any_of(std::begin(HeaderChunks), std::end(HeaderChunks),
                                          [&](const char* Name) { return Type == Name; });
        if (IsHeader && Length >= 8 && Length <= 64) {
            const auto Wanted = static_cast<std::size_t>(4 + Length + Checksum);
            const std::uint8_t* Chunk = Reader.At(At + 4, Wanted, Got);
            // libpng refuses a header that fails its checksum, with a message
            // that says so; the MNG reader takes it all the same.
            const bool Trusted =
                Got == Wanted && (!IsPng || Crc32(Chunk, 4 + Length) == Big(Chunk + 4 + Length));
            if (Trusted && !PictureFitsLimit(Big(Chunk + 4), Big(Chunk + 8)))
                return "the picture is too large: " + Where() + " gives " +
                       std::to_string(Big(Chunk + 4)) + " x " + std::to_string(Big(Chunk + 8)) +
                       " pixels, which take more than " + std::to_string(PictureLimitMegabytes) +
                       " MB";
        }
        if (Type == Format->End)
            break;
        At += Header + Length + Checksum;
    }
    return {};
}
