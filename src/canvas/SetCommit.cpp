// SET and "OOPS!!". SET commits what waits on the TX screen: the road is chosen by the
// editing mode, the sub-options of Pic in Pic and dragSource, tested in a fixed order,
// and each road writes its own set of the TX picture's holders. The take-back swaps the
// TX picture with the copy taken before the last change.

#include "canvas/TxCanvas.h"

#include "interfaces/EngineRoom.h"
#include "interfaces/Form.h"
#include "interfaces/IntakeRoom.h"
#include "interfaces/QsoRoom.h"
#include "interfaces/TextRoom.h"
#include "platform/drawing/Colors.h"
#include "platform/drawing/MaskedCopy.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/Vb.h"
#include "platform/services/Ui.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/LineControl.h"
#include "platform/widgets/PictureBox.h"

#include <QAction>

#include <algorithm>

namespace canvas {

namespace {

constexpr double kQuarterWidth = kTxWidth / 2;
constexpr double kQuarterHeight = kTxHeight / 2;
// The committed text moves this far off the canvas, so a later press starts anew.
constexpr float kOffCanvas = 1000;
constexpr quint32 kTakenBack = 0;    // OOPS!! after a take-back: a second press brings it back
constexpr quint32 kCanTakeBack = platform::vbWhite;

const QString kResting = QStringLiteral("  Things");

} // namespace

bool TxCanvas::makingHeader() const { return form_.qso().makingHeader(); }

// With Follow Mouse the element is stamped onto the picture by the pointer; the press
// keeps that picture, and the element's own picture is let go.
void TxCanvas::Command47_MouseDown(int, int, double, double)
{
    if (c_.Check18->value() == 1 && c_.Option7->value()) {
        c_.Picture2->setPicture(c_.Picture1->Image());
        c_.Image6->setPicture(QImage());
    }
}

void TxCanvas::overlayIntoPicture2()
{
    platform::PictureBox* work = c_.Picture2;
    work->setAutoRedraw(true);
    if (!c_.Image6->hasPicture()) {
        work->setPicture(QImage());
        return;
    }
    work->Cls();
    work->PaintPicture(c_.Image6->Picture(), 0, 0, kTxWidth, kTxHeight);
    work->setPicture(work->Image());
}

// The overlay is stretched over the whole screen before its centre colour is read: the
// flat-middle test looked at it that way, and the copy covers the screen whatever the
// overlay's own size.
void TxCanvas::blitSeeThroughOverlay()
{
    platform::PictureBox* tx = c_.Picture1;
    overlayIntoPicture2();
    int32_t rect[4] = {0, 0, platform::CLng(tx->ScaleWidth()), platform::CLng(tx->ScaleHeight())};
    platform::gdi::Colour key = platform::gdi::Colour(c_.Picture2->Point(kTxWidth / 2, kTxHeight / 2));
    platform::transparentblit(tx->hDC(), tx->hDC(), c_.Picture2->hDC(), rect, 0, 0, key);
    c_.Picture2->setAutoRedraw(false);
}

void TxCanvas::endingE()
{
    form_.text().showVerticalSizeBar(true);
}

void TxCanvas::endTextDrag()
{
    if (dragSource != dragCallSign && dragSource != dragFskIdText)
        return;
    dragSource = dragTxPicture;
    form_.qso().showCallSignDragAsText(false);
    form_.engine().showFskIdDragAsText(false);
}

// The end every road of SET shares: the screen's picture is committed and SET goes idle.
void TxCanvas::commitScreen(platform::StepRunner& steps)
{
    platform::PictureBox* tx = c_.Picture1;
    steps.step(QStringLiteral("commit"), [&] { tx->setPicture(tx->Image()); });
    markNothingPending();
}

// What `draw` adds is drawn into the persistent layer first.
void TxCanvas::commitDrawn(platform::StepRunner& steps, const std::function<void()>& draw)
{
    platform::PictureBox* tx = c_.Picture1;
    tx->setAutoRedraw(true);
    draw();
    tx->setAutoRedraw(false);
    commitScreen(steps);
}

// After an element is committed: the engine gets the picture, the text box the focus on
// the roads that give it, and the vertical text's scroll bar comes back.
void TxCanvas::elementCommitted(bool focusText)
{
    pushTxPicture();
    if (focusText)
        form_.text().focusTextBox();
    endingE();
}

// SET: the road is chosen by the sub-options, the armed shape and the editing mode, in
// this order; each road ends in the commit they share.
void TxCanvas::Command47_Click()
{
    interfaces::Form& f = form_;
    platform::StepRunner steps(QStringLiteral("Command47_Click"));
    if (commitWithoutElement(steps) || !isOn(c_.Command47))
        return;

    repeatAction_ = 0;
    auto& engine = f.engine();
    const bool sending = engine.transmitting();
    if (sending)
        engine.showTxProgressMarkers(false);
    steps.step(QStringLiteral("dstRect"), [&] {
        engine.targetWholeModePicture();
    });
    f.text().showVerticalSizeBar(false);
    if (dragSource != dragShapeTool)
        resetDrawnExtent();

    if (dragSource == dragShapeTool) {
        commitShape(steps);
        return;
    }
    endTextDrag();
    if (c_.Option6->value() && c_.Check19->value() == 0)
        commitOverlay(steps);
    else if (c_.Option8->value())
        commitDrawing(steps);
    else if (c_.Option7->value())
        commitPicInPic(steps);
    else
        commitText(steps, sending);
}

// The roads that commit what the persistent layer holds, with no element waiting for
// SET: "4 pics in 1", the modes without sub-options and Follow Mouse. The rotated
// element is drawn on the way to the last of them. True when one of them was taken.
bool TxCanvas::commitWithoutElement(platform::StepRunner& steps)
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    // "4 pics in 1": the quarter is painted for good; the drop pushes it to the engine.
    if (c_.Image6->hasPicture() && c_.Check19->value() == 1) {
        commitDrawn(steps, [&] {
            steps.step(QStringLiteral("quarter"), [&] {
                tx->PaintPicture(c_.Image6->Picture(), textX, textY, kQuarterWidth, kQuarterHeight);
            });
        });
        return true;
    }
    // Overlays, Pic in Pic and Draw without sub-options: what the persistent layer holds
    // is committed; a see-through frame overlay is laid over it first. The TX button
    // brings the committed picture to the engine before it sends.
    if (!f.text().inTextMode() && c_.Check19->value() == 0 && c_.Check18->value() == 0 && dragSource != dragShapeTool) {
        commitDrawn(steps, [&] {
            if (c_.Option6->value() && transparentOn_ == 1) {
                transparentOn_ = 0;
                steps.step(QStringLiteral("see-through overlay"), [&] { blitSeeThroughOverlay(); });
            }
        });
        return true;
    }
    if (c_.Option7->value())
        steps.step(QStringLiteral("rotated draw"), [&] { drawElement(2); });
    if (c_.Option6->value())
        steps.step(QStringLiteral("rotated draw"), [&] { drawElement(3); });
    if (c_.Option7->value() && c_.Check18->value() == 1) {
        commitScreen(steps);
        f.text().focusTextBox();
        return true;
    }
    return false;
}

