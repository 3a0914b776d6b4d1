#pragma once

#include "pictures/PictureFile.h"

#include <memory>
#include <string>
#include <vector>

// What the module that reads pictures with Qt's readers offers. barcode-scan
// loads it only when a picture needs it: Qt's libraries take longer to load
// than most pictures take to read.
struct TQtPictureReaders {
    // File ("-": standard input) opened with Qt's readers (TPictureSource),
    // or null with Error set to why it cannot be read, the message beginning
    // with the quoted name. From the first call on, what Qt and the libraries
    // under it say goes to the end of Messages, which must outlive the module.
    std::unique_ptr<TPictureFile> (*Open)(const std::string& File,
                                          std::vector<std::string>& Messages, std::string& Error);
};

// The module's one exported function, looked up by this name.
inline constexpr const char* QtPictureReadersEntry = "BarcodeScanQtPictureReaders";
extern "C" __attribute__((visibility("default"))) const TQtPictureReaders*
BarcodeScanQtPictureReaders();
