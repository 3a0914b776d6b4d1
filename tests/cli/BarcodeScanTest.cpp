#include "tests/support/QtPrinters.h"
#include "tests/support/SymbolEncoders.h"
#include "tests/support/ZintPictures.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace {

using namespace TestSupport;

struct TRun {
    int Status;
    QStringList Out; // standard output, line by line
    QString Err;
};

TRun Scan(const QStringList& Arguments, const QByteArray& Input = {},
          const QString& WorkingDirectory = {}, const QString& OutputFile = {})
{
    QProcess Process;
    if (!WorkingDirectory.isEmpty())
        Process.setWorkingDirectory(WorkingDirectory);
    if (!OutputFile.isEmpty())
        Process.setStandardOutputFile(OutputFile);
    Process.start(BARCODE_SCAN, Arguments);
    Process.write(Input);
    Process.closeWriteChannel();
    EXPECT_TRUE(Process.waitForFinished(30000));
    QString Out = QString::fromUtf8(Process.readAllStandardOutput());
    if (Out.endsWith('\n'))
        Out.chop(1);
    return {Process.exitCode(), Out.isEmpty() ? QStringList() : Out.split('\n'),
            QString::fromUtf8(Process.readAllStandardError())};
}

// A zint symbol without its text at 2 pixels a module, saved as Name; its path.
QString Made(const char* Name, QStringList Zint)
{
    ZintPicture(Zint << "--notext"
                     << "--scale" << ZintScale(2),
                Name);
    return PicturePath(Name);
}

// Pictures made once for all tests.
class BarcodeScanTest : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        Ean = PicturePath("scan-ean.bmp");
        Code39 = PicturePath("scan-code39.bmp");
        ZintPicture({"-b", "EANX", "-d", "400638133393", "--notext", "--scale", ZintScale(2)},
                    "scan-ean.bmp"); // 226 x 110
        ZintPicture({"-b", "CODE39", "-d", "SCAN-39", "--notext", "--scale", ZintScale(2)},
                    "scan-code39.bmp");
    }
    static inline QString Ean, Code39;
};

TEST_F(BarcodeScanTest, PrintsWhatTheResultBoxWouldShow)
{
    struct {
        const char* Reason;
        QStringList Arguments;
        int Status;
        QStringList Out;
    } const Cases[] = {
        {"JAN by default", {Ean}, 0, {"4006381333931"}},
        {"CODE39", {"--symbology", "code39", Code39}, 0, {"SCAN-39"}},
        {"short option", {"-s", "code39", Code39}, 0, {"SCAN-39"}},
        {"short options run together", {"-j1", "-scode39", Code39}, 0, {"SCAN-39"}},
        {"a long option's value after =", {"--symbology=code39", Code39}, 0, {"SCAN-39"}},
        {"the wrong symbology",
         {"-s", "code39", Ean},
         1,
         {"太線が細線に比べて充分な太さがありません。"}},
        {"JAN on a CODE39 symbol", {Code39}, 1, {"JANではありません。"}},
        {"a row", {"--row", "20", Ean}, 0, {"4006381333931"}},
        {"a rectangle given the other way round",
         {"--rect", "300,60,-5,50", Ean},
         0,
         {"4006381333931"}},
        {"a negative left edge after =", {"--rect=-5,0,300,40", Ean}, 0, {"4006381333931"}},
        {"a negative left edge as the next word", {"-r", "-5,0,300,40", Ean}, 0, {"4006381333931"}},
        {"half the symbol", {"--rect", "0,50,100,50", Ean}, 1, {"JANではありません。"}},
        {"several files",
         {Ean, Code39},
         1,
         {Ean + ": 4006381333931", Code39 + ": JANではありません。"}},
        {"JSON",
         {"--json", "--row", "20", Ean},
         0,
         {"{\"checkDigitValid\":true,\"file\":\"" + Ean +
          "\",\"kind\":\"EAN-13\",\"left\":0,\"meaning\":{\"prefix\":\"40\",\"use\":\"ドイツ\"},"
          "\"mode\":\"exact\",\"ok\":true,\"reason\":\"decoded\","
          "\"right\":226,"
          "\"row\":20,\"symbology\":\"jan\",\"text\":"
          "\"4006381333931\"}"}},
        {"JSON of a failure",
         {"--json", "-s", "code39", "--rect", "10,0,100,4", Code39},
         1,
         {"{\"file\":\"" + Code39 +
          "\",\"left\":10,\"message\":"
          "\"CODE39ではなさそうです。バーとスペースとギャップの数があいません。\","
          "\"mode\":\"exact\",\"ok\":false,\"reason\":\"code39-run-count\",\"right\":100,\"row\":2,"
          "\"symbology\":\"code39\"}"}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reason);
        const TRun Run = Scan(Case.Arguments);
        EXPECT_EQ(Run.Status, Case.Status) << Run.Err.toStdString();
        EXPECT_EQ(Run.Out, Case.Out);
    }

    // The exact decoder reads a JAN text whatever its check digit says; JSON
    // tells scripts whether it holds.
    const struct {
        const char* File;
        const char* Text;
        bool Valid;
    } Checked[] = {
        {"ean13-4006381333931.bmp", "4006381333931", true},
        {"ean13-wrong-check-4006381333932.bmp", "4006381333932", false},
    };
    for (const auto& Case : Checked) {
        SCOPED_TRACE(Case.File);
        const TRun Run = Scan({"--json", QString(JAN_SAMPLE_DIR "/") + Case.File});
        EXPECT_EQ(Run.Status, 0) << Run.Err.toStdString();
        ASSERT_EQ(Run.Out.size(), 1);
        const QJsonObject Result = QJsonDocument::fromJson(Run.Out[0].toUtf8()).object();
        EXPECT_EQ(Result["text"].toString(), Case.Text);
        ASSERT_TRUE(Result["checkDigitValid"].isBool());
        EXPECT_EQ(Result["checkDigitValid"].toBool(), Case.Valid);
    }
}

TEST_F(BarcodeScanTest, UnusableInputExitsWithTwoAndOneClearLine)
{
    QFile Damaged(PicturePath("scan-damaged.bmp"));
    QFile Whole(Ean);
    ASSERT_TRUE(Whole.open(QIODevice::ReadOnly) && Damaged.open(QIODevice::WriteOnly));
    Damaged.write(Whole.read(200));
    Damaged.close();

    struct {
        const char* Reason;
        QStringList Arguments;
        QString Err; // the whole of standard error, where it is fixed
        bool NamesFile = true;
    } const Cases[] = {
        {"middle row below the picture",
         {"--row", "110", Ean},
         "barcode-scan: \"" + Ean +
             "\": nothing to scan: the selection's middle row 110 lies "
             "outside the picture (height 110)\n"},
        {"selection right of the picture",
         {"--rect", "300,0,400,10", Ean},
         "barcode-scan: \"" + Ean +
             "\": nothing to scan: no columns of the picture (width 226) "
             "lie between the selection's left and right edges\n"},
        {"a selection whose middle row overflows 32 bits",
         {"--rect", "0,-2147483648,10,2147483647", Ean},
         "barcode-scan: \"" + Ean + "\": Integer overflow\n"},
        {"the same, read tolerantly",
         {"--tolerant", "--rect", "0,-2147483648,10,2147483647", Ean},
         "barcode-scan: \"" + Ean + "\": Integer overflow\n"},
        {"a missing file", {PicturePath("missing.png")}, ""},
        {"a damaged file", {Damaged.fileName()}, ""},
        {"an unknown symbology", {"-s", "qr", Ean}, "", false},
        {"an unknown option",
         {"--frobnicate", Ean},
         "barcode-scan: Unknown option 'frobnicate'.\nTry 'barcode-scan --help'.\n",
         false},
        {"a value missing",
         {Ean, "--row"},
         "barcode-scan: Missing value after '--row'.\nTry 'barcode-scan --help'.\n",
         false},
        {"a value given to a switch",
         {"--json=yes", Ean},
         "barcode-scan: Unexpected value after '--json'.\nTry 'barcode-scan --help'.\n",
         false},
        {"no file", {}, "", false},
        {"a malformed rectangle", {"--rect", "1,2,3", Ean}, "", false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reason);
        const TRun Run = Scan(Case.Arguments);
        EXPECT_EQ(Run.Status, 2);
        EXPECT_TRUE(Run.Out.isEmpty());
        EXPECT_TRUE(Run.Err.startsWith("barcode-scan: ")) << Run.Err.toStdString();
        if (!Case.Err.isEmpty()) {
            EXPECT_EQ(Run.Err, Case.Err);
        }
        if (Case.NamesFile) {
            EXPECT_TRUE(Run.Err.contains(Case.Arguments.last())) << "names the file";
        }
    }
}

