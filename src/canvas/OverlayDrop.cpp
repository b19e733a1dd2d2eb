// A picture dropped on the TX screen in Overlays or Pic in Pic becomes the pending
// element: placed on the drop point, copied into Image6 and drawn over the TX picture
// until SET commits it. An overlay whose middle is one flat colour is laid over the whole
// screen instead, that colour see-through. With Follow Mouse the element is small and
// waits for the pointer; with "4 pics in 1" it fills the quarter under the drop point
// and is committed at once.

#include "canvas/OverlayRender.h"
#include "canvas/TxCanvas.h"

#include "interfaces/Form.h"
#include "interfaces/IntakeRoom.h"
#include "interfaces/QsoRoom.h"
#include "interfaces/StripsRoom.h"
#include "platform/drawing/Colors.h"
#include "platform/drawing/Rotate.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/Vb.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"

#include <QAction>
#include <QGroupBox>

#include <algorithm>
#include <cmath>

namespace canvas {

namespace {

using platform::kHourglass;
constexpr int32_t kMirrorBits[] = {int32_t(platform::RotateMirrorLeftRight), int32_t(platform::RotateMirrorTopBottom)};
constexpr int kFollowMouseWidth = 30;
// A picture taken in for placing is centred on the middle of the TX screen's top-left
// quarter.
constexpr double kQuarterCentreX = 160;
constexpr double kQuarterCentreY = 128;

// True when the overlay's middle row (x 160 to 420 on row 256) and middle column (rows
// 180 to 332 of column 330) all have the colour of its centre pixel.
bool flatMiddle(const platform::PictureBox& overlay)
{
    const qint32 centre = overlay.Point(320, 256);
    bool flat = true;
    for (int x = 160; x <= 420; ++x)
        if (overlay.Point(x, 256) != centre)
            flat = false;
    for (int y = 180; y <= 332; ++y)
        if (overlay.Point(330, y) != centre)
            flat = false;
    return flat;
}

} // namespace

void TxCanvas::overlayDrop(double x, double y)
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    platform::StepRunner steps(QStringLiteral("overlay drop"));
    const bool overlays = c_.Option6->value();
    const bool picInPic = c_.Option7->value();

    // Placement: the element centred on the drop point, over the whole screen while the
    // overlay in hand is a see-through frame, or in the quarter under the drop point.
    markElementPending();
    tx->Cls();
    tx->setCurrentX(x);
    tx->setCurrentY(y);
    float dropX = float(x);
    float dropY = float(y);
    if (c_.Check19->value() == 0 || overlays) {
        dropX = float(dropX - overlayScale / 2);
        dropY = float(dropY - overlayScale / 2.5);
        textX = dropX;
        textY = dropY;
    }
    if (transparentOn_ == 1 && overlays) {
        dropX = dropY = 0;
        textX = textY = 0;
        overlayScale = kTxWidth;
    }
    if (c_.Check19->value() == 1 && picInPic) {
        dropX = dropX < 320 ? 0 : 320;
        dropY = dropY < 256 ? 0 : 256;
        textX = dropX;
        textY = dropY;
        overlayScale = f.qso().headerElementWidth(320);
    }

    // A browser thumbnail goes through the crop dialog while the browser is open with
    // "With Crop" on, and never becomes an element.
    if (f.intake().cropsBrowserDrops() && isBrowserSlot(dragSource)) {
        steps.step(QStringLiteral("loadpic_Click"), [&] { f.intake().loadPictureToTx(); });
        steps.step(QStringLiteral("ShowHeaders"), [&] { f.qso().ShowHeaders(); });
        pushTxPicture();
        return;
    }
    // Any other code keeps the picture Image6 already holds.
    if (const std::optional<QImage> picture = f.thumbnailPicture(dragSource))
        c_.Image6->setPicture(*picture);

    if (c_.Check19->value() != 0 || c_.Check18->value() != 0) {
        if (overlays && transparentOn_ == 1)
            seeThroughFrameDrop();
        else
            subOptionDrop(dropX, dropY);
        return;
    }
    // A render is in progress.
    if (f.MousePointer() == kHourglass)
        return;
    overlayAngle = 0;
    for (int32_t bit : kMirrorBits)
        if (rotateFlags_ & bit)
            rotateFlags_ -= bit;

    if (overlays) {
        overlayScale = 240;
        tx->setDrawWidth(1);
        c_.Picture2->setDrawWidth(1);
        c_.Picture2->setAutoRedraw(true);
        c_.Picture2->Cls();
        steps.step(QStringLiteral("overlay stretched"), [&] {
            c_.Picture2->PaintPicture(c_.Image6->Picture(), 0, 0, kTxWidth, kTxHeight);
        });
        transparentOn_ = flatMiddle(*c_.Picture2) ? 1 : 0;
        if (transparentOn_ == 1) {
            seeThroughFrameDrop();
            return;
        }
        c_.Picture2->setAutoRedraw(false);
    }
    centredElement();
}

