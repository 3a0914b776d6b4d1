#include "pictures/PngPicture.h"

#include "base/PictureLimits.h"
#include "base/Pixels.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// How a plain PNG's pixels are held: a gray level, an index into its palette,
// or red, green and blue.
enum class TPngKind { Gray, Palette, Rgb };

// Leaves what it makes uninitialised: every byte of a picture is written
// before it is read, and a megabyte of zeros first would be time lost.
template <typename T> struct TUninitialised : std::allocator<T> {
    TUninitialised() = default;
    template <typename U> TUninitialised(const TUninitialised<U>&) noexcept {}
    template <typename U> struct rebind {
        using other = TUninitialised<U>;
    };
    template <typename U> void construct(U* At) noexcept { ::new (static_cast<void*>(At)) U; }
    template <typename U, typename... TArgs> void construct(U* At, TArgs&&... Args)
    {
        ::new (static_cast<void*>(At)) U(std::forward<TArgs>(Args)...);
    }
};

using TBytes = std::vector<std::uint8_t, TUninitialised<std::uint8_t>>;

class TPngPicture final : public TPictureFile {
  public:
    TPngKind Kind = TPngKind::Gray;
    std::size_t Stride = 0; // bytes a row of Pixels
    TBytes Pixels;
    std::array<std::uint8_t, 3 * 256> Colours{}; // the palette's, blue-green-red, at their index
    std::array<std::uint8_t, 256> Grays{};       // the palette's gray levels

    std::int32_t Width() const override { return FWidth; }
    std::int32_t Height() const override { return FHeight; }
    void LimitColumns(std::int32_t End) override { FColumns = static_cast<std::size_t>(End); }

    const std::uint8_t* Row(std::int32_t Y) override
    {
        const std::uint8_t* In = Stored(Y);
        FRow.resize(3 * FColumns);
        if (Kind == TPngKind::Rgb)
            RgbToPixels(In, FColumns, FRow.data());
        else if (Kind == TPngKind::Gray)
            GrayToPixels(In, FColumns, FRow.data());
        else
            IndicesToPixels(In, Colours.data(), FColumns, FRow.data());
        return FRow.data();
    }

    const std::uint8_t* GrayLevels(std::int32_t Y) override
    {
        const std::uint8_t* In = Stored(Y);
        if (Kind == TPngKind::Gray)
            return In;
        FGray.resize(FColumns);
        if (Kind == TPngKind::Palette)
            IndicesToGray(In, Grays.data(), FColumns, FGray.data());
        else
            RgbToGray(In, FColumns, FGray.data());
        return FGray.data();
    }

    void SetSize(std::int32_t Width, std::int32_t Height)
    {
        FWidth = Width;
        FHeight = Height;
        FColumns = static_cast<std::size_t>(Width);
    }

  private:
    const std::uint8_t* Stored(std::int32_t Y) const
    {
        return Pixels.data() + Stride * static_cast<std::size_t>(Y);
    }

    std::int32_t FWidth = 0, FHeight = 0;
    std::size_t FColumns = 0;
    std::vector<std::uint8_t> FRow, FGray;
};

// A colour's level C at opacity Alpha composed onto white as Qt's painter
// composes it: C premultiplied by Alpha, plus white times the rest, each
// product divided by 255 with Qt's rounding.
constexpr std::uint8_t OnWhite(std::uint32_t C, std::uint32_t Alpha)
{
    const std::uint32_t Product = C * Alpha;
    return static_cast<std::uint8_t>(((Product + (Product >> 8) + 0x80) >> 8) + 255 - Alpha);
}

// Composes each row of Picture, read with Channels bytes a pixel (gray or
// blue-green-red, then alpha), onto white in place, into the first 1 or 3
// bytes a pixel of the row.
void ComposeOnWhite(TPngPicture& Picture, std::size_t Channels)
{
    const std::size_t Colours = Channels - 1;
    const auto Width = static_cast<std::size_t>(Picture.Width());
    for (std::int32_t Y = 0; Y < Picture.Height(); ++Y) {
        std::uint8_t* Row = Picture.Pixels.data() + Picture.Stride * static_cast<std::size_t>(Y);
        for (std::size_t X = 0; X < Width; ++X) {
            const std::uint8_t* In = Row + Channels * X;
            const std::uint8_t Alpha = In[Colours];
            for (std::size_t C = 0; C < Colours; ++C)
                Row[Colours * X + C] = OnWhite(In[C], Alpha);
        }
    }
}

// The palette of Count red-green-blue entries, the first Translucent of them
// with the opacities Alphas, composed onto white into Picture's colours and
// gray levels. An index past the palette's end takes its first entry, as Qt's
// reader gives it.
void SetPalette(TPngPicture& Picture, const std::uint8_t* Palette, int Count,
                const std::uint8_t* Alphas, int Translucent)
{
    for (int Index = 0; Index < 256; ++Index) {
        const int Entry = Index < Count ? Index : 0;
        const std::uint8_t* Rgb = Palette + 3 * Entry;
        const std::uint8_t Alpha = Entry < Translucent ? Alphas[Entry] : 255;
        std::uint8_t* Colour = &Picture.Colours[3 * static_cast<std::size_t>(Index)];
        Colour[0] = OnWhite(Rgb[2], Alpha);
        Colour[1] = OnWhite(Rgb[1], Alpha);
        Colour[2] = OnWhite(Rgb[0], Alpha);
    }
    Picture.Grays = GraysOfColours(Picture.Colours.data());
}

// Whether every colour of a palette of 256 (blue-green-red) is a gray.
bool IsGrayPalette(const std::array<std::uint8_t, 3 * 256>& Colours)
{
    for (std::size_t At = 0; At < Colours.size(); At += 3)
        if (Colours[At] != Colours[At + 1] || Colours[At] != Colours[At + 2])
            return false;
    return true;
}

// ------------------------------------------------------ the plainest, at once
//
// The plainest PNGs of all, as nearly every camera, scanner and program writes
// them, are read without libpng, which inflates and unfilters a row at a time:
// 8 bits a sample (or 1, 2 or 4 for gray and palettes), not interlaced, their
// chunks whole and in order, and of the ancillary chunks only those that
// libpng takes without a word. Their data is inflated at once, by libdeflate,
// and unfiltered in place, and samples of fewer bits are then spread to a byte
// each. Any other file, or anything at all amiss, is left to libpng, which
// reads it or finds what is wrong as before.

constexpr std::array<std::uint8_t, 8> PngSignature = {137, 80, 78, 71, 13, 10, 26, 10};

