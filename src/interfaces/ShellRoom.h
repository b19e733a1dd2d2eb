#pragma once
// What other rooms ask of the shell (shell::Shell): the setup dialog's settings that
// other rooms act on, where the browser panel opens, and the tab the screens show.

#include <QImage>
#include <QPoint>

#include <optional>

class QWidget;
namespace platform { struct FontChoice; }

namespace interfaces {

class ShellRoom {
public:
    // "Audio Anounce Mode": the transmit button speaks an announcement first.
    virtual bool announcesBeforeTransmit() = 0;
    // The auto-save folder box changed since the last SET of the setup dialog.
    virtual bool autoSaveFolderEdited() = 0;
    // Where the browser panel opens: its home, or where the operator last dragged it.
    virtual QPoint browserPanelPlace() const = 0;
    // A window kept above the others.
    virtual void keepOnTop(QWidget& window) = 0;
    // The window's tab strip is the shell's: another room asks for the screen it wants
    // shown. A change of tab runs the tab change (the zoom view closes, a pending
    // adjustment is dropped), as the operator's click does; the tab shown already changes
    // nothing.
    enum class Tab { RxFull = 0, Tx = 1, RxTrue = 2 };
    virtual void showTab(Tab tab) = 0;
    virtual Tab shownTab() const = 0;
    // The splash picture, which is also the test card ("Test Patern" paints it).
    virtual QImage splashPicture() const = 0;
    // The window's colour and font dialogs, one dialog that every room shares (its colour
    // is what its last use left). The colour dialog opens at `start`: the colour chosen,
    // nothing when cancelled. The font dialog opens at `start`'s face, size and styles:
    // the face, size, styles and colour it gives back, which are what it started from when
    // it is cancelled.
    virtual std::optional<quint32> askColour(quint32 start) = 0;
    virtual platform::FontChoice askFont(const platform::FontChoice& start) = 0;

protected:
    ~ShellRoom() = default;
};

} // namespace interfaces
