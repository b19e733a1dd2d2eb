// The main window's picture browser: the "Load Pic" button and the fit-mode labels under
// the screens, the browser panel Frame2 with its lists, thumbnails, paging, filters and
// quick directories (placed at their design twips inside the panel), the hidden second
// file list, and the buttons of the neighbouring panels that the browser closes.

#include "shell/FormMain.h"

#include "intake/Intake.h"
#include "interfaces/DragSource.h"
#include "interfaces/Facts.h"
#include "platform/drawing/Colors.h"
#include "platform/runtime/Twips.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DragManager.h"
#include "platform/widgets/FileLists.h"
#include "platform/widgets/ImageBox.h"
#include "qso/Qso.h"
#include "text/TextTools.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace shell {

namespace {

using interfaces::kStateOn;
using interfaces::kStateOff;


// A control placed in the panel at its design place, given in twips.
void place(QWidget* w, double left, double top, double width, double height)
{
    // Each of the four twip values is converted and rounded on its own, so a right edge can land a
    // pixel away from converting left plus width as one sum. At 15 twips a pixel (96 dpi),
    // Frame2's 5280, 0, 4170, 7425 becomes 352, 0, 278, 495.
    w->setGeometry(platform::twipsToPixelsRounded(left), platform::twipsToPixelsRounded(top),
                   platform::twipsToPixelsRounded(width), platform::twipsToPixelsRounded(height));
}

// The browser's trash can: a grey bin with a lid, drawn as the panel's design picture.
QImage trashCanPicture()
{
    // RGB32 carries no alpha, so the whole 32 x 32 square is filled first and the bin is drawn
    // over that fill.
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(QColor(0xC0, 0xC0, 0x00)); // the panel's colour
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(150, 150, 150));
    // With a one-pixel pen, each outline covers one pixel more than its size on the right and at
    // the bottom. The bin spans x 8 to 24 and y 9 to 29.
    p.drawRect(8, 9, 16, 20);                 // the bin
    p.drawRect(5, 5, 22, 4);                  // the lid
    p.drawRect(13, 2, 6, 3);                  // the handle
    for (int x : {12, 16, 20})
        p.drawLine(x, 12, x, 26);             // the ribs
    return picture;
}

// The labels used as buttons share this look: a raised panel with centred, wrapped text on the
// given back colour. Callers that need a single line turn wrapping off again afterwards.
platform::Label* toolLabel(const QString& name, const QString& caption, QWidget* parent, quint32 colour)
{
    auto* label = new platform::Label(name, caption, parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    platform::setBackColor(label, colour);
    return label;
}

} // namespace

// Builds a new set on every call and copies the member pointers as they stand at that moment. It
// must therefore run after buildIntakeRow and buildBrowserPanel, or the room receives pointers
// that were never created. Command8, Command35 and Command37 are built in the row but are not
// handed over here.
interfaces::IntakeControls FormMain::intakeControls() const
{
    interfaces::IntakeControls c;
    c.loadpic = loadpic;
    c.Command20 = Command20;
    c.Command22 = Command22;
    c.Command51 = Command51;
    c.Command26 = Command26;
    c.Label70 = Label70;
    c.Label71 = Label71;
    c.Label72 = Label72;
    c.Frame2 = Frame2;
    c.Drive1 = Drive1;
    c.Dir1 = Dir1;
    c.File1 = File1;
    c.File2 = File2;
    c.Label13 = Label13;
    c.Label27 = Label27;
    c.Label17 = Label17;
    c.Command34 = Command34;
    c.Command14 = Command14;
    c.Command15 = Command15;
    c.Command16 = Command16;
    c.Command17 = Command17;
    c.Command18 = Command18;
    c.Command19 = Command19;
    c.Command5 = Command5;
    c.Command30 = Command30;
    c.Label15 = Label15;
    c.Label16 = Label16;
    c.Label18 = Label18;
    c.Label19 = Label19;
    c.Label20 = Label20;
    c.Label21 = Label21;
    c.Label22 = Label22;
    c.Label23 = Label23;
    c.Label39 = Label39;
    c.Label43 = Label43;
    c.Image16 = Image16;
    c.Image8 = Image8;
    c.Image9 = Image9;
    c.Image10 = Image10;
    c.Image11 = Image11;
    c.Picture13 = Picture13;
    c.Picture21 = Picture21;
    c.Frame9 = Frame9;
    c.Command38 = Command38;
    c.Command27 = Command27;
    c.Command39 = Command39;
    c.Command40 = Command40;
    c.Command41 = Command41;
    c.Command42 = Command42;
    c.Command43 = Command43;
    c.HScroll6 = HScroll6;
    c.PicbufOriginal = PicbufOriginal;
    c.PicbufEdit = PicbufEdit;
    c.PicbufVisible = PicbufVisible;
    for (int i = 0; i < 3; ++i)
        c.optProcessor[i] = optProcessor[i];
    return c;
}