std::uint32_t BigEndian(const std::uint8_t* At)
{
    return std::uint32_t{At[0]} << 24 | std::uint32_t{At[1]} << 16 | std::uint32_t{At[2]} << 8 |
           At[3];
}

constexpr std::uint32_t ChunkType(const char (&Name)[5])
{
    return std::uint32_t(std::uint8_t(Name[0])) << 24 | std::uint32_t(std::uint8_t(Name[1])) << 16 |
           std::uint32_t(std::uint8_t(Name[2])) << 8 | std::uint8_t(Name[3]);
}

// The samples a pixel of each PNG colour type, a byte each in an 8-bit
// picture; 0 for a type that is none.
std::size_t ChannelsOf(std::uint8_t ColourType)
{
    switch (ColourType) {
    case 0: // gray
    case 3: // palette
        return 1;
    case 4: // gray and alpha
        return 2;
    case 2: // red, green and blue
        return 3;
    case 6: // and alpha
        return 4;
    default:
        return 0;
    }
}

// The chunks read between the header and the end.
struct TSimpleChunks {
    const std::uint8_t* Palette = nullptr; // red-green-blue entries
    int PaletteCount = 0;
    const std::uint8_t* Alphas = nullptr;
    int Translucent = 0;
    std::vector<std::uint8_t> Data; // the image data, its chunks joined
    bool Gamma = false, StandardRgb = false;
};

// Whether an ancillary chunk is one libpng takes without a warning: those
// of a fixed size whose values it only stores (their sizes and ranges
// checked here). Any other is left to libpng. Depth: the bits a sample.
bool PassesQuietly(std::uint32_t Type, const std::uint8_t* Data, std::uint32_t Length,
                   std::uint8_t ColourType, std::uint8_t Depth, TSimpleChunks& Chunks)
{
    switch (Type) {
    case ChunkType("pHYs"):
        return Length == 9 && Data[8] <= 1;
    case ChunkType("tIME"):
        return Length == 7;
    case ChunkType("sBIT"): {
        // The significant bits of each colour channel and of alpha, from 1 to
        // the bits of a sample (a palette's entries are of 8).
        const std::size_t Channels = ColourType == 3 ? 3 : ChannelsOf(ColourType);
        const std::uint8_t Most = ColourType == 3 ? 8 : Depth;
        return Length == Channels && std::all_of(Data, Data + Length, [Most](std::uint8_t Bits) {
                   return Bits >= 1 && Bits <= Most;
               });
    }
    case ChunkType("gAMA"):
        // libpng compares a gamma with an sRGB chunk's: either alone passes.
        Chunks.Gamma = true;
        return Length == 4 && BigEndian(Data) != 0 && !Chunks.StandardRgb;
    case ChunkType("sRGB"):
        Chunks.StandardRgb = true;
        return Length == 1 && Data[0] <= 3 && !Chunks.Gamma;
    default:
        return false;
    }
}

// Walks the chunks after the header, from At, to the end chunk, which ends
// the file; false for anything libpng would have to judge. Depth: the bits a
// sample.
bool ReadChunks(const std::vector<std::uint8_t>& File, std::size_t At, std::uint8_t ColourType,
                std::uint8_t Depth, TSimpleChunks& Chunks)
{
    bool DataSeen = false, DataEnded = false, PaletteSeen = false, AlphasSeen = false;
    while (File.size() - At >= 12) {
        const std::uint32_t Length = BigEndian(&File[At]);
        if (Length > File.size() - At - 12)
            return false;
        const std::uint8_t* TypeAndData = &File[At + 4];
        const std::uint8_t* Data = TypeAndData + 4;
        const std::uint32_t Type = BigEndian(TypeAndData);
        if (libdeflate_crc32(0, TypeAndData, Length + std::size_t{4}) != BigEndian(Data + Length))
            return false;
        At += 12 + std::size_t{Length};
        DataEnded = DataEnded || (DataSeen && Type != ChunkType("IDAT"));
        switch (Type) {
        case ChunkType("IDAT"):
            if (DataEnded || (ColourType == 3 && !PaletteSeen))
                return false;
            DataSeen = true;
            Chunks.Data.insert(Chunks.Data.end(), Data, Data + Length);
            break;
        case ChunkType("PLTE"):
            if (ColourType != 3 || PaletteSeen || DataSeen || Length == 0 || Length % 3 != 0 ||
                Length > 3 * 256)
                return false;
            PaletteSeen = true;
            Chunks.Palette = Data;
            // libpng keeps no more entries than the samples can index, and
            // judges the opacities against those.
            Chunks.PaletteCount = std::min(static_cast<int>(Length / 3), 1 << Depth);
            break;
        case ChunkType("tRNS"):
            if (ColourType != 3 || !PaletteSeen || AlphasSeen || DataSeen ||
                Length > static_cast<std::uint32_t>(Chunks.PaletteCount))
                return false;
            AlphasSeen = true;
            Chunks.Alphas = Data;
            Chunks.Translucent = static_cast<int>(Length);
            break;
        case ChunkType("IEND"):
            return Length == 0 && At == File.size() && DataSeen;
        default:
            // Ancillary chunks before the image data only: libpng checks the
            // order of some.
            if (DataSeen || !PassesQuietly(Type, Data, Length, ColourType, Depth, Chunks))
                return false;
        }
    }
    return false;
}

// PNG's Paeth predictor of a byte from the bytes left of it, above it and
// above left, worked out without a branch: which of the three lies nearest
// Left + Above - AboveLeft, the first of them on a tie.
inline std::uint8_t PaethPredictor(int Left, int Above, int AboveLeft)
{
    const int ToLeft = std::abs(Above - AboveLeft);
    const int ToAbove = std::abs(Left - AboveLeft);
    const int ToAboveLeft = std::abs(Left + Above - 2 * AboveLeft);
    const int Nearer = ToAbove <= ToAboveLeft ? Above : AboveLeft;
    return static_cast<std::uint8_t>(ToLeft <= ToAbove && ToLeft <= ToAboveLeft ? Left : Nearer);
}

