#pragma once
// The drag cursors of the window's control drags, our own pictures in one table: the drop
// cursor (the target under the pointer takes the drop), the carry cursor (it does not),
// the text cursor of a call sign carried over the TX screen, and the neutral one (no
// picture: the control drags as its plain outline).

#include <QPixmap>

namespace platform {

enum class DragIcon { Drop, Carry, Text, Neutral };

QPixmap dragIcon(DragIcon which);
// A carried picture's cursor: the drop cursor while the control under the pointer takes it,
// the carry cursor otherwise.
inline QPixmap takenIcon(bool taken) { return dragIcon(taken ? DragIcon::Drop : DragIcon::Carry); }

} // namespace platform
