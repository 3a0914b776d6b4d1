#pragma once

// Drives the real main window offscreen: real mouse events on the picture
// area, the clipboard, the real open dialog and the message box.

#include "ui/Unit1.h"

#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

class QFileDialog;

namespace TestSupport {

// Waits until Condition holds, letting events run; false on time-out.
bool WaitFor(const std::function<bool()>& Condition, int Milliseconds = 5000);

// Runs Action on the next modal dialog once it is open.
void WhenModal(std::function<void(QWidget*)> Action);

// Types Path into the open dialog's name box, as a user would, and accepts.
void TypeFileName(QFileDialog* Dialog, const QString& Path);

class TMainFormFixture : public testing::Test {
  protected:
    void SetUp() override;
    // Fails the test when an error of the window's unwound through Qt's code
    // to the application's backstop: every handler stops its own.
    void TearDown() override;

    // A drag with real mouse events on the picture area, in Moves moves.
    void Drag(QPoint From, QPoint To, int Moves = 3);
    void SendMouse(QEvent::Type Type, QPoint At, Qt::MouseButtons Held);
    void Paste(const QImage& Picture);

    // Clicks the open button and lets Choose act on the real dialog; records
    // the folder the dialog opened in and the texts of its file-type entries.
    void Open(std::function<void(QFileDialog*)> Choose);
    // Opens Path through the dialog, typed into its name box.
    void OpenFile(const QString& Path);
    // Opens Path and, when that shows a message box, closes it; returns its text.
    QString OpenFileExpectingMessage(const QString& Path);
    // Waits for the next message box, closes it and returns its text.
    QString CloseNextMessage();

    QString Result() const { return Form.Edit1->text(); }
    QImage Shown();

    TMainForm Form;
    int ErrorsThroughQtBefore = 0;
    QString DialogFolder;
    QStringList FilterTexts;
};

} // namespace TestSupport
