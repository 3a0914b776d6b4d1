#include "decode/TolerantRow.h"

#include "tests/support/SymbolEncoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using namespace TestSupport;

// Reads a row by the model alone, as the reading path reads a line where
// nothing else read.
const std::vector<TRowSymbol>& ReadBlurred(TTolerantRowReader& Reader,
                                           const std::vector<std::uint8_t>& Gray)
{
    return Reader.Read(Gray.data(), static_cast<std::int32_t>(Gray.size()), TSymbology::Jan,
                       nullptr, {}, TRowReading::BlurredModel);
}

void AddNoise(std::vector<std::uint8_t>& Gray, double Sigma, unsigned Seed)
{
    std::mt19937 Random(Seed);
    std::normal_distribution<double> Noise(0, Sigma);
    for (auto& Level : Gray)
        Level = static_cast<std::uint8_t>(std::clamp(Level + Noise(Random), 0.0, 255.0));
}

// The runs of an EAN-13 symbol whose bars print Spread modules wider (both
// edges together), in quarter modules: Module of the print is a quarter.
TRuns SpreadRuns(const std::string& Text, int QuarterSpread)
{
    TRuns Runs = JanRuns(Text, 4);
    for (std::size_t I = 0; I < Runs.size(); ++I)
        Runs[I] += I % 2 == 0 ? QuarterSpread : -QuarterSpread;
    return Runs;
}

// A random EAN-13 text rich in the digits told apart by their bars' widths
// alone (1 and 7, 2 and 8).
std::string ConfusableText(std::mt19937& Random)
{
    static constexpr char Digits[] = "1728172817280369";
    std::uniform_int_distribution<int> Pick(0, 15);
    std::string Twelve;
    for (int I = 0; I < 12; ++I)
        Twelve += Digits[Pick(Random)];
    return Twelve + JanCheckDigit(Twelve);
}

TEST(BlurredJan, ReadsWhatBlurHasRunTogether)
{
    struct TCase {
        const char* Reason;
        double Module, Blur; // pixels a module; the blur's sigma, in modules
        int Ink, Paper;
        double Noise; // sigma, gray levels
        bool UpsideDown;
    };
    const TCase Cases[] = {
        {"a blur of a whole module", 3, 1.0, 0, 255, 0, false},
        {"a small symbol, as in a soft phone photo", 1.6, 0.7, 20, 230, 3, false},
        {"large modules, blurred further", 4, 1.2, 0, 255, 1, false},
        {"grey on grey, with noise", 3, 0.9, 90, 200, 2, false},
        {"upside down", 2.5, 1.0, 0, 255, 1, true},
    };
    const std::string Text = "9780306406157";
    TTolerantRowReader Reader;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reason);
        TPrint Print{Case.Module, Case.Blur * Case.Module, Case.Ink, Case.Paper, 15, 15};
        const TRuns Runs = Case.UpsideDown ? Reversed(JanRuns(Text)) : JanRuns(Text);
        auto Gray = GrayOf(Runs, Print);
        AddNoise(Gray, Case.Noise, 7);
        const auto& Found = ReadBlurred(Reader, Gray);
        ASSERT_EQ(Found.size(), 1u);
        EXPECT_EQ(Found[0].Text, Text);
        EXPECT_EQ(Found[0].Reversed, Case.UpsideDown);
        EXPECT_EQ(Found[0].Kind, TSymbolKind::Ean13);
        EXPECT_NEAR(Found[0].Left, Print.Before * Print.Module, Case.Module);
        EXPECT_NEAR(Found[0].Right, (Print.Before + 95) * Print.Module, Case.Module);
    }
    // What the model is for: the edges of the first row no longer tell its bars apart.
    const auto First = GrayOf(JanRuns(Text), {3, 3, 0, 255, 15, 15});
    EXPECT_TRUE(Reader.Read(First.data(), static_cast<std::int32_t>(First.size()), TSymbology::Jan)
                    .empty());
}

