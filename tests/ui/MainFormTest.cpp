#include "ui/Unit1.h"

#include "tests/support/MainFormFixture.h"
#include "tests/support/PhotographLike.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ZintPictures.h"
#include "toolkit/Application.h"
#include "toolkit/PaintBox.h"
#include "toolkit/Picture.h"
#include "ui/ImageUtil.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/resource.h>
#include <thread>

#include <functional>
#include <map>
#include <utility>

namespace {

using namespace TestSupport;

const QString Digits = "4006381333931";
const QString NotBarcodeData = "バーコードデータではありません。";

QImage EanPicture()
{
    return ZintPicture({"-b", "EANX", "-d", Digits.left(12), "--notext", "--scale", ZintScale(2)},
                       "window-ean.bmp");
}

// The rows of Shown on which a tolerant read marked its symbol, each with the
// first and the last column marked.
std::map<int, std::pair<int, int>> MarkedRows(const QImage& Shown)
{
    std::map<int, std::pair<int, int>> Rows;
    for (int Y = 0; Y < Shown.height(); ++Y)
        for (int X = 0; X < Shown.width(); ++X)
            if (Shown.pixelColor(X, Y) == QColor(0, 255, 0)) {
                const auto [Row, Added] = Rows.try_emplace(Y, X, X);
                Row->second.second = X;
            }
    return Rows;
}

using MainFormTest = TMainFormFixture;

TEST_F(MainFormTest, StartsAsDesigned)
{
    EXPECT_EQ(Form.windowTitle(), "MainForm");
    // The status line under the picture area adds its height; nothing else
    // moves.
    EXPECT_EQ(Form.size(), QSize(407, 297 + Form.StatusLine->height()));
    EXPECT_EQ(Form.StatusLine->geometry().top(), 297);
    EXPECT_EQ(Form.Panel1->geometry(), QRect(0, 0, 407, 73));
    EXPECT_EQ(Form.BitBtn1->geometry(), QRect(8, 8, 193, 25));
    EXPECT_EQ(Form.BitBtn2->geometry(), QRect(208, 8, 193, 25));
    EXPECT_EQ(Form.Edit1->geometry(), QRect(208, 40, 193, 21));
    EXPECT_EQ(Form.CheckBox1->geometry(), QRect(136, 40, 65, 17));
    EXPECT_EQ(Form.CheckBox1->text(), "補正");
    EXPECT_FALSE(Form.CheckBox1->isChecked());
    EXPECT_TRUE(Form.CheckBox1->toolTip().contains("写真"))
        << Form.CheckBox1->toolTip().toStdString();
    EXPECT_EQ(Form.PaintBox1->size(), QSize(407, 224));
    EXPECT_FALSE(Form.ScrollBarH->isVisible());
    EXPECT_FALSE(Form.ScrollBarV->isVisible());
    EXPECT_EQ(Form.BitBtn1->text(), "クリップボードから貼り付ける");
    EXPECT_EQ(Form.BitBtn2->text(), "ファイルから読み込む");
    EXPECT_EQ(Form.RadioButton1->text(), "CODE39");
    EXPECT_EQ(Form.RadioButton2->text(), "JAN");
    EXPECT_TRUE(Form.RadioButton2->isChecked());
    EXPECT_FALSE(Form.RadioButton1->isChecked());
    EXPECT_EQ(Result(), "Edit1");
    EXPECT_FALSE(Form.Edit1->isReadOnly());
    EXPECT_FALSE(Form.Image1->isVisible());
    EXPECT_TRUE(Form.PaintBox1->Opaque());
    const QString Face = QFontInfo(Form.BitBtn1->font()).family();
    EXPECT_TRUE(WindowFontFamilies().contains(Face, Qt::CaseInsensitive)) << Face.toStdString();
    EXPECT_EQ(QFontInfo(Form.font()).pixelSize(), 13);

    const QImage Area = Shown();
    for (int Y = 0; Y < Area.height(); Y += 7)
        for (int X = 0; X < Area.width(); X += 7)
            ASSERT_EQ(Area.pixelColor(X, Y), QColor(Qt::white)) << X << ", " << Y;
}

// Desktop habits: a file named on the command line opens as the dialog's
// choice does, Ctrl+Q closes the window, and Qt's own dialogs speak Japanese.
TEST_F(MainFormTest, DesktopHabits)
{
    EanPicture();
    Form.OpenPictureFile(PicturePath("window-ean.bmp").toStdString());
    Drag({0, 50}, {300, 50});
    EXPECT_EQ(Result(), Digits);

    Form.OpenPictureFile(PicturePath("window-missing.bmp").toStdString());
    EXPECT_TRUE(CloseNextMessage().contains("window-missing.bmp"));
    EXPECT_EQ(Result(), Digits) << "an unreadable file changes nothing";

    QDialogButtonBox Buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_TRUE(Buttons.button(QDialogButtonBox::Cancel)->text().contains("キャンセル"))
        << Buttons.button(QDialogButtonBox::Cancel)->text().toStdString();

    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    Form.RadioButton2->setFocus();
    ASSERT_TRUE(Form.isVisible());
    QTest::keyClick(Form.RadioButton2, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Form.isVisible());
}

// The result box grows with the window, from its place, so that a long
// message shows whole; at the first width it is as designed.
TEST_F(MainFormTest, TheResultBoxGrowsWithTheWindow)
{
    for (const auto& [Width, BoxWidth] :
         {std::pair{1000, 786}, std::pair{300, 193}, std::pair{407, 193}, std::pair{600, 386}}) {
        SCOPED_TRACE(Width);
        Form.resize(Width, 297);
        QGuiApplication::processEvents();
        EXPECT_EQ(Form.Edit1->geometry(), QRect(208, 40, BoxWidth, 21));
    }
}

TEST_F(MainFormTest, PastedPictureDecodesWhereTheSelectionLies)
{
    const QImage Picture = EanPicture(); // 226 x 110 pixels
    ASSERT_FALSE(Picture.isNull());
    Paste(Picture);
    EXPECT_EQ(Result(), "Edit1") << "no selection yet: nothing decoded";

    struct {
        const char* Reason;
        QPoint From, To;
        QString Expected; // empty: Edit1 unchanged
    } const Cases[] = {
        {"across the symbol", {0, 40}, {300, 60}, Digits},
        {"from the right, upwards", {300, 70}, {0, 30}, Digits},
        {"past the left edge", {-60, 50}, {300, 50}, Digits},
        {"past the right edge", {0, 50}, {2000, 50}, Digits},
        {"middle row above the area", {0, -40}, {300, -10}, ""},
        {"middle row below the area", {0, 230}, {300, 260}, ""},
        {"press and release at one point", {50, 50}, {50, 50}, ""},
        {"wholly right of the area", {500, 50}, {600, 50}, ""},
        {"white below the picture", {0, 150}, {400, 150}, NotBarcodeData},
        {"half the symbol", {0, 50}, {100, 50}, "JANではありません。"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reason);
        Form.Edit1->setText("before");
        Drag(Case.From, Case.To);
        EXPECT_EQ(Result(), Case.Expected.isEmpty() ? "before" : Case.Expected);
    }
}

TEST_F(MainFormTest, SymbologyTakesEffectAtTheNextRepaint)
{
    Paste(EanPicture());
    Drag({0, 50}, {300, 50});
    ASSERT_EQ(Result(), Digits);
    QTest::mouseClick(Form.RadioButton1, Qt::LeftButton);
    EXPECT_TRUE(Form.RadioButton1->isChecked());
    EXPECT_FALSE(Form.RadioButton2->isChecked());
    QTest::qWait(20);
    EXPECT_EQ(Result(), Digits) << "choosing alone neither repaints nor decodes";
    Drag({0, 50}, {300, 50});
    EXPECT_EQ(Result(), "太線が細線に比べて充分な太さがありません。");
}

TEST_F(MainFormTest, TabVisitsEachControlOnceAndTheGroupAtItsCheckedButton)
{
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    Form.BitBtn1->setFocus();
    const auto Tab = [&](Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Modifiers);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(Tab(), Form.BitBtn2);
    EXPECT_EQ(Tab(), Form.RadioButton2) << "JAN, checked at start";
    EXPECT_EQ(Tab(), Form.CheckBox1);
    EXPECT_EQ(Tab(), Form.Edit1);
    EXPECT_EQ(Tab(Qt::ShiftModifier), Form.CheckBox1);
    QTest::keyClick(Form.CheckBox1, Qt::Key_Space);
    EXPECT_TRUE(Form.CheckBox1->isChecked());
    EXPECT_EQ(Tab(Qt::ShiftModifier), Form.RadioButton2);

    // The arrow keys move within the group, laid out in a row, and check the
    // button they reach.
    QTest::keyClick(Form.RadioButton2, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), Form.RadioButton1);
    EXPECT_TRUE(Form.RadioButton1->isChecked());
    EXPECT_EQ(Tab(), Form.CheckBox1);
    EXPECT_EQ(Tab(Qt::ShiftModifier), Form.RadioButton1) << "now the checked one";
    EXPECT_EQ(Tab(Qt::ShiftModifier), Form.BitBtn2);
    Form.RadioButton1->setFocus();
    QTest::keyClick(Form.RadioButton1, Qt::Key_Right);
    EXPECT_TRUE(Form.RadioButton2->isChecked());
}

