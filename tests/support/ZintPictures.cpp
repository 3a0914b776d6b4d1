#include "tests/support/ZintPictures.h"

#include "reading/ScanLine.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace TestSupport {

QString ZintScale(int PixelsPerModule)
{
    return QString::number(PixelsPerModule / 2.0);
}

namespace {

// The folder of this process's pictures, removed by name's bytes (some tests
// write names that are not UTF-8). A child the process forks and that ends
// through exit() leaves it in place for its parent.
class TProcessFolder {
  public:
    TProcessFolder()
        : FOwner(getpid()), FPath(std::filesystem::path(TEST_PICTURE_DIR) / std::to_string(FOwner))
    {
        std::filesystem::remove_all(FPath); // left by an earlier process of the same number
        std::filesystem::create_directories(FPath);
    }
    ~TProcessFolder()
    {
        std::error_code Ignored;
        if (getpid() == FOwner)
            std::filesystem::remove_all(FPath, Ignored);
    }
    QString Path() const { return QString::fromStdString(FPath.string()); }

  private:
    pid_t FOwner;
    std::filesystem::path FPath;
};

} // namespace

QString PicturePath(const QString& Name)
{
    static const TProcessFolder Folder;
    return Folder.Path() + '/' + Name;
}

QImage ZintPicture(const QStringList& Arguments, const QString& Name)
{
    const QString Path = PicturePath(Name);
    QProcess Zint;
    Zint.start(QStringLiteral(ZINT_EXECUTABLE), QStringList(Arguments) << "-o" << Path);
    const bool Finished = Zint.waitForFinished(30000);
    EXPECT_TRUE(Finished && Zint.exitStatus() == QProcess::NormalExit && Zint.exitCode() == 0)
        << "zint " << Arguments.join(' ').toStdString() << ": "
        << Zint.readAllStandardError().toStdString();
    QImage Picture(Path);
    EXPECT_FALSE(Picture.isNull()) << Path.toStdString();
    return Picture.convertToFormat(QImage::Format_BGR888);
}

TBarcodeData SampleMiddleRow(const QImage& Picture)
{
    TBarcodeData Cells;
    SampleScanLine(Picture.constScanLine(Picture.height() / 2), 0, Picture.width(), Cells);
    return Cells;
}

} // namespace TestSupport
