// Pictures through the system clipboard: "Copy TX Image" and "Copy RX Image" put the TX
// or the received picture on it, "Paste" brings its picture onto the TX screen (the whole
// picture, or the pending overlay or picture-in-picture element), and "RX>TX" chains
// Copy RX Image and Paste.

#include "intake/Intake.h"

#include "interfaces/CanvasRoom.h"
#include "interfaces/EngineRoom.h"
#include "interfaces/Facts.h"
#include "interfaces/Form.h"
#include "interfaces/TextRoom.h"
#include "interfaces/ShellRoom.h"
#include "platform/drawing/Colors.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/Vb.h"
#include "platform/services/Engine.h"
#include "platform/services/Ui.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/PictureBox.h"

#include <QClipboard>
#include <QGuiApplication>

namespace intake {

namespace {

using interfaces::kTxHeight;
using interfaces::kTxWidth;

QClipboard* clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

// The committed TX picture: an element waiting for SET is dropped from the screen first.
void Intake::copye_Click()
{
    interfaces::Form& f = form_;
    platform::StepRunner steps(QStringLiteral("copye_Click"));
    f.canvas().markNothingPending();
    f.canvas().drawOnTxScreen([&](platform::PictureBox& tx) {
        QClipboard* board = clipboard();
        steps.step(QStringLiteral("clear"), [&] {
            if (board)
                board->clear();
        });
        tx.Cls();
        steps.step(QStringLiteral("put"), [&] {
            if (board)
                board->setImage(tx.Image());
        });
    });
    f.text().focusTextBox();
}

// The mode's area of the received picture, stretched to 640 x 512, put on the clipboard by
// the engine through a buffer of its own that is freed again.
void Intake::copyrx_Click()
{
    interfaces::Form& f = form_;
    auto& e = f.engine();
    const platform::Engine& engine = e.binding();
    platform::StepRunner steps(QStringLiteral("copyrx_Click"));
    const int32_t dst[4] = {0, 0, int32_t(kTxWidth), int32_t(kTxHeight)};
    const QSize mode = e.modePictureSize();
    const int32_t src[4] = {0, 0, mode.width(), mode.height()};
    int32_t dib = 0;
    steps.step(QStringLiteral("mmsCreateDIB"), [&] { dib = engine.mmsCreateDIB(int32_t(kTxWidth), int32_t(kTxHeight)); });
    steps.step(QStringLiteral("mmsDrawDIBbmp"),
               [&] { engine.mmsDrawDIBbmp(dib, dst, VRR_DIB_AS_BITMAP(e.receivedPictureDib()), src, 4); });
    steps.step(QStringLiteral("mmsCopyDIB"), [&] { engine.mmsCopyDIB(dib); });
    if (dib != 0)
        steps.step(QStringLiteral("mmsDeleteDIB"), [&] { engine.mmsDeleteDIB(dib); });
}

// The clipboard is asked first: without a picture on it nothing changes, the overlay
// buffer included.
void Intake::Command22_Click()
{
    interfaces::Form& f = form_;
    auto& canvas = f.canvas();
    QImage pasted;
    if (QClipboard* board = clipboard())
        pasted = board->image();
    if (pasted.isNull()) {
        f.ui().msgBox(QStringLiteral("Nothing in Clipboard."), platform::vbOKOnly);
        f.text().focusTextBox();
        return;
    }
    platform::StepRunner steps(QStringLiteral("Command22_Click"));
    f.text().focusTextBox();
    canvas.setElementAngle(0);
    canvas.keepTakeBackCopy();

    // In Overlays and Pic in Pic the picture becomes the pending element.
    if (canvas.placingElements()) {
        canvas.takeInForPlacing(pasted, steps);
        return;
    }

    // The whole picture, stretched over the TX screen whatever its shape.
    // The screen held still while it changes, so that it never shows the pasted picture
    // at its own size.
    canvas.drawOnTxScreen([&](platform::PictureBox& tx) { tx.setUpdatesEnabled(false); });
    steps.step(QStringLiteral("picture"), [&] { canvas.setTxPicture(pasted); });
    canvas.drawOnTxScreen([&](platform::PictureBox& tx) {
        steps.step(QStringLiteral("stretch"), [&] {
            tx.PaintPicture(tx.Picture(), 0, 0, kTxWidth, kTxHeight);
            canvas.commitTxScreen();
        });
        tx.setUpdatesEnabled(true);
    });
    canvas.markNothingPending();
    canvas.keepScreenAsClean();
    f.shell().showTab(interfaces::ShellRoom::Tab::Tx);
}

void Intake::Command51_Click() { copyRxToTx(); }

// "RX>TX": the received picture through the clipboard onto the TX screen.
void Intake::copyRxToTx()
{
    copyrx_Click();
    Command22_Click();
    form_.shell().showTab(interfaces::ShellRoom::Tab::Tx);
}

} // namespace intake