TEST_F(BarcodeScanTest, OneLineOnStandardErrorPerFailedFile)
{
    // Damaged PNGs make libpng write its own errors; they belong in our line.
    QByteArray Png;
    {
        QBuffer Buffer(&Png);
        ASSERT_TRUE(Buffer.open(QIODevice::WriteOnly) && QImage(Ean).save(&Buffer, "PNG"));
    }
    QByteArray BadCrc = Png;
    BadCrc[20] = static_cast<char>(BadCrc[20] ^ 0xFF); // inside the header chunk
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Library; // what libpng said, kept in the line
    } Cases[] = {
        {"scan-bad-crc.png", BadCrc, "CRC error"},
        {"scan-half.png", Png.left(Png.size() / 2), "libpng error"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QFile File(PicturePath(Case.Name));
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Case.Bytes);
        File.close();
        const TRun Run = Scan({File.fileName(), Ean});
        EXPECT_EQ(Run.Status, 2);
        EXPECT_EQ(Run.Err.count('\n'), 1) << Run.Err.toStdString();
        EXPECT_TRUE(Run.Err.startsWith("barcode-scan: \"" + File.fileName() + "\": "))
            << Run.Err.toStdString();
        EXPECT_TRUE(Run.Err.contains(Case.Library)) << Run.Err.toStdString();
        EXPECT_EQ(Run.Out, QStringList{Ean + ": 4006381333931"});
    }
}

TEST_F(BarcodeScanTest, ReadsStandardInputAndTransparentPng)
{
    QImage Symbol(Ean);
    QImage Transparent(Symbol.size(), QImage::Format_ARGB32);
    Transparent.fill(Qt::transparent);
    for (int Y = 0; Y < Symbol.height(); ++Y)
        for (int X = 0; X < Symbol.width(); ++X)
            if (qGray(Symbol.pixel(X, Y)) < 128)
                Transparent.setPixel(X, Y, qRgba(0, 0, 0, 255));
    const QString Png = PicturePath("scan-transparent.png");
    ASSERT_TRUE(Transparent.save(Png));

    EXPECT_EQ(Scan({Png}).Out, QStringList{"4006381333931"}) << "transparent pixels read as white";
    QFile File(Png);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const TRun Piped = Scan({"-"}, File.readAll());
    EXPECT_EQ(Piped.Status, 0) << Piped.Err.toStdString();
    EXPECT_EQ(Piped.Out, QStringList{"4006381333931"});
}