// Undoes the Paeth filter of a row of Channels bytes a pixel from In into
// Out, Above the row above it; In may lie after Out in the same bytes. Each
// byte waits for the one a pixel before it, kept at hand for each channel:
// the channels' chains run side by side.
template <std::size_t Channels>
[[gnu::noinline]] void UnfilterPaeth(const std::uint8_t* In, const std::uint8_t* Above,
                                     std::uint8_t* Out, std::size_t Stride)
{
    std::array<int, Channels> Left{}, AboveLeft{};
    for (std::size_t C = 0; C < Channels; ++C) {
        Left[C] = Out[C] = static_cast<std::uint8_t>(In[C] + Above[C]);
        AboveLeft[C] = Above[C];
    }
    for (std::size_t X = Channels; X + Channels <= Stride; X += Channels)
        for (std::size_t C = 0; C < Channels; ++C) {
            const int Up = Above[X + C];
            Left[C] = Out[X + C] =
                static_cast<std::uint8_t>(In[X + C] + PaethPredictor(Left[C], Up, AboveLeft[C]));
            AboveLeft[C] = Up;
        }
}

// The same for two rows at once: In and Out the upper row's filtered and
// unfiltered bytes, InBelow and OutBelow the lower row's, which the upper
// one's lie apart from. The lower row's bytes wait for the upper's above
// them too: the two rows' chains run side by side, a pixel apart, about
// twice as fast as one after the other.
template <std::size_t Channels>
[[gnu::noinline]] void UnfilterPaethPair(const std::uint8_t* In, const std::uint8_t* InBelow,
                                         const std::uint8_t* Above, std::uint8_t* Out,
                                         std::uint8_t* OutBelow, std::size_t Stride)
{
    std::array<int, Channels> Left{}, AboveLeft{}, LeftBelow{};
    for (std::size_t C = 0; C < Channels; ++C) {
        Left[C] = Out[C] = static_cast<std::uint8_t>(In[C] + Above[C]);
        LeftBelow[C] = OutBelow[C] = static_cast<std::uint8_t>(InBelow[C] + Left[C]);
        AboveLeft[C] = Above[C];
    }
    for (std::size_t X = Channels; X + Channels <= Stride; X += Channels)
        for (std::size_t C = 0; C < Channels; ++C) {
            const int Up = Above[X + C], UpperLeft = Left[C];
            Left[C] = Out[X + C] =
                static_cast<std::uint8_t>(In[X + C] + PaethPredictor(Left[C], Up, AboveLeft[C]));
            LeftBelow[C] = OutBelow[X + C] = static_cast<std::uint8_t>(
                InBelow[X + C] + PaethPredictor(LeftBelow[C], Left[C], UpperLeft));
            AboveLeft[C] = Up;
        }
}

#if defined(__SSE2__)
// The Channels bytes (3 or 4) of the pixel at At, in the low bytes; the
// bytes past them 0. Three bytes are put together in a register: stored into
// four and loaded back, they would wait on the stores. Padded, the byte past
// a pixel of 3 may be read instead.
template <std::size_t Channels, bool Padded = false> __m128i PixelBytes(const std::uint8_t* At)
{
    std::uint32_t Bytes = 0;
    if constexpr (Channels == 4 || Padded) {
        std::memcpy(&Bytes, At, 4);
    } else {
        std::uint16_t Low = 0;
        std::memcpy(&Low, At, 2);
        Bytes = Low | static_cast<std::uint32_t>(At[2]) << 16;
    }
    if constexpr (Channels == 3)
        Bytes &= 0xFFFFFF;
    return _mm_cvtsi32_si128(static_cast<int>(Bytes));
}

// Stores the first Channels bytes of Pixel at At, and nothing past them.
template <std::size_t Channels> void StorePixelBytes(std::uint8_t* At, __m128i Pixel)
{
    const auto Bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(Pixel));
    std::memcpy(At, &Bytes, Channels);
}

// The same in 16-bit lanes, each 0..255.
template <std::size_t Channels> __m128i LoadPixel(const std::uint8_t* At)
{
    return _mm_unpacklo_epi8(PixelBytes<Channels>(At), _mm_setzero_si128());
}

template <std::size_t Channels> void StorePixel(std::uint8_t* At, __m128i Pixel)
{
    StorePixelBytes<Channels>(At, _mm_packus_epi16(Pixel, Pixel));
}

inline __m128i Magnitude(__m128i Value)
{
    return _mm_max_epi16(Value, _mm_sub_epi16(_mm_setzero_si128(), Value));
}

// Filtered plus PaethPredictor(Left, Above, AboveLeft), lane by lane, modulo
// 256: lanes of 0..255 in, the same out. The same choice as PaethPredictor's,
// ties included, without a branch.
inline __m128i AddPaeth(__m128i Filtered, __m128i Left, __m128i Above, __m128i AboveLeft)
{
    const __m128i FromLeft = _mm_sub_epi16(Left, AboveLeft);
    const __m128i FromAbove = _mm_sub_epi16(Above, AboveLeft);
    const __m128i ToLeft = Magnitude(FromAbove);
    const __m128i ToAbove = Magnitude(FromLeft);
    const __m128i ToAboveLeft = Magnitude(_mm_add_epi16(FromLeft, FromAbove));
    const __m128i AboveLeftNearer = _mm_cmpgt_epi16(ToAbove, ToAboveLeft);
    const __m128i Nearer =
        _mm_xor_si128(Above, _mm_and_si128(_mm_xor_si128(Above, AboveLeft), AboveLeftNearer));
    const __m128i LeftFarther = _mm_cmpgt_epi16(ToLeft, _mm_min_epi16(ToAbove, ToAboveLeft));
    const __m128i Predicted =
        _mm_xor_si128(Left, _mm_and_si128(_mm_xor_si128(Left, Nearer), LeftFarther));
    // Byte by byte: the lanes' high bytes stay 0, carrying nothing.
    return _mm_add_epi8(Filtered, Predicted);
}

// UnfilterPaeth for pixels of 3 or 4 bytes, a whole pixel at a time. The
// first pixel needs no case of its own: with 0 left and above left of it,
// the predictor is the byte above.
template <std::size_t Channels>
[[gnu::noinline]] void UnfilterPaethPixels(const std::uint8_t* In, const std::uint8_t* Above,
                                           std::uint8_t* Out, std::size_t Stride)
{
    __m128i Left = _mm_setzero_si128(), AboveLeft = _mm_setzero_si128();
    for (std::size_t X = 0; X + Channels <= Stride; X += Channels) {
        const __m128i Up = LoadPixel<Channels>(Above + X);
        Left = AddPaeth(LoadPixel<Channels>(In + X), Left, Up, AboveLeft);
        StorePixel<Channels>(Out + X, Left);
        AboveLeft = Up;
    }
}

