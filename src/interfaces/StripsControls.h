#pragma once
// The thumbnail strip's own controls, by their designer names: the window builds them and
// hands the strip this set; no other room's controls are in it.

#include "interfaces/DragSource.h"

namespace platform {
class ImageBox;
class OptionButton;
class ScrollBar;
class TextBox;
} // namespace platform

namespace interfaces {

struct StripsControls {
    platform::ImageBox* Image2 = nullptr;      // strip slots 1 to 4, top down
    platform::ImageBox* Image3 = nullptr;
    platform::ImageBox* Image4 = nullptr;
    platform::ImageBox* Image5 = nullptr;
    platform::ImageBox* Image21 = nullptr;     // strip slots 5 to 7
    platform::ImageBox* Image22 = nullptr;
    platform::ImageBox* Image23 = nullptr;
    platform::ImageBox* Image12 = nullptr;     // recent pictures, newest first
    platform::ImageBox* Image17 = nullptr;
    platform::ImageBox* Image18 = nullptr;
    platform::ImageBox* Image19 = nullptr;     //   the oldest
    platform::OptionButton* Option9 = nullptr;  // "Favorites"
    platform::OptionButton* Option10 = nullptr; // "Camera"
    platform::OptionButton* Option11 = nullptr; // "RX Pictures"
    platform::OptionButton* Option12 = nullptr; // "TX Pictures"
    platform::ScrollBar* HScroll2 = nullptr;   // strip page, 1 to 5
    platform::TextBox* Text5 = nullptr;        // strip page number
    platform::ImageBox* Image24 = nullptr;     // the strip's trash can

    // A strip slot or recent picture by its drag-source code; null for any other code.
    platform::ImageBox* slot(DragSourceCode code) const
    {
        switch (code) {
        case dragStripSlot1: return Image2;
        case dragStripSlot2: return Image3;
        case dragStripSlot3: return Image4;
        case dragStripSlot4: return Image5;
        case dragStripSlot5: return Image21;
        case dragStripSlot6: return Image22;
        case dragStripSlot7: return Image23;
        case dragRecent1: return Image12;
        case dragRecent2: return Image17;
        case dragRecent3: return Image18;
        case dragRecent4: return Image19;
        default: return nullptr;
        }
    }
};

} // namespace interfaces