// Two bars 288 light pixels apart: the range error's run.
QString LongGapPicture()
{
    QImage Picture(400, 20, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    QPainter(&Picture).fillRect(10, 0, 2, 20, Qt::black);
    QPainter(&Picture).fillRect(300, 0, 2, 20, Qt::black);
    const QString File = PicturePath("scan-long-gap.png");
    EXPECT_TRUE(Picture.save(File));
    return File;
}

TEST_F(BarcodeScanTest, RangeErrorIsAResult)
{
    const TRun Run = Scan({LongGapPicture()});
    EXPECT_EQ(Run.Status, 1);
    EXPECT_EQ(Run.Out, QStringList{"Range check error"});
}

// A picture 10 rows high of Runs after 20 light pixels, saved as Name.
QString PictureOfRuns(const TRuns& Runs, const QString& Name)
{
    const TBarcodeData Cells = CellsOfRuns(Runs, 20);
    QImage Picture(static_cast<int>(Cells.size()) + 20, 10, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    for (int X = 0; X < static_cast<int>(Cells.size()); ++X)
        for (int Y = 0; Y < 10; ++Y)
            if (Cells[X])
                Picture.setPixel(X, Y, qRgb(0, 0, 0));
    const QString File = PicturePath(Name);
    EXPECT_TRUE(Picture.save(File));
    return File;
}

// A JAN symbol whose fourth right digit matches no pattern.
QString DamagedDigitPicture()
{
    auto Runs = JanRuns("4006381333931", 2);
    Runs[45] = 4; // right digit 4 ('9': 3 1 1 2 modules) becomes 3 2 1 2
    return PictureOfRuns(Runs, "scan-damaged-digit.png");
}

TEST_F(BarcodeScanTest, ExplainNamesTheFailingGroup)
{
    const QString File = DamagedDigitPicture();
    const TRun Run = Scan({"--explain", File});
    EXPECT_EQ(Run.Status, 1);
    ASSERT_GE(Run.Out.size(), 18);
    EXPECT_EQ(Run.Out[0], "ライトキャラクタ取得できず");
    EXPECT_TRUE(Run.Out[1].startsWith("  runs (59): B2 S2 B2 S6 B4")) << Run.Out[1].toStdString();
    EXPECT_TRUE(Run.Out.contains("  jan group 0 (left guard): 111 ok"));
    EXPECT_TRUE(Run.Out.contains("  jan group 1 (left digit 1): 3211 odd set 0"));
    EXPECT_TRUE(Run.Out.contains("  jan group 11 (right digit 4): 3212 FAILS (no pattern)"));
    EXPECT_TRUE(Run.Out.contains("  jan group 14 (right guard): 111 ok"));

    const TRun Read39 = Scan({"--explain", "-s", "code39", "--row", "5", Code39});
    EXPECT_TRUE(Read39.Out.contains("  code39 thin 2, thick 4"))
        << Read39.Out.join('\n').toStdString();
    EXPECT_TRUE(Read39.Out.contains("  code39 character 0: nwnnwnwnn = 148 '*'"));
}

// A photograph-like picture: the symbol scaled by 1.3, blurred, on grey paper
// beside a dark frame, turned by Turn degrees.
QString PhotographLike(const QString& Name, int Turn)
{
    const QImage Symbol(PicturePath("scan-ean.bmp"));
    const QImage Scaled = Symbol.scaled(Symbol.width() * 13 / 10, Symbol.height() * 13 / 10,
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage Paper(Scaled.width() + 120, Scaled.height() + 60, QImage::Format_RGB32);
    Paper.fill(qRgb(200, 200, 200));
    QPainter Painter(&Paper);
    Painter.fillRect(0, 0, 12, Paper.height(), Qt::black);
    Painter.setOpacity(0.75);
    Painter.drawImage(60, 30, Scaled);
    Painter.end();
    const QString File = PicturePath(Name);
    EXPECT_TRUE(Paper.transformed(QTransform().rotate(Turn), Qt::SmoothTransformation).save(File));
    return File;
}

TEST_F(BarcodeScanTest, TolerantReadsWhatTheExactReadingCannot)
{
    const QString Photo = PhotographLike("scan-photo.png", 0);
    const TRun Exact = Scan({Photo});
    EXPECT_EQ(Exact.Status, 1);

    const TRun Tolerant = Scan({"--tolerant", "--json", Photo});
    EXPECT_EQ(Tolerant.Status, 0) << Tolerant.Err.toStdString();
    ASSERT_EQ(Tolerant.Out.size(), 1);
    const QJsonObject Object = QJsonDocument::fromJson(Tolerant.Out[0].toUtf8()).object();
    EXPECT_EQ(Object["text"].toString(), "4006381333931");
    EXPECT_EQ(Object["mode"].toString(), "tolerant");
    EXPECT_GE(Object["rows"].toArray().size(), 2); // every row that read it: a whole picture
    EXPECT_FALSE(Object["reversed"].toBool());
    EXPECT_FALSE(Object["fromColumns"].toBool());
    // zint draws the symbol at 2 pixels a module after a quiet zone of 11.
    EXPECT_NEAR(Object["symbolLeft"].toInt(), 60 + 11 * 2 * 1.3, 2);
    EXPECT_NEAR(Object["symbolRight"].toInt(), 60 + (11 + 95) * 2 * 1.3, 2);

    // Upright and upside down.
    const QString Upright = PhotographLike("scan-photo-upright.png", 90);
    const TRun Columns = Scan({"--tolerant", "--json", Upright});
    const QJsonObject FromColumns = QJsonDocument::fromJson(Columns.Out.value(0).toUtf8()).object();
    EXPECT_EQ(FromColumns["text"].toString(), "4006381333931");
    EXPECT_TRUE(FromColumns["fromColumns"].toBool());
    EXPECT_TRUE(FromColumns.contains("columns") && FromColumns.contains("symbolTop"));
    const TRun Upside = Scan({"--tolerant", "--json", PhotographLike("scan-photo-180.png", 180)});
    const QJsonObject Reversed = QJsonDocument::fromJson(Upside.Out.value(0).toUtf8()).object();
    EXPECT_EQ(Reversed["text"].toString(), "4006381333931");
    EXPECT_TRUE(Reversed["reversed"].toBool());

    // Light bars on dark paper.
    EXPECT_FALSE(Object["inverted"].toBool());
    QImage Negative(Photo);
    Negative.invertPixels();
    const QString NegativeFile = PicturePath("scan-photo-negative.png");
    ASSERT_TRUE(Negative.save(NegativeFile));
    const TRun Light = Scan({"--tolerant", "--json", NegativeFile});
    const QJsonObject Inverted = QJsonDocument::fromJson(Light.Out.value(0).toUtf8()).object();
    EXPECT_EQ(Inverted["text"].toString(), "4006381333931");
    EXPECT_TRUE(Inverted["inverted"].toBool());
    EXPECT_TRUE(Inverted["symbols"].toArray()[0].toObject()["inverted"].toBool());

    // The formats Qt's readers give most, each converted row by row: 32-bit RGB
    // (JPEG) and 8-bit gray (a gray PNG).
    const QString Jpeg = PicturePath("scan-photo.jpg"), Gray = PicturePath("scan-photo-gray.png");
    ASSERT_TRUE(QImage(Photo).save(Jpeg, "JPEG", 90));
    ASSERT_TRUE(QImage(Photo).convertToFormat(QImage::Format_Grayscale8).save(Gray));
    ASSERT_EQ(QImage(Gray).format(), QImage::Format_Grayscale8);
    EXPECT_EQ(Scan({"--tolerant", Jpeg, Gray}).Out,
              (QStringList{Jpeg + ": 4006381333931", Gray + ": 4006381333931"}));

    // A failure names the exact reading's test, and exits with 1.
    const TRun Failed = Scan({"--tolerant", "-s", "code39", Photo});
    EXPECT_EQ(Failed.Status, 1);
    EXPECT_EQ(Failed.Out,
              QStringList{"CODE39ではなさそうです。バーとスペースとギャップの数があいません。"});
}

// Read whole, a picture reports every symbol: a book's ISBN above its
// classification and price, and another symbol beside that.
TEST_F(BarcodeScanTest, EverySymbolOfAPictureIsReported)
{
    const auto Symbol = [](const QString& Twelve, const QString& Name) {
        return ZintPicture({"-b", "EANX", "-d", Twelve, "--notext", "--scale", ZintScale(2)}, Name);
    };
    QImage Picture(800, 500, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    QPainter Painter(&Picture);
    Painter.drawImage(40, 40, Symbol("978487234888", "scan-isbn.bmp"));
    Painter.drawImage(40, 260, Symbol("192008104500", "scan-price.bmp"));
    Painter.drawImage(420, 260, Symbol("400638133393", "scan-other.bmp"));
    Painter.end();
    const QString Book = PicturePath("scan-book.png");
    ASSERT_TRUE(Picture.save(Book));
    const QStringList Texts = {"9784872348880", "1920081045006", "4006381333931"};

    // A line a symbol, top to bottom, then left to right; with more than one
    // file, each names its file.
    const TRun Text = Scan({"--tolerant", Book});
    EXPECT_EQ(Text.Status, 0);
    EXPECT_EQ(Text.Out, Texts);
    EXPECT_EQ(Scan({"--tolerant", Book, Ean}).Out,
              (QStringList{Book + ": " + Texts[0], Book + ": " + Texts[1], Book + ": " + Texts[2],
                           Ean + ": 4006381333931"}));

    // One object a file: the first symbol's fields as before, and every symbol.
    const TRun Json = Scan({"--tolerant", "--json", Book});
    ASSERT_EQ(Json.Out.size(), 1);
    const QJsonObject Object = QJsonDocument::fromJson(Json.Out[0].toUtf8()).object();
    EXPECT_EQ(Object["text"].toString(), Texts[0]);
    const QJsonArray Symbols = Object["symbols"].toArray();
    ASSERT_EQ(Symbols.size(), 3);
    for (int I = 0; I < 3; ++I) {
        SCOPED_TRACE(I);
        const QJsonObject Found = Symbols[I].toObject();
        EXPECT_EQ(Found["text"].toString(), Texts[I]);
        EXPECT_EQ(Found["direction"].toString(), "left-to-right");
        EXPECT_GE(Found["rows"].toArray().size(), 2);
        // zint draws each at 2 pixels a module after a quiet zone of 11.
        const QJsonObject Place = Found["place"].toObject();
        EXPECT_NEAR(Place["left"].toInt(), (I == 2 ? 420 : 40) + 22, 2);
        EXPECT_NEAR(Place["right"].toInt() - Place["left"].toInt(), 190, 2);
        EXPECT_GE(Place["top"].toInt(), I == 0 ? 40 : 260);
        EXPECT_LE(Place["bottom"].toInt(), (I == 0 ? 40 : 260) + 150);
    }
    EXPECT_EQ(Symbols[0].toObject()["rows"], Object["rows"]);

    // A rectangle reads the symbol it holds, and lists none.
    const TRun Rect = Scan({"--tolerant", "--json", "--rect", "0,250,800,420", Book});
    const QJsonObject Held = QJsonDocument::fromJson(Rect.Out.value(0).toUtf8()).object();
    EXPECT_TRUE(Held["text"] == Texts[1] || Held["text"] == Texts[2])
        << Rect.Out.value(0).toStdString();
    EXPECT_FALSE(Held.contains("symbols"));
}

TEST_F(BarcodeScanTest, TheJanFamilyAndCode39sOptions)
{
    // 5*3 + 5 + 1*3 + 2 + 3*3 + 4 + 5*3 = 53: check digit 7. The UPC-E
    // 0 12345 6 stands for the UPC-A 0 12345 0000 6, whose check digit is 5.
    const QString Ean8 = Made("scan-ean8.bmp", {"-b", "EANX", "-d", "5512345"});
    const QString UpcE = Made("scan-upce.bmp", {"-b", "UPCE", "-d", "123456"});
    // "CODE39" adds up to 75 = 43 + 32: its check character is W. "+H+I" is
    // "hi" in full ASCII; "+1" stands for nothing.
    const QString Checked = Made("scan-code39-checked.bmp", {"-b", "CODE39", "-d", "CODE39W"});
    const QString Ascii = Made("scan-code39-ascii.bmp", {"-b", "CODE39", "-d", "+H+I"});
    const QString BadPair = Made("scan-code39-bad-pair.bmp", {"-b", "CODE39", "-d", "A+1"});
    const QString Book = Made("scan-book-price.bmp", {"-b", "EANX", "-d", "978487234888+01200"});
    const QString Short = Made("scan-upce-addon.bmp", {"-b", "UPCE", "-d", "123456+05"});
    const QString CheckFails = "チェックキャラクタが合いません。";
    struct {
        const char* Reason;
        QStringList Arguments;
        int Status;
        QStringList Out;
    } const Cases[] = {
        {"JAN's family",
         {"--tolerant", Ean8, UpcE, Ean},
         0,
         {Ean8 + ": 55123457", UpcE + ": 01234565", Ean + ": 4006381333931"}},
        {"EAN-8 alone",
         {"--tolerant", "-s", "ean8", Ean8, UpcE},
         1,
         {Ean8 + ": 55123457", UpcE + ": JANではありません。"}},
        {"UPC-E alone",
         {"--tolerant", "-s", "UPCE", UpcE, Ean},
         1,
         {UpcE + ": 01234565", Ean + ": JANではありません。"}},
        {"EAN-13 alone, exactly", {"-s", "ean13", Ean}, 0, {"4006381333931"}},
        {"add-ons after a space",
         {"--tolerant", Book, Short},
         0,
         {Book + ": 9784872348880 01200", Short + ": 01234565 05"}},
        {"the exact reading, of the whole row, reads EAN-13 alone",
         {Book},
         1,
         {"JANではありません。"}},
        {"EAN-13 alone, tolerantly",
         {"--tolerant", "-s", "ean13", Ean8},
         1,
         {"JANではありません。"}},
        {"both families, each named",
         {"--tolerant", "-s", "any", Ean8, Code39},
         0,
         {Ean8 + ": 55123457 (EAN-8)", Code39 + ": SCAN-39 (Code 39)"}},
        {"a check character", {"-s", "code39", "--code39-check", Checked}, 0, {"CODE39"}},
        {"the same, tolerantly",
         {"--tolerant", "-s", "code39", "--code39-check", Checked},
         0,
         {"CODE39"}},
        {"a check character that fails",
         {"-s", "code39", "--code39-check", Code39},
         1,
         {CheckFails}},
        {"the same, tolerantly",
         {"--tolerant", "-s", "code39", "--code39-check", Code39},
         1,
         {CheckFails}},
        {"no check character asked for", {"-s", "code39", Checked}, 0, {"CODE39W"}},
        {"full ASCII", {"-s", "code39", "--code39-full-ascii", Ascii}, 0, {"hi"}},
        {"full ASCII, tolerantly",
         {"--tolerant", "-s", "any", "--code39-full-ascii", Ascii},
         0,
         {"hi (Code 39)"}},
        {"no full ASCII asked for", {"-s", "code39", Ascii}, 0, {"+H+I"}},
        {"a pair that stands for nothing",
         {"-s", "code39", "--code39-full-ascii", BadPair},
         1,
         {"フルアスキーの文字ではありません。"}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reason);
        const TRun Run = Scan(QStringList{"-j", "1"} + Case.Arguments);
        EXPECT_EQ(Run.Status, Case.Status) << Run.Err.toStdString();
        EXPECT_EQ(Run.Out, Case.Out);
    }

    // The shorter kinds are tolerant reading's alone.
    for (const char* Name : {"ean8", "upce", "any"}) {
        const TRun Run = Scan({"-s", Name, Ean8});
        EXPECT_EQ(Run.Status, 2);
        EXPECT_TRUE(Run.Err.contains("--tolerant")) << Run.Err.toStdString();
    }

    // JSON names each symbol's kind, and says which of CODE39's options applied.
    const TRun Json = Scan({"--tolerant", "--json", "-s", "any", "--code39-check", Ean8});
    ASSERT_EQ(Json.Out.size(), 1);
    const QJsonObject Object = QJsonDocument::fromJson(Json.Out[0].toUtf8()).object();
    EXPECT_EQ(Object["symbology"].toString(), "any");
    EXPECT_EQ(Object["kind"].toString(), "EAN-8");
    EXPECT_EQ(Object["symbols"].toArray()[0].toObject()["symbology"].toString(), "EAN-8");
    EXPECT_FALSE(Object.contains("addOn"));
    EXPECT_TRUE(Object["code39Check"].toBool());
    EXPECT_FALSE(Object["code39FullAscii"].toBool());
    const QJsonObject Refused =
        QJsonDocument::fromJson(
            Scan({"--json", "-s", "code39", "--code39-check", Code39}).Out.value(0).toUtf8())
            .object();
    EXPECT_EQ(Refused["reason"].toString(), "code39-check-character");
    EXPECT_EQ(Refused["message"].toString(), CheckFails);
}

TEST_F(BarcodeScanTest, EveryOutcomeHasAReasonCodeForScripts)
{
    const QString WrongCheck =
        PictureOfRuns(JanRuns("4006381333932", 2), "scan-reason-wrong-check.png");
    const QString Photo = PhotographLike("scan-reason-photo.png", 0);

    struct {
        QStringList Arguments;
        const char* Reason;
        const char* Mode = "exact";
    } const Cases[] = {
        {{Ean}, "decoded"},
        {{"--rect", "0,0,5,10", Ean}, "no-dark-pixel"},
        {{Code39}, "jan-run-count"},
        {{"-s", "code39", Ean}, "code39-not-wide-enough"},
        {{DamagedDigitPicture()}, "jan-right-character"},
        {{LongGapPicture()}, "range-error"},
        {{"--row", "110", Ean}, "nothing-to-scan"},
        {{"--rect", "0,-2147483648,10,2147483647", Ean}, "integer-overflow"},
        {{PicturePath("missing-reason.png")}, "unreadable-file"},
        {{"--tolerant", Photo}, "decoded", "tolerant"},
        {{"--tolerant", "-s", "code39", Photo}, "code39-run-count", "tolerant"},
        {{WrongCheck}, "decoded"},
        {{"--tolerant", WrongCheck}, "jan-check-digit", "tolerant"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Arguments.join(' ').toStdString());
        const TRun Run = Scan(QStringList{"--json"} + Case.Arguments);
        ASSERT_EQ(Run.Out.size(), 1) << Run.Err.toStdString();
        const QJsonObject Object = QJsonDocument::fromJson(Run.Out[0].toUtf8()).object();
        EXPECT_EQ(Object["reason"].toString(), Case.Reason);
        EXPECT_EQ(Object["mode"].toString(), Case.Mode);
        EXPECT_EQ(Object["ok"].toBool(), std::string_view(Case.Reason) == "decoded");
    }
}

TEST_F(BarcodeScanTest, ExplainTolerantShowsTheMostPromisingRow)
{
    const TRun Run = Scan({"--tolerant", "--explain", DamagedDigitPicture()});
    EXPECT_EQ(Run.Status, 1);
    const QString Out = Run.Out.join('\n');
    EXPECT_TRUE(Out.contains("  tolerant: the most promising row ")) << Out.toStdString();
    EXPECT_TRUE(Out.contains("    edges: ")) << Out.toStdString();
    EXPECT_TRUE(Out.contains("    start: column 20.0, read forwards")) << Out.toStdString();
    EXPECT_TRUE(Out.contains("    characters (match distance): 0(0.00) 0(0.00) 6(0.00)"))
        << Out.toStdString();
    EXPECT_TRUE(Out.contains("    verdict: right digit 4")) << Out.toStdString();
    EXPECT_TRUE(Out.contains("  exact: the middle row 5")) << Out.toStdString();
    EXPECT_TRUE(Out.contains("  jan group 11 (right digit 4): 3212 FAILS (no pattern)"))
        << "the exact reading's lines follow";
}

TEST_F(BarcodeScanTest, OutputThatScriptsCanTrust)
{
    // JSON lines only, one object a file in the order given, failures too.
    const QString Missing = PicturePath("missing-json.png");
    const TRun Json = Scan({"--json", "--explain", Missing, Ean});
    EXPECT_EQ(Json.Status, 2);
    ASSERT_EQ(Json.Out.size(), 2) << Json.Out.join('\n').toStdString();
    const QJsonObject Failed = QJsonDocument::fromJson(Json.Out[0].toUtf8()).object();
    EXPECT_EQ(Failed["file"].toString(), Missing);
    EXPECT_FALSE(Failed["ok"].toBool());
    EXPECT_EQ(Failed["error"].toString(), "No such file or directory");
    const QJsonObject Read = QJsonDocument::fromJson(Json.Out[1].toUtf8()).object();
    EXPECT_EQ(Read["text"].toString(), "4006381333931");
    EXPECT_TRUE(Read["explain"].toArray().first().toString().startsWith("runs (59): "))
        << Json.Out[1].toStdString();
    EXPECT_EQ(Json.Err, "barcode-scan: \"" + Missing + "\": No such file or directory\n");

    // "--" ends the options: what follows are file names, whatever they look like.
    const QString Folder = QFileInfo(Ean).path();
    QFile::remove(Folder + "/--row");
    QFile::remove(Folder + "/-5.bmp");
    ASSERT_TRUE(QFile::copy(Ean, Folder + "/--row") && QFile::copy(Ean, Folder + "/-5.bmp"));
    const TRun Dashes = Scan({"--", "--row", "-5.bmp"}, {}, Folder);
    EXPECT_EQ(Dashes.Status, 0) << Dashes.Err.toStdString();
    EXPECT_EQ(Dashes.Out, (QStringList{"--row: 4006381333931", "-5.bmp: 4006381333931"}));

    // Results that cannot be written are a failure.
    const TRun Full = Scan({Ean}, {}, {}, "/dev/full");
    EXPECT_EQ(Full.Status, 2);
    EXPECT_EQ(Full.Err, "barcode-scan: cannot write the results: No space left on device\n");
}

TEST_F(BarcodeScanTest, JobsReadFilesAtOnceAndKeepTheirOrder)
{
    QFile Damaged(PicturePath("scan-jobs-damaged.png"));
    ASSERT_TRUE(Damaged.open(QIODevice::WriteOnly));
    QByteArray Png;
    {
        QBuffer Buffer(&Png);
        ASSERT_TRUE(Buffer.open(QIODevice::WriteOnly) && QImage(Ean).save(&Buffer, "PNG"));
    }
    Damaged.write(Png.left(Png.size() / 2)); // libpng says why, in the file's own line
    Damaged.close();
    // Every kind of outcome, several times over, so that the workers finish
    // out of order.
    QStringList Files;
    for (int Round = 0; Round < 4; ++Round)
        Files << Ean << Code39 << PicturePath("missing-jobs.png") << Damaged.fileName()
              << DamagedDigitPicture() << (Round == 1 ? "-" : Ean);
    QFile Input(Ean);
    ASSERT_TRUE(Input.open(QIODevice::ReadOnly));
    const QByteArray Standard = Input.readAll();

    for (const QStringList& Mode :
         {QStringList{}, QStringList{"--json"}, QStringList{"--tolerant", "--explain"}}) {
        SCOPED_TRACE(Mode.join(' ').toStdString());
        const TRun One = Scan(QStringList{"-j", "1"} + Mode + Files, Standard);
        EXPECT_EQ(One.Status, 2);
        EXPECT_EQ(One.Err.count('\n'), 8) << One.Err.toStdString();
        for (const char* Jobs : {"2", "4", "64"}) {
            SCOPED_TRACE(std::string("-j ") + Jobs);
            const TRun Many = Scan(QStringList{"--jobs", Jobs} + Mode + Files, Standard);
            EXPECT_EQ(Many.Status, One.Status);
            EXPECT_EQ(Many.Out, One.Out);
            EXPECT_EQ(Many.Err, One.Err);
        }
        const TRun Default = Scan(Mode + Files, Standard);
        EXPECT_EQ(Default.Out, One.Out) << "as many as the cores by default";
    }

    for (const char* Jobs : {"0", "257", "two"}) {
        SCOPED_TRACE(Jobs);
        const TRun Run = Scan({"-j", Jobs, Ean});
        EXPECT_EQ(Run.Status, 2);
        EXPECT_TRUE(Run.Out.isEmpty());
        EXPECT_TRUE(Run.Err.startsWith("barcode-scan: --jobs")) << Run.Err.toStdString();
    }
}

// The running processes whose parent is Parent (those ended but not yet
// waited for left out) and, of those, the ones waiting in the system call
// that opens a file.
struct TChildren {
    QStringList Running, Opening;
};

TChildren ChildrenOf(qint64 Parent)
{
    TChildren Children;
    QFile List(QString("/proc/%1/task/%1/children").arg(Parent));
    if (!List.open(QIODevice::ReadOnly))
        return Children;
    for (const QString& Child :
         QString::fromLatin1(List.readAll()).split(' ', Qt::SkipEmptyParts)) {
        QFile Status("/proc/" + Child + "/stat"), Call("/proc/" + Child + "/syscall");
        if (!Status.open(QIODevice::ReadOnly) || Status.readAll().contains(") Z "))
            continue;
        Children.Running << Child;
        if (Call.open(QIODevice::ReadOnly) &&
            Call.readAll().startsWith(QByteArray::number(SYS_openat) + ' '))
            Children.Opening << Child;
    }
    return Children;
}

TEST_F(BarcodeScanTest, AWorkerThatDiesCostsOnlyItsFile)
{
    // A pipe named as a picture holds the worker that opens it until it is
    // killed, as the system would kill a worker that ran out of memory.
    const QString Fifo = PicturePath("scan-jobs-fifo.bmp");
    QFile::remove(Fifo);
    ASSERT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    QProcess Process;
    struct TCleanUp {
        QProcess& Process;
        const QString& Fifo;
        ~TCleanUp()
        {
            for (const QString& Child : ChildrenOf(Process.processId()).Running)
                kill(Child.toInt(), SIGKILL);
            Process.kill();
            Process.waitForFinished();
            QFile::remove(Fifo);
        }
    } CleanUp{Process, Fifo};
    Process.start(BARCODE_SCAN, {"-j", "2", Ean, Fifo});
    ASSERT_TRUE(Process.waitForStarted());

    // Once the symbol's result is out, both workers have started; the one
    // that reads it then ends, and the other waits on the pipe.
    QByteArray Out;
    for (int Wait = 0; Wait < 300 && !Out.contains('\n'); ++Wait)
        if (Process.waitForReadyRead(100))
            Out += Process.readAllStandardOutput();
    ASSERT_EQ(QString::fromUtf8(Out), Ean + ": 4006381333931\n");
    TChildren Workers;
    for (int Wait = 0; Wait < 3000; ++Wait) {
        Workers = ChildrenOf(Process.processId());
        if (Workers.Running.size() == 1 && Workers.Opening.size() == 1)
            break;
        QThread::msleep(10);
    }
    ASSERT_EQ(Workers.Opening.size(), 1);
    ASSERT_EQ(Workers.Running, Workers.Opening);
    ASSERT_EQ(kill(Workers.Opening[0].toInt(), SIGKILL), 0);

    ASSERT_TRUE(Process.waitForFinished(30000));
    EXPECT_EQ(Process.exitCode(), 2);
    EXPECT_EQ(Process.readAllStandardOutput(), "") << "nothing more";
    EXPECT_EQ(QString::fromUtf8(Process.readAllStandardError()),
              "barcode-scan: \"" + Fifo +
                  "\": the reading process was stopped by signal 9 (Killed)\n");
}

TEST_F(BarcodeScanTest, NamesOpenAsGivenAndShowSafely)
{
    // Names with a line break, a terminal escape, a byte that is not UTF-8, a
    // C1 control (U+009B, a terminal's one-byte escape) and a line separator
    // (U+2028), made and passed by the shell, which can say any byte.
    QProcess Shell;
    Shell.setWorkingDirectory(QFileInfo(Ean).path());
    Shell.start("/bin/sh",
                {"-c",
                 "cp scan-ean.bmp \"$(printf 'two\\nlines.bmp')\" && "
                 "cp scan-ean.bmp \"$(printf 'not\\377utf8.bmp')\" && "
                 "cp scan-ean.bmp \"$(printf 'c1\\302\\233.bmp')\" && "
                 "exec \"$0\" \"$(printf 'two\\nlines.bmp')\" \"$(printf 'not\\377utf8.bmp')\" "
                 "\"$(printf 'c1\\302\\233.bmp')\" \"$(printf 'gone\\033[31m.bmp')\" "
                 "\"$(printf 'line\\342\\200\\250separator.bmp')\"",
                 BARCODE_SCAN});
    ASSERT_TRUE(Shell.waitForFinished(30000));
    EXPECT_EQ(Shell.exitCode(), 2);
    EXPECT_EQ(QString::fromUtf8(Shell.readAllStandardOutput()),
              "$'two\\nlines.bmp': 4006381333931\n$'not\\xFFutf8.bmp': 4006381333931\n"
              "$'c1\\xC2\\x9B.bmp': 4006381333931\n");
    EXPECT_EQ(QString::fromUtf8(Shell.readAllStandardError()),
              "barcode-scan: $'gone\\x1B[31m.bmp': No such file or directory\n"
              "barcode-scan: $'line\\xE2\\x80\\xA8separator.bmp': No such file or directory\n");

    // The same rules hold for what the command line's errors repeat.
    Shell.start("/bin/sh",
                {"-c", "exec \"$0\" \"$(printf -- '--x\\033]0;owned\\007')\" a.bmp", BARCODE_SCAN});
    ASSERT_TRUE(Shell.waitForFinished(30000));
    EXPECT_EQ(Shell.exitCode(), 2);
    EXPECT_EQ(QString::fromUtf8(Shell.readAllStandardError()),
              "barcode-scan: Unknown option $'x\\x1B]0;owned\\x07'.\nTry 'barcode-scan --help'.\n");
}

// Results go only where they were asked to: with standard output closed the
// program refuses to start, as GNU tools do, instead of writing them into
// whichever file took its place; standard input named twice is read once.
TEST_F(BarcodeScanTest, OutputGoesOnlyWhereAsked)
{
    QProcess Shell;
    Shell.setWorkingDirectory(QFileInfo(Ean).path());
    Shell.start("/bin/sh", {"-c", "exec \"$0\" scan-ean.bmp >&-", BARCODE_SCAN});
    ASSERT_TRUE(Shell.waitForFinished(30000));
    EXPECT_EQ(Shell.exitCode(), 2);
    EXPECT_EQ(QString::fromUtf8(Shell.readAllStandardError()),
              "barcode-scan: standard output is closed\n");

    QFile Picture(Ean);
    ASSERT_TRUE(Picture.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Picture.readAll();
    for (int Run = 0; Run < 5; ++Run) {
        const TRun Twice = Scan({"-j", "2", "-", Ean, "-"}, Bytes);
        EXPECT_EQ(Twice.Status, 2);
        EXPECT_EQ(Twice.Out, QStringList({"-: 4006381333931", Ean + ": 4006381333931"}));
        EXPECT_EQ(Twice.Err, "barcode-scan: \"-\": standard input is read once, for the first "
                             "\"-\" named\n");
    }
}

// Plain pictures are read without Qt: a copy of the program without the module
// of Qt's readers beside it still reads a plain 24-bit bitmap in both readings
// and a plain PNG in tolerant reading, and says of any other picture, in its
// place among the results, that the readers cannot be loaded.
TEST_F(BarcodeScanTest, PlainPicturesNeedNoQt)
{
    const QString Alone = PicturePath("alone/barcode-scan");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Alone).path()));
    QFile::remove(Alone);
    ASSERT_TRUE(QFile::copy(BARCODE_SCAN, Alone));
    const QString Png = PicturePath("scan-ean-rgb.png");
    ASSERT_TRUE(QImage(Ean).convertToFormat(QImage::Format_RGB888).save(Png));
    const QString Bmp = PicturePath("scan-ean-rgb.bmp");
    ASSERT_TRUE(QImage(Ean).convertToFormat(QImage::Format_RGB888).save(Bmp));
    ASSERT_EQ(QFile(Bmp).size(),
              54 + QImage(Ean).height() * ((3 * QImage(Ean).width() + 3) / 4 * 4))
        << "a plain 24-bit bitmap";

    const struct {
        QStringList Mode;
        QString Read;    // the file read without Qt
        QString NeedsQt; // the file that needs Qt's readers
    } Cases[] = {
        {{"--tolerant"}, Png, Ean},
        {{"--tolerant"}, Bmp, Ean},
        {{}, Bmp, Png},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE((Case.Mode.join(' ') + " " + QFileInfo(Case.Read).fileName()).toStdString());
        QProcess Process;
        Process.start(Alone, Case.Mode + QStringList{"-j", "1", Case.Read, Case.NeedsQt});
        ASSERT_TRUE(Process.waitForFinished(30000));
        EXPECT_EQ(Process.exitCode(), 2);
        EXPECT_EQ(QString::fromUtf8(Process.readAllStandardOutput()),
                  Case.Read + ": 4006381333931\n");
        const QString Err = QString::fromUtf8(Process.readAllStandardError());
        EXPECT_TRUE(Err.startsWith("barcode-scan: \"" + Case.NeedsQt +
                                   "\": cannot load Qt's picture readers ("))
            << Err.toStdString();
        EXPECT_EQ(Err.count('\n'), 1);
    }
}

// The module is looked for beside the program's own file only, never in the
// current folder, where anyone may have put a file of that name: not even when
// the program's path is longer than the system tells (4,096 bytes). Such a
// path is made and run from Python, folder by folder, as no path that long
// can be named at once.
TEST_F(BarcodeScanTest, TheModuleIsNeverTakenFromTheCurrentFolder)
{
    const QString Planted = PicturePath("planted");
    ASSERT_TRUE(QDir().mkpath(Planted));
    ASSERT_TRUE(QFile::copy(QFileInfo(BARCODE_SCAN).path() + "/barcode-scan-pictures.so",
                            Planted + "/barcode-scan-pictures.so"));
    const char* RunFromDeepFolder = R"(
import os, shutil, sys
program, base, planted, picture = sys.argv[1:]
folder = os.open(base, os.O_RDONLY | os.O_DIRECTORY)
for _ in range(24):
    os.mkdir("d" * 200, dir_fd=folder)
    folder = os.open("d" * 200, os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder)
copy = os.open("barcode-scan", os.O_WRONLY | os.O_CREAT, 0o755, dir_fd=folder)
with open(program, "rb") as source:
    os.write(copy, source.read())
os.close(copy)
os.chdir(planted)
fd = os.open("barcode-scan", os.O_RDONLY, dir_fd=folder)
os.execve(fd, ["barcode-scan", "--json", picture], dict(os.environ))
)";
    const QString Deep = PicturePath("deep");
    ASSERT_TRUE(QDir().mkpath(Deep));
    const QString Alone = PicturePath("alone-here/barcode-scan");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Alone).path()));
    ASSERT_TRUE(QFile::copy(BARCODE_SCAN, Alone));

    const std::pair<const char*, std::pair<QString, QStringList>> Runs[] = {
        {"a copy without the module, run in a folder that has one", {Alone, {"--json", Ean}}},
        {"a copy whose path is too long to be told",
         {PYTHON_EXECUTABLE, {"-c", RunFromDeepFolder, BARCODE_SCAN, Deep, Planted, Ean}}},
    };
    for (const auto& [Reason, Run] : Runs) {
        SCOPED_TRACE(Reason);
        QProcess Process;
        Process.setWorkingDirectory(Planted);
        Process.start(Run.first, Run.second);
        ASSERT_TRUE(Process.waitForFinished(30000));
        EXPECT_EQ(Process.exitCode(), 2);
        const QJsonObject Result =
            QJsonDocument::fromJson(Process.readAllStandardOutput()).object();
        EXPECT_EQ(Result["reason"].toString(), "missing-module");
        EXPECT_TRUE(Result["error"].toString().contains("barcode-scan-pictures.so"))
            << Result["error"].toString().toStdString();
        // One line of ours; a sanitizer's runtime may add its own warning
        // (lines beginning "=="), which cannot read so long a path either.
        const QStringList Lines = QString::fromUtf8(Process.readAllStandardError())
                                      .split('\n', Qt::SkipEmptyParts)
                                      .filter(QRegularExpression("^(?!==)"));
        EXPECT_EQ(Lines.size(), 1) << Lines.join('\n').toStdString();
    }
}

