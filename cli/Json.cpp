#include "cli/Json.h"

namespace {

// The length of the well-formed UTF-8 sequence at the start of Bytes, 0 when
// none begins there.
std::size_t SequenceLength(std::string_view Bytes)
{
    const auto Byte = [&](std::size_t I) { return static_cast<unsigned char>(Bytes[I]); };
    const unsigned char Lead = Byte(0);
    if (Lead < 0x80)
        return 1;
    // The second byte's range narrows where the lead alone would allow an
    // overlong form, a surrogate or a code point beyond U+10FFFF.
    unsigned char Low = 0x80, High = 0xBF;
    std::size_t Length = 0;
    if (Lead >= 0xC2 && Lead <= 0xDF)
        Length = 2;
    else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3;
        Low = Lead == 0xE0 ? 0xA0 : 0x80;
        High = Lead == 0xED ? 0x9F : 0xBF;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4;
        Low = Lead == 0xF0 ? 0x90 : 0x80;
        High = Lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (Bytes.size() < Length || Byte(1) < Low || Byte(1) > High)
        return 0;
    for (std::size_t I = 2; I < Length; ++I)
        if ((Byte(I) & 0xC0) != 0x80)
            return 0;
    return Length;
}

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

bool IsUtf8(std::string_view Bytes)
{
    for (std::size_t I = 0; I < Bytes.size();) {
        const std::size_t Length = SequenceLength(Bytes.substr(I));
        if (Length == 0)
            return false;
        I += Length;
    }
    return true;
}

std::string ValidUtf8(std::string_view Bytes)
{
    std::string Text;
    Text.reserve(Bytes.size());
    for (std::size_t I = 0; I < Bytes.size();) {
        const std::size_t Length = SequenceLength(Bytes.substr(I));
        if (Length == 0) {
            Text += "\xEF\xBF\xBD";
            ++I;
        } else {
            Text.append(Bytes, I, Length);
            I += Length;
        }
    }
    return Text;
}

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
