#include "canvas/TxCanvas.h"

#include "interfaces/EngineRoom.h"
#include "interfaces/Form.h"
#include "interfaces/IntakeRoom.h"
#include "interfaces/QsoRoom.h"
#include "interfaces/ShellRoom.h"
#include "interfaces/StripsRoom.h"
#include "interfaces/TextRoom.h"
#include "platform/drawing/Colors.h"
#include "platform/drawing/Gdi.h"
#include "platform/drawing/Rotate.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/Vb.h"
#include "platform/services/Picbuf.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DragIcons.h"
#include "platform/widgets/DragManager.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/WindowHandles.h"

#include <QAction>
#include <QGroupBox>

namespace canvas {

namespace {

constexpr int SmoothCarry = 4; // rotateFlags + 2 at a commit carries the smoothing bit here

} // namespace

platform::gdi::Colour drawingColour(const interfaces::TextRoom& text)
{
    return platform::gdi::Colour(platform::CLng(platform::Val(text.drawingColour())));
}

TxCanvas::TxCanvas(interfaces::Form& form, const interfaces::CanvasControls& controls)
    : QObject(nullptr), form_(form), c_(controls)
{
}

void TxCanvas::markNothingPending() { platform::setBackColor(c_.Command47, platform::vbButtonFace); }
void TxCanvas::markElementPending() { platform::setBackColor(c_.Command47, kPendingColor); }

void TxCanvas::toolOff(Tool tool)
{
    switch (tool) {
    case Tool::Crop: platform::setBackColor(c_.Label24, kToolOffColor); break;
    case Tool::FixColour: platform::setBackColor(c_.Label29, kToolOffColor); break;
    case Tool::PatternFill: platform::setBackColor(c_.Label32, kToolOffColor); break;
    case Tool::NoiseLineRepair: platform::setBackColor(c_.Label73, kToolOffColor); break;
    }
}

void TxCanvas::commitTxScreen() { c_.Picture1->setPicture(c_.Picture1->Image()); }
void TxCanvas::setTxPicture(const QImage& picture) { c_.Picture1->setPicture(picture); }
void TxCanvas::keepTakeBackCopy() { c_.Image13->setPicture(c_.Picture1->Image()); }
void TxCanvas::keepChangedCopy() { c_.Image14->setPicture(c_.Picture1->Image()); }
void TxCanvas::keepScreenAsClean() { c_.Image6->setPicture(c_.Picture1->Image()); }
void TxCanvas::keepCommittedAsClean() { c_.Image6->setPicture(c_.Picture1->Picture()); }
void TxCanvas::setCleanPicture(const QImage& picture) { c_.Image6->setPicture(picture); }
void TxCanvas::restoreCleanPicture() { c_.Picture1->setPicture(c_.Image6->Picture()); }
void TxCanvas::startTakeBackFrom(const QImage& picture) { c_.Image13->setPicture(picture); }

namespace {
// A picture box painted over with a picture at the TX picture's size in its scale, the
// drawing becoming its picture.
void cover(platform::PictureBox* box, const QImage& picture)
{
    box->setAutoRedraw(true);
    box->PaintPicture(picture, 0, 0, kTxWidth, kTxHeight);
    box->setPicture(box->Image());
    box->setAutoRedraw(false);
}
} // namespace

void TxCanvas::coverTxScreen(const QImage& picture) { cover(c_.Picture1, picture); }

bool TxCanvas::fitToLayout(platform::StepRunner& steps)
{
    interfaces::Form& f = form_;
    steps.step(QStringLiteral("Picture3"), [&] {
        c_.Picture3->setBoxSize(int(kTxWidth), int(kTxHeight));
        cover(c_.Picture3, c_.Image6->Picture());
    });
    steps.step(QStringLiteral("end the tool"), [&] { endCurrentTool(); });
    if (f.qso().makingHeader())
        return false;
    steps.step(QStringLiteral("Image6"), [&] { keepScreenAsClean(); });
    f.qso().closeHeaderPanels(steps);
    steps.step(QStringLiteral("Picture1"), [&] {
        c_.Picture1->setScaleWidth(kTxWidth);
        cover(c_.Picture1, c_.Image6->Picture());
    });
    steps.step(QStringLiteral("Picture2"), [&] {
        c_.Picture2->setScaleWidth(kTxWidth);
        cover(c_.Picture2, c_.Picture2->Picture());
    });
    steps.step(QStringLiteral("Image13"), [&] { keepTakeBackCopy(); });
    steps.step(QStringLiteral("Image14"), [&] { keepChangedCopy(); });
    steps.step(QStringLiteral("Image6 clean"), [&] { setCleanPicture(c_.Picture3->Picture()); });
    return true;
}

void TxCanvas::resetDrawnExtent()
{
    drawnExtentTop = kTxHeight;
    drawnExtentBottom = 0;
    drawnExtentLeft = kTxWidth;
    drawnExtentRight = 0;
}

void TxCanvas::startToolDefaults()
{
    shapeSize_ = 100;
    shapeAspect_ = 0.5;
    shapeScrollLast = 9;
    blendPercent_ = 50;
    blendRest_ = 50;
    resetDrawnExtent();
}

// Ends the current tool. Outside Text mode only what is drawn over the committed picture
// goes; in Text mode also an armed shape, a placed call sign, the press of the size
// buttons and the freehand box. About thirty handlers call it before they start something
// new, so an error inside is logged and ends only this call.
void TxCanvas::Command12_Click() { endCurrentTool(); }

void TxCanvas::endCurrentTool()
{
    interfaces::Form& f = form_;
    emit toolEnded();
    platform::StepRunner guard(QStringLiteral("end the tool"));
    guard.step(QStringLiteral("end of tool"), [&] {
        platform::PictureBox* tx = c_.Picture1;
        if (!f.text().inTextMode()) {
            tx->setAutoRedraw(true);
            tx->Cls();
            tx->setAutoRedraw(false);
            markNothingPending();
            return;
        }
        tx->setMousePointer(0);
        f.text().clearSelectedText();
        if (dragSource == dragShapeTool) {
            dragSource = dragNone;
            c_.VScroll4->hide();
            tx->Cls();
            markNothingPending();
            c_.Combo1->setText(QStringLiteral("  Things"));
            f.text().focusTextBox();
        }
        repeatAction_ = 0;
        c_.Timer2->setEnabled(false);
        endTextDrag();
        if (f.text().inTextMode() && f.text().styledTextWaiting())
            tx->setPicture(c_.Image6->Picture());
        resetDrawnExtent();
        if (c_.Option8->value() && isOn(c_.Label73) && isOn(c_.Command47)) {
            tx->setPicture(c_.Picture3->Picture());
            tx->setMousePointer(0);
            markNothingPending();
            return;
        }
        tx->Cls();
        markNothingPending();
        f.text().resetTextToDraw();
        if (c_.Check18->value() == 1 && c_.Option7->value())
            tx->setPicture(c_.Picture2->Picture());
    });
}

void TxCanvas::Command13_Click() { openOrCloseAdjustPanel(); }

// On the TX tab every press first closes the browser and the header-loading panels and
// switches Crop off; then it closes the adjust panel, or opens it over the TX picture,
// leaving the overlay modes, header making and the current element first.
void TxCanvas::openOrCloseAdjustPanel()
{
    interfaces::Form& f = form_;
    auto& intake = f.intake();
    if (f.shell().shownTab() == interfaces::ShellRoom::Tab::RxFull) {
        intake.toggleAdjustPanel();
        return;
    }
    if (f.shell().shownTab() != interfaces::ShellRoom::Tab::Tx)
        return;
    if (intake.browserPanelShown())
        intake.toggleBrowser();
    platform::setBackColor(c_.Label24, kToolOffColor);
    {
        platform::StepRunner steps(QStringLiteral("Command13_Click"));
        f.qso().closeHeaderBoxOffers(steps);
    }
    if (f.intake().adjustPanelOpen()) {
        intake.closeAdjustPanel();
        f.text().focusTextBox();
        return;
    }
    intake.setAdjustingRx(false);
    intake.placeAdjustPanel();
    f.engine().clearReceivedCopy();
    if (c_.Option6->value() || c_.Option7->value())
        f.text().enterTextMode();
    platform::doEvents();
    platform::setBackColor(c_.Label24, kToolOffColor);
    if (f.qso().headerPanelOpen())
        f.qso().endHeaderMaking();
    endCurrentTool();
    c_.Image13->setPicture(c_.Picture1->Image());
    intake.startAdjusting(c_.Picture1->Image());
}

bool TxCanvas::placingElements() const { return c_.Option7->value() || c_.Option6->value(); }

void TxCanvas::drawOnTxScreen(const std::function<void(platform::PictureBox& screen)>& draw)
{
    platform::PictureBox* tx = c_.Picture1;
    tx->setAutoRedraw(true);
    draw(*tx);
    tx->setAutoRedraw(false);
}

void TxCanvas::lendTxScreen(const std::function<void(platform::PictureBox& screen)>& draw) { draw(*c_.Picture1); }

void TxCanvas::lendPatternBuffers(
    const std::function<void(platform::PictureBox& overlayBuffer, platform::PictureBox& workBuffer)>& draw)
{
    draw(*c_.Picture2, *c_.Picture3);
}

double TxCanvas::txFontSize() const { return c_.Picture1->FontSize(); }
QString TxCanvas::txFontName() const { return c_.Picture1->FontName(); }
quint32 TxCanvas::txForeColour() const { return c_.Picture1->ForeColor(); }
quint32 TxCanvas::txBackColour() const { return c_.Picture1->BackColor(); }
bool TxCanvas::elementPending() const { return isOn(c_.Command47); }
bool TxCanvas::inDrawMode() const { return c_.Option8->value(); }
bool TxCanvas::inOverlayMode() const { return c_.Option6->value(); }
bool TxCanvas::inPicInPicMode() const { return c_.Option7->value(); }
bool TxCanvas::followsMouse() const { return c_.Check18->value() == 1; }
bool TxCanvas::fourPicsInOne() const { return c_.Check19->value() == 1; }
bool TxCanvas::patternFillOn() const { return isOn(c_.Label32); }
bool TxCanvas::colourFillOn() const { return isOn(c_.Label38); }
bool TxCanvas::fixColourOn() const { return isOn(c_.Label29); }
bool TxCanvas::overlayingRxOnTx() const { return isOn(c_.Label34); }

void TxCanvas::drawOnOverlayBuffer(const std::function<void(platform::PictureBox& buffer)>& draw)
{
    platform::PictureBox* overlay = c_.Picture2;
    overlay->setAutoRedraw(true);
    try {
        draw(*overlay);
    } catch (...) {
        overlay->setAutoRedraw(false);
        throw;
    }
    overlay->setAutoRedraw(false);
}

QRect TxCanvas::txScreenIn(const QWidget& area) const
{
    return QRect(c_.Picture1->mapTo(&area, QPoint(0, 0)), c_.Picture1->size());
}

// With the persistent layer off, the screen goes back to that layer.
void TxCanvas::wipeTxScreenScratch()
{
    platform::PictureBox* tx = c_.Picture1;
    const bool wasOn = tx->AutoRedraw();
    tx->setAutoRedraw(false);
    tx->Cls();
    tx->setAutoRedraw(wasOn);
}

int TxCanvas::txScreenWindowHandle() const { return platform::hWnd(c_.Picture1); }

QImage TxCanvas::txScreenShown() const { return c_.Picture1->Image(); }

QImage TxCanvas::committedTxPicture() const
{
    const platform::PictureBox* screen = c_.Picture1;
    QImage picture = screen->Picture();
    if (picture.isNull()) {
        picture = QImage(screen->size(), QImage::Format_RGB32);
        picture.fill(platform::toQColor(screen->BackColor()));
    }
    return picture;
}

void TxCanvas::focusTxScreen() { c_.Picture1->setFocus(); }

void TxCanvas::colourFillOff()
{
    if (isOn(c_.Label38))
        toggleColourFill();
}

void TxCanvas::pushTxPicture()
{
    platform::StepRunner steps(QStringLiteral("engine push"));
    steps.step(QStringLiteral("mmsDrawDIBbmp"), [&] { form_.engine().copyTxScreenToDib(); });
}

void TxCanvas::drawElement(int addend)
{
    const double os = overlayScale;
    // Positions and sizes go to the rotation as whole pixels, halves to even.
    const int32_t centreX = platform::CLng(textX + os / 2);
    const int32_t centreY = platform::CLng(textY + os * 2 / 5);
    const int32_t width = platform::CLng(os);
    const int32_t height = platform::CLng(os * 4 / 5);
    const platform::gdi::Colour key = platform::gdi::getPixel(c_.Picture3->hDC(), 1, 1);
    quint32 flags = quint32(rotateFlags_ + addend);
    // Smoothing plus the commit's 2 carries into 4: the commit stays as smooth as its preview.
    if (flags & SmoothCarry)
        flags |= platform::RotateSmooth;
    platform::rotatePicture(c_.Picture1->hDC(), centreX, centreY, width, height, c_.Picture3->hDC(), 0, 0,
                            overlayAngle, key, flags);
}

void TxCanvas::showTxPictureDragTaken(bool taken)
{
    c_.Picture1->setDragIcon(platform::takenIcon(taken));
}

void TxCanvas::Picture1_DragOver(QWidget*, double, double, int state)
{
    interfaces::Form& f = form_;
    // In the fill modes what is dragged over the TX screen shows the screen's own cursor:
    // a picture is the pattern, a swatch the fill colour.
    if (f.text().inTextMode()) {
        const QPixmap screenCursor = c_.Picture1->MouseIcon();
        if (isOn(c_.Label32)) {
            f.strips().showStripSlotsAsFill(screenCursor);
            f.intake().showBrowserThumbnailsAsFill(screenCursor);
        }
        if (isOn(c_.Label32) || isOn(c_.Label38))
            f.text().showSwatchesAsFill(screenCursor);
    }
    if (dragSource == dragCallSign)
        f.qso().showCallSignDragAsText(true);
    if (dragSource == dragFskIdText)
        f.engine().showFskIdDragAsText(true);
    if (dragSource == dragTxPicture)
        c_.Picture1->setDragIcon(platform::dragIcon(platform::DragIcon::Carry));
    // The TX picture over itself keeps the no-drop cursor it was just given.
    if (state == platform::vbEnter && dragSource != dragTxPicture)
        headerBoxDragged != 0 ? f.qso().headericonon() : f.strips().iconon();
    else if (state == platform::vbLeave)
        headerBoxDragged != 0 ? f.qso().headericonoff() : f.strips().iconoff();
}

// The drop decides what it means from dragSource, headerBoxDragged, the editing mode and
// the fill toggles, always in this order. Its first steps and the text drops end the drop
// when one fails (logged); from the header test on, a failing step is skipped.
void TxCanvas::Picture1_DragDrop(QWidget*, double x, double y)
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    bool ended = true;
    platform::StepRunner frame(QStringLiteral("Picture1_DragDrop"));
    frame.step(QStringLiteral("frame"), [&] {
        tx->setAutoRedraw(true);
        tx->Cls();
        tx->setAutoRedraw(false);
        resetDrawnExtent();
        auto& engine = f.engine();
        engine.targetWholeModePicture();
        if (dragSource == dragCallSign) {
            f.qso().showCallSignDragAsText(false);
            textDrop(f.qso().callSignTyped(), x, y);
        } else if (dragSource == dragFskIdText) {
            f.engine().showFskIdDragAsText(false);
            textDrop(f.engine().receivedFskId(), x, y);
        } else
            ended = false;
    });
    if (ended)
        return;

