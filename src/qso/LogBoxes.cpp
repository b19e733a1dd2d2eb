// The call-sign box and the entry box over the contact log: the look-up at every change of
// the call, saving and deleting the call's record, and the log view that lists the lines
// holding every term typed into the call-sign box.

#include "qso/Qso.h"

#include "interfaces/CanvasRoom.h"
#include "interfaces/DragSource.h"
#include "interfaces/Facts.h"
#include "interfaces/Form.h"
#include "interfaces/TextRoom.h"
#include "platform/drawing/Colors.h"
#include "platform/runtime/AppFolder.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/TextFile.h"
#include "platform/services/Ui.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/ImageBox.h"

namespace qso {

namespace {

// The entry box's marker that blocks both buttons.
const QString kNoMore = QStringLiteral(" *** no more ***");
const QString kConfirmTitle = QStringLiteral("ARE YOU SURE!!");
// The listing stops here: more does not fit the box.
constexpr qsizetype kListingLimit = 30000;
constexpr int kEnter = 13;
constexpr int kEscape = 27;

QString quoted(const QString& call, const QString& entry)
{
    return QLatin1Char('"') + call + QStringLiteral("   ") + entry + QLatin1Char('"');
}

void caretToEnd(platform::TextBox* box)
{
    box->setSelStart(int(box->text().size()));
}

} // namespace

bool Qso::logViewOn() const
{
    return interfaces::isOn(c_.Label48);
}

void Qso::logViewOff()
{
    platform::setBackColor(c_.Label48, interfaces::kStateOff);
    listing_.reset();
}

void Qso::showReceivedCall(const QString& call) { c_.Text3->setText(call); }

// The look-up runs once per change: putting the call in capitals changes the box again,
// and that inner change is this run's own.
void Qso::Text3_Change()
{
    if (upperCasing_)
        return;
    ++lookUps_;
    interfaces::Form& f = form_;
    platform::StepRunner steps(QStringLiteral("Text3_Change"));
    if (logViewOn())
        logViewOff();
    f.text().clearEditState();
    const QString typed = c_.Text3->text();
    const QString call = upperKeepingPositions(typed);
    if (call != typed) {
        upperCasing_ = true;
        c_.Text3->setText(call);
        upperCasing_ = false;
    }
    caretToEnd(c_.Text3);

    const auto record = contactLog_.find(call);
    if (!record) {
        logEntryRecord_[2].clear();
        c_.Text4->setText(QString());
        loadMugShot();
        logEntryFound_ = 0;
        return;
    }
    mugShotToImage7(QImage());
    logEntryFound_ = 1;
    c_.Command2->hide();
    // The entry is stored before it is shown, so "S" stays hidden until it is edited.
    logEntryRecord_[2] = record->entry;
    c_.Text4->setText(record->entry);
    platform::doEvents();
    loadMugShot();
}

void Qso::Text3_KeyPress(int& keyAscii)
{
    if (keyAscii == kEnter)
        Label48_Click();
    else if (keyAscii == kEscape)
        c_.Text3->setText(QString());
}

void Qso::Text3_DragDrop()
{
    interfaces::Form& f = form_;
    if (f.canvas().dragSourceCode() != interfaces::dragCallSign)
        return;
    c_.Text3->setText(QString());
    c_.Text4->setText(QString());
    logEntryFound_ = 0;
    mugShotToImage7(QImage());
}

void Qso::Text4_Change()
{
    const QString entry = c_.Text4->text();
    c_.Command2->setVisible(entry != logEntryRecord_[2] && !c_.Text3->text().isEmpty());
    if (entry.isEmpty())
        mugShotToImage7(QImage());
}

void Qso::writeLog(const QString& text)
{
    const QString path = platform::appPath(QStringLiteral("logdata"));
    QString why;
    if (!platform::ensureAppFolder() || !contactLog_.write(path, text, &why))
        throw platform::VbError(75, platform::cannotWrite(path, why.isEmpty() ? QStringLiteral("the folder cannot be made") : why));
}

void Qso::Command2_Click()
{
    interfaces::Form& f = form_;
    auto backToEntry = [&] {
        caretToEnd(c_.Text4);
        c_.Text4->setFocus();
    };
    auto refused = [&] {
        const QString entry = c_.Text4->text();
        return entry == kNoMore || entry.isEmpty() || c_.Text3->text().isEmpty();
    };
    if (refused()) {
        backToEntry();
        return;
    }
    msgBoxResult_ = f.ui().msgBox(QStringLiteral("Save ") + quoted(c_.Text3->text(), c_.Text4->text()),
                                 platform::vbYesNoCancel, kConfirmTitle);
    if (msgBoxResult_ == platform::vbCancel)
        c_.Text4->setText(logEntryRecord_[2]);
    // The boxes may have changed while the question was shown.
    if (msgBoxResult_ != platform::vbYes || refused()) {
        backToEntry();
        return;
    }
    try {
        writeLog(contactLog_.savedText(c_.Text3->text(), c_.Text4->text()));
    } catch (const platform::VbError& e) {
        f.ui().msgBox(QString::fromUtf8(e.what()), platform::vbExclamation);
        backToEntry();
        return;
    }
    logEntryRecord_[2] = c_.Text4->text();
    c_.Command2->hide();
    backToEntry();
}

void Qso::Command9_Click()
{
    interfaces::Form& f = form_;
    if (c_.Text4->text() == kNoMore || logEntryFound_ == 0) {
        c_.Text3->setText(QString());
        c_.Text4->setText(QString());
        c_.Text3->setFocus();
        return;
    }
    // What is deleted is what was stored, not what the operator has typed since.
    if (c_.Text4->text() != logEntryRecord_[2]) {
        c_.Text4->setText(logEntryRecord_[2]);
        caretToEnd(c_.Text4);
        c_.Text4->setFocus();
    }
    auto deletable = [&] {
        const QString call = c_.Text3->text();
        const auto record = contactLog_.find(call);
        const bool blankAfterCall = record && record->end > record->start + call.size();
        return blankAfterCall && !c_.Text4->text().isEmpty();
    };
    if (deletable()) {
        msgBoxResult_ = f.ui().msgBox(QStringLiteral("Delete ") + quoted(c_.Text3->text(), c_.Text4->text()),
                                     platform::vbYesNo + platform::vbExclamation + platform::vbDefaultButton2,
                                     kConfirmTitle);
        if (msgBoxResult_ != platform::vbYes) {
            caretToEnd(c_.Text4);
            c_.Text4->setFocus();
            return;
        }
        if (const auto remaining = contactLog_.deletedText(c_.Text3->text())) {
            try {
                writeLog(*remaining);
            } catch (const platform::VbError& e) {
                f.ui().msgBox(QString::fromUtf8(e.what()), platform::vbExclamation);
                return;
            }
        }
    }
    logEntryRecord_[2].clear();
    c_.Text3->setText(QString());
    c_.Text4->setText(QString());
    c_.Text3->setFocus();
}

void Qso::Label48_Click()
{
    interfaces::Form& f = form_;
    if (logViewOn()) {
        logViewOff();
        return;
    }
    // The text box is lent before events run: a change of the call-sign box in between
    // turns the view off again and ends the loan.
    listing_ = f.text().lendTextBox();
    platform::setBackColor(c_.Label48, interfaces::kStateOn);
    platform::doEvents();
    if (!logViewOn() || !listing_)
        return;
    listing_->beginListing();
    if (!listing_)
        return;
    logSearchTerms_ = QStringList{upperKeepingPositions(c_.Text3->text())};
    wildlogsearch();
    if (listing_)
        listing_->endListing();
    c_.Text3->setFocus();
}

// Lists every log line holding all the terms, once each and whole, letting events run
// after each; a change of the call-sign box, or the view switched off, stops it.
void Qso::wildlogsearch()
{
    interfaces::Form& f = form_;
    const int run = lookUps_;
    logSearchTerms_ = searchTerms(logSearchTerms_.value(0));
    // The heading's own line end is a lone CR in the listing of earlier versions, which a
    // text box does not show as one; the listed lines' line ends follow it.
    listing_->setListing(QStringLiteral("Matches for:-    ") + c_.Text3->text());
    // Each change of the listing lets the box's handlers run, which may end the view.
    auto add = [this](const QString& text) {
        if (listing_)
            listing_->addToListing(text);
    };
    int listed = 0;
    qsizetype from = 0;
    for (;;) {
        const auto line = contactLog_.nextMatch(logSearchTerms_, from);
        if (!line) {
            add(listed == 0 ? QStringLiteral("\r\n\r\n  ---no matches found---")
                            : QStringLiteral("\r\n\r\n  ---no more matches---"));
            break;
        }
        logHitLine_ = *line;
        add(QStringLiteral("\r\n\r\n") + logHitLine_);
        ++listed;
        if (listing_ && listing_->listingSize() > kListingLimit) {
            add(QStringLiteral("\r\n\r\n---Text box full. List to big to show more---"));
            break;
        }
        platform::doEvents();
        if (lookUps_ != run || !logViewOn() || !listing_)
            break;
    }
    f.setMousePointer(0);
}

} // namespace qso
