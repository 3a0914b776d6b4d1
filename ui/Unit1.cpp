#include "ui/Unit1.h"

#include "base/Exception.h"
#include "decode/JanMeaning.h"
#include "reading/ReadSelection.h"
#include "toolkit/Application.h"
#include "toolkit/Graphics.h"
#include "toolkit/PaintBox.h"
#include "toolkit/Picture.h"
#include "ui/ImageUtil.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

TMainForm* MainForm = nullptr;

const QStringList& WindowFontFamilies()
{
    static const QStringList Families = {
        "ＭＳ ゴシック",         "MS Gothic", "IPAGothic",  "IPAゴシック", "Noto Sans CJK JP",
        "Noto Sans Mono CJK JP", "VL Gothic", "TakaoGothic"};
    return Families;
}

namespace {

QFont WindowFont()
{
    QFont Font;
    Font.setFamilies(WindowFontFamilies());
    Font.setPixelSize(13);
    return Font;
}

const QString InitialDir = "jan_sample";

// The height of the status line under the picture area.
constexpr int StatusLineHeight = 18;

const QString TolerantToolTip =
    "写真やスキャンした画像を読み取ります。明るさのむら、ぼけ、拡大・縮小に強く、"
    "枠の中のどこにあるバーコードも、上下逆さまのバーコードも読みます。"
    "枠の中の多くの行を読み、二つ以上の行で同じ結果になったときに表示します。"
    "JANはチェックデジットを確かめます。";

// What the digits of Read's text mean, a line a fact, for the result box's
// tooltip: for a decoded JAN text only (its kind the tolerant read's, else the
// exact reading's of Symbology); empty for a message or a CODE39 text.
QString MeaningToolTip(const TSelectionRead& Read, TSymbology Symbology)
{
    if (Read.Status != TSelectionRead::TStatus::Decoded)
        return {};
    const TSymbolKind Kind = Read.Tolerant                  ? Read.Tolerant->Kind
                             : Symbology == TSymbology::Jan ? TSymbolKind::Ean13
                                                            : TSymbolKind::Code39;
    const TJanMeaning Meaning = DescribeSymbol(Kind, Read.Text);
    if (Meaning.Use.empty())
        return {};
    const auto Text = [](const std::string& Value) { return QString::fromStdString(Value); };
    QStringList Lines{QString("プレフィックス%1: %2")
                          .arg(Meaning.Prefix.empty() ? QString() : " " + Text(Meaning.Prefix),
                               Text(Meaning.Use))};
    if (!Meaning.Isbn10.empty())
        Lines << "ISBN-10: " + Text(Meaning.Isbn10);
    if (!Meaning.Classification.empty())
        Lines << "分類: " + Text(Meaning.Classification);
    if (!Meaning.Price.empty())
        Lines << "本体価格: " + Text(Meaning.Price);
    return Lines.join('\n');
}

// The key of a standard action, as the desktop shows it ("Ctrl+V").
QString KeyOf(QKeySequence::StandardKey Key)
{
    return QKeySequence(Key).toString(QKeySequence::NativeText);
}

// The local file of the first address in Dropped, when it names one.
QString DroppedFile(const QMimeData* Dropped)
{
    if (!Dropped || !Dropped->hasUrls() || Dropped->urls().isEmpty())
        return {};
    const QUrl& First = Dropped->urls().first();
    return First.isLocalFile() ? First.toLocalFile() : QString();
}

// Whether the window takes Dropped: a local file, or picture data.
bool Droppable(const QMimeData* Dropped)
{
    return !DroppedFile(Dropped).isEmpty() || (Dropped && Dropped->hasImage());
}

} // namespace

TMainForm::TMainForm(QWidget* Parent) : QWidget(Parent)
{
    CreateControls();
    FormCreate(this);
}

TMainForm::~TMainForm()
{
    FormDestroy(this);
}

