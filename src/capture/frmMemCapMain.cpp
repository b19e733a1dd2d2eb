/*
 * A camera window that connects to capture device 0 when it loads, shows the preview in a
 * CaptureView, and hands the newest frame to the clipboard, to a dated JPEG in CamImages, or to
 * the TX screen. The window owns its CaptureDevice, either the one it is given or one it makes
 * itself. It wires three device signals in Form_Load, and Form_Unload cuts them, guarded by
 * unloaded_ so it does its work once. Each hand-off of a frame first runs takeFrame, which lends
 * the frame to the canvas work buffer; saving and both sends then read it back from there.
 */
#include "capture/frmMemCapMain.h"

#include "capture/CameraDialogs.h"
#include "capture/frmSelect.h"
#include "interfaces/CanvasRoom.h"
#include "interfaces/EngineRoom.h"
#include "interfaces/Facts.h"
#include "interfaces/Form.h"
#include "interfaces/ShellRoom.h"
#include "interfaces/StripsRoom.h"
#include "platform/runtime/AppFolder.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/Vb.h"
#include "platform/services/CaptureDevice.h"
#include "platform/services/Picbuf.h"
#include "platform/services/Ui.h"
#include "platform/widgets/CaptureView.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/Controls.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStatusBar>

#include <climits>

