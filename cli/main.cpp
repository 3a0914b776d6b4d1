// barcode-scan: reads a barcode out of picture files, as the window reads the
// selection it shows, without a window.

#include "base/Exception.h"
#include "cli/CommandLine.h"
#include "cli/Json.h"
#include "cli/Text.h"
#include "cli/Workers.h"
#include "decode/Code39Options.h"
#include "decode/Explain.h"
#include "decode/JanMeaning.h"
#include "decode/ReadBarcode.h"
#include "pictures/OpenPicture.h"
#include "reading/ReadSelection.h"
#include "reading/ReadTolerant.h"
#include "reading/ScanLine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <optional>
#include <sched.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

enum TExitStatus { Decoded = 0, NotDecoded = 1, Unusable = 2 };

struct TOptions {
    TSymbology Symbology = TSymbology::Jan; // of the exact reading, and of its messages
    std::string SymbologyName = "jan";      // as given
    TSymbolKinds Kinds = JanFamily;         // what tolerant reading reads
    TCode39Options Code39;
    std::optional<TRect> Rect;
    std::optional<std::int32_t> Row;
    bool Json = false;
    bool Explain = false;
    bool Tolerant = false;
    int Jobs = 1;                   // files read at once, each in a process of its own
    std::vector<std::string> Files; // the names' bytes, as the system takes them
};

// The names --symbology takes: the exact reading's symbology, the kinds
// tolerant reading reads, and whether only tolerant reading reads them.
struct TSymbologyName {
    std::string_view Name;
    TSymbology Symbology;
    TSymbolKinds Kinds;
    bool TolerantOnly;
};
constexpr TSymbologyName SymbologyNames[] = {
    {"jan", TSymbology::Jan, JanFamily, false},
    {"ean13", TSymbology::Jan, KindBit(TSymbolKind::Ean13), false},
    {"ean8", TSymbology::Jan, KindBit(TSymbolKind::Ean8), true},
    {"upce", TSymbology::Jan, KindBit(TSymbolKind::UpcE), true},
    {"code39", TSymbology::Code39, KindBit(TSymbolKind::Code39), false},
    {"any", TSymbology::Jan, EveryKind, true},
};

// More processes than this would only share the same cores.
constexpr int MaxJobs = 256;

const TOptionDefinition OptionDefinitions[] = {
    {'s', "symbology", "name",
     "jan (default; with --tolerant, the whole family: EAN-13, UPC-A, EAN-8, UPC-E), ean13, "
     "code39; with --tolerant also ean8, upce, or any (both families)."},
    {0, "code39-check", nullptr,
     "CODE39: the last character is a modulo-43 check character, verified and left out; a "
     "symbol whose check fails is not read."},
    {0, "code39-full-ascii", nullptr,
     "CODE39: read the full ASCII pairs (+A is a, %U is NUL ...); a symbol with a pair that "
     "stands for nothing is not read."},
    {'r', "rect", "L,T,R,B", "The selection in the picture's pixels (default: the whole picture)."},
    {0, "row", "Y", "Short for --rect 0,Y,width,Y."},
    {0, "json", nullptr, "One JSON object per file."},
    {0, "explain", nullptr,
     "Show the run widths and how they were read, then what each JAN text's digits mean."},
    {0, "tolerant", nullptr,
     "Read photographs and scans: many rows of the rectangle, then its columns, in both "
     "directions, a symbol anywhere in them; a text must be read the same on two rows. "
     "Without a rectangle, every symbol of the picture, a line each."},
    {'j', "jobs", "N",
     "Read this many files at once (1 to " + std::to_string(MaxJobs) +
         "; default: as many as the machine has cores). The results keep the order of the "
         "files."},
    {'h', "help", nullptr, "Displays help on commandline options."},
    {'v', "version", nullptr, "Displays version information."},
};

