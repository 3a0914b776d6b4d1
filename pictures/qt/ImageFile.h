#pragma once

#include <QImage>

#include <string>

#include <memory>
#include <optional>

class QByteArray;
class QFile;
class QIODevice;
class QString;

// Raises Exception with the message "\"Name\": Reason".
[[noreturn]] void RaisePictureError(const std::string& Name, const QString& Reason);

// Reads a picture with Qt's image readers: in Format ("bmp", "ico", ...) or,
// when Format is null, in the format its content shows. A bitmap whose pixel
// data is cut short counts as damaged, although Qt would read what is there.
// Raises Exception, its message beginning with the quoted Name, when the
// picture cannot be read.
QImage ReadPicture(QIODevice& Device, const std::string& Name, const char* Format);

// The file whose name is the bytes FileName (UTF-8 or not), opened for
// reading; Exception, naming the file, when it cannot be (a folder included).
std::unique_ptr<QFile> OpenPictureFile(const std::string& FileName);

// ReadPicture for the file FileName.
QImage ReadPictureFile(const std::string& FileName, const char* Format);

// Raise Exception, naming the file, unless FileName begins with the header of
// a Windows metafile (placeable or plain) or of an enhanced metafile. Nothing
// more of a metafile is read: this tool does not draw them.
void CheckWindowsMetafile(const std::string& FileName);
void CheckEnhancedMetafile(const std::string& FileName);

// The layout of a Windows bitmap, from its headers.
struct TBitmapLayout {
    qint64 Width = 0;
    qint64 Height = 0;
    bool TopDown = false; // rows stored from the top
    qint64 BitsPerPixel = 0;
    quint32 Compression = 0; // 0 none, 3 and 6 bit fields, 1 and 2 run-length
    qint64 PixelOffset = 0;  // where the first stored row begins
    qint64 Stride = 0;       // bytes a stored row

    // The file size the pixel data needs; 0 when compression leaves it open,
    // the largest qint64 when the header's sizes overflow 64 bits.
    qint64 UncompressedBytes() const;
};

// The layout given by the first bytes of a file, when they are a bitmap's
// headers that make sense.
std::optional<TBitmapLayout> BitmapLayout(const QByteArray& Head);
