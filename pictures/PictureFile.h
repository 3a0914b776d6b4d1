#pragma once

#include <cstdint>

// A picture opened for reading, as the reading path takes it: its size, its
// rows of 24-bit pixels composed onto white and their gray levels, converted
// one row at a time as they are asked for.
class TPictureFile {
  public:
    virtual ~TPictureFile() = default;

    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;

    // Row Y (0 <= Y < Height) in 24-bit blue-green-red pixels, composed onto
    // white. Valid until the next call. After LimitColumns(End), only its
    // first End columns may be read.
    virtual const std::uint8_t* Row(std::int32_t Y) = 0;

    // Row Y's gray levels, as GrayRow gives them from Row(Y), worked out for
    // less where the picture's format allows. Valid until the next call of
    // either.
    virtual const std::uint8_t* GrayLevels(std::int32_t Y) = 0;

    // Tells that no column at or beyond End (0 <= End <= Width) will be read.
    virtual void LimitColumns(std::int32_t End) = 0;
};
