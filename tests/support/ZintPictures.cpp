#include "tests/support/ZintPictures.h"

#include "select/ScanLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>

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
    // Tests run in parallel make the same pictures: each is written under a
    // name of its own process and moved into place whole.
    const QString Path = PicturePath(Name);
    const QString Written =
        PicturePath(QString("%1.%2.bmp").arg(Name).arg(QCoreApplication::applicationPid()));
    QProcess Zint;
    Zint.start(QStringLiteral(ZINT_EXECUTABLE), QStringList(Arguments) << "-o" << Written);
    const bool Finished = Zint.waitForFinished(30000);
    EXPECT_TRUE(Finished && Zint.exitStatus() == QProcess::NormalExit && Zint.exitCode() == 0)
        << "zint " << Arguments.join(' ').toStdString() << ": "
        << Zint.readAllStandardError().toStdString();
    EXPECT_EQ(
        std::rename(QFile::encodeName(Written).constData(), QFile::encodeName(Path).constData()), 0)
        << Path.toStdString();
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
