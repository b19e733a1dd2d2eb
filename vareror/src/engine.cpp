// The engine instance: its life, its settings written back, and the status word's queue.
// Its jobs are in engine_*.cpp, one file each (engine_parts.h holds what they share).

#include "engine_parts.h"

#include <cstdio>

namespace vareror::lib {

unsigned StatusQueue::take(bool sendingNow, std::optional<RxEnd> &rxEnd)
{
    rxEnd.reset();
    if (!queue_.empty() && queue_.front().bits == VRR_STATUS_ENDED) {
        rxEnd = std::move(queue_.front().rxEnd);
        queue_.pop_front();
        return VRR_STATUS_ENDED;
    }
    unsigned word = 0;
    while (!queue_.empty() && queue_.front().bits != VRR_STATUS_ENDED) {
        word |= queue_.front().bits;
        queue_.pop_front();
    }
    if (sendingNow)
        word |= VRR_STATUS_SENDING;
    return word;
}

Engine::Engine(EngineSettings &settings) : s_(settings)
{
    fskIdLatin1_ = s_.fskId.toLatin1().toStdString();
    outRate_ = inRate_ = s_.rate;
    makeReceiver();
}

Engine::~Engine()
{
    stopTx();
    manualPtt_ = false;
    applyPtt();
    ptt_.close();
    closeDevices();
    saveSettings();
}

void Engine::saveSettings()
{
    // (a text the file holds outside Latin-1 stays as it is written there until it is changed)
    if (s_.fskId.toLatin1().toStdString() != fskIdLatin1_)
        s_.fskId = QString::fromLatin1(fskIdLatin1_.c_str());
    // Said once for each new trouble: the words change the settings at every change.
    if (!s_.save() && s_.fault != toldFault_) {
        toldFault_ = s_.fault;
        std::fprintf(stderr, "vareror: %s\n", toStd(s_.fault).c_str());
    }
}

} // namespace vareror::lib
