// The main of test programs that need the application object (widgets,
// clipboard, the application-wide error handler).
#include "toolkit/Application.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Headless unless the caller chose a platform (test discovery runs us too).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of the tests' own, empty, so that they can tell that the program
    // writes nothing there, and never touch the user's. Caches go elsewhere.
    QTemporaryDir Home, Cache;
    qputenv("HOME", QFile::encodeName(Home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.filePath(".config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Home.filePath(".local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(Cache.path()));
    TApplication Application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
