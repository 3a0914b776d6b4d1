#include "tests/support/MainFormFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SymbolEncoders.h"
#include "toolkit/PaintBox.h"
#include "toolkit/Picture.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace TestSupport;

constexpr int Width = 1920, Height = 1080;
constexpr int SymbolTop = 400, SymbolBottom = 700, SymbolLeft = 800;

long ResidentBytes()
{
    QFile Status("/proc/self/statm");
    if (!Status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> Fields = Status.readAll().split(' ');
    return Fields.size() > 1 ? Fields[1].toLong() * sysconf(_SC_PAGESIZE) : -1;
}

QImage PictureWithSymbol()
{
    QImage Picture(Width, Height, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    const auto Cells = CellsOfRuns(JanRuns("4006381333931", 3), 0);
    for (int Y = SymbolTop; Y < SymbolBottom; ++Y)
        for (std::size_t X = 0; X < Cells.size(); ++X)
            if (Cells[X])
                Picture.setPixel(SymbolLeft + static_cast<int>(X), Y, qRgb(0, 0, 0));
    return Picture;
}

// How the window reads, and where the drag starts: exact reading takes the
// middle row, which alternates between the symbol and the white above it;
// tolerant reading reads every row of the selection, which alternately takes
// in the symbol and lies wholly above it. The view shows the picture at Zoom;
// the drag's points are the same picture pixels whatever the zoom.
struct TDragMode {
    const char* Name;
    bool Tolerant;
    int PressY;
    double Zoom = 1;
};

void PrintTo(const TDragMode& Mode, std::ostream* Out)
{
    *Out << Mode.Name;
}

class LongDrag : public TMainFormFixture, public testing::WithParamInterface<TDragMode> {};

INSTANTIATE_TEST_SUITE_P(Modes, LongDrag,
                         testing::Values(TDragMode{"Exact", false, 520},
                                         TDragMode{"Tolerant", true, 380},
                                         TDragMode{"TolerantAtHalf", true, 380, 0.5},
                                         TDragMode{"TolerantAt300", true, 380, 3}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// One drag of many moves over a full-HD picture, at 100 %, at half size and
// at 300 %: every move repaints and decodes, the result follows the
// rectangle, and memory does not grow.
// SOAK_MOVES sets the number of moves (100,000 by default).
TEST_P(LongDrag, ResultFollowsAndMemoryStaysFlat)
{
    const int Moves = qEnvironmentVariableIsSet("SOAK_MOVES")
                          ? qEnvironmentVariableIntValue("SOAK_MOVES")
                          : 100000;
    Form.resize(Width, Height + 73 + Form.StatusLine->height());
    QGuiApplication::processEvents();
    ASSERT_EQ(Form.PaintBox1->size(), QSize(Width, Height));
    Paste(PictureWithSymbol());
    Form.CheckBox1->setChecked(GetParam().Tolerant);
    if (GetParam().Zoom != 1)
        Form.ZoomAbout(GetParam().Zoom, {0, 0});
    ASSERT_EQ(Form.View().Zoom, GetParam().Zoom);
    // A point of the picture, where the view shows it.
    const auto At = [this](int X, int Y) {
        return QPoint(Form.View().ViewX(X), Form.View().ViewY(Y));
    };

    SendMouse(QEvent::MouseButtonPress, At(700, GetParam().PressY), Qt::LeftButton);
    long AfterWarmUp = 0;
    for (int Move = 1; Move <= Moves; ++Move) {
        // The middle row alternates between the symbol and the white above it.
        const bool OnSymbol = Move % 2 == 0;
        const int Bottom = OnSymbol ? 560 + Move % 100 : 10 + Move % 50;
        SendMouse(QEvent::MouseMove, At(1300 + Move % 200, Bottom), Qt::LeftButton);
        ASSERT_EQ(Result(), OnSymbol ? "4006381333931" : "バーコードデータではありません。")
            << "move " << Move;
        if (Move == std::min(1000, Moves))
            AfterWarmUp = ResidentBytes();
    }
    SendMouse(QEvent::MouseButtonRelease, At(1300, 600), Qt::NoButton);
    EXPECT_EQ(Result(), "4006381333931");

#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine, so resident memory
    // grows by design; its leak checker covers this build instead.
    return;
#endif
    const long Growth = ResidentBytes() - AfterWarmUp;
    RecordProperty("ResidentGrowthBytes", static_cast<int>(Growth));
    EXPECT_LT(Growth, 4 * 1024 * 1024) << "resident memory grew by " << Growth << " bytes";
}

} // namespace
