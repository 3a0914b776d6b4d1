// barcode-scan: reads a barcode out of picture files, as the window reads the
// selection it shows, without a window.

#include "cli/PictureSource.h"
#include "cli/Workers.h"
#include "decode/Explain.h"
#include "select/ReadSelection.h"
#include "select/ReadTolerant.h"
#include "select/ScanLine.h"
#include "toolkit/Exception.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

enum TExitStatus { Decoded = 0, NotDecoded = 1, Unusable = 2 };

struct TOptions {
    TSymbology Symbology = TSymbology::Jan;
    std::optional<TRect> Rect;
    std::optional<std::int32_t> Row;
    bool Json = false;
    bool Explain = false;
    bool Tolerant = false;
    int Jobs = 1;                   // files read at once, each in a process of its own
    std::vector<std::string> Files; // the names' bytes, as the system takes them
};

// More processes than this would only share the same cores.
constexpr int MaxJobs = 256;

struct TUsageError {
    QString Message;
};

std::int32_t ToInt32(const QString& Text, const char* What)
{
    bool Ok = false;
    const int Value = Text.trimmed().toInt(&Ok);
    if (!Ok)
        throw TUsageError{QString("%1: not a whole number: \"%2\"").arg(What, Text)};
    return Value;
}

TRect ParseRect(const QString& Text)
{
    const QStringList Parts = Text.split(',');
    if (Parts.size() != 4)
        throw TUsageError{QString("--rect takes L,T,R,B, four whole numbers: \"%1\"").arg(Text)};
    const std::int32_t L = ToInt32(Parts[0], "--rect"), T = ToInt32(Parts[1], "--rect"),
                       R = ToInt32(Parts[2], "--rect"), B = ToInt32(Parts[3], "--rect");
    return {std::min(L, R), std::min(T, B), std::max(L, R), std::max(T, B)};
}

// "--rect -5,0,300,40" would read the value as options; join it to its option.
// Everything after "--" is a file name and stays as it is.
QStringList JoinNegativeValues(QStringList Arguments)
{
    for (int I = 1; I + 1 < Arguments.size() && Arguments[I] != "--"; ++I) {
        const QString& Next = Arguments[I + 1];
        const bool Negative = Next.size() > 1 && Next[0] == '-' && Next[1].isDigit();
        if (Negative &&
            (Arguments[I] == "--rect" || Arguments[I] == "-r" || Arguments[I] == "--row")) {
            Arguments[I] += "=" + Next;
            Arguments.removeAt(I + 1);
        }
    }
    return Arguments;
}

