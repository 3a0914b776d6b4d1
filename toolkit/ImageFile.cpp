#include "toolkit/ImageFile.h"

#include "toolkit/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <cstdlib>

namespace {

template <typename T> T Little(const QByteArray& Bytes, int Offset)
{
    return qFromLittleEndian<T>(Bytes.constData() + Offset);
}

// The bytes an uncompressed bitmap needs, from its headers; 0 when the file is
// not such a bitmap, or its headers leave the size to the reader.
qint64 UncompressedBitmapBytes(const QByteArray& Head)
{
    if (Head.size() < 26 || !Head.startsWith("BM"))
        return 0;
    const quint32 PixelOffset = Little<quint32>(Head, 10);
    const quint32 InfoSize = Little<quint32>(Head, 14);
    qint64 Width = 0, Height = 0, BitsPerPixel = 0;
    if (InfoSize == 12) {
        Width = Little<quint16>(Head, 18);
        Height = Little<quint16>(Head, 20);
        BitsPerPixel = Little<quint16>(Head, 24);
    } else if (InfoSize >= 40 && Head.size() >= 34) {
        constexpr quint32 Rgb = 0, BitFields = 3, AlphaBitFields = 6;
        const quint32 Compression = Little<quint32>(Head, 30);
        if (Compression != Rgb && Compression != BitFields && Compression != AlphaBitFields)
            return 0;
        Width = Little<qint32>(Head, 18);
        Height = std::llabs(Little<qint32>(Head, 22));
        BitsPerPixel = Little<quint16>(Head, 28);
    } else {
        return 0;
    }
    if (Width <= 0 || BitsPerPixel <= 0 || BitsPerPixel > 32)
        return 0;
    const qint64 Stride = (Width * BitsPerPixel + 31) / 32 * 4;
    return PixelOffset + Stride * Height;
}

} // namespace

void RaisePictureError(const std::string& Name, const QString& Reason)
{
    throw Exception("\"" + Name + "\": " + Reason.toStdString());
}

QImage ReadPicture(QIODevice& Device, const std::string& Name, const char* Format)
{
    if (const qint64 Needed = UncompressedBitmapBytes(Device.peek(64));
        Needed > 0 && !Device.isSequential() && Device.size() < Needed)
        RaisePictureError(
            Name,
            QString("the bitmap is cut short (%1 of %2 bytes)").arg(Device.size()).arg(Needed));
    QImageReader Reader(&Device, Format);
    Reader.setDecideFormatFromContent(Format == nullptr);
    QImage Picture = Reader.read();
    if (Picture.isNull())
        RaisePictureError(Name, Reader.errorString());
    return Picture;
}

QImage ReadPictureFile(const std::string& FileName, const char* Format)
{
    const QString Path = QString::fromStdString(FileName);
    if (QFileInfo(Path).isDir())
        RaisePictureError(FileName, "is a folder");
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        RaisePictureError(FileName, File.errorString());
    return ReadPicture(File, FileName, Format);
}
