/*
 * Static helpers the canvas rooms share: choosing an option button without clicking it again, and
 * styling a mode frame as current or plain.
 */
#include "interfaces/CanvasRoom.h"

#include "platform/widgets/Controls.h"
#include "platform/widgets/ShapeControl.h"

namespace interfaces {

void CanvasRoom::select(platform::OptionButton* option)
{
    if (!option->value())
        option->setValue(true);
}

namespace {

constexpr int kHighlightedDrawMode = 14; // merge pen not
constexpr int kHighlightedFill = 2;      // horizontal lines
constexpr int kPlainDrawMode = 13;       // copy pen
constexpr int kPlainFill = 1;            // transparent

} // namespace

// Both properties are written on every call, whatever state the frame was in before.
void CanvasRoom::showFrameCurrent(platform::ShapeControl* frame, bool current)
{
    frame->setDrawMode(current ? kHighlightedDrawMode : kPlainDrawMode);
    frame->setFillStyle(current ? kHighlightedFill : kPlainFill);
}

} // namespace interfaces
