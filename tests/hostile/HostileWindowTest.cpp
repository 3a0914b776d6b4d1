#include "tests/support/HostilePictures.h"
#include "tests/support/MainFormFixture.h"
#include "tests/support/QtPrinters.h"
#include "toolkit/PaintBox.h"
#include "ui/ImageUtil.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace TestSupport;

using HostilePicturesInTheWindow = TMainFormFixture;

// A picture the window can show, different from every hostile one.
QImage Known()
{
    QImage Picture(100, 100, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    QPainter(&Picture).fillRect(20, 0, 3, 100, Qt::black);
    return Picture;
}

// A hostile picture shows a message box naming the file and leaves the
// picture, the selection and the result as they were; a valid unusual one is
// shown and decoded.
TEST_F(HostilePicturesInTheWindow, EachIsShownOrRefusedWithAMessage)
{
    for (const auto& Picture : HostilePictures()) {
        const QString Name = QFileInfo(Picture.Path).fileName();
        SCOPED_TRACE(Name.toStdString());
        Paste(Known());
        Drag({0, 50}, {300, 50});
        ASSERT_EQ(Result(), "JANではありません。");
        const QString Before = Result();
        const TRect Selection = Form.ImageSelect().Rect();
        const QImage Shown = this->Shown();

        if (Picture.WindowDecodes) {
            OpenFile(Picture.Path);
            EXPECT_EQ(Result(), "4006381333931");
            continue;
        }
        if (QFileInfo(Picture.Path).isDir()) {
            // The dialog chooses only existing files: it opens the folder instead.
            bool StillOpen = false;
            Open([&](QFileDialog* Dialog) {
                TypeFileName(Dialog, Picture.Path);
                StillOpen = Dialog->isVisible();
                Dialog->reject();
            });
            EXPECT_TRUE(StillOpen);
        } else {
            const QString Message = OpenFileExpectingMessage(Picture.Path);
            EXPECT_TRUE(Message.contains(Name)) << Message.toStdString();
        }
        EXPECT_EQ(Result(), Before);
        EXPECT_EQ(Form.ImageSelect().Rect(), Selection);
        EXPECT_EQ(this->Shown(), Shown);
    }
}

// A pipe named like a bitmap is refused at once: opening it would wait for a
// writer with the window frozen.
TEST_F(HostilePicturesInTheWindow, APipeIsRefusedAtOnce)
{
    const QString Fifo = QDir::temp().filePath(QString("window-fifo-%1.bmp").arg(getpid()));
    QFile::remove(Fifo);
    ASSERT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    Paste(Known());
    Drag({0, 50}, {300, 50});
    const QString Before = Result();
    const QString Message = OpenFileExpectingMessage(Fifo);
    EXPECT_EQ(Message, "\"" + Fifo + "\": is not a regular file");
    EXPECT_EQ(Result(), Before);
    QFile::remove(Fifo);
}

// A picture offered on the clipboard that cannot be read is refused with a
// message, as an unreadable file is, and nothing changes.
TEST_F(HostilePicturesInTheWindow, AnUnreadableClipboardPictureChangesNothing)
{
    Paste(Known());
    Drag({0, 50}, {300, 50});
    const QString Before = Result();
    const QImage Shown = this->Shown();

    auto* Garbage = new QMimeData;
    Garbage->setData("application/x-qt-image", QByteArray("\x89PNG\r\n\x1a\nnot a picture"));
    Garbage->setData("image/png", QByteArray("\x89PNG\r\n\x1a\nnot a picture"));
    QGuiApplication::clipboard()->setMimeData(Garbage);
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());

    QTest::mouseClick(Form.BitBtn1, Qt::LeftButton);
    const QString Message = CloseNextMessage();
    EXPECT_EQ(Message, "the picture on the clipboard cannot be read");
    EXPECT_EQ(Result(), Before);
    EXPECT_EQ(this->Shown(), Shown);
}

} // namespace
