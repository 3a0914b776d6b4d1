#include "reading/BarDirections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// A Width x Height picture of gray levels, row by row.
struct TGray : TBarDirections::TRows {
    std::int32_t Width, Height;
    std::vector<std::uint8_t> Levels;

    TGray(std::int32_t Width, std::int32_t Height, std::uint8_t Level = 255)
        : Width(Width), Height(Height), Levels(static_cast<std::size_t>(Width * Height), Level)
    {
    }
    std::uint8_t& At(std::int32_t X, std::int32_t Y)
    {
        return Levels[static_cast<std::size_t>(Y * Width + X)];
    }
    const std::uint8_t* Row(std::int32_t Y) override
    {
        return Levels.data() + static_cast<std::size_t>(Y * Width);
    }
};

// Bars of 1 to 4 modules of Module pixels, and spaces as wide, across the
// rectangle Left, Top, Right, Bottom, crossed squarely by lines at Degrees
// clockwise from the rows.
void DrawBars(TGray& Picture, double Degrees, double Module, std::int32_t Left, std::int32_t Top,
              std::int32_t Right, std::int32_t Bottom)
{
    const double Radians = Degrees * std::numbers::pi / 180;
    const double Cos = std::cos(Radians), Sin = std::sin(Radians);
    for (std::int32_t Y = Top; Y < Bottom; ++Y)
        for (std::int32_t X = Left; X < Right; ++X) {
            const double Along = (X * Cos + Y * Sin) / Module;
            // Elements of 1, 2, 3 and 4 modules in turn: a period of 20.
            const double Place = std::fmod(std::fmod(Along, 20) + 20, 20);
            const bool Dark = Place < 1 || (Place >= 3 && Place < 5) ||
                              (Place >= 9 && Place < 12) ||
                              (Place >= 16 && Place < 20 && Place < 17);
            Picture.At(X, Y) = Dark ? 30 : 220;
        }
}

TBarDirections Measured(TGray& Picture)
{
    TBarDirections Directions;
    Directions.Measure(Picture, Picture.Width, Picture.Height);
    return Directions;
}

// The rows measured are the rows a reader keeps: every one is asked for,
// once, in order, however many are sampled, and in pictures too small to
// tell anything.
TEST(BarDirections, AsksForEveryRowOnceInOrder)
{
    struct TCounted : TGray {
        using TGray::TGray;
        std::vector<std::int32_t> Asked;
        const std::uint8_t* Row(std::int32_t Y) override
        {
            Asked.push_back(Y);
            return TGray::Row(Y);
        }
    };
    for (const auto& [Width, Height] :
         {std::pair{300, 10}, {300, 17}, {300, 40}, {40, 40}, {300, 1}, {300, 2}}) {
        SCOPED_TRACE(std::to_string(Width) + " x " + std::to_string(Height));
        TCounted Picture(Width, Height);
        TBarDirections Directions;
        Directions.Measure(Picture, Width, Height);
        std::vector<std::int32_t> Every(static_cast<std::size_t>(Height));
        for (std::int32_t Y = 0; Y < Height; ++Y)
            Every[static_cast<std::size_t>(Y)] = Y;
        EXPECT_EQ(Picture.Asked, Every);
    }
}

TEST(BarDirections, BarsAreCrossedAlongTheWayTheyPoint)
{
    for (const int Degrees : {0, 30, 45, 52, 90, 120, 165, 172}) {
        SCOPED_TRACE(Degrees);
        TGray Picture(320, 240);
        DrawBars(Picture, Degrees, 2.5, 60, 50, 260, 190);
        const TBarDirections Directions = Measured(Picture);
        const int Nearest = (Degrees + TBarDirections::Step / 2) / TBarDirections::Step *
                            TBarDirections::Step % 180;
        for (int Angle = 0; Angle < 180; Angle += TBarDirections::Step) {
            // The step nearest their angle; where the bars end, a few tiles
            // point a little further off; far off, none.
            const int Apart = std::abs(Angle - Degrees) % 180;
            const int Off = std::min(Apart, 180 - Apart);
            if (Angle == Nearest) {
                EXPECT_TRUE(Directions.MayCross(Angle)) << Angle;
            } else if (Off >= 2 * TBarDirections::Step) {
                EXPECT_FALSE(Directions.MayCross(Angle)) << Angle;
            }
        }
    }
}

