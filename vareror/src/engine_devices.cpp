// The engine instance's sound devices and their clock, and the receiver made for the input.

#include "engine_parts.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace vareror::lib {

void Engine::start()
{
    if (started_)
        return;
    started_ = true;
    starting_ = true;
    reopenChanged(true, true);
    starting_ = false;
    openPtt();
}

void Engine::closeDevices()
{
    closeOutput();
    closeInput();
}

void Engine::closeOutput()
{
    cardOut_.reset();
    wavOut_.reset();
    recordingBegun_ = false;
    outKind_ = DeviceKind::None;
}

void Engine::closeInput()
{
    if (rx_)
        rx_->setSource(nullptr); // the receiver lets go of the card before it closes
    cardSource_.reset();
    cardIn_.reset();
    wavIn_.reset();
    inKind_ = DeviceKind::None;
}

namespace {
// A device as the option dialog names it.
QString deviceLabel(const QString &device) { return device == "default" ? QString("System default") : device; }
bool isNone(const QString &device) { return device == "none" || device.isEmpty(); }
} // namespace

// A sound card that did not open: said in the option dialog, and to the program.
void Engine::cardFailed(DeviceSide &side, const char *which, const QString &device, const std::string &error)
{
    side.note += QString::fromStdString(error) + ", running without sound";
    side.cardTrouble = QString("\"%1\" cannot be opened: %2").arg(deviceLabel(device), QString::fromStdString(error));
    side.fault = QString("The sound %1 ").arg(which) + side.cardTrouble;
}

void Engine::openOutput()
{
    closeOutput();
    output_ = DeviceSide();
    output_.device = s_.output;
    outRate_ = s_.rate;
    const QString out = s_.output;
    if (isNone(out)) {
        output_.note = "Output: none";
    } else if (out == "loopback") {
        outKind_ = DeviceKind::Loopback;
        output_.note = "Output: internal loopback";
    } else if (isWav(out)) {
        // Nothing is written before something is sent: each transmission makes its recording.
        const QString refused = QString::fromStdString(WavWriter::refusal(toStd(out.mid(4))));
        if (refused.isEmpty()) {
            outKind_ = DeviceKind::Wav;
            output_.note = "Output: WAV file " + out.mid(4) + " (each transmission recorded there as it is sent)";
        } else {
            output_.note = "Output: " + refused + ", running without it";
            output_.fault = "The sound output " + refused;
        }
    } else {
        output_.note = "Output: ";
        cardOut_ = std::make_unique<CardOutput>(toStd(out), outRate_);
        if (cardOut_->ok()) {
            outKind_ = DeviceKind::Card;
            output_.note += "sound card " + QString::fromStdString(cardOut_->deviceName());
        } else {
            cardFailed(output_, "output", out, cardOut_->error());
            cardOut_.reset();
        }
    }
}

void Engine::openInput()
{
    closeInput();
    input_ = DeviceSide();
    input_.device = s_.input;
    inRate_ = s_.rate;
    const QString in = s_.input;
    if (isNone(in)) {
        input_.note = "Input: none";
    } else if (in == "loopback") {
        inKind_ = DeviceKind::Loopback;
        input_.note = "Input: internal loopback";
    } else if (isWav(in)) {
        wavIn_ = std::make_unique<WavReader>(toStd(in.mid(4)));
        wavInEndTold_ = false;
        if (wavIn_->ok()) {
            inKind_ = DeviceKind::Wav;
            inRate_ = wavIn_->rate();
            input_.note = "Input: WAV file " + in.mid(4) + QString(" (%1 Hz)").arg(inRate_);
            const QFileInfo file(in.mid(4));
            wavInIdentity_ = QString("%1 %2 %3")
                                 .arg(file.size())
                                 .arg(file.lastModified().toMSecsSinceEpoch())
                                 .arg(in.mid(4));
            // A file played whole in an earlier run is not received again at a start: only
            // when the operator chooses it again.
            if (starting_ && wavInIdentity_ == s_.inputPlayed) {
                wavIn_->skipToEnd();
                wavInEndTold_ = true;
                input_.note += ", played to its end in an earlier run: not played again until it is chosen again";
                notice("The sound input file " + in.mid(4) +
                       " was played to its end in an earlier run and is not played again; choose it again in "
                       "the engine's options to play it again");
            }
        } else {
            input_.note = "Input: " + QString::fromStdString(wavIn_->error()) + ", running without it";
            // The operator is told why the file gives no sound: in the displays too.
            input_.fault = "The sound input " + QString::fromStdString(wavIn_->error());
            wavIn_.reset();
        }
    } else {
        input_.note = "Input: ";
        cardIn_ = std::make_unique<CardInput>(toStd(in), s_.rate);
        if (cardIn_->ok()) {
            inKind_ = DeviceKind::Card;
            input_.note += "sound card " + QString::fromStdString(cardIn_->deviceName());
        } else {
            cardFailed(input_, "input", in, cardIn_->error());
            cardIn_.reset(); // (the receiver has not been given it yet)
        }
    }
}

// A device asked for that is not open: it did not open, or it went away.
bool Engine::missing(const DeviceSide &side, DeviceKind kind) const
{
    return started_ && kind == DeviceKind::None && !isNone(side.device);
}

