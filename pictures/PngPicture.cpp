#include "pictures/PngPicture.h"

#include "base/PictureLimits.h"
#include "base/Pixels.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// How a plain PNG's pixels are held: a gray level, an index into its palette,
// or blue, green and red.
enum class TPngKind { Gray, Palette, Rgb };

class TPngPicture final : public TPictureFile {
  public:
    TPngKind Kind = TPngKind::Gray;
    std::size_t Stride = 0; // bytes a row of Pixels
    std::vector<std::uint8_t> Pixels;
    std::array<std::uint8_t, 3 * 256> Colours{}; // the palette's, blue-green-red, at their index
    std::array<std::uint8_t, 256> Grays{};       // the palette's gray levels

    std::int32_t Width() const override { return FWidth; }
    std::int32_t Height() const override { return FHeight; }
    void LimitColumns(std::int32_t End) override { FColumns = static_cast<std::size_t>(End); }

    const std::uint8_t* Row(std::int32_t Y) override
    {
        const std::uint8_t* In = Stored(Y);
        if (Kind == TPngKind::Rgb)
            return In;
        FRow.resize(3 * FColumns);
        if (Kind == TPngKind::Gray)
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
            for (std::size_t X = 0; X < FColumns; ++X, In += 3)
                FGray[X] = Luma(In[0], In[1], In[2]);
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
        for (int Index = 0; Index < 256; ++Index) {
            const int Entry = Index < Count ? Index : 0;
            const png_color& Rgb = Palette[Entry];
            const std::uint8_t Alpha = Entry < Translucent ? Alphas[Entry] : 255;
            std::uint8_t* Colour = &Picture.Colours[3 * static_cast<std::size_t>(Index)];
            Colour[0] = OnWhite(Rgb.blue, Alpha);
            Colour[1] = OnWhite(Rgb.green, Alpha);
            Colour[2] = OnWhite(Rgb.red, Alpha);
        }
        Picture.Grays = GraysOfColours(Picture.Colours.data());
        png_set_packing(Png);
        break;
    }
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        Picture.Kind = TPngKind::Rgb;
        Channels = Colour == PNG_COLOR_TYPE_RGB ? 3 : 4;
        png_set_bgr(Png);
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
    png_byte Signature[8];
    auto Picture = std::make_unique<TPngPicture>();
    std::vector<png_bytep> Rows;
    const bool Read = std::fread(Signature, 1, sizeof Signature, Stream) == sizeof Signature &&
                      png_sig_cmp(Signature, 0, sizeof Signature) == 0 &&
                      std::fseek(Stream, 0, SEEK_SET) == 0 && Decode(Stream, *Picture, Rows);
    std::fclose(Stream);
    if (!Read)
        return nullptr;
    return Picture;
}