namespace capture {

namespace {

using interfaces::kTxHeight;
using interfaces::kTxWidth;
// The camera folder keeps the newest this many of the program's camera pictures.
constexpr int kCameraPictures = 35;
// The prefix is used both to name saved pictures and to pick which files pruning counts, so other
// files in the folder are left alone.
const QString kCameraPrefix = QStringLiteral("Camera");

} // namespace

// Gives the offset that centres inner within outer, rounding down in both signs: 320 and 100 give
// 110, while 320 and 641 give -161, where plain division would give -160.
int centredOffset(int outer, int inner)
{
    const int difference = outer - inner;
    return difference >= 0 ? difference / 2 : -((-difference + 1) / 2);
}

// With no device given, the other constructor makes a default one.
frmMemCapMain::frmMemCapMain(interfaces::Form& form) : frmMemCapMain(form, nullptr) {}

frmMemCapMain::frmMemCapMain(interfaces::Form& form, std::unique_ptr<platform::CaptureDevice> device)
    : QMainWindow(nullptr, Qt::Window), form_(form), device_(std::move(device))
{
    setObjectName(QStringLiteral("frmMemCapMain"));
    setWindowTitle(QStringLiteral("Camera Controller"));
    // Closing this window never ends the application, even when it is the last one visible.
    setAttribute(Qt::WA_QuitOnClose, false);
    // After this, device_ is never null; the rest of the class dereferences it without checks.
    if (!device_)
        device_ = std::make_unique<platform::CaptureDevice>();
    buildMenus();
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(bar);
    resize(480, 400);
    // Form_Load runs last because it uses the menu items and the central widget made above.
    Form_Load();
}

// Form_Unload's guard keeps a close followed by destruction from disconnecting the device twice.
frmMemCapMain::~frmMemCapMain() { Form_Unload(); }

void frmMemCapMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    // The menu's own action carries offered, so a menu built with false is greyed as a whole,
    // whatever its items say.
    auto menu = [&](const char* name, const QString& caption, bool offered) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setEnabled(offered);
        return m;
    };
    auto item = [&](QWidget* owner, const char* name, const QString& caption, bool offered, char shortcut,
                    void (frmMemCapMain::*handler)()) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(offered);
        // The letter becomes Ctrl plus that key; for example, 'F' gives Ctrl+F.
        if (shortcut)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(shortcut)));
        owner->addAction(action);
        // The three checkable items pass no handler here; theirs are connected after the
        // mark-restoring lambdas below.
        if (handler)
            connect(action, &QAction::triggered, this, handler);
        return action;
    };

    mnuFile = menu("mnuFile", QStringLiteral("&File"), false);
    mnuAllocate = item(mnuFile, "mnuAllocate", QStringLiteral("&Allocate swap file for capture"), false, 0,
                       &frmMemCapMain::mnuAllocate_Click);
    savetoRxPictures = item(mnuFile, "savetoRxPictures", QStringLiteral("&Save Frame to \"CamImages\" Directory"),
                            true, 0, &frmMemCapMain::savetoRxPictures_Click);
    mnuExit = item(mnuFile, "mnuExit", QStringLiteral("E&xit"), true, 0, &frmMemCapMain::mnuExit_Click);

    mnuEdit = menu("mnuEdit", QStringLiteral("&Edit"), false);
    mnuCopy = item(mnuEdit, "mnuCopy", QStringLiteral("&Copy to clipboard"), true, 0, &frmMemCapMain::mnuCopy_Click);
    sendToTxScreen = item(mnuEdit, "sendToTxScreen", QStringLiteral("&Send to TX Screen actual size"), true, 0,
                          &frmMemCapMain::sendToTxScreen_Click);
    sendToTxScreenFull = item(mnuEdit, "sendToTxScreenFull", QStringLiteral("&Send to TX Screen Full"), true, 0,
                              &frmMemCapMain::sendToTxScreenFull_Click);

    mnuControl = menu("mnuControl", QStringLiteral("&Setup"), true);
    mnuStart = item(mnuControl, "mnuStart", QStringLiteral("&Start Making AVI file"), false, 0,
                    &frmMemCapMain::mnuStart_Click);
    mnuDisplay = item(mnuControl, "mnuDisplay", QStringLiteral("&Show Video Display dialog (if driver selected)"),
                      false, 0, &frmMemCapMain::mnuDisplay_Click);
    mnuFormat = item(mnuControl, "mnuFormat", QStringLiteral("&Format"), true, 'F', &frmMemCapMain::mnuFormat_Click);
    mnuSource = item(mnuControl, "mnuSource", QStringLiteral("S&ource"), true, 0, &frmMemCapMain::mnuSource_Click);
    mnuCompression = item(mnuControl, "mnuCompression", QStringLiteral("Co&mpression"), false, 0,
                          &frmMemCapMain::mnuCompression_Click);
    mnuLine1 = mnuControl->addSeparator();
    mnuLine1->setObjectName(QStringLiteral("mnuLine1"));
    mnuSelect = item(mnuControl, "mnuSelect", QStringLiteral("&Select Driver"), false, 'S',
                     &frmMemCapMain::mnuSelect_Click);
    mnuScale = item(mnuControl, "mnuScale", QStringLiteral("Sc&ale"), true, 'A', nullptr);
    mnuPreview = item(mnuControl, "mnuPreview", QStringLiteral("&Preview"), true, 'P', nullptr);
    mnuAlwaysVisible = item(mnuControl, "mnuAlwaysVisible", QStringLiteral("Al&ways Visible"), false, 'W', nullptr);
    // A checkable item flips its mark before it reports the choice; the handlers toggle
    // the mark themselves, as the design has it, so the flip is undone first.
    for (QAction* action : {mnuScale, mnuPreview, mnuAlwaysVisible}) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [action] { action->setChecked(!action->isChecked()); });
    }
    // Qt calls slots in the order they were connected, so each handler runs after its mark has
    // been put back and sees the old state.
    connect(mnuScale, &QAction::triggered, this, &frmMemCapMain::mnuScale_Click);
    connect(mnuPreview, &QAction::triggered, this, &frmMemCapMain::mnuPreview_Click);
    connect(mnuAlwaysVisible, &QAction::triggered, this, &frmMemCapMain::mnuAlwaysVisible_Click);
    // These starting marks match Form_Load, which turns scale and preview on.
    mnuScale->setChecked(true);
    mnuPreview->setChecked(true);

    // These two actions sit on the menu bar itself and reach the same handlers as the File and
    // Edit items.
    grab = new QAction(QStringLiteral("&Grab to file"), this);
    grab->setObjectName(QStringLiteral("grab"));
    bar->addAction(grab);
    connect(grab, &QAction::triggered, this, &frmMemCapMain::savetoRxPictures_Click);
    grabtoscreen = new QAction(QStringLiteral("&Grab to Screen"), this);
    grabtoscreen->setObjectName(QStringLiteral("grabtoscreen"));
    bar->addAction(grabtoscreen);
    connect(grabtoscreen, &QAction::triggered, this, &frmMemCapMain::sendToTxScreenFull_Click);
}