    overlayAngle = 0;
    txMouseState = MouseState::None;
    platform::StepRunner steps(QStringLiteral("Picture1_DragDrop"));
    if (headerBoxDragged > 0) {
        headerDrop(y);
        return;
    }
    if (!makingHeader())
        steps.step(QStringLiteral("Image13"), [&] { c_.Image13->setPicture(tx->Picture()); });
    steps.step(QStringLiteral("end the tool"), [&] { endCurrentTool(); });
    steps.step(QStringLiteral("Command31"), [&] { platform::setBackColor(c_.Command31, platform::vbWhite); });
    if (f.text().inTextMode() && isOn(c_.Label38)) {
        colorFillDrop(x, y);
        return;
    }
    if (f.text().inTextMode() && isOn(c_.Label32)) {
        patternFillDrop(x, y);
        return;
    }
    overlayScale = f.qso().headerElementWidth(240);
    if (c_.Option7->value() || c_.Option6->value()) {
        overlayDrop(x, y);
        return;
    }
    wholePictureDrop(x, y);
}

// Painted whether header display is on or not; ShowHeaders paints the same header over
// later pictures only while it is.
void TxCanvas::headerDrop(double y)
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    platform::StepRunner steps(QStringLiteral("header drop"));
    const int box = headerBoxDragged;
    steps.step(QStringLiteral("Image13"), [&] { c_.Image13->setPicture(tx->Image()); });
    steps.step(QStringLiteral("end the tool"), [&] { endCurrentTool(); });
    tx->setAutoRedraw(true);
    steps.step(QStringLiteral("header"), [&] {
        const bool atTop = y < 200;
        const double rows = box <= 6 ? 64 : 32;
        f.qso().setHeaderNumber(atTop ? box : box + 9);
        if (const std::optional<QImage> header = f.qso().headerBoxPicture(box))
            tx->PaintPicture(*header, 0, atTop ? 0 : kTxHeight - rows, kTxWidth, rows);
    });
    tx->setAutoRedraw(false);
    steps.step(QStringLiteral("commit"), [&] { tx->setPicture(tx->Image()); });
    pushTxPicture();
    steps.step(QStringLiteral("Image6"), [&] { c_.Image6->setPicture(tx->Image()); });
    headerBoxDragged = 0;
}

