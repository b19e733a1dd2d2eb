#pragma once
// What other rooms ask of the thumbnail strip (strips::Strips): the strip's category and
// slots, the recent row and the drag cursors of the thumbnails.

#include <QString>

class QImage;
class QPixmap;
namespace platform { class StepRunner; }

namespace interfaces {

class StripsRoom {
public:
    // What the strip shows: the option button chosen (Option9 "Favorites", Option10
    // "Camera", Option11 "RX Pictures", Option12 "TX Pictures").
    enum class Category { Favorites, Camera, RxPictures, TxPictures };
    virtual Category category() const = 0;
    // The strip shows its first page, the newest pictures.
    virtual bool onFirstPage() const = 0;
    // The seven slots loaded again for the category and page shown.
    virtual void reloadStrip() = 0;
    // Back to the page with the newest pictures.
    virtual void stripToPageOne() = 0;
    // A picture joins the recent row as its newest (Image12); the oldest falls out.
    virtual void shiftRecentRow(const QImage& newest) = 0;
    // A new file of the folder shown enters the strip's first page as slot 1.
    virtual void shiftStripSlots(const QImage& picture, const QString& path) = 0;
    // The cursor of the control the drag source names: drop taken, or only carried.
    virtual void iconon() = 0;
    virtual void iconoff() = 0;
    // The seven strip slots' drag cursor while a picture is dragged over the TX screen in
    // Pattern Fill: the cursor the screen shows for the fill (`fillCursor`).
    virtual void showStripSlotsAsFill(const QPixmap& fillCursor) = 0;
    // The picture the strip's trash can shows (the engine's start gives it the browser's).
    virtual void setTrashCanPicture(const QImage& picture) = 0;
    // The strip's first four slots and the recent row show what the picture store holds for
    // them (the start-up's restore), each a step of `steps` named for its control; an empty
    // element leaves its control as it is.
    virtual void showStoredPictures(platform::StepRunner& steps) = 0;

protected:
    ~StripsRoom() = default;
};

} // namespace interfaces
