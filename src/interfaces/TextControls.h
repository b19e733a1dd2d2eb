#pragma once
// The text tools' own controls, by their designer names: the window builds them and hands
// the text tools this set; no other room's controls are in it.

class QAction;

namespace platform {
class CheckBox;
class ComboBox;
class CommandButton;
class Label;
class OptionButton;
class ScrollBar;
class ShapeControl;
class TextBox;
} // namespace platform

namespace interfaces {

struct TextControls {
    // The Text mode and its frame.
    platform::OptionButton* Option1 = nullptr;    // "Text"
    platform::ShapeControl* Shape2 = nullptr;     // the text tools' frame
    QAction* savefontandcolor = nullptr;          // menu "Save Font - RT click Font button"

    // The text and where it comes from.
    platform::TextBox* Text1 = nullptr;           // the text to place
    platform::TextBox* Text2 = nullptr;           // the message pane
    platform::CommandButton* Command8 = nullptr;  // "Load Msg" / "Exit  Msg": the message pane

    // The text's type, style, orientation and fonts.
    platform::ComboBox* Combo3 = nullptr;         // the text type
    platform::CheckBox* Check13 = nullptr;        // "Underline"
    platform::CheckBox* Check14 = nullptr;        // "Italic"
    platform::CheckBox* Check6 = nullptr;         // "Bold"
    platform::Label* Label31 = nullptr;           // orientation: 255 and "Vertical" for vertical text
    platform::ScrollBar* VScroll3 = nullptr;      // text size step, 0 to 9
    platform::Label* Label36 = nullptr;           // "Draw Thickness": also re-applies the text type
    platform::CommandButton* Command21 = nullptr; // font preset 1
    platform::CommandButton* Command25 = nullptr; // font preset 2
    platform::CommandButton* Command23 = nullptr; // font preset 3
    platform::CommandButton* Command24 = nullptr; // font preset 4

    // The colours: the palette's eight fixed swatches and C1 to C4, the indicators.
    platform::Label* Label1 = nullptr;
    platform::Label* Label2 = nullptr;
    platform::Label* Label3 = nullptr;
    platform::Label* Label4 = nullptr;
    platform::Label* Label5 = nullptr;
    platform::Label* Label6 = nullptr;
    platform::Label* Label7 = nullptr;
    platform::Label* Label8 = nullptr;
    platform::Label* Label9 = nullptr;
    platform::Label* Label10 = nullptr;
    platform::Label* Label11 = nullptr;
    platform::Label* Label12 = nullptr;
    // Swatch `number` (1 to 12); nothing for another number.
    platform::Label* swatch(int number) const
    {
        platform::Label* const swatches[] = {Label1, Label2, Label3, Label4,  Label5,  Label6,
                                             Label7, Label8, Label9, Label10, Label11, Label12};
        return number >= 1 && number <= 12 ? swatches[number - 1] : nullptr;
    }
    platform::Label* Label25 = nullptr;           // "Text Forecolor": back colour = text colour
    platform::Label* Label45 = nullptr;           // "Text Backcolor": back colour = text back colour

    // The effects: background box, outline and shadow with their own controls.
    platform::CheckBox* Check15 = nullptr;        // "Outline"
    platform::CheckBox* Check16 = nullptr;        // "BkGnd"
    platform::CheckBox* Check17 = nullptr;        // "Shadow"
    platform::ScrollBar* HScroll4 = nullptr;      // outline swatch 0 to 11 (12 goes round to 0)
    platform::TextBox* Text8 = nullptr;           // the outline colour (its back colour)
    platform::Label* Label47 = nullptr;           // the outline weight: "Fine outline" ...
    platform::ScrollBar* VScroll1 = nullptr;      // shadow depth, 3 to 20
    platform::OptionButton* Option2 = nullptr;    // shadow arrows: +X +Y
    platform::OptionButton* Option3 = nullptr;    //   -X +Y
    platform::OptionButton* Option4 = nullptr;    //   +X -Y
    platform::OptionButton* Option5 = nullptr;    //   -X -Y
    platform::ScrollBar* HScroll5 = nullptr;      // shadow colour: presets 1 to 5, grey ramps 6 and 7
    platform::TextBox* Text13 = nullptr;          // the shadow colour rule: 255 on, 49344 and " Off" off
};

} // namespace interfaces