// ---------------------------------------------------------------- load and unload

void frmMemCapMain::Form_Load()
{
    platform::StepRunner steps(QStringLiteral("frmMemCapMain.Form_Load"));
    QString name, version;
    steps.step(QStringLiteral("driver description"), [&] { device_->driverDescription(0, name, version); });
    captureWindow = new platform::CaptureView(centralWidget());
    captureWindow->setCaption(name);
    captureWindow->setSizingFrame(true);
    connect(device_.get(), &platform::CaptureDevice::errorOccurred, this, &frmMemCapMain::CaptureErrorCallback);
    // Frames go from the device straight to the view, without passing through this window.
    connect(device_.get(), &platform::CaptureDevice::previewFrame, captureWindow, &platform::CaptureView::setFrame);
    connect(device_.get(), &platform::CaptureDevice::imageSizeChanged, this, &frmMemCapMain::ResizeCaptureWindow);

    bool connected = false;
    steps.step(QStringLiteral("connect"), [&] { connected = device_->driverConnect(0); });
    // Without a connection, caps, scale and preview are never set, and the view keeps its first
    // size.
    if (!connected) {
        // The view stays 160 x 120 without preview; the operator reads why.
        ShowCaptureStatus(noCameraText());
        return;
    }
    steps.step(QStringLiteral("caps"), [&] {
        // When the driver reports no caps, the three dialog items keep the state they were built
        // with.
        if (const auto caps = device_->driverCaps()) {
            if (!caps->hasDlgVideoSource)
                mnuSource->setEnabled(false);
            if (!caps->hasDlgVideoFormat)
                mnuFormat->setEnabled(false);
            if (!caps->hasDlgVideoDisplay)
                mnuDisplay->setEnabled(false);
        }
    });
    device_->setScale(true);
    captureWindow->setScale(true);
    device_->setPreviewRate(66);
    device_->setPreview(true);
    // Sizes the view to the image size the device reports now; later changes arrive through
    // imageSizeChanged.
    ResizeCaptureWindow();
}

void frmMemCapMain::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    // The device's reports in the order the window took them, then the device itself.
    disconnect(device_.get(), &platform::CaptureDevice::errorOccurred, this, nullptr);
    disconnect(device_.get(), &platform::CaptureDevice::previewFrame, nullptr, nullptr);
    disconnect(device_.get(), &platform::CaptureDevice::imageSizeChanged, this, nullptr);
    // The recording is stopped and the preview turned off before the driver is disconnected.
    device_->stopRecording();
    device_->setPreview(false);
    device_->driverDisconnect();
}

void frmMemCapMain::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The window goes with its unload; the next "Camera" loads a new one.
    form_.unloadFrmMemCapMain();
}

