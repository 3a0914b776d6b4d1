/*
 * Tests a selection tool that hooks into a paint box's mouse handlers, by checking its rectangle,
 * its repaints and what it draws. TStep values describe mouse events and Send delivers them to the
 * widget, from where they reach the tool through the box's handler slots; the centre and drawing
 * tests call the tool's mouse methods directly. TShownPaintBox counts repaints and TRecorder logs
 * handler calls. A tool puts the box's handlers back when it is destroyed, so it must go before
 * its box, and the tests declare the box first.
 */
#include "ui/ImageUtil.h"
#include "base/Exception.h"
#include "tests/support/BitmapPixels.h"
#include "toolkit/Graphics.h"
#include "toolkit/PaintBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

using TestSupport::PixelAt;

// A shown paint box that counts its repaints.
struct TShownPaintBox {
    // Showing the window causes paints of its own, so the count goes back to zero once it is
    // exposed. The handler captures this, so the object must stay where it was made.
    TShownPaintBox()
    {
        Box.resize(200, 200);
        Box.OnPaint = [this](TObject*) { ++Repaints; };
        Box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Box));
        Repaints = 0;
    }
    TPaintBox Box;
    int Repaints = 0;
};

// Send uses these values as indexes into its Types table, so the two must keep the same order.
enum class TKind { Press, DoubleClick, Move, Release };

struct TStep {
    TKind Kind;
    QPoint At;
    Qt::MouseButton Button = Qt::LeftButton; // pressed or released; none for a move
    Qt::MouseButtons Held = Qt::LeftButton;  // held after the event
    Qt::KeyboardModifiers Keys = Qt::NoModifier;
};

// The button goes into Held too, since Qt counts it among the buttons held when it reports a
// press.
TStep Press(int X, int Y, Qt::MouseButton Button = Qt::LeftButton, Qt::KeyboardModifiers Keys = {})
{
    return {TKind::Press, {X, Y}, Button, Button, Keys};
}
TStep Move(int X, int Y, Qt::MouseButtons Held = Qt::LeftButton)
{
    return {TKind::Move, {X, Y}, Qt::NoButton, Held};
}
// Held is empty, since Qt no longer counts the released button among those held.
TStep Release(int X, int Y, Qt::MouseButton Button = Qt::LeftButton)
{
    return {TKind::Release, {X, Y}, Button, Qt::NoButton};
}

// Hands the event straight to the widget and returns when it has been handled. Nothing checks that
// the point lies inside, so a drag can end at (-20, 300) on a box of 200 by 200.
void Send(QWidget& Widget, const TStep& Step)
{
    static const QEvent::Type Types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                                         QEvent::MouseMove, QEvent::MouseButtonRelease};
    const QPointF Local(Step.At);
    QMouseEvent Event(Types[static_cast<int>(Step.Kind)], Local, Widget.mapToGlobal(Local),
                      Step.Button, Step.Held, Step.Keys);
    QApplication::sendEvent(&Widget, &Event);
}

// Rect and Selecting are the state expected after the last step; Repaints is the total over all
// the steps.
struct TDragCase {
    const char* Reason;
    std::vector<TStep> Steps;
    TRect Rect;
    int Repaints;
    bool Selecting;
};

// Until a press the rectangle is all -1 and moves are ignored. During a drag a move or a release
// repaints once, and a press or double click does not: the drag that a second press restarts has
// 3, from two moves and one release. The corners come out sorted, so going from (50, 90) to (10,
// 40) gives {10, 40, 50, 90}. A release ends the drag, but a move without a button does not.
const TDragCase DragCases[] = {
    {"no press: moves and releases change nothing",
     {Move(5, 5, {}), Release(9, 9)},
     {-1, -1, -1, -1},
     0,
     false},
    {"press alone does not repaint", {Press(20, 30)}, {20, 30, 20, 30}, 0, true},
    {"press and release at one point",
     {Press(20, 30), Release(20, 30)},
     {20, 30, 20, 30},
     1,
     false},
    {"down and right", {Press(10, 40), Move(30, 60), Release(50, 90)}, {10, 40, 50, 90}, 2, false},
    {"down and left", {Press(50, 40), Move(30, 60), Release(10, 90)}, {10, 40, 50, 90}, 2, false},
    {"up and left", {Press(50, 90), Move(30, 60), Release(10, 40)}, {10, 40, 50, 90}, 2, false},
    {"up and right", {Press(10, 90), Release(50, 40)}, {10, 40, 50, 90}, 1, false},
    {"ends outside the box, not clipped",
     {Press(30, 100), Move(-20, 300), Release(-20, 300)},
     {-20, 100, 30, 300},
     2,
     false},
    {"right button with Shift",
     {Press(10, 40, Qt::RightButton, Qt::ShiftModifier), Release(50, 90, Qt::RightButton)},
     {10, 40, 50, 90},
     1,
     false},
    {"middle button with Ctrl and Alt",
     {Press(10, 40, Qt::MiddleButton, Qt::ControlModifier | Qt::AltModifier),
      Release(50, 90, Qt::MiddleButton)},
     {10, 40, 50, 90},
     1,
     false},
    {"back button",
     {Press(10, 40, Qt::BackButton), Move(30, 60, Qt::BackButton), Release(50, 90, Qt::BackButton)},
     {10, 40, 50, 90},
     2,
     false},
    {"forward button",
     {Press(50, 90, Qt::ForwardButton), Release(10, 40, Qt::ForwardButton)},
     {10, 40, 50, 90},
     1,
     false},
    {"a second press restarts; moves after the release change nothing",
     {Press(10, 10), Move(50, 50), Press(100, 100, Qt::RightButton), Move(120, 130),
      Release(120, 130, Qt::RightButton), Move(150, 150, {}), Release(160, 160)},
     {100, 100, 120, 130},
     3,
     false},
    {"a release that never arrived: moves without a button go on",
     {Press(10, 10), Move(40, 20), Move(60, 70, {})},
     {10, 10, 60, 70},
     2,
     true},
    {"double click restarts at its point",
     {Press(10, 10), Release(10, 10), {TKind::DoubleClick, {12, 14}}, Release(30, 40)},
     {12, 14, 30, 40},
     2,
     false},
};

