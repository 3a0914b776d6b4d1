#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A command line that cannot be used; Message says why, for the user.
struct TUsageError {
    std::string Message;
};

// An option of a command line, as its help lists it. Short is 0 for none;
// ValueName is null for an option that takes no value.
struct TOptionDefinition {
    char Short;
    const char* Long;
    const char* ValueName;
    std::string Description;
};

// The arguments parsed: each option given, by its long name, with its last
// value ("" for one that takes none), and the other arguments in order.
struct TArguments {
    std::map<std::string, std::string> Options;
    std::vector<std::string> Operands;

    bool Has(const std::string& Name) const { return Options.count(Name) > 0; }
    const std::string& Value(const std::string& Name) const { return Options.at(Name); }
};

// Arguments[1 .. Count - 1] parsed against Definitions, in the usual forms:
// "--name value", "--name=value", "-n value", "-nvalue", and short options
// that take no value run together ("-ab"). An option that takes a value takes
// the next argument whatever it is, so that "--rect -5,0,300,40" reads; "--"
// ends the options, and "-" is an operand. "-?" is short for the option whose
// short name is 'h'. Raises TUsageError for an unknown option, a value missing
// or one given to an option that takes none.
TArguments ParseArguments(std::span<const TOptionDefinition> Definitions, int Count,
                          const char* const* Arguments);

// The help of a program: its usage line, Description, each option and each
// operand with what it does, wrapped at 79 columns.
struct TOperandHelp {
    const char* Name;
    const char* Description;
};
std::string HelpText(std::string_view Usage, std::string_view Description,
                     std::span<const TOptionDefinition> Definitions,
                     std::span<const TOperandHelp> Operands);
