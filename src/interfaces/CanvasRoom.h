#pragma once
// What other rooms ask of the TX screen's controller (canvas::TxCanvas).

#include "interfaces/DragSource.h"

#include <QString>

#include <functional>

class QImage;
class QRect;
class QWidget;
namespace platform { class OptionButton; class PictureBox; class RandomSource; class ShapeControl; class StepRunner; }

namespace interfaces {

class CanvasRoom {
public:
    // Sets an option button the way a handler's assignment does: its click runs only when
    // it was not set.
    static void select(platform::OptionButton* option);

    // Ends whatever tool or element is in progress (what "Undo" does): what is drawn over
    // the committed picture goes; in Text mode also an armed shape, a placed call sign.
    virtual void endCurrentTool() = 0;
    // Opens and closes the picture-adjust panel, what the adjust button does (every call
    // first closes the browser, crop and header panels).
    virtual void openOrCloseAdjustPanel() = 0;
    // The thing chosen in the Things list drawn (a shape armed for SET, a whole-picture
    // fill, the globe); also the shape drawer that SET and the colour swatches call.
    virtual void drawChosenThing() = 0;
    // "Color Fill" armed, or disarmed where it is armed.
    virtual void toggleColourFill() = 0;
    // "Color Fill" switched off where it is armed.
    virtual void colourFillOff() = 0;
    // The editing modes. The current one shows: its tool group's frame highlighted and its
    // button green, the other modes' frames plain and their buttons off (the text tools
    // show their own frame and button, TextRoom::showTextModeCurrent).
    enum class EditingMode { Text, Draw, Overlays, PicInPic };
    virtual void showModeCurrent(EditingMode mode) = 0;
    // A tool group's frame shown as the current mode's (highlighted) or plain.
    static void showFrameCurrent(platform::ShapeControl* frame, bool current);
    // The canvas's mode buttons and Pic in Pic's options are the canvas's to write: Draw
    // chosen as a handler's assignment does (its click runs only when it was not set);
    // Overlays and Pic in Pic set off (no handler runs); "Follow Mouse" and "4 pics in 1"
    // unticked, and "4 pics in 1" ticked, each box's click running as it changes.
    virtual void chooseDrawMode() = 0;
    virtual void leaveOverlayModes() = 0;
    virtual void clearPicInPicOptions() = 0;
    virtual void tickFourPicsInOne() = 0;
    // The committed TX picture into the engine's TX buffer.
    virtual void pushTxPicture() = 0;

    // SET's back colour is the state of the element being placed, and only the canvas
    // writes it: an element now waits for SET (red), or none does any more (idle).
    virtual void markElementPending() = 0;
    virtual void markNothingPending() = 0;
    // A tool toggle of the TX screen shown off as another tool starts: its label only,
    // nothing else the tool keeps (Fix Color's set-aside colour stays where it is).
    enum class Tool { Crop, FixColour, PatternFill, NoiseLineRepair };
    virtual void toolOff(Tool tool) = 0;

