#pragma once
// What other rooms ask of the text tools (text::TextTools).

#include <QString>

#include <cstdint>
#include <memory>

class QPixmap;

namespace interfaces {

class TextRoom {
public:
    // The editing mode of the text element entered, as "Text" does: what the other modes
    // left pending goes and the text tools' frame is highlighted.
    virtual void enterTextMode() = 0;
    // The Text mode is the editing mode chosen.
    virtual bool inTextMode() const = 0;
    // The Text mode's button is the text tools' to write: set off as another mode comes
    // on (no handler runs); chosen as a handler's assignment does (its click runs only
    // when it was not set); its back colour that of the current mode or of one that is
    // off, and the text tools' frame with it, highlighted or plain.
    virtual void leaveTextMode() = 0;
    virtual void chooseTextMode() = 0;
    virtual void showTextModeCurrent(bool current) = 0;
    // The text element drawn at its place; also the routine every redraw runs.
    virtual void drawText() = 0;
    // A striped or graduated text's stripes or gradient drawn over the text.
    virtual void drawStyledText() = 0;
    // The pending text's outline and shadow drawn where those boxes are ticked (what
    // "Outline" and "Shadow" do): the routines every redraw runs.
    virtual void drawOutline() = 0;
    virtual void drawShadow() = 0;
    // "BkGnd" and "Outline" are the text tools' boxes: ticked (1) or not (0) as a handler's
    // assignment does, the box's click running when it changes (a stamp prints without
    // the background and outlined, and then puts both back as they were).
    virtual void setTextBackground(int ticked) = 0;
    virtual void setTextOutline(int ticked) = 0;
    // How those two boxes stand now (1 ticked, 0 not), for a stamp to put back.
    virtual int textBackground() const = 0;
    virtual int textOutline() const = 0;
    // "Shadow" stands the same way (1 ticked, 0 not).
    virtual int textShadow() const = 0;
    // The text type chosen in the type list; a type that the list does not know (one
    // stored by hand) is none of those it offers.
    enum class TextType { Normal, Striped, Graduated, MultiColoured, Unknown };
    virtual TextType textType() const = 0;
    // The text is set vertical (the orientation toggle shows "Vertical").
    virtual bool verticalText() const = 0;
    // The text's orientation switched between horizontal and vertical (the orientation
    // label's click).
    virtual void toggleOrientation() = 0;
    // The chosen text type applied again: a striped or graduated text drawn again over
    // the picture kept from before its first draw.
    virtual void reapplyTextType() = 0;
    // The message pane opened, or closed where it is open ("Load Msg" / "Exit  Msg").
    virtual void toggleMessagePane() = 0;
    // The button that opens the message pane stands lit (the pane is open).
    virtual bool messagePaneButtonLit() const = 0;
    // The pending element turned one step.
    virtual void rotateclockwise() = 0;
    virtual void rotateanticlockwise() = 0;

    // The palette swatches' drag cursor: over the TX screen in a fill mode the cursor the
    // screen shows for the fill (`fillCursor`), elsewhere the carry cursor.
    virtual void showSwatchesAsFill(const QPixmap& fillCursor) = 0;
    virtual void showSwatchesCarried() = 0;

    // The drawing colour (fontRecord element 7) as its decimal text: shapes, the pen and
    // the fills draw in it; a tool that borrows it puts the text aside and gives it back.
    virtual QString drawingColour() const = 0;
    virtual void setDrawingColour(const QString& colour) = 0;
    // The text the next print draws; the part of Text1 selected with the mouse let go.
    virtual void setTextToDraw(const QString& text) = 0;
    // The text the next print draws is the whole of the text box's again.
    virtual void resetTextToDraw() = 0;
    virtual void clearSelectedText() = 0;
    // A striped or graduated text waits to be drawn over the print.
    virtual bool styledTextWaiting() const = 0;
    virtual void clearStyledTextWaiting() = 0;
    // The text's rotation.
    virtual double textRotation() const = 0;
    virtual void setTextRotation(double angle) = 0;
    // A striped or graduated text is dropped for "Normal Text" in the TX screen's fore
    // colour, its rotation taken back (the fills take the plain text colour).
    virtual void dropStyledText() = 0;
    // The orientation and its controls are the text tools' to write: the text back to
    // horizontal (the label off, "Horiz", the size step bar hidden); the size step bar
    // shown or hidden while the text is vertical (nothing while it is horizontal).
    virtual void horizontalText() = 0;
    virtual void showVerticalSizeBar(bool shown) = 0;
    // `colour` as the text colour: the TX screen's fore colour and its indicator.
    virtual void showTextColour(uint32_t colour) = 0;
    // The text box lent to the contact log as its listing while the log view is on: only
    // the text tools write the box, and the loan lasts as long as this object. Lending puts
    // the box's text and font aside, makes it read-only and as tall as a listing takes;
    // the end of the loan gives them back (its usual height, its font and text as they
    // were, writable, the caret at the start). A listing begun empties the box, shows it
    // in the listing's small face and scrolls it into the window's view; set or added to,
    // the caret stays at its end, and so it is once the listing has ended, also on the
    // text given back when the loan ends before the listing does.
    class TextBoxLoan {
    public:
        virtual ~TextBoxLoan() = default;
        virtual void beginListing() = 0;
        virtual void setListing(const QString& text) = 0;
        virtual void addToListing(const QString& text) = 0;
        virtual qsizetype listingSize() const = 0;
        virtual void endListing() = 0;
    };
    virtual std::unique_ptr<TextBoxLoan> lendTextBox() = 0;
    // The keyboard back to the text box, as most tools leave it when they end.
    virtual void focusTextBox() = 0;
    // The line step of the last print in pixels; setting it sets the size bar's copy too.
    virtual double textLineStep() const = 0;
    virtual void setTextLineStep(double step) = 0;
    // An overlay was sized or turned since the last SET (SET then re-renders it once);
    // clearing sets the text's edit state back to none, whatever it held.
    virtual bool overlayStepped() const = 0;
    virtual void markOverlayStepped() = 0;
    virtual void clearEditState() = 0;
    // Pattern Fill's colour was picked from the TX screen: the next pass paints that
    // colour; clearing sets the shared counter back to none, whatever it held.
    virtual bool fillColourPicked() const = 0;
    virtual void markFillColourPicked() = 0;
    virtual void clearSharedCounter() = 0;
    // A stamp (QSL block, date stamp) prints with no element pending: the text routines
    // draw meanwhile as if one were; clearSharedCounter ends it.
    virtual void markStampPrinting() = 0;
    // The picture-adjust panel opened: the shared counter takes its mark, which ends a
    // pending fill-colour pick or stamp.
    virtual void markAdjustPanelOpen() = 0;

protected:
    ~TextRoom() = default;
};

} // namespace interfaces