TOptions ParseOptions(QCommandLineParser& Parser, const QStringList& Arguments)
{
    Parser.setApplicationDescription(
        "Reads a JAN (EAN-13) or CODE39 barcode from the middle row of a rectangle of each "
        "picture and prints what the window's result box would show.");
    const QCommandLineOption Symbology({"s", "symbology"}, "jan (default) or code39.", "name",
                                       "jan");
    const QCommandLineOption Rect({"r", "rect"},
                                  "The selection in the picture's pixels (default: the whole "
                                  "picture).",
                                  "L,T,R,B");
    const QCommandLineOption Row("row", "Short for --rect 0,Y,width,Y.", "Y");
    const QCommandLineOption Json("json", "One JSON object per file.");
    const QCommandLineOption Explain("explain", "Show the run widths and how they were read.");
    const QCommandLineOption Tolerant(
        "tolerant", "Read photographs and scans: many rows of the rectangle, then its columns, "
                    "in both directions, a symbol anywhere in them; a text must be read the same "
                    "on two rows.");
    const QCommandLineOption Jobs({"j", "jobs"},
                                  QString("Read this many files at once (1 to %1; default: as "
                                          "many as the machine has cores). The results keep "
                                          "the order of the files.")
                                      .arg(MaxJobs),
                                  "N");
    Parser.addOptions({Symbology, Rect, Row, Json, Explain, Tolerant, Jobs});
    Parser.addHelpOption();
    Parser.addVersionOption();
    Parser.addPositionalArgument("FILE", "Picture files; - reads standard input.", "FILE...");

    if (!Parser.parse(JoinNegativeValues(Arguments)))
        throw TUsageError{Parser.errorText()};
    if (Parser.isSet("help") || Parser.isSet("version"))
        return {};

    TOptions Options;
    const QString Name = Parser.value(Symbology).toLower();
    if (Name == "code39")
        Options.Symbology = TSymbology::Code39;
    else if (Name != "jan")
        throw TUsageError{QString("unknown symbology \"%1\": jan or code39").arg(Name)};
    if (Parser.isSet(Rect) && Parser.isSet(Row))
        throw TUsageError{"--rect and --row exclude each other"};
    if (Parser.isSet(Rect))
        Options.Rect = ParseRect(Parser.value(Rect));
    if (Parser.isSet(Row))
        Options.Row = ToInt32(Parser.value(Row), "--row");
    Options.Json = Parser.isSet(Json);
    Options.Explain = Parser.isSet(Explain);
    Options.Tolerant = Parser.isSet(Tolerant);
    Options.Jobs = Parser.isSet(Jobs) ? ToInt32(Parser.value(Jobs), "--jobs")
                                      : std::clamp(QThread::idealThreadCount(), 1, MaxJobs);
    if (Options.Jobs < 1 || Options.Jobs > MaxJobs)
        throw TUsageError{QString("--jobs takes a whole number from 1 to %1: \"%2\"")
                              .arg(MaxJobs)
                              .arg(Parser.value(Jobs))};
    for (const QString& File : Parser.positionalArguments())
        Options.Files.push_back(File.toStdString());
    if (Options.Files.empty())
        throw TUsageError{"no picture file given"};
    return Options;
}

TRect SelectionFor(const TOptions& Options, const TPictureSource& Picture)
{
    if (Options.Rect)
        return *Options.Rect;
    if (Options.Row)
        return {0, *Options.Row, Picture.Width(), *Options.Row};
    return {0, 0, Picture.Width(), Picture.Height()};
}

void Print(TFileReport& Report, const std::string& Line)
{
    Report.Out += Line;
    Report.Out += '\n';
}

// A file name as it is shown: in double quotes on standard error; a name with
// control characters or bytes that are not UTF-8, which could forge a line
// or drive the terminal, in the shell's $'...' form everywhere, as GNU tools
// show it. InQuotes: whether a plain name gets its double quotes.
bool IsUtf8(const std::string& Bytes)
{
    return QString::fromStdString(Bytes).toStdString() == Bytes;
}

std::string Quoted(const std::string& Name, bool InQuotes = true)
{
    const bool Plain = IsUtf8(Name) && std::none_of(Name.begin(), Name.end(), [](char C) {
                           return static_cast<unsigned char>(C) < 0x20 || C == 0x7F;
                       });
    if (Plain)
        return InQuotes ? "\"" + Name + "\"" : Name;
    std::string Shown = "$'";
    for (std::size_t I = 0; I < Name.size(); ++I) {
        const auto Byte = static_cast<unsigned char>(Name[I]);
        char Escape[8];
        switch (Byte) {
        case '\n':
            Shown += "\\n";
            continue;
        case '\r':
            Shown += "\\r";
            continue;
        case '\t':
            Shown += "\\t";
            continue;
        case '\\':
            Shown += "\\\\";
            continue;
        case '\'':
            Shown += "\\'";
            continue;
        default:
            break;
        }
        // Bytes of a valid UTF-8 sequence stay; others are written as \xHH.
        const bool Printable = Byte >= 0x20 && Byte != 0x7F;
        std::size_t Length = 1;
        if (Byte >= 0x80) {
            Length = Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : Byte >= 0xC0 ? 2 : 0;
            const std::string Sequence = Length ? Name.substr(I, Length) : std::string();
            if (Length == 0 || Sequence.size() != Length || !IsUtf8(Sequence))
                Length = 0;
        }
        if (Printable && Length > 0) {
            Shown.append(Name, I, Length);
            I += Length - 1;
            continue;
        }
        std::snprintf(Escape, sizeof Escape, "\\x%02X", Byte);
        Shown += Escape;
    }
    return Shown + "'";
}