// What a JAN text's digits mean: in JSON, a "meaning" object beside each text
// read, whichever reading read it; with --explain, lines after the others.
TEST_F(BarcodeScanTest, WhatAJanTextsDigitsMean)
{
    // ISBN 978-4-87234-888-0: ISBN-10 4-87234-888-5, publisher 87234 in Japan's
    // five-digit range. 192 0081 04500: class C0081, 4,500 yen before tax.
    const QString Isbn = Made("scan-meaning-isbn.bmp", {"-b", "EANX", "-d", "978487234888"});
    const QString Price = Made("scan-meaning-price.bmp", {"-b", "EANX", "-d", "192008104500"});
    const QString Japan = Made("scan-meaning-japan.bmp", {"-b", "EANX", "-d", "451234567890"});
    const QString UpcE = Made("scan-meaning-upce.bmp", {"-b", "UPCE", "-d", "123456"});
    const QString IsbnMeaning =
        R"json({"prefix":"978","use":"書籍 (ISBN)","isbn10":"4-87234-888-5"})json";
    const QString PriceMeaning = R"json({"prefix":"192","use":"日本の書籍の分類と価格",)json"
                                 R"json("classification":"C0081","price":"¥4,500"})json";
    struct {
        const char* Reason;
        QStringList Arguments;
        bool Ok;
        QString Meaning; // the object, in JSON; empty: no "meaning"
    } const Cases[] = {
        {"a book's ISBN", {Isbn}, true, IsbnMeaning},
        {"its classification and price", {Price}, true, PriceMeaning},
        {"Japan, nothing more", {Japan}, true, R"json({"prefix":"45","use":"日本"})json"},
        {"read tolerantly", {"--tolerant", Isbn}, true, IsbnMeaning},
        {"a UPC-E, as the UPC-A it stands for",
         {"--tolerant", UpcE},
         true,
         R"json({"prefix":"0","use":"UPC-A / 米国・カナダ"})json"},
        {"CODE39 has none", {"-s", "code39", Code39}, true, ""},
        {"the same, tolerantly", {"--tolerant", "-s", "any", Code39}, true, ""},
        {"a failure has none", {Code39}, false, ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reason);
        const TRun Run = Scan(QStringList{"--json"} + Case.Arguments);
        ASSERT_EQ(Run.Out.size(), 1) << Run.Err.toStdString();
        const QJsonObject Object = QJsonDocument::fromJson(Run.Out[0].toUtf8()).object();
        EXPECT_EQ(Object["ok"].toBool(), Case.Ok);
        EXPECT_EQ(Object.contains("meaning"), !Case.Meaning.isEmpty());
        if (!Case.Meaning.isEmpty()) {
            EXPECT_EQ(Object["meaning"].toObject(),
                      QJsonDocument::fromJson(Case.Meaning.toUtf8()).object());
        }
    }

    // Read whole, each symbol has its own, and the first's stands at the top.
    QImage Picture(900, 500, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    QPainter Painter(&Picture);
    Painter.drawImage(40, 40, QImage(Isbn));
    Painter.drawImage(40, 260, QImage(Price));
    Painter.drawImage(420, 260, QImage(Code39));
    Painter.end();
    const QString Book = PicturePath("scan-meaning-book.png");
    ASSERT_TRUE(Picture.save(Book));
    const TRun Whole = Scan({"--tolerant", "-s", "any", "--json", Book});
    ASSERT_EQ(Whole.Out.size(), 1) << Whole.Err.toStdString();
    const QJsonObject Object = QJsonDocument::fromJson(Whole.Out[0].toUtf8()).object();
    const QJsonArray Symbols = Object["symbols"].toArray();
    ASSERT_EQ(Symbols.size(), 3);
    const QString Expected[] = {IsbnMeaning, PriceMeaning, ""};
    for (int I = 0; I < 3; ++I) {
        SCOPED_TRACE(I);
        const QJsonObject Found = Symbols[I].toObject();
        EXPECT_EQ(Found.contains("meaning"), !Expected[I].isEmpty());
        EXPECT_EQ(Found["meaning"].toObject(),
                  QJsonDocument::fromJson(Expected[I].toUtf8()).object());
    }
    EXPECT_EQ(Object["meaning"], Symbols[0].toObject()["meaning"]);

    // --explain ends with the meaning, a line a fact under a line naming the
    // text; JSON keeps its "explain" to the reading.
    struct {
        const char* Reason;
        QStringList Arguments;
        QStringList Last; // the last lines; empty: no meaning told
    } const Explained[] = {
        {"a book's ISBN",
         {Isbn},
         {"  meaning of 9784872348880", "    prefix 978: 書籍 (ISBN)",
          "    ISBN-10: 4-87234-888-5"}},
        {"its classification and price",
         {"--tolerant", Price},
         {"  meaning of 1920081045006", "    prefix 192: 日本の書籍の分類と価格",
          "    classification: C0081", "    price before tax: ¥4,500"}},
        {"Japan", {Japan}, {"  meaning of 4512345678906", "    prefix 45: 日本"}},
        {"every symbol read whole, CODE39 told nothing",
         {"--tolerant", "-s", "any", Book},
         {"  meaning of 9784872348880", "    prefix 978: 書籍 (ISBN)", "    ISBN-10: 4-87234-888-5",
          "  meaning of 1920081045006", "    prefix 192: 日本の書籍の分類と価格",
          "    classification: C0081", "    price before tax: ¥4,500"}},
        {"CODE39", {"-s", "code39", Code39}, {}},
        {"a failure", {Code39}, {}},
    };
    for (const auto& Case : Explained) {
        SCOPED_TRACE(Case.Reason);
        const TRun Run = Scan(QStringList{"--explain"} + Case.Arguments);
        ASSERT_GT(Run.Out.size(), Case.Last.size()) << Run.Err.toStdString();
        EXPECT_EQ(Run.Out.mid(Run.Out.size() - Case.Last.size()), Case.Last);
        EXPECT_EQ(Run.Out.filter("meaning of").size(), Case.Last.filter("meaning of").size());
    }
    const TRun Json = Scan({"--json", "--explain", Isbn});
    const QJsonObject WithExplain = QJsonDocument::fromJson(Json.Out.value(0).toUtf8()).object();
    EXPECT_EQ(WithExplain["meaning"].toObject(),
              QJsonDocument::fromJson(IsbnMeaning.toUtf8()).object());
    EXPECT_FALSE(QJsonDocument(WithExplain["explain"].toArray()).toJson().contains("meaning of"))
        << Json.Out.value(0).toStdString();
}

TEST_F(BarcodeScanTest, HelpAndVersion)
{
    const TRun Version = Scan({"--version"});
    EXPECT_EQ(Version.Status, 0);
    ASSERT_EQ(Version.Out.size(), 1);
    EXPECT_TRUE(Version.Out[0].startsWith("barcode-scan ")) << Version.Out[0].toStdString();
    const TRun Help = Scan({"--help"});
    EXPECT_EQ(Help.Status, 0);
    EXPECT_TRUE(Help.Out.join('\n').contains("--symbology")) << Help.Out.join('\n').toStdString();
}

} // namespace