TEST_F(MainFormTest, TolerantReadingReadsAPhotographAndMarksWhere)
{
    // 226 x 110 pixels at 2 pixels a module, made 294 x 143, blurred and grey.
    const QImage Photograph = PhotographLike(EanPicture());
    Paste(Photograph);
    const QPoint From{0, 10}, To{400, 131}; // middle row 70
    Drag(From, To);
    const QString ExactMessage = Result();
    EXPECT_NE(ExactMessage, Digits);
    const QImage ExactShown = Shown();
    EXPECT_TRUE(MarkedRows(ExactShown).empty());

    QTest::mouseClick(Form.CheckBox1, Qt::LeftButton);
    ASSERT_TRUE(Form.CheckBox1->isChecked());
    QTest::qWait(20);
    EXPECT_EQ(Result(), ExactMessage) << "checking alone neither repaints nor decodes";
    Drag(From, To);
    EXPECT_EQ(Result(), Digits);
    const QImage Shown = this->Shown();
    const auto Marked = MarkedRows(Shown);
    ASSERT_GE(Marked.size(), 2u) << "two rows agreed";
    EXPECT_TRUE(Marked.contains(70)) << "the middle row is read first";
    for (const auto& [Row, Columns] : Marked) {
        SCOPED_TRACE(Row);
        EXPECT_NEAR(Columns.second - Columns.first + 1, 95 * 2 * 1.3, 4) << "the symbol's span";
        EXPECT_GE(Columns.first, 0);
        EXPECT_LT(Columns.second, Photograph.width());
    }
    // The rest of the overlay is drawn as before.
    EXPECT_EQ(Shown.pixelColor(2, 70), QColor(Qt::red)) << "the middle line, left of the symbol";
    EXPECT_EQ(Shown.pixelColor(0, 10), QColor(Qt::black)) << "the frame";

    // A selection that cuts the quiet zone before the symbol (columns 0 to 28)
    // is told so, where the exact reading of the middle row only saw no JAN.
    Drag({25, 10}, To);
    EXPECT_EQ(Result(), "レフトクワイエットゾーンが足りません。");
    EXPECT_TRUE(MarkedRows(this->Shown()).empty());

    // With nothing to start on, the exact reading's message, and nothing marked.
    Drag({0, 180}, {400, 200});
    EXPECT_EQ(Result(), NotBarcodeData);
    EXPECT_TRUE(MarkedRows(this->Shown()).empty());

    QTest::mouseClick(Form.CheckBox1, Qt::LeftButton);
    Drag(From, To);
    EXPECT_EQ(Result(), ExactMessage);
    EXPECT_EQ(this->Shown(), ExactShown) << "exact reading again, bit for bit";
}