TEST(BlurredJan, NeverReadsAWrongText)
{
    // Codes rich in the digits that bar widths alone tell apart, printed with
    // ink spread, blurred up to where nothing can be told, seen through noise.
    std::mt19937 Random(2026);
    int Read = 0, Wrong = 0, Tried = 0, ReadBlurredUpToAModule = 0, TriedUpToAModule = 0;
    TTolerantRowReader Reader;
    for (const double Module : {1.5, 2.0, 3.0})
        for (const double Blur : {0.6, 0.9, 1.2, 1.6, 2.2})
            for (const int QuarterSpread : {-1, 0, 1, 2})
                for (int Code = 0; Code < 6; ++Code) {
                    const std::string Text = ConfusableText(Random);
                    TPrint Print{Module / 4, Blur * Module, 10, 240, 60, 60};
                    auto Gray = GrayOf(SpreadRuns(Text, QuarterSpread), Print);
                    AddNoise(Gray, 3, static_cast<unsigned>(Tried));
                    ++Tried;
                    const bool Plain = Blur <= 0.9 && QuarterSpread == 0;
                    TriedUpToAModule += Plain;
                    for (const auto& Symbol : ReadBlurred(Reader, Gray)) {
                        ++Read;
                        ReadBlurredUpToAModule += Plain;
                        if (Symbol.Text != Text) {
                            ++Wrong;
                            ADD_FAILURE()
                                << "read " << Symbol.Text << " for " << Text << " at " << Module
                                << " px, blur " << Blur << ", spread " << QuarterSpread / 4.0;
                        }
                    }
                }
    EXPECT_EQ(Wrong, 0) << "of " << Read << " read among " << Tried;
    // Most of those plainly printed and blurred up to nine tenths of a module read.
    EXPECT_GE(ReadBlurredUpToAModule * 4, TriedUpToAModule * 3);
}

TEST(BlurredJan, APrintedTextThatFailsItsCheckDigitReadsAsNothing)
{
    TTolerantRowReader Reader;
    for (const double Blur : {0.7, 1.0}) {
        auto Gray =
            GrayOf(RunsOfModules(JanModules("9612278762475")), {3, 3 * Blur, 0, 255, 15, 15});
        AddNoise(Gray, 2, 1);
        const auto& Found = ReadBlurred(Reader, Gray);
        EXPECT_TRUE(Found.empty()) << Found.front().Text;
    }
}

TEST(BlurredJan, RowsWithoutASymbolReadNothing)
{
    std::mt19937 Random(5);
    std::vector<std::vector<std::uint8_t>> Rows;
    Rows.emplace_back();         // empty
    Rows.emplace_back(1, 0);     // one dark pixel
    Rows.emplace_back(500, 255); // paper
    Rows.emplace_back(500, 0);   // ink
    std::vector<std::uint8_t> Gradient(600), Stripes(600), Noise(2000), Marks;
    for (std::size_t X = 0; X < Gradient.size(); ++X) {
        Gradient[X] = static_cast<std::uint8_t>(X * 255 / Gradient.size());
        Stripes[X] = X % 6 < 3 ? 30 : 220; // even bars and spaces, blurred or not
    }
    std::uniform_int_distribution<int> Level(0, 255), Width(1, 12);
    for (auto& Pixel : Noise)
        Pixel = static_cast<std::uint8_t>(Level(Random));
    // Marks of random widths between wide margins, as text or a texture.
    Marks.assign(40, 255);
    for (int Run = 0; Run < 80; ++Run)
        Marks.insert(Marks.end(), static_cast<std::size_t>(Width(Random)), Run % 2 ? 255 : 20);
    Marks.insert(Marks.end(), 40, 255);
    for (auto* Row : {&Gradient, &Stripes, &Noise, &Marks}) {
        Rows.push_back(*Row);
        // The same, blurred over five pixels.
        std::vector<std::uint8_t> Soft(*Row);
        for (std::size_t X = 2; X + 2 < Row->size(); ++X)
            Soft[X] = static_cast<std::uint8_t>(
                ((*Row)[X - 2] + (*Row)[X - 1] + (*Row)[X] + (*Row)[X + 1] + (*Row)[X + 2]) / 5);
        Rows.push_back(Soft);
    }
    TTolerantRowReader Reader;
    for (std::size_t I = 0; I < Rows.size(); ++I) {
        SCOPED_TRACE(I);
        const auto& Found = ReadBlurred(Reader, Rows[I]);
        EXPECT_TRUE(Found.empty()) << Found.front().Text;
    }
    // A symbol blurred past telling reads as nothing.
    auto Gray = GrayOf(JanRuns("9780306406157"), {3, 3 * 2.5, 0, 255, 15, 15});
    EXPECT_TRUE(ReadBlurred(Reader, Gray).empty());
}

} // namespace