void TMainForm::CreateControls()
{
    setObjectName("MainForm");
    setWindowTitle("MainForm");
    // The status line adds its height to the window's; nothing else moves.
    setGeometry(192, 107, 407, 297 + StatusLineHeight);
    setFont(WindowFont());

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(73);
    Layout->addWidget(Panel1);

    BitBtn1 = new QPushButton("クリップボードから貼り付ける", Panel1);
    BitBtn1->setGeometry(8, 8, 193, 25);
    BitBtn2 = new QPushButton("ファイルから読み込む", Panel1);
    BitBtn2->setGeometry(208, 8, 193, 25);
    RadioButton1 = new QRadioButton("CODE39", Panel1);
    RadioButton1->setGeometry(8, 40, 65, 17);
    RadioButton2 = new QRadioButton("JAN", Panel1);
    RadioButton2->setGeometry(88, 40, 41, 17);
    RadioButton2->setChecked(true);
    CheckBox1 = new QCheckBox("補正", Panel1);
    CheckBox1->setGeometry(136, 40, 65, 17);
    CheckBox1->setToolTip(TolerantToolTip);
    Edit1 = new QLineEdit("Edit1", Panel1);
    Edit1->setGeometry(208, 40, 193, 21);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Panel2->setAutoFillBackground(true);
    QPalette White = Panel2->palette();
    White.setColor(QPalette::Window, Qt::white);
    Panel2->setPalette(White);
    Layout->addWidget(Panel2, 1);

    auto* Fill = new QGridLayout(Panel2);
    Fill->setContentsMargins(0, 0, 0, 0);
    Image1 = new TImage(Panel2);
    Image1->setVisible(false);
    Fill->addWidget(Image1, 0, 0);
    PaintBox1 = new TPaintBox(Panel2);
    PaintBox1->setObjectName("PaintBox1");
    Fill->addWidget(PaintBox1, 0, 0);
    PaintBox1->installEventFilter(this);
    PaintBox1->setContextMenuPolicy(Qt::DefaultContextMenu);
    ScrollBarH = new QScrollBar(Qt::Horizontal, Panel2);
    ScrollBarV = new QScrollBar(Qt::Vertical, Panel2);
    Fill->addWidget(ScrollBarH, 1, 0);
    Fill->addWidget(ScrollBarV, 0, 1);
    for (auto* Bar : {ScrollBarH, ScrollBarV}) {
        Bar->setVisible(false);
        connect(Bar, &QScrollBar::valueChanged, this, [this] {
            FView.ScrollX = ScrollBarH->isVisible() ? ScrollBarH->value() : 0;
            FView.ScrollY = ScrollBarV->isVisible() ? ScrollBarV->value() : 0;
            UpdateStatus();
            PaintBox1->Repaint();
        });
    }

    StatusLine = new QLabel(this);
    StatusLine->setObjectName("StatusLine");
    StatusLine->setFixedHeight(StatusLineHeight);
    StatusLine->setContentsMargins(4, 0, 4, 0);
    Layout->addWidget(StatusLine);
    CreateViewActions();
    // Every handler stops its own errors (RunHandler), so that none unwinds
    // through Qt's paint or signal code.
    PaintBox1->OnPaint = [this](TObject* Sender) { RunHandler([&] { PaintBox1Paint(Sender); }); };

    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BitBtn1Click(BitBtn1); }); });
    connect(BitBtn2, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BitBtn2Click(BitBtn2); }); });
    // The keys act as the buttons do. Where the result box has the focus, it
    // takes the paste key itself, for text.
    connect(new QShortcut(QKeySequence::Paste, this), &QShortcut::activated, BitBtn1,
            &QPushButton::click);
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, BitBtn2,
            &QPushButton::click);
    // Ctrl+Q closes the window, whatever the platform's own key to quit.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this,
            &QWidget::close);
    // The tooltip tells what the text read means: a text typed over it is no
    // longer the one read.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1->setToolTip({}); });
    setAcceptDrops(true);
    DescribeControls();

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, CheckBox1);
    setTabOrder(CheckBox1, Edit1);
    // The symbology buttons are one group with one tab stop, the checked
    // button; the arrow keys move within the group.
    for (auto* Button : {RadioButton1, RadioButton2})
        connect(Button, &QRadioButton::toggled, this, [this] { UpdateGroupTabStop(); });
    UpdateGroupTabStop();
}

