#include "cli/Json.h"

#include "cli/Text.h"

namespace {

// Text as a JSON string, in quotes.
std::string StringLiteral(std::string_view Text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    const std::string Valid = ValidUtf8(Text);
    std::string Written = "\"";
    for (const char C : Valid) {
        const auto Byte = static_cast<unsigned char>(C);
        switch (C) {
        case '"':
            Written += "\\\"";
            break;
        case '\\':
            Written += "\\\\";
            break;
        case '\b':
            Written += "\\b";
            break;
        case '\f':
            Written += "\\f";
            break;
        case '\n':
            Written += "\\n";
            break;
        case '\r':
            Written += "\\r";
            break;
        case '\t':
            Written += "\\t";
            break;
        default:
            if (Byte < 0x20) {
                Written += "\\u00";
                Written += Hex[Byte >> 4];
                Written += Hex[Byte & 0xF];
            } else {
                Written += C;
            }
        }
    }
    return Written + '"';
}

template <typename TItem, typename TWrite>
std::string Array(const std::vector<TItem>& Items, TWrite Write)
{
    std::string Written = "[";
    for (std::size_t I = 0; I < Items.size(); ++I) {
        if (I)
            Written += ',';
        Written += Write(Items[I]);
    }
    return Written + ']';
}

} // namespace

void TJsonObject::Set(const std::string& Name, std::string_view Text)
{
    FMembers[Name] = StringLiteral(Text);
}

void TJsonObject::Set(const std::string& Name, bool Value)
{
    FMembers[Name] = Value ? "true" : "false";
}

void TJsonObject::Set(const std::string& Name, std::int64_t Value)
{
    FMembers[Name] = std::to_string(Value);
}

void TJsonObject::Set(const std::string& Name, const std::vector<std::int32_t>& Values)
{
    FMembers[Name] = Array(Values, [](std::int32_t Value) { return std::to_string(Value); });
}

void TJsonObject::Set(const std::string& Name, const std::vector<std::string>& Texts)
{
    FMembers[Name] = Array(Texts, [](const std::string& Text) { return StringLiteral(Text); });
}

void TJsonObject::Set(const std::string& Name, const TJsonObject& Object)
{
    FMembers[Name] = Object.Compact();
}

void TJsonObject::Set(const std::string& Name, const std::vector<TJsonObject>& Objects)
{
    FMembers[Name] = Array(Objects, [](const TJsonObject& Object) { return Object.Compact(); });
}

std::string TJsonObject::Compact() const
{
    std::string Written = "{";
    for (const auto& [Name, Value] : FMembers) {
        if (Written.size() > 1)
            Written += ',';
        Written += StringLiteral(Name);
        Written += ':';
        Written += Value;
    }
    return Written + '}';
}
