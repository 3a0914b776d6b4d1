// The repaint cycle of the real window, offscreen, with a 1,920 x 1,080 paint
// box, a picture as large and a selection across a symbol, beside the floor:
// one memcpy of a 1,920 x 1,080 x 3-byte frame. And a photograph-like picture
// as large with a selection covering it, read tolerantly beside exactly; and a
// 12-megapixel photograph fitted in the area, read tolerantly, and zoomed.

#include "Ratios.h"

#include "tests/support/PhotographLike.h"
#include "tests/support/SymbolEncoders.h"
#include "toolkit/Application.h"
#include "toolkit/PaintBox.h"
#include "toolkit/Picture.h"
#include "ui/ImageUtil.h"
#include "ui/PictureView.h"
#include "ui/Unit1.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstring>
#include <memory>

namespace {

constexpr int Width = 1920, Height = 1080;

const QString Digits = "4006381333931";

// A white picture of Size with the symbol's bars from (Left, Top) to Bottom, at
// Module pixels a module.
QImage PictureWithSymbol(QSize Size, int Left, int Top, int Bottom, int Module)
{
    QImage Picture(Size, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    const auto Cells =
        TestSupport::CellsOfRuns(TestSupport::JanRuns(Digits.toStdString(), Module), 0);
    for (int Y = Top; Y < Bottom; ++Y)
        for (std::size_t X = 0; X < Cells.size(); ++X)
            if (Cells[X])
                Picture.setPixel(Left + static_cast<int>(X), Y, qRgb(0, 0, 0));
    return Picture;
}

// The window at full HD with Picture pasted, Selection dragged and the reading
// chosen; null, with the benchmark skipped, when the symbol does not read.
std::unique_ptr<TMainForm> WindowReading(benchmark::State& State, const QImage& Picture,
                                         const QRect& Selection, bool Tolerant, bool AsCode39,
                                         const QString& Expected)
{
    auto Form = std::make_unique<TMainForm>();
    Form->resize(Width, Height + 73 + Form->StatusLine->height());
    Form->show();
    QGuiApplication::processEvents();
    if (Form->PaintBox1->size() != QSize(Width, Height))
        State.SkipWithError("the paint box did not take 1920 x 1080");
    Form->CheckBox1->setChecked(Tolerant);
    Form->RadioButton1->setChecked(AsCode39);
    Form->RadioButton2->setChecked(!AsCode39);
    Form->Image1->Picture.Assign(Picture);
    Form->PaintBox1->OnMouseDown(Form->PaintBox1, TMouseButton::mbLeft, {}, Selection.left(),
                                 Selection.top());
    Form->PaintBox1->OnMouseUp(Form->PaintBox1, TMouseButton::mbLeft, {}, Selection.right() + 1,
                               Selection.bottom() + 1);
    if ((Form->Edit1->text() == Digits) != (Expected == Digits))
        State.SkipWithError(("the selection read " + Form->Edit1->text()).toStdString().c_str());
    return Form;
}

void Repaint(benchmark::State& State)
{
    const auto Form =
        WindowReading(State, PictureWithSymbol({Width, Height}, 800, 400, 700, 3),
                      QRect(QPoint(700, 500), QPoint(1299, 599)), false, false, Digits);
    for (auto _ : State)
        Form->PaintBox1->Repaint();
}

// A photograph-like picture of the whole paint box: the symbol at 3 pixels a
// module in the middle, scaled by 1.3, blurred and grey; the selection covers it.
const QImage& Photograph()
{
    static const QImage Picture = TestSupport::PhotographLike(
        PictureWithSymbol({Width * 10 / 13, Height * 10 / 13}, 600, 250, 550, 3));
    return Picture;
}

// Exact reading does not read the photograph, nor does any reading as CODE39
// (the worst case of tolerant reading: every row it reads, in every way);
// what is measured is the same repaint.
template <bool Tolerant, bool AsCode39 = false> void RepaintPhotograph(benchmark::State& State)
{
    const auto Form = WindowReading(State, Photograph(), QRect(0, 0, Width, Height), Tolerant,
                                    AsCode39, Tolerant && !AsCode39 ? Digits : QString());
    for (auto _ : State)
        Form->PaintBox1->Repaint();
}

// A 12-megapixel photograph-like picture (4,000 x 3,000 after the scaling by
// 1.3), the symbol in its lower right, fitted in the 1,920 x 1,080 area.
const QImage& LargePhotograph()
{
    static const QImage Picture = TestSupport::PhotographLike(
        PictureWithSymbol({4000 * 10 / 13, 3000 * 10 / 13}, 2300, 1800, 2100, 3));
    return Picture;
}

// The window with the large photograph fitted, tolerant reading chosen and a
// selection over the symbol, dragged through the view.
std::unique_ptr<TMainForm> WindowFitted(benchmark::State& State)
{
    auto Form = WindowReading(State, QImage(8, 8, QImage::Format_RGB32), QRect(0, 0, 1, 1), true,
                              false, QString());
    Form->Image1->Picture.Assign(LargePhotograph());
    Form->ZoomToFit();
    const TPictureView& View = Form->View();
    // The symbol's bars, from the picture's own pixels: 1.3 times where they
    // were drawn.
    const QRect Symbol(QPoint(2300 * 13 / 10 - 60, 1800 * 13 / 10 + 40),
                       QPoint(2700 * 13 / 10 + 60, 2100 * 13 / 10 - 40));
    Form->PaintBox1->OnMouseDown(Form->PaintBox1, TMouseButton::mbLeft, {},
                                 View.ViewX(Symbol.left()), View.ViewY(Symbol.top()));
    Form->PaintBox1->OnMouseUp(Form->PaintBox1, TMouseButton::mbLeft, {},
                               View.ViewX(Symbol.right()), View.ViewY(Symbol.bottom()));
    if (Form->Edit1->text() != Digits)
        State.SkipWithError(
            ("the fitted selection read " + Form->Edit1->text()).toStdString().c_str());
    return Form;
}

void RepaintFitted(benchmark::State& State)
{
    const auto Form = WindowFitted(State);
    for (auto _ : State)
        Form->PaintBox1->Repaint();
}

// Wheel-zoom steps about the middle of the area, in and out in turn: each
// maps the view anew and repaints, reading the selection tolerantly. From the
// fitted view each step also shows or hides the scroll bars, which resizes
// the picture area; between two zoomed views the bars stay.
template <int Steps> void WheelZoomStep(benchmark::State& State)
{
    const auto Form = WindowFitted(State);
    const QPoint Middle(Width / 2, Height / 2);
    const double Fitted = Form->View().Zoom;
    const double From = Steps == 0 ? Fitted : SteppedZoom(Fitted, Steps);
    const double To = SteppedZoom(From, +1);
    bool In = true;
    for (auto _ : State) {
        Form->ZoomAbout(In ? To : From, Middle);
        In = !In;
    }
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
    benchmark::RegisterBenchmark("Repaint/Photograph/Exact", RepaintPhotograph<false>)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("Repaint/Photograph/Tolerant", RepaintPhotograph<true>)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("Repaint/Photograph/TolerantUnread", RepaintPhotograph<true, true>)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("Repaint/12MP/FittedTolerant", RepaintFitted)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("Repaint/12MP/WheelZoomStep", WheelZoomStep<0>)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("Repaint/12MP/WheelZoomStepZoomed", WheelZoomStep<1>)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("FrameMemcpy/1920x1080", FrameCopy)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    return Bench::RunWithRatios(
        argc, argv,
        {{"Repaint/1920x1080", "FrameMemcpy/1920x1080", "times one frame memcpy; target <= 3"},
         {"Repaint/Photograph/Tolerant", "Repaint/Photograph/Exact",
          "tolerant over exact repaint; target <= 4"},
         {"Repaint/Photograph/TolerantUnread", "Repaint/Photograph/Exact",
          "tolerant reading nothing over exact repaint"},
         {"Repaint/12MP/FittedTolerant", "Repaint/1920x1080",
          "a 12-megapixel photograph fitted, read tolerantly, over the exact repaint at 100 %; "
          "target <= 4"},
         {"Repaint/12MP/WheelZoomStep", "Repaint/1920x1080",
          "a wheel-zoom step from the fitted view, the scroll bars shown or hidden, over the "
          "exact repaint at 100 %; target <= 4"},
         {"Repaint/12MP/WheelZoomStepZoomed", "Repaint/1920x1080",
          "a wheel-zoom step between zoomed views over the exact repaint at 100 %; target <= 4"}});
}