QString ModeName(const TOptions& Options)
{
    return Options.Tolerant ? "tolerant" : "exact";
}

QJsonObject JsonOf(const QString& File, const TOptions& Options, const TSelectionRead& Read)
{
    const bool Ok = Read.Status == TSelectionRead::TStatus::Decoded;
    QJsonObject Object{
        {"file", File},
        {"ok", Ok},
        {Ok ? "text" : "message", QString::fromStdString(Read.Text)},
        {"symbology", Options.Symbology == TSymbology::Jan ? "jan" : "code39"},
        {"row", Read.Row},
        {"left", Read.Left},
        {"right", Read.Right},
    };
    if (Ok && Options.Symbology == TSymbology::Jan && Read.Text.size() == 13)
        Object["checkDigitValid"] = JanCheckDigitIsValid(Read.Text);
    Object["mode"] = ModeName(Options);
    Object["reason"] = QString::fromLatin1(Read.Reason.data(), Read.Reason.size());
    if (Read.Tolerant) {
        const TTolerantFind& Find = *Read.Tolerant;
        QJsonArray Lines;
        for (const auto Line : Find.Lines)
            Lines.append(Line);
        Object[Find.FromColumns ? "columns" : "rows"] = Lines;
        Object[Find.FromColumns ? "symbolTop" : "symbolLeft"] = Find.Start;
        Object[Find.FromColumns ? "symbolBottom" : "symbolRight"] = Find.End;
        Object["reversed"] = Find.Reversed;
        Object["fromColumns"] = Find.FromColumns;
    }
    return Object;
}

std::string NothingToScan(const TSelectionRead& Read, std::int32_t Width, std::int32_t Height)
{
    if (Read.Right <= Read.Left)
        return "nothing to scan: no columns of the picture (width " + std::to_string(Width) +
               ") lie between the selection's left and right edges";
    return "nothing to scan: the selection's middle row " + std::to_string(Read.Row) +
           " lies outside the picture (height " + std::to_string(Height) + ")";
}

// What a file's reading needs, kept from file to file.
struct TReaders {
    TBarcodeData Cells;
    TTolerantReader Tolerant;
};

// What Qt and the libraries under it (libpng, libjpeg) said while the current
// file was read. They name no file, so they are kept for that file's one line
// instead of going to standard error on their own.
std::vector<std::string> LibraryMessages;

void KeepLibraryMessage(QtMsgType, const QMessageLogContext& Context, const QString& Message)
{
    const std::string Category = Context.category && std::strcmp(Context.category, "default") != 0
                                     ? std::string(Context.category) + ": "
                                     : std::string();
    LibraryMessages.push_back(Category + Message.toStdString());
}

// Catches what is written to standard error (file descriptor 2) from its
// construction to Release(): libpng writes its errors there itself.
class TStandardErrorCapture {
  public:
    TStandardErrorCapture()
    {
        std::fflush(stderr);
        FFile = std::tmpfile();
        FSaved = FFile ? dup(STDERR_FILENO) : -1;
        if (FSaved >= 0)
            dup2(fileno(FFile), STDERR_FILENO);
    }
    ~TStandardErrorCapture() { Release(); }
    TStandardErrorCapture(const TStandardErrorCapture&) = delete;
    TStandardErrorCapture& operator=(const TStandardErrorCapture&) = delete;

    // Puts standard error back and keeps each line written meanwhile.
    void Release()
    {
        if (FSaved < 0)
            return;
        std::fflush(stderr);
        dup2(FSaved, STDERR_FILENO);
        close(FSaved);
        FSaved = -1;
        std::rewind(FFile);
        char Line[512];
        while (std::fgets(Line, sizeof Line, FFile)) {
            std::string Text(Line);
            while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
                Text.pop_back();
            if (!Text.empty())
                LibraryMessages.push_back(Text);
        }
        std::fclose(FFile);
        FFile = nullptr;
    }

