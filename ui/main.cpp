#include "toolkit/Application.h"
#include "ui/Unit1.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr const char* Usage = "Usage: barcode-reader [FILE]\n"
                              "Reads a JAN (EAN-13) or CODE39 barcode out of a picture, in a "
                              "window.\n"
                              "FILE, when given, is opened as if chosen in the open dialog.\n"
                              "\n"
                              "  -h, --help     show this help and exit\n"
                              "  -v, --version  show the version and exit\n";

// Help or the version, printed before anything of Qt starts (no display is
// needed for them): the status to end with, or none to go on.
std::optional<int> PrintInformation(int argc, char** argv)
{
    for (int I = 1; I < argc; ++I) {
        const std::string Argument = argv[I];
        if (Argument == "--")
            break;
        const char* Printed = Argument == "-h" || Argument == "--help" ? Usage
                              : Argument == "-v" || Argument == "--version"
                                  ? "barcode-reader " BARCODE_READER_VERSION "\n"
                                  : nullptr;
        if (Printed) {
            std::fputs(Printed, stdout);
            return std::fflush(stdout) == 0 ? 0 : 2;
        }
    }
    return std::nullopt;
}

// The file to open from what is left of the command line once Qt has taken
// its own options; an unknown option or a second file is refused.
struct TCommand {
    bool Valid = true;
    std::string File;
};

TCommand FileToOpen(int argc, char** argv)
{
    TCommand Command;
    bool OptionsEnded = false;
    int Files = 0;
    for (int I = 1; I < argc; ++I) {
        const std::string Argument = argv[I];
        if (!OptionsEnded && Argument == "--") {
            OptionsEnded = true;
            continue;
        }
        if (!OptionsEnded && Argument.size() > 1 && Argument[0] == '-') {
            std::fprintf(stderr, "barcode-reader: unknown option '%s'\n", argv[I]);
            Command.Valid = false;
        } else if (++Files > 1) {
            std::fputs("barcode-reader: one picture at a time\n", stderr);
            Command.Valid = false;
        } else {
            Command.File = Argument;
        }
    }
    if (!Command.Valid)
        std::fputs("Try 'barcode-reader --help'.\n", stderr);
    return Command;
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto Status = PrintInformation(argc, argv))
        return *Status;
    TApplication Application(argc, argv);
    const TCommand Command = FileToOpen(argc, argv);
    if (!Command.Valid)
        return 2;
    TMainForm Form;
    MainForm = &Form;
    Form.show();
    if (!Command.File.empty())
        Form.OpenPictureFile(Command.File);
    return Application.exec();
}
