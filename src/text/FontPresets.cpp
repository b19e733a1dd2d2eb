// The four font presets F1 to F4: a left (or middle) press puts its preset's typeface on
// the text box and the TX screen and draws the pending text again; a right press also
// asks for a font through the font dialog and stores it as that preset.

#include "text/TextTools.h"

#include "interfaces/CanvasRoom.h"
#include "interfaces/Form.h"
#include "interfaces/ShellRoom.h"
#include "platform/drawing/Colors.h"
#include "platform/runtime/StepRunner.h"
#include "platform/runtime/Vb.h"
#include "platform/services/Ui.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/PictureBox.h"

namespace text {

namespace {

constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;

QString truthText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// A preset names its face verbatim; the font system finds the nearest face it has. An
// empty name (a preset never stored) leaves the font as it is.
void setFamily(QWidget* w, const QString& name)
{
    if (name.isEmpty())
        return;
    QFont font = w->font();
    font.setFamily(name);
    w->setFont(font);
}

} // namespace

platform::CommandButton* TextTools::presetButton(int slot) const
{
    platform::CommandButton* const buttons[] = {c_.Command21, c_.Command25, c_.Command23, c_.Command24};
    return slot >= 1 && slot <= 4 ? buttons[slot - 1] : nullptr;
}

void TextTools::applyFontPreset(int slot)
{
    interfaces::Form& f = form_;
    platform::CommandButton* chosen = presetButton(slot);
    if (!chosen)
        return;
    platform::StepRunner steps(QStringLiteral("font preset %1").arg(slot));
    const int base = 7 * (slot - 1);
    fontbutton();
    platform::setBackColor(chosen, kSelectedPreset);
    steps.step(QStringLiteral("Text1 face"), [&] { setFamily(c_.Text1, fontPresetsText_[base + 1]); });
    steps.step(QStringLiteral("TX face"), [&] {
        if (!fontPresetsPicture_[base + 1].isEmpty())
            f.canvas().lendTxScreen([&](platform::PictureBox& tx) { tx.setFontName(fontPresetsPicture_[base + 1]); });
    });
}

void TextTools::fontPresetMouseDown(int slot, int button)
{
    auto& cv = form_.canvas();
    platform::CommandButton* pressed = presetButton(slot);
    if (!pressed)
        return;
    if (cv.inDrawMode()) {
        c_.Text1->setFocus();
        return;
    }
    platform::StepRunner steps(QStringLiteral("font preset"));
    fontPresetSelected_ = slot - 1;
    applyFontPreset(slot);
    c_.Text1->setFocus();
    wipeTxScreen();
    printAtElement();
    if (button == kLeftButton && styledTextPending_ == 1) {
        steps.step(QStringLiteral("Label36_Click"), [&] { reapplyTextType(); });
        return;
    }
    steps.step(QStringLiteral("drawText"), [&] { drawText(); });
    steps.step(QStringLiteral("Check17_Click"), [&] { drawShadow(); });
    steps.step(QStringLiteral("Check15_Click"), [&] { drawOutline(); });
    if (button != kRightButton)
        return;
    steps.step(QStringLiteral("chooseFont"), [&] { chooseFont(); });
    steps.step(QStringLiteral("store"), [&] { storeFontPreset(slot); });
}

// The dialog starts from the text box's font and the stored size; its face and styles go
// to the text box and then to the TX screen, never its size or colour. A cancelled dialog
// gives back what it started from, so the TX screen takes the text box's face and styles.
void TextTools::chooseFont()
{
    auto& cv = form_.canvas();
    platform::StepRunner steps(QStringLiteral("chooseFont"));
    const QFont start = c_.Text1->font();
    platform::FontChoice asked;
    asked.name = start.family();
    asked.size = platform::Val(fontRecord_[9]);
    asked.bold = start.bold();
    asked.italic = start.italic();
    asked.underline = start.underline();
    asked.strikeout = start.strikeOut();
    const platform::FontChoice chosen = form_.shell().askFont(asked);
    steps.step(QStringLiteral("Text1 font"), [&] {
        QFont font = c_.Text1->font();
        if (!chosen.name.isEmpty())
            font.setFamily(chosen.name);
        font.setBold(chosen.bold);
        font.setItalic(chosen.italic);
        font.setUnderline(chosen.underline);
        font.setStrikeOut(chosen.strikeout);
        c_.Text1->setFont(font);
    });
    steps.step(QStringLiteral("TX font"), [&] {
        cv.lendTxScreen([&](platform::PictureBox& tx) {
            if (!chosen.name.isEmpty())
                tx.setFontName(chosen.name);
            tx.setFontBold(chosen.bold);
            tx.setFontItalic(chosen.italic);
            tx.setFontUnderline(chosen.underline);
            tx.setFontStrikethru(chosen.strikeout);
        });
    });
}

// Font1 to Font4: the fonts in use into preset `slot`, the text box's side and the TX
// screen's, and the button shows the face.
void TextTools::storeFontPreset(int slot)
{
    interfaces::Form& f = form_;
    platform::CommandButton* button = presetButton(slot);
    if (!button)
        return;
    const int base = 7 * (slot - 1);
    const QFont font = c_.Text1->font();
    fontPresetsText_[base + 1] = font.family();
    fontPresetsText_[base + 2] = fontRecord_[9];
    fontPresetsText_[base + 3] = truthText(font.bold());
    fontPresetsText_[base + 4] = truthText(font.italic());
    fontPresetsText_[base + 5] = truthText(font.underline());
    fontPresetsText_[base + 6] = truthText(font.strikeOut());
    fontPresetsText_[base + 7] = fontRecord_[7];
    f.canvas().lendTxScreen([&](const platform::PictureBox& tx) {
        fontPresetsPicture_[base + 1] = tx.FontName();
        fontPresetsPicture_[base + 2] = platform::Str(tx.FontSize()).trimmed();
        fontPresetsPicture_[base + 3] = truthText(tx.FontBold());
        fontPresetsPicture_[base + 4] = truthText(tx.FontItalic());
        fontPresetsPicture_[base + 5] = truthText(tx.FontUnderline());
        fontPresetsPicture_[base + 6] = truthText(tx.FontStrikethru());
        fontPresetsPicture_[base + 7] = QString::number(tx.ForeColor());
    });
    setFamily(button, fontPresetsText_[base + 1]);
    c_.Text1->setFocus();
}

void TextTools::Font1() { storeFontPreset(1); }
void TextTools::Font2() { storeFontPreset(2); }
void TextTools::Font3() { storeFontPreset(3); }
void TextTools::Font4() { storeFontPreset(4); }

} // namespace text
