#include "toolkit/Application.h"

#include "base/Exception.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The writing end of the pipe a stopping signal is told through; the handler
// may do no more than write to it.
int SignalWriter = -1;

void TellSignal(int Signal)
{
    const char Byte = static_cast<char>(Signal);
    (void)!write(SignalWriter, &Byte, 1);
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    for (const auto Format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(Format, QSettings::UserScope, FSettings.path());

    // The window's own texts are Japanese; Qt's dialogs and message boxes
    // speak Japanese too, with Qt's translations.
    auto* Translator = new QTranslator(this);
    if (Translator->load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(Translator);

    // Ended by SIGTERM, SIGHUP or SIGINT, the application quits as when its
    // window is closed, so that what it holds (its private folder of
    // settings) is removed.
    int Pipe[2];
    if (SignalWriter < 0 && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pipe) == 0) {
        SignalWriter = Pipe[1];
        auto* Notifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, this);
        connect(Notifier, &QSocketNotifier::activated, this, [this, Reader = Pipe[0]] {
            char Byte;
            (void)!read(Reader, &Byte, 1);
            closeAllWindows();
            quit();
        });
        struct sigaction Action {};
        Action.sa_handler = TellSignal;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = SA_RESTART;
        for (const int Signal : {SIGTERM, SIGHUP, SIGINT})
            sigaction(Signal, &Action, nullptr);
    }
}

namespace {

// The message of the error being handled, or empty when it is none of ours or
// of the standard library's.
std::string MessageOfCurrentError()
{
    try {
        throw;
    } catch (const Exception& Error) {
        return Error.Message();
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& Error) {
        return Error.what();
    } catch (...) {
        return {};
    }
}

} // namespace

bool TApplication::notify(QObject* Receiver, QEvent* Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        const std::string Message = MessageOfCurrentError();
        if (Message.empty())
            throw;
        ++FErrorsThroughQt;
        ShowErrorLater(Message);
        return true;
    }
}

void TApplication::ShowErrorLater(const std::string& Message)
{
    // A box opened at once could run inside a paint; it opens once this event
    // is over.
    QTimer::singleShot(0, this, [this, Message] { HandleException(Message); });
}

void RunHandler(const std::function<void()>& Handler)
{
    auto* Application = dynamic_cast<TApplication*>(QCoreApplication::instance());
    if (!Application) {
        Handler();
        return;
    }
    try {
        Handler();
    } catch (...) {
        const std::string Message = MessageOfCurrentError();
        if (Message.empty())
            throw;
        Application->ShowErrorLater(Message);
    }
}

void TApplication::HandleException(const std::string& Message)
{
    if (OnException) {
        OnException(Message);
        return;
    }
    QMessageBox::critical(activeWindow(), applicationDisplayName(),
                          QString::fromStdString(Message));
}
