#include "toolkit/Application.h"

#include "base/Exception.h"

#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include <new>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    for (const auto Format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(Format, QSettings::UserScope, FSettings.path());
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
