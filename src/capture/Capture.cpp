/*
 * Brings pictures onto the TX screen from outside: the camera window, the choice of a scanner, and
 * a scan painted into the TX picture. The scanner's device name is the only state kept between
 * clicks. selectsource_Click sets it, and acquire_Click reads it, taking the first device found
 * when it is empty. A good scan goes through the canvas in a fixed order: take-back copy,
 * stretched paint, commit, changed copy, and last the new clean picture, each run as a named
 * StepRunner step.
 */
#include "capture/Capture.h"

#include "capture/frmMemCapMain.h"
#include "interfaces/CanvasRoom.h"
#include "interfaces/Facts.h"
#include "interfaces/Form.h"
#include "interfaces/ShellRoom.h"
#include "interfaces/TextRoom.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/StepRunner.h"
#include "platform/services/Scanner.h"
#include "platform/services/Ui.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"

#include <QProgressDialog>

namespace capture {

namespace {

using interfaces::kTxHeight;
using interfaces::kTxWidth;

} // namespace

// The form is held by reference, so it must outlive this object.
Capture::Capture(interfaces::Form& form) : QObject(nullptr), form_(form) {}

// The camera and the player are never open together; a second "Camera" only brings the
// window on top.
void Capture::camera_Click()
{
    interfaces::Form& f = form_;
    // The player is closed only when it is loaded and showing; a loaded but hidden player is left
    // as it is.
    if (QWidget* player = f.loaded(interfaces::Form::Window::Multimedia); player && player->isVisible())
        player->close();
    frmMemCapMain& window = f.frmMemCapMain();
    f.shell().keepOnTop(window);
    window.show();
    window.raise();
    window.activateWindow();
}

void Capture::selectsource_Click()
{
    QList<platform::ScannerDevice> found;
    try {
        found = platform::Scanner::devices();
    } catch (const platform::ScanError&) {
        // SANE itself cannot start: the chooser shows no source.
    }
    QStringList items;
    int current = -1;
    for (const platform::ScannerDevice& device : found) {
        // current stays -1 when no device found matches the stored name, for example after the
        // stored scanner went away.
        if (device.name == scannerSource_)
            current = int(items.size());
        // items and found stay index-aligned, which is what lets the chosen row pick its device
        // from found below.
        items.append(QStringLiteral("%1 %2 (%3)").arg(device.vendor, device.model, device.name));
    }
    const QString prompt = items.isEmpty() ? QStringLiteral("No scanner was found.") : QStringLiteral("Scan from:");
    const std::optional<int> chosen = form_.ui().chooseItem(QStringLiteral("Select Source"), prompt, items, current);
    // When chooseItem gives no value, the stored source is kept as it was.
    if (chosen)
        scannerSource_ = found.at(*chosen).name;
}

void Capture::acquire_Click()
{
    interfaces::Form& f = form_;
    // The progress dialog lets events run: a second Acquire meanwhile is not a second scan.
    if (acquiring_)
        return;
    acquiring_ = true;
    auto& canvas = f.canvas();
    platform::StepRunner steps(QStringLiteral("acquire_Click"));
    steps.step(QStringLiteral("end the tool"), [&] { canvas.endCurrentTool(); });
    QImage scanned;
    try {
        QString device = scannerSource_;
        // An empty source means the first device found; with none, the throw below ends up as an
        // empty scan.
        if (device.isEmpty()) {
            const QList<platform::ScannerDevice> found = platform::Scanner::devices();
            if (found.isEmpty())
                throw platform::ScanError(0, QStringLiteral("No scanner was found."));
            device = found.first().name;
        }
        platform::Scanner scanner(device);
        // Colour mode is set only when the device offers it; otherwise the device's own mode
        // stays.
        if (scanner.choices(QStringLiteral("mode")).contains(QStringLiteral("Color")))
            scanner.setOption(QStringLiteral("mode"), QStringLiteral("Color"));
        QProgressDialog progress(QStringLiteral("Scanning..."), QStringLiteral("Cancel"), 0, 100, &f.widget());
        progress.setObjectName(QStringLiteral("scanProgress"));
        progress.setWindowTitle(QStringLiteral("Twain Acquire"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        // Without auto-reset and auto-close, reaching 100 neither hides nor resets the dialog
        // while the scan still runs.
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        progress.setValue(0);
        scanned = scanner.scan([&](int, qint64 done, qint64 total) {
            // A height not known shows the busy bar.
            if (total > 0) {
                progress.setMaximum(100);
                // For example, 300 of 1200 done gives 25; the product is formed in qint64 before
                // the division.
                progress.setValue(int(done * 100 / total));
            } else {
                progress.setMaximum(0);
            }
            platform::doEvents();
            // Cancel turns the callback's answer to false, which ends the scan with a null
            // picture.
            return !progress.wasCanceled();
        });
    } catch (const std::exception&) {
        // A failure thrown as a std::exception counts the same as an empty scan.
        scanned = QImage();
    }
    if (scanned.isNull()) {
        // Any failure, no scanner, an empty picture or Cancel: the clean TX picture back,
        // without a word.
        steps.step(QStringLiteral("Image6"), [&] { canvas.restoreCleanPicture(); });
        f.text().focusTextBox();
        // acquiring_ is cleared on this return and on the one below, so the next Acquire can scan
        // again.
        acquiring_ = false;
        return;
    }
    steps.step(QStringLiteral("Image13"), [&] { canvas.keepTakeBackCopy(); });
    canvas.drawOnTxScreen([&](platform::PictureBox& tx) {
        // The scan is stretched to kTxWidth by kTxHeight whatever its own size.
        steps.step(QStringLiteral("scan"), [&] { tx.PaintPicture(scanned, 0, 0, kTxWidth, kTxHeight); });
    });
    steps.step(QStringLiteral("commit"), [&] { canvas.commitTxScreen(); });
    steps.step(QStringLiteral("Image14"), [&] { canvas.keepChangedCopy(); });
    // The clean copy comes last, after the commit, so the next Undo or text preview keeps the
    // scan.
    steps.step(QStringLiteral("Image6"), [&] { canvas.keepCommittedAsClean(); });
    f.text().focusTextBox();
    acquiring_ = false;
}

} // namespace capture