// A line is read where it may cross bars at its own angle: through them, or
// beside them within a tile; not through blank paper, nor across them at
// another angle.
TEST(BarDirections, LinesThatMayCrossBars)
{
    TGray Picture(480, 360);
    DrawBars(Picture, 30, 2.5, 160, 120, 320, 240);
    TBarDirections Directions;
    Directions.Measure(Picture, Picture.Width, Picture.Height);
    const double Cos = std::cos(std::numbers::pi / 6), Sin = std::sin(std::numbers::pi / 6);
    // Lines at 30 degrees through a point, 400 pixels long.
    const auto Through = [&](int Angle, double X, double Y) {
        const double Radians = Angle * std::numbers::pi / 180;
        const double Dx = 200 * std::cos(Radians), Dy = 200 * std::sin(Radians);
        return Directions.MayCrossOnLine(Angle, X - Dx, Y - Dy, X + Dx, Y + Dy);
    };
    EXPECT_TRUE(Through(30, 240, 180));
    EXPECT_TRUE(Through(35, 240, 180));
    EXPECT_TRUE(Through(30, 240 - 50 * Sin, 180 + 50 * Cos));    // nearer the edge
    EXPECT_FALSE(Through(30, 240 - 150 * Sin, 180 + 150 * Cos)); // beside the bars, far off
    EXPECT_FALSE(Through(120, 240, 180));                        // along the bars
    EXPECT_FALSE(Through(90, 240, 180));
    // Rows above and below the bars.
    EXPECT_FALSE(Directions.MayCrossOnLine(0, 0, 40, 480, 40));
    EXPECT_FALSE(Directions.MayCrossOnLine(30, 0, 340, 480, 340));
}

TEST(BarDirections, PicturesWithoutBarsLeaveEveryAngleOut)
{
    TGray Blank(320, 240);
    TGray Noise(320, 240);
    std::mt19937 Random(4);
    for (auto& Level : Noise.Levels)
        Level = static_cast<std::uint8_t>(Random() % 256);
    TGray Edge(320, 240);
    for (std::int32_t Y = 0; Y < Edge.Height; ++Y)
        for (std::int32_t X = 0; X < Edge.Width; ++X)
            Edge.At(X, Y) = X + Y / 2 < 200 ? 40 : 230;
    for (TGray* Picture : {&Blank, &Noise}) {
        const TBarDirections Directions = Measured(*Picture);
        for (int Angle = 0; Angle < 180; Angle += TBarDirections::Step)
            EXPECT_FALSE(Directions.MayCross(Angle)) << Angle;
        EXPECT_FALSE(Directions.AnyBarsOutside({}));
    }
    // A single edge, such as a label's border or the rim of a round shadow,
    // points one way at each place, but is no patch of bars.
    TGray Disc(480, 360);
    for (std::int32_t Y = 0; Y < Disc.Height; ++Y)
        for (std::int32_t X = 0; X < Disc.Width; ++X)
            Disc.At(X, Y) = std::hypot(X - 240, Y - 180) < 150 ? 40 : 230;
    EXPECT_FALSE(Measured(Edge).AnyBarsOutside({}));
    EXPECT_FALSE(Measured(Disc).AnyBarsOutside({}));

    // Too small a picture to tell leaves every angle in.
    TGray Small(40, 40);
    EXPECT_TRUE(Measured(Small).MayCross(45));
    EXPECT_FALSE(Measured(Small).AnyBarsOutside({}));
}

TEST(BarDirections, BarsOutsideThePlacesGivenAreASymbolNotYetRead)
{
    TGray Picture(480, 360);
    DrawBars(Picture, 0, 2, 40, 30, 240, 130);    // level, 100 rows high
    DrawBars(Picture, 30, 2, 200, 200, 440, 340); // at an angle, below
    const TBarDirections Directions = Measured(Picture);
    const TRect Level = {30, 20, 250, 140}, Angled = {190, 190, 450, 350};
    EXPECT_TRUE(Directions.AnyBarsOutside({}));
    EXPECT_TRUE(Directions.AnyBarsOutside(std::vector<TRect>{Level}));
    EXPECT_TRUE(Directions.AnyBarsOutside(std::vector<TRect>{Angled}));
    EXPECT_FALSE(Directions.AnyBarsOutside(std::vector<TRect>{Level, Angled}));

    // A line of text whose strokes lie along it (a row of '=' signs) has
    // edges both ways, pointing across the line, but is not as long that way
    // as a symbol is across its bars.
    TGray Text(480, 360);
    for (std::int32_t X = 40; X < 440; ++X)
        if (X % 12 < 9)
            for (const std::int32_t Y : {100, 101, 106, 107, 112, 113})
                Text.At(X, Y) = 20;
    const TBarDirections OfText = Measured(Text);
    EXPECT_FALSE(OfText.AnyBarsOutside({}));
    // Nor does it call for lines crossing its strokes.
    EXPECT_FALSE(OfText.MayCross(90));
}

} // namespace