TEST(TImageSelect, DragsSetTheNormalisedRectangleAndRepaint)
{
    for (const auto& Case : DragCases) {
        SCOPED_TRACE(Case.Reason);
        // A new box and tool for each case, so that no rectangle, count or open drag carries over.
        TShownPaintBox Shown;
        TImageSelect Select(&Shown.Box);
        for (const auto& Step : Case.Steps)
            Send(Shown.Box, Step);
        EXPECT_EQ(Select.Rect(), Case.Rect);
        // No event loop runs between the steps, so the counts come out right if the tool repaints
        // at once, not if it schedules an update for later.
        EXPECT_EQ(Shown.Repaints, Case.Repaints);
        EXPECT_EQ(Select.Selecting(), Case.Selecting);
    }
}

// Records every call of the handlers it installs, with what the tool's
// rectangle was at that moment.
struct TRecorder {
    struct TCall {
        // 'D' for down, 'M' for move, 'U' for up.
        char Kind;
        TObject* Sender;
        TMouseButton Button;
        TShiftState Shift;
        std::int32_t X, Y;
        TRect RectSeen;
    };
    std::vector<TCall> Calls;
    // Seen reads the tool through this pointer, so it must be cleared when the tool is destroyed.
    // While it is null, calls are recorded with a default rectangle.
    const TImageSelect* Watched = nullptr;

    TRect Seen() const { return Watched ? Watched->Rect() : TRect{}; }
    // The handlers capture this, so the recorder must stay in place as long as the box may call
    // them.
    void Install(TPaintBox& Box)
    {
        Box.OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, std::int32_t X,
                                 std::int32_t Y) {
            Calls.push_back({'D', S, B, Sh, X, Y, Seen()});
        };
        Box.OnMouseMove = [this](TObject* S, TShiftState Sh, std::int32_t X, std::int32_t Y) {
            // A move has no button of its own; mbLeft just fills the field.
            Calls.push_back({'M', S, TMouseButton::mbLeft, Sh, X, Y, Seen()});
        };
        Box.OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, std::int32_t X,
                               std::int32_t Y) {
            Calls.push_back({'U', S, B, Sh, X, Y, Seen()});
        };
    }
};

