#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The rules of UTF-8 text and of showing untrusted text on a terminal, for the
// JSON writer, the file names in results and messages, and the command line's
// errors.

// The length of the well-formed UTF-8 sequence at the start of Bytes, 0 when
// none begins there: every code point in its shortest form, none a surrogate
// or beyond U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view Bytes);

// Whether Bytes are well-formed UTF-8 throughout.
bool IsUtf8(std::string_view Bytes);

// Bytes as UTF-8 text: each byte that does not begin a well-formed sequence is
// replaced by U+FFFD, and reading goes on at the next byte.
std::string ValidUtf8(std::string_view Bytes);

// Whether Text can go to a terminal as it is: well-formed UTF-8 without a
// control character (C0, DEL, C1) or a line or paragraph separator, any of
// which could forge a line or drive the terminal.
bool IsShownAsIs(std::string_view Text);

// Text in the shell's $'...' form, as GNU ls shows a name that is not shown as
// it is: printable characters stay, the rest is escaped (\n, \t, \xHH for
// each byte), so that pasting it back into a shell gives the same bytes.
std::string ShellQuoted(std::string_view Text);

// Text between Quote marks when it is shown as it is, else ShellQuoted.
std::string QuotedForTerminal(std::string_view Text, std::string_view Quote);