    // The holders of the TX picture (the TX screen's committed picture, the clean picture
    // under the next element, the take-back copies) are the canvas's to write; the other
    // rooms draw on the TX screen and then ask for these.
    // What the TX screen shows (with its persistent layer) becomes its committed picture.
    virtual void commitTxScreen() = 0;
    // `picture` becomes the TX screen's committed picture.
    virtual void setTxPicture(const QImage& picture) = 0;
    // Before a change: the TX screen as it shows now is what OOPS!! takes back to.
    virtual void keepTakeBackCopy() = 0;
    // After a change: the TX screen as it shows now is what OOPS!!, pressed again, brings
    // back.
    virtual void keepChangedCopy() = 0;
    // The clean picture under the next element, from which Undo and every preview start:
    // the TX screen as it shows now, its committed picture, or `picture` (while an overlay
    // or picture-in-picture is pending, its own picture stands in that place).
    virtual void keepScreenAsClean() = 0;
    virtual void keepCommittedAsClean() = 0;
    virtual void setCleanPicture(const QImage& picture) = 0;
    // The clean picture back as the TX screen's committed picture.
    virtual void restoreCleanPicture() = 0;
    // The take-back copy starts as `picture` (the start-up gives it the picture the last
    // run ended with on the TX screen, the splash over it).
    virtual void startTakeBackFrom(const QImage& picture) = 0;
    // The TX screen covered with `picture`, stretched over the whole of it, and committed
    // (the exit leaves the splash there, which the picture store keeps).
    virtual void coverTxScreen(const QImage& picture) = 0;
    // The TX screen fitted to the window's layout, each a step of `steps`: the clean picture
    // put aside in the work buffer (at the TX picture's size) while the tool in progress is
    // ended; unless a header is being made (which keeps the window as it is: the answer is
    // false, and nothing more happens), the screen as it shows becomes the clean picture,
    // the header panels close, the TX screen and the overlay buffer become as many units
    // wide as the TX picture with their content drawn anew at that scale (the screen from
    // the clean picture, the buffer from its own picture), the take-back copies start
    // equal to the screen and the clean picture put aside comes back.
    virtual bool fitToLayout(platform::StepRunner& steps) = 0;
    // The TX picture (in Text or Draw mode) or the pending overlay or picture-in-picture (in
    // their modes) turned 22.5 degrees clockwise or anticlockwise further, from its unturned
    // copy, the clean picture; with the adjust panel open its Accept instead. The text
    // tools' turn asks for it whenever no text is pending.
    virtual void turnPicture(bool clockwise) = 0;
    // `picture` taken in as the pending overlay or picture-in-picture of the mode chosen
    // (Paste in those modes): its own picture in the clean picture's place, stretched over
    // the overlay buffer and at the element's width in the work buffer, drawn on the
    // persistent layer centred on the top-left quarter (see-through in Overlays); SET goes
    // red and nothing is committed. Each drawing is a step of `steps`.
    virtual void takeInForPlacing(const QImage& picture, platform::StepRunner& steps) = 0;
    // The work buffer (Picture3) lent to another room to hold `picture` at its own size
    // while it works from it (the load keeps the file it crops there, the camera its frame).
    // The buffer is also the pending element's, yet what it was lent never shows as the
    // element: every draw of the element paints it into the buffer first, but for Follow
    // Mouse's SET, whose draw lands on the screen and not its persistent layer (entering Pic
    // in Pic or ticking Follow Mouse turns that layer's drawing off, and each drawing there
    // turns it off again as it ends), so the commit right after covers it.
    // Undo reads nothing from it: the noise-line repair leaves its copy there in Draw mode,
    // where Undo only wipes what is drawn over the committed picture.
    virtual void lendWorkBuffer(const QImage& picture) = 0;
    // What the work buffer holds: the picture last lent to it, as the buffer keeps it.
    virtual QImage workBufferPicture() const = 0;
    // Overlays or Pic in Pic is the editing mode: a picture brought in becomes the pending
    // element rather than the whole TX picture.
    virtual bool placingElements() const = 0;
    // The TX screen lent to another room for `draw` (a scan, a camera frame, a pasted
    // picture), which draws on the screen's persistent layer: the canvas turns the layer on
    // for the drawing and off again after it; nothing is committed.
    virtual void drawOnTxScreen(const std::function<void(platform::PictureBox& screen)>& draw) = 0;
    // The TX screen lent as it stands for `draw`, the text tools' prints of the pending
    // text: the drawing lands on the layer it finds (the preview over the committed
    // picture; the persistent layer while SET commits or a room's drawOnTxScreen holds
    // it). The drawing may set the screen's font, colours and print position, wipe the
    // preview, and turn the persistent layer on and off as a styled text needs; nothing is
    // committed.
    virtual void lendTxScreen(const std::function<void(platform::PictureBox& screen)>& draw) = 0;
    // The overlay buffer (Picture2) and the work buffer (Picture3) lent for `draw`, which
    // paints a pattern through them (a striped or graduated text); they hold afterwards
    // what the drawing left there.
    virtual void lendPatternBuffers(
        const std::function<void(platform::PictureBox& overlayBuffer, platform::PictureBox& workBuffer)>& draw) = 0;
    // The font and colours the TX screen prints the text in.
    virtual double txFontSize() const = 0;
    virtual QString txFontName() const = 0;
    virtual quint32 txForeColour() const = 0;
    virtual quint32 txBackColour() const = 0;
    // An element waits for SET (SET is red).
    virtual bool elementPending() const = 0;
    // The canvas's editing mode chosen: Draw, Overlays or Pic in Pic.
    virtual bool inDrawMode() const = 0;
    virtual bool inOverlayMode() const = 0;
    virtual bool inPicInPicMode() const = 0;
    // Pic in Pic's options ticked: "Follow Mouse", "4 pics in 1".
    virtual bool followsMouse() const = 0;
    virtual bool fourPicsInOne() const = 0;
    // The TX screen's tools that stand on: Pattern Fill, Color Fill, Fix Color, and
    // "Overlay RX>TX" between its two presses.
    virtual bool patternFillOn() const = 0;
    virtual bool colourFillOn() const = 0;
    virtual bool fixColourOn() const = 0;
    virtual bool overlayingRxOnTx() const = 0;
    // The overlay buffer (TX size) lent to another room for `draw`, which draws on its
    // persistent layer and may read it back (the intake fits its pictures there): the
    // layer is on for the drawing and off after it, also when the drawing fails. What the
    // buffer held before is not kept.
    virtual void drawOnOverlayBuffer(const std::function<void(platform::PictureBox& buffer)>& draw) = 0;
    // Where the TX screen lies, in the coordinates of `area` (a widget that holds it).
    virtual QRect txScreenIn(const QWidget& area) const = 0;
    // What was drawn on the TX screen outside its persistent layer wiped away.
    virtual void wipeTxScreenScratch() = 0;
    // The TX screen's window, where the media player shows a clip.
    virtual int txScreenWindowHandle() const = 0;
    // The TX screen as it shows now, its persistent layer with what is drawn on it.
    virtual QImage txScreenShown() const = 0;
    // The TX screen's committed picture, what is sent: a screen that never had a picture
    // is its back colour.
    virtual QImage committedTxPicture() const = 0;
    // The keyboard to the TX screen.
    virtual void focusTxScreen() = 0;
    // The overlay held in Picture2 drawn see-through onto the TX screen at the element's
    // corner, scaled to the element; nothing is committed.
    virtual void turntransparent() = 0;

