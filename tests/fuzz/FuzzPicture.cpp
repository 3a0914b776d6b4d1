// Picture loading on arbitrary bytes: as a file of each known extension through
// the window's picture container, and through barcode-scan's reading path.
// Each load gives a picture or raises Exception, and a loaded picture's middle
// row can be read, whole or up to the column barcode-scan limits it to, and its
// gray levels given straight are those of that row. A bitmap or a PNG that a
// plain reader takes is one Qt's readers read too, with the same rows and gray
// levels; a file the checks that need no Qt refuse, Qt's readers refuse too.

#include "base/Exception.h"
#include "base/Pixels.h"
#include "pictures/ChunkCheck.h"
#include "pictures/PictureBytes.h"
#include "pictures/PlainBitmap.h"
#include "pictures/PngPicture.h"
#include "pictures/qt/PictureSource.h"
#include "reading/ReadSelection.h"
#include "toolkit/Picture.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

const char* const Extensions[] = {"bmp", "ico", "wmf", "emf", "BMP", "png"};
// After the extensions, one more choice: a PNG made whole from the input,
// every checksum right and its rows compressed, so that the readers'
// unfiltering and colours are reached by most inputs rather than few.
constexpr std::size_t Choices = std::size(Extensions) + 1;

void Append(std::vector<std::uint8_t>& To, std::uint32_t Value)
{
    for (const int Shift : {24, 16, 8, 0})
        To.push_back(static_cast<std::uint8_t>(Value >> Shift));
}

void AppendChunk(std::vector<std::uint8_t>& To, const char* Type,
                 const std::vector<std::uint8_t>& Data)
{
    Append(To, static_cast<std::uint32_t>(Data.size()));
    std::vector<std::uint8_t> Checked(Type, Type + 4);
    Checked.insert(Checked.end(), Data.begin(), Data.end());
    To.insert(To.end(), Checked.begin(), Checked.end());
    Append(To, static_cast<std::uint32_t>(
                   crc32(crc32(0, nullptr, 0), Checked.data(), static_cast<uInt>(Checked.size()))));
}

// The input's first bytes choose the width and height (1 to 64), the colour
// type, the bit depth, the interlacing, and how many palette entries and
// opacities there are; the rest, repeated, fills the palette and the rows,
// each row's first byte its filter (a filter past PNG's four is left in).
std::vector<std::uint8_t> MadePng(const std::uint8_t* Data, std::size_t Size)
{
    std::uint8_t Head[6] = {};
    std::copy_n(Data, std::min<std::size_t>(Size, 6), Head);
    const std::uint32_t Width = Head[0] % 64 + 1, Height = Head[1] % 64 + 1;
    static const std::uint8_t ColourTypes[] = {0, 2, 3, 4, 6};
    const std::uint8_t Colour = ColourTypes[Head[2] % 5];
    static const std::uint8_t Depths[] = {8, 8, 8, 1, 2, 4, 16};
    std::uint8_t Depth = Depths[Head[3] % 7];
    if ((Colour == 2 || Colour == 4 || Colour == 6) && Depth < 8)
        Depth = 8;
    if (Colour == 3 && Depth == 16)
        Depth = 8;
    const std::uint8_t Interlace = Head[3] / 7 % 5 == 0 ? 1 : 0;
    const int Entries = Head[4] + 1, Opacities = Head[5] % (Entries + 1);
    std::size_t Next = 6;
    const auto Byte = [&] {
        return Size > 6 ? Data[6 + (Next++ - 6) % (Size - 6)] : std::uint8_t{0};
    };

    std::vector<std::uint8_t> Png = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<std::uint8_t> Header;
    Append(Header, Width);
    Append(Header, Height);
    Header.insert(Header.end(), {Depth, Colour, 0, 0, Interlace});
    AppendChunk(Png, "IHDR", Header);
    if (Colour == 3) {
        std::vector<std::uint8_t> Palette(static_cast<std::size_t>(3 * Entries));
        for (auto& Level : Palette)
            Level = Byte();
        AppendChunk(Png, "PLTE", Palette);
        std::vector<std::uint8_t> Alphas(static_cast<std::size_t>(Opacities));
        for (auto& Alpha : Alphas)
            Alpha = Byte();
        if (!Alphas.empty())
            AppendChunk(Png, "tRNS", Alphas);
    }
    const std::size_t Channels = Colour == 2 ? 3 : Colour == 4 ? 2 : Colour == 6 ? 4 : 1;
    // Interlaced rows are fewer and shorter; as many bytes as plain rows
    // leave the data too long, which the readers must refuse alike.
    const std::size_t Stride = (Width * Channels * Depth + 7) / 8;
    std::vector<std::uint8_t> Rows(Height * (Stride + 1));
    for (std::size_t At = 0; At < Rows.size(); ++At)
        Rows[At] = At % (Stride + 1) == 0 ? static_cast<std::uint8_t>(Byte() % 6) : Byte();
    std::vector<std::uint8_t> Packed(compressBound(static_cast<uLong>(Rows.size())));
    uLongf Length = Packed.size();
    if (compress(Packed.data(), &Length, Rows.data(), static_cast<uLong>(Rows.size())) != Z_OK)
        std::abort();
    Packed.resize(Length);
    AppendChunk(Png, "IDAT", Packed);
    AppendChunk(Png, "IEND", {});
    return Png;
}

