#pragma once
// The picture intake's own controls, by their designer names: the window builds them and
// hands the intake this set; no other room's controls are in it. (The TX screen and the
// overlay buffer the fits draw on are the canvas's, lent for each drawing; the window's
// one common dialog is the shell's.)

class QAction;
class QGroupBox;
class QWidget;

namespace platform {
class CommandButton;
class DirListBox;
class DriveListBox;
class FileListBox;
class ImageBox;
class Label;
class OptionButton;
class Picbuf;
class PictureBox;
class ScrollBar;
} // namespace platform

namespace interfaces {

struct IntakeControls {
    QAction* loadpic = nullptr;                   // menu "Load Picture to TX"

    // The buttons beside the TX screen.
    platform::CommandButton* Command20 = nullptr; // "Load Pic" / "Exit Pic": opens and closes Frame2
    platform::CommandButton* Command22 = nullptr; // "Paste"
    platform::CommandButton* Command51 = nullptr; // "RX>TX"
    platform::CommandButton* Command26 = nullptr; // "  T X      to   FTP"
    // The fit modes.
    platform::Label* Label70 = nullptr;           // "Correct"
    platform::Label* Label71 = nullptr;           // "Spread  Fill" (chosen at start)
    platform::Label* Label72 = nullptr;           // "Stretch  Fill"

    // The browser panel, its lists and pages.
    QGroupBox* Frame2 = nullptr;                  // hidden until opened
    platform::DriveListBox* Drive1 = nullptr;
    platform::DirListBox* Dir1 = nullptr;
    platform::FileListBox* File1 = nullptr;
    platform::FileListBox* File2 = nullptr;       // hidden: the folder list the strip and the auto-save read
    platform::Label* Label13 = nullptr;           // " >>>> Next 4"
    platform::Label* Label27 = nullptr;           // "<<<< Prev  4"
    platform::Label* Label17 = nullptr;           // "With Crop"
    platform::CommandButton* Command34 = nullptr; // "Exit"
    // The quick-directory buttons Dir 1 to Dir 8.
    platform::CommandButton* Command14 = nullptr;
    platform::CommandButton* Command15 = nullptr;
    platform::CommandButton* Command16 = nullptr;
    platform::CommandButton* Command17 = nullptr;
    platform::CommandButton* Command18 = nullptr;
    platform::CommandButton* Command19 = nullptr;
    platform::CommandButton* Command5 = nullptr;
    platform::CommandButton* Command30 = nullptr;
    // The type filters, by their codes.
    platform::Label* Label15 = nullptr;           // "BMP"
    platform::Label* Label16 = nullptr;           // "GIF"
    platform::Label* Label18 = nullptr;           // "JPG"
    platform::Label* Label19 = nullptr;           // "PCX"
    platform::Label* Label20 = nullptr;           // "PNG"
    platform::Label* Label21 = nullptr;           // "TGA"
    platform::Label* Label22 = nullptr;           // "TIF"
    platform::Label* Label23 = nullptr;           // " All Files"
    platform::Label* Label39 = nullptr;           // the icon count
    platform::Label* Label43 = nullptr;           // "Icons"
    platform::ImageBox* Image16 = nullptr;        // the browser's trash can
    platform::ImageBox* Image8 = nullptr;         // the thumbnails 1 to 4
    platform::ImageBox* Image9 = nullptr;
    platform::ImageBox* Image10 = nullptr;
    platform::ImageBox* Image11 = nullptr;
    // Fit scratch, sized to its picture: the picture to fit (the globe leaves the TX
    // picture in it, which a refit of no thumbnail then fits).
    platform::PictureBox* Picture13 = nullptr;
    platform::PictureBox* Picture21 = nullptr;    // the zoom view

    // The picture-adjust panel and its three buffers.
    QWidget* Frame9 = nullptr;
    platform::CommandButton* Command38 = nullptr; // "Accept "
    platform::CommandButton* Command27 = nullptr; // "Cancel"
    platform::CommandButton* Command39 = nullptr; // "Sharpen"
    platform::CommandButton* Command40 = nullptr; // "Restore Picture"
    platform::CommandButton* Command41 = nullptr; // "Soften"
    platform::CommandButton* Command42 = nullptr; // "Grey"
    platform::CommandButton* Command43 = nullptr; // "Neg"
    platform::OptionButton* optProcessor[3] = {}; // "Brightness" (chosen at start), "Contrast", "Gamma"
    platform::ScrollBar* HScroll6 = nullptr;      // the level, 0 to 100 (Gamma 10 to 100)
    platform::Picbuf* PicbufOriginal = nullptr;   // the adjustments' base
    platform::Picbuf* PicbufEdit = nullptr;       // the working copy
    platform::Picbuf* PicbufVisible = nullptr;    // the shown result

    // Browser thumbnail `slot` (1 to 4); null for any other number.
    platform::ImageBox* thumbnail(int slot) const
    {
        platform::ImageBox* const thumbnails[] = {Image8, Image9, Image10, Image11};
        return slot >= 1 && slot <= 4 ? thumbnails[slot - 1] : nullptr;
    }
    // Quick-directory button n (1 to 8), filter label by code, fit label 70 to 72; null
    // for any other number.
    platform::CommandButton* quickDirButton(int n) const
    {
        platform::CommandButton* const buttons[] = {Command14, Command15, Command16, Command17,
                                                    Command18, Command19, Command5,  Command30};
        return n >= 1 && n <= 8 ? buttons[n - 1] : nullptr;
    }
    platform::Label* filterLabel(int code) const
    {
        switch (code) {
        case 0: return Label23;
        case 15: return Label15;
        case 16: return Label16;
        case 18: return Label18;
        case 19: return Label19;
        case 20: return Label20;
        case 21: return Label21;
        case 22: return Label22;
        case 43: return Label43;
        default: return nullptr;
        }
    }
    platform::Label* fitLabel(int number) const
    {
        switch (number) {
        case 70: return Label70;
        case 71: return Label71;
        case 72: return Label72;
        default: return nullptr;
        }
    }
};

} // namespace interfaces