// An armed shape: the shape drawer draws it for good where its preview stood (it adds
// back the 160 and 128 that a new shape would start from).
void TxCanvas::commitShape(platform::StepRunner& steps)
{
    textX -= 160;
    textY -= 128;
    commitDrawn(steps, [&] {
        steps.step(QStringLiteral("Combo1_Click"), [&] { drawChosenThing(); });
        dragSource = dragNone;
    });
    c_.Combo1->setText(kResting);
    c_.VScroll4->hide();
    elementCommitted(true);
}

// Overlays: an opaque overlay is made see-through at its place; one already see-through
// is laid over the picture with its centre colour left out.
void TxCanvas::commitOverlay(platform::StepRunner& steps)
{
    if (transparentOn_ == 0) {
        commitDrawn(steps, [&] { steps.step(QStringLiteral("turntransparent"), [&] { turntransparent(); }); });
        elementCommitted(false);
        return;
    }
    transparentOn_ = 0;
    commitDrawn(steps, [&] { steps.step(QStringLiteral("see-through overlay"), [&] { blitSeeThroughOverlay(); }); });
    elementCommitted(true);
}

// Draw: the drawing is committed and becomes the take-back copy.
void TxCanvas::commitDrawing(platform::StepRunner& steps)
{
    platform::PictureBox* tx = c_.Picture1;
    commitScreen(steps);
    if (platform::backColor(c_.Command31) == kCanTakeBack && !makingHeader())
        c_.Image14->setPicture(tx->Image());
    c_.Image13->setPicture(tx->Picture());
    elementCommitted(true);
}

// Pic in Pic: a picture entered at full size grows by a twentieth; committed unless a
// header is being made.
void TxCanvas::commitPicInPic(platform::StepRunner& steps)
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    auto& text = f.text();
    if (text.overlayStepped() && overlayAngle == 0) {
        text.clearEditState();
        overlayScale += overlayScale / 20;
    }
    tx->setAutoRedraw(false);
    if (makingHeader()) {
        markNothingPending();
    } else {
        if (platform::backColor(c_.Command31) == kCanTakeBack)
            c_.Image14->setPicture(tx->Image());
        else
            c_.Image13->setPicture(tx->Image());
        commitScreen(steps);
    }
    elementCommitted(true);
}

