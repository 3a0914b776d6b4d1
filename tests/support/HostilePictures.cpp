/*
 * Runs the Python picture maker on the first call and turns its manifest, a tab-separated line for
 * each picture, into a list that later calls share. A failure to make the pictures is therefore
 * reported in the test that asks first.
 */
#include "tests/support/HostilePictures.h"

#include "tests/support/ZintPictures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace TestSupport {

const QVector<THostilePicture>& HostilePictures()
{
    static const QVector<THostilePicture> Pictures = [] {
        const QString Folder = PicturePath("hostile");
        QProcess Maker;
        Maker.start(QStringLiteral(PYTHON_EXECUTABLE),
                    {QStringLiteral(HOSTILE_PICTURE_MAKER), Folder});
        EXPECT_TRUE(Maker.waitForFinished(60000) && Maker.exitCode() == 0)
            << Maker.readAllStandardError().toStdString();
        QVector<THostilePicture> Made;
        QFile Manifest(QDir(Folder).filePath("manifest.tsv"));
        EXPECT_TRUE(Manifest.open(QIODevice::ReadOnly | QIODevice::Text));
        while (!Manifest.atEnd()) {
            // trimmed() drops the line's end, which would otherwise cling to the third field and
            // make it differ from "decodes".
            const QStringList Fields = QString::fromUtf8(Manifest.readLine()).trimmed().split('\t');
            if (Fields.size() == 3)
                Made.push_back({QDir(Folder).filePath(Fields[0]), Fields[1] == "decodes",
                                Fields[2] == "decodes"});
        }
        // Lines without three fields are passed over silently, so this catches a manifest that
        // would leave tests looping over next to nothing.
        EXPECT_GT(Made.size(), 20);
        return Made;
    }();
    return Pictures;
}

} // namespace TestSupport
