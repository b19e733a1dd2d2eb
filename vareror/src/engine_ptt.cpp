// The engine instance keying the transmitter.

#include "engine_parts.h"

#include <cstring>

namespace vareror::lib {

void Engine::logPtt(bool on)
{
    pttLog_.push_back(std::string(on ? "on@" : "off@") + std::to_string(sentSamples_));
    while (pttLog_.size() > kPttLogSize)
        pttLog_.pop_front();
}

void Engine::applyPtt()
{
    const bool want = manualPtt_ || transmitting();
    if (want == ptt_.keyed())
        return;
    if (want)
        pttTold_ = false; // a new transmission: its PTT trouble is told again
    if (!ptt_.set(want))
        pttTrouble(want);
    logPtt(want);
}

// A PTT that did not key (or release) the transmitter, or whose port went away while keyed,
// is told to the program once per transmission, naming the port and the reason; what is sent
// goes on (a VOX may key the transmitter).
void Engine::pttTrouble(bool keying)
{
    if (pttTold_)
        return;
    pttTold_ = true;
    const QString what = QString::fromStdString(ptt_.status()).mid(int(std::strlen("PTT: ")));
    notice((keying ? "Sending without PTT: " : "The transmitter may still be keyed: ") + what);
}

void Engine::setManualPtt(bool on)
{
    start();
    manualPtt_ = on;
    applyPtt();
    endRecordingWhenIdle();
}

} // namespace vareror::lib
