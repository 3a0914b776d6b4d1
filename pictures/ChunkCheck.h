#pragma once

#include "pictures/PictureBytes.h"

#include <string>

// What is wrong with a picture made of PNG's chunks (PNG, MNG, JNG), found
// before any of it is decoded; empty when nothing is, or when the bytes are of
// another format. Every reader, Qt's and ours, asks this first, so that each
// refuses the same pictures with the same message:
// - a chunk that claims more bytes than the whole file holds: Qt's reader
//   allocates what a chunk claims, up to 2 GB, before it finds the file too
//   short to fill it (a chunk merely cut short is left to the decoder, and to
//   libpng's own message);
// - a chunk of more than twice the picture limit, which no picture within the
//   limit needs, and which would only be read through, by each reader;
// - a header chunk (PNG's or JNG's image, MNG's frame, an MNG's embedded
//   image) whose size passes the picture limit: the MNG reader decodes each
//   embedded image at its own size, whatever the frame's, without asking Qt's
//   limit, and without checking its checksum.
// The chunk headers are read in blocks, so that millions of small chunks cost
// a few reads, not a seek each.
std::string ChunkedPictureProblem(TPictureBytes& Bytes);
