#include "decode/Explain.h"

#include "base/Exception.h"
#include "decode/ReadBarcode.h"
#include "decode/Symbology.h"
#include "decode/TolerantRow.h"

#include <cstdio>
#include <optional>

using namespace Symbology;

namespace {

// The widths of the trimmed row, or a line saying why there are none.
std::optional<TBarcodeData> TrimmedRuns(const std::uint8_t* Data, std::int32_t HighIndex,
                                        std::vector<std::string>& Lines)
{
    TBarcodeData Trimmed, Widths;
    std::string Message;
    if (!TrimBarcodeData(Data, HighIndex, Trimmed, Message)) {
        Lines.push_back("runs: none (no dark cell)");
        return std::nullopt;
    }
    try {
        ToRunLengths(Trimmed, Widths);
    } catch (const ERangeError&) {
        Lines.push_back("runs: a run of 256 or more equal cells");
        return std::nullopt;
    }
    std::string Line = "runs (" + std::to_string(Widths.size()) + "):";
    for (std::size_t I = 0; I < Widths.size(); ++I) {
        Line += I % 2 == 0 ? " B" : " S";
        Line += std::to_string(Widths[I]);
    }
    Lines.push_back(Line);
    return Widths;
}

std::string JanGroupName(std::size_t Group)
{
    if (Group == LeftGuardGroup)
        return "left guard";
    if (Group == CentreGuardGroup)
        return "centre guard";
    if (Group == RightGuardGroup)
        return "right guard";
    if (Group < CentreGuardGroup)
        return "left digit " + std::to_string(Group);
    return "right digit " + std::to_string(Group - CentreGuardGroup);
}

std::string JanGroupVerdict(std::size_t Group, std::int32_t Value)
{
    if (Group == LeftGuardGroup || Group == RightGuardGroup)
        return Value == GuardValue ? "ok" : "FAILS (expected 111)";
    if (Group == CentreGuardGroup)
        return Value == CentreGuardValue ? "ok" : "FAILS (expected 11111)";
    if (Group > CentreGuardGroup) {
        const int Digit = DigitOf(JanRightSet, Value);
        return Digit >= 0 ? std::string("right set ") + DigitChar(Digit) : "FAILS (no pattern)";
    }
    if (const int Digit = DigitOf(JanOddSet, Value); Digit >= 0)
        return std::string("odd set ") + DigitChar(Digit);
    if (const int Digit = DigitOf(JanEvenSet, Value); Digit >= 0)
        return std::string("even set ") + DigitChar(Digit);
    return "FAILS (no pattern)";
}

} // namespace

std::vector<std::string> ExplainJan(const std::uint8_t* Data, std::int32_t HighIndex)
{
    std::vector<std::string> Lines;
    auto Widths = TrimmedRuns(Data, HighIndex, Lines);
    if (!Widths)
        return Lines;
    if (static_cast<std::int32_t>(Widths->size()) != JanRunCount) {
        Lines.push_back("jan: " + std::to_string(Widths->size()) + " runs, a symbol has " +
                        std::to_string(JanRunCount));
        return Lines;
    }
    NormaliseByFirstBar(*Widths);
    std::string Normalised = "jan normalised:";
    for (auto Width : *Widths) {
        Normalised += ' ';
        Normalised += std::to_string(Width);
    }
    Lines.push_back(Normalised);
    const auto Groups = JanGroupValues(*Widths);
    for (std::size_t Group = 0; Group < Groups.size(); ++Group)
        Lines.push_back("jan group " + std::to_string(Group) + " (" + JanGroupName(Group) +
                        "): " + std::to_string(Groups[Group]) + " " +
                        JanGroupVerdict(Group, Groups[Group]));
    return Lines;
}