// A symbol zint draws at 2 pixels a module, without its digits.
QImage SymbolPicture(const QStringList& Zint, const QString& Name)
{
    return ZintPicture(QStringList(Zint) << "--notext"
                                         << "--scale" << ZintScale(2),
                       Name);
}

// The result box's tooltip tells what the digits of the JAN text it shows
// mean, whichever reading read it; over anything else it is empty.
TEST_F(MainFormTest, TheResultBoxTooltipTellsWhatAJanTextMeans)
{
    const QImage Isbn = SymbolPicture({"-b", "EANX", "-d", "978487234888"}, "window-isbn.bmp");
    const QImage Japan = SymbolPicture({"-b", "EANX", "-d", "490123456789"}, "window-japan.bmp");
    const QImage Price =
        PhotographLike(SymbolPicture({"-b", "EANX", "-d", "192008104500"}, "window-price.bmp"));
    const QImage UpcE = SymbolPicture({"-b", "UPCE", "-d", "123456"}, "window-upce.bmp");
    const QImage Code39 = SymbolPicture({"-b", "CODE39", "-d", "TIP-39"}, "window-code39.bmp");
    struct {
        const char* Reason;
        const QImage& Picture;
        bool Code39, Tolerant;
        QPoint From, To;
        QString Text, ToolTip; // "before": both left as they were
    } const Cases[] = {
        {"a book's ISBN, read exactly",
         Isbn,
         false,
         false,
         {0, 50},
         {400, 50},
         "9784872348880",
         "プレフィックス 978: 書籍 (ISBN)\nISBN-10: 4-87234-888-5"},
        {"white below it: a message", Isbn, false, false, {0, 150}, {400, 150}, NotBarcodeData, ""},
        {"nothing to scan", Isbn, false, false, {500, 50}, {600, 50}, "before", "before"},
        {"Japan's prefix, no more",
         Japan,
         false,
         false,
         {0, 50},
         {400, 50},
         "4901234567894",
         "プレフィックス 49: 日本"},
        {"a book's price, read tolerantly from a photograph",
         Price,
         false,
         true,
         {0, 10},
         {400, 131},
         "1920081045006",
         "プレフィックス 192: 日本の書籍の分類と価格\n分類: C0081\n本体価格: ¥4,500"},
        {"the photograph cut at its quiet zone: a message",
         Price,
         false,
         true,
         {25, 10},
         {400, 131},
         "レフトクワイエットゾーンが足りません。",
         ""},
        // As an EAN-13 the eight digits would be unknown, as an EAN-8 in store.
        {"a UPC-E, by the kind the tolerant read found",
         UpcE,
         false,
         true,
         {0, 40},
         {400, 60},
         "01234565",
         "プレフィックス 0: UPC-A / 米国・カナダ"},
        {"CODE39, read exactly", Code39, true, false, {0, 50}, {400, 50}, "TIP-39", ""},
        {"CODE39, read tolerantly", Code39, true, true, {0, 40}, {400, 60}, "TIP-39", ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reason);
        Form.CheckBox1->setChecked(Case.Tolerant);
        (Case.Code39 ? Form.RadioButton1 : Form.RadioButton2)->setChecked(true);
        Paste(Case.Picture);
        Form.Edit1->setText("before");
        Form.Edit1->setToolTip("before");
        Drag(Case.From, Case.To);
        EXPECT_EQ(Result(), Case.Text);
        EXPECT_EQ(Form.Edit1->toolTip(), Case.ToolTip);
    }
}

