#pragma once
// The contact room's own controls, by their designer names: the window builds them and
// hands the contact room this set; no other room's controls are in it.

class QAction;
class QGroupBox;

namespace platform {
class CheckBox;
class CommandButton;
class ImageBox;
class Label;
class PictureBox;
class TextBox;
} // namespace platform

namespace interfaces {

struct QsoControls {
    // Header making and the header boxes.
    QAction* makeheader = nullptr;                // menu "Make Header large"
    QAction* makeheader16 = nullptr;              // menu "Make Header small"
    QGroupBox* Frame7 = nullptr;                  // the header boxes' panel, with "DONE"
    platform::CommandButton* Command36 = nullptr; // "DONE"
    platform::CommandButton* Command35 = nullptr; // "load HDR lge" / "Exit"
    platform::CommandButton* Command37 = nullptr; // "load HDR sml" / "Exit"
    platform::CheckBox* Check2 = nullptr;         // "HdrON"
    platform::ImageBox* Image15 = nullptr;        // the TX picture kept while a header is made
    platform::TextBox* Text12 = nullptr;          // header-making help
    platform::PictureBox* Picture4 = nullptr;     // large header boxes, 640 x 64
    platform::PictureBox* Picture5 = nullptr;
    platform::PictureBox* Picture6 = nullptr;
    platform::PictureBox* Picture7 = nullptr;     // small header boxes, 640 x 32
    platform::PictureBox* Picture8 = nullptr;
    platform::PictureBox* Picture9 = nullptr;
    platform::PictureBox* Picture10 = nullptr;
    platform::PictureBox* Picture11 = nullptr;
    platform::PictureBox* Picture12 = nullptr;
    // Header box `number` (4 to 12); nothing for another number.
    platform::PictureBox* headerBox(int number) const
    {
        platform::PictureBox* const boxes[] = {Picture4, Picture5, Picture6, Picture7, Picture8,
                                               Picture9, Picture10, Picture11, Picture12};
        return number >= 4 && number <= 12 ? boxes[number - 4] : nullptr;
    }

    // The call sign, the log and the mug shot.
    platform::TextBox* Text3 = nullptr;           // the call sign
    platform::TextBox* Text4 = nullptr;           // log entry
    platform::CommandButton* Command2 = nullptr;  // log save button
    platform::CommandButton* Command9 = nullptr;  // "D": delete the call's record
    platform::Label* Label48 = nullptr;           // "*": the log view, 255 while it is on
    platform::Label* Label26 = nullptr;           // "Mug Shot"
    platform::ImageBox* Image7 = nullptr;         // the mug shot

    // The QSL block and the date stamp.
    platform::Label* Label54 = nullptr;           // " QSL": opens Frame5
    platform::Label* Label53 = nullptr;           // " Date": the date and call stamp
    QGroupBox* Frame5 = nullptr;                  // "Quick Set QSL Details"
    platform::TextBox* Text9 = nullptr;           // QSL frequency or band
    platform::TextBox* Text10 = nullptr;          // QSL signal report
    platform::TextBox* Text15 = nullptr;          // the other station's call sign
    platform::Label* Label57 = nullptr;           // "Type RSV in box"
    platform::Label* Label51 = nullptr;           // "Type Callsign in box     Type Freq"
    platform::CommandButton* Command4 = nullptr;  // "QSL at Top"
    platform::CommandButton* Command32 = nullptr; // "QSL at Bottom"
    platform::CommandButton* Command33 = nullptr; // "Cancel"
    platform::PictureBox* Picture14 = nullptr;    // the stamps' panel picture, hidden
};

} // namespace interfaces