std::vector<std::string> ExplainCode39(const std::uint8_t* Data, std::int32_t HighIndex)
{
    std::vector<std::string> Lines;
    const auto Widths = TrimmedRuns(Data, HighIndex, Lines);
    if (!Widths)
        return Lines;
    const auto RunCount = static_cast<std::int32_t>(Widths->size());
    if (RunCount < 2) {
        Lines.push_back("code39: too few runs for the references");
        return Lines;
    }
    const std::int32_t Thin = (*Widths)[0], Thick = (*Widths)[1];
    Lines.push_back("code39 thin " + std::to_string(Thin) + ", thick " + std::to_string(Thick) +
                    (Code39ThickIsWideEnough(Thin, Thick) ? "" : ": FAILS, under 1.6 x thin") +
                    (Code39ThickIsNotTooWide(Thin, Thick) ? "" : ": FAILS, over 3.75 x thin"));
    for (std::int32_t First = 0; First < RunCount; First += Code39RunsPerCharacter) {
        std::string Elements;
        std::uint32_t Value = 0;
        bool Readable = true;
        for (std::int32_t Index = First; Index < First + Code39Elements && Index < RunCount;
             ++Index) {
            const auto Class = ClassifyCode39Element((*Widths)[Index], Thin, Thick);
            Elements += Class == TElementClass::Wide     ? 'w'
                        : Class == TElementClass::Narrow ? 'n'
                                                         : '?';
            Readable = Readable && Class != TElementClass::Neither;
            Value = Value << 1 | (Class == TElementClass::Wide ? 1u : 0u);
        }
        std::string Line =
            "code39 character " + std::to_string(First / Code39RunsPerCharacter) + ": " + Elements;
        if (Readable && Elements.size() == Code39Elements)
            Line += " = " + std::to_string(Value) + " '" + Code39ByValue[Value] + "'";
        else
            Line += " FAILS";
        Lines.push_back(Line);
    }
    return Lines;
}

std::string TraceVerdict(const TRowTrace& Trace)
{
    const std::string At = std::to_string(Trace.StopAt);
    switch (Trace.Stop) {
    case TRowStop::None:
        return "no attempt";
    case TRowStop::NoContrast:
        return "no contrast: the row is one shade";
    case TRowStop::LeftQuietZone:
        return "left quiet zone";
    case TRowStop::LeftDigit:
        return "left digit " + At;
    case TRowStop::FirstDigit:
        return "first digit (the left half's parities name none)";
    case TRowStop::CentreGuard:
        return "centre guard";
    case TRowStop::RightDigit:
        return "right digit " + At;
    case TRowStop::RightGuard:
        return "right guard";
    case TRowStop::RightQuietZone:
        return "right quiet zone";
    case TRowStop::CheckDigit:
        return "check digit";
    case TRowStop::NoStopCharacter:
        return "no stop character before the row ends";
    case TRowStop::WideGap:
        return "the gap before character " + At + " is as wide as a quiet zone";
    case TRowStop::CharacterWidth:
        return "character " + At + " is not as wide as the one before";
    case TRowStop::NoPattern:
        return "character " + At + " matches no pattern";
    case TRowStop::NoCharacters:
        return "no character between start and stop";
    case TRowStop::Read:
        return "read";
    }
    return "unknown";
}

std::vector<std::string> ExplainTrace(const TRowTrace& Trace, bool AlongColumn)
{
    const std::string Unit = AlongColumn ? "row " : "column ";
    const auto Fixed = [](float Value, int Decimals) {
        char Text[32];
        std::snprintf(Text, sizeof Text, "%.*f", Decimals, static_cast<double>(Value));
        return std::string(Text);
    };
    std::vector<std::string> Lines;
    if (!Trace.Found) {
        Lines.push_back(Trace.Stop == TRowStop::NoContrast
                            ? "no start found (no contrast: the row is one shade)"
                            : "no start found");
        return Lines;
    }
    Lines.push_back("edges: " + std::to_string(Trace.EdgeCount) + " at a threshold of " +
                    Fixed(Trace.Threshold, 1) + " gray levels");
    Lines.push_back("start: " + Unit + Fixed(Trace.Start, 1) + ", read " +
                    (Trace.Reversed ? "backwards" : "forwards") + " up to " + Unit +
                    Fixed(Trace.End, 1) + ", module " + Fixed(Trace.Module, 2) + " px");
    std::string Characters = "characters (match distance):";
    for (const auto& Character : Trace.Characters)
        Characters +=
            std::string(" ") + Character.Character + "(" + Fixed(Character.Distance, 2) + ")";
    Lines.push_back(Characters);
    Lines.push_back("verdict: " + TraceVerdict(Trace));
    return Lines;
}
