#include "pictures/qt/ImageFile.h"

#include "pictures/ChunkCheck.h"
#include "pictures/PlainBitmap.h"

#include "base/Exception.h"
#include "base/PictureLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename T> T Little(const QByteArray& Bytes, int Offset)
{
    return qFromLittleEndian<T>(Bytes.constData() + Offset);
}

} // namespace

void RaisePictureError(const std::string& Name, const QString& Reason)
{
    RaisePictureError(Name, Reason.toStdString());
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

// A device's bytes, read at any offset, for the checks that need no Qt. The
// device is left at its start.
class TDeviceBytes final : public TPictureBytes {
  public:
    explicit TDeviceBytes(QIODevice& Device) : FDevice(Device) {}
    ~TDeviceBytes() override { FDevice.seek(0); }
    TDeviceBytes(const TDeviceBytes&) = delete;
    TDeviceBytes& operator=(const TDeviceBytes&) = delete;

    std::int64_t Size() const override { return FDevice.size(); }
    std::size_t ReadAt(std::int64_t At, std::uint8_t* Into, std::size_t Count) override
    {
        if (!FDevice.seek(At))
            return 0;
        const qint64 Read = FDevice.read(reinterpret_cast<char*>(Into), static_cast<qint64>(Count));
        return Read > 0 ? static_cast<std::size_t>(Read) : 0;
    }

  private:
    QIODevice& FDevice;
};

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
    if (!Device.isSequential()) {
        TDeviceBytes Bytes(Device);
        if (const std::string Problem = ChunkedPictureProblem(Bytes); !Problem.empty())
            RaisePictureError(Name, Problem);
    }
    const QByteArray Head = Device.peek(BitmapHeadSize);
    const auto Layout = BitmapLayout({reinterpret_cast<const std::uint8_t*>(Head.constData()),
                                      static_cast<std::size_t>(Head.size())});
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
        QImageReader::setAllocationLimit(static_cast<int>(PictureLimitMegabytes));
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
        RaisePictureError(Name, PictureTooLarge(Size.width(), Size.height()));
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
