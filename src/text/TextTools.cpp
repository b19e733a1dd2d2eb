#include "text/TextTools.h"

#include "interfaces/CanvasRoom.h"
#include "interfaces/Facts.h"
#include "interfaces/Form.h"
#include "platform/drawing/Colors.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/Vb.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"

namespace text {

TextTools::TextTools(interfaces::Form& form, const interfaces::TextControls& controls)
    : QObject(nullptr), form_(form), c_(controls)
{
}

void TextTools::wipeTxScreen()
{
    form_.canvas().lendTxScreen([](platform::PictureBox& tx) { tx.Cls(); });
}

void TextTools::printAtElement()
{
    auto& cv = form_.canvas();
    cv.lendTxScreen([&](platform::PictureBox& tx) {
        tx.setCurrentX(cv.elementX());
        tx.setCurrentY(cv.elementY());
    });
}

// A hint only: presets are stored with a right press on a font button.
void TextTools::savefontandcolor_Click() { c_.Text1->setFocus(); }

namespace {

using interfaces::isOn;

const QString kStriped = QStringLiteral("Striped Text");
const QString kGraduated = QStringLiteral("Graduated Text");

} // namespace

// The style boxes change the pending element at once; in Draw mode they only keep their
// value for the next text (the focus goes back to the text box).
bool TextTools::styleRefusedInDraw()
{
    if (!form_.canvas().inDrawMode())
        return false;
    c_.Text1->setFocus();
    return true;
}

void TextTools::Check13_Click()
{
    if (!styleRefusedInDraw())
        redrawText();
}

void TextTools::Check14_Click()
{
    if (!styleRefusedInDraw())
        redrawText();
}

void TextTools::Check6_Click()
{
    if (styleRefusedInDraw())
        return;
    const bool bold = c_.Check6->value() == 1;
    form_.canvas().lendTxScreen([&](platform::PictureBox& tx) { tx.setFontBold(bold); });
    redrawText();
}

// The step between a vertical text's characters: the font size times 1.0 to 1.9 by the
// size step bar.
double TextTools::verticalStep() const
{
    return form_.canvas().txFontSize() * platform::Val(QStringLiteral("1.") + QString::number(c_.VScroll3->value()));
}

void TextTools::Label31_Click() { toggleOrientation(); }

void TextTools::toggleOrientation()
{
    auto& cv = form_.canvas();
    platform::StepRunner steps(QStringLiteral("Label31_Click"));
    if (styledTextPending_ == 0)
        enterTextMode();
    c_.VScroll3->hide();
    // With Pattern Fill on the label only takes the fill tool off.
    if (cv.patternFillOn()) {
        cv.toolOff(interfaces::CanvasRoom::Tool::PatternFill);
        return;
    }
    cv.colourFillOff();
    textSize_ = verticalStep();
    if (isOn(c_.Label31)) {
        platform::setBackColor(c_.Label31, interfaces::kStateOff);
        c_.Label31->setCaption(QStringLiteral("Horizontal"));
    } else {
        platform::setBackColor(c_.Label31, interfaces::kStateOn);
        c_.Label31->setCaption(QStringLiteral("Vertical"));
        c_.VScroll3->show();
    }
    // The element is pending afterwards in either case: a styled one is laid again over
    // the clean picture, a plain one is the text box's text.
    if (styledTextPending_ == 1) {
        steps.step(QStringLiteral("end tool"), [&] { cv.endCurrentTool(); });
        styledTextPending_ = 1;
        cv.markElementPending();
        steps.step(QStringLiteral("Label36_Click"), [&] { reapplyTextType(); });
        return;
    }
    textToDraw_ = c_.Text1->text();
    cv.markElementPending();
    wipeTxScreen();
    steps.step(QStringLiteral("drawText"), [&] { drawText(); });
    steps.step(QStringLiteral("Check17_Click"), [&] { drawShadow(); });
    steps.step(QStringLiteral("Check15_Click"), [&] { drawOutline(); });
}

void TextTools::horizontalText()
{
    platform::setBackColor(c_.Label31, interfaces::kStateOff);
    c_.Label31->setCaption(QStringLiteral("Horiz"));
    c_.VScroll3->hide();
}

void TextTools::showVerticalSizeBar(bool shown)
{
    if (isOn(c_.Label31))
        c_.VScroll3->setVisible(shown);
}

void TextTools::VScroll3_Change()
{
    wipeTxScreen();
    textSize_ = verticalStep();
    textSizeStep_ = textSize_;
    if (c_.Combo3->text() == kStriped || c_.Combo3->text() == kGraduated) {
        drawStyledText();
        return;
    }
    drawText();
    drawShadow();
    drawOutline();
}

void TextTools::fontbutton()
{
    for (auto* b : {c_.Command21, c_.Command25, c_.Command23, c_.Command24})
        platform::setBackColor(b, interfaces::kStateOff);
}

} // namespace text