TEST(TImageSelect, ChainsToTheHandlersItFoundAndPutsThemBack)
{
    TShownPaintBox Shown;
    TRecorder Recorder;
    // The recorder goes in before the tool is made, so that its handlers are the ones the tool
    // finds and saves.
    Recorder.Install(Shown.Box);
    auto Select = std::make_unique<TImageSelect>(&Shown.Box);
    Recorder.Watched = Select.get();

    Send(Shown.Box, Move(3, 4, {})); // idle: still chained
    Send(Shown.Box, Press(10, 20, Qt::RightButton, Qt::ShiftModifier));
    Send(Shown.Box, Move(30, 40, Qt::RightButton));
    Send(Shown.Box, Release(50, 60, Qt::RightButton));

    // Four calls, one for each event, with the idle move at index 0. ASSERT protects the indexing
    // below.
    ASSERT_EQ(Recorder.Calls.size(), 4u);
    const auto& Down = Recorder.Calls[1];
    EXPECT_EQ(Down.Kind, 'D');
    EXPECT_EQ(Down.Sender, &Shown.Box);
    EXPECT_EQ(Down.Button, TMouseButton::mbRight);
    EXPECT_EQ(Down.Shift, (TShiftState{TShiftState::ssShift, TShiftState::ssRight}));
    EXPECT_EQ(std::make_pair(Down.X, Down.Y), std::make_pair(10, 20));
    EXPECT_EQ(Down.RectSeen, (TRect{-1, -1, -1, -1})) << "the saved handler runs first";
    // Because the saved handler runs first, the move sees the rectangle the press left, and the
    // release sees the one the move left.
    EXPECT_EQ(Recorder.Calls[2].RectSeen, (TRect{10, 20, 10, 20}));
    EXPECT_EQ(std::make_pair(Recorder.Calls[2].X, Recorder.Calls[2].Y), std::make_pair(30, 40));
    EXPECT_EQ(Recorder.Calls[3].RectSeen, (TRect{10, 20, 30, 40}));
    EXPECT_EQ(Select->Rect(), (TRect{10, 20, 50, 60}));

    // Whatever the slots hold when the tool goes, the handlers it found come back.
    Shown.Box.OnMouseDown = nullptr;
    // One slot is emptied, one replaced and the third left alone, so that all three states are
    // tried.
    Shown.Box.OnMouseMove = [](TObject*, TShiftState, std::int32_t, std::int32_t) {};
    Select.reset();
    // Cleared before the next event, as Seen would otherwise read the destroyed tool.
    Recorder.Watched = nullptr;
    Recorder.Calls.clear();
    Send(Shown.Box, Press(1, 2));
    Send(Shown.Box, Move(3, 4));
    Send(Shown.Box, Release(5, 6));
    ASSERT_EQ(Recorder.Calls.size(), 3u);
    EXPECT_EQ(Recorder.Calls[0].Kind, 'D');
    EXPECT_EQ(Recorder.Calls[1].Kind, 'M');
    EXPECT_EQ(Recorder.Calls[2].Kind, 'U');
}

// A slot that was empty must come back empty, and not keep a handler that leads to a destroyed
// tool.
TEST(TImageSelect, ToolsWithoutSavedHandlersLeaveEmptySlots)
{
    TShownPaintBox Shown;
    {
        TImageSelect Select(&Shown.Box);
        EXPECT_TRUE(Shown.Box.OnMouseDown && Shown.Box.OnMouseMove && Shown.Box.OnMouseUp);
    }
    EXPECT_FALSE(Shown.Box.OnMouseDown || Shown.Box.OnMouseMove || Shown.Box.OnMouseUp);
}

// Second finds and saves the handlers of First, so one event reaches both. As each tool puts back
// what it found, they must go in reverse order: if First went first, Second would later put back
// handlers that lead to a destroyed tool.
TEST(TImageSelect, TwoToolsChainAndAreFreedLastFirst)
{
    TShownPaintBox Shown;
    auto First = std::make_unique<TImageSelect>(&Shown.Box);
    auto Second = std::make_unique<TImageSelect>(&Shown.Box);
    Send(Shown.Box, Press(10, 10));
    Send(Shown.Box, Release(20, 30));
    EXPECT_EQ(First->Rect(), (TRect{10, 10, 20, 30}));
    EXPECT_EQ(Second->Rect(), (TRect{10, 10, 20, 30}));
    EXPECT_EQ(Shown.Repaints, 2) << "each tool repaints on the release";

    Second.reset();
    Send(Shown.Box, Press(1, 1));
    Send(Shown.Box, Release(5, 5));
    EXPECT_EQ(First->Rect(), (TRect{1, 1, 5, 5}));
    First.reset();
    EXPECT_FALSE(Shown.Box.OnMouseDown);
}

// The expected values fit Top + (Bottom - Top) / 2 in integers, so it is half the height that
// rounds toward zero and not the centre. For -21 and -10 the height 11 halves to 5 and the centre
// is -16, while halving the sum -31 would give -15.
TEST(TImageSelect, CenterYRoundsTowardZeroAndDetectsOverflow)
{
    TPaintBox Box; // not shown: repaints do nothing
    TImageSelect Select(&Box);
    EXPECT_EQ(Select.CenterY(), -1) << "before any press";

    struct {
        std::int32_t Top, Bottom, Center;
    } const Cases[] = {
        {10, 20, 15},
        {10, 21, 15},
        {7, 7, 7},
        {-21, -10, -16},
        {-3, 0, -2},
        {INT_MIN, -1, -1073741825},
        {0, INT_MAX, INT_MAX / 2},
    };
    for (const auto& Case : Cases) {
        // Top is not greater than Bottom in these cases, so sorting the corners leaves them as
        // they are.
        Select.MouseDown(&Box, TMouseButton::mbLeft, {}, 0, Case.Top);
        Select.MouseUp(&Box, TMouseButton::mbLeft, {}, 0, Case.Bottom);
        EXPECT_EQ(Select.CenterY(), Case.Center) << Case.Top << ".." << Case.Bottom;
    }

    // The height is 1 + 2147483648 = 2147483649, which a signed 32-bit number cannot hold.
    Select.MouseDown(&Box, TMouseButton::mbLeft, {}, 0, INT_MIN);
    Select.MouseUp(&Box, TMouseButton::mbLeft, {}, 0, 1);
    try {
        Select.CenterY();
        ADD_FAILURE() << "Bottom - Top leaves the 32-bit range";
    } catch (const EIntOverflow& Error) {
        EXPECT_EQ(Error.Message(), "Integer overflow");
    }
}

