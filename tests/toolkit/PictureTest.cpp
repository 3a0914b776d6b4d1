/*
 * Tests which files a picture object loads, what it holds afterwards, and whether the desktop
 * entry agrees with it. Helpers build file contents in memory, and WriteFile puts them in the test
 * process's own folder under the name a case gives. The load test walks a table of such files: a
 * failed load must throw an error that names the file and must leave the held picture alone. The
 * other tests ask for a bitmap while an icon is held, and compare the types in the desktop entry
 * with the extensions the program accepts.
 */
#include "toolkit/Picture.h"
#include "base/Exception.h"
#include "tests/support/ZintPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using TKind = TPicture::TKind;

// The file closes when the function returns, so the bytes are written out before the caller loads
// the path. EXPECT is used because ASSERT needs a function that returns nothing.
std::string WriteFile(const QString& Name, const QByteArray& Bytes)
{
    const QString Path = TestSupport::PicturePath(Name);
    QFile File(Path);
    EXPECT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
    File.write(Bytes);
    return Path.toStdString();
}

// Writes the low byte first whatever the machine's own order: 0xCDD7 becomes the bytes D7 CD.
QByteArray Words(std::initializer_list<quint16> Values)
{
    QByteArray Bytes;
    for (auto Value : Values) {
        char Little[2];
        qToLittleEndian(Value, Little);
        Bytes.append(Little, 2);
    }
    return Bytes;
}

// A picture whose every pixel differs from its neighbours.
QImage Gradient()
{
    // At this size 6 * X ends at 234 and 25 * Y at 225, within a byte; X * Y reaches 351 and needs
    // the modulo.
    QImage Picture(40, 10, QImage::Format_RGB32);
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            Picture.setPixel(X, Y, qRgb(6 * X, 25 * Y, (X * Y) % 256));
    return Picture;
}

QByteArray BmpBytes()
{
    const QImage Picture = Gradient();
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Picture.save(&Buffer, "BMP");
    return Bytes;
}

// A bare header with no drawing records after it: zeros, but for 1 at offset 0, its own length 88
// at offset 4 and the format's signature at offset 40, all little-endian.
QByteArray EmfHeader()
{
    QByteArray Bytes(88, '\0');
    qToLittleEndian<quint32>(1, Bytes.data());
    qToLittleEndian<quint32>(88, Bytes.data() + 4);
    qToLittleEndian<quint32>(0x464D4520u, Bytes.data() + 40);
    return Bytes;
}

// The same BMP bytes load as plain.bmp and UPPER.BMP but must fail as bmp-bytes.png and
// no-extension: the extension decides, in either case of letters, and the content has to match it.
TEST(TPicture, LoadsByExtension)
{
    // A folder with a picture's extension, for the check at the end that loading it throws.
    QDir().mkpath(TestSupport::PicturePath("folder.bmp"));
    struct {
        const char* Name;
        QByteArray Bytes;
        std::optional<TKind> Kind; // none: loading must fail
    } const Cases[] = {
        {"plain.bmp", BmpBytes(), TKind::Bitmap},
        {"UPPER.BMP", BmpBytes(), TKind::Bitmap},
        {"plain.wmf", Words({1, 9, 0x0300, 0, 0, 0, 0, 0, 0}), TKind::Metafile},
        {"placeable.wmf", Words({0xCDD7, 0x9AC6, 0, 0, 0, 0, 0, 0, 0, 0, 0}), TKind::Metafile},
        {"plain.emf", EmfHeader(), TKind::Metafile},
        {"bmp-bytes.png", BmpBytes(), std::nullopt},
        {"truncated.bmp", BmpBytes().left(60), std::nullopt},
        {"empty.bmp", QByteArray(), std::nullopt},
        {"garbage.wmf", QByteArray(40, 'x'), std::nullopt},
        {"garbage.emf", QByteArray(100, 'x'), std::nullopt},
        {"garbage.ico", QByteArray(100, 'x'), std::nullopt},
        {"no-extension", BmpBytes(), std::nullopt},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string Path = WriteFile(Case.Name, Case.Bytes);
        TPicture Picture;
        // The picture held beforehand is 3 pixels wide and Gradient is 40, so the width shows
        // after a failure whether the old one stayed.
        Picture.Assign(QImage(3, 3, QImage::Format_RGB32));
        if (Case.Kind) {
            EXPECT_NO_THROW(Picture.LoadFromFile(Path));
            EXPECT_EQ(Picture.Kind(), *Case.Kind);
            if (Case.Kind == TKind::Bitmap) {
                // The bitmap holds the file's own pixels, in blue-green-red rows.
                const QImage Expected = Gradient().convertToFormat(QImage::Format_BGR888);
                const TBitmap& Loaded = Picture.Bitmap();
                // A wrong size must stop the test here, because the loop below reads rows and
                // bytes up to the expected size.
                ASSERT_EQ(Loaded.Width(), Expected.width());
                ASSERT_EQ(Loaded.Height(), Expected.height());
                for (int Y = 0; Y < Expected.height(); ++Y)
                    EXPECT_EQ(std::memcmp(Loaded.ScanLine(Y), Expected.constScanLine(Y),
                                          3 * static_cast<std::size_t>(Expected.width())),
                              0)
                        << "row " << Y;
            }
            continue;
        }
        // A catch instead of EXPECT_THROW, because the message is checked too. An error of another
        // type is not caught here and fails the test.
        try {
            Picture.LoadFromFile(Path);
            ADD_FAILURE() << "loading must fail";
        } catch (const Exception& Error) {
            EXPECT_NE(Error.Message().find(Case.Name), std::string::npos) << Error.Message();
        }
        EXPECT_EQ(Picture.Kind(), TKind::Bitmap) << "the held picture stays";
        EXPECT_EQ(Picture.Bitmap().Width(), 3);
    }

    TPicture Picture;
    EXPECT_THROW(Picture.LoadFromFile(TestSupport::PicturePath("folder.bmp").toStdString()),
                 Exception);
    EXPECT_THROW(Picture.LoadFromFile(TestSupport::PicturePath("missing.bmp").toStdString()),
                 Exception);
}