// The colour under the drop point is replaced everywhere by the dropped picture,
// stretched over the screen, and committed at once. The drawing colour lends its place
// to the picked colour for the pass and gets it back on every road.
void TxCanvas::patternFillDrop(double x, double y)
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    auto& text = f.text();
    platform::StepRunner steps(QStringLiteral("Pattern Fill drop"));
    steps.step(QStringLiteral("Image13"), [&] { c_.Image13->setPicture(tx->Image()); });
    textStyleRecord[1] = text.drawingColour();
    steps.step(QStringLiteral("pick"), [&] { text.setDrawingColour(platform::numberText(tx->Point(x, y))); });
    c_.Label33->setCaption(QString());
    if (f.intake().cropsBrowserDrops() && isBrowserSlot(dragSource)) {
        steps.step(QStringLiteral("loadpic_Click"), [&] { f.intake().loadPictureToTx(); });
        steps.step(QStringLiteral("ShowHeaders"), [&] { f.qso().ShowHeaders(); });
        pushTxPicture();
        text.setDrawingColour(textStyleRecord[1]);
        return;
    }
    c_.Picture2->setAutoRedraw(true);
    steps.step(QStringLiteral("pattern"), [&] {
        if (const std::optional<QImage> picture = f.thumbnailPicture(dragSource))
            c_.Picture2->PaintPicture(*picture, 0, 0, kTxWidth, kTxHeight);
    });
    c_.Picture2->setAutoRedraw(false);
    steps.step(QStringLiteral("patternfill"), [&] { patternfill(); });
    steps.step(QStringLiteral("commit"), [&] { tx->setPicture(tx->Image()); });
    steps.step(QStringLiteral("ShowHeaders"), [&] { f.qso().ShowHeaders(); });
    pushTxPicture();
    steps.step(QStringLiteral("Image6"), [&] { c_.Image6->setPicture(tx->Image()); });
    text.setDrawingColour(textStyleRecord[1]);
}

