// Turning the element on a started window: the pending text's angle and its refusals,
// the picture turned through the canvas when no text is pending, and the rotate buttons
// with their one deferred redraw.
#include <QSignalSpy>

#include "TextStation.h"
#include "TestPictures.h"

using namespace texttest;
using testsupport::asymmetric;

namespace {

constexpr double kPi = 3.14159265359;

} // namespace

class TestRotate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { REQUIRE_FACE(); }

    void textTurnsTenDegreesUpToTheLimit()
    {
        Station s;
        auto& f = s.form();
        auto& t = f.text();
        prepare(s, QStringLiteral("TURN"), 200, 200);
        t.drawText();
        const QRect flat = inkBounds(screen(s), kBlack);
        QList<double> angles;
        for (int i = 0; i < 10; ++i) {
            t.rotateclockwise();
            angles << t.textRotation();
        }
        QCOMPARE(angles, (QList<double>{-100, -200, -300, -400, -500, -600, -700, -800, -900, -900}));
        // Turned a quarter clockwise the line stands upright.
        const QRect upright = inkBounds(screen(s), kBlack);
        QVERIFY2(upright.height() > upright.width() && flat.width() > flat.height(), "the text is drawn turned");
        t.rotateanticlockwise();
        QCOMPARE(t.textRotation(), -800.0);
        for (int i = 0; i < 20; ++i)
            t.rotateanticlockwise();
        QCOMPARE(t.textRotation(), 900.0);
    }

    void refusals()
    {
        Station s;
        auto& f = s.form();
        auto& t = f.text();
        auto& ui = s.fixture().ui();
        prepare(s, QStringLiteral("TURN"), 200, 200);
        // BkGnd: nothing at all.
        f.Check16->setValue(1);
        t.rotateclockwise();
        t.rotateanticlockwise();
        QCOMPARE(t.textRotation(), 0.0);
        QVERIFY(ui.calls().isEmpty());
        f.Check16->setValue(0);

        platform::setBackColor(f.Label31, canvas::kPendingColor);
        ui.answerMsgBox(platform::vbOK);
        t.rotateclockwise();
        QVERIFY(!ui.messages().isEmpty());
        QCOMPARE(ui.messages().last(), QStringLiteral("Cannot rotate vertical text"));
        platform::setBackColor(f.Label31, canvas::kToolOffColor);
        f.Combo3->setText(QStringLiteral("Graduated Text"));
        ui.answerMsgBox(platform::vbOK);
        t.rotateanticlockwise();
        QVERIFY(!ui.messages().isEmpty());
        QCOMPARE(ui.messages().last(), QStringLiteral("Cannot rotate graduated or striped text"));
        QCOMPARE(t.textRotation(), 0.0);
    }

    // With no text pending the turn buttons ask the canvas to turn the picture (its own
    // tests hold the turn itself).
    void buttonsTurnThePictureWithNoTextPending()
    {
        Station s;
        auto [f, c] = s.formAndCanvas();
        auto& t = f.text();
        const QImage picture = asymmetric(640, 512);
        f.Image6->setPicture(picture);
        platform::setBackColor(f.Command47, platform::vbButtonFace);
        t.rotateclockwise();
        QCOMPARE(c.mouseState(), interfaces::CanvasRoom::MouseState::TurnedClockwise);
        QCOMPARE(c.elementAngle(), kPi / 8);
        QVERIFY(rgb32(f.Picture1->Picture()) != picture);
        t.rotateanticlockwise();
        QCOMPARE(c.mouseState(), interfaces::CanvasRoom::MouseState::TurnedAnticlockwise);
        QCOMPARE(c.elementAngle(), 0.0);
    }

    // Pic in Pic, smooth: three clockwise presses turn the element 30; mirrored once the
    // other way; mirrored both ways as unmirrored. The anticlockwise button the opposite.
    void overlayButtons()
    {
        Station s;
        auto [f, c] = s.formAndCanvas();
        f.Image6->setPicture(asymmetric(640, 512));
        f.Option7->setValue(true);
        platform::setBackColor(f.Command47, canvas::kPendingColor);
        c.setOverlayWidth(200);
        c.setElementX(100);
        c.setElementY(100);
        const struct {
            int32_t flags;
            double turned;
        } cases[] = {{2, 30}, {2 | 0x40000, -30}, {2 | 0x40000 | 0x80000, 30}};
        for (const auto& k : cases) {
            for (auto* button : {f.Command44, f.Command46}) {
                c.setRotateFlags(k.flags);
                c.setElementAngle(0);
                for (int i = 0; i < 3; ++i) {
                    emit button->MouseDown(1, 0, 2, 2);
                    emit button->MouseUp(1, 0, 2, 2);
                }
                QCOMPARE(c.elementAngle(), button == f.Command44 ? k.turned : -k.turned);
                QCOMPARE(f.MousePointer(), 0);
                QVERIFY(!f.Timer2->enabled());
            }
        }
        // The render is drawn at each press: the screen differs from the clean picture.
        QVERIFY(rgb32(f.Picture1->screenImage()) != rgb32(f.Picture1->Picture()));
        // A press under the hourglass (a render under way) does nothing.
        f.setMousePointer(11);
        emit f.Command44->MouseDown(1, 0, 2, 2);
        QCOMPARE(c.elementAngle(), -30.0);
        f.setMousePointer(0);
        // Draw mode: nothing.
        f.Option8->setValue(true);
        c.setElementAngle(5);
        emit f.Command44->MouseDown(1, 0, 2, 2);
        QCOMPARE(c.elementAngle(), 5.0);
    }

    // Release, press again within 0.3 s, release: Timer2 ticks once, 500 ms after the last
    // release, and its redraw switches it off.
    void oneRedrawAfterTheLastRelease()
    {
        Station s;
        auto& f = s.form();
        prepare(s, QStringLiteral("TURN"), 200, 200);
        QSignalSpy ticks(f.Timer2, &platform::VbTimer::Timer);
        emit f.Command44->MouseDown(1, 0, 2, 2);
        QVERIFY(!f.Timer2->enabled());
        QVERIFY(s.canvas().buttonRepeating());
        emit f.Command44->MouseUp(1, 0, 2, 2);
        QVERIFY(f.Timer2->enabled());
        s.clock().advance(300);
        emit f.Command46->MouseDown(1, 0, 2, 2);
        QVERIFY(!f.Timer2->enabled());
        emit f.Command46->MouseUp(1, 0, 2, 2);
        s.clock().advance(499);
        QCOMPARE(ticks.count(), 0);
        s.clock().advance(400);
        QCOMPARE(ticks.count(), 1);
        QVERIFY(!f.Timer2->enabled());
        QCOMPARE(f.text().textRotation(), 0.0);
    }
};

QTEST_MAIN(TestRotate)
#include "tst_rotate.moc"