// What each control is, for the tooltips and for screen readers.
void TMainForm::DescribeControls()
{
    const QString PasteText = "クリップボードの画像を貼り付けます";
    const QString OpenText = "画像ファイルを開きます";
    BitBtn1->setToolTip(QString("%1（%2）").arg(PasteText, KeyOf(QKeySequence::Paste)));
    BitBtn2->setToolTip(QString("%1（%2）").arg(OpenText, KeyOf(QKeySequence::Open)));
    const struct {
        QWidget* Control;
        QString Name, Description;
    } Descriptions[] = {
        {BitBtn1, BitBtn1->text(), BitBtn1->toolTip()},
        {BitBtn2, BitBtn2->text(), BitBtn2->toolTip()},
        {RadioButton1, "CODE39", "CODE39 として読み取ります"},
        {RadioButton2, "JAN", "JAN（13 桁の EAN）として読み取ります"},
        {CheckBox1, "補正", TolerantToolTip},
        {Edit1, "読み取り結果",
         "読み取ったバーコードの文字、または読み取れなかった理由を表示します"},
        {PaintBox1, "画像", "ドラッグして読み取る範囲を選びます。赤い線の行を読み取ります"},
    };
    for (const auto& Described : Descriptions) {
        Described.Control->setAccessibleName(Described.Name);
        Described.Control->setAccessibleDescription(Described.Description);
    }
}

void TMainForm::UpdateGroupTabStop()
{
    for (auto* Button : {RadioButton1, RadioButton2})
        Button->setFocusPolicy(Button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

QFileDialog* TMainForm::CreateOpenDialog()
{
    auto* Dialog = new QFileDialog(this);
    Dialog->setOption(QFileDialog::DontUseNativeDialog);
    Dialog->setAcceptMode(QFileDialog::AcceptOpen);
    Dialog->setFileMode(QFileDialog::ExistingFile);
    // Shown as "ビットマップファイル(*.bmp)", "画像ファイル(*.bmp *.gif ...)" and
    // "全てのファイル(*.*)": the dialog shows what stands before the last
    // parentheses and filters by what is in them, so the last entry lists
    // every file, with or without a dot.
    Dialog->setOption(QFileDialog::HideNameFilterDetails);
    QStringList Patterns;
    for (const QString& Extension : TPicture::BitmapExtensions())
        Patterns << "*." + Extension;
    const QString Pictures = Patterns.join(' ');
    Dialog->setNameFilters({"ビットマップファイル(*.bmp) (*.bmp)",
                            QString("画像ファイル(%1) (%1)").arg(Pictures),
                            "全てのファイル(*.*) (*)"});
    return Dialog;
}

void TMainForm::FormCreate(TObject*)
{
    FBuffer = std::make_unique<TBitmap>();
    FBuffer->Canvas().Font = font();
    PaintBox1->SetOpaque(true);
    // A press starts a selection: the whole picture's reading gives way to it.
    // Set before the selection tool, which calls it first.
    PaintBox1->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, std::int32_t,
                                    std::int32_t) { FWholeRead.reset(); };
    FImageSelect = std::make_unique<TImageSelect>(PaintBox1);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool Ticked) {
        RunHandler([&] {
            // Ticked with a picture and no selection yet, the picture is read
            // whole; unticked, the selection's exact reading takes over.
            const TRect None{-1, -1, -1, -1};
            if (Ticked && FImageSelect->Rect() == None)
                ReadWholePicture();
            else if (!Ticked)
                FWholeRead.reset();
        });
    });
}

void TMainForm::FormDestroy(TObject*)
{
    FBuffer.reset();
    FImageSelect.reset();
}

void TMainForm::BitBtn1Click(TObject*)
{
    const QClipboard* Clipboard = QGuiApplication::clipboard();
    const QMimeData* Offered = Clipboard->mimeData();
    if (!Offered || !Offered->hasImage())
        return;
    TakePicture(Clipboard->image(), "on the clipboard");
}

void TMainForm::TakePicture(const QImage& Picture, const char* FromWhere)
{
    // An offered picture that cannot be read (damaged, or beyond the allocation
    // limit) leaves everything as it was, as an unreadable file does.
    if (Picture.isNull())
        throw Exception(std::string("the picture ") + FromWhere + " cannot be read");
    Image1->Picture.Assign(Picture);
    ++FPictureVersion;
    ResetView();
    ReadWholePicture();
}

