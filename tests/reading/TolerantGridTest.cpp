// Tolerant reading of zint symbols printed, scanned and photographed badly:
// each picture is made at test time with ImageMagick from a clean symbol.

#include "reading/ReadTolerant.h"
#include "tests/support/ZintPictures.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using namespace TestSupport;

struct TSymbol {
    const char* Name;
    TSymbology Symbology;
    QStringList ZintArguments;
    std::string Text;
    std::string WithoutAddOn = {}; // the text of the symbol before its add-on, if it has one
};

const TSymbol Symbols[] = {
    {"ean", TSymbology::Jan, {"-b", "EANX", "-d", "400638133393"}, "4006381333931"},
    {"code39", TSymbology::Code39, {"-b", "CODE39", "-d", "CODE-39"}, "CODE-39"},
    // 5*3 + 5 + 1*3 + 2 + 3*3 + 4 + 5*3 = 53: check digit 7.
    {"ean8", TSymbology::Jan, {"-b", "EANX", "-d", "5512345"}, "55123457"},
    // 0 12345 6 stands for the UPC-A 0 12345 0000 6, whose check digit is 5.
    {"upce", TSymbology::Jan, {"-b", "UPCE", "-d", "123456"}, "01234565"},
    // A Japanese book's price in a 5-digit add-on.
    {"ean+5",
     TSymbology::Jan,
     {"-b", "EANX", "-d", "978487234888+01200"},
     "9784872348880 01200",
     "9784872348880"},
    // A 2-digit add-on after a UPC-E.
    {"upce+2", TSymbology::Jan, {"-b", "UPCE", "-d", "123456+12"}, "01234565 12", "01234565"},
};

// What happens to a picture, as ImageMagick arguments; Noise adds Gaussian
// noise of that sigma afterwards. MergesAtTwo: the symbols in which bars merge
// at 2 pixels a module, which neither ZXing-cpp 1.4 nor ZBar 0.23 reads (as
// measured on these pictures); everything else must read. AddOnMissed: the
// symbols whose add-on is not read, though the symbol is, which ZBar reads as
// a symbol of its own: sampled to 1.8 pixels a module, an add-on digit's
// widths name one digit and its edge distances another, and neither is taken;
// turned, too few of the lines that read the symbol cross the add-on's
// shorter bars, and a short symbol's fewer still; round a can, the add-on's
// modules narrow beyond the symbol's; among specks of salt and pepper, too
// few lines read a 2-digit add-on whole; blurred past its edges, the symbol
// is read by its model, which reads no add-on.
struct TVariant {
    const char* Name;
    QStringList Arguments;
    QStringList MergesAtTwo = {};
    double Noise = 0;
    const char* Extension = "png";
    double Cylinder =
        0;           // the degrees of a cylinder the picture is wrapped round, seen from the front
    double Spot = 0; // how light a spot of light in the middle makes black, 0 to 1
    QStringList AddOnMissed = {};
};

