#include "toolkit/Picture.h"

#include "toolkit/Exception.h"
#include "toolkit/ImageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

QByteArray ReadHead(const std::string& FileName, qint64 Bytes)
{
    QFile File(QString::fromStdString(FileName));
    if (!File.open(QIODevice::ReadOnly))
        RaisePictureError(FileName, File.errorString());
    return File.read(Bytes);
}

quint16 Word(const QByteArray& Bytes, int Offset)
{
    return qFromLittleEndian<quint16>(Bytes.constData() + Offset);
}

quint32 DWord(const QByteArray& Bytes, int Offset)
{
    return qFromLittleEndian<quint32>(Bytes.constData() + Offset);
}

// A Windows metafile: either the placeable header's key, or a plain header of
// type 1 (memory) or 2 (disk), nine words long, version 1 or 3.
void CheckWmf(const std::string& FileName)
{
    const QByteArray Head = ReadHead(FileName, 18);
    const bool Placeable = Head.size() >= 4 && DWord(Head, 0) == 0x9AC6CDD7u;
    const bool Plain = Head.size() >= 18 && (Word(Head, 0) == 1 || Word(Head, 0) == 2) &&
                       Word(Head, 2) == 9 && (Word(Head, 4) == 0x0100 || Word(Head, 4) == 0x0300);
    if (!Placeable && !Plain)
        RaisePictureError(FileName, "not a Windows metafile");
}

// An enhanced metafile: its first record is the header (type 1) carrying the
// signature " EMF".
void CheckEmf(const std::string& FileName)
{
    const QByteArray Head = ReadHead(FileName, 88);
    if (Head.size() < 88 || DWord(Head, 0) != 1 || DWord(Head, 40) != 0x464D4520u)
        RaisePictureError(FileName, "not an enhanced metafile");
}

} // namespace

void TPicture::LoadFromFile(const std::string& FileName)
{
    const QFileInfo Info(QString::fromStdString(FileName));
    if (Info.isDir())
        RaisePictureError(FileName, "is a folder");
    const QString Extension = Info.suffix().toLower();
    if (Extension == "bmp") {
        TBitmap Loaded(ReadPictureFile(FileName, "bmp"));
        FBitmap = std::move(Loaded);
        FKind = TKind::Bitmap;
    } else if (Extension == "ico") {
        ReadPictureFile(FileName, "ico");
        FBitmap = TBitmap();
        FKind = TKind::Icon;
    } else if (Extension == "wmf" || Extension == "emf") {
        Extension == "wmf" ? CheckWmf(FileName) : CheckEmf(FileName);
        FBitmap = TBitmap();
        FKind = TKind::Metafile;
    } else {
        RaisePictureError(FileName, "unknown picture file extension (." + Extension + ")");
    }
}

void TPicture::Assign(const QImage& Picture)
{
    FBitmap = TBitmap(Picture);
    FKind = TKind::Bitmap;
}

TBitmap& TPicture::Bitmap()
{
    if (FKind != TKind::Bitmap) {
        FBitmap = TBitmap();
        FKind = TKind::Bitmap;
    }
    return FBitmap;
}