// UnfilterPaethPair for pixels of 3 or 4 bytes, the two rows' pixels side
// by side in one register: lanes 0..3 the upper row's pixel X, lanes 4..7
// the lower row's pixel a pixel behind, which waits for the upper row's
// pixels above it and above left of it. The lower row's pixel before its
// first is 0, as nothing left of a row is: a filtered 0 gives it.
template <std::size_t Channels>
[[gnu::noinline]] void UnfilterPaethPixelPairs(const std::uint8_t* In, const std::uint8_t* InBelow,
                                               const std::uint8_t* Above, std::uint8_t* Out,
                                               std::uint8_t* OutBelow, std::size_t Stride)
{
    __m128i Done = _mm_setzero_si128(), AboveLeft = _mm_setzero_si128();
    const auto Step = [&](__m128i Filtered, __m128i Up) {
        const __m128i AboveDone = _mm_unpacklo_epi64(Up, Done);
        Done = AddPaeth(Filtered, Done, AboveDone, AboveLeft);
        AboveLeft = AboveDone;
    };
    Step(LoadPixel<Channels>(In), LoadPixel<Channels>(Above));
    StorePixel<Channels>(Out, Done);
    for (std::size_t X = Channels; X + Channels <= Stride; X += Channels) {
        Step(_mm_unpacklo_epi64(LoadPixel<Channels>(In + X),
                                LoadPixel<Channels>(InBelow + X - Channels)),
             LoadPixel<Channels>(Above + X));
        StorePixel<Channels>(Out + X, Done);
        StorePixel<Channels>(OutBelow + X - Channels, _mm_srli_si128(Done, 8));
    }
    // The lower row's last pixel alone; the upper lanes are left unstored.
    Step(_mm_unpacklo_epi64(_mm_setzero_si128(), LoadPixel<Channels>(InBelow + Stride - Channels)),
         _mm_setzero_si128());
    StorePixel<Channels>(OutBelow + Stride - Channels, _mm_srli_si128(Done, 8));
}

// How many rows of one byte a pixel UnfilterWave takes at once,
// one a byte lane, and how many steps of the wave it works out between
// loading the rows' bytes and storing them back.
constexpr std::size_t WaveRows = 16;
// Fewer rows than these go faster in pairs: for one byte a pixel, and for
// pixels of 3 or 4 bytes, whose wave (UnfilterPixelWave) takes
// WaveRows / Channels rows at once.
constexpr std::size_t MinWaveRows = 4;
constexpr std::size_t MinPixelWaveRows = 3;
// A wave's rows, one under the other in its bytes, each WavePitch(Stride)
// bytes apart: its Stride bytes from WaveLead on, 0 before them, room after
// them for the steps past the rows' ends.
constexpr std::size_t WaveLead = WaveRows;
constexpr std::size_t WavePitch(std::size_t Stride)
{
    return WaveLead + Stride + 2 * WaveRows;
}

// Transposes 16 rows of 16 bytes: byte J of row I becomes byte I of row J.
// Interleaving each row I with row I + 8 moves a byte's row and column bits
// round by one; four rounds swap them.
inline void Transpose(__m128i (&Rows)[WaveRows])
{
    for (int Round = 0; Round < 4; ++Round) {
        __m128i Interleaved[WaveRows];
        for (std::size_t I = 0; I < WaveRows / 2; ++I) {
            Interleaved[2 * I] = _mm_unpacklo_epi8(Rows[I], Rows[I + WaveRows / 2]);
            Interleaved[2 * I + 1] = _mm_unpackhi_epi8(Rows[I], Rows[I + WaveRows / 2]);
        }
        std::copy(std::begin(Interleaved), std::end(Interleaved), std::begin(Rows));
    }
}

// Lanes where A <= B, of bytes taken unsigned.
inline __m128i AtMost(__m128i A, __m128i B)
{
    return _mm_cmpeq_epi8(_mm_subs_epu8(A, B), _mm_setzero_si128());
}

// Where Mask is set, A, elsewhere B.
inline __m128i Choose(__m128i Mask, __m128i A, __m128i B)
{
    return _mm_xor_si128(B, _mm_and_si128(_mm_xor_si128(A, B), Mask));
}

// PaethPredictor for lanes of a byte: the same choice, ties included. The
// distance from the prediction to AboveLeft, |Left - AboveLeft + Above -
// AboveLeft|, saturates at 255 where both lie on one side of it; the other
// two never pass 255, so no comparison with it changes.
inline __m128i PaethBytes(__m128i Left, __m128i Above, __m128i AboveLeft)
{
    const __m128i AboveOver = _mm_subs_epu8(Above, AboveLeft);
    const __m128i AboveUnder = _mm_subs_epu8(AboveLeft, Above);
    const __m128i LeftOver = _mm_subs_epu8(Left, AboveLeft);
    const __m128i LeftUnder = _mm_subs_epu8(AboveLeft, Left);
    const __m128i ToLeft = _mm_or_si128(AboveOver, AboveUnder);
    const __m128i ToAbove = _mm_or_si128(LeftOver, LeftUnder);
    const __m128i Over = _mm_adds_epu8(AboveOver, LeftOver);
    const __m128i Under = _mm_adds_epu8(AboveUnder, LeftUnder);
    const __m128i ToAboveLeft =
        _mm_or_si128(_mm_subs_epu8(Over, Under), _mm_subs_epu8(Under, Over));
    const __m128i Nearer = Choose(AtMost(ToAbove, ToAboveLeft), Above, AboveLeft);
    return Choose(AtMost(ToLeft, _mm_min_epu8(ToAbove, ToAboveLeft)), Left, Nearer);
}

// Which lanes of a wave belong to rows filtered by Sub, and which by
// Average; the others' rows are Paeth's. Mixed: whether any lane is not.
struct TLaneFilters {
    __m128i Sub = _mm_setzero_si128(), Average = _mm_setzero_si128();
    bool Mixed = false;
};

// Filtered plus each lane's prediction from the bytes left of it, above it
// and above left of it: Sub's (Left), Average's (the mean of Left and Above,
// rounded down) or Paeth's, as Filters say. Without Mixed, Paeth's alone.
template <bool Mixed>
inline __m128i AddPredicted(const TLaneFilters& Filters, __m128i Filtered, __m128i Left,
                            __m128i Above, __m128i AboveLeft)
{
    __m128i Predicted = PaethBytes(Left, Above, AboveLeft);
    if constexpr (Mixed) {
        const __m128i Mean = _mm_sub_epi8(
            _mm_avg_epu8(Left, Above), _mm_and_si128(_mm_xor_si128(Left, Above), _mm_set1_epi8(1)));
        Predicted = Choose(Filters.Sub, Left, Choose(Filters.Average, Mean, Predicted));
    }
    return _mm_add_epi8(Filtered, Predicted);
}