QWidget* FormMain::buildIntakeRow(QWidget* parent)
{
    auto* rowWidget = new QWidget(parent);
    rowWidget->setObjectName(QStringLiteral("intakeRow"));
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    Command20 = new platform::CommandButton(QStringLiteral("Command20"), QStringLiteral("Load Pic"), rowWidget);
    platform::setBackColor(Command20, kStateOff);
    row->addWidget(Command20);
    // The message pane's button beside the browser's: the two panels never show together.
    Command8 = new platform::CommandButton(QStringLiteral("Command8"), QStringLiteral("Load Msg"), rowWidget);
    platform::setBackColor(Command8, kStateOff);
    row->addWidget(Command8);
    // The fit modes side by side; every run starts in Spread Fill.
    Label70 = toolLabel(QStringLiteral("Label70"), QStringLiteral("Correct"), rowWidget, kStateOff);
    // Of the three fit labels, only Spread Fill starts in the chosen colour. The other two start
    // in the off colour.
    Label71 = toolLabel(QStringLiteral("Label71"), QStringLiteral("Spread  Fill"), rowWidget, intake::kChosenColour);
    Label72 = toolLabel(QStringLiteral("Label72"), QStringLiteral("Stretch  Fill"), rowWidget, kStateOff);
    // The wrapping that toolLabel switched on is turned off again, so each caption stays on one
    // line. The minimum width of 100 keeps the three labels from being squeezed when the row
    // narrows.
    for (auto* l : {Label70, Label71, Label72}) {
        l->setWordWrap(false);
        l->setMargin(3);
        l->setMinimumWidth(100);
        row->addWidget(l);
    }
    // The stretch pushes the two header buttons to the right-hand end of the row.
    row->addStretch(1);
    // The header boxes offered to be dragged onto the TX screen: "Exit" while they are.
    Command35 = new platform::CommandButton(QStringLiteral("Command35"), QStringLiteral("load HDR lge"), rowWidget);
    Command37 = new platform::CommandButton(QStringLiteral("Command37"), QStringLiteral("load HDR sml"), rowWidget);
    for (auto* b : {Command35, Command37}) {
        platform::setBackColor(b, kStateOff);
        row->addWidget(b);
    }
    return rowWidget;
}

