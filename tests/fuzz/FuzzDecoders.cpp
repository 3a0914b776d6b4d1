// The decoders on arbitrary rows: each call returns a result or raises the
// range error, and nothing else happens. The first byte chooses the input's
// form: even, the rest is a row of cells as it is; odd, the rest is a row of
// run widths (bar first, 0 read as 1), so that symbol-like rows reach the
// decoders' deeper tests.

#include "base/Exception.h"
#include "decode/ReadBarcode.h"

#include <algorithm>
#include <cstdlib>

namespace {

TBarcodeData RowOf(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0 || Data[0] % 2 == 0)
        return TBarcodeData(Data + std::min<std::size_t>(Size, 1), Data + Size);
    TBarcodeData Row(8, 0);
    for (std::size_t I = 1; I < Size; ++I)
        Row.insert(Row.end(), std::max<std::size_t>(Data[I], 1), I % 2 == 1 ? 1 : 0);
    Row.insert(Row.end(), 8, 0);
    return Row;
}

bool AllDigits(const std::string& Text)
{
    return std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

template <typename TDecoder> void Check(TDecoder Decoder, const TBarcodeData& Row, bool Jan)
{
    std::string Text, Message;
    try {
        const bool Read =
            Decoder(Row.data(), static_cast<std::int32_t>(Row.size()) - 1, Text, Message);
        if (Read && !Message.empty())
            std::abort(); // the message is not touched on success
        if (!Read && Message.empty())
            std::abort(); // a failure always names its test
        if (Read && Jan && (Text.size() != 13 || !AllDigits(Text)))
            std::abort();
        if (Read && !Jan && Text.empty())
            std::abort();
    } catch (const ERangeError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const TBarcodeData Row = RowOf(Data, Size);
    Check(ReadJan, Row, true);
    Check(ReadCode39, Row, false);
    return 0;
}
