#pragma once

#include "pictures/PictureFile.h"
#include "pictures/qt/ImageFile.h"

#include <QByteArray>
#include <QImage>

#include <array>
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
class TPictureSource final : public TPictureFile {
  public:
    explicit TPictureSource(const std::string& File);
    ~TPictureSource() override;

    std::int32_t Width() const override { return FWidth; }
    std::int32_t Height() const override { return FHeight; }
    const std::uint8_t* Row(std::int32_t Y) override;
    const std::uint8_t* GrayLevels(std::int32_t Y) override;
    // A plain bitmap's rows are read and held only up to End.
    void LimitColumns(std::int32_t End) override { FColumns = End; }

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
    QImage FRow, FWhole; // 24-bit pixels, composed onto white (OnWhite)
    QImage FPalette;     // a palette's colours in 24-bit pixels, at the index's column
    std::int32_t FRowsRead = 0;
    std::int32_t FColumns = 0; // the columns a plain row holds: the width, or less when limited
    std::vector<std::uint8_t> FStored, FPlain, FGray;
    std::optional<std::array<std::uint8_t, 256>> FPaletteGrays; // worked out when first needed
};
