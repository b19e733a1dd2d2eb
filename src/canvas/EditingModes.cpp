// The editing modes Overlays, Pic in Pic and Draw, the sub-options of Pic in Pic, and the
// tool toggles of the TX screen. The mode lives in the four option buttons (Text and Draw
// one group on the window, Overlays and Pic in Pic another in Frame4); the tools live in
// their labels' back colours. Setting a button or a box from code runs its handler at
// once, nested in the running one, and the switches rely on that: a switch may run
// inside another and then once more when its own button is set again at its end.

#include "canvas/TxCanvas.h"

#include "interfaces/Form.h"
#include "interfaces/IntakeRoom.h"
#include "interfaces/ShellRoom.h"
#include "interfaces/TextRoom.h"
#include "platform/drawing/Colors.h"
#include "platform/runtime/Vb.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/ShapeControl.h"

namespace canvas {

namespace {

void switchOff(QWidget* label) { platform::setBackColor(label, kToolOffColor); }

constexpr int kDrawThickness = 3; // the pen width Draw mode starts with

} // namespace

void TxCanvas::showModeCurrent(EditingMode mode)
{
    interfaces::Form& f = form_;
    const bool overlayModes = mode == EditingMode::Overlays || mode == EditingMode::PicInPic;
    showFrameCurrent(c_.Shape1, mode == EditingMode::Draw);
    showFrameCurrent(c_.Shape3, overlayModes);
    platform::setBackColor(c_.Text6, platform::vbBlack);
    const std::pair<platform::OptionButton*, EditingMode> buttons[] = {
        {c_.Option8, EditingMode::Draw}, {c_.Option7, EditingMode::PicInPic}, {c_.Option6, EditingMode::Overlays}};
    for (const auto& [option, itsMode] : buttons)
        platform::setBackColor(option, itsMode == mode ? kModeOnColor : kToolOffColor);
    f.text().showTextModeCurrent(mode == EditingMode::Text);
}

void TxCanvas::chooseDrawMode() { select(c_.Option8); }

void TxCanvas::leaveOverlayModes()
{
    c_.Option6->setValue(false);
    c_.Option7->setValue(false);
}

void TxCanvas::clearPicInPicOptions()
{
    c_.Check18->setValue(0);
    c_.Check19->setValue(0);
}

void TxCanvas::tickFourPicsInOne() { c_.Check19->setValue(1); }

// What Overlays and Pic in Pic both discard on the way in: the drawing over the picture,
// the fill tools and a styled text that was not set.
void TxCanvas::leaveForOverlays()
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    tx->setAutoRedraw(true);
    tx->Cls();
    overlayAngle = 0;
    tx->setAutoRedraw(false);
    if (isOn(c_.Label32))
        Label32_Click();
    if (isOn(c_.Label38))
        toggleColourFill();
    overlayAngle = 0;
    auto& text = f.text();
    if (text.styledTextWaiting())
        tx->setPicture(c_.Image6->Picture());
    text.clearStyledTextWaiting();
}

void TxCanvas::Option6_Click()
{
    interfaces::Form& f = form_;
    // "Overlay RX>TX" ends, leaving the TX screen with the picture it was working on.
    if (isOn(c_.Label34)) {
        switchOff(c_.Label34);
        c_.Picture1->setPicture(keptTxPicture);
    }
    leaveForOverlays();
    clearPicInPicOptions();
    switchOff(c_.Label73);
    switchOff(c_.Label32);
    if (isOn(c_.Label29)) {
        switchOff(c_.Label29);
        f.text().setDrawingColour(savedColor);
    }
    showModeCurrent(EditingMode::Overlays);
    endCurrentTool();
    c_.Option8->setValue(false);
    f.text().leaveTextMode();
    select(c_.Option6);
}

void TxCanvas::Option7_Click()
{
    interfaces::Form& f = form_;
    // "Overlay RX>TX" works on a drawing: Pic in Pic is refused and Draw mode entered.
    if (isOn(c_.Label34)) {
        c_.Option7->setValue(false);
        select(c_.Option8);
        return;
    }
    leaveForOverlays();
    if (isOn(c_.Label29)) {
        switchOff(c_.Label29);
        f.text().setDrawingColour(savedColor);
    }
    c_.Picture2->setPicture(c_.Picture1->Picture());
    showModeCurrent(EditingMode::PicInPic);
    endCurrentTool();
    f.text().leaveTextMode();
    c_.Option8->setValue(false);
    select(c_.Option7);
}

