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

// A picture in any format Qt's readers know, detected from its content and
// decoded whole, its rows composed onto white as they are asked for. File is
// the name's bytes, as the system takes them; "-" is standard input. Raises
// Exception, naming the file, when the picture cannot be read.
class TPictureSource final : public TPictureFile {
  public:
    explicit TPictureSource(const std::string& File);
    ~TPictureSource() override;

    std::int32_t Width() const override { return FWidth; }
    std::int32_t Height() const override { return FHeight; }
    const std::uint8_t* Row(std::int32_t Y) override;
    const std::uint8_t* GrayLevels(std::int32_t Y) override;
    // Rows are converted only up to End.
    void LimitColumns(std::int32_t End) override { FColumns = End; }

  private:
    const std::uint8_t* RowAlone(std::int32_t Y);
    const std::uint8_t* PaletteColours();

    QByteArray FBytes;
    std::unique_ptr<QIODevice> FDevice;
    QImage FPicture;
    std::int32_t FWidth = 0, FHeight = 0;
    QImage FRow, FWhole; // 24-bit pixels, composed onto white (OnWhite)
    QImage FPalette;     // a palette's colours in 24-bit pixels, at the index's column
    std::int32_t FRowsRead = 0;
    std::int32_t FColumns = 0; // the columns a row converted alone holds: the width, or fewer
    std::vector<std::uint8_t> FPlain, FGray;
    std::optional<std::array<std::uint8_t, 256>> FPaletteGrays; // worked out when first needed
};