namespace {

// A Windows bitmap of Picture, uncompressed, 24 or 32 bits a pixel, rows stored
// from the bottom or, with TopDown, from the top.
QByteArray PlainBitmap(const QImage& Picture, int Bits, bool TopDown)
{
    const int Width = Picture.width(), Height = Picture.height();
    const int Stride = (Width * Bits + 31) / 32 * 4;
    QByteArray Pixels(Stride * Height, '\0');
    for (int Y = 0; Y < Height; ++Y) {
        char* Row = Pixels.data() + Stride * (TopDown ? Y : Height - 1 - Y);
        for (int X = 0; X < Width; ++X) {
            const QRgb Colour = Picture.pixel(X, Y);
            char* Pixel = Row + X * Bits / 8;
            Pixel[0] = static_cast<char>(qBlue(Colour));
            Pixel[1] = static_cast<char>(qGreen(Colour));
            Pixel[2] = static_cast<char>(qRed(Colour));
        }
    }
    QByteArray Bytes(54, '\0');
    auto Put = [&](int Offset, quint32 Value, int Size) {
        for (int I = 0; I < Size; ++I)
            Bytes[Offset + I] = static_cast<char>(Value >> (8 * I));
    };
    Bytes[0] = 'B', Bytes[1] = 'M';
    Put(2, 54 + Pixels.size(), 4);
    Put(10, 54, 4);
    Put(14, 40, 4);
    Put(18, Width, 4);
    Put(22, static_cast<quint32>(TopDown ? -Height : Height), 4);
    Put(26, 1, 2);
    Put(28, Bits, 2);
    return Bytes + Pixels;
}

TEST_F(BarcodeScanTest, PlainBitmapsAreReadRowByRow)
{
    const QImage Symbol(Ean);
    for (int Bits : {24, 32})
        for (bool TopDown : {false, true}) {
            SCOPED_TRACE(std::to_string(Bits) + (TopDown ? " bits, top-down" : " bits, bottom-up"));
            const QByteArray Bytes = PlainBitmap(Symbol, Bits, TopDown);
            const QString File =
                PicturePath(QString("scan-plain-%1-%2.bmp").arg(Bits).arg(TopDown));
            QFile Out(File);
            ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
            Out.write(Bytes);
            Out.close();
            EXPECT_EQ(Scan({"--row", "30", File}).Out, QStringList{"4006381333931"});
            EXPECT_EQ(Scan({"--row", "30", "-"}, Bytes).Out, QStringList{"4006381333931"});
            // A bitmap cut short is damaged, whichever way its rows are stored.
            Out.open(QIODevice::WriteOnly);
            Out.write(Bytes.left(Bytes.size() - 10));
            Out.close();
            const TRun Cut = Scan({File});
            EXPECT_EQ(Cut.Status, 2);
            EXPECT_TRUE(Cut.Err.contains("cut short")) << Cut.Err.toStdString();
        }
}

// A plain 24-bit bitmap Width pixels wide and one high, all ink: a sparse file
// of a header and zeros.
QString SparseWideBitmap(const QString& Name, qint32 Width)
{
    QByteArray Header = PlainBitmap(QImage(1, 1, QImage::Format_RGB32), 24, false).left(54);
    std::memcpy(Header.data() + 18, &Width, 4);
    QFile File(PicturePath(Name));
    EXPECT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Header);
    EXPECT_TRUE(File.resize(54 + qint64{Width} * 3));
    return File.fileName();
}