// Undoes the filters of Rows (1..WaveRows) rows of one byte a pixel, each
// Sub, Average or Paeth as Filters say (a lane a row), one under the other,
// in place in Wave, laid out as WavePitch says, WaveRows
// rows in all; Above the row above the first. Each row is a lane, a byte
// behind the row above it: the bytes above it and above left of it are the
// lane above's last two, lane 0's those of Above. Before its first byte, a
// lane's filtered bytes of 0 keep it at 0, as nothing left of a row is; past
// its last, what it works out is left in the room after it. The lanes past
// Rows work on rows of 0 and are never read. The lanes' bytes of WaveRows
// steps are loaded at once, a lane's lying side by side, and turned into a
// step's lanes side by side.
template <bool Mixed>
[[gnu::noinline]] void UnfilterWave(std::uint8_t* Wave, const std::uint8_t* Above, std::size_t Rows,
                                    std::size_t Stride, const TLaneFilters& Filters)
{
    // Lane R's byte of step T is at Diagonal + T + R * (Pitch - 1).
    const std::size_t Pitch = WavePitch(Stride);
    std::uint8_t* const Diagonal = Wave + WaveLead;
    const auto At = [&](std::size_t Step, std::size_t Lane) {
        return reinterpret_cast<__m128i*>(Diagonal + Step + Lane * (Pitch - 1));
    };
    __m128i Done = _mm_setzero_si128(), AboveLeft = _mm_setzero_si128();
    __m128i Steps[WaveRows];
    for (std::size_t First = 0; First + 1 < Stride + Rows; First += WaveRows) {
        for (std::size_t Lane = 0; Lane < WaveRows; ++Lane)
            Steps[Lane] = _mm_loadu_si128(At(First, Lane));
        Transpose(Steps);
        for (std::size_t K = 0; K < WaveRows; ++K) {
            const std::size_t T = First + K;
            const __m128i Up =
                _mm_or_si128(_mm_slli_si128(Done, 1), _mm_cvtsi32_si128(T < Stride ? Above[T] : 0));
            Done = AddPredicted<Mixed>(Filters, Steps[K], Done, Up, AboveLeft);
            Steps[K] = Done;
            AboveLeft = Up;
        }
        Transpose(Steps);
        for (std::size_t Lane = 0; Lane < WaveRows; ++Lane)
            _mm_storeu_si128(At(First, Lane), Steps[Lane]);
    }
}

// The pixel at At in lane Lane of a wave of pixels of Channels bytes.
template <std::size_t Channels, std::size_t Lane> __m128i PixelInLane(const std::uint8_t* At)
{
    const __m128i Pixel = PixelBytes<Channels, true>(At);
    return _mm_slli_si128(Pixel, Lane * Channels);
}

// The pixels at At, At + Pitch, At + 2 * Pitch and on side by side, each
// Channels bytes; the bytes past them 0.
template <std::size_t Channels, std::size_t... Lanes>
__m128i GatherPixels(const std::uint8_t* At, std::size_t Pitch, std::index_sequence<Lanes...>)
{
    __m128i Pixels = _mm_setzero_si128();
    ((Pixels = _mm_or_si128(Pixels, PixelInLane<Channels, Lanes>(At + Lanes * Pitch))), ...);
    return Pixels;
}

// Stores each pixel where GatherPixels reads it, and nothing past it.
template <std::size_t Channels, std::size_t... Lanes>
void ScatterPixels(__m128i Pixels, std::uint8_t* At, std::size_t Pitch,
                   std::index_sequence<Lanes...>)
{
    (StorePixelBytes<Channels>(At + Lanes * Pitch, _mm_srli_si128(Pixels, Lanes * Channels)), ...);
}

// UnfilterWave for pixels of 3 or 4 bytes: Rows (1..WaveRows / Channels)
// rows laid out alike, each a lane of a pixel, a pixel behind the row above
// it. A step's pixels are gathered from their rows and scattered back.
template <std::size_t Channels, bool Mixed>
[[gnu::noinline]] void UnfilterPixelWave(std::uint8_t* Wave, const std::uint8_t* Above,
                                         std::size_t Rows, std::size_t Stride,
                                         const TLaneFilters& Filters)
{
    constexpr auto Lanes = std::make_index_sequence<WaveRows / Channels>();
    const std::size_t Pitch = WavePitch(Stride), Width = Stride / Channels;
    // Lane R's pixel of step T is at Diagonal + T * Channels + R * (Pitch - Channels).
    std::uint8_t* const Diagonal = Wave + WaveLead;
    __m128i Done = _mm_setzero_si128(), AboveLeft = _mm_setzero_si128();
    for (std::size_t T = 0; T + 1 < Width + Rows; ++T) {
        std::uint8_t* const At = Diagonal + T * Channels;
        const __m128i Up = _mm_or_si128(_mm_slli_si128(Done, Channels),
                                        T < Width ? PixelBytes<Channels>(Above + T * Channels)
                                                  : _mm_setzero_si128());
        Done = AddPredicted<Mixed>(Filters, GatherPixels<Channels>(At, Pitch - Channels, Lanes),
                                   Done, Up, AboveLeft);
        ScatterPixels<Channels>(Done, At, Pitch - Channels, Lanes);
        AboveLeft = Up;
    }
}
#endif

// Undoes the Paeth filter of one row, or of two with InBelow, by the number
// of bytes a pixel.
void UnfilterPaethRows(std::size_t Channels, const std::uint8_t* In, const std::uint8_t* InBelow,
                       const std::uint8_t* Above, std::uint8_t* Out, std::uint8_t* OutBelow,
                       std::size_t Stride)
{
    const auto Rows = [&]<std::size_t Bytes>() {
#if defined(__SSE2__)
        if constexpr (Bytes >= 3) {
            if (InBelow)
                UnfilterPaethPixelPairs<Bytes>(In, InBelow, Above, Out, OutBelow, Stride);
            else
                UnfilterPaethPixels<Bytes>(In, Above, Out, Stride);
            return;
        }
#endif
        if (InBelow)
            UnfilterPaethPair<Bytes>(In, InBelow, Above, Out, OutBelow, Stride);
        else
            UnfilterPaeth<Bytes>(In, Above, Out, Stride);
    };
    switch (Channels) {
    case 1:
        return Rows.template operator()<1>();
    case 2:
        return Rows.template operator()<2>();
    case 3:
        return Rows.template operator()<3>();
    default:
        return Rows.template operator()<4>();
    }
}