TEST(TPicture, TakingANonBitmapAsABitmapLeavesAnEmptyOne)
{
    const std::string Icon = TestSupport::PicturePath("black.ico").toStdString();
    QImage Black(16, 16, QImage::Format_ARGB32);
    Black.fill(Qt::black);
    ASSERT_TRUE(Black.save(QString::fromStdString(Icon), "ICO"));
    TPicture Picture;
    EXPECT_TRUE(Picture.Bitmap().Empty()) << "no picture yet";
    Picture.LoadFromFile(Icon);
    // The kind has to be read before Bitmap() is called, since that call drops the icon for an
    // empty bitmap and so changes the kind.
    EXPECT_EQ(Picture.Kind(), TKind::Icon);
    EXPECT_TRUE(Picture.Bitmap().Empty());
    EXPECT_EQ(Picture.Kind(), TKind::Bitmap);
}

// "Open with" offers the window every picture type its desktop entry lists:
// each must be one the window opens and shows.
TEST(TPicture, TheDesktopEntryListsWhatTheWindowOpens)
{
    QFile Entry(DESKTOP_ENTRY);
    ASSERT_TRUE(Entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList Types;
    QString Exec;
    while (!Entry.atEnd()) {
        const QString Line = QString::fromUtf8(Entry.readLine()).trimmed();
        // The prefix is 9 characters long, hence mid(9). Skipping empty parts lets the list end in
        // a semicolon.
        if (Line.startsWith("MimeType="))
            Types = Line.mid(9).split(';', Qt::SkipEmptyParts);
        if (Line.startsWith("Exec="))
            Exec = Line.mid(5);
    }
    EXPECT_EQ(Exec, "barcode-reader %f");
    // With an empty list the loop below would pass without checking a type.
    ASSERT_FALSE(Types.isEmpty());
    const QMimeDatabase Database;
    for (const QString& Type : Types) {
        SCOPED_TRACE(Type.toStdString());
        const QMimeType Mime = Database.mimeTypeForName(Type);
        ASSERT_TRUE(Mime.isValid());
        // The suffixes come from the MIME database, not from the entry. One that the program
        // accepts is enough, as a type may have several.
        const QStringList Suffixes = Mime.suffixes();
        const bool Opened =
            std::any_of(Suffixes.begin(), Suffixes.end(), [](const QString& Suffix) {
                return TPicture::BitmapExtensions().contains(Suffix);
            });
        EXPECT_TRUE(Opened) << Suffixes.join(' ').toStdString();
    }
    // The loop above would accept a shortened list, so these four are required by name.
    for (const char* Common : {"image/bmp", "image/png", "image/jpeg", "image/gif"})
        EXPECT_TRUE(Types.contains(Common)) << Common;
}

} // namespace
