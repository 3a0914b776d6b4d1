#pragma once

#include <cstdint>
#include <functional>

class QObject;

// Event handlers as the window classes hold them. An empty std::function is an
// empty slot; a set one can be saved, called with an event's arguments and put
// back unchanged, which is what a tool that chains handlers needs.

using TObject = QObject;

// mbExtra1 and mbExtra2 are the back and forward buttons (X buttons 8 and 9).
enum class TMouseButton { mbLeft, mbRight, mbMiddle, mbExtra1, mbExtra2 };

// The keys and mouse buttons held during a mouse event, and whether the press
// is the second of a double click.
class TShiftState {
  public:
    enum TShift : std::uint8_t {
        ssShift = 1 << 0,
        ssAlt = 1 << 1,
        ssCtrl = 1 << 2,
        ssLeft = 1 << 3,
        ssRight = 1 << 4,
        ssMiddle = 1 << 5,
        ssDouble = 1 << 6,
    };

    TShiftState() = default;
    TShiftState(std::initializer_list<TShift> Shifts)
    {
        for (auto Shift : Shifts)
            Include(Shift);
    }

    void Include(TShift Shift) { FBits = static_cast<std::uint8_t>(FBits | Shift); }
    bool Empty() const { return FBits == 0; }

    friend bool operator==(TShiftState, TShiftState) = default;

  private:
    std::uint8_t FBits = 0;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       std::int32_t X, std::int32_t Y)>;
using TMouseMoveEvent =
    std::function<void(TObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y)>;