// The element centred on the drop point, smoothed, drawn over the TX screen's
// persistent layer by the re-render. It waits for SET; the committed picture and the
// engine's buffer do not have it.
void TxCanvas::centredElement()
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    platform::PictureBox* work = c_.Picture3;
    platform::StepRunner steps(QStringLiteral("overlay drop"));
    const double s = overlayScale;
    f.setMousePointer(kHourglass);
    textX = float(tx->CurrentX() - s / 2);
    textY = float(tx->CurrentY() - s * 2 / 5);
    tx->setAutoRedraw(true);
    tx->setPicture(tx->Image());
    work->setAutoRedraw(true);
    if (!(rotateFlags_ & kSmoothBit))
        rotateFlags_ += kSmoothBit;
    const interfaces::StripsRoom::Category category = f.strips().category();
    if (category == interfaces::StripsRoom::Category::RxPictures
        || category == interfaces::StripsRoom::Category::Camera) {
        work->setBoxSize(688, 556);
        steps.step(QStringLiteral("work buffer"), [&] {
            work->PaintPicture(c_.Image6->Picture(), 0, 0, kTxWidth, kTxHeight);
            work->setPicture(work->Image());
        });
    }
    renderElement();
}

// Follow Mouse: a small element on the drop point, left for the pointer to move and
// stamp. "4 pics in 1": the quarter painted and committed at once, with the header.
void TxCanvas::subOptionDrop(double x, double y)
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    platform::StepRunner steps(QStringLiteral("overlay drop"));
    if (c_.Check18->value() == 1 && c_.Option7->value()) {
        x = float(tx->CurrentX() - 15);
        y = float(tx->CurrentY() - 12);
        textX = float(x);
        textY = float(y);
        overlayScale = kFollowMouseWidth;
    }
    if (f.qso().headerPanelOpen())
        overlayScale = f.qso().headerElementWidth(overlayScale);
    if (c_.Option6->value()) {
        c_.Picture2->setPicture(c_.Image6->Picture());
        tx->setAutoRedraw(false);
        steps.step(QStringLiteral("turntransparent"), [&] { turntransparent(); });
    } else {
        steps.step(QStringLiteral("element"), [&] {
            tx->PaintPicture(c_.Image6->Picture(), x, y, overlayScale, overlayScale * 4 / 5);
        });
    }
    if (c_.Check19->value() == 1 && c_.Option7->value()) {
        steps.step(QStringLiteral("Command47_Click"), [&] { Command47_Click(); });
        tx->setPicture(tx->Image());
        pushTxPicture();
        c_.Picture2->setPicture(tx->Image());
        steps.step(QStringLiteral("ShowHeaders"), [&] { f.qso().ShowHeaders(); });
        return;
    }
    c_.Picture2->setPicture(c_.Image6->Picture());
}

// The overlay over the whole screen, its centre colour see-through, on the screen only:
// SET lays it over the persistent layer and commits it.
void TxCanvas::seeThroughFrameDrop()
{
    platform::StepRunner steps(QStringLiteral("overlay drop"));
    steps.step(QStringLiteral("see-through overlay"), [&] { blitSeeThroughOverlay(); });
    pushTxPicture();
    c_.Picture2->setAutoRedraw(false);
}

void TxCanvas::holdInWorkBuffer(const QImage& picture)
{
    c_.Picture3->setBoxSize(picture.width(), picture.height());
    c_.Picture3->setPicture(picture);
}

void TxCanvas::lendWorkBuffer(const QImage& picture) { holdInWorkBuffer(picture); }

QImage TxCanvas::workBufferPicture() const { return c_.Picture3->Picture(); }

// Drawn on the persistent layer, as a thumbnail dropped in these modes is, so that SET
// commits it and Undo wipes it.
void TxCanvas::takeInForPlacing(const QImage& picture, platform::StepRunner& steps)
{
    platform::PictureBox* tx = c_.Picture1;
    platform::PictureBox* overlay = c_.Picture2;
    const double s = overlayScale;
    dragSource = dragNone;
    tx->setAutoRedraw(true);
    tx->Cls();
    overlay->setAutoRedraw(true);
    setCleanPicture(picture); // the element's own picture while it is pending
    steps.step(QStringLiteral("overlay source"), [&] {
        overlay->PaintPicture(picture, 0, 0, kTxWidth, kTxHeight);
        overlay->setPicture(overlay->Image());
    });
    overlay->setAutoRedraw(false);
    // The element at its size in the work buffer, which the element's rotated draws read
    // from its top-left corner.
    steps.step(QStringLiteral("work buffer"), [&] {
        const int w = platform::CLng(s), h = platform::CLng(s * 4 / 5);
        holdInWorkBuffer(picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    });
    markElementPending();
    if (c_.Option7->value()) {
        steps.step(QStringLiteral("picture in picture"), [&] {
            tx->PaintPicture(picture, kQuarterCentreX - s / 2, kQuarterCentreY - s * 2 / 5, s, s * 4 / 5);
        });
    } else {
        steps.step(QStringLiteral("turntransparent"), [&] { turntransparent(); });
    }
    tx->setAutoRedraw(false);
    textX = float(kQuarterCentreX - s / 2);
    textY = float(kQuarterCentreY - s * 2 / 5);
}

} // namespace canvas
