#pragma once

#include "base/Exception.h"

#include <cstddef>
#include <cstdint>

// Checked arithmetic: each helper either returns the exact result or raises
// ERangeError / EIntOverflow, so no value is ever silently wrapped or cut.
namespace Checked {

// The value as an unsigned byte; ERangeError when it is outside 0..255.
inline std::uint8_t ToByte(std::int64_t Value)
{
    if (Value < 0 || Value > 255)
        throw ERangeError();
    return static_cast<std::uint8_t>(Value);
}

// Raises ERangeError unless 0 <= Index < Size.
inline void Index(std::int64_t Index, std::size_t Size)
{
    if (Index < 0 || static_cast<std::uint64_t>(Index) >= Size)
        throw ERangeError();
}

// A + B; EIntOverflow when the sum leaves the signed 32-bit range.
inline std::int32_t Add(std::int32_t A, std::int32_t B)
{
    std::int32_t Sum;
    if (__builtin_add_overflow(A, B, &Sum))
        throw EIntOverflow();
    return Sum;
}

// A - B; EIntOverflow when the difference leaves the signed 32-bit range.
inline std::int32_t Sub(std::int32_t A, std::int32_t B)
{
    std::int32_t Difference;
    if (__builtin_sub_overflow(A, B, &Difference))
        throw EIntOverflow();
    return Difference;
}

} // namespace Checked
