// A hunt for wrong texts: EAN-13 symbols rich in the digits that differ only
// in their bar widths (1 and 7, 2 and 8 share their edge-to-similar-edge
// distances) are printed with ink spread, blurred, seen in perspective and
// saved as JPEG, and read tolerantly. A read may fail; it may never give
// another text.

#include "reading/ReadTolerant.h"
#include "tests/support/SymbolEncoders.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace {

using namespace TestSupport;

// How a symbol is printed and photographed.
struct TPrinting {
    double Module;      // pixels a module at the symbol's left end
    double Spread;      // how much wider each bar prints, in modules (negative: narrower)
    double Blur;        // sigma of the Gaussian blur, in pixels
    double Perspective; // the module at the right end over the module at the left
    int Jpeg;           // JPEG quality; 0 leaves the picture as it is
};

constexpr int MarginModules = 12;
constexpr int Ink = 40, Paper = 230;
constexpr int Rows = 8;

// One row of gray levels of the symbol's modules (95, '1' dark).
std::vector<double> PrintedRow(const std::string& Modules, const TPrinting& How)
{
    const double Total = static_cast<double>(Modules.size() + 2 * MarginModules);
    // Where module boundary U (from the picture's left edge) lands, in pixels.
    const auto X = [&](double U) {
        return How.Module * (U + (How.Perspective - 1) * U * U / (2 * Total));
    };
    const int Width = static_cast<int>(std::ceil(X(Total)));
    std::vector<double> Dark(static_cast<std::size_t>(Width), 0.0);
    for (std::size_t First = 0; First < Modules.size();) {
        std::size_t Last = First;
        while (Last < Modules.size() && Modules[Last] == Modules[First])
            ++Last;
        if (Modules[First] == '1') {
            const double Grow = How.Spread / 2;
            const double From = X(MarginModules + First - Grow),
                         To = X(MarginModules + Last + Grow);
            for (int P = std::max(0, static_cast<int>(From)); P < Width && P < To + 1; ++P)
                Dark[static_cast<std::size_t>(P)] +=
                    std::max(0.0, std::min<double>(P + 1, To) - std::max<double>(P, From));
        }
        First = Last;
    }
    std::vector<double> Levels(Dark.size());
    for (std::size_t P = 0; P < Dark.size(); ++P)
        Levels[P] = Paper - std::min(Dark[P], 1.0) * (Paper - Ink);
    if (How.Blur > 0) {
        const int Radius = static_cast<int>(std::ceil(3 * How.Blur));
        std::vector<double> Blurred(Levels.size());
        for (int P = 0; P < Width; ++P) {
            double Sum = 0, Weights = 0;
            for (int D = -Radius; D <= Radius; ++D) {
                const double Weight = std::exp(-D * D / (2 * How.Blur * How.Blur));
                const int Q = P + D;
                Sum += Weight * (Q >= 0 && Q < Width ? Levels[static_cast<std::size_t>(Q)] : Paper);
                Weights += Weight;
            }
            Blurred[static_cast<std::size_t>(P)] = Sum / Weights;
        }
        Levels = std::move(Blurred);
    }
    return Levels;
}