void TMainForm::OpenPicture(const QString& Path)
{
    Image1->Picture.LoadFromFile(QFile::encodeName(Path).toStdString());
    ++FPictureVersion;
    ResetView();
    ReadWholePicture();
}

void TMainForm::OpenPictureFile(const std::string& File)
{
    RunHandler([&] {
        Image1->Picture.LoadFromFile(File);
        ++FPictureVersion;
        ResetView();
        ReadWholePicture();
    });
}

void TMainForm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    constexpr int Left = 208, RightMargin = 6, FirstWidth = 193;
    Edit1->resize(std::max(FirstWidth, width() - Left - RightMargin), Edit1->height());
}

void TMainForm::dragEnterEvent(QDragEnterEvent* Event)
{
    if (Droppable(Event->mimeData()))
        Event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* Event)
{
    const QMimeData* Dropped = Event->mimeData();
    if (!Droppable(Dropped))
        return;
    Event->acceptProposedAction();
    RunHandler([&] {
        const QString File = DroppedFile(Dropped);
        if (!File.isEmpty())
            OpenPicture(File);
        else
            TakePicture(qvariant_cast<QImage>(Dropped->imageData()), "dropped");
    });
}

void TMainForm::BitBtn2Click(TObject*)
{
    OpenDialog1 = CreateOpenDialog();
    const QDir Initial(QDir::current().filePath(InitialDir));
    if (Initial.exists())
        OpenDialog1->setDirectory(Initial);
    else if (!FLastFolder.isEmpty())
        OpenDialog1->setDirectory(FLastFolder);
    OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().first());
    const bool Accepted = OpenDialog1->exec() == QDialog::Accepted;
    const QStringList Chosen = OpenDialog1->selectedFiles();
    FLastFolder = OpenDialog1->directory().absolutePath();
    // A dialog watches the folders it shows for as long as it lives, and works
    // whenever they change: it lives only while it is open, so that nothing
    // runs while the window is idle. The folder it was left in is kept.
    delete OpenDialog1;
    OpenDialog1 = nullptr;
    if (!Accepted || Chosen.isEmpty())
        return;
    OpenPicture(Chosen.first());
}

// Marks where a tolerant read found its symbol: a line over the symbol's span
// on each line of the picture that agreed, through the middle of the line's
// band of view pixels.
void TMainForm::DrawFind(TCanvas& Canvas, const TTolerantFind& Find) const
{
    Canvas.Pen.Style = TPenStyle::psSolid;
    Canvas.Pen.Color = clLime;
    const auto Middle = static_cast<std::int32_t>(FView.Zoom / 2);
    for (const std::int32_t Line : Find.Lines) {
        if (Find.FromColumns) {
            const std::int32_t X = FView.ViewX(Line) + Middle;
            Canvas.MoveTo(X, FView.ViewY(Find.Start));
            Canvas.LineTo(X, FView.ViewY(Find.End));
        } else {
            const std::int32_t Y = FView.ViewY(Line) + Middle;
            Canvas.MoveTo(FView.ViewX(Find.Start), Y);
            Canvas.LineTo(FView.ViewX(Find.End), Y);
        }
    }
    Canvas.Pen.Color = clBlack;
}

TRect TMainForm::SymbolPlace(const TTolerantFind& Find)
{
    return Find.Place;
}

void TMainForm::DrawOutline(TCanvas& Canvas, const TRect& Place) const
{
    Canvas.Brush.Style = TBrushStyle::bsClear;
    Canvas.Pen.Style = TPenStyle::psSolid;
    Canvas.Pen.Color = clLime;
    // At least a few pixels around, so that a symbol shown small stays marked.
    constexpr std::int32_t Margin = 2;
    Canvas.Rectangle(FView.ViewX(Place.Left) - Margin, FView.ViewY(Place.Top) - Margin,
                     FView.ViewX(Place.Right) + Margin, FView.ViewY(Place.Bottom) + Margin);
    Canvas.Pen.Color = clBlack;
    Canvas.Brush.Style = TBrushStyle::bsSolid;
}