QString WriteInput(const std::uint8_t* Data, std::size_t Size, const char* Extension)
{
    const QString Path = QDir::temp().filePath(
        QString("fuzz-picture-%1.%2").arg(getpid()).arg(QString::fromLatin1(Extension)));
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    File.write(reinterpret_cast<const char*>(Data), static_cast<qint64>(Size));
    return Path;
}

void ReadMiddleRow(std::int32_t Width, std::int32_t Height,
                   std::function<const std::uint8_t*(std::int32_t)> Row)
{
    TBarcodeData Cells;
    ReadSelection({Width, Height, std::move(Row)}, {0, 0, Width, Height}, TSymbology::Jan, Cells);
}

// Every row of the plain reader's picture, and its gray levels, are Qt's.
void ComparePlainWithQt(TPictureFile& Plain, const std::string& Path)
{
    try {
        TPictureSource Qt(Path);
        if (Plain.Width() != Qt.Width() || Plain.Height() != Qt.Height())
            std::abort();
        const auto Width = static_cast<std::size_t>(Qt.Width());
        for (std::int32_t Y = 0; Y < Qt.Height(); ++Y) {
            std::vector<std::uint8_t> Row(Plain.Row(Y), Plain.Row(Y) + 3 * Width);
            if (!std::equal(Row.begin(), Row.end(), Qt.Row(Y)))
                std::abort();
            std::vector<std::uint8_t> Gray(Plain.GrayLevels(Y), Plain.GrayLevels(Y) + Width);
            if (!std::equal(Gray.begin(), Gray.end(), Qt.GrayLevels(Y)))
                std::abort();
        }
    } catch (const Exception&) {
        std::abort(); // read by one and not the other
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    const std::size_t Choice = Data[0] % Choices;
    QString Path;
    if (Choice < std::size(Extensions)) {
        Path = WriteInput(Data + 1, Size - 1, Extensions[Choice]);
    } else {
        const std::vector<std::uint8_t> Png = MadePng(Data + 1, Size - 1);
        Path = WriteInput(Png.data(), Png.size(), "png");
    }

    try {
        TPicture Picture;
        Picture.LoadFromFile(Path.toStdString());
        TBitmap& Bitmap = Picture.Bitmap();
        ReadMiddleRow(Bitmap.Width(), Bitmap.Height(),
                      [&](std::int32_t Y) { return Bitmap.ScanLine(Y); });
    } catch (const Exception&) {
    }
    try {
        TPictureSource Source(Path.toStdString());
        // Rows held only up to some column, as barcode-scan asks for them,
        // read up to that column.
        const std::int32_t Columns =
            Data[0] / Choices % 2 == 0 ? Source.Width() : Source.Width() / 2;
        Source.LimitColumns(Columns);
        ReadMiddleRow(Columns, Source.Height(), [&](std::int32_t Y) { return Source.Row(Y); });
        // The gray levels given straight are those of the row.
        std::vector<std::uint8_t> Expected;
        GrayRow(Source.Row(Source.Height() / 2), 0, Columns, Expected);
        const std::uint8_t* Gray = Source.GrayLevels(Source.Height() / 2);
        if (!std::equal(Expected.begin(), Expected.end(), Gray))
            std::abort();
    } catch (const Exception&) {
    }
    try {
        const std::string File = Path.toStdString();
        if (auto Bytes = OpenRegularFile(File)) {
            if (!ChunkedPictureProblem(*Bytes).empty()) {
                try {
                    TPictureSource Qt(File);
                    std::abort(); // refused by one and read by the other
                } catch (const Exception&) {
                }
            } else if (const auto Bitmap = OpenPlainBitmap(Bytes, File)) {
                ComparePlainWithQt(*Bitmap, File);
            } else if (const auto Png = ReadPlainPng(File)) {
                ComparePlainWithQt(*Png, File);
            }
        }
    } catch (const Exception&) {
    }
    QFile::remove(Path);
    return 0;
}
