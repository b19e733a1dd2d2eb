// Turning a picture 22.5 degrees a step pixel by pixel, always from the unturned picture
// (the clean picture): the whole TX picture in Text or Draw mode, the pending overlay or
// picture-in-picture in their modes. The text tools' turn buttons ask for it whenever no
// text is pending (a pending text turns with its font). The work buffer holds the unturned
// picture and the overlay buffer takes the turn, which the see-through draw of Overlays
// reads from there.

#include "canvas/TxCanvas.h"

#include "interfaces/Form.h"
#include "interfaces/TextRoom.h"
#include "interfaces/IntakeRoom.h"
#include "platform/drawing/Gdi.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/Vb.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"

#include <cmath>

namespace canvas {

namespace {

constexpr double kPi = 3.14159265359; // the turn's own pi: the steps add up to a whole turn at 16
constexpr double kStep = kPi / 8;
constexpr double kWrapAt = 6;

} // namespace

void TxCanvas::turnPicture(bool clockwise)
{
    interfaces::Form& f = form_;
    platform::PictureBox* tx = c_.Picture1;
    platform::StepRunner steps(clockwise ? QStringLiteral("rotateclockwise") : QStringLiteral("rotateanticlockwise"));
    toolOff(Tool::Crop);
    if (f.intake().adjustPanelOpen()) {
        steps.step(QStringLiteral("Accept"), [&] { f.intake().acceptAdjustment(); });
        return;
    }
    // No events run here: a second press would find the picture half turned.
    steps.step(QStringLiteral("end the tool"), [&] { endCurrentTool(); });
    const bool overlays = c_.Option6->value();
    const bool picInPic = c_.Option7->value();
    if (overlays || picInPic)
        markElementPending();
    // The angle is kept in the direction of the last turn: a change of direction counts
    // it the other way.
    if (txMouseState == (clockwise ? MouseState::TurnedAnticlockwise : MouseState::TurnedClockwise))
        overlayAngle = -overlayAngle;
    txMouseState = clockwise ? MouseState::TurnedClockwise : MouseState::TurnedAnticlockwise;

    platform::PictureBox* turned = c_.Picture2;
    platform::PictureBox* source = c_.Picture3;
    turned->setAutoRedraw(true);
    source->setAutoRedraw(true);
    steps.step(QStringLiteral("source"), [&] { source->setPicture(c_.Image6->Picture()); });
    steps.step(QStringLiteral("corners"), [&] {
        const platform::gdi::Colour corner = platform::gdi::getPixel(source->hDC(), 1, 1);
        turned->Line(0, 0, kTxWidth, kTxHeight, corner, platform::PictureBox::LineKind::FilledBox);
    });
    const double angle = clockwise ? -(overlayAngle + kStep) : overlayAngle + kStep;
    steps.step(QStringLiteral("bmp_rotate"), [&] { bmp_rotate(*source, *turned, float(angle)); });
    turned->setPicture(turned->Image());
    turned->setAutoRedraw(false);
    if (!overlays && !picInPic)
        steps.step(QStringLiteral("TX picture"), [&] { setTxPicture(turned->Image()); });
    if (overlays)
        steps.step(QStringLiteral("turntransparent"), [&] { turntransparent(); });
    if (picInPic)
        steps.step(QStringLiteral("picture in picture"), [&] {
            tx->PaintPicture(turned->Image(), textX, textY, overlayScale, overlayScale * 4 / 5);
        });
    tx->setAutoRedraw(false);
    source->setAutoRedraw(false);
    f.text().focusTextBox();
    overlayAngle += kStep;
    if (overlayAngle >= kWrapAt) {
        overlayAngle = 0;
        txMouseState = MouseState::None;
    }
}

// Inverse mapping about the two centres, one angle for four destination pixels (the
// point turned by a quarter turn each). Source points outside the picture are skipped,
// so the destination keeps what it had there.
void TxCanvas::bmp_rotate(platform::PictureBox& source, platform::PictureBox& destination, float angle)
{
    const int sx = int(platform::roundHalfEven(source.ScaleWidth())) / 2;
    const int sy = int(platform::roundHalfEven(source.ScaleHeight())) / 2;
    const int dx = int(platform::roundHalfEven(destination.ScaleWidth())) / 2;
    const int dy = int(platform::roundHalfEven(destination.ScaleHeight())) / 2;
    const int m = dx < dy ? dy - 1 : dx;
    const platform::gdi::Dc* from = source.hDC();
    platform::gdi::Dc* to = destination.hDC();
    auto at = [](double v) { return int(platform::roundHalfEven(v)); };
    auto copy = [&](double u, double v, int x, int y) {
        const platform::gdi::Colour c = platform::gdi::getPixel(from, at(u), at(v));
        if (c != platform::gdi::kInvalidColour)
            platform::gdi::setPixel(to, x, y, c);
    };
    for (int x = 0; x <= m; ++x) {
        for (int y = 0; y <= m; ++y) {
            const float a = x == 0 ? float(kPi / 2) : float(std::atan(double(y) / double(x)));
            const double r = std::sqrt(double(x) * x + double(y) * y);
            const float turn = a + angle;
            const double u = r * std::cos(double(turn));
            const double v = r * std::sin(double(turn));
            copy(sx + u, sy + v, dx + x, dy + y);
            copy(sx - u, sy - v, dx - x, dy - y);
            copy(sx + v, sy - u, dx + y, dy - x);
            copy(sx - v, sy + u, dx - y, dy + x);
        }
    }
}

} // namespace canvas