// The call sign or the received identification waits as a text element at the drop
// point; the engine keeps the committed picture, without the text, until SET.
void TxCanvas::textDrop(const QString& text, double x, double y)
{
    interfaces::Form& f = form_;
    auto& tt = f.text();
    markElementPending();
    tt.setTextToDraw(text);
    placeTextAt(x, y);
    pushTxPicture();
}

// The area of the colour under the drop point takes the current drawing colour and is
// committed at once, whatever was dragged.
void TxCanvas::colorFillDrop(double x, double y)
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    platform::StepRunner steps(QStringLiteral("Color Fill drop"));
    platform::gdi::Colour under = 0;
    steps.step(QStringLiteral("ScaleMode"), [&] { tx->setScaleMode(3); });
    steps.step(QStringLiteral("FillColor"), [&] {
        tx->setFillColor(drawingColour(f.text()));
        tx->setFillStyle(platform::gdi::vbFSSolid);
    });
    steps.step(QStringLiteral("Point"), [&] { under = platform::gdi::Colour(tx->Point(x, y)); });
    tx->setAutoRedraw(true);
    steps.step(QStringLiteral("ExtFloodFill"), [&] {
        platform::gdi::extFloodFill(tx->hDC(), platform::CLng(x), platform::CLng(y), under,
                                    platform::gdi::FLOODFILLSURFACE);
    });
    tx->setAutoRedraw(false);
    steps.step(QStringLiteral("commit"), [&] { tx->setPicture(tx->Image()); });
    pushTxPicture();
    f.text().focusTextBox();
}

