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

bool TApplication::notify(QObject* Receiver, QEvent* Event)
{
    std::string Message;
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const Exception& Error) {
        Message = Error.Message();
    } catch (const std::bad_alloc&) {
        Message = "Out of memory";
    } catch (const std::exception& Error) {
        Message = Error.what();
    }
    // A box opened here could run inside a paint; show it once this event is over.
    QTimer::singleShot(0, this, [this, Message] { HandleException(Message); });
    return true;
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
