// The text element's effects: the outline ring, the shadow and its colour rule, and the
// styled types "Striped Text" and "Graduated Text", whose patterns replace the text
// colour through a masked copy. Each is also the routine that the redraws of the element
// run, so each draws only while an element is pending (SET red).

#include "text/TextTools.h"

#include "interfaces/CanvasRoom.h"
#include "interfaces/Facts.h"
#include "interfaces/Form.h"
#include "platform/drawing/Colors.h"
#include "platform/drawing/MaskedCopy.h"
#include "platform/runtime/Random.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/Vb.h"
#include "platform/services/Ui.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace text {

namespace {

// Used only when the picked ring colour is exactly 0; any other swatch colour is printed as it is.
constexpr quint32 kNearBlack = 65793;  // black outline copies print as &H010101
// Shared by the arrow step and the shadow's start offset: at font size 30 one step is 0.5 pixel,
// and depth 9 starts the copies 4.5 back.
constexpr double kShadowUnit = 60;     // font size over this: one shadow step in pixels
constexpr int kPatternWidth = int(interfaces::kTxWidth);
// Bands per gradient strip; the strip's height is set to a whole multiple of this.
constexpr int kGradientBands = 63;
// Bands at or below this count keep the start colour. Since the step comes after each band is
// drawn, bands 1 to 21 share it.
constexpr int kFlatBands = 20;
// Amount each colour component drops per band. It is added back twice over when it reaches the
// reference component.
constexpr int kGradientStep = 7;
using platform::kHourglass;

// Combo3 captions are matched exactly; any other caption is TextType::Unknown and is ignored by
// Combo3_Click.
const QString kNormal = QStringLiteral("Normal Text");
const QString kStriped = QStringLiteral("Striped Text");
const QString kGraduated = QStringLiteral("Graduated Text");
const QString kMultiColoured = QStringLiteral("Multi Colored Text");
// Shown by reapplyTextType when "Graduated Text" is asked for while textAngle_ is not 0.
const QString kRotatedRefusal = QStringLiteral("Does not work correctly with rotated texts. Will exit without change.");
// Text13 shows exactly this while the shadow colour rule is off; HScroll5_Change compares against
// it to do nothing.
const QString kColourModeOffText = QStringLiteral(" Off");

using interfaces::isOn;

struct Offset {
    int dx;
    int dy;
};
// The outline's copies in the order of printing: the four neighbours at every weight,
// the diagonals from "Thin outline" on, the ring at distance 2 (without its corners)
// with "Bold outline".
constexpr Offset kOutlineOffsets[] = {
    {1, 0},  {-1, 0}, {0, 1},  {0, -1},                                          // every weight
    {1, 1},  {1, -1}, {-1, 1}, {-1, -1},                                         // thin and bold
    {2, 0},  {-2, 0}, {0, 2},  {0, -2},  {2, 1},  {2, -1}, {-2, 1}, {-2, -1},    // bold only
    {1, 2},  {1, -2}, {-1, 2}, {-1, -2},
};
// Prefix lengths of kOutlineOffsets for weights 0, 1 and 2; the last equals the table's 20
// entries, so the loop never reads past it.
constexpr int kCopiesOfWeight[3] = {4, 8, 20};

// The shadow arrows' steps: Option2 +X +Y, Option3 -X +Y, Option4 +X -Y, Option5 -X -Y.
constexpr int kArrowX[6] = {0, 0, 1, -1, 1, -1};
// Indexed by option number 2 to 5; entries 0 and 1 are zero and are never reached through
// shadowArrow.
constexpr int kArrowY[6] = {0, 0, 1, 1, -1, -1};

// Indexed by HScroll5 values 1 to 5 only. Entry 0 is never read, because setPresetColour skips 0.
constexpr quint32 kPresetColours[6] = {0, platform::rgb(255, 0, 0), platform::rgb(0, 255, 0),
                                       platform::rgb(10, 0, 187), platform::rgb(234, 235, 214),
                                       platform::rgb(255, 255, 128)};

// Colour layout is red in the low byte, green in the next, blue in the third, as in the platform
// rgb packing.
int red(quint32 c) { return int(c & 0xFF); }
int green(quint32 c) { return int((c >> 8) & 0xFF); }
int blue(quint32 c) { return int((c >> 16) & 0xFF); }
// Caps only from above at 255. Values below 0 are passed on as they are.
quint32 clampedRgb(int r, int g, int b)
{
    return platform::rgb(std::min(r, 255), std::min(g, 255), std::min(b, 255));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Outline

void TextTools::Check15_Click() { drawOutline(); }

void TextTools::drawOutline()
{
    auto& cv = form_.canvas();
    // Also runs with nothing pending while a stamp is being printed, unlike drawShadow.
    if (!cv.elementPending() && sharedCounter_ != kStampPrinting)
        return;
    // No ring with the background box ticked, the outline unticked, or in picture-in-picture or
    // draw mode.
    if (c_.Check16->value() == 1 || c_.Check15->value() == 0 || cv.inPicInPicMode() || cv.inDrawMode())
        return;
    // Slot 7 and the fore colour are swapped for the ring's during the copies and restored before
    // the final print.
    const QString keptRecord = fontRecord_[7];
    const quint32 keptFore = cv.txForeColour();
    printAtElement();
    const float x0 = cv.elementX();
    // Only Y is rounded. The copies are laid around this integer Y, while X keeps its fraction.
    const float y0 = float(platform::CInt(cv.elementY()));
    // HScroll4 runs 0 to 11, so swatches 1 to 12 are used; showOutlineColour reads the same index.
    const quint32 ring = platform::backColor(c_.swatch(c_.HScroll4->value() + 1));
    showOutlineColour();
    fontRecord_[7] = platform::numberText(ring);
    cv.lendTxScreen([&](platform::PictureBox& tx) { tx.setForeColor(ring == 0 ? kNearBlack : ring); });
    // The stored weight is read as text and clamped, so a bad value still indexes kCopiesOfWeight.
    // For example, "1" gives 8 copies.
    const int weight = std::clamp(platform::CInt(platform::Val(outlineWeight_.toString())), qint16(0), qint16(2));
    for (int k = 0; k < kCopiesOfWeight[weight]; ++k) {
        // The first copy starts from textY as found; every later one from the rounded Y0.
        cv.setElementX(x0 + float(kOutlineOffsets[k].dx));
        // Example: the first offset {1,0} adds 0, so copy one keeps the unrounded Y. After the
        // reset below, every later copy is offset from y0.
        cv.setElementY(cv.elementY() + float(kOutlineOffsets[k].dy));
        drawText();
        // Reset after every copy, so each offset is relative to the base point rather than
        // cumulative.
        cv.setElementX(x0);
        cv.setElementY(y0);
    }
    cv.lendTxScreen([&](platform::PictureBox& tx) {
        tx.setCurrentX(x0);
        tx.setCurrentY(y0);
        fontRecord_[7] = keptRecord;
        tx.setForeColor(keptFore);
    });
    // Lets the final print alone take the multi-colour cycle; drawText sets this only when neither
    // outline nor shadow is ticked.
    multiColourFlag_ = 1;
    // The text itself goes last, on top of the ring copies.
    drawText();
    cv.setElementX(x0);
    cv.setElementY(y0);
}

// Without a pending text a release wipes the preview; styled text is redrawn whole.
// Either way the effect's own redraw does not follow.
bool TextTools::effectReleaseEnds()
{
    if (!form_.canvas().elementPending()) {
        wipeTxScreen();
        return true;
    }
    // The styled path repaints from the clean picture with all effects, so the caller's own redraw
    // would be redundant.
    if (styledTextPending_ == 1) {
        reapplyTextType();
        return true;
    }
    return false;
}

void TextTools::Check15_MouseUp(int, int, double, double)
{
    if (effectReleaseEnds())
        return;
    // Just switched off: the text and its shadow again, without the ring.
    if (c_.Check15->value() == 0) {
        // The screen is wiped first, so the removed ring does not linger under the new print.
        wipeTxScreen();
        printAtElement();
        drawText();
        drawShadow();
    }
}

void TextTools::showOutlineColour()
{
    platform::setBackColor(c_.Text8, platform::backColor(c_.swatch(c_.HScroll4->value() + 1)));
}

void TextTools::HScroll4_Change()
{
    interfaces::Form& f = form_;
    // Values above 11 wrap to 0, making the bar cycle through the 12 swatches.
    if (c_.HScroll4->value() > 11) {
        c_.HScroll4->setValue(0); // runs this handler again with 0
        return;
    }
    showOutlineColour();
    if (!f.canvas().elementPending())
        return;
    if (styledTextPending_ == 1) {
        reapplyTextType();
        return;
    }
    // The shadow routine ends with the outline; it is drawn by itself only without shadow.
    drawShadow();
    // drawShadow already ends with drawOutline, so the ring is drawn here only when the shadow is
    // off, to avoid drawing it twice.
    if (c_.Check15->value() == 1 && c_.Check17->value() == 0)
        drawOutline();
}

// No window events are let run before the redraw: it follows at once.
void TextTools::Label47_Click()
{
    interfaces::Form& f = form_;
    // The wipe happens before the caption check, so an unknown caption still leaves the screen
    // wiped.
    wipeTxScreen();
    const QString caption = c_.Label47->caption();
    if (caption == QLatin1String("Fine outline")) {
        c_.Label47->setCaption(QStringLiteral("Thin outline"));
        // Captions cycle Fine, Thin, Bold and back, setting weights 0, 1, 2, that is 4, 8 or 20
        // copies.
        outlineWeight_ = 1;
    } else if (caption == QLatin1String("Thin outline")) {
        c_.Label47->setCaption(QStringLiteral("Bold outline"));
        outlineWeight_ = 2;
    } else if (caption == QLatin1String("Bold outline")) {
        c_.Label47->setCaption(QStringLiteral("Fine outline"));
        outlineWeight_ = 0;
    } else {
        return;
    }
    if (styledTextPending_ == 1) {
        reapplyTextType();
        return;
    }
    if (!f.canvas().elementPending())
        return;
    drawText();
    drawShadow();
    if (c_.Check15->value() == 1 && c_.Check17->value() == 0)
        drawOutline();
}

// ---------------------------------------------------------------------------------------
// Shadow

quint32 TextTools::shadowCopyColour(int i, int depth) const
{
    const int ramp = c_.HScroll5->value();
    // Below 6, each copy is the preset colour plus a multiple of 64000. Depth 9 gives 37 times at
    // i=9 and 5 times at i=1.
    if (ramp < 6)
        return presetColour_ + 64000u * quint32(platform::Int(36.0 * i / depth) + 1);
    // Ramp 6 fades from dark at the farthest copy, higher ramps from light. Depth 4, i=2 gives
    // 127.5, rounded half-even to 128, either way.
    const double light = ramp == 6 ? 255 - 255.0 * i / depth : 255.0 * i / depth;
    const int grey = int(platform::roundHalfEven(light));
    return platform::rgb(grey, grey, grey);
}

// The shadow's arrows by their numbers, 2 (Option2) to 5 (Option5).
platform::OptionButton* TextTools::shadowArrow(int option) const
{
    platform::OptionButton* const arrows[6] = {nullptr, nullptr, c_.Option2, c_.Option3, c_.Option4, c_.Option5};
    // Any number outside 2 to 5 yields null, so callers looping 2..5 never dereference null.
    return option >= 2 && option <= 5 ? arrows[option] : nullptr;
}

void TextTools::gatherShadowDirection()
{
    // The first ticked arrow wins. With none ticked, textOptionFlags_[4] keeps its old value.
    for (int option = 2; option <= 5; ++option)
        if (shadowArrow(option)->value()) {
            textOptionFlags_[4] = option;
            return;
        }
}

void TextTools::shadowArrowClick(int option)
{
    auto& cv = form_.canvas();
    // Moves the element one unit along the arrow. Font 24 with Option3 gives x -= 0.4, y += 0.4.
    const double unit = form_.canvas().txFontSize() / kShadowUnit;
    cv.setElementX(float(cv.elementX() + kArrowX[option] * unit));
    cv.setElementY(float(cv.elementY() + kArrowY[option] * unit));
}

void TextTools::Check17_Click() { drawShadow(); }

void TextTools::drawShadow()
{
    auto& cv = form_.canvas();
    // No stamp exception and no shadow with the background box ticked, unlike the outline guard.
    if (!cv.elementPending() || cv.inDrawMode() || cv.inPicInPicMode() || c_.Check17->value() != 1 ||
        c_.Check16->value() == 1)
        return;
    auto setForeColour = [&](quint32 colour) {
        cv.lendTxScreen([&](platform::PictureBox& tx) { tx.setForeColor(colour); });
    };
    const quint32 textColour = cv.txForeColour();
    const float savedX = cv.elementX();
    const float savedY = cv.elementY();
    // Without the colour rule, every copy is printed in textBackColour_.
    setForeColour(quint32(textBackColour_));
    // A depth never set (a first start) is the depth bar's, as the bar shows it.
    const int bar = c_.VScroll1->value();
    // Bar 3 gives depth 9. A stored depth is parsed from text instead.
    const int depth = shadowDepth_.isNull() || shadowDepth_.toString().isEmpty()
                          ? bar * bar
                          : platform::CInt(platform::Val(shadowDepth_.toString()));
    // The copies start depth units back from the text, against the arrow's direction.
    const double back = cv.txFontSize() * depth / kShadowUnit;
    for (int option = 2; option <= 5; ++option)
        if (shadowArrow(option)->value()) {
            cv.setElementX(float(cv.elementX() - kArrowX[option] * back));
            cv.setElementY(float(cv.elementY() - kArrowY[option] * back));
        }
    platform::StepRunner steps(QStringLiteral("Check17_Click"));
    // A local index: the shared counter also holds a picked fill colour (201) or a stamp
    // in progress (7270), which a redraw of the shadow must not wipe.
    for (int i = depth; i >= 1; --i) {
        // With the rule on, the colour is chosen per copy from its index, farthest first.
        if (shadowColourMode_ == 1)
            steps.step(QStringLiteral("copy colour"), [&] { setForeColour(shadowCopyColour(i, depth)); });
        for (int option = 2; option <= 5; ++option)
            if (shadowArrow(option)->value())
                shadowArrowClick(option);
        // Called before each copy, as before every print in this file.
        printAtElement();
        steps.step(QStringLiteral("copy"), [&] { drawText(); });
    }
    // Position and colour are restored so the real text prints at its own place over the copies.
    printAtElement();
    cv.setElementX(savedX);
    cv.setElementY(savedY);
    setForeColour(textColour);
    multiColourFlag_ = 1;
    steps.step(QStringLiteral("text"), [&] { drawText(); });
    cv.setElementX(savedX);
    cv.setElementY(savedY);
    // The ring comes last, over both shadow and text; drawOutline's own guard skips it when
    // unticked.
    steps.step(QStringLiteral("outline"), [&] { drawOutline(); });
}

void TextTools::Check17_MouseUp(int, int, double, double)
{
    if (effectReleaseEnds())
        return;
    // Just switched off: the text and its outline again, without the shadow.
    if (c_.Check17->value() == 0) {
        wipeTxScreen();
        printAtElement();
        drawText();
        drawOutline();
    }
}

void TextTools::shadowArrowMouseUp()
{
    interfaces::Form& f = form_;
    if (f.canvas().elementPending()) {
        if (styledTextPending_ == 1) {
            reapplyTextType();
            return;
        }
        // Redrawn only with the shadow ticked; focus still returns to Text1 in every case except
        // the styled one.
        if (c_.Check17->value() == 1) {
            wipeTxScreen();
            drawShadow();
        }
    }
    c_.Text1->setFocus();
}

void TextTools::VScroll1_Change()
{
    interfaces::Form& f = form_;
    const int v = c_.VScroll1->value();
    // Depth grows with the square of the bar: 5 gives 25, stored as a 16-bit value.
    shadowDepth_ = int(qint16(v * v));
    // Wiped even when nothing is pending.
    wipeTxScreen();
    if (!f.canvas().elementPending())
        return;
    if (styledTextPending_ == 1)
        reapplyTextType();
    else
        drawShadow();
}

void TextTools::setPresetColour()
{
    const int v = c_.HScroll5->value();
    // Values 0 and above 5 leave presetColour_ as it was.
    if (v >= 1 && v <= 5)
        presetColour_ = kPresetColours[v];
}

namespace {
QString colourModeText(int value) { return QStringLiteral(" ") + platform::Str(value); }
} // namespace

// No window events are let run before the redraw: it follows at once.
void TextTools::HScroll5_Change()
{
    interfaces::Form& f = form_;
    platform::StepRunner steps(QStringLiteral("HScroll5_Change"));
    // While the rule is off the bar changes nothing, not even Text13's text.
    if (c_.Text13->text() == kColourModeOffText) {
        c_.Text1->setFocus();
        return;
    }
    const bool on = isOn(c_.Text13);
    if (on)
        c_.Text13->setText(colourModeText(c_.HScroll5->value()));
    // The preset is taken and the element redrawn only in text mode with the rule on.
    if (c_.Option1->value() && on) {
        setPresetColour();
        if (f.canvas().elementPending()) {
            steps.step(QStringLiteral("drawText"), [&] { drawText(); });
            steps.step(QStringLiteral("Check17_Click"), [&] { drawShadow(); });
            steps.step(QStringLiteral("Check15_Click"), [&] { drawOutline(); });
        }
    }
    if (styledTextPending_ == 1)
        steps.step(QStringLiteral("Label36_Click"), [&] { reapplyTextType(); });
    else
        c_.Text1->setFocus();
}

void TextTools::Text13_MouseDown(int button, int, double, double)
{
    interfaces::Form& f = form_;
    const bool textMode = c_.Option1->value();
    auto redraw = [&] {
        drawText();
        drawShadow();
        drawOutline();
    };
    // Only the left button toggles the rule; other buttons go straight to taking the preset and
    // redrawing in text mode.
    if (button == 1) {
        if (isOn(c_.Text13)) {
            platform::setBackColor(c_.Text13, interfaces::kStateOff);
            f.canvas().setShadowStepMode(interfaces::kStateOff);
            shadowColourMode_ = 0;
            c_.Text13->setText(kColourModeOffText);
            if (f.canvas().elementPending() && textMode) {
                if (styledTextPending_ == 1)
                    reapplyTextType();
                else
                    redraw();
            }
            // Switching off returns here, so the preset is not re-read.
            return;
        }
        platform::setBackColor(c_.Text13, interfaces::kStateOn);
        f.canvas().setShadowStepMode(interfaces::kStateOn);
        shadowColourMode_ = 1;
        c_.Text13->setText(colourModeText(c_.HScroll5->value()));
        if (f.canvas().elementPending() && textMode)
            redraw();
    }
    // Switching on falls through, so the preset is read again and the element redrawn once more.
    if (!textMode)
        return;
    setPresetColour();
    if (styledTextPending_ == 1)
        reapplyTextType();
    else if (f.canvas().elementPending())
        redraw();
}

void TextTools::restoreShadowColourRule()
{
    platform::setBackColor(c_.Text13, interfaces::kStateOn);
    shadowColourMode_ = 1;
    // Writes the bare number without the leading blank that colourModeText adds, and leaves the
    // canvas shadow step mode untouched.
    c_.Text13->setText(QString::number(c_.HScroll5->value()));
}

// ---------------------------------------------------------------------------------------
// Text types

TextTools::TextType TextTools::textType() const
{
    const QString type = c_.Combo3->text();
    if (type == kNormal)
        return TextType::Normal;
    if (type == kStriped)
        return TextType::Striped;
    if (type == kGraduated)
        return TextType::Graduated;
    if (type == kMultiColoured)
        return TextType::MultiColoured;
    return TextType::Unknown;
}

void TextTools::Combo3_Click()
{
    auto& cv = form_.canvas();
    // Restyling is refused outside text mode, while following the mouse or in four-pictures mode.
    if (!c_.Option1->value() || cv.followsMouse() || cv.fourPicsInOne()) {
        c_.Text1->setFocus();
        return;
    }
    // The fill tool and current tool are ended before any restyle.
    cv.colourFillOff();
    cv.endCurrentTool();
    const QString type = c_.Combo3->text();
    const QString foreText = platform::numberText(cv.txForeColour());
    if (type == kGraduated) {
        // The angle is zeroed because reapplyTextType refuses graduated text at any other angle.
        textAngle_ = 0;
        fontRecord_[7] = foreText;
        textrotate();
        wipeTxScreen();
        cv.markElementPending();
        reapplyTextType();
        return;
    }
    // Striped text keeps the current angle.
    if (type == kStriped) {
        fontRecord_[7] = foreText;
        cv.markElementPending();
        reapplyTextType();
        c_.Text1->setFocus();
        return;
    }
    if (type == kNormal || type == kMultiColoured) {
        textAngle_ = 0;
        fontRecord_[7] = foreText;
        // Plain types clear the styled flag, so later effect redraws take the plain path.
        styledTextPending_ = 0;
        cv.markElementPending();
        drawText();
        drawShadow();
        drawOutline();
        c_.Text1->setFocus();
    }
}

void TextTools::dropStyledText()
{
    c_.Combo3->setText(kNormal);
    restoreTextRotation();
    fontRecord_[7] = platform::numberText(form_.canvas().txForeColour());
    styledTextPending_ = 0;
}

void TextTools::Label36_Click() { reapplyTextType(); }

void TextTools::reapplyTextType()
{
    interfaces::Form& f = form_;
    const QString type = c_.Combo3->text();
    if (type == kGraduated && textAngle_ != 0) {
        f.ui().msgBox(kRotatedRefusal, platform::vbOKOnly);
        c_.Text1->setFocus();
        return;
    }
    // Normal text returns before touching the styled flag.
    if (type == kNormal)
        return;
    // Only the first styled apply keeps the current screen as the clean picture; later ones
    // restart from it in patternText.
    if (styledTextPending_ == 0)
        f.canvas().keepScreenAsClean();
    styledTextPending_ = 1;
    drawStyledText();
}

void TextTools::gradientFill(platform::PictureBox& target, int& r, int& g, int& b, bool topDown)
{
    const double height = target.ScaleHeight();
    // Height 630 gives bands 10 high. Bottom-up filling starts from the last band and moves up.
    const double h = platform::roundHalfEven(height / kGradientBands);
    double y1 = topDown ? 0 : height - h;
    double y2 = y1 + h;
    const double width = platform::roundHalfEven(target.ScaleWidth());
    const quint32 reference = form_.canvas().txBackColour();
    const int r0 = red(reference), g0 = green(reference), b0 = blue(reference);
    // Bouncing keeps a component above the reference. r=100 with r0=95: 93 becomes 107, then 100,
    // then 107 again.
    auto step = [](int& c, int c0) {
        c -= kGradientStep;
        if (c <= c0)
            c += 2 * kGradientStep;
    };
    for (int band = 1; band <= kGradientBands; ++band) {
        // r, g and b are references, so the caller sees the colour the last band left.
        target.Line(0, y1, width, y2, clampedRgb(r, g, b), platform::PictureBox::LineKind::FilledBox);
        if (band > kFlatBands) {
            step(r, r0);
            step(g, g0);
            step(b, b0);
        }
        y1 = topDown ? y2 : y1 - h;
        y2 = y1 + h;
    }
}

void TextTools::drawStyledText()
{
    interfaces::Form& f = form_;
    auto& cv = f.canvas();
    // Outside text mode only focus moves, and no pattern is drawn.
    if (!c_.Option1->value()) {
        c_.Text1->setFocus();
        return;
    }
    if (!cv.elementPending())
        return;
    const QString type = c_.Combo3->text();
    if (type == kNormal) {
        c_.Text1->setFocus();
        return;
    }
    // The hourglass covers the whole pattern pass and is reset to 0 afterwards.
    f.setMousePointer(kHourglass);
    cv.lendTxScreen([&](platform::PictureBox& screen) {
        cv.lendPatternBuffers([&](platform::PictureBox& overlayBuffer, platform::PictureBox& workBuffer) {
            // The overlay buffer becomes the pattern canvas and the work buffer the gradient
            // strip.
            patternText(&screen, &overlayBuffer, &workBuffer, type);
        });
    });
    f.setMousePointer(0);
}

void TextTools::patternText(platform::PictureBox* tx, platform::PictureBox* pattern, platform::PictureBox* strip,
                            const QString& type)
{
    auto& cv = form_.canvas();
    cv.keepTakeBackCopy();
    // The first apply draws with AutoRedraw on; a repeat switches it off and starts from the clean
    // picture so patterns do not stack.
    tx->setAutoRedraw(true);
    // A redraw starts again from the picture kept before the first.
    if (styledTextPending_ == 1) {
        tx->setAutoRedraw(false);
        cv.restoreCleanPicture();
    }
    tx->setDrawWidth(1);
    // Text, shadow and outline are printed plainly first; the pattern then recolours their
    // text-coloured pixels.
    drawText();
    drawShadow();
    drawOutline();

    // The key is the colour the text was printed in (the swatches record a shade off it,
    // so the recorded drawing colour would miss every text pixel).
    const quint32 textColour = tx->ForeColor() & platform::gdi::kRgbMask;
    const quint32 backColour = tx->BackColor() & platform::gdi::kRgbMask;
    fontRecord_[7] = platform::numberText(textColour);
    // The pattern canvas starts as what the screen shows, so text pixels no pattern
    // covers keep their own colour.
    pattern->setAutoRedraw(true);
    // Follows the AutoRedraw choice above: Image on a first apply, the screen image on a repeat.
    pattern->setPicture(tx->AutoRedraw() ? tx->Image() : tx->screenImage());
    auto& random = cv.colourDraws();
    // Each call consumes a draw from the canvas colour sequence, so every stripe and band box may
    // get a different shade.
    auto lift = [&](int component) { return platform::lighterComponent(component, random); };
    const double w = kPatternWidth;
    if (type == kGraduated) {
        strip->setAutoRedraw(true);
        tx->setDrawWidth(1);
        int r = lift(red(textColour));
        int g = lift(green(textColour));
        int b = lift(blue(textColour));
        // The strip is an image of its own, 63 whole bands high.
        const int band = int(platform::roundHalfEven(double(strip->ScaleHeight()) / kGradientBands));
        strip->setBoxSize(kPatternWidth, band * kGradientBands);
        gradientFill(*strip, r, g, b, true);
        strip->setPicture(strip->Image());
        strip->setAutoRedraw(false);
        const double s = tx->FontSize();
        auto lineBand = [&](double top) {
            // The strip is stretched to 1.2 times the font size per line.
            pattern->PaintPicture(strip->Picture(), 0, top, w, 1.2 * s);
            const int br = lift(red(backColour)), bg = lift(green(backColour)), bb = lift(blue(backColour));
            // With font size 32 the box runs from top+34 to top+66, covering the gap below the
            // band in a lightened back colour.
            const double boxTop = top + 1.2 * s - 1.2 * s / 16 - 2;
            pattern->Line(0, boxTop, w, boxTop + s, clampedRgb(br, bg, bb), platform::PictureBox::LineKind::FilledBox);
        };
        lineBand(cv.elementY());
        // Only lines whose recorded top is above 0 get a band; the first line uses the element's
        // Y.
        for (int i = 2; i <= 20; ++i)
            if (lineTops_[i] > 0)
                lineBand(lineTops_[i]);
    } else if (type == kStriped) {
        pattern->setDrawWidth(1);
        // Every 9 rows: rows 0 to 4 in a lightened text colour, then rows 5 to 8 in a lightened
        // back colour.
        for (int y = 0; y < int(interfaces::kTxHeight); y += 9) {
            const int r = lift(red(textColour)), g = lift(green(textColour)), b = lift(blue(textColour));
            pattern->Line(0, y, w, y + 4, clampedRgb(r, g, b), platform::PictureBox::LineKind::FilledBox);
        }
        for (int y = 5; y < int(interfaces::kTxHeight); y += 9) {
            const int r = lift(red(backColour)), g = lift(green(backColour)), b = lift(blue(backColour));
            pattern->Line(0, y, w, y + 3, clampedRgb(r, g, b), platform::PictureBox::LineKind::FilledBox);
        }
    }
    platform::gdi::Colour key = textColour;
    int32_t rect[4] = {0, 0, int32_t(interfaces::kTxWidth), int32_t(interfaces::kTxHeight)};
    // Keyed on the text colour read after printing, across the whole TX rectangle.
    platform::transparentblit(pattern->hDC(), pattern->hDC(), tx->hDC(), rect, 0, 0, key);
    cv.setTxPicture(pattern->Image());
    tx->setAutoRedraw(false);
    pattern->setAutoRedraw(false);
    cv.commitTxScreen();
    // reapplyTextType sets the flag to 1 before drawing, so this branch is not taken on that path.
    if (styledTextPending_ == 0) {
        cv.keepScreenAsClean();
        cv.markNothingPending();
    }
}

} // namespace text
