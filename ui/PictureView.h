#pragma once

#include <cstdint>

// How the picture area shows the picture: at a zoom, scrolled by some view
// pixels. The selection and every reading stay in picture pixels; the view
// only maps them to the screen and back. The identity view (100 %, not
// scrolled) maps every pixel to itself.
struct TPictureView {
    double Zoom = 1;
    std::int32_t ScrollX = 0, ScrollY = 0; // view pixels scrolled past, from the left and the top

    bool Identity() const { return Zoom == 1 && ScrollX == 0 && ScrollY == 0; }

    // The picture column (row) under view column X (row Y).
    std::int32_t PictureX(std::int32_t X) const { return ToPicture(X, ScrollX); }
    std::int32_t PictureY(std::int32_t Y) const { return ToPicture(Y, ScrollY); }
    // The view column (row) where picture column (row) Picture begins.
    std::int32_t ViewX(std::int32_t Picture) const { return ToView(Picture, ScrollX); }
    std::int32_t ViewY(std::int32_t Picture) const { return ToView(Picture, ScrollY); }

  private:
    std::int32_t ToPicture(std::int32_t View, std::int32_t Scroll) const;
    std::int32_t ToView(std::int32_t Picture, std::int32_t Scroll) const;
};

// The zooms the view steps through, from 5 % to 800 %.
inline constexpr double MinZoom = 0.05, MaxZoom = 8;

// The next zoom step above (Direction > 0) or below Zoom, within the range.
double SteppedZoom(double Zoom, int Direction);

// The zoom at which a picture of Width x Height pixels fills an area of
// AreaWidth x AreaHeight, within the range; 1 for an empty picture or area.
double FittingZoom(std::int32_t Width, std::int32_t Height, std::int32_t AreaWidth,
                   std::int32_t AreaHeight);
