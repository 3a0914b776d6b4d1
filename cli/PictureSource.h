#pragma once

#include "toolkit/Graphics.h"
#include "toolkit/ImageFile.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QIODevice;
class QString;

// A picture opened for reading: either a plain 24- or 32-bit bitmap, whose rows
// are read from the file one at a time as they are needed (most of a picture
// never is), or any picture in a format Qt's readers know, detected from its
// content and decoded whole. File is the name's bytes, as the system takes
// them; "-" is standard input. Raises Exception, naming the file, when the
// picture cannot be read.
class TPictureSource {
  public:
    explicit TPictureSource(const std::string& File);
    ~TPictureSource();

    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }

    // Row Y (0 <= Y < Height) in 24-bit blue-green-red pixels, composed onto
    // white. Valid until the next call. After LimitColumns(End), only its
    // first End columns may be read.
    const std::uint8_t* Row(std::int32_t Y);

    // Row Y's gray levels, as GrayRow gives them from Row(Y), worked out for
    // less where the picture's format allows. Valid until the next call of
    // either.
    const std::uint8_t* GrayLevels(std::int32_t Y);

    // Tells that no column at or beyond End (0 <= End <= Width) will be read,
    // so that a plain bitmap's rows are read and held only up to it.
    void LimitColumns(std::int32_t End) { FColumns = End; }

  private:
    bool IsPlain(const std::optional<TBitmapLayout>& Layout) const;
    const std::uint8_t* PlainRow(std::int32_t Y);
    const std::uint8_t* RowAlone(std::int32_t Y);
    const std::uint8_t* PaletteColours();

    QByteArray FBytes;
    std::unique_ptr<QIODevice> FDevice;
    TBitmapLayout FLayout;
    QImage FPicture;
    std::int32_t FWidth = 0, FHeight = 0;
    TBitmap FRow, FWhole;
    TBitmap FPalette; // a palette's colours in 24-bit pixels, at the index's column
    std::int32_t FRowsRead = 0;
    std::int32_t FColumns = 0; // the columns a plain row holds: the width, or less when limited
    std::vector<std::uint8_t> FStored, FPlain, FGray, FPaletteGrays;
};
