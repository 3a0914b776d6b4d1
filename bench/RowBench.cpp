// Row decode: our sampler and decoders on one row holding one symbol at three
// pixels a module between white margins, beside the least any sampler must do
// (read every pixel's three bytes once) and beside ZXing-cpp on the same row.

#include "Ratios.h"

#include "decode/ReadBarcode.h"
#include "reading/ScanLine.h"
#include "tests/support/SymbolEncoders.h"

#define ZX_USE_UTF8 1 // text() as UTF-8
#include <ZXing/ReadBarcode.h>

#include <numeric>

namespace {

constexpr int PixelsPerModule = 3;
const std::string JanDigits = "4006381333931";
const std::string Code39Text = "*CODE-39*";

enum class TSymbol { Jan, Code39 };

// A row Width pixels wide, blue-green-red, the symbol in its middle.
std::vector<std::uint8_t> SymbolRow(int Width, TSymbol Symbol)
{
    const auto Runs = Symbol == TSymbol::Jan
                          ? TestSupport::JanRuns(JanDigits, PixelsPerModule)
                          : TestSupport::Code39Runs(Code39Text, PixelsPerModule,
                                                    2 * PixelsPerModule, PixelsPerModule);
    const auto Symbolic = TestSupport::CellsOfRuns(Runs, 0);
    std::vector<std::uint8_t> Row(3 * static_cast<std::size_t>(Width), 255);
    const std::size_t Start = (Width - Symbolic.size()) / 2;
    for (std::size_t I = 0; I < Symbolic.size(); ++I)
        if (Symbolic[I])
            std::fill_n(Row.begin() + 3 * (Start + I), 3, 0);
    return Row;
}

std::string Expected(TSymbol Symbol)
{
    return Symbol == TSymbol::Jan ? JanDigits : Code39Text.substr(1, Code39Text.size() - 2);
}

void Ours(benchmark::State& State, TSymbol Symbol)
{
    const int Width = static_cast<int>(State.range(0));
    const auto Row = SymbolRow(Width, Symbol);
    TBarcodeData Cells;
    std::string Text, Message;
    const auto Read = [&] {
        SampleScanLine(Row.data(), 0, Width, Cells);
        Text.clear();
        const auto HighIndex = static_cast<std::int32_t>(Cells.size()) - 1;
        return Symbol == TSymbol::Jan ? ReadJan(Cells.data(), HighIndex, Text, Message)
                                      : ReadCode39(Cells.data(), HighIndex, Text, Message);
    };
    if (!Read() || Text != Expected(Symbol))
        State.SkipWithError(("not read: " + Message).c_str());
    for (auto _ : State)
        benchmark::DoNotOptimize(Read());
}

void Peer(benchmark::State& State, TSymbol Symbol)
{
    const int Width = static_cast<int>(State.range(0));
    const auto Row = SymbolRow(Width, Symbol);
    const ZXing::ImageView View(Row.data(), Width, 1, ZXing::ImageFormat::BGR);
    ZXing::DecodeHints Hints;
    Hints
        .setFormats(Symbol == TSymbol::Jan ? ZXing::BarcodeFormat::EAN13
                                           : ZXing::BarcodeFormat::Code39)
        .setTryHarder(false)
        .setTryRotate(false)
        .setTryDownscale(false)
        .setMinLineCount(1); // accept a symbol seen on one line, as this row is
    const auto Result = ZXing::ReadBarcode(View, Hints);
    if (!Result.isValid() || Result.text() != Expected(Symbol))
        State.SkipWithError("ZXing did not read the row");
    for (auto _ : State)
        benchmark::DoNotOptimize(ZXing::ReadBarcode(View, Hints));
}

void Floor(benchmark::State& State)
{
    const int Width = static_cast<int>(State.range(0));
    const auto Row = SymbolRow(Width, TSymbol::Jan);
    for (auto _ : State) {
        unsigned Sum = 0;
        for (int I = 0; I < Width; ++I)
            Sum += Row[3 * I] + Row[3 * I + 1] + Row[3 * I + 2];
        benchmark::DoNotOptimize(Sum);
    }
}

void Register()
{
    for (const auto& [Name, Symbol] :
         {std::pair{"Jan", TSymbol::Jan}, {"Code39", TSymbol::Code39}}) {
        benchmark::RegisterBenchmark((std::string("Ours/") + Name).c_str(), Ours, Symbol)
            ->Arg(1920)
            ->Arg(10922)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark((std::string("ZXing/") + Name).c_str(), Peer, Symbol)
            ->Arg(1920)
            ->Arg(10922)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark("Floor", Floor)
        ->Arg(1920)
        ->Arg(10922)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv)
{
    Register();
    std::vector<Bench::TRatio> Ratios;
    for (const char* Width : {"1920", "10922"})
        for (const char* Name : {"Jan", "Code39"}) {
            const std::string Suffix = std::string("/") + Width;
            Ratios.push_back({std::string("Ours/") + Name + Suffix, "Floor" + Suffix,
                              "times the floor loop; target <= 3 at 1920"});
            Ratios.push_back({std::string("ZXing/") + Name + Suffix,
                              std::string("Ours/") + Name + Suffix,
                              "times faster than ZXing-cpp; target >= 5 at 1920"});
        }
    return Bench::RunWithRatios(argc, argv, Ratios);
}
