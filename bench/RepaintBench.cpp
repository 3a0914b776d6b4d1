// The repaint cycle of the real window, offscreen, with a 1,920 x 1,080 paint
// box, a picture as large and a selection across a symbol, beside the floor:
// one memcpy of a 1,920 x 1,080 x 3-byte frame.

#include "Ratios.h"

#include "select/ImageUtil.h"
#include "tests/support/SymbolEncoders.h"
#include "toolkit/Application.h"
#include "toolkit/PaintBox.h"
#include "toolkit/Picture.h"
#include "ui/Unit1.h"

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>

#include <cstring>
#include <memory>

namespace {

constexpr int Width = 1920, Height = 1080;

QImage PictureWithSymbol()
{
    QImage Picture(Width, Height, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    const auto Cells = TestSupport::CellsOfRuns(TestSupport::JanRuns("4006381333931", 3), 0);
    for (int Y = 400; Y < 700; ++Y)
        for (std::size_t X = 0; X < Cells.size(); ++X)
            if (Cells[X])
                Picture.setPixel(800 + static_cast<int>(X), Y, qRgb(0, 0, 0));
    return Picture;
}

void Repaint(benchmark::State& State)
{
    TMainForm Form;
    Form.resize(Width, Height + 73);
    Form.show();
    QGuiApplication::processEvents();
    if (Form.PaintBox1->size() != QSize(Width, Height))
        State.SkipWithError("the paint box did not take 1920 x 1080");
    Form.Image1->Picture.Assign(PictureWithSymbol());
    Form.PaintBox1->OnMouseDown(Form.PaintBox1, TMouseButton::mbLeft, {}, 700, 500);
    Form.PaintBox1->OnMouseUp(Form.PaintBox1, TMouseButton::mbLeft, {}, 1300, 600);
    if (Form.Edit1->text() != "4006381333931")
        State.SkipWithError("the selection did not read the symbol");
    for (auto _ : State)
        Form.PaintBox1->Repaint();
}

void FrameCopy(benchmark::State& State)
{
    const std::size_t Bytes = std::size_t{Width} * Height * 3;
    auto From = std::make_unique<std::uint8_t[]>(Bytes);
    auto To = std::make_unique<std::uint8_t[]>(Bytes);
    std::memset(From.get(), 255, Bytes);
    std::memset(To.get(), 0, Bytes);
    for (auto _ : State) {
        std::memcpy(To.get(), From.get(), Bytes);
        benchmark::DoNotOptimize(To.get());
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication Application(argc, argv);
    benchmark::RegisterBenchmark("Repaint/1920x1080", Repaint)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("FrameMemcpy/1920x1080", FrameCopy)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    return Bench::RunWithRatios(
        argc, argv,
        {{"Repaint/1920x1080", "FrameMemcpy/1920x1080", "times one frame memcpy; target <= 3"}});
}
