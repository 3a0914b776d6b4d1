#pragma once

// The reference that the sampler's integer test must agree with: the gray
// level as the x87 extended format computes it, each product and sum rounded
// to a 64-bit significand, then rounded to nearest, ties to even. Meaningful
// only where long double is that format (std::numeric_limits<long double>::
// digits == 64).

#include <cmath>

namespace TestSupport {

inline bool ExtendedFormatSaysDark(int Red, int Green, int Blue)
{
    long double Sum = static_cast<long double>(Red) * 0.289L;
    Sum = Sum + static_cast<long double>(Green) * 0.586L;
    Sum = Sum + static_cast<long double>(Blue) * 0.114L;
    return std::nearbyintl(Sum) < 127;
}

} // namespace TestSupport
