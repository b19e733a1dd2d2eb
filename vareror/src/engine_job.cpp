// The engine instance's job: one slice of time sent, heard and displayed.

#include "engine_parts.h"

#include "dib.h"

#include <algorithm>
#include <cstdio>

namespace vareror::lib {

int32_t Engine::doJob()
{
    start();
    // What happened once has been handed out by the job before: the program has read it.
    std::erase_if(notices_, [](const Notice &n) { return n.handedOut; });
    size_t nOut = 0, nIn = 0;
    advanceClock(nOut, nIn);
    checkDevices(false);
    // Transmit, then what the receiver hears meanwhile.
    const bool wasSending = transmitting();
    const bool active = wasSending || speechPos_ < speech_.size();
    transmitSlice(active, nOut);
    hearSlice(wasSending, active, nIn, nOut);
    // On the virtual clock the job is the time that passes: what was heard in it is taken in
    // before the job returns (its redraws go on in later jobs).
    rx_->sync();
    takeRxEvents();
    copyRxRows();
    watchTransmission();
    endRecordingWhenIdle();
    if (ptt_.keyed() && ptt_.portGone())
        pttTrouble(true);
    drawDisplays();
    for (Notice &n : notices_)
        n.handedOut = true;
    return handOut();
}

// This job's slice of time, in output and input samples (nOut, nIn).
void Engine::advanceClock(size_t &nOut, size_t &nIn)
{
    // How much time this job stands for: a fixed slice on the virtual clock, the time since
    // the last job on a sound card's. Sample counts follow from the total time, so slices
    // never lose or gain a sample.
    int64_t sliceNs = int64_t(s_.jobMs) * 1000000;
    if (realClock_) {
        const auto now = Clock::now();
        sliceNs = std::min<int64_t>(kMaxRealSliceNs,
                                    std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastJob_).count());
        lastJob_ = now;
    }
    clockNs_ += sliceNs;
    auto samplesAt = [this](int rate) {
        return uint64_t(clockNs_ / 1000000000) * uint64_t(rate) +
               uint64_t(clockNs_ % 1000000000) * uint64_t(rate) / 1000000000u;
    };
    const uint64_t outTarget = samplesAt(outRate_), inTarget = samplesAt(inRate_);
    nOut = size_t(outTarget - outTicks_);
    nIn = size_t(inTarget - inTicks_);
    outTicks_ = outTarget;
    inTicks_ = inTarget;
}

// The transmitter's samples for this slice (`active`: a transmission or speech is under way),
// to the card, the output file and, for a loopback, what the receiver may hear (played_).
void Engine::transmitSlice(bool active, size_t nOut)
{
    size_t sent = 0;
    played_.clear();
    if (active) {
        const size_t want = cardOut_ ? cardOut_->wanted(kCardAheadSeconds) : nOut;
        chunk_.resize(want);
        sent = produce(chunk_.data(), want);
        chunk_.resize(sent);
        if (cardOut_)
            cardOut_->write(chunk_.data(), sent); // the card applies the gain per channel
        if (!cardOut_ || inKind_ == DeviceKind::Loopback) {
            const float g = monoGain();
            played_.resize(sent);
            for (size_t i = 0; i < sent; ++i)
                played_[i] = chunk_[i] * g;
        }
        if (sent > 0)
            beginRecording();
        if (wavOut_) {
            wavOut_->write(played_.data(), sent);
            if (wavOut_->failed() && !recordingTold_) {
                recordingTold_ = true;
                txLost_ = true;
                notice("The sound output " + QString::fromStdString(wavOut_->error()) +
                       "; the recording of this transmission is cut short there");
            }
        }
        sentSamples_ += sent;
        if (txKind_ == TxKind::Picture && encoder_) {
            // Marks in the card's own count of samples, which its playing position uses.
            lineMarks_.emplace_back(cardOut_ ? cardOut_->written() : sentSamples_,
                                    encoder_->currentLine());
            while (lineMarks_.size() > 64)
                lineMarks_.pop_front();
        }
    }
}

