#pragma once

#include <QImage>

#include <string>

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

// The same for the file FileName.
QImage ReadPictureFile(const std::string& FileName, const char* Format);