  private:
    std::FILE* FFile = nullptr;
    int FSaved = -1;
};

// The code of a file that cannot be read as a picture, beside the reading's own.
constexpr std::string_view UnreadableFile = "unreadable-file";

// A file that cannot be read: one line on standard error, with what the
// libraries said about it, and, with --json, an object that says so in its
// place among the results. Code is the reason's code for scripts.
TFileReport Unreadable(const std::string& File, const TOptions& Options, std::string Reason,
                       std::string_view Code)
{
    if (!LibraryMessages.empty())
        Reason += " (" + LibraryMessages.front() + ")";
    TFileReport Report;
    Report.Status = Unusable;
    Report.Err = "barcode-scan: " + Quoted(File) + ": " + Reason + '\n';
    if (Options.Json)
        Print(Report,
              QJsonDocument(QJsonObject{{"file", QString::fromStdString(File)},
                                        {"ok", false},
                                        {"error", QString::fromStdString(Reason)},
                                        {"reason", QString::fromLatin1(Code.data(), Code.size())},
                                        {"mode", ModeName(Options)}})
                  .toJson(QJsonDocument::Compact)
                  .toStdString());
    return Report;
}

// The lines of --explain: the tolerant reading's most promising line first,
// when it read, then the exact reading of the middle row.
std::vector<std::string> Explanation(const TOptions& Options, TReaders& Readers,
                                     const TPixelRows& Rows, const TRect& Selection,
                                     std::int32_t MiddleRow)
{
    std::vector<std::string> Lines;
    if (Options.Tolerant) {
        const auto& Tolerant = Readers.Tolerant;
        Lines.push_back(std::string("tolerant: the most promising ") +
                        (Tolerant.TraceFromColumns() ? "column " : "row ") +
                        std::to_string(Tolerant.TraceLine()));
        for (const auto& Line : ExplainTrace(Tolerant.Trace(), Tolerant.TraceFromColumns()))
            Lines.push_back("  " + Line);
        // The exact reading's cells of the middle row, for the lines below.
        ReadSelection(Rows, Selection, Options.Symbology, Readers.Cells);
        Lines.push_back("exact: the middle row " + std::to_string(MiddleRow));
    }
    const auto& Cells = Readers.Cells;
    const auto HighIndex = static_cast<std::int32_t>(Cells.size()) - 1;
    for (auto& Line : Options.Symbology == TSymbology::Jan ? ExplainJan(Cells.data(), HighIndex)
                                                           : ExplainCode39(Cells.data(), HighIndex))
        Lines.push_back(std::move(Line));
    return Lines;
}