// ---------------------------------------------------------------- drawing

const TColor Picture{0, 160, 0};

// The fill differs from the black and the red that the tool draws, so a drawn pixel can be told
// from an untouched one.
TBitmap PictureBitmap(int Width, int Height)
{
    TBitmap Bitmap;
    Bitmap.SetSize(Width, Height);
    Bitmap.Canvas().Brush.Color = Picture;
    Bitmap.Canvas().FillRect({0, 0, Width, Height});
    return Bitmap;
}

// Sets the rectangle by a press at its top left and a release at its bottom right, without Qt
// events, so the box need not be shown.
void Select(TImageSelect& Tool, TPaintBox& Box, TRect Rect)
{
    Tool.MouseDown(&Box, TMouseButton::mbLeft, {}, Rect.Left, Rect.Top);
    Tool.MouseUp(&Box, TMouseButton::mbLeft, {}, Rect.Right, Rect.Bottom);
}

TEST(TImageSelect, DrawSelectionDrawsADottedFrameAndTheRedMiddleRow)
{
    TPaintBox Box;
    TImageSelect Tool(&Box);
    // Right and bottom lie one past the frame, hence column 8 and row 6. The middle row is 2 + 5 /
    // 2 = 4.
    Select(Tool, Box, {2, 2, 9, 7}); // frame columns 2 and 8, rows 2 and 6; middle row 4
    TBitmap Bitmap = PictureBitmap(12, 10);
    // A style other than the one checked at the end, so that the check shows DrawSelection leaving
    // a solid pen behind.
    Bitmap.Canvas().Pen.Style = TPenStyle::psDot;
    Tool.DrawSelection(Bitmap.Canvas());

    for (int Y = 0; Y < 10; ++Y) {
        for (int X = 0; X < 12; ++X) {
            const bool OnFrame = (X >= 2 && X <= 8 && (Y == 2 || Y == 6)) ||
                                 (Y >= 2 && Y <= 6 && (X == 2 || X == 8));
            TColor Expected = Picture;
            // The red row is tested first because it covers the frame where they cross: (2, 4) and
            // (8, 4) have even sums and would be black dots otherwise.
            if (Y == 4 && X >= 2 && X <= 8)
                Expected = clRed;
            else if (OnFrame && (X + Y) % 2 == 0)
                Expected = clBlack;
            EXPECT_EQ(PixelAt(Bitmap, X, Y), Expected) << "pixel " << X << ", " << Y;
        }
    }
    EXPECT_EQ(Bitmap.Canvas().Pen.Style, TPenStyle::psSolid);
    EXPECT_EQ(Bitmap.Canvas().Pen.Color, clBlack);
    EXPECT_EQ(Bitmap.Canvas().Brush.Style, TBrushStyle::bsSolid);
    EXPECT_EQ(Bitmap.Canvas().Brush.Color, Picture) << "the brush colour is not changed";
}

TEST(TImageSelect, DrawSelectionClipsToTheCanvas)
{
    TPaintBox Box;
    TImageSelect Tool(&Box);
    TBitmap Untouched = PictureBitmap(8, 8);
    TBitmap Bitmap = PictureBitmap(8, 8);
    Tool.DrawSelection(Bitmap.Canvas());
    EXPECT_EQ(Bitmap.Image(), Untouched.Image()) << "the initial rectangle draws nothing inside";

    // The middle row is -3 + 33 / 2 = 13, below the 8 rows of the bitmap, and the top, bottom and
    // left edges fall outside too. In column 3 the dots land on the odd rows, where X + Y is even.
    Select(Tool, Box, {-5, -3, 4, 30}); // only the right edge (column 3) and the middle row 13
    Tool.DrawSelection(Bitmap.Canvas());
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X)
            EXPECT_EQ(PixelAt(Bitmap, X, Y), X == 3 && (X + Y) % 2 == 0 ? clBlack : Picture)
                << X << ", " << Y;
}

} // namespace
