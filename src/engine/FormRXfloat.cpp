/*
 * Body of the floating RX monitor. The constructor places a black picture box at the window's
 * top-left. The twips accessors convert between the outer size (pixels plus the fixed frame) and
 * the widget's own size. Each resize keeps the picture at the window's width with the RX mode's
 * aspect and fits the window's height to it. Closing returns control to the main window.
 */
#include "engine/FormRXfloat.h"

#include "engine/EngineControl.h"
#include "engine/Modes.h"
#include "interfaces/Form.h"
#include "platform/runtime/Twips.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/PictureBox.h"

#include <QCloseEvent>

#include <cmath>

namespace engine {

FormRXfloat::FormRXfloat(interfaces::Form& form, const interfaces::EngineControls& controls)
    : QWidget(nullptr, Qt::Window), form_(form), c_(controls)
{
    setObjectName(QStringLiteral("FormRXfloat"));
    setWindowTitle(QStringLiteral("RX Monitor"));
    Picture1 = new platform::PictureBox(this);
    Picture1->setDesignName(QStringLiteral("Picture1"));
    Picture1->move(0, 0);
    // Until a picture sets the aspect, the monitor shows the 320 x 240 shape.
    Picture1->setBoxSize(320, 240);
    Picture1->setBackColor(0x000000);
    resize(320, 240);
}

double FormRXfloat::outerWidthTwips() const
{
    // Example: a 320-pixel-wide window gives (320 + 7) * 15 = 4905 twips.
    return double(width() + FrameWidth) * platform::kTwipsPerPixel;
}

double FormRXfloat::outerHeightTwips() const
{
    return double(height() + FrameHeight) * platform::kTwipsPerPixel;
}

void FormRXfloat::setOuterWidthTwips(double twips)
{
    // Rounded to whole pixels, less the frame, and never below 1 pixel: 4905 twips gives 327 - 7 =
    // 320.
    resize(std::max(1, int(std::lround(twips / platform::kTwipsPerPixel)) - FrameWidth), height());
}

void FormRXfloat::setOuterHeightTwips(double twips)
{
    resize(width(), std::max(1, int(std::lround(twips / platform::kTwipsPerPixel)) - FrameHeight));
}

void FormRXfloat::FormRXfloat_Form_Resize()
{
    const double width = outerWidthTwips() / platform::kTwipsPerPixel - FrameWidth;
    double height = Picture1->height();
    // A mode with no aspect leaves the picture at its present height.
    if (const auto aspect = monitorAspect(form_.engine().rxModeNumber()))
        height = width * aspect->height / aspect->width;
    Picture1->setBoxSize(int(std::lround(width)), int(std::lround(height)));
    // Setting the height raises this handler again, which then changes nothing.
    setOuterHeightTwips(double(Picture1->height() + FrameHeight) * platform::kTwipsPerPixel);
}

void FormRXfloat::FormRXfloat_Form_QueryUnload(bool& cancel)
{
    // The close is cancelled only while the main window is hidden, yet the monitor is hidden and
    // the main window shown in both cases.
    if (!form_.widget().isVisible())
        cancel = true;
    hide();
    c_.Check4->setValue(0); // its click shows the main window again
    form_.widget().show();
}

void FormRXfloat::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // This also runs for the resizes this rule makes itself.
    FormRXfloat_Form_Resize();
}

void FormRXfloat::closeEvent(QCloseEvent* event)
{
    bool cancel = false;
    FormRXfloat_Form_QueryUnload(cancel);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

} // namespace engine