double Engine::receiverRate() const
{
    return inKind_ == DeviceKind::Card ? inRate_ * s_.clock : double(inRate_);
}

// Opens again only what the settings now ask for and the open devices do not give, or what
// is missing: the output (also when `outputAgain`), the input (also when `inputAgain`: a file
// then plays from its start), and a new receiver when the input opened again or the
// receiver's rate changed (a sound card's receive calibration). A transmission going out
// through an output opened again ends; a picture coming in ends as one cut short
// (makeReceiver). The transmit calibration touches nothing open: the next transmission
// takes it.
void Engine::reopenChanged(bool inputAgain, bool outputAgain)
{
    if (!started_) {
        inRate_ = outRate_ = s_.rate;
        if (receiverRate() != rx_->sampleRate())
            makeReceiver();
        return;
    }
    const bool output = outputAgain || s_.output != output_.device || s_.rate != outRate_ || missing(output_, outKind_);
    const bool input = inputAgain || s_.input != input_.device || (!isWav(s_.input) && s_.rate != inRate_) ||
                       missing(input_, inKind_);
    if (output) {
        stopTx();
        applyPtt();
        openOutput();
    }
    if (input)
        openInput();
    if (output || input) {
        realClock_ = outKind_ == DeviceKind::Card || inKind_ == DeviceKind::Card;
        clockNs_ = 0;
        outTicks_ = inTicks_ = 0;
        lastJob_ = lastInput_ = Clock::now();
    }
    if (input || receiverRate() != rx_->sampleRate())
        makeReceiver();
}

// A sound card that stopped by itself (its sound server went away, it was unplugged), or an
// input that has given nothing for a while: what goes out ends at once, releasing the PTT; a
// picture coming in ends with what arrived, so the program keeps it; the engine goes on
// without the card and says so in its displays and its status, and the option dialog's OK
// opens the devices again.
void Engine::checkDevices(bool inputStalled)
{
    const bool outLost = cardOut_ && !cardOut_->alive();
    const bool inLost = cardIn_ && (!cardIn_->alive() || inputStalled);
    if (!outLost && !inLost)
        return;
    const QString gone = " went away (running without it until the options are confirmed)";
    if (outLost) {
        txLost_ = txLost_ || transmitting();
        stopTx();
        manualPtt_ = false;
        applyPtt();
        closeOutput();
        output_.note += "; it" + gone;
        output_.wentAway = true;
    }
    if (inLost) {
        closeInput();
        if (rx_->receiving())
            stopScan();
        input_.note += "; it" + gone;
        input_.wentAway = true;
    }
    realClock_ = outKind_ == DeviceKind::Card || inKind_ == DeviceKind::Card;
    const QString which = outLost && inLost ? "the sound output and input" : outLost ? "the sound output" : "the sound input";
    std::fprintf(stderr, "vareror: %s went away\n", toStd(which).c_str());
}

void Engine::openPtt()
{
    const bool keyed = ptt_.keyed();
    ptt_.open(toStd(s_.ptt), toStd(s_.pttPort), s_.rigModel, s_.pttSpeed);
    if (keyed && !ptt_.set(true))
        pttTrouble(true);
}

void Engine::makeReceiver()
{
    // A picture being received ends, reported as any other end, before its receiver goes;
    // the program keeps it as a picture cut short, and says why.
    if (rx_ && rx_->receiving()) {
        rx_->stopScan();
        rx_->drain();
        takeRxEvents();
        copyRxRows();
        notice("The picture being received was cut short to put the new sound input settings in force (it is "
               "kept when more than half of it had arrived)");
    }
    rx_.reset();
    rx_ = std::make_unique<core::ReceiverThread>(receiverRate(), rxOptions(), rxLms(), notchHz_);
    if (cardIn_) {
        cardSource_ = std::make_unique<CardSource>(*cardIn_);
        rx_->setSource(cardSource_.get());
        lastInputCount_ = 0;
        lastInput_ = Clock::now();
    }
}

core::RxOptions Engine::rxOptions() const
{
    const auto w = uint32_t(s_.rxWord);
    core::RxOptions o;
    o.fskIdRx = w & 0x1;
    o.afc = w & 0x2;
    o.lmsSmoothing = w & 0x4;
    o.autoRestart = w & 0x8;
    o.autoStop = w & 0x10;
    o.autoResync = w & 0x20;
    o.autoSlant = w & 0x40;
    o.autoClear = w & 0x80;
    // Two-bit fields hold 0..2 (the filter 0..3); a 3 in the others counts as the highest.
    o.syncAccuracy = std::min(2, int((w >> 16) & 3));
    o.rxBuffer = std::min(2, int((w >> 20) & 3));
    o.demodulator = std::min(2, int((w >> 24) & 3));
    o.dspFilter = int((w >> 28) & 3);
    return o;
}

// The engine's LMS modes are 0 noise smoothing (on while the word's &H4 is set), 1 the fast
// and 2 the slow auto-notch; the receiver counts 1 to 3 for them.
int Engine::rxLms() const { return s_.lms == 1 ? 2 : s_.lms == 2 ? 3 : 0; }

void Engine::applyRxOptions()
{
    rx_->setOptions(rxOptions());
    rx_->setLms(rxLms());
}

} // namespace vareror::lib
