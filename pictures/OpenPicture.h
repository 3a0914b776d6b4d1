#pragma once

#include "base/Exception.h"
#include "pictures/PictureFile.h"

#include <memory>
#include <string>
#include <vector>

// Qt's readers are needed for a picture and their module cannot be loaded.
class EPictureReadersMissing : public Exception {
  public:
    using Exception::Exception;
};

// File's picture, opened for reading; File is the name's bytes, as the system
// takes them, "-" standard input. A regular file is first held to the checks
// every reader makes (ChunkedPictureProblem); a plain bitmap is then read
// without Qt (OpenPlainBitmap), and with PlainPngFirst a plain PNG too
// (ReadPlainPng). Every other picture is read by Qt's readers, from
// the module beside this program, loaded when first needed; what Qt and the
// libraries under it say goes to the end of Messages, which must outlive the
// process. Raises Exception, its message beginning with the quoted name, when
// the picture cannot be read, EPictureReadersMissing when it needs Qt's readers
// and their module cannot be loaded. The module is looked for only beside the
// program's own file and in its installed folder.
std::unique_ptr<TPictureFile> OpenPicture(const std::string& File, bool PlainPngFirst,
                                          std::vector<std::string>& Messages);
