#pragma once

#include "pictures/PictureFile.h"

#include <memory>
#include <string>

// Reads a PNG of the plainest kinds straight with libpng, so that reading it
// needs no Qt: 8 bits a sample or fewer; gray, a palette or RGB, with an alpha
// channel or not, and a palette with alpha too (no single transparent colour
// of gray or RGB). Its pixels are those Qt's PNG reader gives for the same
// file, composed onto white as Qt's painter composes them.
// Null when the file is anything else, or anything at all is amiss: not a
// regular file, not a PNG, of another kind, larger than PictureByteLimit allows,
// damaged, or libpng warns about it. The caller then hands it to Qt's readers,
// which read it or say what is wrong with it; nothing is written to standard
// error meanwhile.
std::unique_ptr<TPictureFile> ReadPlainPng(const std::string& File);
