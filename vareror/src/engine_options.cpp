// The engine instance's options set and read by name.

#include "engine_parts.h"

namespace vareror::lib {

// Device, rate and clock options go through reopenChanged, which opens again only what now differs
// from what is open; before start it only remakes the receiver if its rate changed.
void Engine::optionChanged(const QString &name)
{
    if (name == "input" || name == "output" || name == "rate" || name == "clock" || name == "rxclock") {
        reopenChanged();
    } else if (name == "ptt" || name == "pttport" || name == "rigmodel" || name == "pttspeed") {
        // Before start nothing is opened here: start opens the PTT itself.
        if (started_)
            openPtt();
    }
    if (name != "jobms")
        saveSettings();
}

QString Engine::option(const QString &name)
{
    if (name == "soundstatus")
        return started_ ? soundStatus() : QString("not started");
    if (name == "pttstatus")
        return QString::fromStdString(ptt_.status());
    if (name == "pttkeyed") {
        bool on = false;
        // The rig's own report comes first; when queryRig gives nothing, the keyed line is read
        // instead.
        if (!ptt_.queryRig(on))
            on = ptt_.lineKeyed();
        return on ? "1" : "0";
    }
    if (name == "pttlog") {
        QStringList l;
        for (const auto &e : pttLog_)
            l << QString::fromStdString(e);
        return l.join(',');
    }
    if (name == "clockmode")
        return realClock_ ? "real" : "virtual";
    // "0" once a card stopped or went away mid-transmission, or the WAV recording failed.
    if (name == "txsent")
        return txLost_ ? "0" : "1";
    // An unknown name gives an empty string.
    return {};
}

} // namespace vareror::lib