void frmMemCapMain::keyPressEvent(QKeyEvent* event)
{
    // Escape ends a recording, as the capture's own stop key.
    if (event->key() == Qt::Key_Escape && device_->recording()) {
        device_->stopRecording();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---------------------------------------------------------------- status and size

QString frmMemCapMain::noCameraText() { return QStringLiteral("No camera was found."); }
// Shown when a camera is connected but has no frame yet.
QString frmMemCapMain::noFrameText() { return QStringLiteral("The camera has delivered no picture yet."); }

QString frmMemCapMain::statusText() const { return statusBar()->currentMessage(); }

QString frmMemCapMain::noPictureText() const
{
    // Tells the operator which of the two cases left the frame empty.
    return device_->isConnected() ? noFrameText() : noCameraText();
}

bool frmMemCapMain::event(QEvent* event)
{
    // The status bar holds the capture's status alone: a menu's (empty) tip would wipe it.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

// The number is not used; only the text reaches the status bar.
void frmMemCapMain::ShowCaptureStatus(const QString& text, int) { statusBar()->showMessage(text); }

void frmMemCapMain::CaptureStatusCallback(int number, const QString& text)
{
    // A report numbered 0 leaves the status bar as it is.
    if (number == 0)
        return;
    ShowCaptureStatus(text, number);
}

void frmMemCapMain::CaptureErrorCallback(int number, const QString& text)
{
    if (number == 0)
        return;
    ShowCaptureStatus(text, number);
}

void frmMemCapMain::ResizeCaptureWindow()
{
    // There is nothing to size before Form_Load has made the view, or while the device reports no
    // image size.
    if (!captureWindow)
        return;
    const auto size = device_->imageSize();
    if (!size)
        return;
    captureWindow->resize(platform::CaptureView::sizeFor(*size));
}

// ---------------------------------------------------------------- menu items

// Nothing to preallocate: the recording writes its file as it goes.
void frmMemCapMain::mnuAllocate_Click() {}

void frmMemCapMain::mnuExit_Click() { close(); }

void frmMemCapMain::mnuCopy_Click()
{
    const QImage frame = device_->latestFrame();
    if (frame.isNull()) {
        ShowCaptureStatus(noPictureText());
        return;
    }
    QApplication::clipboard()->setImage(frame);
}

void frmMemCapMain::mnuStart_Click()
{
    // The operator confirms the start; Escape ends the recording.
    const int answer = form_.ui().msgBox(
        QStringLiteral("Record the camera's video into \"myvideo.avi\"? Press Escape to stop."),
        platform::vbYesNo + platform::vbQuestion, QStringLiteral("Camera Controller"));
    if (answer != platform::vbYes)
        return;
    // The file goes to the application folder; a refused start is only reported in the status bar.
    if (!device_->startRecording(platform::appPath(QStringLiteral("myvideo.avi"))))
        ShowCaptureStatus(QStringLiteral("The video cannot be recorded."));
}

// The display and compression settings have no counterpart: their items stay off.
void frmMemCapMain::mnuDisplay_Click() {}
void frmMemCapMain::mnuCompression_Click() {}

void frmMemCapMain::mnuFormat_Click()
{
    chooseCameraFormat(*device_, this);
    // A new format can change the image size, so the view is resized afterwards.
    ResizeCaptureWindow();
}

void frmMemCapMain::mnuSource_Click()
{
    // A device without a QCamera shows no source dialog.
    if (QCamera* camera = device_->camera())
        showCameraSource(*camera, this);
}

void frmMemCapMain::mnuSelect_Click()
{
    frmSelect chooser(*this);
    chooser.exec();
    // Only the no-camera message is cleared after a good choice; any other status stays.
    if (device_->isConnected() && statusText() == noCameraText())
        statusBar()->clearMessage();
}

void frmMemCapMain::mnuScale_Click()
{
    // The mark was put back before this runs, so on is the flipped old state; for example, scale
    // on gives on = false. The sizing frame follows scale.
    const bool on = !mnuScale->isChecked();
    mnuScale->setChecked(on);
    device_->setScale(on);
    captureWindow->setScale(on);
    captureWindow->setSizingFrame(on);
    ResizeCaptureWindow();
}

void frmMemCapMain::mnuPreview_Click()
{
    // Without a camera the status goes on saying so.
    if (device_->isConnected())
        statusBar()->clearMessage();
    else
        ShowCaptureStatus(noCameraText());
    const bool on = !mnuPreview->isChecked();
    mnuPreview->setChecked(on);
    device_->setPreview(on);
}

// This handler changes only the mark.
void frmMemCapMain::mnuAlwaysVisible_Click() { mnuAlwaysVisible->setChecked(!mnuAlwaysVisible->isChecked()); }

// ---------------------------------------------------------------- the frame hand-off

bool frmMemCapMain::takeFrame()
{
    const QImage frame = device_->latestFrame();
    if (frame.isNull()) {
        ShowCaptureStatus(noPictureText());
        return false;
    }
    // The frame is lent to the canvas work buffer, and the callers read it back through
    // workBufferPicture.
    form_.canvas().lendWorkBuffer(frame);
    return true;
}

void frmMemCapMain::savetoRxPictures_Click()
{
    interfaces::Form& f = form_;
    if (!takeFrame())
        return;
    platform::StepRunner steps(QStringLiteral("savetoRxPictures_Click"));
    const QString folder = platform::appPath(QStringLiteral("CamImages"));
    QString name;
    try {
        // saveDatedJpeg returns the file name inside folder, which is needed both for the strip's
        // path and for the prune.
        name = f.engine().saveDatedJpeg(f.canvas().workBufferPicture(), folder, kCameraPrefix, f.engine().jpegWriteQuality());
    } catch (const std::exception& e) {
        // Nothing was written: nothing is pruned and the strip stays as it is.
        ShowCaptureStatus(QStringLiteral("The camera picture could not be saved: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    const QString path = QDir(folder).filePath(name);
    // Only the program's camera pictures count and go, the oldest first, and only now
    // that the new one is on disk.
    steps.step(QStringLiteral("cap"), [&] {
        f.engine().pruneDatedFolder(folder, kCameraPictures, INT_MAX, name, kCameraPrefix);
    });
    auto& strips = f.strips();
    // The strip moves only when the Camera category is shown on its first page.
    if (strips.category() == interfaces::StripsRoom::Category::Camera && strips.onFirstPage())
        steps.step(QStringLiteral("strip"), [&] { strips.shiftStripSlots(f.canvas().workBufferPicture(), path); });
}

void frmMemCapMain::sendToTxScreen_Click()
{
    if (!takeFrame())
        return;
    const QImage frame = form_.canvas().workBufferPicture();
    // At actual size, the frame is centred and may overflow; if the TX picture were 320 wide, a
    // 640-wide frame would start at x = -160 and lose 160 pixels on each side.
    frameToTxScreen(true, centredOffset(int(kTxWidth), frame.width()), centredOffset(int(kTxHeight), frame.height()),
                    frame.width(), frame.height());
}

void frmMemCapMain::sendToTxScreenFull_Click()
{
    if (!takeFrame())
        return;
    // The full send stretches the frame over the whole picture, so no fill is needed first.
    frameToTxScreen(false, 0, 0, kTxWidth, kTxHeight);
}

void frmMemCapMain::frameToTxScreen(bool black, double x, double y, double width, double height)
{
    interfaces::Form& f = form_;
    platform::StepRunner steps(QStringLiteral("camera frame to TX screen"));
    // The picture before the frame, for the take-back; the frame becomes the clean TX
    // picture, so the next Undo or text preview keeps it.
    auto& canvas = f.canvas();
    steps.step(QStringLiteral("Image13"), [&] { canvas.keepTakeBackCopy(); });
    canvas.drawOnTxScreen([&](platform::PictureBox& tx) {
        if (black)
            steps.step(QStringLiteral("black"), [&] {
                // The whole picture is filled first, so the border a smaller frame leaves shows
                // the fill and not the old picture.
                tx.Line(0, 0, kTxWidth, kTxHeight, 0, platform::PictureBox::LineKind::FilledBox);
            });
        steps.step(QStringLiteral("frame"), [&] { tx.PaintPicture(canvas.workBufferPicture(), x, y, width, height); });
    });
    steps.step(QStringLiteral("commit"), [&] { canvas.commitTxScreen(); });
    steps.step(QStringLiteral("Image6"), [&] { canvas.keepCommittedAsClean(); });
    // The TX tab is brought forward so the operator sees the new picture.
    steps.step(QStringLiteral("TX tab"), [&] { f.shell().showTab(interfaces::ShellRoom::Tab::Tx); });
}

} // namespace capture
