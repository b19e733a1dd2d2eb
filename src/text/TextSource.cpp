// Where the text element's text comes from: the text box Text1 (or a selection in it)
// and the message pane Text2; and the Text editing mode, which the other tools return to.

#include "text/TextTools.h"

#include "interfaces/CanvasRoom.h"
#include "interfaces/Facts.h"
#include "interfaces/Form.h"
#include "interfaces/IntakeRoom.h"
#include "interfaces/QsoRoom.h"
#include "platform/drawing/Colors.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/Vb.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/ShapeControl.h"

namespace text {

namespace {

// The pane's button after a double-click while the log view fills the text box.
constexpr quint32 kPaneClosedOverLog = 0x8080;
constexpr int kPaneLeft = 744;
constexpr int kPaneTop = 6;
constexpr int kMessageReach = 1500; // characters searched before and collected after the caret
const QString kMarker = QStringLiteral("---");
const QString kOpenCaption = QStringLiteral("Exit  Msg");
const QString kClosedCaption = QStringLiteral("Load Msg");
// The contact log's listing in the text box: a small face, so more of its lines show.
const QString kListingFace = QStringLiteral("arial");
constexpr double kListingFontSize = 8;

using interfaces::isOn;

void setBold(QWidget* w, bool on)
{
    QFont font = w->font();
    font.setBold(on);
    w->setFont(font);
}

// The characters of `text` from 1-based position `start` on, at most `length`; nothing
// before the text's start or past its end.
QString mid(const QString& text, qsizetype start, qsizetype length)
{
    if (start < 1 || start > text.size())
        return {};
    return text.mid(start - 1, length);
}

} // namespace

void TextTools::Option1_Click() { enterTextMode(); }

void TextTools::enterTextMode()
{
    interfaces::Form& f = form_;
    auto& canvas = f.canvas();
    if (canvas.overlayingRxOnTx()) {
        c_.Option1->setValue(false);
        canvas.chooseDrawMode();
        return;
    }
    canvas.drawOnTxScreen([](platform::PictureBox& tx) { tx.Cls(); });
    canvas.toolOff(interfaces::CanvasRoom::Tool::NoiseLineRepair);
    canvas.clearPicInPicOptions();
    canvas.setElementAngle(0);
    textAngle_ = 0;
    // A striped or graduated text is drawn into the picture itself: the picture as it is
    // now is what takes it back.
    const QString type = c_.Combo3->text();
    if (type == QLatin1String("Graduated Text") || type == QLatin1String("Striped Text")) {
        styledTextPending_ = 1;
        canvas.keepScreenAsClean();
    }
    if (canvas.fixColourOn()) {
        canvas.toolOff(interfaces::CanvasRoom::Tool::FixColour);
        fontRecord_[7] = canvas.setAsideDrawingColour();
    }
    Check16_Click();
    // A stamp borrowed the TX screen's font: the text box's comes back.
    if (textEditState_ == 400) {
        textEditState_ = 0;
        canvas.lendTxScreen([&](platform::PictureBox& tx) {
            tx.setFontName(c_.Text1->font().family());
            tx.setFontSize(platform::Val(textFontSize_));
        });
    }
    canvas.markNothingPending();
    wipeTxScreen();
    if (!canvas.followsMouse() && !canvas.inOverlayMode() && !canvas.inPicInPicMode())
        canvas.endCurrentTool();
    canvas.keepCommittedAsClean();
    canvas.leaveOverlayModes();
    canvas.showModeCurrent(interfaces::CanvasRoom::EditingMode::Text);
    chooseTextMode();
}

bool TextTools::inTextMode() const { return c_.Option1->value(); }

void TextTools::leaveTextMode() { c_.Option1->setValue(false); }

void TextTools::chooseTextMode() { interfaces::CanvasRoom::select(c_.Option1); }

void TextTools::showTextModeCurrent(bool current)
{
    platform::setBackColor(c_.Option1, current ? interfaces::kModeOn : interfaces::kStateOff);
    interfaces::CanvasRoom::showFrameCurrent(c_.Shape2, current);
}

void TextTools::Option1_MouseUp(int, int, double, double)
{
    form_.canvas().toolOff(interfaces::CanvasRoom::Tool::PatternFill);
}

void TextTools::Text1_Change()
{
    form_.canvas().endCurrentTool();
    selectedText_.clear();
}

void TextTools::Text1_DblClick()
{
    interfaces::Form& f = form_;
    f.canvas().markNothingPending();
    c_.Text1->setText(QString());
    wipeTxScreen();
}

void TextTools::Text1_MouseDown(int, int, double, double)
{
    form_.canvas().toolOff(interfaces::CanvasRoom::Tool::PatternFill);
}

void TextTools::Text1_MouseUp(int, int, double, double)
{
    selectedText_ = c_.Text1->selText();
}

namespace {

void caretToEnd(platform::TextBox* box) { box->setSelStart(int(box->text().size())); }

// The text, face and size are put aside when the box is lent, before events run: a change
// of the call-sign box in between ends the loan and gives them back.
class Loan final : public interfaces::TextRoom::TextBoxLoan {
public:
    Loan(interfaces::Form& form, platform::TextBox* box)
        : form_(form), box_(box), text_(box_->text()), fontName_(box_->font().family()),
          fontSize_(box_->font().pointSizeF())
    {
        box_->setReadOnly(true);
        form_.setText1Listing(true);
    }

