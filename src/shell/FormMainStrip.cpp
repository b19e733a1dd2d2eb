// The main window's controls of the thumbnail strip's pager (HScroll2 with Text5 over
// it) and choice: the four categories in Frame1 "Thumbnail Selection ^" and the strip's
// trash can beside them; and the strip's handlers: categories, pager, the slots as drop
// targets and the trash can.

#include "shell/FormMain.h"

#include "intake/Intake.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DragManager.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"
#include "strips/Strips.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QTextOption>

namespace shell {

// Copies the engine's controls into one bundle of pointers. Each call reads the members as they
// are at that moment, so it has to come after the build functions have created them.
interfaces::EngineControls FormMain::engineControls() const
{
    interfaces::EngineControls c;
    c.SSTab1 = SSTab1;
    c.Picture18 = Picture18;
    c.Picture22 = Picture22;
    c.Picture19 = Picture19;
    c.Line1 = Line1;
    c.Line2 = Line2;
    c.Picture15 = Picture15;
    c.Picture16 = Picture16;
    c.Picture17 = Picture17;
    c.Command3 = Command3;
    c.Command1 = Command1;
    c.Command7 = Command7;
    c.Command45 = Command45;
    c.Command11 = Command11;
    c.Command48 = Command48;
    c.Combo2 = Combo2;
    c.Label37 = Label37;
    c.Label56 = Label56;
    c.Check1 = Check1;
    c.Check4 = Check4;
    c.Check7 = Check7;
    c.Check8 = Check8;
    c.Check11 = Check11;
    c.Check12 = Check12;
    c.Check25 = Check25;
    return c;
}

// The same kind of bundle for the QSO code. It carries Image7, the hidden mug-shot thumbnail, and
// Frame5, the panel that eventFilter places over the text rows when it is shown.
interfaces::QsoControls FormMain::qsoControls() const
{
    interfaces::QsoControls c;
    c.makeheader = makeheader;
    c.makeheader16 = makeheader16;
    c.Frame7 = Frame7;
    c.Command36 = Command36;
    c.Command35 = Command35;
    c.Command37 = Command37;
    c.Check2 = Check2;
    c.Image15 = Image15;
    c.Text12 = Text12;
    c.Picture4 = Picture4;
    c.Picture5 = Picture5;
    c.Picture6 = Picture6;
    c.Picture7 = Picture7;
    c.Picture8 = Picture8;
    c.Picture9 = Picture9;
    c.Picture10 = Picture10;
    c.Picture11 = Picture11;
    c.Picture12 = Picture12;
    c.Text3 = Text3;
    c.Text4 = Text4;
    c.Command2 = Command2;
    c.Command9 = Command9;
    c.Label48 = Label48;
    c.Label26 = Label26;
    c.Image7 = Image7;
    c.Label54 = Label54;
    c.Label53 = Label53;
    c.Frame5 = Frame5;
    c.Text9 = Text9;
    c.Text10 = Text10;
    c.Text15 = Text15;
    c.Label57 = Label57;
    c.Label51 = Label51;
    c.Command4 = Command4;
    c.Command32 = Command32;
    c.Command33 = Command33;
    c.Picture14 = Picture14;
    return c;
}

// The text tools' bundle. Label25 and Label45, the text colours' indicators, are among the
// controls whose captions eventFilter turns white or black to suit the colour they show.
interfaces::TextControls FormMain::textControls() const
{
    interfaces::TextControls c;
    c.Option1 = Option1;
    c.Shape2 = Shape2;
    c.savefontandcolor = savefontandcolor;
    c.Text1 = Text1;
    c.Text2 = Text2;
    c.Command8 = Command8;
    c.Combo3 = Combo3;
    c.Check13 = Check13;
    c.Check14 = Check14;
    c.Check6 = Check6;
    c.Label31 = Label31;
    c.VScroll3 = VScroll3;
    c.Label36 = Label36;
    c.Command21 = Command21;
    c.Command25 = Command25;
    c.Command23 = Command23;
    c.Command24 = Command24;
    c.Label1 = Label1;
    c.Label2 = Label2;
    c.Label3 = Label3;
    c.Label4 = Label4;
    c.Label5 = Label5;
    c.Label6 = Label6;
    c.Label7 = Label7;
    c.Label8 = Label8;
    c.Label9 = Label9;
    c.Label10 = Label10;
    c.Label11 = Label11;
    c.Label12 = Label12;
    c.Label25 = Label25;
    c.Label45 = Label45;
    c.Check15 = Check15;
    c.Check16 = Check16;
    c.Check17 = Check17;
    c.HScroll4 = HScroll4;
    c.Text8 = Text8;
    c.Label47 = Label47;
    c.VScroll1 = VScroll1;
    c.Option2 = Option2;
    c.Option3 = Option3;
    c.Option4 = Option4;
    c.Option5 = Option5;
    c.HScroll5 = HScroll5;
    c.Text13 = Text13;
    return c;
}

// Maps a drag-source code to its thumbnail in three steps. The mug-shot code gives Image7. A
// browser code is turned into a browser slot and looked up in the intake bundle. Any other code
// goes to the strips bundle, which is built afresh on every call just to pick one box. The connect
// loops here and in connectCanvasHandlers rely on this lookup for the strip, recent and browser
// codes.
platform::ImageBox* FormMain::thumbnailFor(interfaces::DragSourceCode code) const
{
    if (code == interfaces::dragMugShot)
        return Image7;
    if (interfaces::isBrowserSlot(code))
        return intakeControls().thumbnail(interfaces::browserSlotOf(code));
    return stripsControls().slot(code);
}

// Gathers the strips' controls: the seven strip slots, the four recent slots, the four category
// options, the pager's bar and number box, and the trash can.
interfaces::StripsControls FormMain::stripsControls() const
{
    interfaces::StripsControls c;
    c.Image2 = Image2;
    c.Image3 = Image3;
    c.Image4 = Image4;
    c.Image5 = Image5;
    c.Image21 = Image21;
    c.Image22 = Image22;
    c.Image23 = Image23;
    c.Image12 = Image12;
    c.Image17 = Image17;
    c.Image18 = Image18;
    c.Image19 = Image19;
    c.Option9 = Option9;
    c.Option10 = Option10;
    c.Option11 = Option11;
    c.Option12 = Option12;
    c.HScroll2 = HScroll2;
    c.Text5 = Text5;
    c.Image24 = Image24;
    return c;
}

namespace {

// Side of the trash can's square. Its holder and the box itself both take this size, so the box
// fills the place it keeps.
constexpr int TrashSide = 32;
// Width of the page-number box that lies over the middle of the pager's bar.
constexpr int PageBoxWidth = 40;

} // namespace

// Builds the row that buildStripFrame puts after the four recent slots. It holds the category
// group and the trash can.
QWidget* FormMain::buildStripChoice(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("stripChoice"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // The four categories sit in a two-by-two grid in a smaller font. Their own group box makes
    // them one exclusive set, apart from the window's other option buttons.
    Frame1 = new QGroupBox(QStringLiteral("Thumbnail Selection ^"), row);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    QFont small = Frame1->font();
    small.setPointSizeF(7.5);
    Frame1->setFont(small);
    auto* options = new QGridLayout(Frame1);
    // Close under its title, so that the recent row is no higher with it.
    options->setContentsMargins(4, 0, 4, 0);
    options->setHorizontalSpacing(6);
    options->setVerticalSpacing(0);
    Option9 = new platform::OptionButton(QStringLiteral("Option9"), QStringLiteral("Favorites"), Frame1);
    Option10 = new platform::OptionButton(QStringLiteral("Option10"), QStringLiteral("Camera"), Frame1);
    Option11 = new platform::OptionButton(QStringLiteral("Option11"), QStringLiteral("RX Pictures"), Frame1);
    Option12 = new platform::OptionButton(QStringLiteral("Option12"), QStringLiteral("TX Pictures"), Frame1);
    options->addWidget(Option9, 0, 0);
    options->addWidget(Option10, 0, 1);
    options->addWidget(Option11, 1, 0);
    options->addWidget(Option12, 1, 1);
    Option9->setChecked(true); // every run starts on the favourites
    layout->addWidget(Frame1);

    // The trash can keeps its place while it is off, so nothing beside it moves.
    auto* holder = new QWidget(row);
    holder->setObjectName(QStringLiteral("Image24Place"));
    holder->setFixedSize(TrashSide, TrashSide);
    // The box is a child of a fixed-size holder rather than of the layout. Hiding the box leaves
    // the holder's 32 by 32 space in the row.
    Image24 = new platform::ImageBox(holder);
    Image24->setDesignName(QStringLiteral("Image24"));
    Image24->setStretch(true);
    Image24->setBoxSize(TrashSide, TrashSide);
    Image24->setToolTip(QStringLiteral("Drop a TX, RX or camera picture here to delete its file"));
    Image24->hide(); // off while the favourites are shown
    layout->addWidget(holder);
    layout->addStretch(1);
    return row;
}

// The strip's pager under its seven slots, as wide as they are: the page bar with the
// page number laid over its middle.
QWidget* FormMain::buildStripPager(QWidget* parent)
{
    // A one-cell grid: the bar and the number box share cell 0,0.
    auto* pager = new QWidget(parent);
    pager->setObjectName(QStringLiteral("stripPager"));
    auto* layout = new QGridLayout(pager);
    layout->setContentsMargins(0, 0, 0, 0);
    HScroll2 = new platform::ScrollBar(QStringLiteral("HScroll2"), Qt::Horizontal, pager);
    // Pages run from 1 to 5, and the strip starts on page 1.
    HScroll2->setRange(1, 5);
    HScroll2->setValue(1);
    Text5 = new platform::TextBox(QStringLiteral("Text5"), pager);
    // The number centred in a box no higher than the line it shows.
    QTextDocument* page = Text5->document();
    page->setDocumentMargin(1);
    QTextOption centred = page->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    page->setDefaultTextOption(centred);
    // The height is read only after the document margin is cut to 1, so it is the tight height of
    // one line. The bar gets the same height, so the box covers the bar's middle exactly.
    const int height = Text5->sizeHint().height();
    HScroll2->setFixedHeight(height);
    Text5->setFixedSize(PageBoxWidth, height);
    HScroll2->setToolTip(QStringLiteral("Strip page"));
    Text5->setToolTip(QStringLiteral("Strip page"));
    layout->addWidget(HScroll2, 0, 0);
    // Added to the same cell with centre alignment, the box keeps its fixed size over the bar.
    // Being created after the bar, it is drawn above it.
    layout->addWidget(Text5, 0, 0, Qt::AlignCenter);
    return pager;
}

// Wires the strip's controls to the strips code, and the zoom view to the intake code. A double
// click on the page number goes straight back to page one.
void FormMain::connectStripHandlers()
{
    auto* s = strips_.get();
    connect(Option9, &platform::OptionButton::Click, s, [s] { s->Option9_Click(); });
    connect(Option10, &platform::OptionButton::Click, s, [s] { s->Option10_Click(); });
    connect(Option11, &platform::OptionButton::Click, s, [s] { s->Option11_Click(); });
    connect(Option12, &platform::OptionButton::Click, s, [s] { s->Option12_Click(); });
    connect(HScroll2, &platform::ScrollBar::GotFocus, s, [s] { s->HScroll2_GotFocus(); });
    connect(Text5, &platform::TextBox::DblClick, s, [s] { s->stripToPageOne(); });

    // One pass per strip slot, 1 to 7. The slot's code is captured in each lambda, so one strips
    // handler serves all seven slots and is told which slot fired. The recent slots get no drop
    // handlers here.
    for (int k = 1; k <= 7; ++k) {
        const interfaces::DragSourceCode code = strips::stripSlotCode(k);
        platform::ImageBox* slot = thumbnailFor(code);
        connect(slot, &platform::ImageBox::dragOver, s,
                [s, code](QWidget*, double, double, int state) { s->stripSlotDragOver(code, state); });
        connect(slot, &platform::ImageBox::dragDrop, s,
                [s, code](QWidget*, double, double) { s->stripSlotDragDrop(code); });
        connect(slot, &platform::ImageBox::oleDragDrop, s,
                [s, code](const QStringList& files, int, int, double, double) { s->stripSlotOLEDragDrop(code, files); });
    }
    // The trash can takes only drags from inside the window; nothing is connected for its file
    // drops.
    connect(Image24, &platform::ImageBox::dragOver, s,
            [s](QWidget*, double, double, int state) { s->Image24_DragOver(state); });
    connect(Image24, &platform::ImageBox::dragDrop, s, [s](QWidget*, double, double) { s->Image24_DragDrop(); });

    // The zoom view goes at a click or a drop.
    auto* in = intake_.get();
    // Only the mouse button is passed on; the position and shift state are dropped.
    connect(Picture21, &platform::PictureBox::mouseDown, in,
            [in](int b, int, double, double) { in->Picture21_MouseDown(b); });
    // Both kinds of drop on the zoom view close it. The dropped source and any files are ignored.
    connect(Picture21, &platform::PictureBox::dragDrop, in, [in] { in->closeZoom(); });
    connect(Picture21, &platform::PictureBox::oleDragDrop, in, [in] { in->closeZoom(); });
}

} // namespace shell