struct TMeasuredRun {
    int Status;
    long long ResidentKilobytes; // at most, over the run
    double SystemSeconds;        // spent in the system's calls
};

TMeasuredRun MeasuredScan(const QStringList& Arguments)
{
    QProcess Measured;
    Measured.start(PYTHON_EXECUTABLE,
                   QStringList{"-c",
                               "import resource, subprocess, sys\n"
                               "run = subprocess.run(sys.argv[1:], capture_output=True)\n"
                               "usage = resource.getrusage(resource.RUSAGE_CHILDREN)\n"
                               "print(run.returncode, usage.ru_maxrss, usage.ru_stime)",
                               BARCODE_SCAN} +
                       Arguments);
    EXPECT_TRUE(Measured.waitForFinished(60000));
    const QStringList Figures = QString::fromUtf8(Measured.readAllStandardOutput()).split(' ');
    EXPECT_EQ(Figures.size(), 3);
    if (Figures.size() != 3)
        return {-1, -1, -1};
    return {Figures[0].toInt(), Figures[1].toLongLong(), Figures[2].trimmed().toDouble()};
}

// A PNG of Width x Height white gray pixels, with Extra before its pixels.
QByteArray GrayPng(quint32 Width, quint32 Height, const QByteArray& Extra = {})
{
    const auto Chunk = [](const char* Kind, const QByteArray& Data) {
        QByteArray Written;
        QDataStream Out(&Written, QIODevice::WriteOnly);
        Out << static_cast<quint32>(Data.size());
        const QByteArray Checked = QByteArray(Kind) + Data;
        Out.writeRawData(Checked.constData(), static_cast<int>(Checked.size()));
        Out << static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(Checked.constData()),
                                          static_cast<uInt>(Checked.size())));
        return Written;
    };
    QByteArray Header;
    QDataStream Out(&Header, QIODevice::WriteOnly);
    Out << Width << Height << quint8{8} << quint8{0} << quint8{0} << quint8{0} << quint8{0};
    QByteArray Row(1 + Width, '\xFF');
    Row[0] = 0; // no filter
    QByteArray Pixels;
    Pixels.reserve(static_cast<qsizetype>(Row.size()) * Height);
    for (quint32 Y = 0; Y < Height; ++Y)
        Pixels += Row;
    // zlib's stream: qCompress puts four bytes of length before it.
    const QByteArray Compressed = qCompress(Pixels, 9).mid(4);
    QByteArray Png("\x89PNG\r\n\x1A\n", 8);
    Png += Chunk("IHDR", Header) + Extra + Chunk("IDAT", Compressed) + Chunk("IEND", {});
    return Png;
}

