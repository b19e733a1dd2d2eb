#pragma once
// What a drag inside the window carries. Every drag source writes its code before it
// starts the drag (the canvas keeps it: CanvasRoom::dragSourceCode); every drop target
// reads it instead of the control the drop event names.

namespace interfaces {

// The codes keep the numbers the program has always used for them (a strip slot's is its
// Image number): they are compared as numbers, and the ranges below depend on them. A
// number converts to a code only by a named function or an explicit cast, so a drag
// source cannot be written as a bare number.
enum DragSourceCode : int {
    dragNone = 0,
    dragStripSlot1 = 2, // the strip's slots 1 to 4, top down (Image2 to Image5)
    dragStripSlot2 = 3,
    dragStripSlot3 = 4,
    dragStripSlot4 = 5,
    dragTxPicture = 8,  // the TX picture itself; also the resting value after SET and take-back
    dragMugShot = 10,
    dragBrowserSlot1 = 11, // the browser's thumbnails 1 to 4 (Image8 to Image11)
    dragBrowserSlot2 = 12,
    dragBrowserSlot3 = 13,
    dragBrowserSlot4 = 14,
    dragRecent1 = 15, // the recent pictures, newest first (Image12, Image17 to Image19)
    dragRecent2 = 16,
    dragRecent3 = 17,
    dragRecent4 = 18,
    dragCallSign = 19,  // the call sign of Text3, to be drawn as text
    dragFskIdText = 20, // the received FSK identification of Label56, as text
    dragStripSlot5 = 21, // the strip's slots 5 to 7 (Image21 to Image23)
    dragStripSlot6 = 22,
    dragStripSlot7 = 23,
    dragShapeTool = 99, // not a drag: a shape waits to be placed
};
// The browser's thumbnails, slot 1 to 4, carry 11 to 14: the slot's number after
// dragBrowserSlot0.
inline constexpr int dragBrowserSlot0 = dragBrowserSlot1 - 1;
inline constexpr int kBrowserSlots = 4;
inline constexpr DragSourceCode browserSlotCode(int slot) { return DragSourceCode(dragBrowserSlot0 + slot); }
inline constexpr int browserSlotOf(DragSourceCode code) { return code - dragBrowserSlot0; }
// Recent picture n (1 to 4, newest first).
inline constexpr DragSourceCode recentPictureCode(int n) { return DragSourceCode(dragRecent1 - 1 + n); }
inline bool isStripSlot(DragSourceCode code)
{
    return (code >= dragStripSlot1 && code <= dragStripSlot4) || (code >= dragStripSlot5 && code <= dragStripSlot7);
}
inline bool isBrowserSlot(DragSourceCode code) { return code >= dragBrowserSlot1 && code <= dragBrowserSlot4; }
inline bool isRecentPicture(DragSourceCode code) { return code >= dragRecent1 && code <= dragRecent4; }
// A code whose picture a drop can take as the whole TX picture.
inline bool isPictureSource(DragSourceCode code)
{
    return isStripSlot(code) || isBrowserSlot(code) || isRecentPicture(code) || code == dragMugShot;
}

} // namespace interfaces