// What the receiver hears in this slice, handed to it and to the displays.
void Engine::hearSlice(bool wasSending, bool active, size_t nIn, size_t nOut)
{
    // What the receiver hears during this job. The transmit word's loopback field: 1 the
    // receiver hears the signal as it is sent, 2 it keeps listening to the input while sending.
    const unsigned loop = (uint32_t(s_.txWord) >> 16) & 3;
    const bool internalLoop = loop == 1 || loop == 3, externalLoop = loop == 2;
    std::vector<float> input;
    if (inKind_ == DeviceKind::Card) {
        // The receiver's thread reads the card; the job only watches that something comes.
        const uint64_t got = cardSource_->samplesRead();
        if (got != lastInputCount_) {
            lastInputCount_ = got;
            lastInput_ = Clock::now();
        } else if (Clock::now() - lastInput_ > kCardStall) {
            checkDevices(true);
        }
    } else if (inKind_ == DeviceKind::Wav) {
        input.resize(nIn);
        wavIn_->read(input.data(), nIn);
        watchInputEnd();
    } else if (inKind_ == DeviceKind::None) {
        input.assign(nIn, 0.0f); // no input is a silent one: the receiver's time goes on
    }
    heard_.clear();
    if (inKind_ == DeviceKind::Loopback) {
        // The cable from output to input: what was played, then silence as time goes on.
        heard_ = played_;
        if (heard_.size() < nOut && !(cardOut_ && active))
            heard_.resize(nOut, 0.0f);
    } else if (wasSending && internalLoop) {
        if (outRate_ == inRate_)
            heard_ = chunk_;
    } else if (!wasSending || externalLoop) {
        heard_ = std::move(input);
    }
    if (inKind_ == DeviceKind::Card) {
        // The receiver reads the card itself; here it is only told whether to listen.
        rx_->setListening(!wasSending || externalLoop);
        if (!(wasSending && internalLoop))
            rx_->takeHeard(heard_);
    }
    if (!heard_.empty()) {
        if (inKind_ != DeviceKind::Card || (wasSending && internalLoop))
            rx_->feed(heard_.data(), heard_.size());
        displays_.feed(heard_.data(), heard_.size(), inRate_);
    }
}

// A WAV input played to its end is told once, and kept in the settings: the next start does
// not receive its pictures again.
void Engine::watchInputEnd()
{
    if (wavInEndTold_ || !wavIn_->atEnd())
        return;
    wavInEndTold_ = true;
    const QString path = input_.device.mid(4);
    input_.note += ", played to its end";
    notice("The sound input file " + path +
           " has been played to its end; it is not played again at the next start unless it is chosen again in "
           "the engine's options");
    if (s_.inputPlayed != wavInIdentity_) {
        s_.inputPlayed = wavInIdentity_;
        saveSettings();
    }
}

// A transmission the card stopped playing is ended; one played to its end is finished.
void Engine::watchTransmission()
{
    // A card that stops taking samples (unplugged, taken by another program) must not hold
    // the transmitter keyed: the transmission ends and the status says why.
    if (cardOut_ && transmitting()) {
        const auto now = Clock::now();
        if (cardOut_->played() != lastPlayed_ || cardOut_->drained()) {
            lastPlayed_ = cardOut_->played();
            lastProgress_ = now;
        } else if (now - lastProgress_ > kCardStall) {
            output_.note += "; the sound card stopped playing";
            std::fprintf(stderr, "vareror: the sound card stopped playing; transmission ended\n");
            txLost_ = true;
            stopTx();
        }
    }

    // The end of a transmission: everything generated, and played when a card plays it.
    if (transmitting() && txKind_ == TxKind::Picture && generationDone_) {
        if (!cardOut_) {
            finishTx();
        } else if (cardOut_->drained()) {
            if (!draining_) {
                draining_ = true;
                releaseAt_ = Clock::now() +
                             std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(cardOut_->latencySeconds()));
            }
            if (Clock::now() >= releaseAt_)
                finishTx();
        }
    }
}

// The displays show what the receiver heard, in the DIBs the program bound.
void Engine::drawDisplays()
{
    DisplaySettings d;
    d.tuneWord = s_.tuneWord;
    d.lowHz = specLow_;
    d.highHz = specHigh_;
    d.notchHz = notchHz_;
    // Why the input gives no sound: a WAV file refused, or a card gone.
    d.fault = isWav(input_.device) && inKind_ == DeviceKind::None ? input_.fault
              : output_.wentAway || input_.wentAway                ? QString("Sound device went away")
                                                                   : QString();
    if (wavIn_ && wavInEndTold_)
        d.note = "input file ended";
    DibTable &dibs = DibTable::instance();
    displays_.draw(dibs.find(specA_), dibs.find(specB_), dibs.find(tuneDib_), d);
}

} // namespace vareror::lib
