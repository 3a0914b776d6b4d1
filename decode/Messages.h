#pragma once

// The messages a reading shows when it reads nothing, each naming the first
// test that failed. FailureReason gives each its stable code for scripts.

#include <string_view>

namespace Messages {

// Of the exact decoders, about the row read.
inline constexpr std::string_view NotBarcodeData = "バーコードデータではありません。";

inline constexpr std::string_view NotJan = "JANではありません。";
inline constexpr std::string_view JanLeftGuard = "レフトガードバーに問題あり。";
inline constexpr std::string_view JanPrefix = "プリフィックスキャラクタ取得できず";
inline constexpr std::string_view JanCentreGuard = "センターバーに問題あり。";
inline constexpr std::string_view JanRightCharacter = "ライトキャラクタ取得できず";
inline constexpr std::string_view JanRightGuard = "ライトガードバーに問題あり。";

inline constexpr std::string_view Code39RunCount =
    "CODE39ではなさそうです。バーとスペースとギャップの数があいません。";
inline constexpr std::string_view Code39TooShort =
    "CODE39ではなさそうです。少なくとも3文字以上になるはずです。";
inline constexpr std::string_view Code39NotWideEnough =
    "太線が細線に比べて充分な太さがありません。";
inline constexpr std::string_view Code39TooWide = "太線が細線に比べて太すぎるようです。";
inline constexpr std::string_view Code39Balance = "太線が細線のバランスが微妙です。";
// These two go on with the characters read.
inline constexpr std::string_view Code39Start = "スタートコードが*ではありません。";
inline constexpr std::string_view Code39Stop = "ストップコードが*ではありません。";

// Of tolerant reading, about the most promising attempt among many rows.
inline constexpr std::string_view LeftQuietZone = "レフトクワイエットゾーンが足りません。";
inline constexpr std::string_view RightQuietZone = "ライトクワイエットゾーンが足りません。";
inline constexpr std::string_view Code39CharacterWidth = "キャラクタの幅がそろっていません。";
inline constexpr std::string_view Code39Character = "CODE39のキャラクタではありません。";
inline constexpr std::string_view JanCheckDigit = "チェックデジットが合いません。";
inline constexpr std::string_view RowsDisagree = "行によって読み取り結果が異なります。";
inline constexpr std::string_view RowsUnconfirmed = "ほかの行で同じ結果が得られません。";
// Of CODE39's options: a modulo-43 check character that does not hold, and a
// pair of full ASCII that stands for no character.
inline constexpr std::string_view Code39CheckCharacter = "チェックキャラクタが合いません。";
inline constexpr std::string_view Code39FullAscii = "フルアスキーの文字ではありません。";
// The middle row reads exactly, but no line tolerantly.
inline constexpr std::string_view Unconfirmed = "読み取り結果を確かめられません。";

} // namespace Messages