// A thumbnail dropped in Text or Draw mode becomes the TX picture: fitted, committed,
// re-headed and pushed to the engine, no SET needed. A browser thumbnail goes through
// the crop dialog instead while the browser is open with "With Crop" on. Any other drop
// re-commits the picture there is.
void TxCanvas::wholePictureDrop(double x, double y)
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    platform::StepRunner steps(QStringLiteral("whole-picture drop"));
    auto atDropPoint = [&] {
        tx->setCurrentX(x);
        tx->setCurrentY(y);
        textX = float(x);
        textY = float(y);
    };
    atDropPoint();

    if (f.intake().cropsBrowserDrops() && isBrowserSlot(dragSource)) {
        steps.step(QStringLiteral("loadpic_Click"), [&] { f.intake().loadPictureToTx(); });
        steps.step(QStringLiteral("ShowHeaders"), [&] { f.qso().ShowHeaders(); });
        pushTxPicture();
        return;
    }
    if (isPictureSource(dragSource)) {
        steps.step(QStringLiteral("picturecorrectaspect"), [&] { f.intake().picturecorrectaspect(); });
        steps.step(QStringLiteral("focus"), [&] { f.text().focusTextBox(); });
        steps.step(QStringLiteral("commit"), [&] { tx->setPicture(tx->Image()); });
        tx->setAutoRedraw(false);
        steps.step(QStringLiteral("Image6"), [&] { c_.Image6->setPicture(tx->Image()); });
        steps.step(QStringLiteral("ShowHeaders"), [&] { f.qso().ShowHeaders(); });
        pushTxPicture();
        return;
    }
    atDropPoint();
    if (dragSource != dragTxPicture)
        markElementPending();
    tx->Cls();
    tx->setAutoRedraw(true);
    steps.step(QStringLiteral("redraw"), [&] { tx->PaintPicture(tx->Picture(), 0, 0, kTxWidth, kTxHeight); });
    steps.step(QStringLiteral("commit"), [&] { tx->setPicture(tx->Image()); });
    tx->setAutoRedraw(false);
    tx->setVisible(true);
    steps.step(QStringLiteral("ShowHeaders"), [&] { f.qso().ShowHeaders(); });
    pushTxPicture();
    f.text().focusTextBox();
}

} // namespace canvas