// Adds Above to Out, byte by byte: two rows apart, many bytes at a time. Not
// inlined, where the compiler would lose that they lie apart.
[[gnu::noinline]] void AddRow(std::uint8_t* __restrict Out, const std::uint8_t* __restrict Above,
                              std::size_t Count)
{
    for (std::size_t X = 0; X < Count; ++X)
        Out[X] = static_cast<std::uint8_t>(Out[X] + Above[X]);
}

// Undoes each row's filter, in place: Pixels holds Height rows of a filter
// byte and Stride bytes, and afterwards their Stride bytes each, one after
// the other. A row never writes ahead of what it reads, nor over the row
// above it. The first pixel of a row has nothing left of it (0). False for
// a filter that is none of PNG's.
bool Unfilter(TBytes& Pixels, std::size_t Height, std::size_t Stride, std::size_t Channels)
{
    std::vector<std::uint8_t> None(Stride, 0), Upper, Wave;
    const std::size_t First = std::min(Channels, Stride);
    for (std::size_t Y = 0; Y < Height; ++Y) {
        const std::uint8_t Filter = Pixels[Y * (Stride + 1)];
        const std::uint8_t* In = &Pixels[Y * (Stride + 1) + 1];
        std::uint8_t* Out = &Pixels[Y * Stride];
        const std::uint8_t* Above = Y > 0 ? &Pixels[(Y - 1) * Stride] : None.data();
        const auto Byte = [](int Value) { return static_cast<std::uint8_t>(Value); };
#if defined(__SSE2__)
        // The rows a wave takes at once, and the fewest it takes: rows
        // filtered by Sub, Average or Paeth, whose bytes each wait for the
        // one left of them. Rows of Up and of no filter go as fast alone.
        const std::size_t MostRows = Channels == 1   ? WaveRows
                                     : Channels >= 3 ? WaveRows / Channels
                                                     : 0;
        const std::size_t FewestRows = Channels == 1 ? MinWaveRows : MinPixelWaveRows;
        const auto FilterOf = [&](std::size_t Row) { return Pixels[Row * (Stride + 1)]; };
        std::size_t WaveHeight = 0;
        TLaneFilters Filters;
        alignas(16) std::array<std::uint8_t, 16> Subs{}, Averages{};
        while (WaveHeight < MostRows && Y + WaveHeight < Height &&
               (FilterOf(Y + WaveHeight) == 1 || FilterOf(Y + WaveHeight) >= 3) &&
               FilterOf(Y + WaveHeight) <= 4) {
            const std::uint8_t Of = FilterOf(Y + WaveHeight);
            const std::size_t Lane = WaveHeight * (Channels == 1 ? 1 : Channels);
            std::fill_n(&Subs[Lane], Channels == 1 ? 1 : Channels, Of == 1 ? 0xFF : 0);
            std::fill_n(&Averages[Lane], Channels == 1 ? 1 : Channels, Of == 3 ? 0xFF : 0);
            Filters.Mixed = Filters.Mixed || Of != 4;
            ++WaveHeight;
        }
        if (WaveHeight >= FewestRows) {
            Filters.Sub = _mm_load_si128(reinterpret_cast<const __m128i*>(Subs.data()));
            Filters.Average = _mm_load_si128(reinterpret_cast<const __m128i*>(Averages.data()));
            // The rows' filtered bytes are copied out first: the rows'
            // unfiltered bytes land where those of the rows below lie. The
            // bytes before each row are 0, and a wave leaves them so; what
            // lies after them, and in its rows past WaveHeight, a wave only
            // works on for room, and never reads as a row's.
            const std::size_t Pitch = WavePitch(Stride);
            if (Wave.empty())
                Wave.assign(WaveRows * Pitch, 0);
            for (std::size_t R = 0; R < WaveHeight; ++R)
                std::memcpy(&Wave[R * Pitch + WaveLead], &Pixels[(Y + R) * (Stride + 1) + 1],
                            Stride);
            const auto Run = [&]<bool Mixed>() {
                if (Channels == 1)
                    UnfilterWave<Mixed>(Wave.data(), Above, WaveHeight, Stride, Filters);
                else if (Channels == 3)
                    UnfilterPixelWave<3, Mixed>(Wave.data(), Above, WaveHeight, Stride, Filters);
                else
                    UnfilterPixelWave<4, Mixed>(Wave.data(), Above, WaveHeight, Stride, Filters);
            };
            if (Filters.Mixed)
                Run.template operator()<true>();
            else
                Run.template operator()<false>();
            for (std::size_t R = 0; R < WaveHeight; ++R)
                std::memcpy(&Pixels[(Y + R) * Stride], &Wave[R * Pitch + WaveLead], Stride);
            Y += WaveHeight - 1;
            continue;
        }
#endif
        if (Filter == 4 && Y + 1 < Height && Pixels[(Y + 1) * (Stride + 1)] == 4) {
            // The lower row's bytes land where the upper row's last ones
            // wait to be read: those are read from a copy.
            Upper.assign(In, In + Stride);
            UnfilterPaethRows(Channels, Upper.data(), &Pixels[(Y + 1) * (Stride + 1) + 1], Above,
                              Out, &Pixels[(Y + 1) * Stride], Stride);
            ++Y;
            continue;
        }
        switch (Filter) {
        case 0:
            std::memmove(Out, In, Stride);
            break;
        case 1: // Sub
            std::memmove(Out, In, First);
            for (std::size_t X = First; X < Stride; ++X)
                Out[X] = Byte(In[X] + Out[X - Channels]);
            break;
        case 2: // Up
            // Moved first: the row above lies apart from the row.
            std::memmove(Out, In, Stride);
            AddRow(Out, Above, Stride);
            break;
        case 3: // Average
            for (std::size_t X = 0; X < First; ++X)
                Out[X] = Byte(In[X] + Above[X] / 2);
            for (std::size_t X = First; X < Stride; ++X)
                Out[X] = Byte(In[X] + (Out[X - Channels] + Above[X]) / 2);
            break;
        case 4: // Paeth
            UnfilterPaethRows(Channels, In, nullptr, Above, Out, nullptr, Stride);
            break;
        default:
            return false;
        }
    }
    Pixels.resize(Height * Stride);
    return true;
}