// The text element, printed in a colour a little lighter than the chosen one, which stays
// chosen, then moved off the canvas so that a later press starts anew.
void TxCanvas::commitText(platform::StepRunner& steps, bool sending)
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    auto& text = f.text();
    if (text.textType() == interfaces::TextRoom::TextType::Graduated && text.textRotation() != 0) {
        f.ui().msgBox(QStringLiteral("Does not work correctly with rotated texts. Will exit without change."),
                      platform::vbOKOnly);
        f.text().focusTextBox();
        endingE();
        return;
    }
    const QString savedColour = text.drawingColour();
    const quint32 varied = lighterColour(tx->ForeColor() & platform::gdi::kRgbMask);
    tx->setForeColor(varied);
    text.setDrawingColour(platform::numberText(varied));

    tx->setCurrentX(textX);
    tx->setCurrentY(textY);
    commitDrawn(steps, [&] {
        if (text.textType() == interfaces::TextRoom::TextType::Normal) {
            steps.step(QStringLiteral("drawText"), [&] { text.drawText(); });
            steps.step(QStringLiteral("Check17_Click"), [&] { text.drawShadow(); });
            steps.step(QStringLiteral("Check15_Click"), [&] { text.drawOutline(); });
        } else {
            steps.step(QStringLiteral("drawStyledText"), [&] { text.drawStyledText(); });
        }
        textX += kOffCanvas;
        textY += kOffCanvas;
    });
    c_.Image6->setPicture(tx->Image());
    if (!makingHeader()) {
        if (platform::backColor(c_.Command31) == kCanTakeBack)
            c_.Image14->setPicture(tx->Image());
        c_.Image13->setPicture(tx->Picture());
    }
    text.resetTextToDraw();
    text.setTextRotation(0);
    steps.step(QStringLiteral("colour back"), [&] {
        tx->setForeColor(platform::gdi::Colour(platform::CLng(platform::Val(savedColour))));
    });
    text.setDrawingColour(savedColour);
    text.showVerticalSizeBar(true);
    pushTxPicture();
    if (sending)
        f.engine().showTxProgressMarkers(true);
    c_.Timer2->setEnabled(false);
    text.clearSelectedText();
}

// Each component 1 to 17 steps lighter, at most 255.
quint32 TxCanvas::lighterColour(quint32 chosen)
{
    auto lighter = [&](quint32 component) {
        return std::min(255, platform::lighterComponent(int(component), random_));
    };
    const int red = lighter(chosen & 0xFF);
    const int green = lighter((chosen >> 8) & 0xFF);
    const int blue = lighter((chosen >> 16) & 0xFF);
    return platform::rgb(red, green, blue);
}

// Refused while Pattern Fill is on (the picture from before the fill comes back instead),
// while a header is made and while the adjust panel is open. Otherwise it ends the
// current tool and swaps: white takes the last change back, black brings it back. An
// error inside is logged and ends the call.
void TxCanvas::Command31_Click()
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    platform::StepRunner guard(QStringLiteral("Command31_Click"));
    guard.step(QStringLiteral("take-back"), [&] {
        f.text().clearSelectedText();
        if (isOn(c_.Label32)) {
            tx->setPicture(c_.Image14->Picture());
            f.text().focusTextBox();
            return;
        }
        if (makingHeader())
            return;
        if (f.intake().adjustPanelOpen()) {
            f.text().focusTextBox();
            return;
        }
        repeatAction_ = 0;
        c_.Timer2->setEnabled(false);
        overlayAngle = 0;
        tx->Cls();
        endTextDrag();
        markNothingPending();
        platform::setBackColor(c_.Label32, kToolOffColor);
        endCurrentTool();
        const quint32 state = platform::backColor(c_.Command31);
        QImage restored;
        if (state == kTakenBack) {
            platform::setBackColor(c_.Command31, kCanTakeBack);
            restored = c_.Image14->Picture();
        } else if (state == kCanTakeBack) {
            c_.Image14->setPicture(tx->Picture());
            platform::setBackColor(c_.Command31, kTakenBack);
            restored = c_.Image13->Picture();
        } else {
            return;
        }
        tx->setPicture(restored);
        f.qso().ShowHeaders();
        c_.Image6->setPicture(restored);
        c_.Picture2->setPicture(c_.Image6->Picture());
        f.text().focusTextBox();
    });
}

} // namespace canvas
