#include "tests/support/ZintPictures.h"

#include "select/ScanLine.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace TestSupport {

QString ZintScale(int PixelsPerModule)
{
    return QString::number(PixelsPerModule / 2.0);
}

QString PicturePath(const QString& Name)
{
    QDir().mkpath(QStringLiteral(TEST_PICTURE_DIR));
    return QStringLiteral(TEST_PICTURE_DIR "/") + Name;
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