// Whether Depth bits a sample is of the plainest for ColourType: 8 for every
// kind, and 1, 2 or 4 for gray and palettes, which PNG alone packs.
bool DepthIsPlainest(std::uint8_t Depth, std::uint8_t ColourType)
{
    return Depth == 8 ||
           ((ColourType == 0 || ColourType == 3) && (Depth == 1 || Depth == 2 || Depth == 4));
}

// Spreads Height rows of Width samples of Depth bits, packed from each
// byte's top bit with Stride bytes a row, into a byte each of Out, Width a
// row: Levels at their value.
template <int Depth>
void Unpack(const std::uint8_t* Packed, std::size_t Stride, std::size_t Width, std::size_t Height,
            const std::array<std::uint8_t, 256>& Levels, std::uint8_t* Out)
{
    constexpr std::size_t PerByte = 8 / Depth;
    constexpr std::size_t Mask = (1 << Depth) - 1;
    std::array<std::array<std::uint8_t, PerByte>, 256> Spread;
    for (std::size_t Byte = 0; Byte < Spread.size(); ++Byte)
        for (std::size_t S = 0; S < PerByte; ++S)
            Spread[Byte][S] = Levels[(Byte >> (8 - Depth * (S + 1))) & Mask];
    const std::size_t Whole = Width / PerByte, Left = Width % PerByte;
    for (std::size_t Y = 0; Y < Height; ++Y) {
        const std::uint8_t* In = Packed + Y * Stride;
        std::uint8_t* Row = Out + Y * Width;
        for (std::size_t B = 0; B < Whole; ++B)
            std::memcpy(Row + B * PerByte, Spread[In[B]].data(), PerByte);
        if (Left != 0)
            std::memcpy(Row + Whole * PerByte, Spread[In[Whole]].data(), Left);
    }
}

// Reads File, the whole of a PNG, into Picture when it is of the plainest kind.
bool ReadPlainestInto(const std::vector<std::uint8_t>& File, TPngPicture& Picture)
{
    constexpr std::size_t HeaderEnd = 8 + 8 + 13 + 4;
    if (File.size() < HeaderEnd ||
        !std::equal(PngSignature.begin(), PngSignature.end(), File.begin()) ||
        BigEndian(&File[8]) != 13 || BigEndian(&File[12]) != ChunkType("IHDR") ||
        libdeflate_crc32(0, &File[12], 4 + 13) != BigEndian(&File[29]))
        return false;
    const std::uint32_t Width = BigEndian(&File[16]), Height = BigEndian(&File[20]);
    const std::uint8_t Depth = File[24], ColourType = File[25];
    const std::size_t Channels = ChannelsOf(ColourType);
    const bool Packed = Depth < 8;
    // Compression, filtering and interlacing: 0, 0 and none.
    if (!DepthIsPlainest(Depth, ColourType) || Channels == 0 || File[26] != 0 || File[27] != 0 ||
        File[28] != 0 || Width == 0 || Height == 0 || Width > INT32_MAX || Height > INT32_MAX ||
        !PictureFitsLimit(Width, Height))
        return false;
    TSimpleChunks Chunks;
    if (!ReadChunks(File, HeaderEnd, ColourType, Depth, Chunks))
        return false;
    // Qt's reader gives indices past a short palette's end colours of its own
    // where a sample has fewer than 8 bits: such palettes are left to it.
    if (ColourType == 3 && Packed && Chunks.PaletteCount < 1 << Depth)
        return false;

    // Packed samples are unfiltered a byte at a time, as PNG filters them.
    const std::size_t Stride = (Channels * Width * Depth + 7) / 8;
    TBytes Filtered;
    TBytes& Rows = Packed ? Filtered : Picture.Pixels;
    Rows.resize(std::size_t{Height} * (Stride + 1));
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> Inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    std::size_t Read = 0;
    // The data is one zlib stream, of exactly a filter byte and a row for every row.
    if (!Inflater ||
        libdeflate_zlib_decompress_ex(Inflater.get(), Chunks.Data.data(), Chunks.Data.size(),
                                      Rows.data(), Rows.size(), &Read,
                                      nullptr) != LIBDEFLATE_SUCCESS ||
        Read != Chunks.Data.size() || !Unfilter(Rows, Height, Stride, Channels))
        return false;

    Picture.SetSize(static_cast<std::int32_t>(Width), static_cast<std::int32_t>(Height));
    Picture.Stride = Stride;
    switch (ColourType) {
    case 3:
        Picture.Kind = TPngKind::Palette;
        SetPalette(Picture, Chunks.Palette, Chunks.PaletteCount, Chunks.Alphas, Chunks.Translucent);
        break;
    case 0:
    case 4:
        Picture.Kind = TPngKind::Gray;
        break;
    default:
        Picture.Kind = TPngKind::Rgb;
    }
    // A palette of grays alone, as scanners write black and white, is held as
    // the gray levels themselves, which the reading path takes as they are
    // (a gray's Luma is itself).
    const bool GrayPalette = Picture.Kind == TPngKind::Palette && IsGrayPalette(Picture.Colours);
    if (Packed) {
        // What a sample of each value becomes: gray levels of fewer bits
        // scaled to 8 bits as libpng scales them (1 to 255, 2 bits by 85, 4
        // by 17), and palette indices kept, or their grays.
        std::array<std::uint8_t, 256> Levels{};
        const int Scale = ColourType == 3 ? 1 : 255 / ((1 << Depth) - 1);
        for (int Value = 0; Value < 1 << Depth; ++Value)
            Levels[static_cast<std::size_t>(Value)] =
                GrayPalette ? Picture.Grays[static_cast<std::size_t>(Value)]
                            : static_cast<std::uint8_t>(Scale * Value);
        Picture.Pixels.resize(std::size_t{Height} * Width);
        Picture.Stride = Width;
        if (Depth == 1)
            Unpack<1>(Filtered.data(), Stride, Width, Height, Levels, Picture.Pixels.data());
        else if (Depth == 2)
            Unpack<2>(Filtered.data(), Stride, Width, Height, Levels, Picture.Pixels.data());
        else
            Unpack<4>(Filtered.data(), Stride, Width, Height, Levels, Picture.Pixels.data());
    } else if (GrayPalette) {
        IndicesToGray(Picture.Pixels.data(), Picture.Grays.data(), Picture.Pixels.size(),
                      Picture.Pixels.data());
    }
    if (GrayPalette)
        Picture.Kind = TPngKind::Gray;
    if (Channels == 2 || Channels == 4)
        ComposeOnWhite(Picture, Channels);
    return true;
}

// ------------------------------------------------------------------- libpng

