#pragma once

#include <QApplication>

#include <functional>
#include <string>

// The application object. An error that leaves an event handler does not end
// the program: once the failing event has unwound, its message is shown in a
// message box (or handed to OnException when that is set), and the program
// goes on.
class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* Receiver, QEvent* Event) override;

    std::function<void(const std::string& Message)> OnException;

  private:
    void HandleException(const std::string& Message);
};
