// barcode-reader as a desktop starts it: its command line, the file it is
// given, and what it leaves behind when a signal ends it.

#include "tests/support/ZintPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

struct TRun {
    int Status;
    QString Out, Err;
};

// Runs the program with no display at all, as on a terminal without one.
TRun RunWithoutDisplay(const QStringList& Arguments)
{
    QProcess Program;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        Environment.remove(Name);
    Program.setProcessEnvironment(Environment);
    Program.start(BARCODE_READER, Arguments);
    EXPECT_TRUE(Program.waitForFinished(10000)) << "still running";
    return {Program.exitCode(), QString::fromUtf8(Program.readAllStandardOutput()),
            QString::fromUtf8(Program.readAllStandardError())};
}

TEST(BarcodeReaderProgram, HelpAndVersionPrintWithoutAWindow)
{
    const TRun Help = RunWithoutDisplay({"--help"});
    EXPECT_EQ(Help.Status, 0);
    EXPECT_TRUE(Help.Out.startsWith("Usage: barcode-reader [FILE]\n")) << Help.Out.toStdString();
    EXPECT_EQ(RunWithoutDisplay({"-h"}).Out, Help.Out);

    const TRun Version = RunWithoutDisplay({"--version"});
    EXPECT_EQ(Version.Status, 0);
    EXPECT_TRUE(Version.Out.startsWith("barcode-reader ")) << Version.Out.toStdString();
    EXPECT_TRUE(Version.Err.isEmpty()) << Version.Err.toStdString();
}

TEST(BarcodeReaderProgram, RefusesWhatItCannotTake)
{
    const struct {
        QStringList Arguments;
        QString Err;
    } Cases[] = {
        {{"-platform", "offscreen", "--frobnicate"},
         "barcode-reader: unknown option '--frobnicate'\nTry 'barcode-reader --help'.\n"},
        {{"-platform", "offscreen", "a.bmp", "b.bmp"},
         "barcode-reader: one picture at a time\nTry 'barcode-reader --help'.\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Arguments.join(' ').toStdString());
        const TRun Run = RunWithoutDisplay(Case.Arguments);
        EXPECT_EQ(Run.Status, 2);
        EXPECT_TRUE(Run.Err.endsWith(Case.Err)) << Run.Err.toStdString();
    }
}

// Started with a file, as "Open with" starts it, and ended by a signal: it
// quits as when its window is closed, and leaves no folder of its own in the
// temporary folder.
TEST(BarcodeReaderProgram, EndedByASignalLeavesNothingBehind)
{
    const QString Picture = TestSupport::PicturePath("program-ean.bmp");
    TestSupport::ZintPicture({"-b", "EANX", "-d", "400638133393", "--notext"}, "program-ean.bmp");
    for (const int Signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(Signal));
        QTemporaryDir Temporary;
        QProcess Program;
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert("TMPDIR", Temporary.path());
        Environment.insert("QT_QPA_PLATFORM", "offscreen");
        Program.setProcessEnvironment(Environment);
        Program.start(BARCODE_READER, {Picture});
        ASSERT_TRUE(Program.waitForStarted());
        // Its private folder of settings appears once the application is made.
        const auto Own = [&] {
            return QDir(Temporary.path()).entryList({"barcode-reader-*"}, QDir::Dirs);
        };
        for (int Wait = 0; Wait < 500 && Own().isEmpty(); ++Wait)
            QThread::msleep(10);
        ASSERT_FALSE(Own().isEmpty()) << "the application never started";
        QThread::msleep(200); // the window shown and the file opened
        ASSERT_EQ(kill(static_cast<pid_t>(Program.processId()), Signal), 0);
        ASSERT_TRUE(Program.waitForFinished(10000));
        EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Program.exitCode(), 0) << Program.readAllStandardError().toStdString();
        EXPECT_TRUE(Own().isEmpty()) << Own().join(", ").toStdString();
    }
}

} // namespace