// libpng's state for one file; errors come back here by longjmp, in silence,
// and a warning only marks the file as not plain.
struct TPngReading {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    bool Warned = false;

    TPngReading()
    {
        Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, Fail, Warn);
        if (Png)
            Info = png_create_info_struct(Png);
    }
    ~TPngReading() { png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr); }
    TPngReading(const TPngReading&) = delete;
    TPngReading& operator=(const TPngReading&) = delete;

    static void Fail(png_structp Png, png_const_charp) { png_longjmp(Png, 1); }
    static void Warn(png_structp Png, png_const_charp)
    {
        static_cast<TPngReading*>(png_get_error_ptr(Png))->Warned = true;
    }
};

// Whether the picture is of a plain kind, and small enough; sets the
// transformations that give a byte a gray level or palette index, or three
// for blue, green and red, each followed by a byte of alpha where the picture
// has one, with interlaced passes put together. Channels: the bytes a pixel.
// A palette's colours are composed onto white here, the pixels after reading.
bool Prepare(TPngReading& Reading, TPngPicture& Picture, std::size_t& Channels)
{
    png_structp Png = Reading.Png;
    png_infop Info = Reading.Info;
    const png_uint_32 Width = png_get_image_width(Png, Info);
    const png_uint_32 Height = png_get_image_height(Png, Info);
    const int Depth = png_get_bit_depth(Png, Info);
    const int Colour = png_get_color_type(Png, Info);
    const bool Transparency = png_get_valid(Png, Info, PNG_INFO_tRNS);
    if (Depth > 8 || (Transparency && Colour != PNG_COLOR_TYPE_PALETTE))
        return false;
    Channels = 1;
    switch (Colour) {
    case PNG_COLOR_TYPE_GRAY:
        Picture.Kind = TPngKind::Gray;
        png_set_expand_gray_1_2_4_to_8(Png);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        Picture.Kind = TPngKind::Gray;
        Channels = 2;
        break;
    case PNG_COLOR_TYPE_PALETTE: {
        Picture.Kind = TPngKind::Palette;
        png_colorp Palette = nullptr;
        int Count = 0;
        // Qt's reader takes an index past the palette's end for index 0, but
        // with fewer than 8 bits a pixel gives colours of its own: such short
        // palettes are left to it.
        const int Least = Depth < 8 ? 1 << Depth : 1;
        if (!png_get_PLTE(Png, Info, &Palette, &Count) || Count < Least || Count > 256)
            return false;
        png_bytep Alphas = nullptr;
        int Translucent = 0; // the entries that have an alpha, from the first
        if (Transparency && !png_get_tRNS(Png, Info, &Alphas, &Translucent, nullptr))
            return false;
        static_assert(sizeof(png_color) == 3);
        SetPalette(Picture, reinterpret_cast<const std::uint8_t*>(Palette), Count, Alphas,
                   Translucent);
        png_set_packing(Png);
        break;
    }
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        Picture.Kind = TPngKind::Rgb;
        Channels = Colour == PNG_COLOR_TYPE_RGB ? 3 : 4;
        break;
    default:
        return false;
    }
    if (Width == 0 || Height == 0 || !PictureFitsLimit(Width, Height))
        return false;
    png_set_interlace_handling(Png);
    png_read_update_info(Png, Info);
    Picture.SetSize(static_cast<std::int32_t>(Width), static_cast<std::int32_t>(Height));
    Picture.Stride = png_get_rowbytes(Png, Info);
    return Picture.Stride == Channels * std::size_t{Width};
}

// Reads the whole picture from File, positioned at its start. No object with a
// destructor may live between setjmp and a longjmp out of libpng, so the
// buffers are sized before reading begins.
bool Decode(std::FILE* File, TPngPicture& Picture, std::vector<png_bytep>& Rows)
{
    TPngReading Reading;
    if (!Reading.Info)
        return false;
    png_structp Png = Reading.Png;
    png_infop Info = Reading.Info;
    if (setjmp(png_jmpbuf(Png)))
        return false;
    png_init_io(Png, File);
    png_read_info(Png, Info);
    std::size_t Channels = 0;
    if (!Prepare(Reading, Picture, Channels))
        return false;
    // Sizing may throw; no libpng frame is below this one meanwhile.
    Picture.Pixels.resize(Picture.Stride * static_cast<std::size_t>(Picture.Height()));
    Rows.resize(static_cast<std::size_t>(Picture.Height()));
    for (std::size_t Y = 0; Y < Rows.size(); ++Y)
        Rows[Y] = Picture.Pixels.data() + Picture.Stride * Y;
    png_read_image(Png, Rows.data());
    png_read_end(Png, nullptr);
    if (Channels == 2 || Channels == 4)
        ComposeOnWhite(Picture, Channels);
    return !Reading.Warned;
}

} // namespace

std::unique_ptr<TPictureFile> ReadPlainestPng(const std::vector<std::uint8_t>& File)
{
    auto Picture = std::make_unique<TPngPicture>();
    if (!ReadPlainestInto(File, *Picture))
        return nullptr;
    return Picture;
}

std::unique_ptr<TPictureFile> ReadPlainPng(const std::string& File)
{
    const int Handle = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (Handle < 0)
        return nullptr;
    struct stat Status;
    std::FILE* Stream =
        fstat(Handle, &Status) == 0 && S_ISREG(Status.st_mode) ? fdopen(Handle, "rb") : nullptr;
    if (!Stream) {
        ::close(Handle);
        return nullptr;
    }
    // The plainest are read whole at once; a file too large to be one of
    // those within the picture limit is left to libpng, as any other.
    if (Status.st_size > 0 && Status.st_size <= PictureByteLimit) {
        std::vector<std::uint8_t> Whole(static_cast<std::size_t>(Status.st_size));
        if (std::fread(Whole.data(), 1, Whole.size(), Stream) == Whole.size())
            if (auto Plainest = ReadPlainestPng(Whole)) {
                std::fclose(Stream);
                return Plainest;
            }
    }
    auto Picture = std::make_unique<TPngPicture>();
    png_byte Signature[8];
    std::vector<png_bytep> Rows;
    const bool Read = std::fseek(Stream, 0, SEEK_SET) == 0 &&
                      std::fread(Signature, 1, sizeof Signature, Stream) == sizeof Signature &&
                      png_sig_cmp(Signature, 0, sizeof Signature) == 0 &&
                      std::fseek(Stream, 0, SEEK_SET) == 0 && Decode(Stream, *Picture, Rows);
    std::fclose(Stream);
    if (!Read)
        return nullptr;
    return Picture;
}
