#include "cli/CommandLine.h"

#include "cli/Text.h"

#include <optional>

namespace {

const TOptionDefinition* FindOption(std::span<const TOptionDefinition> Definitions,
                                    std::string_view Long, char Short)
{
    for (const auto& Definition : Definitions)
        if (Short ? Definition.Short == Short : Long == Definition.Long)
            return &Definition;
    return nullptr;
}

// Text broken into lines of at most Width characters where it has spaces, each
// after Indent spaces but the first, which continues a line Indent long.
std::string Wrapped(std::string_view Text, std::size_t Indent, std::size_t Width = 79)
{
    std::string Lines, Line;
    std::size_t From = 0;
    while (From < Text.size()) {
        std::size_t To = Text.find(' ', From);
        if (To == std::string_view::npos)
            To = Text.size();
        const std::string_view Word = Text.substr(From, To - From);
        if (!Line.empty() && Indent + Line.size() + 1 + Word.size() > Width) {
            Lines += Line + '\n' + std::string(Indent, ' ');
            Line.clear();
        }
        if (!Line.empty())
            Line += ' ';
        Line += Word;
        From = To + 1;
    }
    return Lines + Line + '\n';
}

} // namespace

TArguments ParseArguments(std::span<const TOptionDefinition> Definitions, int Count,
                          const char* const* Arguments)
{
    TArguments Parsed;
    bool OptionsEnded = false;
    int I = 1;
    // The value of the option given as Given: Attached when it came in the
    // same argument, else the next argument.
    auto ValueOf = [&](const std::string& Given,
                       const std::optional<std::string>& Attached) -> std::string {
        if (Attached)
            return *Attached;
        if (I + 1 >= Count)
            throw TUsageError{"Missing value after " + QuotedForTerminal(Given, "'") + "."};
        return Arguments[++I];
    };
    for (; I < Count; ++I) {
        const std::string Argument = Arguments[I];
        if (OptionsEnded || Argument == "-" || Argument.empty() || Argument[0] != '-') {
            Parsed.Operands.push_back(Argument);
        } else if (Argument == "--") {
            OptionsEnded = true;
        } else if (Argument.rfind("--", 0) == 0) {
            const std::size_t Equals = Argument.find('=');
            const std::string Name = Argument.substr(2, Equals - 2);
            const TOptionDefinition* Definition = FindOption(Definitions, Name, 0);
            if (!Definition)
                throw TUsageError{"Unknown option " + QuotedForTerminal(Name, "'") + "."};
            std::optional<std::string> Attached;
            if (Equals != std::string::npos)
                Attached = Argument.substr(Equals + 1);
            if (!Definition->ValueName && Attached)
                throw TUsageError{"Unexpected value after " + QuotedForTerminal("--" + Name, "'") +
                                  "."};
            Parsed.Options[Definition->Long] =
                Definition->ValueName ? ValueOf("--" + Name, Attached) : "";
        } else {
            for (std::size_t K = 1; K < Argument.size(); ++K) {
                const char Short = Argument[K] == '?' ? 'h' : Argument[K];
                const TOptionDefinition* Definition = FindOption(Definitions, {}, Short);
                if (!Definition)
                    throw TUsageError{"Unknown option " +
                                      QuotedForTerminal(Argument.substr(K, 1), "'") + "."};
                if (!Definition->ValueName) {
                    Parsed.Options[Definition->Long] = "";
                    continue;
                }
                std::optional<std::string> Attached;
                if (K + 1 < Argument.size())
                    Attached = Argument.substr(K + 1);
                Parsed.Options[Definition->Long] =
                    ValueOf(std::string("-") + Argument[K], Attached);
                break;
            }
        }
    }
    return Parsed;
}

std::string HelpText(std::string_view Usage, std::string_view Description,
                     std::span<const TOptionDefinition> Definitions,
                     std::span<const TOperandHelp> Operands)
{
    constexpr std::size_t Column = 26; // where the descriptions begin
    std::string Help = "Usage: " + std::string(Usage) + '\n' + Wrapped(Description, 0);
    auto Item = [&](const std::string& Names, std::string_view Text) {
        Help += "  " + Names;
        const std::size_t Used = 2 + Names.size();
        if (Used + 2 <= Column)
            Help += std::string(Column - Used, ' ');
        else
            Help += '\n' + std::string(Column, ' ');
        Help += Wrapped(Text, Column);
    };
    Help += "\nOptions:\n";
    for (const auto& Definition : Definitions) {
        std::string Names = Definition.Short ? std::string{'-', Definition.Short, ',', ' '} : "";
        Names += std::string("--") + Definition.Long;
        if (Definition.ValueName)
            Names += std::string(" <") + Definition.ValueName + ">";
        Item(Names, Definition.Description);
    }
    Help += "\nArguments:\n";
    for (const auto& Operand : Operands)
        Item(Operand.Name, Operand.Description);
    return Help;
}