void TMainForm::ReadWholePicture()
{
    FWholeRead.reset();
    const TBitmap& Picture = Image1->Picture.Bitmap();
    if (!CheckBox1->isChecked() || Picture.Empty())
        return;
    const TSymbology Symbology = RadioButton2->isChecked() ? TSymbology::Jan : TSymbology::Code39;
    const TPixelRows Rows{Picture.Width(), Picture.Height(),
                          [&Picture](std::int32_t Y) { return Picture.ScanLine(Y); }};
    FWholeRead = FWholeReader.Read(Rows, {0, 0, Picture.Width(), Picture.Height()}, Symbology,
                                   {.Columns = true, .Angles = true, .All = true});
    if (FWholeRead->Status != TSelectionRead::TStatus::NothingToScan)
        ShowResult(*FWholeRead, Symbology);
    // The first symbol found is brought into view, in the middle of the area
    // when it was outside.
    if (FWholeRead->Tolerant) {
        const TRect Place = SymbolPlace(*FWholeRead->Tolerant);
        const QRect Shown(FView.ViewX(Place.Left), FView.ViewY(Place.Top),
                          FView.ViewX(Place.Right) - FView.ViewX(Place.Left),
                          FView.ViewY(Place.Bottom) - FView.ViewY(Place.Top));
        if (!PaintBox1->rect().contains(Shown)) {
            FView.ScrollX += Shown.center().x() - PaintBox1->width() / 2;
            FView.ScrollY += Shown.center().y() - PaintBox1->height() / 2;
        }
    }
    UpdateView();
}

void TMainForm::ShowResult(const TSelectionRead& Read, TSymbology Symbology)
{
    // The box shows the text from its start, as an edit box does when its text
    // is set: a long message is read from its first word.
    Edit1->setText(QString::fromStdString(Read.Text));
    Edit1->setCursorPosition(0);
    Edit1->setToolTip(MeaningToolTip(Read, Symbology));
}

