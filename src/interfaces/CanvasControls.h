#pragma once
// The canvas's own controls, by their designer names: the window builds them and hands
// the canvas this set; no other room's controls are in it. Another room that draws on the
// TX screen or its buffers asks the canvas to lend them (CanvasRoom). The canvas's buttons
// that only the window wires to its handlers (Undo, "+" and "-", the turn and mirror
// buttons, the adjust panel's button) and the Overlays group's frame are not here: its
// code never reaches them.


namespace platform {
class CheckBox;
class ComboBox;
class CommandButton;
class ImageBox;
class Label;
class OptionButton;
class PictureBox;
class ScrollBar;
class ShapeControl;
class TextBox;
class VbTimer;
} // namespace platform

namespace interfaces {

struct CanvasControls {
    // The TX screen and the holders of the TX picture (see canvas::TxCanvas).
    platform::PictureBox* Picture1 = nullptr;     // the TX screen, 640 x 512
    platform::ImageBox* Image6 = nullptr;         // clean TX picture under the element placed
    platform::ImageBox* Image13 = nullptr;        // copy taken before each drop and SET
    platform::ImageBox* Image14 = nullptr;        // second take-back copy
    // The overlay buffer, TX size: the overlay laid see-through (lent to the intake's fit
    // and the styled text).
    platform::PictureBox* Picture2 = nullptr;
    // The work buffer, sized to its picture: the pending element at its size (lent to the
    // load, the camera and the styled text).
    platform::PictureBox* Picture3 = nullptr;
    platform::PictureBox* Picture20 = nullptr;    // scaled copy of a transparent overlay
    platform::ImageBox* Image20 = nullptr;        // the frame round a picture-in-picture ("Border")

    // SET, the take-back and the Things list.
    platform::CommandButton* Command47 = nullptr; // "SET": back colour 255 while an element waits
    platform::CommandButton* Command31 = nullptr; // "OOPS!!": white while a take-back is possible
    platform::ComboBox* Combo1 = nullptr;         // the Things list; rests at "  Things"
    platform::ScrollBar* VScroll4 = nullptr;      // shape size bar, 0 to 30, hidden
    platform::VbTimer* Timer2 = nullptr;          // size/move/rotate redraw, 500 ms, off

    // The editing modes (Text's button is the text tools') and their frames.
    platform::OptionButton* Option8 = nullptr;    // "Draw"
    platform::OptionButton* Option6 = nullptr;    // "Overlays"
    platform::OptionButton* Option7 = nullptr;    // "Pic in Pic"
    platform::ShapeControl* Shape1 = nullptr;     // Draw tools
    platform::ShapeControl* Shape3 = nullptr;     // Overlays and Pic in Pic tools

    // Pic in Pic's options, the smoothing and the blend.
    platform::CheckBox* Check18 = nullptr;        // "Follow Mouse"
    platform::CheckBox* Check19 = nullptr;        // "4 pics in 1"
    platform::CheckBox* Check3 = nullptr;         // "Border"
    platform::CheckBox* Check9 = nullptr;         // "Smooth"; "OFF" while the element is too large
    platform::ScrollBar* HScroll7 = nullptr;      // the blend weight in tenths, 1 to 10
    platform::Label* Label14 = nullptr;           // "%Blend >"

    // The tool toggles of the TX screen: on while the back colour is 255.
    platform::Label* Label24 = nullptr;           // "         Crop"
    platform::Label* Label29 = nullptr;           // "Fix Color"
    platform::Label* Label32 = nullptr;           // "Pattern Fill"
    platform::Label* Label33 = nullptr;           // a note beside "Pattern Fill"; a pattern drop empties it
    platform::Label* Label38 = nullptr;           // "Color Fill"
    platform::Label* Label34 = nullptr;           // "Overlay RX>TX": 255 between its two presses
    platform::Label* Label30 = nullptr;           // "Make overlay" (Draw mode)
    platform::Label* Label73 = nullptr;           // "Rem noise  lines" (Draw mode)
    // The pen.
    platform::ScrollBar* HScroll1 = nullptr;      // draw thickness, 1 to 9
    platform::TextBox* Text6 = nullptr;           // the draw thickness, as HScroll1 sets it
};

} // namespace interfaces
