// The QSL panel and its block, and the date stamp: both draw for good on the TX picture
// (an undo copy first), in "arial" bold black on the panel picture of Picture14, with the
// time and date of one moment of the program's clock.

#include "qso/Qso.h"

#include "interfaces/CanvasRoom.h"
#include "interfaces/Facts.h"
#include "interfaces/Form.h"
#include "interfaces/TextRoom.h"
#include "platform/drawing/Colors.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/Vb.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/ImageBox.h"
#include "platform/widgets/PictureBox.h"
#include "qso/Stamps.h"

#include <QGroupBox>

namespace qso {

namespace {

const QString kStampFont = QStringLiteral("arial");
constexpr quint32 kBlack = 0;

// Whatever way a stamp ends, the text routines' stamp mark and the flags it set are back.
class StampRun {
public:
    StampRun(bool& running, interfaces::TextRoom& text, std::function<void()> atEnd = {})
        : running_(running), text_(text), atEnd_(std::move(atEnd))
    {
        running_ = true;
    }
    // Runs on every exit, the early return after the log-view check included. The end callback
    // runs while the flag is still set, and the flag drops last, so a press handled from inside
    // the callback is still refused.
    ~StampRun()
    {
        text_.clearSharedCounter();
        if (atEnd_)
            atEnd_();
        running_ = false;
    }
    // Copying is deleted so that exactly one object clears the flag and runs the callback.
    StampRun(const StampRun&) = delete;
    StampRun& operator=(const StampRun&) = delete;

private:
    // The flag is the caller's member, so it outlives the run and stays readable to re-entered
    // handlers.
    bool& running_;
    interfaces::TextRoom& text_;
    std::function<void()> atEnd_;
};

// The TX screen's font as a stamp finds it, given back once the stamp is drawn.
struct FontAside {
    QString size;
    QString name;
    QString foreColour;
    // Size and colour are kept as number text and turned back into numbers by platform::Val in
    // giveBack.
    explicit FontAside(interfaces::CanvasRoom& canvas)
    {
        canvas.drawOnTxScreen([&](platform::PictureBox& tx) {
            size = platform::numberText(tx.FontSize());
            name = tx.FontName();
            foreColour = platform::numberText(qint64(tx.ForeColor()));
        });
    }
    // Each value goes back in its own step, so one that fails does not stop the other two.
    void giveBack(platform::StepRunner& steps, platform::PictureBox& tx) const
    {
        steps.step(QStringLiteral("font size"), [&] { tx.setFontSize(platform::Val(size)); });
        steps.step(QStringLiteral("font name"), [&] { tx.setFontName(name); });
        steps.step(QStringLiteral("fore colour"), [&] { tx.setForeColor(quint32(platform::Val(foreColour))); });
    }
};

// The position is set before Print, so the text's top left lands at x, y on the picture.
void printAt(platform::PictureBox& box, double x, double y, const QString& text)
{
    box.setCurrentX(x);
    box.setCurrentY(y);
    box.Print(text);
}

} // namespace

// ---------------------------------------------------------------- the QSL panel

void Qso::Label54_Click()
{
    interfaces::Form& f = form_;
    platform::StepRunner steps(QStringLiteral("Label54_Click"));
    steps.step(QStringLiteral("Text mode"), [&] { f.text().enterTextMode(); });
    f.text().setTextBackground(0);
    // With the log view on, the panel stays shut, but text mode and the cleared background set
    // above remain.
    if (logViewOn())
        return;
    steps.step(QStringLiteral("end the tool"), [&] { f.canvas().endCurrentTool(); });
    steps.step(QStringLiteral("Image13"), [&] { f.canvas().keepTakeBackCopy(); });
    // The panel starts with the main call sign, and Text15_Change copies edits back to Text3.
    c_.Text15->setText(c_.Text3->text());
    c_.Frame5->show();
    c_.Frame5->raise();
    f.text().focusTextBox();
}

void Qso::Text15_Change()
{
    const QString typed = c_.Text15->text();
    const QString call = upperKeepingPositions(typed);
    if (call != typed)
        c_.Text15->setText(call); // the inner change copies it on
    // The caret goes after the last character, so typing carries on at the end after the
    // upper-casing rewrite.
    c_.Text15->setSelStart(int(call.size()));
    c_.Text3->setText(call);
}

// Clearing fires Text15_Change with empty text, which clears Text3 too.
void Qso::Text15_MouseDown(int, int, double, double) { c_.Text15->setText(QString()); }
void Qso::Text10_Click() { c_.Text10->setText(QString()); }
void Qso::Text9_Click() { c_.Text9->setText(QString()); }
void Qso::Command33_Click() { c_.Frame5->hide(); }

void Qso::Command4_Click()
{
    // The top flag is read once by qslBlock, and Command32's end callback sets it back to 0, so
    // the next plain press stamps at the bottom.
    qslAtTop_ = 1;
    Command32_Click();
}

void Qso::Command32_Click()
{
    interfaces::Form& f = form_;
    // A press while a stamp is being drawn (its steps let events run) is not a second one.
    if (stamping_)
        return;
    // The end callback resets the top choice on every exit, the log-view return included.
    StampRun run(stamping_, f.text(), [this] { qslAtTop_ = 0; });
    c_.Frame5->hide();
    if (logViewOn())
        return;
    // Pending events run with stamping_ already set, so a second press arriving here is refused.
    platform::doEvents();
    qslBlock();
}

// The block builder's steps, each skipped when it fails.
void Qso::qslBlock()
{
    interfaces::Form& f = form_;
    auto& canvas = f.canvas();
    auto& text = f.text();
    platform::StepRunner steps(QStringLiteral("QSL block"));
    const bool top = qslAtTop_.toInt() == 1;

    // The undo copy is taken before anything is drawn, so the whole block can be taken back.
    steps.step(QStringLiteral("Image13"), [&] { canvas.keepTakeBackCopy(); });
    text.markStampPrinting();
    canvas.drawOnTxScreen([&](platform::PictureBox& tx) {
        steps.step(QStringLiteral("panel"),
                   [&] { tx.PaintPicture(c_.Picture14->Picture(), 68, top ? 32 : 286, 500, 192); });
    });
    // Vertical text is switched to horizontal for the block and is not switched back here.
    if (text.verticalText())
        steps.step(QStringLiteral("horizontal"), [&] { text.toggleOrientation(); });

    // The font is read before any change below, so giveBack restores the operator's own settings.
    const FontAside font(canvas);
    // Background and outline are saved here and restored after the three lines are printed.
    const int wasBackground = text.textBackground();
    const int wasOutlined = text.textOutline();
    text.setTextBackground(0);
    text.setTextOutline(1);
    platform::doEvents();
    f.text().focusTextBox();

    // The report's three blanks set the band text apart; a second block adds none.
    if (!c_.Text10->text().endsWith(QLatin1String("   ")))
        c_.Text10->setText(c_.Text10->text() + QStringLiteral("   "));
    // Slots 3 and 4 take Text9 and Text10 and reach qslLines as its third and second arguments.
    stationRecord_[3] = c_.Text9->text();
    stationRecord_[4] = c_.Text10->text();
    // The block's own copy of the call: the station's call sign stays as set up.
    const QString own = qslCall(stationRecord_[2]);
    // The clock is read once, so every line of the block shows the same moment.
    const StampTime when =
        stampTime(platform::currentClock().localTime(), stationRecord_[5], utcOffset_.toDouble());

    bool wasBold = false;
    bool wasUnderlined = false;
    bool wasItalic = false;
    // Underline is off for the call line only; the saved state comes back for the three lines.
    canvas.drawOnTxScreen([&](platform::PictureBox& tx) {
        wasBold = tx.FontBold();
        wasUnderlined = tx.FontUnderline();
        wasItalic = tx.FontItalic();
        tx.setFontUnderline(false);
    });
    canvas.setElementX(200);
    canvas.setElementY(top ? 36 : 290);
    text.setTextToDraw(own);
    canvas.drawOnTxScreen([&](platform::PictureBox& tx) {
        tx.setFontName(kStampFont);
        tx.setFontBold(true);
        tx.setFontSize(48);
        tx.setForeColor(kBlack);
        tx.setFontItalic(false);
        steps.step(QStringLiteral("own call"), [&] { printAt(tx, canvas.elementX(), canvas.elementY(), own); });
    });

    canvas.setElementX(100);
    canvas.setElementY(top ? 98 : 352);
    const QslLines block = qslLines(c_.Text15->text(), stationRecord_[4], stationRecord_[3], when, stationRecord_[5]);
    const QString lines[] = {block.confirms, block.report, block.when};
    // The lines start two pixels lower, at 100 when on top or 354 at the bottom.
    canvas.setElementY(canvas.elementY() + 2);
    canvas.drawOnTxScreen([&](platform::PictureBox& tx) {
        tx.setFontSize(24);
        tx.setFontUnderline(wasUnderlined);
        const double step = tx.FontSize();
        // Each line is its own step, so a failing line leaves the others printed.
        for (int line = 1; line <= 3; ++line)
            steps.step(QStringLiteral("line %1").arg(line), [&] {
                // Lines are 1.6 font sizes apart; at size 24 on top they sit at y 100, 138.4 and
                // 176.8.
                printAt(tx, canvas.elementX(), canvas.elementY() + (line - 1) * 1.6 * step, lines[line - 1]);
            });
        platform::doEvents();

        // Font, italic, background, outline and bold are all restored before the commit, so the
        // committed picture is drawn as the operator left the tools.
        font.giveBack(steps, tx);
        tx.setFontItalic(wasItalic);
        text.setTextBackground(wasBackground);
        text.setTextOutline(wasOutlined);
        tx.setFontBold(wasBold);
    });

    // The commit comes before the clean copy, so the clean picture includes the block.
    steps.step(QStringLiteral("commit"), [&] { canvas.commitTxScreen(); });
    steps.step(QStringLiteral("Image6"), [&] { canvas.keepCommittedAsClean(); });
}

// ---------------------------------------------------------------- the date stamp

void Qso::Label53_MouseDown(int, int, double, double)
{
    // The label lights on press, and Label53_Click's end callback turns it off on every exit.
    platform::setBackColor(c_.Label53, interfaces::kStateOn);
}

void Qso::Label53_Click()
{
    if (stamping_)
        return;
    interfaces::Form& f = form_;
    StampRun run(stamping_, f.text(), [this] { platform::setBackColor(c_.Label53, interfaces::kStateOff); });
    dateStamp();
}

void Qso::dateStamp()
{
    interfaces::Form& f = form_;
    auto& canvas = f.canvas();
    auto& text = f.text();
    platform::StepRunner steps(QStringLiteral("date stamp"));

    steps.step(QStringLiteral("Text mode"), [&] { text.enterTextMode(); });
    text.setTextBackground(0);
    steps.step(QStringLiteral("end the tool"), [&] { canvas.endCurrentTool(); });
    steps.step(QStringLiteral("Image13"), [&] { canvas.keepTakeBackCopy(); });
    // The font is read before the bold face and size 24 below replace it.
    const FontAside font(canvas);

    canvas.drawOnTxScreen([&](platform::PictureBox& tx) {
        tx.setFontBold(true);
        tx.setFontName(kStampFont);
        tx.setFontSize(24);
        tx.setForeColor(kBlack);
        text.markStampPrinting();
        // The band is 540 by 32 pixels at (50, 480), and the text starts at y 478, just above its
        // top edge.
        steps.step(QStringLiteral("band"), [&] { tx.PaintPicture(c_.Picture14->Picture(), 50, 480, 540, 32); });
        // The stamp's own copy of the call: the station's call sign stays as set up.
        const QString own = dateStampCall(stationRecord_[2]);
        const StampTime when =
            stampTime(platform::currentClock().localTime(), stationRecord_[5], utcOffset_.toDouble());
        canvas.setElementX(66);
        canvas.setElementY(478);
        text.setTextToDraw(own);
        steps.step(QStringLiteral("call"), [&] { printAt(tx, canvas.elementX(), canvas.elementY(), own); });
        canvas.setElementX(220);
        // For example, a time of 12:05, a zone of UTC and a date of 01/02 give "12:05 UTC  01/02":
        // one space after the time and two before the date.
        const QString stamp = when.time + QLatin1Char(' ') + stationRecord_[5] + QStringLiteral("  ") + when.date;
        text.setTextToDraw(stamp);
        steps.step(QStringLiteral("time"), [&] { printAt(tx, canvas.elementX(), canvas.elementY(), stamp); });
    });
    // Here the commit comes before the font goes back, so the committed picture keeps the stamp's
    // face; only the screen's settings are restored afterwards.
    steps.step(QStringLiteral("commit"), [&] { canvas.commitTxScreen(); });

    // Bold stays on, as the stamp leaves it.
    canvas.drawOnTxScreen([&](platform::PictureBox& tx) { font.giveBack(steps, tx); });
    steps.step(QStringLiteral("Image6"), [&] { canvas.keepCommittedAsClean(); });
}

} // namespace qso
