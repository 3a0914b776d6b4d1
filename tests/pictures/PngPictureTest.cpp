#include "pictures/PngPicture.h"
#include "pictures/qt/PictureSource.h"

#include "tests/support/ZintPictures.h"

#include <QFile>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A PNG as libpng writes it, of any kind, so that every kind the plain reader
// takes, and some it must leave to Qt, are made as asked.
struct TPngLayout {
    const char* Name;
    int Depth = 8;
    int Colour = PNG_COLOR_TYPE_GRAY;
    bool Interlaced = false;
    int PaletteSize = 0; // entries written; samples may index past them
    bool Transparency = false;
    double Gamma = 0; // a gAMA chunk when not 0
    int Filter = 0;   // the row filters libpng may choose from; 0: its own choice
    // The image data in chunks of at most this many bytes; 0: libpng's own.
    std::size_t DataChunk = 0;
    bool TextAfterData = false; // a text chunk after the image data
    // Each row's filter in turn (None, Sub, Up, Average, Paeth: N S U A P),
    // as many rows as filters; null: Height rows, as Filter lets libpng
    // choose.
    const char* RowFilters = nullptr;
    // Samples of five levels, scattered, not a spread: Paeth's distances
    // are often equal, and its choice on each kind of tie shows.
    bool FewLevels = false;
    bool GrayPalette = false; // the palette's entries grays, as scanners write them
};

constexpr int Width = 29, Height = 7;

int RowsOf(const TPngLayout& Layout)
{
    return Layout.RowFilters ? static_cast<int>(std::strlen(Layout.RowFilters)) : Height;
}

int Channels(int Colour)
{
    switch (Colour) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    default:
        return 1;
    }
}

