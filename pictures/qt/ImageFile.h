#pragma once

#include "pictures/PictureBytes.h"

#include <QImage>

#include <string>

#include <memory>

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