const TVariant Variants[] = {
    {"as-is", {}},
    {"smooth-70", {"-resize", "70%"}},
    {"smooth-90", {"-resize", "90%"}},
    {"smooth-110", {"-resize", "110%"}},
    {"smooth-130", {"-resize", "130%"}},
    {"smooth-150", {"-resize", "150%"}},
    {"smooth-250", {"-resize", "250%"}},
    {"nearest-70", {"-sample", "70%"}, {"code39", "upce", "ean+5", "upce+2"}},
    {"nearest-90", {"-sample", "90%"}, {}, 0, "png", 0, 0, {"ean+5"}},
    {"nearest-110", {"-sample", "110%"}},
    {"nearest-130", {"-sample", "130%"}},
    {"nearest-150", {"-sample", "150%"}},
    {"nearest-250", {"-sample", "250%"}},
    {"blur-0.5", {"-gaussian-blur", "0x0.5"}},
    {"blur-1.0", {"-gaussian-blur", "0x1.0"}},
    {"blur-1.5",
     {"-gaussian-blur", "0x1.5"},
     {"ean", "code39", "ean8", "upce", "ean+5", "upce+2"},
     0,
     "png",
     0,
     0,
     {"ean+5"}},
    {"jpeg-20", {"-quality", "20"}, {}, 0, "jpg"},
    {"noise-25", {}, {}, 25},
    // Salt and pepper: about 6 % of the pixels set black or white (half of
    // them were already).
    // The same specks on every run.
    {"salt-and-pepper-6",
     {"-seed", "6", "-attenuate", "0.6", "+noise", "Impulse"},
     {},
     0,
     "png",
     0,
     0,
     {"upce+2"}},
    {"rotated-1", {"-background", "white", "-rotate", "1"}},
    {"rotated-3", {"-background", "white", "-rotate", "3"}},
    {"grey-on-grey", {"+level", "54.9%,82.4%"}},
    // A spot of light: bars in its middle as light as 85 % grey.
    {"spot-of-light", {}, {}, 0, "png", 0, 0.85},
    {"upside-down", {"-rotate", "180"}},
    {"inverted", {"-negate"}},
    {"rotated-15", {"-background", "white", "-rotate", "15"}, {}, 0, "png", 0, 0, {"ean+5"}},
    {"rotated-30", {"-background", "white", "-rotate", "30"}, {}, 0, "png", 0, 0, {"upce+2"}},
    {"rotated-45", {"-background", "white", "-rotate", "45"}, {}, 0, "png", 0, 0, {"upce+2"}},
    {"rotated-60", {"-background", "white", "-rotate", "60"}},
    {"rotated-120-blurred",
     {"-background", "white", "-rotate", "120", "-gaussian-blur", "0x0.7"},
     {},
     0,
     "png",
     0,
     0,
     {"upce+2"}},
    // Turned away from the camera: the far side 55 % as high as the near.
    {"perspective-55",
     {"-virtual-pixel", "white", "-distort", "Perspective",
      "0,0 0,0 %w,0 %w,%[fx:h*0.225] 0,%h 0,%h %w,%h %w,%[fx:h*0.775]"}},
    // Wrapped round a can: the picture spans 140 degrees of the cylinder.
    {"cylinder-140", {}, {}, 0, "png", 140, 0, {"ean+5", "upce+2"}},
    {"inverted-blurred", {"-negate", "-gaussian-blur", "0x1.0"}},
    // A shadow's edge across the symbol (across the left half of a JAN) and
    // the picture's left edge, 30 % of the light left under it, then blur and
    // JPEG: the bars and spaces in the shade are a small share of the
    // picture's contrast, and the paper beyond its left edge is in shadow too.
    {"shadow-edge",
     {"-fx", "i < w * 0.42 ? u * 0.3 : u", "-gaussian-blur", "0x1.5", "-quality", "50"},
     {"ean", "code39", "ean8", "upce", "ean+5", "upce+2"},
     0,
     "jpg"},
};

QString Convert(const QString& Source, const QStringList& Arguments, const QString& Target)
{
    QProcess Process;
    Process.start(QStringLiteral(CONVERT_EXECUTABLE),
                  QStringList{Source} + Arguments + QStringList{Target});
    EXPECT_TRUE(Process.waitForFinished(60000) && Process.exitCode() == 0)
        << "convert " << Arguments.join(' ').toStdString() << ": "
        << Process.readAllStandardError().toStdString();
    return Target;
}

// Picture wrapped round Degrees of a cylinder and seen from the front: its
// middle as wide as before, its sides narrowed as they turn away.
QImage OnCylinder(const QImage& Picture, double Degrees)
{
    const QImage Source = Picture.convertToFormat(QImage::Format_RGB32);
    QImage Wrapped(Source.size(), QImage::Format_RGB32);
    const double Half = Degrees / 2 * std::numbers::pi / 180, Width = Source.width();
    for (int X = 0; X < Source.width(); ++X) {
        const double Across = (X + 0.5 - Width / 2) / (Width / 2) * std::sin(Half);
        const double U =
            std::clamp((std::asin(Across) + Half) / (2 * Half) * Width - 0.5, 0.0, Width - 1);
        const int Left = static_cast<int>(U), Right = std::min(Left + 1, Source.width() - 1);
        const double Share = U - Left;
        for (int Y = 0; Y < Source.height(); ++Y) {
            const int Level =
                static_cast<int>(std::lround(qGray(Source.pixel(Left, Y)) * (1 - Share) +
                                             qGray(Source.pixel(Right, Y)) * Share));
            Wrapped.setPixel(X, Y, qRgb(Level, Level, Level));
        }
    }
    return Wrapped;
}

