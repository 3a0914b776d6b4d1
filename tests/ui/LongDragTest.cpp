#include "tests/support/MainFormFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SymbolEncoders.h"
#include "toolkit/PaintBox.h"
#include "toolkit/Picture.h"

#include <QFile>
#include <QGuiApplication>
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

using LongDrag = TMainFormFixture;

// One drag of many moves over a full-HD picture: every move repaints and
// decodes, the result follows the rectangle, and memory does not grow.
// SOAK_MOVES sets the number of moves (100,000 by default).
TEST_F(LongDrag, ResultFollowsAndMemoryStaysFlat)
{
    const int Moves = qEnvironmentVariableIsSet("SOAK_MOVES")
                          ? qEnvironmentVariableIntValue("SOAK_MOVES")
                          : 100000;
    Form.resize(Width, Height + 73);
    QGuiApplication::processEvents();
    ASSERT_EQ(Form.PaintBox1->size(), QSize(Width, Height));
    Paste(PictureWithSymbol());

    SendMouse(QEvent::MouseButtonPress, {700, 520}, Qt::LeftButton);
    long AfterWarmUp = 0;
    for (int Move = 1; Move <= Moves; ++Move) {
        // The middle row alternates between the symbol and the white above it.
        const bool OnSymbol = Move % 2 == 0;
        const int Bottom = OnSymbol ? 560 + Move % 100 : 10 + Move % 50;
        SendMouse(QEvent::MouseMove, {1300 + Move % 200, Bottom}, Qt::LeftButton);
        ASSERT_EQ(Result(), OnSymbol ? "4006381333931" : "バーコードデータではありません。")
            << "move " << Move;
        if (Move == std::min(1000, Moves))
            AfterWarmUp = ResidentBytes();
    }
    SendMouse(QEvent::MouseButtonRelease, {1300, 600}, Qt::NoButton);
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