std::string Help()
{
    const TOperandHelp Operands[] = {{"FILE", "Picture files; - reads standard input."}};
    return HelpText("barcode-scan [options] FILE...",
                    "Reads a JAN (EAN-13; tolerantly also EAN-8, UPC-A, UPC-E and add-ons) or "
                    "CODE39 barcode from the middle row of a rectangle of each picture and "
                    "prints what the window's result box would show.",
                    OptionDefinitions, Operands);
}

std::string Trimmed(const std::string& Text)
{
    const auto First = Text.find_first_not_of(" \t\n\r\f\v");
    if (First == std::string::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(" \t\n\r\f\v") - First + 1);
}

std::int32_t ToInt32(const std::string& Text, const char* What)
{
    const std::string Digits = Trimmed(Text);
    std::int32_t Value = 0;
    const auto [End, Error] = std::from_chars(Digits.data() + (Digits.rfind('+', 0) == 0),
                                              Digits.data() + Digits.size(), Value);
    if (Digits.empty() || Error != std::errc() || End != Digits.data() + Digits.size())
        throw TUsageError{std::string(What) +
                          ": not a whole number: " + QuotedForTerminal(Text, "\"")};
    return Value;
}

TRect ParseRect(const std::string& Text)
{
    std::vector<std::string> Parts;
    for (std::size_t From = 0;;) {
        const std::size_t Comma = std::min(Text.find(',', From), Text.size());
        Parts.push_back(Text.substr(From, Comma - From));
        if (Comma == Text.size())
            break;
        From = Comma + 1;
    }
    if (Parts.size() != 4)
        throw TUsageError{"--rect takes L,T,R,B, four whole numbers: " +
                          QuotedForTerminal(Text, "\"")};
    const std::int32_t L = ToInt32(Parts[0], "--rect"), T = ToInt32(Parts[1], "--rect"),
                       R = ToInt32(Parts[2], "--rect"), B = ToInt32(Parts[3], "--rect");
    return {std::min(L, R), std::min(T, B), std::max(L, R), std::max(T, B)};
}

