#include "tests/support/HostilePictures.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace TestSupport;

// Every hostile picture either decodes or fails cleanly: status 2 and one line
// on standard error that names the file, in well under the time limit.
TEST(HostilePictures, BarcodeScanDecodesOrFailsCleanly)
{
    for (const auto& Picture : HostilePictures()) {
        const QString Name = QFileInfo(Picture.Path).fileName();
        SCOPED_TRACE(Name.toStdString());
        QProcess Scan;
        Scan.start(BARCODE_SCAN, {"--rect", "0,40,300,60", Picture.Path});
        ASSERT_TRUE(Scan.waitForFinished(10000)) << "hangs";
        ASSERT_EQ(Scan.exitStatus(), QProcess::NormalExit) << "crashes";
        const QString Out = QString::fromUtf8(Scan.readAllStandardOutput());
        const QString Err = QString::fromUtf8(Scan.readAllStandardError());
        if (Picture.CliDecodes) {
            EXPECT_EQ(Scan.exitCode(), 0) << Err.toStdString();
            EXPECT_EQ(Out, "4006381333931\n");
        } else {
            EXPECT_EQ(Scan.exitCode(), 2);
            EXPECT_TRUE(Out.isEmpty());
            EXPECT_EQ(Err.count('\n'), 1) << Err.toStdString();
            EXPECT_TRUE(Err.startsWith("barcode-scan: \"" + Picture.Path + "\": "))
                << Err.toStdString();
        }
    }
}

} // namespace
