#pragma once
// What other rooms ask of the contact room (qso::Qso): headers, the QSL block, the log
// and the mug shot.

#include <QImage>
#include <QString>

#include <optional>

namespace platform { class StepRunner; }

namespace interfaces {

class QsoRoom {
public:
    // The selected header box painted over the top or bottom band of the TX picture and
    // committed; nothing while "HdrON" is unticked or no header is selected.
    virtual void ShowHeaders() = 0;
    // The large or the small header boxes offered, or taken away again where they are
    // ("load HDR lge" / "load HDR sml"); header making ended with the TX picture given
    // back and the header panel hidden ("DONE").
    virtual void toggleLargeHeaderBoxes() = 0;
    virtual void toggleSmallHeaderBoxes() = 0;
    virtual void endHeaderMaking() = 0;
    // Header making is on; a large header is being made.
    virtual bool makingHeader() const = 0;
    virtual bool makingLargeHeader() const = 0;
    // The width a picture dropped on the TX screen takes as an element: 40 while a large
    // header is made, 20 while a small one, `otherwise` while none is.
    virtual int headerElementWidth(int otherwise) const = 0;
    // The header boxes' panel shows (header making, or boxes offered).
    virtual bool headerPanelOpen() const = 0;
    // What header box `box` (4 to 12) holds; nothing for another number.
    virtual std::optional<QImage> headerBoxPicture(int box) const = 0;
    // The call sign typed in the call-sign box.
    virtual QString callSignTyped() const = 0;
    // The large and the small header boxes, where either is offered, taken away again (each
    // a step of `steps`).
    virtual void closeHeaderBoxOffers(platform::StepRunner& steps) = 0;
    // The header panels closed for a new layout, each a step of `steps`: the boxes offered
    // taken away, and a header panel still open left with the TX picture from before header
    // making given back (when one was kept) and committed, both header menu items unticked.
    virtual void closeHeaderPanels(platform::StepRunner& steps) = 0;
    // Header box `box` (4 to 12) shows `picture` (the start-up gives each the one the picture
    // store kept).
    virtual void restoreHeaderBox(int box, const QImage& picture) = 0;
    // The log view ("*" red) is on.
    virtual bool logViewOn() const = 0;
    // The cursor of the header box dragged: drop taken, or only carried.
    virtual void headericonon() = 0;
    virtual void headericonoff() = 0;
    // The header canvas refilled in the text colour, the new header background.
    virtual void headercolor() = 0;
    // The header the TX picture carries (4 to 21): the header box's number (4 to 12) at
    // the top, 9 more at the bottom.
    virtual void setHeaderNumber(int number) = 0;
    // The station's own call sign as the station record holds it.
    virtual QString stationCall() const = 0;
    // A call sign received (the FSK ID) into the call-sign box, which looks it up in the
    // log as its text changes.
    virtual void showReceivedCall(const QString& call) = 0;
    // The call sign's drag cursor: the text cursor while it is dragged over the TX screen,
    // where it drops as text, its plain outline otherwise.
    virtual void showCallSignDragAsText(bool asText) = 0;
    // The mug shot's drag cursor: the drop cursor while the control under the pointer takes
    // it, the carry cursor otherwise.
    virtual void showMugShotDragTaken(bool taken) = 0;

protected:
    ~QsoRoom() = default;
};

} // namespace interfaces
