/*
 * Plays the user at a real window: mouse events go straight to the picture area, buttons are
 * clicked, and dialogs are answered by a timer that polls for a modal widget. The answer is
 * arranged before the click or wait during which the dialog appears, because the timer can fire
 * only while an event loop runs, the dialog's own included.
 */
#include "tests/support/MainFormFixture.h"

#include "toolkit/Application.h"
#include "toolkit/PaintBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace TestSupport {

bool WaitFor(const std::function<bool()>& Condition, int Milliseconds)
{
    QElapsedTimer Timer;
    Timer.start();
    while (!Condition()) {
        // The time is looked at only after Condition has failed, so a condition that already holds
        // succeeds even with a limit of 0.
        if (Timer.elapsed() > Milliseconds)
            return false;
        QTest::qWait(10);
    }
    return true;
}

void WhenModal(std::function<void(QWidget*)> Action)
{
    auto* Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, [Poll, Action] {
        if (QWidget* Modal = QApplication::activeModalWidget()) {
            // Stopped before Action runs: should Action let events run, a live timer would call it
            // a second time. The timer is in the middle of its own signal, hence deleteLater.
            // Until a modal widget appears, polling goes on without a limit.
            Poll->stop();
            Poll->deleteLater();
            Action(Modal);
        }
    });
    Poll->start(10);
}

namespace {

TApplication& Application()
{
    auto* Found = dynamic_cast<TApplication*>(QCoreApplication::instance());
    if (!Found)
        throw std::logic_error("window tests run under a TApplication");
    return *Found;
}

} // namespace

void TMainFormFixture::SetUp()
{
    // The count belongs to the application, which the tests of a process share, so only its change
    // during this test matters.
    ErrorsThroughQtBefore = Application().ErrorsThroughQt();
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
}

void TMainFormFixture::TearDown()
{
    EXPECT_EQ(Application().ErrorsThroughQt(), ErrorsThroughQtBefore)
        << "an error unwound through Qt's code";
}

void TMainFormFixture::SendMouse(QEvent::Type Type, QPoint At, Qt::MouseButtons Held)
{
    // A move changes no button, so its button is NoButton, while Held still tells which are down.
    QMouseEvent Event(Type, QPointF(At), Form.PaintBox1->mapToGlobal(QPointF(At)),
                      Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Held,
                      Qt::NoModifier);
    QApplication::sendEvent(Form.PaintBox1, &Event);
}

void TMainFormFixture::Drag(QPoint From, QPoint To, int Moves)
{
    SendMouse(QEvent::MouseButtonPress, From, Qt::LeftButton);
    // Multiplying before dividing makes the last move land exactly on To: from 10 to 20 in 3 moves
    // gives 13, 17 and 20.
    for (int Step = 1; Step <= Moves; ++Step)
        SendMouse(QEvent::MouseMove, From + (To - From) * Step / Moves, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, To, Qt::NoButton);
}

void TMainFormFixture::Paste(const QImage& Picture)
{
    QGuiApplication::clipboard()->setImage(Picture);
    QTest::mouseClick(Form.BitBtn1, Qt::LeftButton);
}

void TMainFormFixture::Open(std::function<void(QFileDialog*)> Choose)
{
    WhenModal([this, Choose](QWidget* Modal) {
        auto* Dialog = qobject_cast<QFileDialog*>(Modal);
        ASSERT_NE(Dialog, nullptr);
        // Recorded before Choose, which may close the dialog. The combo box is found by its object
        // name in Qt's own dialog; a native one has no such child.
        DialogFolder = Dialog->directory().absolutePath();
        FilterTexts.clear();
        for (auto* Types : Dialog->findChildren<QComboBox*>("fileTypeCombo"))
            for (int I = 0; I < Types->count(); ++I)
                FilterTexts << Types->itemText(I);
        Choose(Dialog);
    });
    QTest::mouseClick(Form.BitBtn2, Qt::LeftButton);
}

void TypeFileName(QFileDialog* Dialog, const QString& Path)
{
    // A file selected in the dialog's list would win over the typed name.
    for (auto* View : Dialog->findChildren<QAbstractItemView*>())
        if (View->selectionModel())
            View->selectionModel()->clearSelection();
    auto* NameBox = Dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(NameBox, nullptr);
    NameBox->setText(Path);
    // QFileDialog makes accept() protected, but QDialog's is public; the call is virtual and still
    // runs the file dialog's own.
    static_cast<QDialog*>(Dialog)->accept();
}

void TMainFormFixture::OpenFile(const QString& Path)
{
    Open([Path](QFileDialog* Dialog) { TypeFileName(Dialog, Path); });
}

QString TMainFormFixture::OpenFileExpectingMessage(const QString& Path)
{
    OpenFile(Path);
    return CloseNextMessage();
}

QString TMainFormFixture::CloseNextMessage()
{
    QString Text;
    bool Closed = false;
    WhenModal([&](QWidget* Modal) {
        if (auto* Box = qobject_cast<QMessageBox*>(Modal)) {
            Text = Box->text();
            Box->accept();
        }
        Closed = true;
    });
    EXPECT_TRUE(WaitFor([&] { return Closed; })) << "no message box";
    return Text;
}

QImage TMainFormFixture::Shown()
{
    // grab() has the widget paint itself anew into a pixmap, so nothing depends on what a screen
    // shows.
    return Form.PaintBox1->grab().toImage();
}

} // namespace TestSupport
