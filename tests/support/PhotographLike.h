#pragma once

#include <QImage>

namespace TestSupport {

// Clean as a camera or a scanner might give it back: scaled by Scale with
// smoothing, blurred with a Gaussian of BlurSigma pixels, and its levels
// pressed between Ink (for black) and Paper (for white), so that nothing is
// black or white any more. Gray, in 32-bit RGB.
QImage PhotographLike(const QImage& Clean, double Scale = 1.3, double BlurSigma = 1.0, int Ink = 60,
                      int Paper = 190);

} // namespace TestSupport