void FormMain::buildBrowserPanel(QWidget* parent)
{
    // The panel's caption becomes the group box title. Its children are placed by absolute twip
    // geometry rather than by a layout.
    Frame2 = new QGroupBox(QStringLiteral("Drag from here to Reposition"), parent);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    platform::setBackColor(Frame2, kStateOff);
    Frame2->setAutoFillBackground(true);
    place(Frame2, 5280, 0, 4170, 7425);
    QFont small = Frame2->font();
    // A font set on the group box passes to every child that does not set its own font, so the
    // lists, labels and buttons all inherit 7 points.
    small.setPointSizeF(7);
    Frame2->setFont(small);

    // Every thumbnail is 2055 x 1695 twips. The fixed size stops stretching pictures from resizing
    // the box.
    auto thumbnail = [this](const char* name, double left, double top) {
        auto* box = new platform::ImageBox(Frame2);
        box->setDesignName(QString::fromLatin1(name));
        box->setStretch(true);
        box->setBorderStyle(1);
        place(box, left, top, 2055, 1695);
        box->setFixedSize(box->size());
        return box;
    };
    // The four thumbnails form a two-by-two grid, with columns at left 60 and 2080 and rows at top
    // 240 and 1920.
    Image8 = thumbnail("Image8", 60, 240);
    Image9 = thumbnail("Image9", 2080, 240);
    Image10 = thumbnail("Image10", 60, 1920);
    Image11 = thumbnail("Image11", 2080, 1920);

    Label27 = toolLabel(QStringLiteral("Label27"), QStringLiteral("<<<< Prev  4"), Frame2, kStateOff);
    Label13 = toolLabel(QStringLiteral("Label13"), QStringLiteral(" >>>> Next 4"), Frame2, kStateOff);
    place(Label27, 45, 3600, 465, 690);
    place(Label13, 510, 3600, 465, 690);
    Label17 = toolLabel(QStringLiteral("Label17"), QStringLiteral("With Crop"), Frame2, kStateOff); // off at every start
    place(Label17, 45, 4320, 930, 330);

    // Dir 1 carries "Dir*1" until the panel is first opened in a run.
    struct QuickDir { platform::CommandButton** button; const char* name; const char* caption; double left, top, height; };
    // There are two columns of quick-directory buttons, at left 50 and 510, with four rows
    // starting at 5760. The row heights and tops are kept exactly as designed.
    const QuickDir quick[] = {
        {&Command14, "Command14", "Dir*1", 50, 5760, 410},  {&Command15, "Command15", "Dir 2", 510, 5760, 410},
        {&Command16, "Command16", "Dir 3", 50, 6170, 410},  {&Command17, "Command17", "Dir 4", 510, 6170, 410},
        {&Command18, "Command18", "Dir 5", 50, 6577, 420},  {&Command19, "Command19", "Dir 6", 510, 6570, 420},
        {&Command5, "Command5", "Dir 7", 50, 6990, 420},    {&Command30, "Command30", "Dir 8", 510, 6990, 420},
    };
    // Each button is written through the member pointer held in the table, so the named members
    // are set once this loop has run.
    for (const QuickDir& q : quick) {
        *q.button = new platform::CommandButton(QString::fromLatin1(q.name), QString::fromLatin1(q.caption), Frame2);
        place(*q.button, q.left, q.top, 480, q.height);
    }

    Drive1 = new platform::DriveListBox(QStringLiteral("Drive1"), Frame2);
    place(Drive1, 980, 3600, 2640, 330);
    Dir1 = new platform::DirListBox(QStringLiteral("Dir1"), Frame2);
    place(Dir1, 980, 3960, 2640, 1050);
    File1 = new platform::FileListBox(QStringLiteral("File1"), Frame2);
    // The pattern is a semicolon-separated list of wildcards, and only files matching one of them
    // are listed.
    File1->setPattern(QStringLiteral("*.bmp;*.jpg;*.gif;*.dib;*.pcx;*.png;*tga;*.tif;*.ico;*.rle;*.wmf;*.cur"));
    place(File1, 975, 5040, 2640, 2400);

    // The filters from the top, " All Files" below them.
    struct Filter { platform::Label** label; const char* name; const char* caption; };
    const Filter filters[] = {
        {&Label15, "Label15", "BMP"}, {&Label18, "Label18", "JPG"}, {&Label16, "Label16", "GIF"},
        {&Label21, "Label21", "TGA"}, {&Label19, "Label19", "PCX"}, {&Label20, "Label20", "PNG"},
        {&Label22, "Label22", "TIF"}, {&Label39, "Label39", "0"},   {&Label43, "Label43", "Icons"},
    };
    // Each filter label is 255 twips tall but starts only 240 below the previous one, so
    // neighbours overlap by 15 twips. The ninth label starts at 3600 + 8 x 240 = 5520 and ends at
    // 5775, which leaves room above " All Files" at 5880.
    double top = 3600;
    for (const Filter& f : filters) {
        *f.label = toolLabel(QString::fromLatin1(f.name), QString::fromLatin1(f.caption), Frame2, kStateOff);
        place(*f.label, 3600, top, 540, 255);
        top += 240;
    }
    Label23 = toolLabel(QStringLiteral("Label23"), QStringLiteral(" All Files"), Frame2, kStateOff);
    place(Label23, 3600, 5880, 540, 495);

    // The trash can under "With Crop": a thumbnail dropped on it sends its file to the trash.
    Image16 = new platform::ImageBox(Frame2);
    Image16->setDesignName(QStringLiteral("Image16"));
    Image16->setStretch(true);
    // The trash can is a fixed 480-twip square whose picture is stretched to fit, so the 32-pixel
    // drawing is scaled to the box's size.
    place(Image16, 270, 4860, 480, 480);
    Image16->setFixedSize(Image16->size());
    Image16->setPicture(trashCanPicture());
    Image16->setToolTip(QStringLiteral("Drop a thumbnail here to delete its file"));

    Command34 = new platform::CommandButton(QStringLiteral("Command34"), QStringLiteral("Exit"), Frame2);
    // Exit is the only control in the panel that starts in the on colour.
    platform::setBackColor(Command34, kStateOn);
    place(Command34, 3600, 7100, 540, 300);
    // The whole panel, with all its children, starts hidden.
    Frame2->hide();

    // Every file of a folder counts in the hidden list, whatever its name.
    File2 = new platform::FileListBox(QStringLiteral("File2"), parent);
    File2->setPattern(QStringLiteral("*"));
    File2->hide();
}