void TMainForm::CreateViewActions()
{
    const struct {
        QString Text;
        QList<QKeySequence> Keys;
        void (TMainForm::*Act)();
    } Actions[] = {
        {"拡大",
         {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
         &TMainForm::ZoomIn},
        {"縮小", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, &TMainForm::ZoomOut},
        {"全体を表示", {QKeySequence(Qt::CTRL | Qt::Key_0)}, &TMainForm::ZoomToFit},
        {"実寸で表示", {QKeySequence(Qt::CTRL | Qt::Key_1)}, &TMainForm::ZoomToActualSize},
    };
    for (const auto& Action : Actions) {
        auto* Added = new QAction(Action.Text, this);
        Added->setShortcuts(Action.Keys);
        Added->setShortcutContext(Qt::WindowShortcut);
        connect(Added, &QAction::triggered, this, [this, Act = Action.Act] { (this->*Act)(); });
        addAction(Added);
    }
}

void TMainForm::ZoomAbout(double Zoom, QPoint At)
{
    Zoom = std::clamp(Zoom, MinZoom, MaxZoom);
    // The picture point under At, before and after.
    const double X = (At.x() + FView.ScrollX) / FView.Zoom;
    const double Y = (At.y() + FView.ScrollY) / FView.Zoom;
    FView.Zoom = Zoom;
    FView.ScrollX = static_cast<std::int32_t>(std::lround(X * Zoom - At.x()));
    FView.ScrollY = static_cast<std::int32_t>(std::lround(Y * Zoom - At.y()));
    FFitted = false;
    UpdateView();
}

void TMainForm::ZoomIn()
{
    ZoomAbout(SteppedZoom(FView.Zoom, +1), PaintBox1->rect().center());
}

void TMainForm::ZoomOut()
{
    ZoomAbout(SteppedZoom(FView.Zoom, -1), PaintBox1->rect().center());
}

void TMainForm::FitView()
{
    const TBitmap& Picture = Image1->Picture.Bitmap();
    // Fitted into the whole of Panel2: no scroll bar is needed once fitted.
    FView = {FittingZoom(Picture.Width(), Picture.Height(), Panel2->width(), Panel2->height()), 0,
             0};
    FFitted = true;
}

void TMainForm::ZoomToFit()
{
    FitView();
    UpdateView();
}

void TMainForm::ZoomToActualSize()
{
    FView = {};
    FFitted = false;
    UpdateView();
}

void TMainForm::ResetView()
{
    const TBitmap& Picture = Image1->Picture.Bitmap();
    if (Picture.Width() <= Panel2->width() && Picture.Height() <= Panel2->height())
        ZoomToActualSize();
    else
        ZoomToFit();
}

void TMainForm::UpdateView()
{
    LayOutView();
    PaintBox1->Repaint();
}

void TMainForm::LayOutView()
{
    const TBitmap& Picture = Image1->Picture.Bitmap();
    const auto Extent = [&](std::int32_t Pixels) {
        return static_cast<std::int64_t>(std::ceil(Pixels * FView.Zoom - 1e-9));
    };
    const std::int64_t Width = Extent(Picture.Width()), Height = Extent(Picture.Height());
    // A bar shown takes room from the other direction, which may then need its
    // own bar: twice settles it.
    bool NeedH = false, NeedV = false;
    for (int Pass = 0; Pass < 2; ++Pass) {
        NeedH = Width > Panel2->width() - (NeedV ? ScrollBarV->sizeHint().width() : 0);
        NeedV = Height > Panel2->height() - (NeedH ? ScrollBarH->sizeHint().height() : 0);
    }
    const int AreaWidth = Panel2->width() - (NeedV ? ScrollBarV->sizeHint().width() : 0);
    const int AreaHeight = Panel2->height() - (NeedH ? ScrollBarH->sizeHint().height() : 0);
    const auto Clamp = [](std::int64_t Scroll, std::int64_t Content, int Area) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(Scroll, 0, std::max<std::int64_t>(0, Content - Area)));
    };
    FView.ScrollX = NeedH ? Clamp(FView.ScrollX, Width, AreaWidth) : 0;
    FView.ScrollY = NeedV ? Clamp(FView.ScrollY, Height, AreaHeight) : 0;
    const auto Set = [](QScrollBar* Bar, bool Needed, std::int64_t Content, int Area,
                        std::int32_t Value) {
        const QSignalBlocker Quiet(Bar);
        Bar->setVisible(Needed);
        Bar->setRange(0, static_cast<int>(std::clamp<std::int64_t>(Content - Area, 0, INT_MAX)));
        Bar->setPageStep(std::max(1, Area));
        Bar->setSingleStep(std::max(1, Area / 10));
        Bar->setValue(Value);
    };
    const bool Shown = ScrollBarH->isVisible() != NeedH || ScrollBarV->isVisible() != NeedV;
    Set(ScrollBarH, NeedH, Width, AreaWidth, FView.ScrollX);
    Set(ScrollBarV, NeedV, Height, AreaHeight, FView.ScrollY);
    // A bar shown or hidden resizes the picture area: at once, so that the
    // area is painted once, at its new size.
    if (Shown && Panel2->layout()) {
        FUpdatingView = true;
        Panel2->layout()->activate();
        FUpdatingView = false;
    }
    FImageSelect->SetView(&FView);
    UpdateStatus();
}

void TMainForm::UpdateStatus(std::optional<QPoint> Pointer)
{
    const TBitmap& Picture = Image1->Picture.Bitmap();
    QString Text = QString("%1%").arg(FView.Zoom * 100, 0, 'f', FView.Zoom < 0.1 ? 1 : 0);
    if (!Picture.Empty())
        Text += QString("　%1 × %2").arg(Picture.Width()).arg(Picture.Height());
    if (Pointer)
        Text += QString("　(%1, %2)")
                    .arg(FView.PictureX(Pointer->x()))
                    .arg(FView.PictureY(Pointer->y()));
    StatusLine->setText(Text);
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != PaintBox1)
        return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::Wheel: {
        auto* Wheel = static_cast<QWheelEvent*>(Event);
        const QPoint Angle = Wheel->angleDelta();
        if (Wheel->modifiers() & Qt::ControlModifier) {
            if (Angle.y() != 0)
                ZoomAbout(SteppedZoom(FView.Zoom, Angle.y() > 0 ? +1 : -1),
                          Wheel->position().toPoint());
            return true;
        }
        const bool Across = (Wheel->modifiers() & Qt::ShiftModifier) || Angle.y() == 0;
        QScrollBar* Bar = Across ? ScrollBarH : ScrollBarV;
        const int Delta = Across && Angle.y() != 0 ? Angle.y() : (Across ? Angle.x() : Angle.y());
        if (Bar->isVisible())
            Bar->setValue(Bar->value() - Delta * Bar->singleStep() / 120);
        return true;
    }
    case QEvent::Resize:
        // The area is painted anew after a resize: the view is only laid out
        // here, unless the resize is a scroll bar shown or hidden by that.
        if (FUpdatingView)
            return false;
        if (FFitted)
            FitView();
        LayOutView();
        return false;
    case QEvent::MouseMove:
        UpdateStatus(static_cast<QMouseEvent*>(Event)->position().toPoint());
        return false;
    case QEvent::ContextMenu: {
        // A right-button drag selects, as any button's does: the menu opens
        // from the keyboard (the menu key, Shift+F10).
        auto* Asked = static_cast<QContextMenuEvent*>(Event);
        if (Asked->reason() == QContextMenuEvent::Mouse)
            return true;
        QMenu Menu(this);
        Menu.addActions(actions());
        Menu.exec(Asked->globalPos());
        return true;
    }
    default:
        return false;
    }
}