// Picture under a round spot of light in its middle, a third of its height
// across, that lightens black to Peak and everything else alike (as a screen
// does), fading out around it.
QImage UnderSpot(const QImage& Picture, double Peak)
{
    QImage Lit = Picture.convertToFormat(QImage::Format_RGB32);
    const double X0 = Lit.width() / 2.0, Y0 = Lit.height() / 2.0, Radius = Lit.height() / 3.0;
    for (int Y = 0; Y < Lit.height(); ++Y)
        for (int X = 0; X < Lit.width(); ++X) {
            const double Distance = std::hypot(X + 0.5 - X0, Y + 0.5 - Y0);
            const double Light = Peak * std::exp(-Distance * Distance / (2 * Radius * Radius));
            const double Level = qGray(Lit.pixel(X, Y)) / 255.0;
            const int Screened =
                static_cast<int>(std::lround(255 * (1 - (1 - Level) * (1 - Light))));
            Lit.setPixel(X, Y, qRgb(Screened, Screened, Screened));
        }
    return Lit;
}

// The picture on white: Left pixels of it to the left, Others on the other sides.
QImage OnPaper(const QImage& Picture, int Left, int Others)
{
    QImage Paper(Picture.width() + Left + Others, Picture.height() + 2 * Others,
                 QImage::Format_RGB32);
    Paper.fill(Qt::white);
    QPainter(&Paper).drawImage(Left, Others, Picture);
    return Paper;
}

void AddNoise(QImage& Picture, double Sigma)
{
    std::mt19937 Random(25);
    std::normal_distribution<double> Noise(0, Sigma);
    Picture = Picture.convertToFormat(QImage::Format_RGB32);
    for (int Y = 0; Y < Picture.height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(Picture.scanLine(Y));
        for (int X = 0; X < Picture.width(); ++X) {
            const int Level = std::clamp(static_cast<int>(qGray(Line[X]) + Noise(Random)), 0, 255);
            Line[X] = qRgb(Level, Level, Level);
        }
    }
}

TSelectionRead ReadWhole(const QImage& Source, TSymbology Symbology)
{
    const QImage Picture = Source.convertToFormat(QImage::Format_BGR888);
    const TPixelRows Rows{Picture.width(), Picture.height(),
                          [&](std::int32_t Y) { return Picture.constScanLine(Y); }};
    TTolerantReader Reader;
    // As barcode-scan reads a whole picture.
    return Reader.Read(Rows, {0, 0, Picture.width(), Picture.height()}, Symbology,
                       {.Columns = true, .Angles = true, .All = true});
}

// The clean symbol at Module pixels a module with a quiet zone of ten modules.
QImage Clean(const TSymbol& Symbol, int Module)
{
    const QImage Bare =
        ZintPicture(QStringList(Symbol.ZintArguments) << "--notext"
                                                      << "--scale" << ZintScale(Module),
                    QString("grid-%1-%2.bmp").arg(Symbol.Name).arg(Module));
    return OnPaper(Bare, 10 * Module, 10 * Module);
}

TEST(TolerantGrid, ReadsPicturesMadeBadly)
{
    for (const auto& Symbol : Symbols) {
        for (const int Module : {2, 4}) {
            const QString Base =
                PicturePath(QString("grid-%1-%2.png").arg(Symbol.Name).arg(Module));
            ASSERT_TRUE(Clean(Symbol, Module).save(Base));
            for (const auto& Variant : Variants) {
                SCOPED_TRACE(std::string(Symbol.Name) + " at " + std::to_string(Module) +
                             " px a module, " + Variant.Name);
                const QString Made =
                    Convert(Base, Variant.Arguments,
                            PicturePath(QString("grid-%1-%2-%3.%4")
                                            .arg(Symbol.Name)
                                            .arg(Module)
                                            .arg(Variant.Name, Variant.Extension)));
                QImage Picture(Made);
                ASSERT_FALSE(Picture.isNull());
                if (Variant.Noise > 0)
                    AddNoise(Picture, Variant.Noise);
                if (Variant.Cylinder > 0)
                    Picture = OnCylinder(Picture, Variant.Cylinder);
                if (Variant.Spot > 0)
                    Picture = UnderSpot(Picture, Variant.Spot);
                const auto Read = ReadWhole(Picture, Symbol.Symbology);
                // Never a wrong text; a text wherever a person reads one. A
                // symbol read without its add-on is no wrong text, but short.
                if (Read.Status == TSelectionRead::TStatus::Decoded) {
                    if (Variant.AddOnMissed.contains(Symbol.Name) &&
                        Read.Text == Symbol.WithoutAddOn)
                        std::printf("%s at %d px a module, %s: add-on not read\n", Symbol.Name,
                                    Module, Variant.Name);
                    else
                        EXPECT_EQ(Read.Text, Symbol.Text);
                }
                if (Module == 4 || !Variant.MergesAtTwo.contains(Symbol.Name)) {
                    EXPECT_EQ(Read.Status, TSelectionRead::TStatus::Decoded) << Read.Text;
                    EXPECT_TRUE(Read.Tolerant.has_value());
                }
            }
        }
    }
}

