#include "cli/Text.h"

#include <cstdio>

namespace {

// Whether the code point encoded by the well-formed Sequence is a control
// character or a line or paragraph separator.
bool IsControl(std::string_view Sequence)
{
    const auto Byte = [&](std::size_t I) { return static_cast<unsigned char>(Sequence[I]); };
    if (Sequence.size() == 1)
        return Byte(0) < 0x20 || Byte(0) == 0x7F;
    if (Sequence.size() == 2) // C1: U+0080 to U+009F
        return Byte(0) == 0xC2 && Byte(1) <= 0x9F;
    // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR
    return Sequence.size() == 3 && Byte(0) == 0xE2 && Byte(1) == 0x80 &&
           (Byte(2) == 0xA8 || Byte(2) == 0xA9);
}

} // namespace

std::size_t Utf8SequenceLength(std::string_view Bytes)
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

bool IsUtf8(std::string_view Bytes)
{
    for (std::size_t I = 0; I < Bytes.size();) {
        const std::size_t Length = Utf8SequenceLength(Bytes.substr(I));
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
        const std::size_t Length = Utf8SequenceLength(Bytes.substr(I));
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

bool IsShownAsIs(std::string_view Text)
{
    for (std::size_t I = 0; I < Text.size();) {
        const std::size_t Length = Utf8SequenceLength(Text.substr(I));
        if (Length == 0 || IsControl(Text.substr(I, Length)))
            return false;
        I += Length;
    }
    return true;
}

std::string ShellQuoted(std::string_view Text)
{
    std::string Shown = "$'";
    for (std::size_t I = 0; I < Text.size();) {
        const char C = Text[I];
        const char* Named = C == '\n'   ? "\\n"
                            : C == '\r' ? "\\r"
                            : C == '\t' ? "\\t"
                            : C == '\\' ? "\\\\"
                            : C == '\'' ? "\\'"
                                        : nullptr;
        if (Named) {
            Shown += Named;
            ++I;
            continue;
        }
        const std::size_t Length = Utf8SequenceLength(Text.substr(I));
        if (Length > 0 && !IsControl(Text.substr(I, Length))) {
            Shown.append(Text, I, Length);
            I += Length;
            continue;
        }
        // Every byte of a control character, or a byte that begins no
        // well-formed sequence.
        for (std::size_t End = I + (Length ? Length : 1); I < End; ++I) {
            char Escape[8];
            std::snprintf(Escape, sizeof Escape, "\\x%02X", static_cast<unsigned char>(Text[I]));
            Shown += Escape;
        }
    }
    return Shown + "'";
}

std::string QuotedForTerminal(std::string_view Text, std::string_view Quote)
{
    if (!IsShownAsIs(Text))
        return ShellQuoted(Text);
    std::string Shown(Quote);
    Shown += Text;
    return Shown += Quote;
}