// Read whole, the picture's first symbol is shown with its meaning; a text
// typed over it is no longer the one read, and loses it.
TEST_F(MainFormTest, TheWholePictureReadShowsItsFirstSymbolsMeaning)
{
    QImage Book(400, 220, QImage::Format_RGB32);
    Book.fill(Qt::white);
    QPainter Painter(&Book);
    Painter.drawImage(0, 0, SymbolPicture({"-b", "EANX", "-d", "978487234888"}, "window-isbn.bmp"));
    Painter.drawImage(0, 110,
                      SymbolPicture({"-b", "EANX", "-d", "192008104500"}, "window-price.bmp"));
    Painter.end();
    Form.CheckBox1->setChecked(true);
    Paste(Book);
    ASSERT_TRUE(Form.WholeRead());
    EXPECT_EQ(Result(), "9784872348880");
    EXPECT_EQ(Form.Edit1->toolTip(), "プレフィックス 978: 書籍 (ISBN)\nISBN-10: 4-87234-888-5");

    QTest::keyClick(Form.Edit1, Qt::Key_End);
    QTest::keyClick(Form.Edit1, Qt::Key_1);
    EXPECT_EQ(Result(), "97848723488801");
    EXPECT_EQ(Form.Edit1->toolTip(), "");
}

TEST_F(MainFormTest, TheResultBoxShowsTheStartOfALongMessage)
{
    // A picture whose bars read as CODE39 give its longest message.
    Paste(EanPicture());
    Form.RadioButton1->setChecked(true);
    Drag({0, 50}, {300, 50});
    ASSERT_EQ(Result(), "太線が細線に比べて充分な太さがありません。");
    EXPECT_EQ(Form.Edit1->cursorPosition(), 0);
    // The first glyph is drawn at the box's left, not scrolled out of it.
    const QRect Text = Form.Edit1->contentsRect();
    const QImage Box = Form.Edit1->grab().toImage();
    bool InkNearLeft = false;
    for (int Y = Text.top(); Y < Text.bottom() && !InkNearLeft; ++Y)
        for (int X = Text.left(); X < Text.left() + 12 && !InkNearLeft; ++X)
            InkNearLeft = qGray(Box.pixel(X, Y)) < 128;
    EXPECT_TRUE(InkNearLeft);
}