// The picture's visible part, scaled, each view pixel the picture pixel under
// it; white beyond the picture. A view row showing the same picture row as the
// one above it is a copy of it.
void TMainForm::DrawPicture()
{
    // The view as drawn last: a drag repaints it unchanged, so it is copied
    // whole instead of drawn again. It is kept only once a repaint asks for
    // it again: a run of zoom or scroll steps, each a view of its own, pays
    // for no copy.
    const TBitmap& Picture = Image1->Picture.Bitmap();
    const TViewKey Key{FPictureVersion,  Picture.Image().constBits(),
                       FView.Zoom,       FView.ScrollX,
                       FView.ScrollY,    FBuffer->Width(),
                       FBuffer->Height()};
    if (Key == FDrawnKey && FDrawnViewKept) {
        *FBuffer = FDrawnView;
        return;
    }
    const bool Again = Key == FDrawnKey;
    const std::int32_t Width = FBuffer->Width(), Height = FBuffer->Height();
    const auto RowBytes = 3 * static_cast<std::size_t>(std::max(Width, 0));
    // Each view column's byte in a picture row; the view columns that show
    // the picture are First .. Last - 1, since the mapping only grows.
    FColumnOf.resize(static_cast<std::size_t>(std::max(Width, 0)));
    std::int32_t First = Width, Last = 0;
    // Up to Wide, a pixel is copied as four bytes, the fourth overwritten by
    // the next pixel: the next view pixel is drawn, and the picture pixel is
    // not its row's last, so that the fourth byte read is the picture's own.
    std::int32_t Wide = 0;
    for (std::int32_t X = 0; X < Width; ++X) {
        const std::int32_t Column = FView.PictureX(X);
        FColumnOf[static_cast<std::size_t>(X)] = 3 * Column;
        if (Column >= 0 && Column < Picture.Width()) {
            First = std::min(First, X);
            Last = X + 1;
            if (Column < Picture.Width() - 1)
                Wide = X;
        }
    }
    Wide = std::clamp(Wide, First, std::max(First, Last - 1));
    std::int32_t Previous = -1;
    for (std::int32_t Y = 0; Y < Height; ++Y) {
        std::uint8_t* Out = FBuffer->ScanLine(Y);
        const std::int32_t Row = FView.PictureY(Y);
        if (Row < 0 || Row >= Picture.Height() || First >= Last) {
            std::memset(Out, 255, RowBytes);
            Previous = -1;
            continue;
        }
        if (Row == Previous) {
            std::memcpy(Out, FBuffer->ScanLine(Y - 1), RowBytes);
            continue;
        }
        Previous = Row;
        std::memset(Out, 255, 3 * static_cast<std::size_t>(First));
        std::memset(Out + 3 * static_cast<std::size_t>(Last), 255,
                    3 * static_cast<std::size_t>(Width - Last));
        const std::uint8_t* In = Picture.ScanLine(Row);
        std::uint8_t* Pixel = Out + 3 * static_cast<std::size_t>(First);
        std::int32_t X = First;
        for (; X < Wide; ++X, Pixel += 3)
            std::memcpy(Pixel, In + FColumnOf[static_cast<std::size_t>(X)], 4);
        for (; X < Last; ++X, Pixel += 3)
            std::memcpy(Pixel, In + FColumnOf[static_cast<std::size_t>(X)], 3);
    }
    if (Again)
        FDrawnView = *FBuffer;
    FDrawnViewKept = Again;
    FDrawnKey = Key;
}