void FormMain::setMousePointer(int pointer)
{
    // Setting the same pointer again returns early, so it neither touches the cursor stack nor
    // emits a signal.
    if (pointer == mousePointer_)
        return;
    // Qt stacks override cursors. Restoring the previous override before pushing a new one keeps
    // at most one override on the stack. For example, 11 then 5 restores the hourglass and then
    // pushes the arrow, and 5 then 0 only restores.
    if (mousePointer_ != 0)
        QApplication::restoreOverrideCursor();
    mousePointer_ = pointer;
    if (pointer != 0)
        QApplication::setOverrideCursor(pointer == 11 ? Qt::WaitCursor : Qt::ArrowCursor);
    emit MousePointerChanged(pointer);
}

void FormMain::connectBrowserHandlers()
{
    // Every connection uses the intake as its context object, so the connections are dropped if
    // the intake is destroyed first. This function requires intake_, text_ and qso_ to exist and
    // the browser controls to be built.
    auto* in = intake_.get();
    connect(Command20, &platform::CommandButton::Click, in, [in] { in->Command20_Click(); });
    connect(Command34, &platform::CommandButton::Click, in, [in] { in->Command34_Click(); });
    connect(Label17, &platform::Label::Click, in, [in] { in->Label17_Click(); });
    connect(Label13, &platform::Label::Click, in, [in] { in->Label13_Click(); });
    connect(Label27, &platform::Label::Click, in, [in] { in->Label27_Click(); });
    // The mouse handlers pass on only the button. The shift state and position carried by the
    // signal are dropped.
    connect(Label13, &platform::Label::MouseDown, in, [in](int b, int, double, double) { in->Label13_MouseDown(b); });
    connect(Label13, &platform::Label::MouseUp, in, [in](int b, int, double, double) { in->Label13_MouseUp(b); });
    connect(Label27, &platform::Label::MouseDown, in, [in](int b, int, double, double) { in->Label27_MouseDown(b); });
    connect(Label27, &platform::Label::MouseUp, in, [in](int b, int, double, double) { in->Label27_MouseUp(b); });
    // Filter codes are resolved through filterLabel. Label43 is not in this list and gets its own
    // handler below.
    for (int code : {0, 15, 16, 18, 19, 20, 21, 22})
        connect(filterLabel(code), &platform::Label::Click, in, [in, code] { in->filterClick(code); });
    connect(Label43, &platform::Label::Click, in, [in] { in->Label43_Click(); });
    for (int n : {70, 71, 72})
        connect(fitLabel(n), &platform::Label::Click, in, [in, n] { in->fitLabelClick(n); });
    // Quick-directory buttons 1 to 8 come from quickDirButton. A number outside that range would
    // give a null sender.
    for (int n = 1; n <= 8; ++n) {
        connect(quickDirButton(n), &platform::CommandButton::Click, in, [in, n] { in->quickDirClick(n); });
        connect(quickDirButton(n), &platform::CommandButton::MouseDown, in,
                [in, n](int b, int, double, double) { in->quickDirMouseDown(n, b); });
    }

    connect(Drive1, &platform::DriveListBox::Change, in, [in] { in->Drive1_Change(); });
    connect(Dir1, &platform::DirListBox::Change, in, [in] { in->Dir1_Change(); });
    connect(File1, &platform::FileListBox::MouseDown, in,
            [in](int b, int s, double x, double y) { in->File1_MouseDown(b, s, x, y); });
    connect(File1, &platform::FileListBox::MouseUp, in,
            [in](int b, int s, double x, double y) { in->File1_MouseUp(b, s, x, y); });
    connect(File1, &platform::FileListBox::GotFocus, in, [in] { in->File1_GotFocus(); });
    connect(File1, &platform::FileListBox::LostFocus, in, [in] { in->File1_LostFocus(); });

    // Drags inside the window onto the three lists.
    auto& drags = platform::DragManager::instance();
    // The drag manager is one instance for the whole program and reports drags over any widget.
    // Each handler therefore checks the target and ignores targets that are not one of the three
    // lists.
    auto isList = [this](QWidget* w) { return w == Dir1 || w == Drive1 || w == File1; };
    connect(&drags, &platform::DragManager::dragOver, in,
            [in, isList](QWidget* target, QWidget*, double, double, int state) {
                if (isList(target))
                    in->browserListDragOver(state);
            });
    connect(&drags, &platform::DragManager::dragDrop, in, [in, isList](QWidget* target, QWidget*, double, double) {
        if (isList(target))
            in->browserListDragDrop();
    });
    // Files dropped from the desktop on the lists.
    for (QWidget* list : std::initializer_list<QWidget*>{Dir1, Drive1, File1})
        drags.enableFileDrops(list);
    connect(&drags, &platform::DragManager::oleDragDrop, in,
            [in, isList](QWidget* target, const QStringList& files, int, int, double, double) {
                if (isList(target))
                    in->browserOLEDragDrop(files);
            });
    // The thumbnails and the trash can.
    for (int n = 1; n <= interfaces::kBrowserSlots; ++n) {
        const int code = interfaces::browserSlotCode(n);
        platform::ImageBox* slot = thumbnailFor(code);
        connect(slot, &platform::ImageBox::dragOver, in,
                [in, code](QWidget*, double, double, int state) { in->browserSlotDragOver(code, state); });
        connect(slot, &platform::ImageBox::dragDrop, in,
                [in, code](QWidget*, double, double) { in->browserSlotDragDrop(code); });
        connect(slot, &platform::ImageBox::oleDragDrop, in,
                [in](const QStringList& files, int, int, double, double) { in->browserOLEDragDrop(files); });
    }
    // Dropping on the trash can has no desktop-file handler, so only in-window drags reach it.
    connect(Image16, &platform::ImageBox::dragOver, in,
            [in](QWidget*, double, double, int state) { in->Image16_DragOver(state); });
    connect(Image16, &platform::ImageBox::dragDrop, in, [in](QWidget*, double, double) { in->Image16_DragDrop(); });

    // These three buttons sit in the browser's row but belong to other rooms. Their handlers run
    // on the text and QSO controllers, which are also used as the context objects.
    connect(Command8, &platform::CommandButton::Click, text_.get(), [this] { text_->Command8_Click(); });
    connect(Command35, &platform::CommandButton::Click, qso_.get(), [this] { qso_->Command35_Click(); });
    connect(Command37, &platform::CommandButton::Click, qso_.get(), [this] { qso_->Command37_Click(); });
}

} // namespace shell
