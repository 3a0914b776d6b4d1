#include "reading/ReadSelection.h"

#include "base/Checked.h"
#include "reading/ScanLine.h"

#include <new>
#include <utility>

std::int32_t MiddleRow(const TRect& Rect)
{
    return Checked::Add(Rect.Top, Checked::Sub(Rect.Bottom, Rect.Top) / 2);
}

TSelectionRead ReadSelection(const TPixelRows& Picture, const TRect& Selection,
                             TSymbology Symbology, TBarcodeData& Cells)
{
    using TStatus = TSelectionRead::TStatus;
    TSelectionRead Read;
    Read.Left = Selection.Left < 0 ? 0 : Selection.Left;
    Read.Right = Selection.Right > Picture.Width ? Picture.Width : Selection.Right;
    // A selection wholly beside the picture leaves Right < Left: nothing to
    // scan, like an empty one, rather than decoding cells of an earlier scan.
    if (Read.Right <= Read.Left)
        return Read;
    try {
        Read.Row = MiddleRow(Selection);
        if (Read.Row < 0 || Read.Row >= Picture.Height)
            return Read;
        SampleScanLine(Picture.Row(Read.Row), Read.Left, Read.Right, Cells);
        std::string Text, Message;
        const auto HighIndex = static_cast<std::int32_t>(Cells.size()) - 1;
        const bool Decoded = Symbology == TSymbology::Jan
                                 ? ReadJan(Cells.data(), HighIndex, Text, Message)
                                 : ReadCode39(Cells.data(), HighIndex, Text, Message);
        Read.Status = Decoded ? TStatus::Decoded : TStatus::NotDecoded;
        Read.Text = std::move(Decoded ? Text : Message);
        Read.Reason = Decoded ? "decoded" : FailureReason(Read.Text);
    } catch (const ERangeError& Error) {
        // The range check of the sampler and the decoders is one of their
        // outcomes: a run too long, a column too far.
        Read.Status = TStatus::NotDecoded;
        Read.Text = Error.Message();
        Read.Reason = "range-error";
    } catch (const EIntOverflow& Error) {
        Read.Status = TStatus::Error;
        Read.Text = Error.Message();
        Read.Reason = "integer-overflow";
    } catch (const Exception& Error) {
        Read.Status = TStatus::Error;
        Read.Text = Error.Message();
        Read.Reason = "error";
    } catch (const std::bad_alloc&) {
        Read.Status = TStatus::Error;
        Read.Text = "Out of memory";
        Read.Reason = "out-of-memory";
    }
    return Read;
}
