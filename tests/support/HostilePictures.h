#pragma once

#include <QString>
#include <QVector>

namespace TestSupport {

struct THostilePicture {
    QString Path;
    bool WindowDecodes; // false: the window shows a message box
    bool CliDecodes;    // false: barcode-scan exits with status 2
};

// Makes the hostile and unusual pictures (tests/hostile/make-hostile-pictures)
// once per process and lists them. Those that decode hold the EAN-13 symbol
// 4006381333931, 226 x 110 pixels, whose rows 30 to 80 cross every bar.
const QVector<THostilePicture>& HostilePictures();

} // namespace TestSupport