TEST_F(MainFormTest, PasteWithoutAPictureChangesNothing)
{
    Paste(EanPicture());
    Drag({0, 50}, {300, 50});
    const QImage Before = Shown();
    QGuiApplication::clipboard()->setText("4006381333931");
    QTest::mouseClick(Form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(Result(), Digits);
    EXPECT_EQ(Shown(), Before);
}

TEST_F(MainFormTest, LongRunShowsTheRangeErrorAndStillDrawsEverything)
{
    QImage Picture(400, 60, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    for (int Y = 0; Y < 60; ++Y) {
        Picture.setPixel(10, Y, qRgb(0, 0, 0));
        Picture.setPixel(300, Y, qRgb(0, 0, 0)); // 289 light pixels between
    }
    Paste(Picture);
    Drag({0, 20}, {350, 41}); // middle row 30, frame columns 0 and 349
    EXPECT_EQ(Result(), "Range check error");
    const QImage Area = Shown();
    EXPECT_EQ(Area.pixelColor(300, 10), QColor(Qt::black)) << "the picture";
    EXPECT_EQ(Area.pixelColor(100, 30), QColor(Qt::red)) << "the middle line";
    EXPECT_EQ(Area.pixelColor(0, 20), QColor(Qt::black)) << "the frame";
}

TEST_F(MainFormTest, ResizeDecodesTheSameSelectionAgain)
{
    Paste(EanPicture());
    Drag({0, 50}, {400, 50});
    ASSERT_EQ(Result(), Digits);
    Form.resize(150, 297); // the symbol no longer fits the picture area
    EXPECT_TRUE(WaitFor([&] { return Result() != Digits; }));
    EXPECT_EQ(Result(), "JANではありません。");
    Form.resize(407, 297);
    EXPECT_TRUE(WaitFor([&] { return Result() == Digits; }));
}

// ---------------------------------------------------------------- opening files

class OpenFileTest : public MainFormTest {
  protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        ASSERT_TRUE(Folder.isValid());
        ASSERT_TRUE(QDir(Folder.path()).mkpath("jan_sample"));
        Previous = QDir::currentPath();
        QDir::setCurrent(Folder.path());
        Samples = QDir(Folder.filePath("jan_sample"));
        ASSERT_TRUE(EanPicture().save(Samples.filePath("ean.bmp"), "BMP"));
        ASSERT_TRUE(EanPicture().save(Samples.filePath("UPPER.BMP"), "BMP"));
        QImage Icon(32, 32, QImage::Format_ARGB32);
        Icon.fill(Qt::black);
        ASSERT_TRUE(Icon.save(Samples.filePath("icon.ico"), "ICO"));
        ASSERT_TRUE(EanPicture().save(Samples.filePath("ean.png"), "PNG"));
        ASSERT_TRUE(EanPicture().save(Samples.filePath("ean-png.xyz"), "PNG"));
    }
    void TearDown() override
    {
        QDir::setCurrent(Previous);
        MainFormTest::TearDown();
    }

    void OpenSample(const QString& Name) { OpenFile(Samples.filePath(Name)); }

    QTemporaryDir Folder;
    QString Previous;
    QDir Samples;
};

TEST_F(OpenFileTest, DialogStartsInTheSampleFolderAndKeepsTheCurrentDirectory)
{
    Drag({0, 50}, {300, 50});
    OpenSample("ean.bmp");
    EXPECT_EQ(DialogFolder, Samples.absolutePath());
    ASSERT_EQ(FilterTexts.size(), 3);
    EXPECT_EQ(FilterTexts[0], "ビットマップファイル(*.bmp)");
    EXPECT_EQ(FilterTexts[2], "全てのファイル(*.*)");
    // Every picture format Qt reads here, bitmaps first; icons are not shown.
    EXPECT_TRUE(FilterTexts[1].startsWith("画像ファイル(*.bmp ")) << FilterTexts[1].toStdString();
    for (const char* Pattern :
         {" *.gif", " *.jpeg", " *.jpg", " *.png", " *.ppm", " *.tif", " *.tiff", " *.webp"})
        EXPECT_TRUE(FilterTexts[1].contains(Pattern)) << Pattern;
    EXPECT_FALSE(FilterTexts[1].contains("*.ico"));
    EXPECT_EQ(QDir::currentPath(), QDir(Folder.path()).absolutePath());
    EXPECT_EQ(Result(), Digits) << "the new picture is decoded with the existing selection";
}

TEST_F(OpenFileTest, AnIdleWindowDoesNothingWhileTheFolderChanges)
{
    Drag({0, 50}, {300, 50});
    OpenSample("ean.bmp");
    ASSERT_EQ(Result(), Digits);

    // Files come and go in the folder the dialog showed, while the window
    // only waits for events: it must spend next to no processor time.
    std::atomic<bool> Stop = false;
    std::thread Changer([&] {
        for (int I = 0; !Stop; ++I) {
            QFile File(Samples.filePath(QString("changing-%1.bmp").arg(I % 50)));
            if (File.open(QIODevice::WriteOnly))
                File.write("x");
            File.close();
            if (I % 50 == 49)
                for (int J = 0; J < 50; ++J)
                    QFile::remove(Samples.filePath(QString("changing-%1.bmp").arg(J)));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // The processor time of the window's thread and the threads Qt started for
    // it, but not of the thread changing the files.
    const auto ProcessorTime = [] {
        rusage Usage{};
        getrusage(RUSAGE_THREAD, &Usage);
        return Usage.ru_utime.tv_sec * 1e3 + Usage.ru_utime.tv_usec / 1e3 +
               Usage.ru_stime.tv_sec * 1e3 + Usage.ru_stime.tv_usec / 1e3;
    };
    const double Before = ProcessorTime();
    QEventLoop Idle;
    QTimer::singleShot(2000, &Idle, &QEventLoop::quit);
    Idle.exec();
    const double Spent = ProcessorTime() - Before;
    Stop = true;
    Changer.join();
    EXPECT_LT(Spent, 100) << "milliseconds of processor time while idle for 2 s";

    // The next open still starts in the sample folder.
    OpenSample("UPPER.BMP");
    EXPECT_EQ(DialogFolder, Samples.absolutePath());
    EXPECT_EQ(Result(), Digits);
}

TEST_F(OpenFileTest, PictureKindsByExtension)
{
    // The same symbol in the formats people have most, losslessly but for a
    // JPEG at its best quality, whose black and white stay on their side of
    // the exact reading's threshold.
    for (const char* Format : {"ppm", "tif", "tiff", "webp"})
        ASSERT_TRUE(EanPicture().save(Samples.filePath(QString("ean.%1").arg(Format)), Format, 100))
            << Format;
    // Qt reads GIF but does not write it.
    ASSERT_EQ(QProcess::execute(CONVERT_EXECUTABLE,
                                {Samples.filePath("ean.png"), Samples.filePath("ean.gif")}),
              0);
    ASSERT_TRUE(EanPicture().save(Samples.filePath("ean.JPG"), "JPEG", 100));
    Drag({0, 50}, {300, 50});
    struct {
        const char* Name;
        QString Expected;
    } const Cases[] = {
        {"UPPER.BMP", Digits},
        {"icon.ico", NotBarcodeData}, // an icon is not shown: the area turns
                                      // white
        {"ean.png", Digits},
        {"ean.JPG", Digits},
        {"ean.gif", Digits},
        {"ean.ppm", Digits},
        {"ean.tif", Digits},
        {"ean.tiff", Digits},
        {"ean.webp", Digits},
        {"ean.bmp", Digits},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        OpenSample(Case.Name);
        EXPECT_EQ(Result(), Case.Expected);
    }
    EXPECT_EQ(Form.Image1->Picture.Kind(), TPicture::TKind::Bitmap);
}

TEST_F(OpenFileTest, CancelChangesNothing)
{
    OpenSample("ean.bmp");
    Drag({0, 50}, {300, 50});
    const QImage Before = Shown();
    Open([](QFileDialog* Dialog) { Dialog->reject(); });
    EXPECT_EQ(Result(), Digits);
    EXPECT_EQ(Shown(), Before);
}

TEST_F(OpenFileTest, UnknownExtensionShowsAMessageBoxAndKeepsEverything)
{
    OpenSample("ean.bmp");
    Drag({0, 50}, {300, 50});
    const QImage Before = Shown();
    const TRect Selection = Form.ImageSelect().Rect();

    const QString BoxText = OpenFileExpectingMessage(Samples.filePath("ean-png.xyz"));
    EXPECT_TRUE(BoxText.contains("ean-png.xyz")) << BoxText.toStdString();
    EXPECT_TRUE(BoxText.contains("unknown picture file extension (.xyz)")) << BoxText.toStdString();
    EXPECT_EQ(Result(), Digits) << "the old picture is still decoded";
    EXPECT_EQ(Form.ImageSelect().Rect(), Selection);
    EXPECT_EQ(Shown(), Before);
}

// Drops Data on the picture area as a file manager or a browser would: the
// drag enters, then drops. False when the window refuses it on entering.
bool Drop(TMainForm& Form, QMimeData& Data)
{
    const QPointF At(100, 100);
    QDragEnterEvent Enter(At.toPoint(), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.PaintBox1, &Enter);
    if (!Enter.isAccepted())
        return false;
    QDropEvent Dropped(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.PaintBox1, &Dropped);
    return Dropped.isAccepted();
}

TEST_F(OpenFileTest, DroppedPicturesOpenAsIfChosen)
{
    Drag({0, 50}, {300, 50});
    const QImage White = Shown();
    QMimeData File;
    File.setUrls({QUrl::fromLocalFile(Samples.filePath("ean.png"))});
    EXPECT_TRUE(Drop(Form, File));
    EXPECT_EQ(Result(), Digits) << "a file from a file manager";

    Form.RadioButton1->setChecked(true); // so that the next picture's reading shows
    QImage Code39 = ZintPicture({"-b", "CODE39", "-d", "DROP-39", "--notext", "--scale", "1"},
                                "window-drop-code39.bmp");
    QMimeData Data;
    Data.setImageData(Code39);
    EXPECT_TRUE(Drop(Form, Data));
    EXPECT_EQ(Result(), "DROP-39") << "picture data from a browser";
    const QImage Before = Shown();

    // What cannot be opened brings the message the dialog's choice would.
    QMimeData Unknown;
    Unknown.setUrls({QUrl::fromLocalFile(Samples.filePath("ean-png.xyz"))});
    EXPECT_TRUE(Drop(Form, Unknown));
    EXPECT_TRUE(CloseNextMessage().contains("unknown picture file extension (.xyz)"));
    QMimeData Broken;
    Broken.setImageData(QImage());
    EXPECT_TRUE(Drop(Form, Broken));
    EXPECT_EQ(CloseNextMessage(), "the picture dropped cannot be read");
    EXPECT_EQ(Result(), "DROP-39");
    EXPECT_EQ(Shown(), Before);

    // Text, or an address on the web without picture data, is refused.
    QMimeData Text, Web;
    Text.setText("4006381333931");
    Web.setUrls({QUrl("https://example.invalid/ean.png")});
    EXPECT_FALSE(Drop(Form, Text));
    EXPECT_FALSE(Drop(Form, Web));
    EXPECT_NE(White, Before);
}

TEST_F(OpenFileTest, KeysPasteAndOpenButLeaveTheResultBoxItsPaste)
{
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    EXPECT_TRUE(Form.BitBtn1->toolTip().contains("Ctrl+V"))
        << Form.BitBtn1->toolTip().toStdString();
    EXPECT_TRUE(Form.BitBtn2->toolTip().contains("Ctrl+O"))
        << Form.BitBtn2->toolTip().toStdString();

    Drag({0, 50}, {300, 50});
    ASSERT_EQ(Result(), NotBarcodeData);
    QGuiApplication::clipboard()->setImage(EanPicture());
    Form.RadioButton2->setFocus();
    QTest::keyClick(Form.RadioButton2, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Result(), Digits) << "Ctrl+V pasted the picture";

    // In the result box, Ctrl+V pastes text, and the picture stays.
    const QImage Before = Shown();
    QGuiApplication::clipboard()->setText("pasted");
    Form.Edit1->setFocus();
    Form.Edit1->selectAll();
    QTest::keyClick(Form.Edit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Result(), "pasted");
    EXPECT_EQ(Shown(), Before);

    bool Opened = false;
    WhenModal([&](QWidget* Modal) {
        Opened = qobject_cast<QFileDialog*>(Modal) != nullptr;
        static_cast<QDialog*>(Modal)->reject();
    });
    QTest::keyClick(Form.RadioButton2, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return Opened; }));
}

TEST_F(OpenFileTest, ScreenReadersCanNameEveryControl)
{
    const struct {
        QWidget* Control;
        QString Name;
        QString InDescription;
    } Cases[] = {
        {Form.BitBtn1, "クリップボードから貼り付ける", "クリップボード"},
        {Form.BitBtn2, "ファイルから読み込む", "ファイル"},
        {Form.RadioButton1, "CODE39", "CODE39"},
        {Form.RadioButton2, "JAN", "JAN"},
        {Form.CheckBox1, "補正", "写真"},
        {Form.Edit1, "読み取り結果", "読み取った"},
        {Form.PaintBox1, "画像", "ドラッグ"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name.toStdString());
        QAccessibleInterface* Accessible = QAccessible::queryAccessibleInterface(Case.Control);
        ASSERT_NE(Accessible, nullptr);
        EXPECT_EQ(Accessible->text(QAccessible::Name), Case.Name);
        EXPECT_TRUE(Accessible->text(QAccessible::Description).contains(Case.InDescription))
            << Accessible->text(QAccessible::Description).toStdString();
    }
}

} // namespace

namespace {

// The tool keeps no settings: what Qt's file dialog records of its history
// goes to the application's private folder; nothing is written in the home
// (the tests' own, empty one).
TEST_F(OpenFileTest, KeepsNoSettings)
{
    const QString Home = qEnvironmentVariable("HOME");
    ASSERT_FALSE(Home.isEmpty());
    OpenSample("ean.bmp");
    OpenSample("ean.png");
    const QString Settings = QSettings(QSettings::UserScope, "QtProject").fileName();
    EXPECT_TRUE(QFile::exists(Settings))
        << "the dialog's history went somewhere: " << Settings.toStdString();
    QStringList Written;
    for (QDirIterator Entry(Home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         Entry.hasNext();)
        Written << Entry.next();
    EXPECT_TRUE(Written.isEmpty()) << Written.join(", ").toStdString();
}

} // namespace
