#include "toolkit/ImageFile.h"

#include "toolkit/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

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

// Where a PNG's chunk, up to its end chunk, claims more bytes than the whole
// device holds: {offset of the chunk, bytes it claims}. Qt's reader allocates
// what a chunk claims, up to 2 GB, before it finds the file too short to fill
// it; a chunk merely cut short is left to it, and to libpng's own message.
// Read from the device's start and left there.
std::optional<std::pair<qint64, qint64>> PngChunkBeyondFile(QIODevice& Device)
{
    const qint64 Size = Device.size();
    constexpr qint64 Signature = 8, Header = 8, Checksum = 4;
    std::optional<std::pair<qint64, qint64>> Beyond;
    for (qint64 At = Signature; At + Header <= Size;) {
        if (!Device.seek(At))
            break;
        const QByteArray Head = Device.read(Header);
        if (Head.size() < Header)
            break;
        qint64 Length = 0;
        for (int I = 0; I < 4; ++I)
            Length = Length << 8 | static_cast<unsigned char>(Head[I]);
        if (Length > Size) {
            Beyond = {{At, Length}};
            break;
        }
        if (Head.mid(4) == "IEND")
            break;
        At += Header + Length + Checksum;
    }
    Device.seek(0);
    return Beyond;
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
    if (!Device.isSequential() && Device.peek(8) == QByteArray("\x89PNG\r\n\x1A\n", 8)) {
        if (const auto Beyond = PngChunkBeyondFile(Device))
            RaisePictureError(Name, QString("the PNG is damaged: its chunk at byte %1 claims %2 "
                                            "bytes, more than the whole file holds")
                                        .arg(Beyond->first)
                                        .arg(Beyond->second));
    }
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
    // With the format known, only its reader is asked; Qt would otherwise load
    // every plugin to ask each whether it can read the picture.
    QImageReader Reader(&Device, Format);
    Reader.setAutoDetectImageFormat(Format == nullptr);
    Reader.setDecideFormatFromContent(Format == nullptr);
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
