#pragma once

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <string>

// The application object. An error raised in an event handler does not end
// the program: RunHandler stops it at the handler's boundary, before it could
// unwind through Qt's signal or paint code, and once the current event is
// over its message is shown in a message box (or handed to OnException when
// that is set), and the program goes on. notify catches, the same way, an
// error that a handler run without RunHandler lets escape, as a backstop.
//
// Qt's own dialogs and message boxes speak Japanese, as the window does. SIGTERM,
// SIGHUP and SIGINT end the application as closing its window does.
//
// The program keeps no settings. Qt's own widgets would record some (the file
// dialog its history of folders) in the user's settings; for the life of the
// application object Qt's user settings live in a private temporary folder
// that is removed with it.
class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* Receiver, QEvent* Event) override;

    std::function<void(const std::string& Message)> OnException;

    // Shows Message as an error's once the current event is over.
    void ShowErrorLater(const std::string& Message);

    // How many errors reached notify, the backstop: each is one a handler
    // should have stopped itself.
    int ErrorsThroughQt() const { return FErrorsThroughQt; }

  private:
    void HandleException(const std::string& Message);

    QTemporaryDir FSettings;
    int FErrorsThroughQt = 0;
};

// Runs Handler, the body of an event handler (a click, a drop, a paint); an
// error it raises ends there and is shown by the application object once the
// current event is over. Without a TApplication the error goes on.
void RunHandler(const std::function<void()>& Handler);