TPixelRows TMainForm::PictureRows()
{
    const TBitmap& Picture = Image1->Picture.Bitmap();
    const std::int32_t Width =
        std::max(Picture.Width(), FView.PictureX(std::max(FBuffer->Width(), 1) - 1) + 1);
    const std::int32_t Height =
        std::max(Picture.Height(), FView.PictureY(std::max(FBuffer->Height(), 1) - 1) + 1);
    const auto Bytes = 3 * static_cast<std::size_t>(Width);
    FWhiteRow.assign(Bytes, 255);
    return {Width, Height, [this, &Picture, Bytes](std::int32_t Y) -> const std::uint8_t* {
                if (Y >= Picture.Height())
                    return FWhiteRow.data();
                const auto Own = 3 * static_cast<std::size_t>(Picture.Width());
                if (Own == Bytes)
                    return Picture.ScanLine(Y);
                FRowOnWhite.assign(Bytes, 255);
                std::memcpy(FRowOnWhite.data(), Picture.ScanLine(Y), Own);
                return FRowOnWhite.data();
            }};
}

void TMainForm::PaintBox1Paint(TObject* Sender)
{
    auto* Box = static_cast<TPaintBox*>(Sender);

    // The buffer takes the paint box's size.
    FBuffer->SetSize(Box->width(), Box->height());
    TCanvas& Canvas = FBuffer->Canvas();

    // At 100 % unscrolled: a white background, then the picture at (0, 0),
    // unscaled, white only where the picture does not reach, and the buffer is
    // what is read. Through any other view the picture is drawn scaled and its
    // own pixels are read, so that the view changes what is seen, never what
    // is read.
    const bool Identity = FView.Identity();
    if (Identity) {
        const TBitmap& Picture = Image1->Picture.Bitmap();
        const std::int32_t Covered = std::min(Picture.Width(), FBuffer->Width());
        const std::int32_t CoveredRows = std::min(Picture.Height(), FBuffer->Height());
        Canvas.Brush.Color = clWhite;
        Canvas.FillRect({Covered, 0, FBuffer->Width(), FBuffer->Height()});
        Canvas.FillRect({0, CoveredRows, Covered, FBuffer->Height()});
        Canvas.Draw(0, 0, Picture);
    } else {
        DrawPicture();
    }

    // While the whole picture's reading stands, its result stays in the box
    // and every symbol it found is outlined; the next drag reads the selection.
    if (FWholeRead) {
        for (const auto& Symbol : FWholeRead->Symbols)
            DrawOutline(Canvas, SymbolPlace(Symbol.Find));
    } else {
        // The selection's middle row (with tolerant reading, its rows) is read
        // before the overlay is drawn, and what came of it shown; nothing to
        // scan leaves Edit1 alone.
        const TPixelRows Rows =
            Identity ? TPixelRows{FBuffer->Width(), FBuffer->Height(),
                                  [this](std::int32_t Y) { return FBuffer->ScanLine(Y); }}
                     : PictureRows();
        const TSymbology Symbology =
            RadioButton2->isChecked() ? TSymbology::Jan : TSymbology::Code39;
        const bool Tolerant = CheckBox1->isChecked();
        if (Tolerant)
            FTolerantReader.Read(Rows, FImageSelect->Rect(), Symbology, {}, FRead);
        else
            FRead = ReadSelection(Rows, FImageSelect->Rect(), Symbology, FData);
        if (FRead.Status != TSelectionRead::TStatus::NothingToScan)
            ShowResult(FRead, Symbology);

        // Then the overlay, and where a tolerant read found the symbol.
        FImageSelect->DrawSelection(Canvas);
        if (Tolerant && FRead.Tolerant)
            DrawFind(Canvas, *FRead.Tolerant);
    }

    // The buffer goes to the screen in one copy.
    if (QPainter* Screen = Box->Canvas())
        BitBlt(*Screen, 0, 0, FBuffer->Width(), FBuffer->Height(), *FBuffer, 0, 0);
}