// The picture of Modules ('1' dark): Rows rows of the printed row, each with
// its own noise, through JPEG when asked.
QImage Photograph(const std::string& Modules, const TPrinting& How, std::mt19937& Random)
{
    const auto Row = PrintedRow(Modules, How);
    QImage Picture(static_cast<int>(Row.size()), Rows, QImage::Format_Grayscale8);
    std::normal_distribution<double> Noise(0, 3);
    for (int Y = 0; Y < Rows; ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            Picture.scanLine(Y)[X] = static_cast<std::uint8_t>(std::clamp(
                std::lround(Row[static_cast<std::size_t>(X)] + Noise(Random)), 0L, 255L));
    if (How.Jpeg > 0) {
        QBuffer Bytes;
        Bytes.open(QIODevice::WriteOnly);
        EXPECT_TRUE(Picture.save(&Bytes, "JPG", How.Jpeg));
        Picture = QImage::fromData(Bytes.data(), "JPG").convertToFormat(QImage::Format_Grayscale8);
    }
    return Picture;
}

TSelectionRead ReadRectangle(const QImage& Gray, const TRect& Selection)
{
    std::vector<std::vector<std::uint8_t>> Rows(static_cast<std::size_t>(Gray.height()));
    for (int Y = 0; Y < Gray.height(); ++Y) {
        auto& Row = Rows[static_cast<std::size_t>(Y)];
        Row.resize(3 * static_cast<std::size_t>(Gray.width()));
        for (int X = 0; X < Gray.width(); ++X)
            std::fill_n(Row.begin() + 3 * X, 3, Gray.constScanLine(Y)[X]);
    }
    const TPixelRows Pixels{Gray.width(), Gray.height(), [&](std::int32_t Y) {
                                return Rows[static_cast<std::size_t>(Y)].data();
                            }};
    TTolerantReader Reader;
    return Reader.Read(Pixels, Selection, TSymbology::Jan);
}

TSelectionRead ReadWhole(const QImage& Gray)
{
    return ReadRectangle(Gray, {0, 0, Gray.width(), Gray.height()});
}

// Twelve digits, most of them from the confusable 1, 7, 2 and 8, and the check digit.
std::string ConfusableCode(std::mt19937& Random)
{
    static const char Confusable[] = "1728";
    std::string Digits;
    for (int I = 0; I < 12; ++I)
        Digits +=
            Random() % 5 == 0 ? static_cast<char>('0' + Random() % 10) : Confusable[Random() % 4];
    return Digits + JanCheckDigit(Digits);
}

std::string Describe(const TPrinting& How)
{
    char Text[160];
    std::snprintf(Text, sizeof Text,
                  "module %.0f px, spread %+.1f, blur %.1f, perspective %.1f, jpeg %d", How.Module,
                  How.Spread, How.Blur, How.Perspective, How.Jpeg);
    return Text;
}

TEST(NeverAWrongText, ConfusableDigitsThroughSpreadBlurPerspectiveAndJpeg)
{
    std::mt19937 Random(20261216);
    std::vector<std::string> Codes = {"0767078462443", "4707756621072"};
    while (Codes.size() < 60)
        Codes.push_back(ConfusableCode(Random));

    int Tried = 0, Read = 0, Wrong = 0, CleanRead = 0, Clean = 0;
    for (const double Module : {3.0, 4.0})
        for (const double Spread : {-1.1, -0.7, -0.4, 0.0, 0.4, 0.7, 1.1})
            for (const double Blur : {0.0, 1.0, 2.0, 2.5, 3.0})
                for (const double Perspective : {1.0, 1.3})
                    for (const int Jpeg : {0, 50}) {
                        const TPrinting How{Module, Spread, Blur, Perspective, Jpeg};
                        for (const auto& Code : Codes) {
                            const auto Result =
                                ReadWhole(Photograph(JanModules(Code), How, Random));
                            ++Tried;
                            const bool Mild = std::fabs(Spread) < 0.5 && Blur <= 1 && Jpeg == 0;
                            Clean += Mild;
                            if (Result.Status != TSelectionRead::TStatus::Decoded)
                                continue;
                            ++Read;
                            CleanRead += Mild;
                            if (Result.Text != Code) {
                                ++Wrong;
                                ADD_FAILURE() << Code << " read as " << Result.Text << " ("
                                              << Describe(How) << ")";
                            }
                        }
                    }
    std::printf("%d pictures: %d read, %d wrong\n", Tried, Read, Wrong);
    EXPECT_EQ(Wrong, 0);
    // Refusing everything would pass the above: the mildly printed ones read.
    EXPECT_EQ(CleanRead, Clean);
}

TEST(NeverAWrongText, APrintedTextThatFailsItsCheckDigitReadsAsNothing)
{
    // Printed with a wrong check digit: blurred, its bars may pass for
    // another text whose check digit holds, which must not be given either.
    std::mt19937 Random(7);
    for (const double Blur : {0.0, 1.5, 2.5, 3.0})
        for (const double Spread : {-0.7, 0.0, 0.7}) {
            const TPrinting How{4, Spread, Blur, 1, 0};
            const auto Result = ReadWhole(Photograph(JanModules("9612278762475"), How, Random));
            EXPECT_NE(Result.Status, TSelectionRead::TStatus::Decoded)
                << Result.Text << " (" << Describe(How) << ")";
        }
}

TEST(NeverAWrongText, RectanglesThatCutTwoSymbolsSideBySide)
{
    // Two symbols 10 modules apart, blurred and spread as a soft photograph
    // prints them; rectangles with every left and right edge, most of them
    // cutting a symbol's quiet zone, guard or digits, read one of the two or
    // nothing.
    const std::string First = "1712780718127", Second = "8277881812721";
    const std::string Modules = JanModules(First) + std::string(10, '0') + JanModules(Second);
    std::mt19937 Random(3);
    for (const TPrinting& How : {TPrinting{4, 0.4, 1.5, 1, 0}, TPrinting{3, -0.4, 1.0, 1.2, 50}}) {
        const QImage Gray = Photograph(Modules, How, Random);
        int Tried = 0, Read = 0;
        for (int Left = 0; Left < Gray.width(); Left += 5)
            for (int Right = Left + 20; Right <= Gray.width(); Right += 9) {
                const auto Result = ReadRectangle(Gray, {Left, 0, Right, Rows});
                ++Tried;
                if (Result.Status != TSelectionRead::TStatus::Decoded)
                    continue;
                ++Read;
                EXPECT_TRUE(Result.Text == First || Result.Text == Second)
                    << Result.Text << " in " << Left << " to " << Right << " (" << Describe(How)
                    << ")";
            }
        std::printf("%s: %d rectangles, %d read\n", Describe(How).c_str(), Tried, Read);
        EXPECT_GT(Read, 0) << "rectangles around a whole symbol read it";
    }
}

TEST(NeverAWrongText, RectanglesThatCutTheJanFamily)
{
    // An EAN-8, an EAN-13 with a 5-digit add-on, a UPC-E with a 2-digit one
    // and an EAN-13 with stray bars beside it (an add-on's guard and the
    // digits 1 and 3, both odd, where 13 asks for odd and even), side by side:
    // no part of one reads as a shorter kind, nor stray bars or part of an
    // add-on as an add-on. The first EAN-13's left half reads as the UPC-E 1 912340 4 (in
    // number system 1 its parities name check digit 4, which holds for
    // 1 91234 0000 0), its centre guard and first right digit (3: a bar of
    // one module, a space of four) as a UPC-E's end guard and quiet zone.
    const std::string Ean8 = "55123457", Ean13 = "4912340312346", UpcE = "01234565",
                      Stray = "9784872348880";
    ASSERT_EQ(JanCheckDigit(Ean13.substr(0, 12)), Ean13.back());
    const std::string Gap(12, '0'), AddOnGap(9, '0');
    const std::string Modules = Ean8Modules(Ean8) + Gap + JanModules(Ean13) + AddOnGap +
                                AddOnModules("01200") + Gap + UpcEModules(UpcE) + AddOnGap +
                                AddOnModules("05") + Gap + JanModules(Stray) + AddOnGap +
                                "1011"
                                "0011001"
                                "01"
                                "0111101" +
                                Gap;
    const std::set<std::string> Symbols = {Ean8, Ean13,        Ean13 + " 01200",
                                           UpcE, UpcE + " 05", Stray};
    std::mt19937 Random(8);
    // Thin bars widen the spaces, a UPC-E's quiet zone among them.
    for (const TPrinting& How : {TPrinting{3, 0.3, 1.2, 1, 0}, TPrinting{4, -0.4, 1.5, 1.2, 60},
                                 TPrinting{3, -0.6, 0.5, 1, 0}}) {
        const QImage Gray = Photograph(Modules, How, Random);
        std::set<std::string> Texts;
        for (int Left = 0; Left < Gray.width(); Left += 9)
            for (int Right = Left + 20; Right <= Gray.width(); Right += 14) {
                const auto Result = ReadRectangle(Gray, {Left, 0, Right, Rows});
                if (Result.Status != TSelectionRead::TStatus::Decoded)
                    continue;
                Texts.insert(Result.Text);
                EXPECT_TRUE(Symbols.contains(Result.Text))
                    << Result.Text << " in " << Left << " to " << Right << " (" << Describe(How)
                    << ")";
            }
        // Each symbol reads whole, and with its add-on.
        for (const auto& Text : {Ean8, Ean13 + " 01200", UpcE + " 05", Stray})
            EXPECT_TRUE(Texts.contains(Text)) << Text << " (" << Describe(How) << ")";
    }
}

TEST(NeverAWrongText, AnAddOnThePicturesEdgeCutsReadsAsNone)
{
    // A 5-digit add-on whose first two digits' parities are those a 2-digit
    // add-on of those digits has (52001: L L, and 52 is 0 modulo 4), cut by the
    // picture's right edge after its second digit (guard 4 modules, a digit 7,
    // a separator 2, a digit 7). The paper beyond a picture's edge may
    // complete a symbol's quiet zone, never an add-on's: more digits may
    // follow. The symbol reads, alone.
    const std::string Ean13 = "9780441014989", AddOn = "52001", AddOnGap(9, '0');
    const std::string Modules = JanModules(Ean13) + AddOnGap + AddOnModules(AddOn);
    const auto Cut = static_cast<double>(MarginModules + JanModules(Ean13).size() +
                                         AddOnGap.size() + 4 + 7 + 2 + 7);
    std::mt19937 Random(3);
    for (const TPrinting& How : {TPrinting{3, 0, 0.6, 1, 0}, TPrinting{4, 0.2, 1.2, 1, 0}}) {
        const QImage Whole = Photograph(Modules, How, Random);
        // Just after the second digit's last bar, within the separator's space.
        const QImage Gray = Whole.copy(
            0, 0, static_cast<int>(std::lround(How.Module * (Cut + 0.5))), Whole.height());
        const auto Result = ReadWhole(Gray);
        EXPECT_EQ(Result.Status, TSelectionRead::TStatus::Decoded) << Describe(How);
        EXPECT_EQ(Result.Text, Ean13) << Describe(How);
        // The add-on whole reads.
        EXPECT_EQ(ReadWhole(Whole).Text, Ean13 + " " + AddOn) << Describe(How);
    }
}

} // namespace
