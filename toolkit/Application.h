#pragma once

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <string>

// The application object. An error that leaves an event handler does not end
// the program: once the failing event has unwound, its message is shown in a
// message box (or handed to OnException when that is set), and the program
// goes on.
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

  private:
    void HandleException(const std::string& Message);

    QTemporaryDir FSettings;
};