TEST_F(BarcodeScanTest, HostileInputIsRefusedAtOnce)
{
    // Endless standard input is cut at the most a picture may take.
    QProcess Endless;
    Endless.setStandardInputFile("/dev/zero");
    Endless.start(BARCODE_SCAN, {"-"});
    ASSERT_TRUE(Endless.waitForFinished(60000));
    EXPECT_EQ(Endless.exitCode(), 2);
    const QString Err = QString::fromUtf8(Endless.readAllStandardError());
    EXPECT_TRUE(Err.startsWith("barcode-scan: \"-\": standard input holds more than "))
        << Err.toStdString();
    EXPECT_EQ(Err.count('\n'), 1);

    // A plain bitmap 500,000,000 pixels wide: a sparse file of a header and
    // zeros, refused before a row is read.
    const QString Wide = SparseWideBitmap("scan-wide.bmp", 500000000);
    QElapsedTimer Timer;
    Timer.start();
    const TRun Run = Scan({Wide});
    EXPECT_LT(Timer.elapsed(), 10000);
    EXPECT_EQ(Run.Status, 2);
    EXPECT_TRUE(Run.Err.contains("the picture is too large: 500000000 x 1 pixels"))
        << Run.Err.toStdString();

    // One 30,000,000 pixels wide, within the limit: only the columns the
    // reading can use are read (the exact reading's sampler stops at column
    // 10,922), not the 90 MB row, twice over.
    const QString Wider = SparseWideBitmap("scan-wide-within.bmp", 30000000);
    const TMeasuredRun Row = MeasuredScan({"--row", "0", Wider});
    EXPECT_EQ(Row.Status, 1) << "a row of ink: the range error";
    EXPECT_LT(Row.ResidentKilobytes, 150 * 1024);

    // A PNG of a few hundred bytes whose text chunk claims 2 GB: refused before
    // Qt's reader allocates what the chunk claims.
    QByteArray Png;
    QBuffer Buffer(&Png);
    ASSERT_TRUE(Buffer.open(QIODevice::WriteOnly) && QImage(Ean).save(&Buffer, "PNG"));
    Png.insert(Png.size() - 12, QByteArray::fromHex("7ffffff0") + "tEXtComment");
    const QString Claiming = PicturePath("scan-claiming.png");
    QFile File(Claiming);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly) && File.write(Png) == Png.size());
    File.close();
    for (const QStringList& Mode : {QStringList{}, QStringList{"--tolerant"}}) {
        SCOPED_TRACE(Mode.join(' ').toStdString());
        const TMeasuredRun Run = MeasuredScan(Mode + QStringList{Claiming});
        EXPECT_EQ(Run.Status, 2);
        EXPECT_LT(Run.ResidentKilobytes, 150 * 1024);
    }
    EXPECT_TRUE(Scan({Claiming}).Err.contains("the PNG is damaged"));

    // Two million empty pixel chunks: the chunks are walked by blocks, not by
    // a seek and a read each.
    QByteArray EmptyChunks;
    for (int I = 0; I < 2000000; ++I)
        EmptyChunks += QByteArray::fromHex("0000000049444154"
                                           "35af061e");
    const QString Chunky = PicturePath("scan-chunky.png");
    QFile ChunkyFile(Chunky);
    ASSERT_TRUE(ChunkyFile.open(QIODevice::WriteOnly));
    ChunkyFile.write(GrayPng(100, 100, EmptyChunks));
    ChunkyFile.close();
    const TMeasuredRun Chunks = MeasuredScan({Chunky});
    EXPECT_EQ(Chunks.Status, 1);
    EXPECT_LT(Chunks.SystemSeconds, 1.0);

    // A small picture with a private chunk of 300 MB (a sparse file): no
    // picture within the limit needs one, and each reader would read through
    // it, the plain reader and then Qt's.
    const QByteArray Small = GrayPng(100, 100);
    const qsizetype AfterHeader = 8 + 25;
    const qint64 Huge = 300LL * 1024 * 1024;
    const QString Padded = PicturePath("scan-huge-chunk.png");
    QFile PaddedFile(Padded);
    ASSERT_TRUE(PaddedFile.open(QIODevice::WriteOnly));
    PaddedFile.write(Small.left(AfterHeader));
    PaddedFile.write(QByteArray::fromHex("12c00000") + "zzZz");
    ASSERT_TRUE(PaddedFile.seek(AfterHeader + 8 + Huge + 4));
    PaddedFile.write(Small.mid(AfterHeader));
    PaddedFile.close();
    for (const QStringList& Mode : {QStringList{}, QStringList{"--tolerant"}}) {
        SCOPED_TRACE(Mode.join(' ').toStdString());
        const TRun Run = Scan(Mode + QStringList{Padded});
        EXPECT_EQ(Run.Status, 2);
        EXPECT_TRUE(Run.Err.contains("the PNG is too large: its zzZz chunk at byte 33 holds "
                                     "314572800 bytes"))
            << Run.Err.toStdString();
    }
}

// Memory that runs out while a file is read is that file's error: one line,
// status 2, and the files after it are still read, in the same process.
TEST_F(BarcodeScanTest, OutOfMemoryIsOneFilesError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#endif
    const QString Large = PicturePath("scan-large-gray.png");
    QFile File(Large);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(GrayPng(5000, 5000));
    File.close();
    const QString Png = PicturePath("scan-ean-after.png");
    ASSERT_TRUE(QImage(Ean).convertToFormat(QImage::Format_Grayscale8).save(Png));

    QProcess Capped;
    Capped.start("prlimit", {"--as=" + QString::number(30 * 1024 * 1024), BARCODE_SCAN,
                             "--tolerant", "-j", "1", Large, Png});
    ASSERT_TRUE(Capped.waitForFinished(30000));
    EXPECT_EQ(Capped.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Capped.exitCode(), 2);
    EXPECT_EQ(QString::fromUtf8(Capped.readAllStandardOutput()), Png + ": 4006381333931\n");
    EXPECT_EQ(QString::fromUtf8(Capped.readAllStandardError()),
              "barcode-scan: \"" + Large + "\": Out of memory\n");
}

} // namespace
