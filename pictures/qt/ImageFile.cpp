#include "pictures/qt/ImageFile.h"

#include "base/Exception.h"
#include "base/PictureLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename T> T Little(const QByteArray& Bytes, int Offset)
{
    return qFromLittleEndian<T>(Bytes.constData() + Offset);
}

} // namespace

std::optional<TBitmapLayout> BitmapLayout(const QByteArray& Head)
{
    if (Head.size() < 26 || !Head.startsWith("BM"))
        return std::nullopt;
    TBitmapLayout Layout;
    Layout.PixelOffset = Little<quint32>(Head, 10);
    const quint32 InfoSize = Little<quint32>(Head, 14);
    if (InfoSize == 12) {
        Layout.Width = Little<quint16>(Head, 18);
        Layout.Height = Little<quint16>(Head, 20);
        Layout.BitsPerPixel = Little<quint16>(Head, 24);
    } else if (InfoSize >= 40 && Head.size() >= 34) {
        Layout.Width = Little<qint32>(Head, 18);
        const qint32 Height = Little<qint32>(Head, 22);
        Layout.TopDown = Height < 0;
        Layout.Height = std::llabs(Height);
        Layout.BitsPerPixel = Little<quint16>(Head, 28);
        Layout.Compression = Little<quint32>(Head, 30);
    } else {
        return std::nullopt;
    }
    if (Layout.Width <= 0 || Layout.BitsPerPixel <= 0 || Layout.BitsPerPixel > 32)
        return std::nullopt;
    Layout.Stride = (Layout.Width * Layout.BitsPerPixel + 31) / 32 * 4;
    return Layout;
}

qint64 TBitmapLayout::UncompressedBytes() const
{
    constexpr quint32 Rgb = 0, BitFields = 3, AlphaBitFields = 6;
    if (Compression != Rgb && Compression != BitFields && Compression != AlphaBitFields)
        return 0;
    // A lying header can ask for more than 64 bits can count.
    qint64 Pixels, Total;
    if (__builtin_mul_overflow(Stride, Height, &Pixels) ||
        __builtin_add_overflow(PixelOffset, Pixels, &Total))
        return std::numeric_limits<qint64>::max();
    return Total;
}

void RaisePictureError(const std::string& Name, const QString& Reason)
{
    throw Exception("\"" + Name + "\": " + Reason.toStdString());
}

