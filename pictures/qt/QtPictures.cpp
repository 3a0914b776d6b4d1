#include "pictures/QtPictures.h"

#include "base/Exception.h"
#include "pictures/qt/PictureSource.h"

#include <QtGlobal>

#include <cstring>

namespace {

std::vector<std::string>* KeptMessages = nullptr;

// Qt's messages, and libpng's and libjpeg's that Qt passes on, name no file:
// they are kept for the line of the file being read.
void KeepMessage(QtMsgType, const QMessageLogContext& Context, const QString& Message)
{
    const bool Named = Context.category && std::strcmp(Context.category, "default") != 0;
    KeptMessages->push_back((Named ? std::string(Context.category) + ": " : std::string()) +
                            Message.toStdString());
}

std::unique_ptr<TPictureFile> Open(const std::string& File, std::vector<std::string>& Messages,
                                   std::string& Error)
{
    if (!KeptMessages) {
        KeptMessages = &Messages;
        qInstallMessageHandler(KeepMessage);
    }
    try {
        return std::make_unique<TPictureSource>(File);
    } catch (const Exception& Failure) {
        Error = Failure.Message();
        return nullptr;
    }
}

constexpr TQtPictureReaders Readers{Open};

} // namespace

extern "C" const TQtPictureReaders* BarcodeScanQtPictureReaders()
{
    return &Readers;
}
