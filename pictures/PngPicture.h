#pragma once

#include "pictures/PictureFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Reads a PNG of the plainest kinds without Qt: 8 bits a sample or fewer;
// gray, a palette or RGB, with an alpha channel or not, and a palette with
// alpha too (no single transparent colour of gray or RGB). Its pixels are
// those Qt's PNG reader gives for the same file, composed onto white as Qt's
// painter composes them. The plainest of all are read by ReadPlainestPng,
// the others straight with libpng.
// Null when the file is anything else, or anything at all is amiss: not a
// regular file, not a PNG, of another kind, larger than PictureByteLimit allows,
// damaged, or libpng warns about it. The caller then hands it to Qt's readers,
// which read it or say what is wrong with it; nothing is written to standard
// error meanwhile.
std::unique_ptr<TPictureFile> ReadPlainPng(const std::string& File);

// The PNG whose whole bytes are File when it is of the plainest kind, as
// nearly every camera, scanner and program writes them: 8 bits a sample (or
// 1, 2 or 4 for gray and palettes), not interlaced, every chunk whole with its
// checksum, in order, the image data inflating to exactly its rows, and of the
// ancillary chunks before the image data only those that libpng takes without
// a word (pHYs, tIME, sBIT, and gAMA or sRGB); nothing after the end chunk.
// Read at once, with libdeflate, giving the pixels libpng gives. Null for any
// other file, which ReadPlainPng leaves to libpng.
std::unique_ptr<TPictureFile> ReadPlainestPng(const std::vector<std::uint8_t>& File);
