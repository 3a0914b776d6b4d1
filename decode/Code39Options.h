#pragma once

// Code 39's two optional interpretations of a text already read: the data
// characters between the start and stop "*", each one of
// "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%". Both are off by default, as a
// symbol says nothing of whether it uses them; a caller that expects them
// applies them. The check character is computed over the characters printed,
// so a caller using both strips it first and decodes the full ASCII pairs after.

#include <string>
#include <string_view>

// Reads the last character as a modulo-43 check character: the values of the
// characters before it (each one's index in the data characters above, 0 to
// 42) must add up to its value modulo 43. On success removes it and returns
// true. Returns false and leaves Text unchanged when the check fails, when Text
// holds fewer than 2 characters (a check character follows at least one data
// character) or when a character is not a data character.
bool StripCode39CheckCharacter(std::string& Text);

// Reads Text as full ASCII Code 39, where "$", "%", "/" and "+" each shift the
// letter after them to another ASCII character (0x00 to 0x7F), and the other
// data characters stand for themselves. On success replaces Text by the ASCII
// text and returns true. Returns false and leaves Text unchanged when a shift
// character is the last one or is followed by anything but a letter A to Z, or
// when a character is not a data character.
bool DecodeCode39FullAscii(std::string& Text);

struct TCode39Options {
    bool Check = false;     // the last character is a modulo-43 check character
    bool FullAscii = false; // pairs stand for the rest of ASCII
};

// Applies Options to Text, the check character first; false, with the message
// of the one that failed in Message and Text unchanged, when one does.
bool ApplyCode39Options(std::string& Text, TCode39Options Options, std::string_view& Message);
