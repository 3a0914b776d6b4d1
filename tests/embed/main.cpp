/*
 * Exits with 0 only if ReadJan rejects a tiny sampled row and sets a message.
 */
#include "decode/ReadBarcode.h"
#include "reading/ScanLine.h"

int main()
{
    const std::uint8_t Row[] = {0, 0, 0, 255, 255, 255};
    TBarcodeData Cells;
    SampleScanLine(Row, 0, 2, Cells);
    std::string Text, Message;
    return !ReadJan(Cells.data(), 1, Text, Message) && !Message.empty() ? 0 : 1;
}