TFileReport ScanFile(const std::string& File, const TOptions& Options, TReaders& Readers)
{
    LibraryMessages.clear();
    std::unique_ptr<TPictureSource> Picture;
    TStandardErrorCapture Capture;
    try {
        Picture = std::make_unique<TPictureSource>(File);
        Capture.Release();
    } catch (const Exception& Error) {
        Capture.Release();
        // The picture's messages begin with the quoted name.
        const std::string Prefix = "\"" + File + "\": ";
        const std::string& Message = Error.Message();
        return Unreadable(File, Options,
                          Message.rfind(Prefix, 0) == 0 ? Message.substr(Prefix.size()) : Message,
                          UnreadableFile);
    }
    const TPixelRows Rows{Picture->Width(), Picture->Height(),
                          [&](std::int32_t Y) { return Picture->Row(Y); },
                          [&](std::int32_t Y) { return Picture->GrayLevels(Y); }};
    const TRect Selection = SelectionFor(Options, *Picture);
    // Only the columns the reading can use are read from a plain bitmap: those
    // left of the selection's right edge, and of the sampler's reach.
    std::int32_t Columns = std::clamp(Selection.Right, 0, Picture->Width());
    if (!Options.Tolerant)
        Columns = std::min(Columns, SampledColumns);
    Picture->LimitColumns(Columns);
    const TSelectionRead Read =
        Options.Tolerant ? Readers.Tolerant.Read(Rows, Selection, Options.Symbology,
                                                 {.Columns = true,
                                                  .Explain = Options.Explain,
                                                  .Dominant = !Options.Rect && !Options.Row})
                         : ReadSelection(Rows, Selection, Options.Symbology, Readers.Cells);
    if (Read.Status == TSelectionRead::TStatus::Error) // integer overflow, out of memory
        return Unreadable(File, Options, Read.Text, Read.Reason);
    if (Read.Status == TSelectionRead::TStatus::NothingToScan)
        return Unreadable(File, Options, NothingToScan(Read, Picture->Width(), Picture->Height()),
                          Read.Reason);

    TFileReport Report;
    const auto Explained = Options.Explain
                               ? Explanation(Options, Readers, Rows, Selection, Read.Row)
                               : std::vector<std::string>();
    if (Options.Json) {
        QJsonObject Object = JsonOf(QString::fromStdString(File), Options, Read);
        if (Options.Explain) {
            QJsonArray Lines;
            for (const auto& Line : Explained)
                Lines.append(QString::fromStdString(Line));
            Object["explain"] = Lines;
        }
        Print(Report, QJsonDocument(Object).toJson(QJsonDocument::Compact).toStdString());
    } else {
        Print(Report,
              (Options.Files.size() > 1 ? Quoted(File, false) + ": " : std::string()) + Read.Text);
        for (const auto& Line : Explained)
            Print(Report, "  " + Line);
    }
    Report.Status = Read.Status == TSelectionRead::TStatus::Decoded ? Decoded : NotDecoded;
    return Report;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication Application(argc, argv);
    QCoreApplication::setApplicationName("barcode-scan");
    QCoreApplication::setApplicationVersion(BARCODE_READER_VERSION);

    // An argument that is not UTF-8 reaches the parser as a placeholder; a file
    // name among them comes back as its bytes, so that any name opens.
    QStringList Arguments = QCoreApplication::arguments();
    std::map<std::string, std::string> NamesByPlaceholder;
    for (int I = 1; I < argc && I < Arguments.size(); ++I) {
        const std::string Bytes = argv[I];
        if (IsUtf8(Bytes))
            continue;
        Arguments[I] = QString("\u0001argument %1").arg(I);
        NamesByPlaceholder[Arguments[I].toStdString()] = Bytes;
    }

    QCommandLineParser Parser;
    TOptions Options;
    try {
        Options = ParseOptions(Parser, Arguments);
        for (auto& File : Options.Files)
            if (const auto Found = NamesByPlaceholder.find(File); Found != NamesByPlaceholder.end())
                File = Found->second;
    } catch (const TUsageError& Error) {
        std::cerr << "barcode-scan: " << Error.Message.toStdString() << "\n"
                  << "Try 'barcode-scan --help'.\n";
        return Unusable;
    }
    if (Parser.isSet("help"))
        Parser.showHelp(Decoded);
    if (Parser.isSet("version"))
        Parser.showVersion();

    qInstallMessageHandler(KeepLibraryMessage);
    TReaders Readers; // reused for every file of a process
    int Status = Decoded;
    ReadInWorkers(
        Options.Files.size(), Options.Jobs,
        [&](std::size_t Index) { return ScanFile(Options.Files[Index], Options, Readers); },
        [&](std::size_t Index, const std::string& Why) {
            return Unreadable(Options.Files[Index], Options, Why, "error");
        },
        [&](const TFileReport& Report) {
            // Each file's result goes out whole as soon as it is known, so
            // that a program reading a long batch's results sees them come.
            std::fwrite(Report.Out.data(), 1, Report.Out.size(), stdout);
            std::fflush(stdout);
            std::fwrite(Report.Err.data(), 1, Report.Err.size(), stderr);
            Status = std::max(Status, Report.Status);
        });
    // Results that could not be written are not results.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "barcode-scan: cannot write the results: " << std::strerror(errno) << '\n';
        return Unusable;
    }
    return Status;
}