// Draw keeps what is drawn, Fix Color and "Rem noise  lines": those work in Draw mode.
void TxCanvas::Option8_Click()
{
    interfaces::Form& f = form_;
    if (isOn(c_.Label32))
        Label32_Click();
    if (isOn(c_.Label38))
        toggleColourFill();
    overlayAngle = 0;
    auto& text = f.text();
    if (text.styledTextWaiting())
        c_.Picture1->setPicture(c_.Image6->Picture());
    text.clearStyledTextWaiting();
    c_.Image6->setPicture(c_.Picture1->Image());
    if (!c_.Option6->value() && !c_.Option7->value())
        endCurrentTool();
    clearPicInPicOptions();
    switchOff(c_.Label32);
    select(c_.Option8);
    // The pen starts 3 wide also when the slider stood at 3 already.
    c_.HScroll1->setValue(kDrawThickness);
    c_.Text6->setText(platform::Str(c_.HScroll1->value()));
    HScroll1_Change();
    showModeCurrent(EditingMode::Draw);
    if (c_.Option8->value()) {
        text.leaveTextMode();
        leaveOverlayModes();
    } else {
        text.chooseTextMode();
    }
    endCurrentTool();
    text.setTextToDraw({});
}

void TxCanvas::Check18_Click()
{
    interfaces::Form& f = form_;
    if (c_.Check18->value() == 1)
        c_.Check19->setValue(0);
    f.text().focusTextBox();
    Option7_Click();
}

void TxCanvas::Check19_Click()
{
    interfaces::Form& f = form_;
    if (c_.Check19->value() == 1)
        c_.Check18->setValue(0);
    f.text().focusTextBox();
    Option7_Click();
}

void TxCanvas::Label24_Click()
{
    interfaces::Form& f = form_;
    if (f.intake().adjustPanelOpen()) {
        f.text().focusTextBox();
        return;
    }
    const quint32 colour = platform::backColor(c_.Label24);
    if (colour == kPendingColor) {
        switchOff(c_.Label24);
        return;
    }
    if (colour == kToolOffColor) {
        f.text().enterTextMode();
        platform::setBackColor(c_.Label24, kPendingColor);
        overlayAngle = 0;
        endCurrentTool();
    }
}

void TxCanvas::Label29_Click()
{
    interfaces::Form& f = form_;
    if (isOn(c_.Label34))
        return;
    Option8_Click();
    switchOff(c_.Label73);
    markNothingPending();
    if (!c_.Option8->value())
        return;
    auto& text = f.text();
    if (isOn(c_.Label29)) {
        switchOff(c_.Label29);
        text.setDrawingColour(savedColor);
        c_.Picture1->setForeColor(platform::gdi::Colour(platform::Val(foreColourBeforeFix)));
    } else {
        platform::setBackColor(c_.Label29, kPendingColor);
        savedColor = text.drawingColour();
        foreColourBeforeFix = platform::numberText(c_.Picture1->ForeColor());
    }
    f.text().focusTextBox();
}

void TxCanvas::Label32_Click()
{
    interfaces::Form& f = form_;
    f.text().enterTextMode();
    if (isOn(c_.Label32)) {
        switchOff(c_.Label32);
        c_.Picture1->setMousePointer(0);
        return;
    }
    if (isOn(c_.Label38))
        toggleColourFill();
    endCurrentTool();
    if (!f.text().inTextMode())
        return;
    platform::setBackColor(c_.Label32, kPendingColor);
    dragSource = dragNone;
    // A pattern fill works on horizontal text only.
    endVerticalText();
    c_.Image6->setPicture(c_.Picture1->Image());
}

void TxCanvas::Label38_Click() { toggleColourFill(); }

void TxCanvas::toggleColourFill()
{
    interfaces::Form& f = form_;
    auto& text = f.text();
    platform::PictureBox* tx = c_.Picture1;
    // A fill takes the plain text colour: a striped or graduated text waiting is dropped.
    if (text.textType() != interfaces::TextRoom::TextType::Normal) {
        tx->Cls();
        text.dropStyledText();
    }
    text.enterTextMode();
    if (isOn(c_.Label38)) {
        switchOff(c_.Label38);
        text.showTextColour(foreColourBeforeFill);
        return;
    }
    if (isOn(c_.Label32))
        Label32_Click();
    foreColourBeforeFill = tx->ForeColor();
    tx->Cls();
    dragSource = dragNone;
    endCurrentTool();
    platform::setBackColor(c_.Label38, kPendingColor);
}

void TxCanvas::Label73_Click()
{
    if (isOn(c_.Label34))
        return;
    Option8_Click();
    // Only the label: the colours Fix Color put aside stay where they are.
    switchOff(c_.Label29);
    markNothingPending();
    if (!c_.Option8->value())
        return;
    const quint32 colour = platform::backColor(c_.Label73);
    if (colour == kPendingColor)
        switchOff(c_.Label73);
    else if (colour == kToolOffColor)
        platform::setBackColor(c_.Label73, kPendingColor);
}

void TxCanvas::HScroll1_Change()
{
    c_.Picture1->setDrawWidth(c_.HScroll1->value());
    c_.Text6->setText(platform::Str(c_.HScroll1->value()));
}

} // namespace canvas
