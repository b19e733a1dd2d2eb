// The picture browser: the panel Frame2 that "Load Pic" opens and closes, its drive,
// folder and file lists, the four-thumbnail pages with their type filters, the fit
// modes, the quick directories Dir 1 to Dir 8, and the drops that save a picture into
// the browser's folder.
//
// No handler here lets window events run in the middle of its work: a press that came
// in between would start another page, or another fit, half way through this one.

#include "intake/Intake.h"

#include "intake/Fitting.h"
#include "intake/PictureFiles.h"
#include "interfaces/CanvasRoom.h"
#include "interfaces/DragSource.h"
#include "interfaces/Facts.h"
#include "interfaces/Form.h"
#include "interfaces/QsoRoom.h"
#include "interfaces/ShellRoom.h"
#include "interfaces/StripsRoom.h"
#include "interfaces/TextRoom.h"
#include "platform/drawing/Colors.h"
#include "platform/runtime/AppFolder.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/StepValues.h"
#include "platform/runtime/Twips.h"
#include "platform/runtime/Vb.h"
#include "platform/services/Picbuf.h"
#include "platform/services/Ui.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DragManager.h"
#include "platform/widgets/FileLists.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"

#include <QFileInfo>
#include <QGroupBox>

#include <cmath>

namespace intake {

namespace {

// Where a file stands in the list (-1: not listed, e.g. a name the list's pattern leaves out).
int listedAt(const platform::FileListBox& list, const QString& path)
{
    const QFileInfo file(path);
    if (QFileInfo(file.absolutePath()) != QFileInfo(list.Path()))
        return -1;
    for (int i = 0; i < list.ListCount(); ++i)
        if (list.List(i) == file.fileName())
            return i;
    return -1;
}

using interfaces::kStateOn;
using interfaces::kStateOff;
using interfaces::kTxHeight;
using interfaces::kTxWidth;

constexpr int HourglassPointer = 11;

// The quickDirs element of button n: Dir 7 and Dir 8 keep theirs in 9 and 10.
constexpr int QuickDirElement[9] = {0, 1, 2, 3, 4, 5, 6, 9, 10};

const QString kAllFilesPattern =
    QStringLiteral("*.bmp;*.jpg;*.gif;*.dib;*.pcx;*.png;*tga;*.tif;*.wmf;*.emf;*.ico;*.rle");

QString filterPattern(int code)
{
    switch (code) {
    case 0: return kAllFilesPattern;
    case 15: return QStringLiteral("*.bmp");
    case 16: return QStringLiteral("*.gif");
    case 18: return QStringLiteral("*.jpg");
    case 19: return QStringLiteral("*.pcx");
    case 20: return QStringLiteral("*.png");
    case 21: return QStringLiteral("*.tga");
    case 22: return QStringLiteral("*.tif");
    case 43: return QStringLiteral("*.exe;*.dll");
    default: return QString();
    }
}

void setBold(QWidget* w, bool on)
{
    QFont font = w->font();
    font.setBold(on);
    w->setFont(font);
}

// A value the settings file carried, as a 16-bit whole number (empty is 0).
int settingNumber(const QVariant& value)
{
    return platform::CInt(platform::steps::number(value));
}

// Where the operator is told why a drop could not be saved.
void tell(platform::Ui& ui, const std::exception& e)
{
    ui.msgBox(QString::fromStdString(e.what()), platform::vbExclamation);
}

} // namespace

// ---------------------------------------------------------------- the panel

bool Intake::browserOpen() const { return c_.Command20->text() == QLatin1String("Exit Pic"); }
bool Intake::browserPanelShown() const { return !c_.Frame2->isHidden(); }
bool Intake::cropsBrowserDrops() const
{
    return interfaces::isOn(c_.Command20) && interfaces::isOn(c_.Label17);
}

void Intake::Command20_Click() { toggleBrowser(); }

void Intake::toggleBrowser()
{
    interfaces::Form& form = form_;
    if (!c_.Frame9->isHidden()) {
        form.text().focusTextBox();
        return;
    }
    platform::StepRunner steps(QStringLiteral("Command20_Click"));
    steps.stepIf(QStringLiteral("message pane"), [&] { return form.text().messagePaneButtonLit(); },
                 [&] { form.text().toggleMessagePane(); });
    form.qso().closeHeaderBoxOffers(steps);

    if (c_.Command20->text() == QLatin1String("Load Pic")) {
        steps.step(QStringLiteral("button on"), [&] {
            setBold(c_.Command20, true);
            platform::setBackColor(c_.Command20, kStateOn);
            c_.Command20->setText(QStringLiteral("Exit Pic"));
        });
        steps.step(QStringLiteral("show panel"), [&] {
            c_.Frame2->move(form.shell().browserPanelPlace());
            c_.Frame2->show();
            c_.Frame2->raise();
        });
        steps.step(QStringLiteral("focus"), [&] { form.text().focusTextBox(); });
        // The first opening of a run brings the browser back to the quick directory in
        // use, at its page.
        if (c_.Command14->text().contains(u'*')) {
            steps.step(QStringLiteral("Dir 1"), [&] { c_.Command14->setText(QStringLiteral("Dir 1")); });
            steps.step(QStringLiteral("page"), [&] {
                const int n = settingNumber(currentQuickDir_);
                if (n < 0 || n > 8)
                    throw platform::VbError(9, QStringLiteral("Subscript out of range: quick directory %1").arg(n));
                c_.File1->setListIndex(settingNumber(quickDirPages_[n]));
            });
            steps.step(QStringLiteral("quick directory"), [&] {
                const int n = settingNumber(currentQuickDir_);
                if (n >= 1 && n <= 8)
                    quickDirClick(n);
            });
        }
        return;
    }
    steps.step(QStringLiteral("button off"), [&] {
        platform::setBackColor(c_.Command20, kStateOff);
        c_.Command20->setText(QStringLiteral("Load Pic"));
        setBold(c_.Command20, false);
    });
    steps.step(QStringLiteral("hide panel"), [&] { c_.Frame2->hide(); });
    steps.step(QStringLiteral("focus"), [&] { form.text().focusTextBox(); });
}

void Intake::Command34_Click()
{
    toggleBrowser();
}

void Intake::moveBrowserPanel(QPoint place) { c_.Frame2->move(place); }

QStringList Intake::listFolder(const QString& folder)
{
    platform::FileListBox& list = *c_.File2;
    list.setPath(folder);
    return list.filePaths();
}

QStringList Intake::listFolderAgain()
{
    platform::FileListBox& list = *c_.File2;
    list.Refresh();
    return list.filePaths();
}

QString Intake::browseToFolder(const QString& folder)
{
    try {
        c_.Dir1->setPath(folder);
    } catch (const std::exception&) {
        // A folder the list cannot show leaves it where it was.
    }
    return c_.Dir1->Path();
}

void Intake::Drive1_Change()
{
    interfaces::Form& form = form_;
    try {
        c_.Dir1->setDrive(c_.Drive1->Drive());
    } catch (const platform::VbError& e) {
        if (e.number() != platform::vbErrDeviceUnavailable) {
            form.ui().msgBox(QStringLiteral("Application error."), platform::vbExclamation);
            return;
        }
        form.ui().msgBox(QStringLiteral("Drive not ready. Please insert disk in drive."), platform::vbExclamation);
        platform::StepRunner(QStringLiteral("Drive1_Change")).step(QStringLiteral("drive back"), [&] {
            c_.Drive1->setDrive(c_.Dir1->Path());
        });
    } catch (const std::exception&) {
        form.ui().msgBox(QStringLiteral("Application error."), platform::vbExclamation);
    }
}

void Intake::Dir1_Change()
{
    interfaces::Form& form = form_;
    platform::StepRunner steps(QStringLiteral("Dir1_Change"));
    steps.step(QStringLiteral("File1"), [&] { c_.File1->setPath(c_.Dir1->Path()); });
    clearBrowserSlots();
    auto& canvas = form.canvas();
    const bool showPage = canvas.mouseState() == interfaces::CanvasRoom::MouseState::BrowserPageWaits;
    if (showPage) {
        canvas.setMouseState(interfaces::CanvasRoom::MouseState::None);
        steps.step(QStringLiteral("refresh"), [&] { c_.File1->Refresh(); });
    }
    // The new folder's first file is selected, so that " >>>> Next 4" (or a fit mode)
    // shows its first page; the first change after a quick directory placed the browser
    // shows it at once.
    selectFirstFile(steps, true);
    scratchIndex_ = c_.File1->ListIndex();
    if (showPage)
        Label13_Click();
}

void Intake::File1_MouseDown(int, int, double, double)
{
    iconIndex_ = 0;
    clearBrowserSlots();
}

// A release over the list leaves the text position alone: nothing in the browser uses
// it, and the element being placed stays where the operator put it.
void Intake::File1_MouseUp(int, int, double, double) {}

// Every press takes the focus anew (it goes back to Text1 at once), so pressing a file
// shows the page that begins at it.
void Intake::File1_GotFocus()
{
    Label13_Click();
    form_.text().focusTextBox();
}

void Intake::File1_LostFocus()
{
    form_.canvas().markNothingPending();
    form_.text().focusTextBox();
}

void Intake::selectFirstFile(platform::StepRunner& steps, bool always)
{
    platform::FileListBox& list = *c_.File1;
    steps.step(QStringLiteral("first file"), [&] {
        if (list.ListCount() > 0 && (always || list.ListIndex() < 0))
            list.setListIndex(0);
    });
}

void Intake::clearBrowserSlots()
{
    for (int slot = 1; slot <= interfaces::kBrowserSlots; ++slot)
        c_.thumbnail(slot)->setPicture(QImage());
}

QString Intake::browserSlotPath(int slot) const
{
    return slot >= 1 && slot <= 4 ? browserSlotPath_[slot] : QString();
}

QString Intake::quickDir(int element) const
{
    return element >= 1 && element <= 14 ? quickDirs_[element] : QString();
}

void Intake::setQuickDir(int element, const QString& folder)
{
    if (element >= 1 && element <= 14)
        quickDirs_[element] = folder;
}

QVariant Intake::quickDirPage(int n) const
{
    return n >= 1 && n <= 8 ? quickDirPages_[n] : QVariant();
}

void Intake::setQuickDirPage(int n, const QVariant& page)
{
    if (n >= 1 && n <= 8)
        quickDirPages_[n] = page;
}

// ---------------------------------------------------------------- drops on the lists

void Intake::browserListDragOver(int state)
{
    interfaces::Form& form = form_;
    const interfaces::DragSourceCode code = form.canvas().dragSourceCode();
    if (interfaces::isBrowserSlot(code))
        return;
    if (form.qso().makingHeader())
        return;
    if (state == platform::vbEnter)
        form.strips().iconon();
    else if (state == platform::vbLeave)
        form.strips().iconoff();
}

void Intake::browserListDragDrop()
{
    dropToSave(true);
}

// A picture dragged inside the window and dropped on a list or a thumbnail is saved into
// the browser's folder under a name the operator chooses. Only pictures are taken: the TX
// picture, a strip slot, the mug shot, and on the lists a recent picture; a browser
// thumbnail is in that folder already, and a call sign, an identification text or an
// armed shape tool is no picture.
void Intake::dropToSave(bool recentTaken)
{
    interfaces::Form& form = form_;
    const interfaces::DragSourceCode code = form.canvas().dragSourceCode();
    QImage picture;
    if (code == interfaces::dragTxPicture) {
        picture = form.canvas().txScreenShown();
    } else {
        const std::optional<QImage> shown = form.thumbnailPicture(code);
        if (interfaces::isBrowserSlot(code) || !shown || (interfaces::isRecentPicture(code) && !recentTaken))
            return;
        picture = *shown;
    }
    if (picture.isNull())
        return;
    QString saved;
    try {
        const QString folder = c_.File1->Path();
        if (!QFileInfo(folder).isDir())
            throw platform::VbError(platform::vbErrPathNotFound,
                                    QStringLiteral("The browser's folder ") + folder + QStringLiteral(" is not there."));
        dialogFolder_ = folder;
        picbufFile_->setPicture(picture);
        picbufFile_->setImageFormat(platform::Picbuf::NoFormat);
        // The buffer's pre-save check is 0, never above 1: no save greys the picture first.
        platform::CommonDialog& dialog = form.commonDialog();
        if (SaveImageAs(*picbufFile_, dialog))
            saved = dialog.FileName;
    } catch (const std::exception& e) {
        tell(form.ui(), e);
    }
    platform::StepRunner steps(QStringLiteral("dropToSave"));
    steps.step(QStringLiteral("refresh"), [&] { c_.File1->Refresh(); });
    // The picture saved into the list's folder is selected, wherever the selection stood
    // before: " >>>> Next 4" shows the page that begins at it.
    const int savedAt = saved.isEmpty() ? -1 : listedAt(*c_.File1, saved);
    if (savedAt >= 0)
        steps.step(QStringLiteral("saved file"), [&] { c_.File1->setListIndex(savedAt); });
    else
        selectFirstFile(steps, false);
    dialogFolder_ = platform::appFolder();
    form.text().focusTextBox();
}

// ---------------------------------------------------------------- pages

void Intake::Label13_Click()
{
    interfaces::Form& form = form_;
    platform::FileListBox& list = *c_.File1;
    platform::StepRunner steps(QStringLiteral("Label13_Click"));
    if (platform::backColor(c_.Label43) == kChosenColour) {
        loadThumbnailFile();
        ShowNextIcons();
        return;
    }
    scratchIndex_ = list.ListIndex();
    if (scratchIndex_ > list.ListCount() - 4)
        clearBrowserSlots();
    if (scratchIndex_ == -1)
        return;
    form.setMousePointer(HourglassPointer);
    steps.step(QStringLiteral("select"), [&] { list.setListIndex(scratchIndex_); });
    // The page is recorded for the quick directory whose button shows its marker.
    for (int n = 1; n <= 8; ++n)
        if (c_.quickDirButton(n)->text().contains(QStringLiteral("Dir%1").arg(n)))
            quickDirPages_[n] = list.ListIndex();
    c_.Picture13->setAutoRedraw(true);
    // The canvas lends its overlay buffer for the page: each thumbnail is fitted there.
    form.canvas().drawOnOverlayBuffer([&](platform::PictureBox& fit) {
        // The intake's own file buffer is prepared, never the adjust panel's working copy,
        // which the preparation would empty.
        steps.step(QStringLiteral("prepare buffer"), [&] {
            picbufFile_->Clear();
            picbufFile_->setFlag(true);
            picbufFile_->setDepth(24);
        });
        for (int k = 1; k <= 4; ++k) {
            if (k >= 2 && !steps.step(QStringLiteral("next file"), [&] { list.setListIndex(scratchIndex_ + k - 1); }))
                break;
            // A file that cannot be read leaves its slot empty, not showing the picture
            // before it (a file the operator might then drag or delete in its place).
            const bool loaded = loadThumbnailFile(&fit);
            c_.thumbnail(k)->setPicture(loaded ? fit.Image() : QImage());
            browserSlotPath_[k] = list.filePath();
            if (k <= 3 && list.ListIndex() >= list.ListCount() - 1) {
                steps.step(QStringLiteral("last file"), [&] { list.setListIndex(list.ListIndex() - 1); });
                break;
            }
        }
        steps.step(QStringLiteral("next page"), [&] { list.setListIndex(list.ListIndex() + 1); });
    });
    form.setMousePointer(0);
    c_.Picture13->setAutoRedraw(false);
}

void Intake::showNextBrowserPage(platform::StepRunner& steps)
{
    platform::FileListBox& list = *c_.File1;
    steps.step(QStringLiteral("File1"), [&] { list.setListIndex(list.ListIndex()); });
    steps.step(QStringLiteral("Label13_Click"), [&] { Label13_Click(); });
}

void Intake::Label27_Click()
{
    if (platform::backColor(c_.Label43) == kChosenColour) {
        // Back two pages of icons from the one after the page shown: after a short last
        // page that is 8 back from the end, and below the first icon it starts at it.
        iconIndex_ -= 8;
        Label13_Click();
        return;
    }
    if (c_.File1->ListIndex() < 5)
        return;
    if (scratchIndex_ - 4 < 0)
        scratchIndex_ = 4;
    platform::StepRunner(QStringLiteral("Label27_Click")).step(QStringLiteral("back"), [&] {
        c_.File1->setListIndex(scratchIndex_ - 4);
    });
    Label13_Click();
}

void Intake::Label13_MouseDown(int)
{
    if (!c_.Frame9->isHidden())
        form_.text().focusTextBox();
    else
        platform::setBackColor(c_.Label13, kStateOn);
}

void Intake::Label13_MouseUp(int)
{
    platform::setBackColor(c_.Label13, kStateOff);
}

void Intake::Label27_MouseDown(int)
{
    if (!c_.Frame9->isHidden())
        form_.text().focusTextBox();
    else
        platform::setBackColor(c_.Label27, kStateOn);
}

void Intake::Label27_MouseUp(int)
{
    platform::setBackColor(c_.Label27, kStateOff);
}

// The file is read through the intake's own file buffer: the adjust panel's working copy
// shows every picture put into it, and must hold the panel's picture while it is open.
bool Intake::loadThumbnailFile() { return loadThumbnailFile(nullptr); }

bool Intake::loadThumbnailFile(platform::PictureBox* fitInto)
{
    platform::Picbuf& buffer = *picbufFile_;
    const QString name = c_.File1->filePath();
    buffer.setFilename(name);
    const QString extension = name.right(3).toUpper();
    static const QStringList bufferTypes = {QStringLiteral("TIF"), QStringLiteral("TGA"), QStringLiteral("PNG"),
                                            QStringLiteral("PCX"), QStringLiteral("DIB")};
    static const QStringList loaderTypes = {QStringLiteral("GIF"), QStringLiteral("JPG"), QStringLiteral("BMP"),
                                            QStringLiteral("ICO"), QStringLiteral("RLE"), QStringLiteral("WMF"),
                                            QStringLiteral("EMF"), QStringLiteral("CUR")};
    // In the icon view the file is only named: its icons are read by ShowNextIcons.
    if (platform::backColor(c_.Label43) == kChosenColour)
        return false;
    QImage picture;
    platform::StepRunner steps(QStringLiteral("loadThumbnailFile"));
    steps.step(QStringLiteral("load ") + name, [&] {
        if (bufferTypes.contains(extension)) {
            buffer.load();
            picture = buffer.picture();
        } else if (loaderTypes.contains(extension)) {
            picture = platform::LoadPicture(name);
        }
    });
    setFitSource(picture);
    if (picture.isNull())
        return false;
    if (platform::backColor(c_.Label43) != kChosenColour)
        steps.step(QStringLiteral("imagecorrectaspect"), [&] {
            if (fitInto)
                fitThumbnail(*fitInto);
            else
                imagecorrectaspect();
        });
    return true;
}

// ---------------------------------------------------------------- type filters

void Intake::filterClick(int code)
{
    platform::StepRunner steps(QStringLiteral("filterClick"));
    steps.step(QStringLiteral("pattern"), [&] {
        c_.File1->setPattern(filterPattern(code));
        c_.File1->Refresh();
    });
    steps.step(QStringLiteral("first file"),
               [&] { c_.File1->setListIndex(c_.File1->ListCount() > 0 ? 0 : -1); });
    resetFilterLabels();
    platform::setBackColor(c_.filterLabel(code), kChosenColour);
    fileTypeFilter_ = code;
    Label13_Click();
}

void Intake::resetFilterLabels()
{
    for (platform::Label* label : {c_.Label15, c_.Label16, c_.Label18, c_.Label19, c_.Label20,
                                   c_.Label21, c_.Label22, c_.Label23, c_.Label39, c_.Label43})
        platform::setBackColor(label, kStateOff);
    c_.Label39->setCaption(QStringLiteral("0"));
}

void Intake::restoreFileTypeFilter()
{
    const int code = settingNumber(fileTypeFilter_);
    if (code == 0) {
        platform::setBackColor(c_.Label23, kChosenColour);
        return;
    }
    // The start-up shows the icon files themselves for the icons filter.
    const QString pattern = code == 43 ? QStringLiteral("*.ico") : filterPattern(code);
    if (pattern.isEmpty())
        return;
    platform::setBackColor(c_.filterLabel(code), kChosenColour);
    c_.File1->setPattern(pattern);
}

// ---------------------------------------------------------------- fitting

FitMode fitMode(const interfaces::IntakeControls& c)
{
    if (platform::backColor(c.Label70) == kChosenColour)
        return FitMode::Correct;
    if (platform::backColor(c.Label71) == kChosenColour)
        return FitMode::SpreadFill;
    if (platform::backColor(c.Label72) == kChosenColour)
        return FitMode::StretchFill;
    return FitMode::None;
}

QRectF Intake::txScreenFilePlace(QSize size, bool& overEmptied) const
{
    const ScreenFileFit fit = txScreenFileFit(fitMode(c_), size.width(), size.height());
    overEmptied = fit.overEmptied;
    return QRectF(fit.place.left, fit.place.top, fit.place.width, fit.place.height);
}

namespace {

// The fit scratch measures its picture in units of 2.109375 twips across and
// 2.16796875 twips down (a 320 x 256 scale over its design area).
constexpr double ScratchUnitWidth = 2.109375;
constexpr double ScratchUnitHeight = 2.16796875;
// The largest side the fit scratch holds.
constexpr int MaxFitSourceSide = 2048;

} // namespace

// A large picture is held reduced: the fit paints at most 640 x 512 pixels, and the
// scratch box's layers would otherwise take several times the picture's memory. The
// scale and the outer ratio stay those of the picture itself, and so does the top-left
// pixel, whose colour the bars take.
void Intake::setFitSource(const QImage& picture)
{
    platform::PictureBox& scratch = *c_.Picture13;
    QImage held = picture;
    if (!picture.isNull()) {
        fitSourceSize_ = picture.size();
        if (picture.width() > MaxFitSourceSide || picture.height() > MaxFitSourceSide) {
            held = picture.scaled(MaxFitSourceSide, MaxFitSourceSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
            held.setPixel(0, 0, picture.pixel(0, 0));
        }
        scratch.setBoxSize(held.width(), held.height());
    }
    scratch.setPicture(held);
    scratch.setScaleWidth(platform::kTwipsPerPixel * fitSourceSize_.width() / ScratchUnitWidth);
    scratch.setScaleHeight(platform::kTwipsPerPixel * fitSourceSize_.height() / ScratchUnitHeight);
}

void Intake::fitLabelClick(int number)
{
    if (platform::backColor(c_.Label43) == kChosenColour)
        return;
    for (int n : {70, 71, 72})
        platform::setBackColor(c_.fitLabel(n), n == number ? kChosenColour : kStateOff);
    // The page shown is shown again in the new mode: the one that begins where the last
    // page began. (Four back from the selection is another page after a short last page,
    // and none at all after a full one at the end of the list.)
    platform::StepRunner(QStringLiteral("fitLabelClick")).step(QStringLiteral("page shown"), [&] {
        c_.File1->setListIndex(scratchIndex_);
    });
    Label13_Click();
}

void Intake::imagecorrectaspect()
{
    form_.canvas().drawOnOverlayBuffer([&](platform::PictureBox& target) { fitThumbnail(target); });
}

void Intake::fitThumbnail(platform::PictureBox& target)
{
    platform::PictureBox& source = *c_.Picture13;
    const QImage picture = source.Picture();
    const float sw = float(source.ScaleWidth());
    const float sh = float(source.ScaleHeight());
    // The bars take the colour of the picture's top-left pixel.
    const quint32 corner = picture.isNull() ? source.BackColor() : platform::fromQColor(picture.pixelColor(0, 0));
    target.Line(0, 0, kTxWidth, kTxHeight, corner, platform::PictureBox::LineKind::FilledBox);
    if (sh == 0 || picture.isNull())
        throw platform::VbError(11, QStringLiteral("Division by zero: the picture to fit is empty"));
    const FitRect place = thumbnailFit(fitMode(c_), sw / sh);
    if (place.width == 0)
        return;
    target.PaintPicture(picture, place.left, place.top, place.width, place.height);
}

void Intake::olepicturesize()
{
    platform::StepRunner steps(QStringLiteral("olepicturesize"));
    steps.step(QStringLiteral("Picture13"), [&] { setFitSource(picbufFile_->picture()); });
    form_.canvas().drawOnOverlayBuffer([&](platform::PictureBox& target) {
        target.Line(0, 0, kTxWidth, kTxHeight, platform::vbBlack, platform::PictureBox::LineKind::FilledBox);
        steps.step(QStringLiteral("paint"), [&] {
            const platform::PictureBox& source = *c_.Picture13;
            const QImage picture = source.Picture();
            if (picture.isNull())
                throw platform::VbError(481, QStringLiteral("Invalid picture"));
            const float r = float(source.ScaleWidth()) / float(source.ScaleHeight());
            const FitRect place =
                desktopDropFit(fitMode(c_), r, outerRatio(fitSourceSize_.width(), fitSourceSize_.height()));
            if (place.width != 0)
                target.PaintPicture(picture, place.left, place.top, place.width, place.height);
        });
        target.setPicture(target.Image());
        fitted_ = target.Image();
    });
}

void Intake::setPictureToRefit(const QImage& picture) { c_.Picture13->setPicture(picture); }

void Intake::picturecorrectaspect()
{
    interfaces::Form& form = form_;
    form.canvas().drawOnTxScreen([&](platform::PictureBox& tx) {
        // A code that names no thumbnail refits what the scratch held.
        if (const std::optional<QImage> shown = form.thumbnailPicture(form.canvas().dragSourceCode()))
            setFitSource(*shown);
        const platform::PictureBox& scratch = *c_.Picture13;
        const QImage picture = scratch.Picture();
        if (picture.isNull())
            throw platform::VbError(481, QStringLiteral("Invalid picture"));
        bool narrow = false;
        const FitRect place = txDropFit(float(scratch.ScaleWidth()) / float(scratch.ScaleHeight()), narrow);
        if (narrow)
            tx.Line(0, 0, kTxWidth, kTxHeight, platform::vbBlack, platform::PictureBox::LineKind::FilledBox);
        tx.PaintPicture(picture, place.left, place.top, place.width, place.height);
        form.canvas().commitTxScreen();
    });
}

// ---------------------------------------------------------------- quick directories

int Intake::quickDirElement(int n)
{
    return n >= 1 && n <= 8 ? QuickDirElement[n] : 0;
}

void Intake::openStartFolder(platform::StepRunner& steps)
{
    steps.step(QStringLiteral("File1 quick directory"), [&] {
        const int n = platform::CInt(platform::steps::number(currentQuickDir_));
        if (n == 0)
            return;
        if (n < 0 || n > 8)
            platform::steps::fail(9, QStringLiteral("Subscript out of range: quick directory %1").arg(n));
        c_.File1->setPath(quickDirs_[QuickDirElement[n]]);
    });
    steps.stepIf(QStringLiteral("File1 application folder"),
                 [&] { return platform::steps::number(currentQuickDir_) == 0; },
                 [&] { c_.File1->setPath(platform::appFolder()); });
    steps.step(QStringLiteral("Dir1"), [&] { c_.Dir1->setPath(c_.File1->Path()); });
    steps.step(QStringLiteral("Drive1"), [&] { c_.Drive1->setDrive(c_.Dir1->Path()); });
}

void Intake::quickDirClick(int n)
{
    interfaces::Form& form = form_;
    auto& canvas = form.canvas();
    const int element = QuickDirElement[n];
    canvas.setMouseState(interfaces::CanvasRoom::MouseState::None);
    currentQuickDir_ = n;
    resetDirCaptions();
    platform::CommandButton* button = c_.quickDirButton(n);
    setBold(button, true);
    button->setText(QStringLiteral("Dir%1").arg(n));
    try {
        // Twice: when the drive changed, its change handler moved the folder list to that
        // drive's folder; the second pass brings both lists back to the stored folder.
        for (int pass = 0; pass < 2; ++pass) {
            c_.File1->setPath(quickDirs_[element]);
            c_.Dir1->setPath(c_.File1->Path());
            c_.Drive1->setDrive(c_.Dir1->Path());
        }
        clearBrowserSlots();
        c_.File1->setListIndex(settingNumber(quickDirPages_[n]));
        Label13_Click();
        canvas.setMouseState(interfaces::CanvasRoom::MouseState::BrowserPageWaits);
    } catch (const std::exception& e) {
        qInfo("quick directory %d: %s", n, e.what());
    }
    form.text().focusTextBox();
}

void Intake::quickDirMouseDown(int n, int button)
{
    if (button != 2)
        return;
    interfaces::Form& form = form_;
    const QString folder = c_.File1->Path();
    const int answer = form.ui().msgBox(QStringLiteral("Save this Directory to Dir %1?").arg(n),
                                        platform::vbOKCancel + platform::vbDefaultButton2, folder);
    if (answer == platform::vbOK)
        quickDirs_[QuickDirElement[n]] = folder;
}

// The captions repaint at once; no other event runs in between.
void Intake::resetDirCaptions()
{
    for (int n = 1; n <= 8; ++n) {
        platform::CommandButton* button = c_.quickDirButton(n);
        button->setText(QStringLiteral("Dir %1").arg(n));
        setBold(button, false);
        button->repaint();
    }
}

} // namespace intake
