// Turning the element: a pending text 10 degrees a step within ±90 (its printer turns
// the font); any other element is a picture, which the canvas turns.

#include "text/TextTools.h"

#include "interfaces/CanvasRoom.h"
#include "interfaces/Facts.h"
#include "interfaces/Form.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/Vb.h"
#include "platform/services/Ui.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/PictureBox.h"

namespace text {

namespace {

constexpr double kTextStep = 100; // tenths of a degree
constexpr double kTextLimit = 900;

using interfaces::isOn;

} // namespace

void TextTools::rotateclockwise() { rotate(true); }
void TextTools::rotateanticlockwise() { rotate(false); }

void TextTools::rotate(bool clockwise)
{
    interfaces::Form& f = form_;
    auto& cv = f.canvas();
    const QString striped = QStringLiteral("Striped Text");
    const QString graduated = QStringLiteral("Graduated Text");
    // A ticked BkGnd box (value 1) stops every turn, before any state below is touched.
    if (c_.Check16->value() == 1)
        return;
    // With nothing pending, the type list falls back to Normal Text and no styled text waits, so
    // the striped and graduated refusal further down applies only to a pending element.
    if (!cv.elementPending()) {
        c_.Combo3->setText(QStringLiteral("Normal Text"));
        styledTextPending_ = 0;
    }
    const bool textMode = c_.Option1->value();
    if (textMode && isOn(c_.Label31)) {
        f.ui().msgBox(QStringLiteral("Cannot rotate vertical text"), platform::vbOKOnly);
        c_.Text1->setFocus();
        return;
    }
    if (textMode && (c_.Combo3->text() == striped || c_.Combo3->text() == graduated)) {
        f.ui().msgBox(QStringLiteral("Cannot rotate graduated or striped text"), platform::vbOKOnly);
        c_.Text1->setFocus();
        return;
    }
    // A picture-in-picture with Follow Mouse or four pictures in one is neither turned nor
    // redrawn.
    if (cv.inPicInPicMode() && (cv.followsMouse() || cv.fourPicsInOne())) {
        c_.Text1->setFocus();
        return;
    }

    platform::StepRunner steps(clockwise ? QStringLiteral("rotateclockwise") : QStringLiteral("rotateanticlockwise"));
    // Only a pending element in Text mode turns as text; every other case reaches the picture turn
    // at the end.
    if (textMode && cv.elementPending()) {
        wipeTxScreen();
        // At the limit the text is only drawn again.
        textAngle_ += clockwise ? -kTextStep : kTextStep;
        // Clockwise lowers the angle. For example, at 900 an anticlockwise press gives 1000, which
        // the second check takes back to 900; at -900 a clockwise press likewise returns to -900.
        if (textAngle_ < -kTextLimit)
            textAngle_ += kTextStep;
        if (textAngle_ > kTextLimit)
            textAngle_ -= kTextStep;
        steps.step(QStringLiteral("drawText"), [&] { drawText(); });
        // A waiting striped or graduated text is printed again after the plain text.
        if (styledTextPending_ == 1)
            steps.step(QStringLiteral("drawStyledText"), [&] { drawStyledText(); });
        c_.Text1->setFocus();
        return;
    }

    cv.turnPicture(clockwise);
}

} // namespace text
