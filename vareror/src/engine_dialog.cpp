// What the engine's option dialog reads from the engine instance and changes in it.

#include "engine_parts.h"

namespace vareror::lib {

EngineOptions Engine::options() const
{
    EngineOptions o;
    o.input = s_.input;
    o.output = s_.output;
    o.inputWav = s_.inputWav;
    o.outputWav = s_.outputWav;
    o.rate = s_.rate;
    o.rxClock = s_.clock;
    o.txClock = s_.txClock;
    o.ptt = s_.ptt;
    o.pttPort = s_.pttPort;
    o.rigModel = s_.rigModel;
    o.pttSpeed = s_.pttSpeed;
    o.fskId = QString::fromLatin1(fskIdLatin1_.c_str());
    o.rxWord = s_.rxWord;
    o.txWord = s_.txWord;
    o.lms = s_.lms;
    return o;
}

QStringList Engine::soundCards(bool output)
{
    QStringList cards;
    for (const std::string &name : cardNames(output))
        cards << QString::fromStdString(name);
    return cards;
}

QString Engine::deviceStatus()
{
    start();
    return "Sound: " + soundStatus() + "\n" + QString::fromStdString(ptt_.status());
}

QString Engine::soundStatus() const { return output_.note + "; " + input_.note; }

bool Engine::deviceTrouble()
{
    start();
    return missing(output_, outKind_) || missing(input_, inKind_) || ptt_.failed();
}

QStringList Engine::faults() const
{
    QStringList lines = deviceFaults();
    shownFaults_.removeIf([&](const QString &shown) { return !lines.contains(shown); });
    lines.removeIf([&](const QString &line) { return shownFaults_.contains(line); });
    for (const Notice &n : notices_)
        lines << n.text;
    return lines;
}

void Engine::faultsShown() { shownFaults_ = deviceFaults(); }

QStringList Engine::deviceFaults() const
{
    QStringList lines;
    // No sound card at all is said once, for both ends.
    if (!input_.cardTrouble.isEmpty() && input_.cardTrouble == output_.cardTrouble)
        lines << "The sound input and output " + input_.cardTrouble;
    else
        for (const DeviceSide *side : {&input_, &output_})
            if (!side->fault.isEmpty())
                lines << side->fault;
    return lines;
}

void Engine::notice(const QString &text) { notices_.push_back({text}); }

std::optional<double> Engine::lastSlantPpm()
{
    return rx_->lastSlantPpm();
}

// What the options change is put in force, and only that is opened again (the sound
// devices, the receiver, the PTT); a device or PTT that failed opens again as well.
void Engine::apply(const EngineOptions &o)
{
    start();
    const bool ptt = o.ptt != s_.ptt || o.pttPort != s_.pttPort || o.rigModel != s_.rigModel ||
                     o.pttSpeed != s_.pttSpeed || ptt_.failed();
    s_.input = o.input;
    s_.output = o.output;
    if (validRate(o.rate))
        s_.rate = o.rate;
    s_.clock = o.rxClock;
    s_.txClock = o.txClock;
    if (validPttMethod(o.ptt))
        s_.ptt = o.ptt;
    s_.pttPort = o.pttPort;
    s_.rigModel = o.rigModel;
    if (validSerialSpeed(o.pttSpeed))
        s_.pttSpeed = o.pttSpeed;
    setRxWord(o.rxWord);
    setTxWord(o.txWord);
    setLms(o.lms);
    setFskIdText(o.fskId.toLatin1().toStdString());
    // A file chosen again plays again, also at the next start.
    if (o.inputAgain && isWav(s_.input))
        s_.inputPlayed.clear();
    reopenChanged(o.inputAgain);
    if (ptt)
        openPtt();
    saveSettings();
}

QString Engine::startPttTest(const EngineOptions &o)
{
    if (transmitting() || ptt_.keyed())
        return "Not while the transmitter is keyed.";
    if (o.ptt == "none")
        return "No PTT chosen.";
    // The engine's own port is let go for the test: a serial port opens once.
    ptt_.close();
    testPtt_ = std::make_unique<Ptt>();
    testPtt_->open(toStd(o.ptt), toStd(o.pttPort), o.rigModel, o.pttSpeed);
    if (!testPtt_->failed())
        testPtt_->set(true);
    if (testPtt_->failed()) {
        const QString problem = QString::fromStdString(testPtt_->status());
        testPtt_.reset();
        openPtt();
        return problem;
    }
    return {};
}

QString Engine::endPttTest()
{
    if (!testPtt_)
        return {};
    testPtt_->set(false);
    const bool ok = !testPtt_->failed();
    const QString status = QString::fromStdString(testPtt_->status());
    testPtt_.reset();
    openPtt();
    return ok ? "PTT keyed for one second and released (" + status.mid(5) + ")." : status;
}

} // namespace vareror::lib