    ~Loan() override
    {
        platform::StepRunner steps(QStringLiteral("text box given back"));
        steps.step(QStringLiteral("Text1 height"), [&] { form_.setText1Listing(false); });
        steps.step(QStringLiteral("Text1 font"), [&] {
            QFont font = box_->font();
            if (fontSize_ > 0)
                font.setPointSizeF(fontSize_);
            font.setFamily(fontName_);
            box_->setFont(font);
        });
        steps.step(QStringLiteral("Text1 text"), [&] { box_->setText(text_); });
        box_->setReadOnly(false);
        if (listing_)
            caretToEnd(box_);
    }

    // A change of the box runs its handlers, which may end the loan: what follows a
    // change works on the box, not on the loan.
    void beginListing() override
    {
        listing_ = true;
        platform::TextBox* box = box_;
        interfaces::Form& form = form_;
        box->setText(QString());
        QFont font = box->font();
        font.setFamily(kListingFace);
        font.setPointSizeF(kListingFontSize);
        box->setFont(font);
        form.showInView(*box);
    }

    void setListing(const QString& text) override
    {
        platform::TextBox* box = box_;
        box->setText(text);
        caretToEnd(box);
    }

    void addToListing(const QString& text) override
    {
        platform::TextBox* box = box_;
        caretToEnd(box);
        box->setSelText(text);
        caretToEnd(box);
    }

    qsizetype listingSize() const override { return box_->text().size(); }

    void endListing() override
    {
        listing_ = false;
        caretToEnd(box_);
    }

private:
    interfaces::Form& form_;
    platform::TextBox* box_;
    const QString text_;
    const QString fontName_;
    const double fontSize_;
    bool listing_ = false;
};

} // namespace

void TextTools::focusTextBox() { c_.Text1->setFocus(); }

std::unique_ptr<interfaces::TextRoom::TextBoxLoan> TextTools::lendTextBox()
{
    return std::make_unique<Loan>(form_, c_.Text1);
}

void TextTools::Command8_Click() { toggleMessagePane(); }

void TextTools::toggleMessagePane()
{
    interfaces::Form& f = form_;
    if (f.intake().adjustPanelOpen()) {
        c_.Text1->setFocus();
        return;
    }
    c_.Text1->setFocus();
    if (f.intake().browserOpen())
        f.intake().toggleBrowser();
    c_.Text2->move(kPaneLeft, kPaneTop);
    const QString caption = c_.Command8->text();
    if (caption == kClosedCaption) {
        c_.Text2->show();
        c_.Text2->raise();
        setBold(c_.Command8, true);
        platform::setBackColor(c_.Command8, interfaces::kStateOn);
        c_.Command8->setText(kOpenCaption);
    } else if (caption == kOpenCaption) {
        c_.Text2->hide();
        setBold(c_.Command8, false);
        platform::setBackColor(c_.Command8, interfaces::kStateOff);
        c_.Command8->setText(kClosedCaption);
    }
}

// The pane closed, and the text to place horizontal again, with the focus in the text box.
void TextTools::closeMessagePane()
{
    c_.Text2->hide();
    platform::setBackColor(c_.Command8, interfaces::kStateOff);
    setBold(c_.Command8, false);
    c_.Command8->setText(kClosedCaption);
    horizontalText();
    c_.Text1->setFocus();
}

void TextTools::Text2_DblClick()
{
    interfaces::Form& f = form_;
    platform::StepRunner steps(QStringLiteral("Text2_DblClick"));
    if (f.qso().logViewOn()) {
        steps.step(QStringLiteral("pane closed"), [&] {
            platform::setBackColor(c_.Command8, kPaneClosedOverLog);
            setBold(c_.Command8, false);
            c_.Command8->setText(kClosedCaption);
            c_.Text2->hide();
        });
        return;
    }
    const QString pane = c_.Text2->text();
    qsizetype pos = c_.Text2->selStart();
    // Back from the caret to the marker line before it (its last three hyphens), or to
    // the start of the pane.
    qsizetype i = 1;
    for (; i <= kMessageReach; ++i)
        if (pos - i < 1 || mid(pane, pos - i, 3) == kMarker)
            break;
    if (pos < 1)
        pos = 1;
    const qsizetype start = pos - i;
    // Forward to the next marker line or the end of the pane.
    QString s;
    for (qsizetype j = 1; j <= kMessageReach; ++j) {
        if (j > s.size() + 1 || mid(pane, start + j, 3) == kMarker)
            break;
        s += mid(pane, start + j, 1);
    }
    // The rest of the marker line and its line end.
    if (s.startsWith(QLatin1String("--")))
        s = s.mid(4);
    // The line end before the next marker; a last message that has none keeps every
    // character.
    if (s.endsWith(QLatin1String("\r\n")))
        s.chop(2);
    steps.step(QStringLiteral("Text1"), [&] { c_.Text1->setText(s); });
    steps.step(QStringLiteral("print position"), [&] { printAtElement(); });
    steps.step(QStringLiteral("pane closed"), [&] { closeMessagePane(); });
}

void TextTools::Text2_MouseUp(int, int, double, double)
{
    // The release that ends a double-click finds the pane already closed.
    if (c_.Text2->isHidden())
        return;
    const QString selection = c_.Text2->selText();
    if (selection.isEmpty())
        return;
    c_.Text1->setText(selection);
    closeMessagePane();
}

} // namespace text
