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

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

const char* const Extensions[] = {"bmp", "ico", "wmf", "emf", "BMP", "png"};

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
    const char* Extension = Extensions[Data[0] % std::size(Extensions)];
    const QString Path = WriteInput(Data + 1, Size - 1, Extension);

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
            Data[0] / std::size(Extensions) % 2 == 0 ? Source.Width() : Source.Width() / 2;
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
