/*
 * Holds one picture as a bitmap together with its kind. The file's extension picks the branch:
 * bitmap formats are decoded and kept, while icons and metafiles are only checked and leave the
 * bitmap empty. Reading and checking come before the members change, so a file that is refused
 * leaves the previous picture in place.
 */
#include "toolkit/Picture.h"

#include "base/Exception.h"
#include "pictures/qt/ImageFile.h"

#include <QFileInfo>
#include <QImageReader>

void TPicture::LoadFromFile(const std::string& FileName)
{
    // A missing file passes both tests, and opening it then reports the error.
    const QFileInfo Info(QString::fromStdString(FileName));
    if (Info.isDir())
        RaisePictureError(FileName, "is a folder");
    // Opening a pipe or a device would wait for whatever feeds it, with the
    // window frozen meanwhile.
    if (Info.exists() && !Info.isFile())
        RaisePictureError(FileName, "is not a regular file");
    const QString Extension = Info.suffix().toLower();
    if (BitmapExtensions().contains(Extension)) {
        TBitmap Loaded(ReadPictureFile(FileName, Extension.toLatin1().constData()));
        FBitmap = std::move(Loaded);
        FKind = TKind::Bitmap;
    } else if (Extension == "ico") {
        // The decoded icon is discarded; the call is made for the exception it raises on an
        // unreadable file.
        ReadPictureFile(FileName, "ico");
        FBitmap = TBitmap();
        FKind = TKind::Icon;
    } else if (Extension == "wmf" || Extension == "emf") {
        Extension == "wmf" ? CheckWindowsMetafile(FileName) : CheckEnhancedMetafile(FileName);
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

// Asking for the bitmap of an icon or metafile turns the picture into an empty bitmap.
TBitmap& TPicture::Bitmap()
{
    if (FKind != TKind::Bitmap) {
        FBitmap = TBitmap();
        FKind = TKind::Bitmap;
    }
    return FBitmap;
}

const QStringList& TPicture::BitmapExtensions()
{
    static const QStringList Extensions = [] {
        QStringList Found;
        for (const QByteArray& Format : QImageReader::supportedImageFormats())
            Found << QString::fromLatin1(Format).toLower();
        // LoadFromFile tests this list first, so "ico" must be absent for icons to reach their own
        // branch.
        Found.removeAll("ico");
        Found.removeAll("bmp");
        Found.removeDuplicates();
        Found.sort();
        Found.prepend("bmp");
        return Found;
    }();
    return Extensions;
}