bool WritePng(const std::string& Path, const TPngLayout& Layout)
{
    std::FILE* File = std::fopen(Path.c_str(), "wb");
    if (!File)
        return false;
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    const int Samples = Width * Channels(Layout.Colour), RowCount = RowsOf(Layout);
    const int BytesPerSample = Layout.Depth == 16 ? 2 : 1;
    // Packed rows: sample S of row Y is a spread of values over the depth.
    std::vector<png_byte> Pixels(static_cast<std::size_t>(RowCount) *
                                 (Samples * BytesPerSample * 8 / std::min(Layout.Depth, 8) + 8));
    const std::size_t Stride = Pixels.size() / RowCount;
    const int Top = (1 << std::min(Layout.Depth, 8)) - 1;
    for (int Y = 0; Y < RowCount; ++Y)
        for (int S = 0; S < Samples; ++S) {
            const int Value = Layout.FewLevels ? (S * S * 3 + S * Y + Y * 5) % 5 * 51
                                               : (S * 7 + Y * 13) % (Top + 1);
            png_byte* Row = &Pixels[Stride * Y];
            if (Layout.Depth >= 8)
                for (int B = 0; B < BytesPerSample; ++B)
                    Row[S * BytesPerSample + B] = static_cast<png_byte>(Value ^ (B * 0x5A));
            else
                Row[S * Layout.Depth / 8] |=
                    static_cast<png_byte>(Value << (8 - Layout.Depth - (S * Layout.Depth) % 8));
        }
    if (setjmp(png_jmpbuf(Png))) {
        png_destroy_write_struct(&Png, &Info);
        std::fclose(File);
        return false;
    }
    png_init_io(Png, File);
    png_set_check_for_invalid_index(Png, 0); // samples may index past a short palette
    if (Layout.Filter != 0)
        png_set_filter(Png, PNG_FILTER_TYPE_BASE, Layout.Filter);
    if (Layout.DataChunk != 0)
        png_set_compression_buffer_size(Png, Layout.DataChunk);

    png_set_IHDR(Png, Info, Width, RowCount, Layout.Depth, Layout.Colour,
                 Layout.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> Palette;
    for (int I = 0; I < Layout.PaletteSize; ++I) {
        const auto Gray = static_cast<png_byte>(255 - I * 53);
        Palette.push_back(Layout.GrayPalette ? png_color{Gray, Gray, Gray}
                                             : png_color{static_cast<png_byte>(I * 37),
                                                         static_cast<png_byte>(255 - I * 11),
                                                         static_cast<png_byte>(I * 91)});
    }
    if (!Palette.empty())
        png_set_PLTE(Png, Info, Palette.data(), static_cast<int>(Palette.size()));
    if (Layout.Transparency) {
        // Every opacity, over the palette's entries from the first.
        std::vector<png_byte> Alphas;
        for (int I = 0; I < std::max(Layout.PaletteSize - 3, 1); ++I)
            Alphas.push_back(static_cast<png_byte>(I * 97));
        png_color_16 Gray{};
        Gray.gray = 1;
        png_set_tRNS(Png, Info, Alphas.data(), static_cast<int>(Alphas.size()),
                     Layout.Colour == PNG_COLOR_TYPE_PALETTE ? nullptr : &Gray);
    }
    if (Layout.Gamma > 0)
        png_set_gAMA(Png, Info, Layout.Gamma);
    std::vector<png_bytep> Rows;
    for (int Y = 0; Y < RowCount; ++Y)
        Rows.push_back(&Pixels[Stride * Y]);
    png_write_info(Png, Info);
    if (Layout.Interlaced)
        png_set_interlace_handling(Png);
    if (Layout.RowFilters) {
        for (int Y = 0; Y < RowCount; ++Y) {
            const std::string Names = "NSUAP";
            const int Filter[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                  PNG_FILTER_PAETH};
            int Filters = Filter[Names.find(Layout.RowFilters[Y])];
            // libpng keeps the row above only for filters it is given before
            // the first row, and drops the others later. On the first row,
            // Up gives what no filter gives and Paeth what Sub gives; libpng
            // keeps the first of equal choices, so the row is filtered as
            // named and the row above is kept.
            if (Y == 0 && Filters == PNG_FILTER_NONE)
                Filters |= PNG_FILTER_UP;
            if (Y == 0 && Filters == PNG_FILTER_SUB)
                Filters |= PNG_FILTER_PAETH;
            png_set_filter(Png, PNG_FILTER_TYPE_BASE, Filters);
            png_write_row(Png, Rows[static_cast<std::size_t>(Y)]);
        }
    } else {
        png_write_image(Png, Rows.data());
    }
    // Chunks given after the image are written after it.
    png_text Text{};
    Text.compression = PNG_TEXT_COMPRESSION_NONE;
    Text.key = const_cast<char*>("Comment");
    Text.text = const_cast<char*>("after the image data");
    if (Layout.TextAfterData)
        png_set_text(Png, Info, &Text, 1);
    png_write_end(Png, Info);
    png_destroy_write_struct(&Png, &Info);
    return std::fclose(File) == 0;
}

// The filters of each row of a PNG written by WritePng, by the letters of
// TPngLayout::RowFilters.
std::string FiltersOf(const std::string& Path, const TPngLayout& Layout)
{
    std::FILE* File = std::fopen(Path.c_str(), "rb");
    if (!File)
        return "not read";
    std::vector<std::uint8_t> Bytes(1 << 20);
    Bytes.resize(std::fread(Bytes.data(), 1, Bytes.size(), File));
    std::fclose(File);
    std::vector<std::uint8_t> Data;
    for (std::size_t At = 8; At + 12 <= Bytes.size();) {
        const std::size_t Length = std::size_t{Bytes[At]} << 24 | std::size_t{Bytes[At + 1]} << 16 |
                                   std::size_t{Bytes[At + 2]} << 8 | Bytes[At + 3];
        if (std::memcmp(&Bytes[At + 4], "IDAT", 4) == 0)
            Data.insert(Data.end(), &Bytes[At + 8], &Bytes[At + 8 + Length]);
        At += 12 + Length;
    }
    const std::size_t Stride =
        (static_cast<std::size_t>(Width * Channels(Layout.Colour) * Layout.Depth) + 7) / 8;
    std::vector<std::uint8_t> Rows((Stride + 1) * static_cast<std::size_t>(RowsOf(Layout)));
    uLongf Size = Rows.size();
    if (uncompress(Rows.data(), &Size, Data.data(), Data.size()) != Z_OK || Size != Rows.size())
        return "not inflated";
    std::string Names;
    for (std::size_t Y = 0; Y < Rows.size(); Y += Stride + 1)
        Names += Rows[Y] < 5 ? "NSUAP"[Rows[Y]] : '?';
    return Names;
}

std::string PathOf(const TPngLayout& Layout)
{
    return TestSupport::PicturePath(QString("plain-%1.png").arg(Layout.Name)).toStdString();
}

// Every kind the plain reader takes gives, row by row and in gray levels, what
// Qt's reader gives for the same file: gray of every depth, palettes of every
// depth, an 8-bit one indexed past its end (read as index 0) included, RGB, interlaced, and with
// a gamma that Qt's reader does not apply.
TEST(PlainPng, PixelsAreThoseOfQtsReader)
{
    const TPngLayout Cases[] = {
        {"gray-1", 1},
        {"gray-2", 2},
        {"gray-4", 4},
        {"gray-8", 8},
        {"gray-8-interlaced", 8, PNG_COLOR_TYPE_GRAY, true},
        {"gray-8-gamma", 8, PNG_COLOR_TYPE_GRAY, false, 0, false, 0.3},
        {"palette-1", 1, PNG_COLOR_TYPE_PALETTE, false, 2},
        {"palette-2", 2, PNG_COLOR_TYPE_PALETTE, false, 4},
        {"palette-4", 4, PNG_COLOR_TYPE_PALETTE, false, 16},
        {"palette-8", 8, PNG_COLOR_TYPE_PALETTE, false, 256},
        {"palette-8-short", 8, PNG_COLOR_TYPE_PALETTE, false, 20},
        // Palettes of grays, held as gray levels.
        {"palette-1-gray", 1, PNG_COLOR_TYPE_PALETTE, false, 2, false, 0, 0, 0, false, nullptr,
         false, true},
        {"palette-4-gray", 4, PNG_COLOR_TYPE_PALETTE, false, 16, false, 0, 0, 0, false, nullptr,
         false, true},
        {"palette-8-gray-translucent", 8, PNG_COLOR_TYPE_PALETTE, false, 5, true, 0, 0, 0, false,
         nullptr, false, true},
        {"rgb", 8, PNG_COLOR_TYPE_RGB},
        {"rgb-interlaced", 8, PNG_COLOR_TYPE_RGB, true},
        {"rgb-gamma", 8, PNG_COLOR_TYPE_RGB, false, 0, false, 0.7},
        {"rgba", 8, PNG_COLOR_TYPE_RGB_ALPHA},
        {"gray-alpha", 8, PNG_COLOR_TYPE_GRAY_ALPHA},
        {"gray-alpha-interlaced", 8, PNG_COLOR_TYPE_GRAY_ALPHA, true},
        {"palette-translucent", 8, PNG_COLOR_TYPE_PALETTE, false, 256, true},
        {"palette-4-translucent", 4, PNG_COLOR_TYPE_PALETTE, false, 16, true},
        // Fewer colours than 256 and some translucent: Qt's painter must
        // not be given the indices past them.
        {"palette-8-translucent-short", 8, PNG_COLOR_TYPE_PALETTE, false, 20, true},
        // Every row filter, on one byte a pixel and on several.
        {"palette-sub", 8, PNG_COLOR_TYPE_PALETTE, false, 256, false, 0, PNG_FILTER_SUB},
        {"palette-up", 8, PNG_COLOR_TYPE_PALETTE, false, 256, false, 0, PNG_FILTER_UP},
        {"palette-average", 8, PNG_COLOR_TYPE_PALETTE, false, 256, false, 0, PNG_FILTER_AVG},
        {"palette-paeth", 8, PNG_COLOR_TYPE_PALETTE, false, 256, false, 0, PNG_FILTER_PAETH},
        {"gray-paeth", 8, PNG_COLOR_TYPE_GRAY, false, 0, false, 0, PNG_FILTER_PAETH},
        {"gray-alpha-average", 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, 0, false, 0, PNG_FILTER_AVG},
        {"gray-alpha-paeth", 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, 0, false, 0, PNG_FILTER_PAETH},
        {"rgb-sub", 8, PNG_COLOR_TYPE_RGB, false, 0, false, 0, PNG_FILTER_SUB},
        {"rgb-average", 8, PNG_COLOR_TYPE_RGB, false, 0, false, 0, PNG_FILTER_AVG},
        {"rgb-paeth", 8, PNG_COLOR_TYPE_RGB, false, 0, false, 0, PNG_FILTER_PAETH},
        {"rgba-paeth", 8, PNG_COLOR_TYPE_RGB_ALPHA, false, 0, false, 0, PNG_FILTER_PAETH},
        {"rgb-every-filter", 8, PNG_COLOR_TYPE_RGB, false, 0, false, 0, PNG_ALL_FILTERS},
        // Packed samples, each row's bytes filtered as a byte a pixel.
        {"gray-1-every-filter", 1, PNG_COLOR_TYPE_GRAY, false, 0, false, 0, PNG_ALL_FILTERS, 0,
         false, "NSUAPPSAAUP"},
        {"gray-2-paeth", 2, PNG_COLOR_TYPE_GRAY, false, 0, false, 0, PNG_FILTER_PAETH},
        {"palette-2-average", 2, PNG_COLOR_TYPE_PALETTE, false, 4, false, 0, PNG_FILTER_AVG},
        {"palette-4-paeth-runs", 4, PNG_COLOR_TYPE_PALETTE, false, 16, false, 0, PNG_ALL_FILTERS, 0,
         false, "PPPPPPPPPPPPPPPPPPSPPA"},
        // Rows of one byte a pixel, Paeth's two in a row at the top, after
        // another filter and before one (RowFilters).
        {"gray-paeth-pairs", 8, PNG_COLOR_TYPE_GRAY, false, 0, false, 0, PNG_ALL_FILTERS, 0, false,
         "PPUPPPA"},
        // Runs of Paeth rows of one byte a pixel as many as are taken at
        // once and more: 20 rows (16 and 4), 9, and 18 (16 and a pair).
        {"gray-paeth-runs", 8, PNG_COLOR_TYPE_GRAY, false, 0, false, 0, PNG_ALL_FILTERS, 0, false,
         "PPPPPPPPPPPPPPPPPPPPUPPPPPPPPPSPPPPPPPPPPPPPPPPPPA", true},
        // Pixels of 3 and 4 bytes whose Paeth distances often tie, the
        // rows in pairs and one alone.
        {"rgb-paeth-ties", 8, PNG_COLOR_TYPE_RGB, false, 0, false, 0, PNG_FILTER_PAETH, 0, false,
         nullptr, true},
        {"rgba-paeth-ties", 8, PNG_COLOR_TYPE_RGB_ALPHA, false, 0, false, 0, PNG_FILTER_PAETH, 0,
         false, nullptr, true},
        // Runs of Paeth rows of 3 and 4 bytes a pixel longer than are taken
        // at once, and the rows left over: 12, 3 and 2 rows.
        {"rgb-paeth-runs", 8, PNG_COLOR_TYPE_RGB, false, 0, false, 0, PNG_ALL_FILTERS, 0, false,
         "PPPPPPPPPPPPSPPPUPPA", true},
        {"rgba-paeth-runs", 8, PNG_COLOR_TYPE_RGB_ALPHA, false, 0, false, 0, PNG_ALL_FILTERS, 0,
         false, "PPPPPPPPPPPPSPPPUPPA", true},
        // Runs of rows filtered by Sub, Average and Paeth mixed, taken at
        // once whatever the filter, broken by Up and by no filter; on one
        // byte a pixel, in runs longer than a wave takes (41 rows: 16, 16
        // and 9), and shorter, and on three and four.
        {"gray-mixed-runs", 8, PNG_COLOR_TYPE_GRAY, false, 0, false, 0, PNG_ALL_FILTERS, 0, false,
         "SAPPASSPAPAPSSAAPAPSPAPPASPSAPAPPSAPSAAPSUSAPNPASPAAPSPSAPASPAPAPPSA"},
        {"rgb-mixed-runs", 8, PNG_COLOR_TYPE_RGB, false, 0, false, 0, PNG_ALL_FILTERS, 0, false,
         "SAPPASUSAPANPSAPA"},
        {"rgba-mixed-runs", 8, PNG_COLOR_TYPE_RGB_ALPHA, false, 0, false, 0, PNG_ALL_FILTERS, 0,
         false, "SAPPASUSAPANPSAPA"},
        // Image data in many chunks, and a chunk after it.
        {"rgb-data-in-pieces", 8, PNG_COLOR_TYPE_RGB, false, 0, false, 0, 0, 64},
        {"palette-text-after", 8, PNG_COLOR_TYPE_PALETTE, false, 256, false, 0, 0, 0, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string File = PathOf(Case);
        ASSERT_TRUE(WritePng(File, Case));
        if (Case.RowFilters) {
            ASSERT_EQ(FiltersOf(File, Case), Case.RowFilters);
        }
        const auto Plain = ReadPlainPng(File);
        ASSERT_TRUE(Plain) << "read without Qt";
        TPictureSource Qt(File);
        ASSERT_EQ(Plain->Width(), Qt.Width());
        ASSERT_EQ(Plain->Height(), Qt.Height());
        for (std::int32_t Y = 0; Y < RowsOf(Case); ++Y) {
            const std::uint8_t* Row = Plain->Row(Y);
            const std::uint8_t* QtRow = Qt.Row(Y);
            EXPECT_EQ(std::vector(Row, Row + 3 * Width), std::vector(QtRow, QtRow + 3 * Width))
                << "row " << Y;
            const std::uint8_t* Gray = Plain->GrayLevels(Y);
            const std::uint8_t* QtGray = Qt.GrayLevels(Y);
            EXPECT_EQ(std::vector(Gray, Gray + Width), std::vector(QtGray, QtGray + Width))
                << "row " << Y;
        }
    }
}

std::vector<std::uint8_t> BytesOf(const std::string& Path)
{
    QFile File(QString::fromStdString(Path));
    EXPECT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Bytes = File.readAll();
    return {Bytes.begin(), Bytes.end()};
}

// The plainest PNGs are read at once; every other, libpng reads (the pixels
// of both are Qt's, above).
TEST(PlainPng, ThePlainestAreReadAtOnce)
{
    const TPngLayout Plainest[] = {
        {"plainest-gray", 8},
        {"plainest-palette", 8, PNG_COLOR_TYPE_PALETTE, false, 256, true},
        {"plainest-rgb", 8, PNG_COLOR_TYPE_RGB, false, 0, false, 0.45455, PNG_ALL_FILTERS},
        {"plainest-rgba", 8, PNG_COLOR_TYPE_RGB_ALPHA, false, 0, false, 0, 0, 64},
        {"plainest-gray-alpha", 8, PNG_COLOR_TYPE_GRAY_ALPHA},
        // Samples of fewer bits, packed, of gray and palettes, their rows
        // ending within a byte.
        {"plainest-gray-1", 1, PNG_COLOR_TYPE_GRAY, false, 0, false, 0, PNG_ALL_FILTERS},
        {"plainest-gray-2", 2},
        {"plainest-gray-4", 4, PNG_COLOR_TYPE_GRAY, false, 0, false, 0, PNG_FILTER_PAETH},
        {"plainest-palette-1", 1, PNG_COLOR_TYPE_PALETTE, false, 2},
        {"plainest-palette-2", 2, PNG_COLOR_TYPE_PALETTE, false, 4, false, 0, PNG_FILTER_SUB},
        {"plainest-palette-4", 4, PNG_COLOR_TYPE_PALETTE, false, 16, true},
    };
    for (const auto& Layout : Plainest) {
        SCOPED_TRACE(Layout.Name);
        ASSERT_TRUE(WritePng(PathOf(Layout), Layout));
        EXPECT_TRUE(ReadPlainestPng(BytesOf(PathOf(Layout))));
    }
    const TPngLayout Others[] = {
        {"other-interlaced", 8, PNG_COLOR_TYPE_RGB, true},
        {"other-gray-2-interlaced", 2, PNG_COLOR_TYPE_GRAY, true},
        {"other-palette-1-short", 1, PNG_COLOR_TYPE_PALETTE, false, 1},
        {"other-text-after", 8, PNG_COLOR_TYPE_PALETTE, false, 256, false, 0, 0, 0, true},
        {"other-rgb-16", 16, PNG_COLOR_TYPE_RGB},
    };
    for (const auto& Layout : Others) {
        SCOPED_TRACE(Layout.Name);
        ASSERT_TRUE(WritePng(PathOf(Layout), Layout));
        EXPECT_FALSE(ReadPlainestPng(BytesOf(PathOf(Layout))));
    }

    // Anything amiss in a plainest file leaves it to libpng.
    const std::vector<std::uint8_t> Good = BytesOf(PathOf(Plainest[2]));
    const auto Find = [&](const char* Type) {
        return static_cast<std::size_t>(std::search(Good.begin(), Good.end(), Type, Type + 4) -
                                        Good.begin());
    };
    const std::size_t Data = Find("IDAT"), End = Find("IEND");
    ASSERT_LT(Data, Good.size());
    struct TDamage {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    };
    std::vector<TDamage> Damages;
    const auto Damage = [&](const char* Name, auto Change) {
        std::vector<std::uint8_t> Bytes = Good;
        Change(Bytes);
        Damages.push_back({Name, std::move(Bytes)});
    };
    Damage("a data byte, its checksum wrong", [&](auto& B) { B[Data + 6] ^= 1; });
    Damage("cut short", [&](auto& B) { B.resize(B.size() - 20); });
    Damage("a byte after the end", [&](auto& B) { B.push_back(0); });
    Damage("the end chunk's checksum wrong", [&](auto& B) { B[End + 5] ^= 1; });
    Damage("no signature", [&](auto& B) { B[0] = 'B'; });
    for (const auto& Case : Damages) {
        SCOPED_TRACE(Case.Name);
        EXPECT_FALSE(ReadPlainestPng(Case.Bytes));
    }
}

// What the plain reader does not take goes to Qt's readers, whole: other
// kinds, damaged files, files that are not PNG pictures or not files at all.
TEST(PlainPng, LeavesEveryOtherFileToQt)
{
    const TPngLayout Kinds[] = {
        {"gray-16", 16},
        {"rgb-16", 16, PNG_COLOR_TYPE_RGB},
        {"rgba-16", 16, PNG_COLOR_TYPE_RGB_ALPHA},
        {"gray-transparent", 8, PNG_COLOR_TYPE_GRAY, false, 0, true},
        {"rgb-transparent", 8, PNG_COLOR_TYPE_RGB, false, 0, true},
        // Qt gives the indices past the end colours of its own.
        {"palette-1-short", 1, PNG_COLOR_TYPE_PALETTE, false, 1},
        {"palette-4-short", 4, PNG_COLOR_TYPE_PALETTE, false, 5},
    };
    for (const auto& Kind : Kinds) {
        SCOPED_TRACE(Kind.Name);
        ASSERT_TRUE(WritePng(PathOf(Kind), Kind));
        EXPECT_FALSE(ReadPlainPng(PathOf(Kind)));
    }

    const TPngLayout Good{"good", 8, PNG_COLOR_TYPE_RGB};
    ASSERT_TRUE(WritePng(PathOf(Good), Good));
    QFile Whole(QString::fromStdString(PathOf(Good)));
    ASSERT_TRUE(Whole.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Whole.readAll();
    const auto Damaged = [&](const char* Name, QByteArray Changed) {
        const std::string Path = TestSupport::PicturePath(Name).toStdString();
        QFile Out(QString::fromStdString(Path));
        EXPECT_TRUE(Out.open(QIODevice::WriteOnly) && Out.write(Changed) == Changed.size());
        return Path;
    };
    QByteArray BadCrc = Bytes;
    BadCrc[BadCrc.indexOf("IDAT") + 6] = static_cast<char>(BadCrc[BadCrc.indexOf("IDAT") + 6] ^ 1);
    QByteArray Ancillary = Bytes;
    // A text chunk whose checksum is wrong: libpng only warns, and skips it.
    const QByteArray Text =
        QByteArray::fromHex("00000003") + "tEXt" + "a\0b" + QByteArray::fromHex("00000000");
    Ancillary.insert(33, Text);
    const std::string Cases[] = {
        Damaged("plain-cut.png", Bytes.left(Bytes.size() / 2)),
        Damaged("plain-bad-crc.png", BadCrc),
        Damaged("plain-ancillary-crc.png", Ancillary),
        Damaged("plain-signature-only.png", Bytes.left(8)),
        Damaged("plain-not-png.png", "BM" + Bytes.mid(2)),
        TestSupport::PicturePath("plain-missing.png").toStdString(),
        TestSupport::PicturePath("").toStdString(), // a folder
    };
    for (const auto& Path : Cases) {
        SCOPED_TRACE(Path);
        EXPECT_FALSE(ReadPlainPng(Path));
    }
    EXPECT_TRUE(ReadPlainPng(PathOf(Good))) << "the file the damaged ones were made from";
}

} // namespace