namespace {

// A progressive JPEG holds about ten scans; each one makes the decoder go over
// the whole picture again, so thousands keep it busy for minutes.
// libjpeg-turbo's own tools refuse files with more than a few hundred.
constexpr qint64 MaxJpegScans = 500;

// The number of start-of-scan markers (FF DA) in the device, read from its
// start and left there. In a JPEG, FF is never followed by DA but in that
// marker: within compressed data it is followed by 00 or a restart marker.
qint64 JpegScans(QIODevice& Device)
{
    qint64 Scans = 0;
    char Previous = 0;
    QByteArray Chunk;
    while (!(Chunk = Device.read(1 << 16)).isEmpty()) {
        for (const char Byte : Chunk) {
            Scans += Previous == '\xFF' && Byte == '\xDA';
            Previous = Byte;
        }
    }
    Device.seek(0);
    return Scans;
}

// The signatures of the formats made of PNG's chunks: PNG, MNG (animations
// of PNG and JNG frames) and JNG (JPEG with an alpha channel).
const struct {
    QByteArray Signature;
    const char* Name;
} ChunkedFormats[] = {
    {QByteArray("\x89PNG\r\n\x1A\n", 8), "PNG"},
    {QByteArray("\x8AMNG\r\n\x1A\n", 8), "MNG"},
    {QByteArray("\x8BJNG\r\n\x1A\n", 8), "JNG"},
};

// The CRC-32 of Bytes, as PNG's chunks carry it.
qint64 Crc32(const QByteArray& Bytes)
{
    quint32 Crc = 0xFFFFFFFFu;
    for (const char Byte : Bytes) {
        Crc ^= static_cast<unsigned char>(Byte);
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = Crc & 1 ? 0xEDB88320u ^ (Crc >> 1) : Crc >> 1;
    }
    return Crc ^ 0xFFFFFFFFu;
}

// What is wrong with a picture made of PNG's chunks, found before any is
// decoded, or empty when nothing is:
// - a chunk that claims more bytes than the whole device holds: Qt's reader
//   allocates what a chunk claims, up to 2 GB, before it finds the file too
//   short to fill it (a chunk merely cut short is left to it, and to libpng's
//   own message);
// - a header chunk (PNG's or JNG's image, MNG's frame) whose size passes the
//   allocation limit: the MNG reader decodes each embedded image at its own
//   size, whatever the frame's, without asking Qt's limit.
// The chunk headers are read in blocks, so that millions of small chunks cost
// a few reads, not a seek each. Read from the device's start and left there.
QString ChunkedPictureProblem(QIODevice& Device, const char* FormatName)
{
    const qint64 Size = Device.size();
    constexpr qint64 Signature = 8, Header = 8, Checksum = 4, BlockSize = 1 << 16;
    QByteArray Block;
    qint64 BlockStart = 0;
    // The Count bytes at At, or fewer at the device's end.
    const auto BytesAt = [&](qint64 At, qint64 Count) {
        if (At < BlockStart || At + Count > BlockStart + Block.size()) {
            if (!Device.seek(At))
                return QByteArray();
            Block = Device.read(std::max(Count, BlockSize));
            BlockStart = At;
        }
        return Block.mid(At - BlockStart, Count);
    };
    const auto Big = [](const QByteArray& Bytes, int Offset) {
        return qint64{qFromBigEndian<quint32>(Bytes.constData() + Offset)};
    };
    QString Problem;
    for (qint64 At = Signature; At + Header <= Size;) {
        const QByteArray Head = BytesAt(At, Header);
        if (Head.size() < Header)
            break;
        const qint64 Length = Big(Head, 0);
        const QByteArray Type = Head.mid(4);
        if (Length > Size) {
            Problem = QString("the %1 is damaged: its chunk at byte %2 claims %3 bytes, more "
                              "than the whole file holds")
                          .arg(FormatName)
                          .arg(At)
                          .arg(Length);
            break;
        }
        // libpng refuses a header chunk that fails its checksum, with a message
        // that says so; the MNG reader takes it all the same.
        const bool IsHeader = Type == "IHDR" || Type == "JHDR" || Type == "MHDR";
        const QByteArray Checked = IsHeader && Length >= 8 && Length <= 64
                                       ? BytesAt(At + 4, 4 + Length + Checksum)
                                       : QByteArray();
        if (Checked.size() == 4 + Length + Checksum &&
            (std::strcmp(FormatName, "PNG") != 0 ||
             Crc32(Checked.first(4 + Length)) == Big(Checked, 4 + static_cast<int>(Length)))) {
            const QByteArray Dimensions = Checked.mid(4, 8);
            if (!PictureFitsLimit(Big(Dimensions, 0), Big(Dimensions, 4))) {
                Problem = QString("the picture is too large: its %1 chunk at byte %2 gives %3 x %4 "
                                  "pixels, which take more than %5 MB")
                              .arg(QString::fromLatin1(Type))
                              .arg(At)
                              .arg(Big(Dimensions, 0))
                              .arg(Big(Dimensions, 4))
                              .arg(PictureByteLimit / (1024 * 1024));
                break;
            }
        }
        if (Type == (std::strcmp(FormatName, "MNG") == 0 ? "MEND" : "IEND"))
            break;
        At += Header + Length + Checksum;
    }
    Device.seek(0);
    return Problem;
}

// The format that the first bytes of a picture name, for the formats whose
// signatures are unmistakable; null for any other. Asking Qt to tell the
// format from the content instead loads every image-format plugin and the
// libraries behind them, which takes longer than reading most pictures.
const char* FormatBySignature(const QByteArray& Head)
{
    const struct {
        const char* Format;
        QByteArray Signature;
        int At = 0;
    } Signatures[] = {
        {"png", QByteArray("\x89PNG\r\n\x1A\n", 8)},
        {"jpeg", QByteArray("\xFF\xD8\xFF", 3)},
        {"bmp", "BM"},
        {"gif", "GIF87a"},
        {"gif", "GIF89a"},
        {"webp", "WEBP", 8},
        {"tiff", QByteArray("II*\0", 4)},
        {"tiff", QByteArray("MM\0*", 4)},
    };
    for (const auto& Known : Signatures)
        if (Head.mid(Known.At, Known.Signature.size()) == Known.Signature &&
            (std::strcmp(Known.Format, "webp") != 0 || Head.startsWith("RIFF")))
            return Known.Format;
    return nullptr;
}

} // namespace

