#pragma once

#include "decode/ReadBarcode.h"
#include "reading/ReadTolerant.h"
#include "toolkit/Events.h"
#include "toolkit/Graphics.h"
#include "ui/PictureView.h"

#include <QWidget>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QScrollBar;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QResizeEvent;
class TImage;
class TImageSelect;
class TCanvas;
class TPaintBox;

// The main window: a strip of commands, the symbology choice, the choice of
// tolerant reading and the result box above the picture area. Every repaint of
// the picture area samples the selection's middle row and decodes it, or with
// tolerant reading chosen, reads the selection's rows tolerantly.
class TMainForm : public QWidget {
  public:
    explicit TMainForm(QWidget* Parent = nullptr);
    ~TMainForm() override;

    QWidget* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QFileDialog* OpenDialog1 = nullptr; // while the open dialog is open; null otherwise
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QCheckBox* CheckBox1; // 「補正」: tolerant reading
    QWidget* Panel2;
    TImage* Image1;
    TPaintBox* PaintBox1;
    QScrollBar* ScrollBarH; // shown when the zoomed picture is wider than the picture area
    QScrollBar* ScrollBarV; // shown when it is higher
    QLabel* StatusLine;     // the zoom, the picture's size and the pointer's place in it
    QLineEdit* Edit1;

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void PaintBox1Paint(TObject* Sender);

    // Opens the file File (the name's bytes) as if chosen in the open dialog;
    // a file that cannot be opened brings up the message the dialog's would.
    void OpenPictureFile(const std::string& File);

    // The selection tool, for callers that read the selection.
    const TImageSelect& ImageSelect() const { return *FImageSelect; }

    // How the picture area shows the picture. A picture that fits opens at
    // 100 %, a larger one fitted to the area.
    const TPictureView& View() const { return FView; }
    // Zooms to Zoom (within 5 % .. 800 %) keeping the picture point under
    // the view point At where it is.
    void ZoomAbout(double Zoom, QPoint At);
    void ZoomIn();
    void ZoomOut();
    void ZoomToFit();
    void ZoomToActualSize();

    // With 「補正」 ticked, the whole picture as barcode-scan reads one
    // without a rectangle; its result stands, outlined in the view, until the
    // next drag. Empty when the last picture was not read whole.
    const std::optional<TSelectionRead>& WholeRead() const { return FWholeRead; }

  protected:
    // A picture file dropped from a file manager opens as if chosen in the
    // dialog; picture data dropped from a browser is taken as if pasted.
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    // The result box grows with the window's width, keeping its right margin,
    // so that a long message shows whole; it never shrinks below its first
    // size.
    void resizeEvent(QResizeEvent* Event) override;
    // The picture area's wheel (scrolls, with Shift across, with Ctrl zooms
    // about the pointer), its size, its pointer and its context menu.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    void CreateControls();
    void DescribeControls();
    // Takes Picture as the clipboard's picture is taken; a null one raises.
    void TakePicture(const QImage& Picture, const char* FromWhere);
    // Opens the file Path as the dialog's choice is opened.
    void OpenPicture(const QString& Path);
    QFileDialog* CreateOpenDialog();
    void UpdateGroupTabStop();
    void CreateViewActions();
    // The view for a picture just brought in: 100 % when it fits, else fitted.
    void ResetView();
    // Sets the scroll bars to the zoomed picture and the area, clamps the
    // scroll and shows the status; UpdateView repaints too.
    void LayOutView();
    void UpdateView();
    // Sets the view to the zoom that fits the picture in the area.
    void FitView();
    void UpdateStatus(std::optional<QPoint> Pointer = std::nullopt);
    // The picture's own rows, composed on white, white beyond its edges up to
    // the view's far edges, for reading through a view that is not the identity.
    TPixelRows PictureRows();
    void DrawPicture();
    void DrawFind(TCanvas& Canvas, const TTolerantFind& Find) const;
    // Shows Read's text (a decoded text or a message) in the result box, from
    // its start, and what a decoded JAN text's digits mean as the box's tooltip
    // (empty otherwise); Symbology is the one read, for an exact reading's kind.
    void ShowResult(const TSelectionRead& Read, TSymbology Symbology);
    // Reads the whole picture when 「補正」 is ticked, shows the result and
    // scrolls the symbol found into view.
    void ReadWholePicture();
    // The rectangle, in picture pixels, of the symbol a tolerant read found.
    static TRect SymbolPlace(const TTolerantFind& Find);
    void DrawOutline(TCanvas& Canvas, const TRect& Place) const;

    std::unique_ptr<TBitmap> FBuffer;
    TBarcodeData FData;
    // Kept between repaints, so that a drag allocates nothing for reading.
    TTolerantReader FTolerantReader;
    TSelectionRead FRead;
    std::unique_ptr<TImageSelect> FImageSelect;
    QString FLastFolder; // where the open dialog was last left
    TPictureView FView;
    std::optional<TSelectionRead> FWholeRead;
    TTolerantReader FWholeReader;
    bool FFitted = false;                // the zoom follows the area's size
    bool FUpdatingView = false;          // UpdateView is laying out the picture area
    std::vector<std::int32_t> FColumnOf; // each view column's byte in a picture row, while drawing
    // The view last drawn through a zoom or a scroll, and what it was drawn
    // from: the picture (counted up at each change, and its pixels' place),
    // the view and the size.
    struct TViewKey {
        std::uint64_t Picture = 0;
        const void* Pixels = nullptr;
        double Zoom = 0;
        std::int32_t ScrollX = 0, ScrollY = 0, Width = 0, Height = 0;
        friend bool operator==(const TViewKey&, const TViewKey&) = default;
    };
    std::uint64_t FPictureVersion = 0;
    TViewKey FDrawnKey;
    TBitmap FDrawnView;
    bool FDrawnViewKept = false; // FDrawnView holds the view of FDrawnKey
    std::vector<std::uint8_t> FRowOnWhite, FWhiteRow;
};

extern TMainForm* MainForm;

// The faces the window's font is taken from, first found first. The window is
// laid out for a 13-pixel Japanese gothic font; Linux seldom has the Windows
// one, so installed gothic faces follow it in order of preference.
const QStringList& WindowFontFamilies();
