#pragma once
// What other rooms ask of the picture intake (intake::Intake): the browser, picture
// files, fitting, the adjust panel and the zoom view.

#include "interfaces/DragSource.h"

#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

class QImage;
class QPixmap;

namespace platform { class Picbuf; class StepRunner; }

namespace interfaces {

class IntakeRoom {
public:
    // A picture file onto the TX screen through the crop dialog (menu "Load Picture to
    // TX"; a browser thumbnail dropped with "With Crop" lit goes the same road).
    virtual void loadPictureToTx() = 0;
    // The browser panel opened, or closed where it is open ("Load Pic" / "Exit Pic").
    virtual void toggleBrowser() = 0;
    // The browser panel is open ("Exit Pic" shows).
    virtual bool browserOpen() const = 0;
    // The browser panel shows on the window.
    virtual bool browserPanelShown() const = 0;
    // "Load Pic" lit with "With Crop" lit: a browser thumbnail dropped on the TX screen
    // goes through the crop dialog.
    virtual bool cropsBrowserDrops() const = 0;
    // The panel moved to `place` in the window (the operator drags it about by its caption).
    virtual void moveBrowserPanel(QPoint place) = 0;
    // The browser's folder list moved to `folder`, its file list following; a folder the
    // list cannot show leaves both where they were. The folder the list then shows.
    virtual QString browseToFolder(const QString& folder) = 0;
    // The file list's selection taken again and the four thumbnails from it shown, as
    // " >>>> Next 4" shows them (the start-up's layout does it while the panel is open),
    // each a step of `steps`.
    virtual void showNextBrowserPage(platform::StepRunner& steps) = 0;
    // "RX>TX": the received picture onto the TX screen.
    virtual void copyRxToTx() = 0;
    // The adjust panel: opened and closed, placed, started on a picture, accepted.
    virtual void toggleAdjustPanel() = 0;
    // The panel and the adjusted picture over the screen hidden, nothing else changed.
    virtual void closeAdjustPanel() = 0;
    // The picture-adjust panel is open.
    virtual bool adjustPanelOpen() const = 0;
    // The picture the browser's trash can shows.
    virtual QImage trashCanPicture() const = 0;
    virtual void placeAdjustPanel() = 0;
    virtual void startAdjusting(const QImage& picture) = 0;
    // The adjusted picture accepted ("Accept "): onto the picture it was taken from, and
    // the panel closed.
    virtual void acceptAdjustment() = 0;
    // The panel's shown picture emptied, as before a series of loads (the strip's reload
    // does it while the panel is closed).
    virtual void emptyAdjustResult() = 0;
    // The zoom view of the thumbnail the drag source names, over the screens until a click,
    // a drop or a change of tab closes it.
    virtual void ShowZoom() = 0;
    virtual void closeZoom() = 0;
    // The drag cursor of the browser thumbnail `code` names (11 to 14): the drop cursor
    // while the control under the pointer takes it, the carry cursor otherwise.
    virtual void showBrowserThumbnailDragTaken(DragSourceCode code, bool taken) = 0;
    // The four browser thumbnails' drag cursor while a picture is dragged over the TX
    // screen in Pattern Fill: the cursor the screen shows for the fill (`fillCursor`).
    virtual void showBrowserThumbnailsAsFill(const QPixmap& fillCursor) = 0;
    // Fits the intake buffer's picture (a file dropped from the desktop) into the canvas's
    // overlay buffer, lent for it.
    virtual void olepicturesize() = 0;
    // What the last fit made, as it shows.
    virtual QImage fittedPicture() const = 0;
    // The work picture put on the TX screen by its shape and committed.
    virtual void picturecorrectaspect() = 0;
    // `picture` becomes what that fit takes when the drag source names no thumbnail (the
    // globe and the blend leave the TX picture there), at the scale of the last fit.
    virtual void setPictureToRefit(const QImage& picture) = 0;
    // The hidden file list (File2) is the intake's: the strip reads its category's folder
    // through it. The files of `folder` as listed now (every name, in the list's order), as
    // full paths; a folder that cannot be listed throws and the list stays as it was. Then
    // the folder listed last, read again: a file that came meanwhile counts, none are left
    // when the folder has gone.
    virtual QStringList listFolder(const QString& folder) = 0;
    virtual QStringList listFolderAgain() = 0;
    // The picture buffer that loads files dropped from the desktop.
    virtual platform::Picbuf& fileLoader() = 0;
    // Where a file dialog that names no folder opens.
    virtual QString dialogFolderPath() const = 0;
    virtual void setDialogFolder(const QString& folder) = 0;
    // The adjust panel holds the received picture (true) or the TX picture.
    virtual void setAdjustingRx(bool onRx) = 0;
    // Where a picture file of `size` dropped from the desktop lands on the TX picture by
    // the fit label chosen (empty for none); `overEmptied` when it lands on an emptied one.
    virtual QRectF txScreenFilePlace(QSize size, bool& overEmptied) const = 0;

protected:
    ~IntakeRoom() = default;
};

} // namespace interfaces
