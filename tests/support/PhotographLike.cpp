/*
 * Makes a gray picture that looks photographed from a clean one: it is scaled smoothly, blurred if
 * asked, and its contrast squeezed between the levels of ink and paper. Levels stay in floating
 * point from the blur to the last step, so they are rounded once. No randomness is involved, so
 * equal arguments give equal pictures.
 */
#include "tests/support/PhotographLike.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TestSupport {

namespace {

// Sigma must be above 0, as it is divided by. The kernel reaches three sigmas each way, where the
// weights have all but vanished: a Sigma of 1.5 gives a radius of 5 and 11 weights. Dividing by
// their sum keeps an even area at its level.
std::vector<float> GaussianKernel(double Sigma)
{
    const int Radius = std::max(1, static_cast<int>(std::ceil(3 * Sigma)));
    std::vector<float> Kernel(2 * static_cast<std::size_t>(Radius) + 1);
    float Sum = 0;
    for (int I = -Radius; I <= Radius; ++I)
        Sum += Kernel[static_cast<std::size_t>(I + Radius)] =
            static_cast<float>(std::exp(-I * I / (2 * Sigma * Sigma)));
    for (auto& Weight : Kernel)
        Weight /= Sum;
    return Kernel;
}

// Levels (Width x Height, row by row) convolved with Kernel along one axis:
// Step 1 along rows, Width along columns; the edge pixels repeat beyond it.
std::vector<float> Convolve(const std::vector<float>& Levels, int Width, int Height,
                            const std::vector<float>& Kernel, bool AlongColumns)
{
    const int Radius = static_cast<int>(Kernel.size() / 2);
    std::vector<float> Out(Levels.size());
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            float Sum = 0;
            for (int I = -Radius; I <= Radius; ++I) {
                // At X = 0 with a radius of 2 this reads columns 0, 0, 0, 1 and 2; unclamped,
                // column -1 would fall on the row above or before the first level.
                const int SX = AlongColumns ? X : std::clamp(X + I, 0, Width - 1);
                const int SY = AlongColumns ? std::clamp(Y + I, 0, Height - 1) : Y;
                Sum += Kernel[static_cast<std::size_t>(I + Radius)] *
                       Levels[static_cast<std::size_t>(SY) * Width + SX];
            }
            Out[static_cast<std::size_t>(Y) * Width + X] = Sum;
        }
    return Out;
}

} // namespace

QImage PhotographLike(const QImage& Clean, double Scale, double BlurSigma, int Ink, int Paper)
{
    const QImage Scaled = Clean.convertToFormat(QImage::Format_RGB32)
                              .scaled(static_cast<int>(std::lround(Clean.width() * Scale)),
                                      static_cast<int>(std::lround(Clean.height() * Scale)),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int Width = Scaled.width(), Height = Scaled.height();
    std::vector<float> Levels(static_cast<std::size_t>(Width) * Height);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Levels[static_cast<std::size_t>(Y) * Width + X] =
                static_cast<float>(qGray(Scaled.pixel(X, Y)));
    if (BlurSigma > 0) {
        const auto Kernel = GaussianKernel(BlurSigma);
        // A Gaussian blur splits into a pass along rows and one along columns: 11 weights cost 22
        // products a pixel instead of 121.
        Levels =
            Convolve(Convolve(Levels, Width, Height, Kernel, false), Width, Height, Kernel, true);
    }
    QImage Photograph(Width, Height, QImage::Format_RGB32);
    for (int Y = 0; Y < Height; ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(Photograph.scanLine(Y));
        for (int X = 0; X < Width; ++X) {
            const float Level = Levels[static_cast<std::size_t>(Y) * Width + X];
            // Black becomes Ink and white Paper: with 60 and 200, a level of 128 gives 60 + 140 *
            // 128 / 255, rounded to 130. Both must lie within 0 to 255, since qRgb keeps just the
            // low eight bits.
            const int Gray = static_cast<int>(std::lround(Ink + (Paper - Ink) * Level / 255));
            Line[X] = qRgb(Gray, Gray, Gray);
        }
    }
    return Photograph;
}

} // namespace TestSupport