QImage ReadPicture(QIODevice& Device, const std::string& Name, const char* Format)
{
    if (!Device.isSequential() && Device.peek(3) == QByteArray("\xFF\xD8\xFF", 3)) {
        if (const qint64 Scans = JpegScans(Device); Scans > MaxJpegScans)
            RaisePictureError(Name, QString("the JPEG holds %1 scans, more than the %2 a "
                                            "picture may have")
                                        .arg(Scans)
                                        .arg(MaxJpegScans));
    }
    for (const auto& Chunked : ChunkedFormats)
        if (!Device.isSequential() && Device.peek(8) == Chunked.Signature)
            if (const QString Problem = ChunkedPictureProblem(Device, Chunked.Name);
                !Problem.isEmpty())
                RaisePictureError(Name, Problem);
    const auto Layout = BitmapLayout(Device.peek(64));
    const qint64 Needed = Layout ? Layout->UncompressedBytes() : 0;
    if (Needed == std::numeric_limits<qint64>::max())
        RaisePictureError(Name, "the bitmap's header gives a size larger than any file");
    if (Needed > 0 && !Device.isSequential() && Device.size() < Needed)
        RaisePictureError(
            Name,
            QString("the bitmap is cut short (%1 of %2 bytes)").arg(Device.size()).arg(Needed));
    if (!Format)
        Format = FormatBySignature(Device.peek(16));
    static const bool LimitSet = [] {
        QImageReader::setAllocationLimit(static_cast<int>(PictureByteLimit / (1024 * 1024)));
        return true;
    }();
    (void)LimitSet;
    // With the format known, only its reader is asked; Qt would otherwise load
    // every plugin to ask each whether it can read the picture.
    QImageReader Reader(&Device, Format);
    Reader.setAutoDetectImageFormat(Format == nullptr);
    Reader.setDecideFormatFromContent(Format == nullptr);
    // Held to the limit before decoding, whatever the format's reader does.
    if (const QSize Size = Reader.size();
        Size.isValid() && !PictureFitsLimit(Size.width(), Size.height()))
        RaisePictureError(Name, QString("the picture is too large: %1 x %2 pixels take more than "
                                        "%3 MB")
                                    .arg(Size.width())
                                    .arg(Size.height())
                                    .arg(PictureByteLimit / (1024 * 1024)));
    QImage Picture = Reader.read();
    if (Picture.isNull())
        RaisePictureError(Name, Reader.errorString());
    return Picture;
}

std::unique_ptr<QFile> OpenPictureFile(const std::string& FileName)
{
    // Opened by its bytes, as the system names it: a name that is not UTF-8
    // opens too.
    const int Handle = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (Handle < 0)
        RaisePictureError(FileName, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat Status;
    if (fstat(Handle, &Status) == 0 && S_ISDIR(Status.st_mode)) {
        ::close(Handle);
        RaisePictureError(FileName, "is a folder");
    }
    auto File = std::make_unique<QFile>();
    if (!File->open(Handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(Handle);
        RaisePictureError(FileName, File->errorString());
    }
    return File;
}

QImage ReadPictureFile(const std::string& FileName, const char* Format)
{
    return ReadPicture(*OpenPictureFile(FileName), FileName, Format);
}

// A placeable header begins with its key; a plain one is of type 1 (memory) or
// 2 (disk), nine words long, version 1 or 3.
void CheckWindowsMetafile(const std::string& FileName)
{
    const QByteArray Head = OpenPictureFile(FileName)->read(18);
    const bool Placeable = Head.size() >= 4 && Little<quint32>(Head, 0) == 0x9AC6CDD7u;
    const bool Plain = Head.size() >= 18 &&
                       (Little<quint16>(Head, 0) == 1 || Little<quint16>(Head, 0) == 2) &&
                       Little<quint16>(Head, 2) == 9 &&
                       (Little<quint16>(Head, 4) == 0x0100 || Little<quint16>(Head, 4) == 0x0300);
    if (!Placeable && !Plain)
        RaisePictureError(FileName, "not a Windows metafile");
}

// The first record is the header (type 1), carrying the signature " EMF".
void CheckEnhancedMetafile(const std::string& FileName)
{
    const QByteArray Head = OpenPictureFile(FileName)->read(88);
    if (Head.size() < 88 || Little<quint32>(Head, 0) != 1 ||
        Little<quint32>(Head, 40) != 0x464D4520u)
        RaisePictureError(FileName, "not an enhanced metafile");
}
