#pragma once

#include "toolkit/Graphics.h"

#include <QStringList>
#include <QWidget>

#include <string>

// A picture container. It loads a file by its name's extension, without regard
// to case: "ico" as an icon, "wmf" and "emf" as metafiles, and "bmp" and every
// other format Qt's image readers take (BitmapExtensions) as a bitmap. Only a
// bitmap can be seen: taking the picture as a bitmap discards an icon or a
// metafile and leaves an empty bitmap in its place.
class TPicture {
  public:
    enum class TKind { None, Bitmap, Icon, Metafile };

    // Loads FileName, a regular file. Raises Exception, naming the file, for a
    // folder, a pipe or a device (at once, without waiting on it), an unknown
    // extension or a damaged or unreadable file; the held picture is replaced
    // only once the new one has loaded completely.
    void LoadFromFile(const std::string& FileName);

    // Holds Picture as a bitmap, converted once to the 24-bit layout.
    void Assign(const QImage& Picture);

    // The picture as a bitmap; anything else is replaced by an empty bitmap.
    TBitmap& Bitmap();

    TKind Kind() const { return FKind; }

    // The extensions, lower case and without the dot, of the files that load
    // as bitmaps: "bmp" first, then those of Qt's image readers but icons, in
    // alphabetical order. Needs the application object.
    static const QStringList& BitmapExtensions();

  private:
    TKind FKind = TKind::None;
    TBitmap FBitmap;
};

// A control that holds a picture. The window keeps it hidden.
class TImage : public QWidget {
  public:
    using QWidget::QWidget;
    TPicture Picture;
};