// The cores this process may run on.
int CoresAvailable()
{
    cpu_set_t Set;
    if (sched_getaffinity(0, sizeof Set, &Set) == 0)
        return CPU_COUNT(&Set);
    return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

TOptions ParseOptions(const TArguments& Arguments)
{
    TOptions Options;
    if (Arguments.Has("symbology")) {
        std::string Name = Arguments.Value("symbology");
        std::transform(Name.begin(), Name.end(), Name.begin(),
                       [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
        const auto Known = std::ranges::find(SymbologyNames, Name, &TSymbologyName::Name);
        if (Known == std::end(SymbologyNames))
            throw TUsageError{"unknown symbology " + QuotedForTerminal(Name, "\"") +
                              ": jan, ean13, ean8, upce, code39 or any"};
        Options.SymbologyName = Known->Name;
        Options.Symbology = Known->Symbology;
        Options.Kinds = Known->Kinds;
        if (Known->TolerantOnly && !Arguments.Has("tolerant"))
            throw TUsageError{"--symbology " + Options.SymbologyName +
                              " reads with --tolerant only: the exact reading reads EAN-13 "
                              "and CODE39"};
    }
    Options.Code39 = {Arguments.Has("code39-check"), Arguments.Has("code39-full-ascii")};
    if (Arguments.Has("rect") && Arguments.Has("row"))
        throw TUsageError{"--rect and --row exclude each other"};
    if (Arguments.Has("rect"))
        Options.Rect = ParseRect(Arguments.Value("rect"));
    if (Arguments.Has("row"))
        Options.Row = ToInt32(Arguments.Value("row"), "--row");
    Options.Json = Arguments.Has("json");
    Options.Explain = Arguments.Has("explain");
    Options.Tolerant = Arguments.Has("tolerant");
    Options.Jobs = Arguments.Has("jobs") ? ToInt32(Arguments.Value("jobs"), "--jobs")
                                         : std::clamp(CoresAvailable(), 1, MaxJobs);
    if (Options.Jobs < 1 || Options.Jobs > MaxJobs)
        throw TUsageError{"--jobs takes a whole number from 1 to " + std::to_string(MaxJobs) +
                          ": \"" + Arguments.Value("jobs") + "\""};
    Options.Files = Arguments.Operands;
    if (Options.Files.empty())
        throw TUsageError{"no picture file given"};
    return Options;
}

TRect SelectionFor(const TOptions& Options, const TPictureFile& Picture)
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

// A file name as it is shown: in double quotes on standard error; a name that
// could forge a line or drive the terminal (IsShownAsIs) in the shell's $'...'
// form everywhere, as GNU tools show it. InQuotes: whether a plain name gets
// its double quotes.
std::string Quoted(const std::string& Name, bool InQuotes = true)
{
    return QuotedForTerminal(Name, InQuotes ? "\"" : "");
}

const char* ModeName(const TOptions& Options)
{
    return Options.Tolerant ? "tolerant" : "exact";
}

// Without a rectangle or a row, tolerant reading reports every symbol of the picture.
bool ReadsEverySymbol(const TOptions& Options)
{
    return Options.Tolerant && !Options.Rect && !Options.Row;
}

// Which way the symbol was read, in the picture: along the rows, the columns
// or lines at another angle (degrees clockwise from the rows), and forwards or
// backwards.
std::string Direction(const TTolerantFind& Find)
{
    if (Find.Angle == 90)
        return Find.Reversed ? "bottom-to-top" : "top-to-bottom";
    if (Find.Angle == 0)
        return Find.Reversed ? "right-to-left" : "left-to-right";
    return std::to_string(Find.Reversed ? Find.Angle + 180 : Find.Angle) + " degrees";
}

// The kind of symbol a decoded Read holds.
TSymbolKind KindRead(const TOptions& Options, const TSelectionRead& Read)
{
    if (Read.Tolerant)
        return Read.Tolerant->Kind;
    return Options.Symbology == TSymbology::Code39 ? TSymbolKind::Code39 : TSymbolKind::Ean13;
}

// Read with CODE39's options applied to each CODE39 text it holds: a symbol
// they refuse is not read, and a Read left with none is not decoded, with the
// message of the option that refused the last.
void ApplyCode39Options(const TOptions& Options, TSelectionRead& Read)
{
    if ((!Options.Code39.Check && !Options.Code39.FullAscii) ||
        Read.Status != TSelectionRead::TStatus::Decoded)
        return;
    std::string_view Message;
    const auto Refused = [&](std::string& Text, TSymbolKind Kind) {
        return Kind == TSymbolKind::Code39 && !ApplyCode39Options(Text, Options.Code39, Message);
    };
    if (Read.Symbols.empty()) {
        if (!Refused(Read.Text, KindRead(Options, Read)))
            return;
    } else {
        std::erase_if(Read.Symbols,
                      [&](TFoundSymbol& Symbol) { return Refused(Symbol.Text, Symbol.Find.Kind); });
        if (!Read.Symbols.empty()) {
            Read.Text = Read.Symbols.front().Text;
            Read.Tolerant = Read.Symbols.front().Find;
            return;
        }
    }
    Read.Status = TSelectionRead::TStatus::NotDecoded;
    Read.Text.assign(Message);
    Read.Reason = FailureReason(Message);
    Read.Tolerant.reset();
}

// What the digits of Text, a decoded symbol of Kind, mean: its prefix and use,
// and its ISBN-10, classification and price where it has them. Nothing for a
// Code 39 symbol.
std::optional<TJsonObject> MeaningJson(TSymbolKind Kind, std::string_view Text)
{
    const TJanMeaning Meaning = DescribeSymbol(Kind, Text);
    if (Meaning.Use.empty())
        return std::nullopt;
    TJsonObject Object;
    Object.Set("prefix", Meaning.Prefix);
    Object.Set("use", Meaning.Use);
    const std::pair<const char*, const std::string&> Optional[] = {
        {"isbn10", Meaning.Isbn10},
        {"classification", Meaning.Classification},
        {"price", Meaning.Price},
    };
    for (const auto& [Name, Value] : Optional)
        if (!Value.empty())
            Object.Set(Name, Value);
    return Object;
}

// The lines of --explain that say what Text, a decoded symbol of Kind, means,
// under a line that names it; none for a Code 39 symbol.
void AddMeaningLines(TSymbolKind Kind, const std::string& Text, std::vector<std::string>& Lines)
{
    const TJanMeaning Meaning = DescribeSymbol(Kind, Text);
    if (Meaning.Use.empty())
        return;
    Lines.push_back("meaning of " + Text);
    Lines.push_back("  prefix" + (Meaning.Prefix.empty() ? "" : " " + Meaning.Prefix) + ": " +
                    Meaning.Use);
    if (!Meaning.Isbn10.empty())
        Lines.push_back("  ISBN-10: " + Meaning.Isbn10);
    if (!Meaning.Classification.empty())
        Lines.push_back("  classification: " + Meaning.Classification);
    if (!Meaning.Price.empty())
        Lines.push_back("  price before tax: " + Meaning.Price);
}

// One symbol of a picture: its text, the rectangle it lies in, the rows or
// columns that read it, its direction, and what its digits mean.
TJsonObject JsonOf(const TFoundSymbol& Symbol)
{
    const TTolerantFind& Find = Symbol.Find;
    TJsonObject Place;
    Place.Set("left", Find.Place.Left);
    Place.Set("right", Find.Place.Right);
    Place.Set("top", Find.Place.Top);
    Place.Set("bottom", Find.Place.Bottom);
    TJsonObject Object;
    Object.Set("text", Symbol.Text);
    Object.Set("symbology", SymbolKindName(Find.Kind, Symbol.Text));
    if (!Find.AddOn.empty())
        Object.Set("addOn", Find.AddOn);
    Object.Set("place", Place);
    if (Find.Angle == 0 || Find.Angle == 90)
        Object.Set(Find.FromColumns ? "columns" : "rows", Find.Lines);
    Object.Set("direction", Direction(Find));
    Object.Set("inverted", Find.Inverted);
    if (const auto Meaning = MeaningJson(Find.Kind, Symbol.Text))
        Object.Set("meaning", *Meaning);
    return Object;
}

TJsonObject JsonOf(const std::string& File, const TOptions& Options, const TSelectionRead& Read)
{
    const bool Ok = Read.Status == TSelectionRead::TStatus::Decoded;
    TJsonObject Object;
    Object.Set("file", File);
    Object.Set("ok", Ok);
    Object.Set(Ok ? "text" : "message", Read.Text);
    Object.Set("symbology", Options.SymbologyName);
    if (Ok) {
        Object.Set("kind", SymbolKindName(KindRead(Options, Read), Read.Text));
        if (const auto Meaning = MeaningJson(KindRead(Options, Read), Read.Text))
            Object.Set("meaning", *Meaning);
    }
    if (Options.Code39.Check || Options.Code39.FullAscii) {
        Object.Set("code39Check", Options.Code39.Check);
        Object.Set("code39FullAscii", Options.Code39.FullAscii);
    }
    Object.Set("row", Read.Row);
    Object.Set("left", Read.Left);
    Object.Set("right", Read.Right);
    if (Ok && Options.Symbology == TSymbology::Jan && Read.Text.size() == 13)
        Object.Set("checkDigitValid", JanCheckDigitIsValid(Read.Text));
    Object.Set("mode", ModeName(Options));
    Object.Set("reason", Read.Reason);
    if (Read.Tolerant) {
        const TTolerantFind& Find = *Read.Tolerant;
        if (Find.Angle == 0 || Find.Angle == 90) {
            Object.Set(Find.FromColumns ? "columns" : "rows", Find.Lines);
            Object.Set(Find.FromColumns ? "symbolTop" : "symbolLeft", Find.Start);
            Object.Set(Find.FromColumns ? "symbolBottom" : "symbolRight", Find.End);
        } else {
            Object.Set("angle", Find.Angle);
            Object.Set("symbolLeft", Find.Place.Left);
            Object.Set("symbolTop", Find.Place.Top);
            Object.Set("symbolRight", Find.Place.Right);
            Object.Set("symbolBottom", Find.Place.Bottom);
        }
        if (!Find.AddOn.empty())
            Object.Set("addOn", Find.AddOn);
        Object.Set("reversed", Find.Reversed);
        Object.Set("inverted", Find.Inverted);
        Object.Set("fromColumns", Find.FromColumns);
    }
    if (ReadsEverySymbol(Options)) {
        std::vector<TJsonObject> Symbols;
        for (const auto& Symbol : Read.Symbols)
            Symbols.push_back(JsonOf(Symbol));
        Object.Set("symbols", Symbols);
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

// The codes of a file that cannot be read as a picture, beside the reading's
// own: the file itself is at fault, or the module of Qt's readers that its
// format needs cannot be loaded.
constexpr std::string_view UnreadableFile = "unreadable-file";
constexpr std::string_view MissingModule = "missing-module";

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
    if (Options.Json) {
        TJsonObject Object;
        Object.Set("file", File);
        Object.Set("ok", false);
        Object.Set("error", Reason);
        Object.Set("reason", Code);
        Object.Set("mode", ModeName(Options));
        Print(Report, Object.Compact());
    }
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

TFileReport ReadFile(const std::string& File, const TOptions& Options, TReaders& Readers)
{
    std::unique_ptr<TPictureFile> Picture;
    TStandardErrorCapture Capture;
    try {
        // Plain bitmaps are read without Qt in both readings, plain PNG
        // pictures in tolerant reading; the exact reading reads every other
        // picture with Qt's readers, as the window does.
        Picture = OpenPicture(File, Options.Tolerant, LibraryMessages);
        Capture.Release();
    } catch (const Exception& Error) {
        Capture.Release();
        // The picture's messages begin with the quoted name.
        const std::string Prefix = "\"" + File + "\": ";
        const std::string& Message = Error.Message();
        return Unreadable(
            File, Options, Message.rfind(Prefix, 0) == 0 ? Message.substr(Prefix.size()) : Message,
            dynamic_cast<const EPictureReadersMissing*>(&Error) ? MissingModule : UnreadableFile);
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
    TSelectionRead Read = Options.Tolerant
                              ? Readers.Tolerant.Read(Rows, Selection, Options.Symbology,
                                                      {.Columns = true,
                                                       .Angles = true,
                                                       .Explain = Options.Explain,
                                                       .All = ReadsEverySymbol(Options),
                                                       .Kinds = Options.Kinds})
                              : ReadSelection(Rows, Selection, Options.Symbology, Readers.Cells);
    ApplyCode39Options(Options, Read);
    if (Read.Status == TSelectionRead::TStatus::Error) // integer overflow, out of memory
        return Unreadable(File, Options, Read.Text, Read.Reason);
    if (Read.Status == TSelectionRead::TStatus::NothingToScan)
        return Unreadable(File, Options, NothingToScan(Read, Picture->Width(), Picture->Height()),
                          Read.Reason);

    TFileReport Report;
    auto Explained = Options.Explain ? Explanation(Options, Readers, Rows, Selection, Read.Row)
                                     : std::vector<std::string>();
    if (Options.Json) {
        TJsonObject Object = JsonOf(File, Options, Read);
        if (Options.Explain)
            Object.Set("explain", Explained);
        Print(Report, Object.Compact());
    } else {
        const std::string Prefix =
            Options.Files.size() > 1 ? Quoted(File, false) + ": " : std::string();
        if (Read.Symbols.empty())
            Print(Report, Prefix + Read.Text);
        // Of both families, each symbol says which it is.
        const bool Named = Options.Kinds == EveryKind;
        for (const auto& Symbol : Read.Symbols)
            Print(Report, Prefix + Symbol.Text +
                              (Named ? std::string(" (") +
                                           SymbolKindName(Symbol.Find.Kind, Symbol.Text) + ")"
                                     : std::string()));
        // Then what each text read means: JSON tells it in its own members.
        if (Options.Explain && Read.Status == TSelectionRead::TStatus::Decoded) {
            if (Read.Symbols.empty())
                AddMeaningLines(KindRead(Options, Read), Read.Text, Explained);
            for (const auto& Symbol : Read.Symbols)
                AddMeaningLines(Symbol.Find.Kind, Symbol.Text, Explained);
        }
        for (const auto& Line : Explained)
            Print(Report, "  " + Line);
    }
    Report.Status = Read.Status == TSelectionRead::TStatus::Decoded ? Decoded : NotDecoded;
    return Report;
}

// One file's report. Memory running out while it is read is that file's error
// alone: what it allocated is freed as the error unwinds, and reading goes on
// with the next file.
TFileReport ScanFile(const std::string& File, const TOptions& Options, TReaders& Readers)
{
    LibraryMessages.clear();
    try {
        return ReadFile(File, Options, Readers);
    } catch (const std::bad_alloc&) {
        LibraryMessages.clear();
        return Unreadable(File, Options, "Out of memory", "out-of-memory");
    }
}

// Whether the three standard descriptors are fit to use. One that is closed
// would be taken by the next file opened: standard output would then write the
// results into a picture, so a program without one refuses to start, as GNU
// tools do; standard input and error are given the null device instead.
bool StandardDescriptorsReady()
{
    for (const int Descriptor : {STDIN_FILENO, STDERR_FILENO})
        if (fcntl(Descriptor, F_GETFD) == -1 && errno == EBADF) {
            const int Null = open("/dev/null", O_RDWR);
            if (Null != Descriptor && Null >= 0)
                close(Null);
        }
    if (fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF) {
        std::cerr << "barcode-scan: standard output is closed\n";
        return false;
    }
    return true;
}

// A batch reads picture after picture of much the same size: the memory that
// one picture gives back is kept for the next, rather than returned to the
// system and faulted in afresh page by page. What is kept is about the most
// that one picture needed, for each worker.
void KeepFreedMemory()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the most glibc allows
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (!StandardDescriptorsReady())
        return Unusable;
    TOptions Options;
    try {
        const TArguments Arguments = ParseArguments(OptionDefinitions, argc, argv);
        if (Arguments.Has("help")) {
            std::cout << Help();
            return std::cout.flush() ? Decoded : Unusable;
        }
        if (Arguments.Has("version")) {
            std::cout << "barcode-scan " BARCODE_READER_VERSION "\n";
            return std::cout.flush() ? Decoded : Unusable;
        }
        Options = ParseOptions(Arguments);
    } catch (const TUsageError& Error) {
        std::cerr << "barcode-scan: " << Error.Message << "\n"
                  << "Try 'barcode-scan --help'.\n";
        return Unusable;
    }

    KeepFreedMemory();
    TReaders Readers; // reused for every file of a process
    int Status = Decoded;
    // Standard input can be read once: by the first "-".
    const auto FirstStandardInput = static_cast<std::size_t>(
        std::find(Options.Files.begin(), Options.Files.end(), "-") - Options.Files.begin());
    ReadInWorkers(
        Options.Files.size(), Options.Jobs,
        [&](std::size_t Index) {
            if (Options.Files[Index] == "-" && Index != FirstStandardInput)
                return Unreadable("-", Options,
                                  "standard input is read once, for the first \"-\" named",
                                  UnreadableFile);
            return ScanFile(Options.Files[Index], Options, Readers);
        },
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
