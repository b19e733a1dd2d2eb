#include "strips/Strips.h"

#include "interfaces/CanvasRoom.h"
#include "interfaces/DragSource.h"
#include "interfaces/EngineRoom.h"
#include "interfaces/Facts.h"
#include "interfaces/Form.h"
#include "interfaces/IntakeRoom.h"
#include "interfaces/QsoRoom.h"
#include "interfaces/TextRoom.h"
#include "platform/drawing/Colors.h"
#include "platform/runtime/AppFolder.h"
#include "platform/runtime/StepRunner.h"
#include "platform/services/Picbuf.h"
#include "platform/services/Trash.h"
#include "platform/services/Ui.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DragIcons.h"
#include "platform/widgets/DragManager.h"
#include "platform/widgets/FileLists.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"

#include <QFileInfo>

#include <algorithm>

namespace strips {

namespace {

constexpr interfaces::DragSourceCode kSlotCodes[8] = {
    interfaces::dragNone,       interfaces::dragStripSlot1, interfaces::dragStripSlot2, interfaces::dragStripSlot3,
    interfaces::dragStripSlot4, interfaces::dragStripSlot5, interfaces::dragStripSlot6, interfaces::dragStripSlot7,
};
constexpr int kFavouritePages = 5;

} // namespace

interfaces::DragSourceCode stripSlotCode(int k)
{
    return k >= 1 && k <= 7 ? kSlotCodes[k] : interfaces::dragNone;
}

int stripSlotOf(interfaces::DragSourceCode code)
{
    for (int k = 1; k <= 7; ++k)
        if (kSlotCodes[k] == code)
            return k;
    return 0;
}

Strips::Strips(interfaces::Form& form, const interfaces::StripsControls& controls)
    : QObject(nullptr), form_(form), c_(controls)
{
}

QString Strips::stripSlotPath(int k) const
{
    return k >= 1 && k <= 7 ? stripSlotPath_[k] : QString();
}

QImage Strips::storedPicture(int element) const
{
    return element >= 1 && element <= 53 ? favouritePictures_[element] : QImage();
}

void Strips::storePicture(int element, const QImage& picture)
{
    if (element >= 1 && element <= 53)
        favouritePictures_[element] = picture;
}

void Strips::showStoredPictures(platform::StepRunner& steps)
{
    auto show = [&](platform::ImageBox* control, int element) {
        if (const QImage picture = storedPicture(element); !picture.isNull())
            steps.step(control->objectName(), [&] { control->setPicture(picture); });
    };
    show(c_.Image2, 1);
    show(c_.Image3, 2);
    show(c_.Image5, 3);
    show(c_.Image4, 4);
    show(c_.Image12, 35);
    show(c_.Image17, 36);
    show(c_.Image18, 37);
    show(c_.Image19, 38);
}

// ---------------------------------------------------------------- categories and pages

Strips::Category Strips::category() const
{
    if (c_.Option10->value())
        return Category::Camera;
    if (c_.Option11->value())
        return Category::RxPictures;
    if (c_.Option12->value())
        return Category::TxPictures;
    return Category::Favorites;
}

// The category's remembered page and its page count, in the order of each category:
// the page first for Favorites, Camera and TX Pictures, the count first for RX Pictures
// (whose count may be below the page shown). Setting a page other than the one shown runs
// the pager, which loads a file category; the strip is then loaded once more, so a page
// that was shown already is loaded for the new category too.
void Strips::chooseCategory(int page, int maximum, bool countFirst)
{
    platform::ScrollBar& bar = *c_.HScroll2;
    platform::StepRunner steps(QStringLiteral("strip category"));
    // There is always a first page: a count below it would move the minimum.
    auto count = [&] { bar.setMaximum(std::max(maximum, bar.minimum())); };
    // A page above the count still in place (RX Pictures' may be lower) is kept, not cut
    // down to it: the pager would remember the cut page for this category.
    auto setPage = [&] {
        if (!countFirst && page > bar.maximum())
            bar.setMaximum(page);
        bar.setValue(page);
    };
    if (countFirst) {
        steps.step(QStringLiteral("Max"), count);
        steps.step(QStringLiteral("Value"), setPage);
    } else {
        steps.step(QStringLiteral("Value"), setPage);
        steps.step(QStringLiteral("Max"), count);
    }
    steps.step(QStringLiteral("Text5"), [&] { c_.Text5->setText(QString::number(bar.value())); });
    steps.step(QStringLiteral("reloadStrip"), [&] { reloadStrip(); });
}

void Strips::Option9_Click() { chooseCategory(stripPages_[1], kFavouritePages, false); }
void Strips::Option10_Click() { chooseCategory(stripPages_[2], kFavouritePages, false); }
void Strips::Option11_Click() { chooseCategory(stripPages_[3], stripPages_[0], true); }
void Strips::Option12_Click() { chooseCategory(stripPages_[4], kFavouritePages, false); }

bool Strips::onFirstPage() const { return c_.HScroll2->value() == 1; }

void Strips::HScroll2_Change()
{
    const int page = c_.HScroll2->value();
    if (category() == Category::Favorites) {
        // No favourite is deleted through the trash can: it is off while they are shown.
        c_.Image24->hide();
        c_.Text5->setText(QString::number(page));
        stripPages_[1] = page;
        if (page >= 1 && page <= kFavouritePages)
            for (int k = 1; k <= 7; ++k)
                c_.slot(stripSlotCode(k))->setPicture(favouritePictures_[kFavouritePage[page - 1][k - 1]]);
        return;
    }
    switch (category()) {
    case Category::Camera: stripPages_[2] = page; break;
    case Category::RxPictures: stripPages_[3] = page; break;
    case Category::TxPictures: stripPages_[4] = page; break;
    case Category::Favorites: break;
    }
    c_.Text5->setText(QString::number(page));
    reloadStrip();
}

void Strips::HScroll2_GotFocus()
{
    HScroll2_Change();
    form_.text().focusTextBox();
}

void Strips::shiftRecentRow(const QImage& newest)
{
    c_.Image19->setPicture(c_.Image18->Picture());
    c_.Image18->setPicture(c_.Image17->Picture());
    c_.Image17->setPicture(c_.Image12->Picture());
    c_.Image12->setPicture(newest);
}

void Strips::stripToPageOne()
{
    c_.HScroll2->setValue(1);
}

QString Strips::categoryFolder(Category category) const
{
    switch (category) {
    case Category::Camera: return platform::appPath(QStringLiteral("CamImages"));
    case Category::RxPictures: return form_.engine().autoSaveFolder();
    case Category::TxPictures: return platform::appPath(QStringLiteral("TXImages"));
    case Category::Favorites: break;
    }
    return QString();
}

// Page p of a file category shows the folder's files N - 1 - 7(p - 1) down to N - 7p, the
// newest (the last dated name) at the top. Each slot records the file it shows, which is
// what the trash can deletes: positions in the list move as files come and go.
void Strips::reloadStrip()
{
    interfaces::Form& form = form_;
    platform::StepRunner steps(QStringLiteral("reloadStrip"));
    steps.step(QStringLiteral("focus"), [&] { form.text().focusTextBox(); });
    const Category shown = category();
    if (shown == Category::Favorites) {
        c_.Image24->hide();
        HScroll2_Change();
        return;
    }
    if (form.intake().adjustPanelOpen())
        return;
    c_.Image24->show();
    steps.step(QStringLiteral("prepare buffer"), [&] { form.intake().emptyAdjustResult(); });
    // The sent pictures and the camera frames live in the application folder, which the
    // file dialogs then start from; the auto-save folder leaves them where they were.
    if (shown != Category::RxPictures)
        form.intake().setDialogFolder(platform::appFolder());
    auto& intake = form.intake();
    QStringList files;
    // A folder that cannot be listed shows nothing, not the folder listed before.
    const bool listed = steps.step(QStringLiteral("File2"), [&] { files = intake.listFolder(categoryFolder(shown)); });
    for (int k = 1; k <= 7; ++k) {
        c_.slot(stripSlotCode(k))->setPicture(QImage());
        stripSlotPath_[k].clear();
    }
    if (!listed)
        return;
    const int page = c_.HScroll2->value();
    for (int k = 1; k <= 7; ++k) {
        const int count = int(files.size());
        const int i = (count - k) - (page - 1) * 7;
        if (i < 0 || i >= count)
            return;
        const QString path = files.at(i);
        // A file that is no picture leaves its slot empty; the ones after it keep their places.
        steps.step(QFileInfo(path).fileName(), [&] {
            c_.slot(stripSlotCode(k))->setPicture(platform::LoadPicture(path));
        });
        stripSlotPath_[k] = path;
        // Listed again before the next slot: a file that came meanwhile counts.
        steps.step(QStringLiteral("Refresh"), [&] { files = intake.listFolderAgain(); });
    }
}

void Strips::shiftStripSlots(const QImage& picture, const QString& path)
{
    for (int k = 7; k >= 2; --k) {
        c_.slot(stripSlotCode(k))->setPicture(c_.slot(stripSlotCode(k - 1))->Picture());
        stripSlotPath_[k] = stripSlotPath_[k - 1];
    }
    c_.slot(stripSlotCode(1))->setPicture(picture);
    stripSlotPath_[1] = path;
}

void Strips::storeFavouritesPage()
{
    interfaces::Form& form = form_;
    if (category() != Category::Favorites) {
        form.text().focusTextBox();
        return;
    }
    const int page = c_.HScroll2->value();
    if (page >= 1 && page <= kFavouritePages)
        for (int k = 1; k <= 7; ++k)
            favouritePictures_[kFavouritePage[page - 1][k - 1]] = c_.slot(stripSlotCode(k))->Picture();
    HScroll2_Change();
    form.canvas().setDragSource(interfaces::dragNone);
}

// ---------------------------------------------------------------- the slots as drag sources

void Strips::stripSlotMouseDown(interfaces::DragSourceCode code, int button)
{
    form_.canvas().colourFillOff();
    slotMouseDown(code, button);
}

void Strips::recentSlotMouseDown(interfaces::DragSourceCode code, int button) { slotMouseDown(code, button); }

// An empty slot, or any slot while the picture-adjust panel is open, refuses the press.
void Strips::slotMouseDown(interfaces::DragSourceCode code, int button)
{
    platform::ImageBox* slot = c_.slot(code);
    if (!slot || !slot->hasPicture() || form_.intake().adjustPanelOpen()) {
        form_.text().focusTextBox();
        return;
    }
    auto& canvas = form_.canvas();
    canvas.setDragSource(code);
    if (button == 2)
        form_.intake().ShowZoom();
    if (button == 1) {
        canvas.setOverlayWidth(240);
        slot->setDragIcon(platform::dragIcon(platform::DragIcon::Carry));
        slot->Drag(platform::vbBeginDrag);
    }
}

// A picture's drag cursor is its holder's: the strip's own slots and recent row are set
// here, the TX screen, a browser thumbnail and the mug shot by their rooms.
bool Strips::showPictureDragTaken(interfaces::DragSourceCode code, bool taken)
{
    if (code == interfaces::dragTxPicture)
        form_.canvas().showTxPictureDragTaken(taken);
    else if (interfaces::isBrowserSlot(code))
        form_.intake().showBrowserThumbnailDragTaken(code, taken);
    else if (code == interfaces::dragMugShot)
        form_.qso().showMugShotDragTaken(taken);
    else if (interfaces::isStripSlot(code) || interfaces::isRecentPicture(code))
        c_.slot(code)->setDragIcon(platform::takenIcon(taken));
    else
        return false;
    return true;
}

void Strips::iconon() { showPictureDragTaken(form_.canvas().dragSourceCode(), true); }

// The two texts drag as their plain outline again; the palette swatches, dragged as a
// fill colour without a code of their own, always get the carry cursor back.
void Strips::iconoff()
{
    const interfaces::DragSourceCode code = form_.canvas().dragSourceCode();
    if (!showPictureDragTaken(code, false)) {
        if (code == interfaces::dragCallSign)
            form_.qso().showCallSignDragAsText(false);
        else if (code == interfaces::dragFskIdText)
            form_.engine().showFskIdDragAsText(false);
    }
    form_.text().showSwatchesCarried();
}

void Strips::showStripSlotsAsFill(const QPixmap& fillCursor)
{
    for (int k = 1; k <= 7; ++k)
        c_.slot(stripSlotCode(k))->setDragIcon(fillCursor);
}

// ---------------------------------------------------------------- the slots as drop targets

void Strips::stripSlotDragOver(interfaces::DragSourceCode code, int state)
{
    if (category() != Category::Favorites || form_.qso().makingHeader())
        return;
    if (state == platform::vbLeave) {
        iconoff();
    } else if (state == platform::vbEnter) {
        // A slot over itself is not taken; iconon gives the drop cursor to exactly the
        // pictures a slot takes.
        if (form_.canvas().dragSourceCode() == code)
            c_.slot(code)->setDragIcon(platform::dragIcon(platform::DragIcon::Carry));
        else
            iconon();
    }
}

// In the favourites a picture dragged onto a slot becomes the favourite of that slot and
// page. A dragged header box is swallowed in every category.
void Strips::stripSlotDragDrop(interfaces::DragSourceCode code)
{
    interfaces::Form& form = form_;
    auto& canvas = form.canvas();
    if (form.qso().makingHeader())
        return;
    if (canvas.draggedHeaderBox() != 0) {
        canvas.setDraggedHeaderBox(0);
        form.text().focusTextBox();
        return;
    }
    if (category() != Category::Favorites)
        return;
    // The TX picture as it shows, or the picture of another thumbnail.
    const interfaces::DragSourceCode source = canvas.dragSourceCode();
    std::optional<QImage> picture;
    if (source == interfaces::dragTxPicture)
        picture = canvas.txScreenShown();
    else if (source != code)
        picture = form.thumbnailPicture(source);
    if (!picture) {
        form.text().focusTextBox();
        return;
    }
    c_.slot(code)->setPicture(*picture);
    form.text().focusTextBox();
    storeFavouritesPage();
}

// A picture file from the desktop, fitted to the TX picture's size by the fit mode. In
// the favourites it becomes the slot's favourite; in a file category it is only shown
// until the strip is loaded again, and the slot no longer stands for a file.
void Strips::stripSlotOLEDragDrop(interfaces::DragSourceCode code, const QStringList& files)
{
    interfaces::Form& form = form_;
    if (files.isEmpty())
        return;
    auto& intake = form.intake();
    try {
        intake.fileLoader().setFilename(files.first());
        intake.fileLoader().load();
    } catch (const std::exception& e) {
        qInfo("strip slot %d: %s", code, e.what());
        return;
    }
    intake.olepicturesize();
    c_.slot(code)->setPicture(intake.fittedPicture());
    stripSlotPath_[stripSlotOf(code)].clear();
    storeFavouritesPage();
}

// ---------------------------------------------------------------- the trash can

void Strips::setTrashCanPicture(const QImage& picture) { c_.Image24->setPicture(picture); }

void Strips::Image24_DragOver(int state)
{
    if (form_.qso().makingHeader())
        return;
    // A strip slot's file is taken; every other picture carries the no-drop cursor.
    if (state == platform::vbEnter) {
        if (stripSlotOf(form_.canvas().dragSourceCode()) != 0)
            iconon();
        else
            iconoff();
    } else if (state == platform::vbLeave) {
        iconoff();
    }
}

// The file the slot was loaded from goes to the trash, while it is still a file there;
// the same page is then shown again, each file below it one slot up. A deletion is undone
// from the trash, so the drop asks nothing.
void Strips::Image24_DragDrop()
{
    interfaces::Form& form = form_;
    const int k = stripSlotOf(form.canvas().dragSourceCode());
    // Off (the favourites shown) it takes no drop.
    if (k == 0 || c_.Image24->isHidden())
        return;
    const QString path = stripSlotPath_[k];
    if (path.isEmpty())
        return;
    if (!platform::moveToTrash(path)) {
        form.ui().msgBox(QStringLiteral("Cannot Delete this file!"), platform::vbOKOnly);
        form.text().focusTextBox();
        return;
    }
    stripSlotPath_[k].clear();
    reloadStrip();
    form.text().focusTextBox();
}

} // namespace strips
