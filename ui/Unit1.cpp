#include "ui/Unit1.h"

#include "base/Exception.h"
#include "reading/ReadSelection.h"
#include "toolkit/Application.h"
#include "toolkit/Graphics.h"
#include "toolkit/PaintBox.h"
#include "toolkit/Picture.h"
#include "ui/ImageUtil.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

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

const QString TolerantToolTip =
    "写真やスキャンした画像を読み取ります。明るさのむら、ぼけ、拡大・縮小に強く、"
    "枠の中のどこにあるバーコードも、上下逆さまのバーコードも読みます。"
    "枠の中の多くの行を読み、二つ以上の行で同じ結果になったときに表示します。"
    "JANはチェックデジットを確かめます。";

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

// Marks where a tolerant read found its symbol: a line over the symbol's span
// on each line of the picture that agreed.
void DrawFind(TCanvas& Canvas, const TTolerantFind& Find)
{
    Canvas.Pen.Style = TPenStyle::psSolid;
    Canvas.Pen.Color = clLime;
    for (const std::int32_t Line : Find.Lines) {
        if (Find.FromColumns) {
            Canvas.MoveTo(Line, Find.Start);
            Canvas.LineTo(Line, Find.End);
        } else {
            Canvas.MoveTo(Find.Start, Line);
            Canvas.LineTo(Find.End, Line);
        }
    }
    Canvas.Pen.Color = clBlack;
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
    setGeometry(192, 107, 407, 297);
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
    FImageSelect = std::make_unique<TImageSelect>(PaintBox1);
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
    PaintBox1->Repaint();
}

void TMainForm::OpenPicture(const QString& Path)
{
    Image1->Picture.LoadFromFile(QFile::encodeName(Path).toStdString());
    PaintBox1->Repaint();
}

void TMainForm::OpenPictureFile(const std::string& File)
{
    RunHandler([&] {
        Image1->Picture.LoadFromFile(File);
        PaintBox1->Repaint();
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

void TMainForm::PaintBox1Paint(TObject* Sender)
{
    auto* Box = static_cast<TPaintBox*>(Sender);

    // The buffer takes the paint box's size.
    FBuffer->SetSize(Box->width(), Box->height());
    TCanvas& Canvas = FBuffer->Canvas();

    // A white background, then the picture at (0, 0), unscaled. White goes
    // only where the picture does not reach; the pixels are the same.
    const TBitmap& Picture = Image1->Picture.Bitmap();
    const std::int32_t Covered = std::min(Picture.Width(), FBuffer->Width());
    const std::int32_t CoveredRows = std::min(Picture.Height(), FBuffer->Height());
    Canvas.Brush.Color = clWhite;
    Canvas.FillRect({Covered, 0, FBuffer->Width(), FBuffer->Height()});
    Canvas.FillRect({0, CoveredRows, Covered, FBuffer->Height()});
    Canvas.Draw(0, 0, Picture);

    // The selection's middle row (with tolerant reading, its rows) is read
    // before the overlay is drawn, and what came of it shown; nothing to scan
    // leaves Edit1 alone.
    const TPixelRows Rows{FBuffer->Width(), FBuffer->Height(),
                          [this](std::int32_t Y) { return FBuffer->ScanLine(Y); }};
    const TSymbology Symbology = RadioButton2->isChecked() ? TSymbology::Jan : TSymbology::Code39;
    const bool Tolerant = CheckBox1->isChecked();
    if (Tolerant)
        FTolerantReader.Read(Rows, FImageSelect->Rect(), Symbology, {}, FRead);
    else
        FRead = ReadSelection(Rows, FImageSelect->Rect(), Symbology, FData);
    // The box shows the text from its start, as an edit box does when its
    // text is set: a long message is read from its first word.
    if (FRead.Status != TSelectionRead::TStatus::NothingToScan) {
        Edit1->setText(QString::fromStdString(FRead.Text));
        Edit1->setCursorPosition(0);
    }

    // Then the overlay, and where a tolerant read found the symbol.
    FImageSelect->DrawSelection(Canvas);
    if (Tolerant && FRead.Tolerant)
        DrawFind(Canvas, *FRead.Tolerant);

    // The buffer goes to the screen in one copy.
    if (QPainter* Screen = Box->Canvas())
        BitBlt(*Screen, 0, 0, FBuffer->Width(), FBuffer->Height(), *FBuffer, 0, 0);
}
