// What the engine instance hands over from the receiver: its events and its picture rows.

#include "engine_parts.h"

#include "dib.h"
#include "modes.h"

#include <algorithm>

namespace vareror::lib {

// While a transmission is under way, a received picture's end waits for the transmission's
// own: the program takes an end that comes while it sends for the end of the transmission,
// and through a sound card the picture heard back ends before the card has played the last
// of it.
void Engine::pushRxEnd(RxEnd end)
{
    if (transmitting())
        heldRxEnds_.push_back(std::move(end));
    else
        status_.push(VRR_STATUS_ENDED, std::move(end));
}

void Engine::takeRxEvents()
{
    for (const core::ReceiverThread::Event &e : rx_->takeEvents()) {
        if (e.bits == core::RxEnded)
            pushRxEnd({e.mode, e.lines, e.picture});
        else
            status_.push(e.bits);
        if (e.bits == core::RxStarted && s_.lastRxMode != e.mode) {
            s_.lastRxMode = e.mode;
            saveSettings();
        }
    }
}

namespace {
void copyRow(QImage *dib, int y, const uint8_t *p, int width)
{
    if (!dib || y >= dib->height())
        return;
    auto *line = reinterpret_cast<QRgb *>(dib->scanLine(y));
    const int w = std::min(width, dib->width());
    for (int x = 0; x < w; ++x, p += 3)
        line[x] = qRgb(p[0], p[1], p[2]);
}
} // namespace

void Engine::copyRxRows()
{
    QImage *dib = DibTable::instance().find(rxDib_);
    rx_->takeRows([dib](int y, const uint8_t *p, int width) { copyRow(dib, y, p, width); });
}

// The word this job hands to the program. With a received picture's end the RX DIB shows
// that picture as it ended, and its lines are the position the program reads to decide
// whether to keep it: the next picture may already have begun (its header ended this one)
// and drawn over it. That one's rows come back once the program, told of its start, has
// cleared the DIB.
int32_t Engine::handOut()
{
    std::optional<RxEnd> end;
    const unsigned word = status_.take(transmitting(), end);
    if (end && end->picture) {
        QImage *dib = DibTable::instance().find(rxDib_);
        for (int y = 0; y < end->picture->height; ++y)
            copyRow(dib, y, end->picture->pixel(0, y), end->picture->width);
    }
    if (end)
        toldEnd_ = std::move(end);
    if (word & VRR_STATUS_RX_STARTED) {
        toldEnd_.reset();
        rx_->resendRows();
    }
    return int32_t(word);
}

// Starting and stopping a picture take effect at once: their status events are queued
// before the call returns (the last redraw of a picture stopped comes in later jobs).
bool Engine::startScan(int mode)
{
    if (!core::validMode(mode))
        return false;
    start();
    rx_->startScan(mode);
    rx_->sync();
    takeRxEvents();
    copyRxRows();
    return true;
}

bool Engine::stopScan()
{
    rx_->stopScan();
    rx_->sync();
    takeRxEvents();
    copyRxRows();
    return true;
}

bool Engine::reSync()
{
    const bool ok = rx_->resync();
    copyRxRows();
    return ok;
}

bool Engine::correctSlant()
{
    const bool ok = rx_->correctSlant();
    copyRxRows();
    return ok;
}

// The mode of the picture being received or last received, kept across runs (6 before any).
int Engine::rxMode() const { return s_.lastRxMode; }

int Engine::rxPosition() const
{
    // The receiver counts the rows of its picture (modes 0..2 at twice their lines), which
    // is what the program compares with the mode's exposed height; after an end the program
    // was told of, those of the picture that ended.
    const int lines = toldEnd_ ? toldEnd_->lines : rx_->linesReceived();
    const int mode = toldEnd_ ? toldEnd_->mode : rx_->mode();
    return core::validMode(mode) ? std::min(lines, core::modeInfo(mode).exposedHeight) : lines;
}

std::string Engine::receivedFskId() const { return rx_->fskId(); }

} // namespace vareror::lib
