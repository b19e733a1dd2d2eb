#pragma once
// The engine room's own controls, by their designer names: the window builds them and
// hands the engine's controller and its RX monitor this set; no other room's controls are
// in it.

class QTabWidget;

namespace platform {
class CheckBox;
class ComboBox;
class CommandButton;
class Label;
class LineControl;
class PictureBox;
} // namespace platform

namespace interfaces {

struct EngineControls {
    // The RX/TX tabs (0 "RX Full", 1 "TX", 2 "RX True"): the received picture's views lie in
    // them, placed in the tabs' own coordinates.
    QTabWidget* SSTab1 = nullptr;
    platform::PictureBox* Picture18 = nullptr; // RX picture scaled to 640 x 512
    platform::PictureBox* Picture22 = nullptr; // RX picture at its own size
    platform::PictureBox* Picture19 = nullptr; // 640 x 512 copy of the last picture received
    platform::LineControl* Line1 = nullptr;    // TX progress, red: the line generated
    platform::LineControl* Line2 = nullptr;    // TX progress, green: the line played
    platform::PictureBox* Picture15 = nullptr; // tuning display
    platform::PictureBox* Picture16 = nullptr; // spectrum display A
    platform::PictureBox* Picture17 = nullptr; // spectrum display B
    platform::CommandButton* Command3 = nullptr;  // "TX"
    platform::CommandButton* Command1 = nullptr;  // "RX"
    platform::CommandButton* Command7 = nullptr;  // "Force RX"
    platform::CommandButton* Command45 = nullptr; // "RE Sync"
    platform::CommandButton* Command11 = nullptr; // "Fix Slant this Picture only"
    platform::CommandButton* Command48 = nullptr; // tone button, caption the frequency
    platform::ComboBox* Combo2 = nullptr;         // TX mode list
    platform::Label* Label37 = nullptr;           // RX mode name
    platform::Label* Label56 = nullptr;           // received FSK identification
    platform::CheckBox* Check1 = nullptr;         // "AutoRX"
    platform::CheckBox* Check4 = nullptr;         // "RxMon"
    platform::CheckBox* Check7 = nullptr;         // "TX=RX"
    platform::CheckBox* Check8 = nullptr;         // "A-Save"
    platform::CheckBox* Check11 = nullptr;        // "Notch"
    platform::CheckBox* Check12 = nullptr;        // "Sp FFT"
    platform::CheckBox* Check25 = nullptr;        // "Sp FM"
};

} // namespace interfaces