TEST(TolerantGrid, ReadsAnEan13BlurredPastItsEdges)
{
    // Blurred by a whole module and more, with a little noise: the bars have
    // run into a grey ripple that no edge finder divides, and neither
    // ZXing-cpp 1.4 nor ZBar 0.23 reads these pictures.
    const TSymbol& Ean = Symbols[0];
    ASSERT_EQ(Ean.Name, std::string("ean"));
    for (const int Module : {3, 4}) {
        for (const double Blur : Module == 3 ? std::vector{1.0, 1.2} : std::vector{1.0}) {
            SCOPED_TRACE(std::to_string(Module) + " px a module, blurred " + std::to_string(Blur) +
                         " module");
            const QString Base = PicturePath(QString("grid-ean-%1.png").arg(Module));
            ASSERT_TRUE(Clean(Ean, Module).save(Base));
            QImage Picture(
                Convert(Base, {"-gaussian-blur", QString("0x%1").arg(Blur * Module)},
                        PicturePath(QString("grid-ean-%1-blurred-%2.png").arg(Module).arg(Blur))));
            ASSERT_FALSE(Picture.isNull());
            AddNoise(Picture, 2);
            const auto Read = ReadWhole(Picture, TSymbology::Jan);
            EXPECT_EQ(Read.Status, TSelectionRead::TStatus::Decoded) << Read.Text;
            EXPECT_EQ(Read.Text, Ean.Text);
        }
    }
}

TEST(TolerantGrid, ReadsTheSymbolInTheMiddleOfOtherMarks)
{
    for (const auto& Symbol : Symbols) {
        SCOPED_TRACE(Symbol.Name);
        const QImage Bare =
            ZintPicture(QStringList(Symbol.ZintArguments) << "--notext"
                                                          << "--scale" << ZintScale(3),
                        QString("marks-%1.bmp").arg(Symbol.Name));
        const QImage Other =
            ZintPicture({"-b", Symbol.Symbology == TSymbology::Jan ? "EANX" : "CODE39", "-d",
                         Symbol.Symbology == TSymbology::Jan ? "978487234888" : "OTHER", "--notext",
                         "--scale", ZintScale(3)},
                        QString("marks-other-%1.bmp").arg(Symbol.Name));
        // A dark frame just outside the quiet zone.
        QImage Framed = OnPaper(Bare, 30, 30);
        {
            QPainter Painter(&Framed);
            Painter.setPen(QPen(Qt::black, 6));
            Painter.drawRect(3, 3, Framed.width() - 7, Framed.height() - 7);
        }
        auto Read = ReadWhole(OnPaper(Framed, 20, 20), Symbol.Symbology);
        EXPECT_EQ(Read.Text, Symbol.Text);

        // A second, different symbol beside the first, in a selection whose
        // middle is the first symbol's.
        const int Gap = 40;
        QImage Pair(Other.width() + Gap + Bare.width() + Gap + Other.width(), Bare.height() + 40,
                    QImage::Format_RGB32);
        Pair.fill(Qt::white);
        QPainter(&Pair).drawImage(Other.width() + Gap, 20, Bare);
        QPainter(&Pair).drawImage(Other.width() + Gap + Bare.width() + Gap, 20, Other);
        Read = ReadWhole(Pair, Symbol.Symbology);
        EXPECT_EQ(Read.Text, Symbol.Text);
        ASSERT_TRUE(Read.Tolerant.has_value());
        // zint draws a JAN symbol with its quiet zones (a UPC-E's 16 modules
        // of its 67), a Code 39 without.
        const int Left = Other.width() + Gap, Right = Left + Bare.width();
        EXPECT_GE(Read.Tolerant->Start, Left - 2);
        EXPECT_LE(Read.Tolerant->End, Right + 2);
        EXPECT_GE(Read.Tolerant->End - Read.Tolerant->Start, Bare.width() * 3 / 4);
    }
}

