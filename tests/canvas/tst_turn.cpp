// The canvas's picture turn on a started window: the pixel turn about the two centres, and
// the turn of the TX picture or the pending element, always from its unturned copy.
#include "CanvasStation.h"
#include "TestPictures.h"

using namespace canvastest;
using testsupport::asymmetric;

namespace {

constexpr double kPi = 3.14159265359;

platform::PictureBox* box(const QImage& picture, QWidget* parent)
{
    auto* b = new platform::PictureBox(parent);
    b->setBoxSize(picture.width(), picture.height());
    b->setAutoRedraw(true);
    b->setPicture(picture);
    return b;
}

} // namespace

class TestTurn : public QObject {
    Q_OBJECT
private slots:
    // At 0 the picture is copied about the centres exactly; at -pi/2 each point lands a
    // quarter turn clockwise: what stood right of the centre stands below it.
    void bmpRotate()
    {
        QWidget parent;
        const QImage picture = asymmetric(640, 512);
        platform::PictureBox* source = box(picture, &parent);
        platform::PictureBox* straight = box(solid(640, 512, kBlack), &parent);
        canvas::TxCanvas::bmp_rotate(*source, *straight, 0.0f);
        QCOMPARE(rgb32(straight->Image()), picture);

        platform::PictureBox* turned = box(solid(640, 512, kBlack), &parent);
        canvas::TxCanvas::bmp_rotate(*source, *turned, float(-kPi / 2));
        const QImage out = rgb32(turned->Image());
        for (int x : {-200, -37, 0, 5, 111, 250})
            for (int y : {-250, -90, 0, 13, 200})
                QCOMPARE(out.pixel(320 + x, 256 + y), picture.pixel(320 + y, 256 - x));
        // Beyond the source's height the turn reads outside it: the fill stays.
        QCOMPARE(out.pixel(20, 256), kBlack);
    }

    // Each turn is a step of 22.5 degrees from the element Image6 holds, counted in the
    // direction of the last turn; a whole turn comes back to the start.
    void pictureTurnsFromItsUnturnedCopy()
    {
        Station s;
        auto [f, c] = s.formAndCanvas();
        const QImage picture = asymmetric(640, 512);
        f.Image6->setPicture(picture);
        platform::setBackColor(f.Command47, platform::vbButtonFace);
        QWidget parent;
        auto expected = [&](double angle) {
            platform::PictureBox* want = box(solid(640, 512, picture.pixel(1, 1)), &parent);
            canvas::TxCanvas::bmp_rotate(*box(picture, &parent), *want, float(angle));
            return rgb32(want->Image());
        };
        for (int i = 0; i < 3; ++i)
            c.turnPicture(true);
        QCOMPARE(c.mouseState(), interfaces::CanvasRoom::MouseState::TurnedClockwise);
        QCOMPARE(c.elementAngle(), 3 * kPi / 8);
        QCOMPARE(rgb32(f.Picture1->Picture()), expected(-3 * kPi / 8));
        c.turnPicture(false);
        QCOMPARE(c.mouseState(), interfaces::CanvasRoom::MouseState::TurnedAnticlockwise);
        QCOMPARE(c.elementAngle(), -2 * kPi / 8);
        QCOMPARE(rgb32(f.Picture1->Picture()), expected(-2 * kPi / 8));
        // The element turned is the one Image6 holds, unchanged by the turns.
        QCOMPARE(rgb32(f.Image6->Picture()), picture);

        c.setElementAngle(0);
        c.setMouseState(interfaces::CanvasRoom::MouseState::None);
        for (int i = 0; i < 16; ++i)
            c.turnPicture(true);
        QCOMPARE(c.elementAngle(), 0.0);
        QCOMPARE(c.mouseState(), interfaces::CanvasRoom::MouseState::None);
    }
};

QTEST_MAIN(TestTurn)
#include "tst_turn.moc"
