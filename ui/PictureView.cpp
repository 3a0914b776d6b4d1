#include "ui/PictureView.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// The zoom steps, in order: common picture viewers' stops.
constexpr double ZoomSteps[] = {0.05, 0.1, 0.125, 0.167, 0.25, 0.333, 0.5, 0.667,
                                1,    1.5, 2,     3,     4,    6,     8};

std::int32_t ToInt32(double Value)
{
    return static_cast<std::int32_t>(std::clamp<double>(
        Value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::int32_t TPictureView::ToPicture(std::int32_t View, std::int32_t Scroll) const
{
    return ToInt32(std::floor((static_cast<double>(View) + Scroll) / Zoom));
}

std::int32_t TPictureView::ToView(std::int32_t Picture, std::int32_t Scroll) const
{
    return ToInt32(std::floor(static_cast<double>(Picture) * Zoom) - Scroll);
}

double SteppedZoom(double Zoom, int Direction)
{
    // A step a hair away from Zoom, so that a zoom between steps goes to the
    // neighbouring step and one on a step to the next.
    constexpr double Tolerance = 1e-6;
    if (Direction > 0) {
        for (const double Step : ZoomSteps)
            if (Step > Zoom * (1 + Tolerance))
                return Step;
        return MaxZoom;
    }
    for (auto Step = std::rbegin(ZoomSteps); Step != std::rend(ZoomSteps); ++Step)
        if (*Step < Zoom * (1 - Tolerance))
            return *Step;
    return MinZoom;
}

double FittingZoom(std::int32_t Width, std::int32_t Height, std::int32_t AreaWidth,
                   std::int32_t AreaHeight)
{
    if (Width <= 0 || Height <= 0 || AreaWidth <= 0 || AreaHeight <= 0)
        return 1;
    const double Zoom =
        std::min(static_cast<double>(AreaWidth) / Width, static_cast<double>(AreaHeight) / Height);
    return std::clamp(Zoom, MinZoom, MaxZoom);
}