// A book's ISBN level and its price symbol turned, as a photograph may show
// a cover's corner: rows read the first and cross the second too aslant to
// see it; the bars that lie beside no symbol read send the search on.
TEST(TolerantGrid, ReadsASymbolAtAnAngleBesideALevelOne)
{
    const QImage Isbn =
        ZintPicture({"-b", "EANX", "-d", "978487234888", "--notext", "--scale", ZintScale(3)},
                    "level-isbn.bmp");
    const QImage Price =
        ZintPicture({"-b", "EANX", "-d", "192008104500", "--notext", "--scale", ZintScale(3)},
                    "turned-price.bmp")
            .transformed(QTransform().rotate(35), Qt::SmoothTransformation);
    QImage Picture(Isbn.width() + Price.width() + 60, Isbn.height() + Price.height() + 60,
                   QImage::Format_RGB32);
    Picture.fill(Qt::white);
    {
        QPainter Painter(&Picture);
        Painter.drawImage(20, 20, Isbn);
        Painter.drawImage(Isbn.width() / 2, Isbn.height() + 40, Price);
    }
    const auto Read = ReadWhole(Picture, TSymbology::Jan);
    std::vector<std::string> Texts;
    for (const auto& Symbol : Read.Symbols)
        Texts.push_back(Symbol.Text);
    EXPECT_EQ(Texts, (std::vector<std::string>{"9784872348880", "1920081045006"}));
}

// One symbol read as two texts along lines at two angles: an EAN-13 at 2.5
// pixels a module turned 39 degrees, its left shaded, blurred, with noise and
// through JPEG, reads as 7272078871025 along lines at 25 degrees and as
// itself at 30. The two dispute each other: no other text is given.
TEST(TolerantGrid, TwoTextsOfOneSymbolReadAtTwoAnglesDispute)
{
    ZintPicture({"-b", "EANX", "-d", "727210887102", "--notext", "--scale", "1.25"}, "dispute.png");
    // Turned, shaded over its left, blurred, with noise (the same on every
    // run) and through JPEG.
    QStringList Damage = {"-colorspace", "Gray", "-bordercolor", "white", "-border", "20"};
    Damage += QStringList{"-background", "white", "-rotate", "39"};
    Damage += QStringList{"-fx", "i < w * 0.42 ? u * 0.35 : u", "-gaussian-blur", "0x0.42"};
    Damage += QStringList{"-seed", "16", "-attenuate", "0.3", "+noise", "Gaussian"};
    Damage += QStringList{"-quality", "40"};
    const QImage Picture(Convert(PicturePath("dispute.png"), Damage, PicturePath("dispute.jpg")));
    ASSERT_FALSE(Picture.isNull());
    for (const auto& Symbol : ReadWhole(Picture, TSymbology::Jan).Symbols)
        EXPECT_EQ(Symbol.Text, "7272108871025");
}

TEST(TolerantGrid, PicturesWithoutASymbolReadNothing)
{
    QImage Blank(400, 200, QImage::Format_RGB32);
    Blank.fill(Qt::white);
    QImage Gradient(400, 200, QImage::Format_RGB32);
    for (int Y = 0; Y < Gradient.height(); ++Y)
        for (int X = 0; X < Gradient.width(); ++X)
            Gradient.setPixel(X, Y, qRgb(X * 255 / 400, X * 255 / 400, X * 255 / 400));
    QImage Noise = Blank;
    AddNoise(Noise, 60);
    QImage Text = Blank;
    {
        QPainter Painter(&Text);
        QFont Font = Painter.font();
        Font.setPixelSize(22);
        Painter.setFont(Font);
        Painter.drawText(QRect(0, 0, 400, 200), Qt::TextWordWrap,
                         "ISBN 978-4-87234-888-0 lllll IIIII |||| 1111 iiii "
                         "The quick brown fox jumps over the lazy dog 0123456789");
    }
    QImage Stripes = Blank;
    {
        // Bars of every width from 1 to 6 pixels, evenly spaced, turned.
        QPainter Painter(&Stripes);
        for (int X = 10, Width = 1; X < 390; X += 2 * Width, Width = Width % 6 + 1)
            Painter.fillRect(X, 0, Width, 200, Qt::black);
    }
    QImage TurnedStripes = Stripes.transformed(QTransform().rotate(30), Qt::SmoothTransformation);
    for (const auto* Picture : {&Blank, &Gradient, &Noise, &Text, &Stripes, &TurnedStripes})
        for (const auto Symbology : {TSymbology::Jan, TSymbology::Code39})
            EXPECT_NE(ReadWhole(*Picture, Symbology).Status, TSelectionRead::TStatus::Decoded);
}

} // namespace