    // What the drag in progress carries; every drag source sets it before its drag starts.
    virtual DragSourceCode dragSourceCode() const = 0;
    virtual void setDragSource(DragSourceCode code) = 0;
    // The TX picture's drag cursor: the drop cursor while the control under the pointer
    // takes it, the carry cursor otherwise.
    virtual void showTxPictureDragTaken(bool taken) = 0;
    // The header box being dragged (4 to 12), 0 while none is; a drop that takes no
    // header box sets it back to 0.
    virtual int draggedHeaderBox() const = 0;
    virtual void setDraggedHeaderBox(int box) = 0;
    // The width of the pending overlay or picture-in-picture; its height is 4/5 of it.
    virtual double overlayWidth() const = 0;
    virtual void setOverlayWidth(double width) = 0;
    // Where the element stands on the TX picture: the text's print position, the corner
    // of a pending overlay, picture-in-picture or stamp.
    virtual float elementX() const = 0;
    virtual float elementY() const = 0;
    virtual void setElementX(float x) = 0;
    virtual void setElementY(float y) = 0;
    // The pending overlay's turn in degrees (the text's turn in Text mode).
    virtual double elementAngle() const = 0;
    virtual void setElementAngle(double degrees) = 0;
    // What the last press on the TX screen or a tool left going. One state at a time: a
    // later press or tool replaces whatever was left.
    enum class MouseState {
        None = 0,
        TurnedClockwise = 9,       // the text or picture was turned clockwise
        TurnedAnticlockwise = 19,  // ... anticlockwise
        Cropping = 101,            // a crop rectangle is drawn
        BrowserPageWaits = 107,    // a quick directory placed the browser: its page waits
    };
    virtual MouseState mouseState() const = 0;
    virtual void setMouseState(MouseState state) = 0;
    // The Things list names a shape that is armed for SET rather than drawn at once.
    virtual bool shapeChosen() const = 0;
    // The colour Pattern Fill paints, as a swatch picks it.
    virtual void setPatternFillColour(qint32 colour) = 0;
    // The drawing colour put aside while Fix Color is on.
    virtual QString setAsideDrawingColour() const = 0;
    // The shadow colour box's step mode (255 on, 0 off).
    virtual void setShadowStepMode(qint32 mode) = 0;
    // The draws of the committed text's colour variation.
    virtual platform::RandomSource& colourDraws() = 0;
    // Both coordinates of the element's place at once.
    void setElementPlace(double x, double y) { setElementX(float(x)); setElementY(float(y)); }

protected:
    ~CanvasRoom() = default;
};

} // namespace interfaces
