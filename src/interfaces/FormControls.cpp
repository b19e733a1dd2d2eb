/*
 * Finds a FormControls pointer from the number the program uses for that control. Each lookup maps
 * the number through a local table or a switch over the designer-named fields. A number outside
 * the lookup's set gives null, and so does any lookup made before the shell fills the pointers.
 */
#include "interfaces/FormControls.h"

#include "interfaces/DragSource.h"

namespace interfaces {

// Swatch numbers 1 to 12 index the palette in order: 9 gives swatches[8], which is Label9, while 0
// or 13 gives null.
platform::Label* FormControls::swatch(int number) const
{
    platform::Label* const swatches[] = {Label1, Label2, Label3, Label4,  Label5,  Label6,
                                         Label7, Label8, Label9, Label10, Label11, Label12};
    return number >= 1 && number <= 12 ? swatches[number - 1] : nullptr;
}

// Header boxes keep their picture numbers, 4 to 12, so the index is the number minus 4: 7 gives
// boxes[3], which is Picture7, the first small box.
platform::PictureBox* FormControls::headerBox(int number) const
{
    platform::PictureBox* const boxes[] = {Picture4, Picture5, Picture6, Picture7, Picture8,
                                           Picture9, Picture10, Picture11, Picture12};
    return number >= 4 && number <= 12 ? boxes[number - 4] : nullptr;
}

// Only codes that carry a picture map to a thumbnail; dragTxPicture, the two text codes and
// dragShapeTool fall through to null.
platform::ImageBox* FormControls::thumbnailFor(DragSourceCode code) const
{
    switch (code) {
    case dragStripSlot1: return Image2;
    case dragStripSlot2: return Image3;
    case dragStripSlot3: return Image4;
    case dragStripSlot4: return Image5;
    case dragStripSlot5: return Image21;
    case dragStripSlot6: return Image22;
    case dragStripSlot7: return Image23;
    case dragMugShot: return Image7;
    case dragBrowserSlot1: return Image8;
    case dragBrowserSlot2: return Image9;
    case dragBrowserSlot3: return Image10;
    case dragBrowserSlot4: return Image11;
    case dragRecent1: return Image12;
    case dragRecent2: return Image17;
    case dragRecent3: return Image18;
    case dragRecent4: return Image19;
    default: return nullptr;
    }
}

// Dir 7 and Dir 8 are Command5 and Command30, which break the numbering of the other six.
platform::CommandButton* FormControls::quickDirButton(int n) const
{
    platform::CommandButton* const buttons[] = {Command14, Command15, Command16, Command17,
                                                Command18, Command19, Command5,  Command30};
    return n >= 1 && n <= 8 ? buttons[n - 1] : nullptr;
}

// Code 0 means " All Files" (Label23); every other code is the label's own number, so 17 finds
// nothing.
platform::Label* FormControls::filterLabel(int code) const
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

// Only the three fit-mode labels answer, each by its own number.
platform::Label* FormControls::fitLabel(int number) const
{
    switch (number) {
    case 70: return Label70;
    case 71: return Label71;
    case 72: return Label72;
    default: return nullptr;
    }
}

} // namespace interfaces
