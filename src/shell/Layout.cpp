// The main window's layout: the working sizes and scales that the start-up gives the TX
// screen and its work canvases, and the browser panel that the operator drags about.

#include "shell/Shell.h"

#include "canvas/TxCanvas.h"
#include "intake/Intake.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/StepRunner.h"
#include "platform/widgets/Controls.h"
#include "qso/Qso.h"
#include "shell/FormMain.h"

#include <QGroupBox>
#include <QMouseEvent>

#include <algorithm>

namespace shell {

namespace {

constexpr int LeftButton = 1;
// What of the panel always stays inside the window, so it can be taken up again.
constexpr int KeptInside = 40;

} // namespace

void Shell::checkscreensize()
{
    FormMain& form = form_;
    platform::StepRunner steps(QStringLiteral("checkscreensize"));
    platform::doEvents();
    // A header being made keeps the window as it is.
    if (!form.canvas().fitToLayout(steps)) {
        steps.step(QStringLiteral("Text1 focus"), [&] { form.Text1->setFocus(); });
        return;
    }
    if (!form.Frame2->isHidden())
        form.intake().showNextBrowserPage(steps);
}

// The pointer's place in the panel is in pixels, the panel's place in the window too.
void Shell::Frame2_MouseMove(int button, int /*shift*/, double x, double y)
{
    if (button != LeftButton)
        return;
    QGroupBox* panel = form_.Frame2;
    const QWidget* area = panel->parentWidget();
    const int left = int(std::lround(panel->x() + x));
    const int top = int(std::lround(panel->y() + y));
    const QPoint place(std::clamp(left, KeptInside - panel->width(), std::max(0, area->width() - KeptInside)),
                       std::clamp(top, 0, std::max(0, area->height() - KeptInside)));
    form_.intake().moveBrowserPanel(place);
}

void Shell::Frame2_MouseUp(int /*button*/, int /*shift*/, double /*x*/, double /*y*/)
{
    setBrowserPanelPlace(form_.Frame2->pos());
}

} // namespace shell
