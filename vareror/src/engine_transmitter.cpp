// The engine instance's transmitter: pictures, tones, announcements and their recording.

#include "engine_parts.h"

#include "dib.h"
#include "modes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace vareror::lib {

void Engine::finishTx()
{
    txKind_ = TxKind::None;
    encoder_.reset();
    tone_.reset();
    generationDone_ = draining_ = false;
    lineMarks_.clear();
    // A transmission ends the manual keying as well: the announcement's PTT is part of it.
    manualPtt_ = false;
    applyPtt();
    endRecordingWhenIdle();
    status_.push(VRR_STATUS_ENDED);
    for (RxEnd &end : heldRxEnds_)
        status_.push(VRR_STATUS_ENDED, std::move(end));
    heldRxEnds_.clear();
}

// A WAV output records each transmission from its first sample: from the PTT keyed to its
// release, an announcement and its picture are one. What stood at the file's name is kept
// aside first (see WavWriter), and told unless it is the engine's own last recording.
void Engine::beginRecording()
{
    if (outKind_ != DeviceKind::Wav || recordingBegun_)
        return;
    recordingBegun_ = true;
    recordingTold_ = false;
    const QString path = output_.device.mid(4);
    auto recording = std::make_unique<WavWriter>(toStd(path), outRate_);
    if (!recording->ok()) {
        txLost_ = true;
        notice("The sound output " + QString::fromStdString(recording->error()) + "; this transmission is not recorded");
        return;
    }
    const QString kept = QString::fromStdString(recording->keptAs());
    if (!kept.isEmpty()) {
        struct stat st{};
        const bool ours = ::stat(recording->keptAs().c_str(), &st) == 0 && lastInode_ != 0 &&
                          uint64_t(st.st_dev) == lastDevice_ && uint64_t(st.st_ino) == lastInode_;
        if (!ours)
            notice("The WAV output's file " + path + " was there before this transmission: it is kept as " + kept +
                   "; each transmission is recorded into " + path + ", and the one before is kept aside under the "
                   "next number");
        const int at = output_.note.indexOf("; the recording before kept as ");
        output_.note = output_.note.left(at < 0 ? output_.note.size() : at) + "; the recording before kept as " + kept;
    }
    lastDevice_ = recording->device();
    lastInode_ = recording->inode();
    wavOut_ = std::move(recording);
}

// The recording ends with the transmission, once nothing more is to go out or keyed.
void Engine::endRecordingWhenIdle()
{
    if (transmitting() || manualPtt_ || speechPos_ < speech_.size())
        return;
    if (wavOut_)
        wavOut_->sync();
    wavOut_.reset();
    recordingBegun_ = false;
}

void Engine::stopTx()
{
    speech_.clear();
    speechPos_ = 0;
    if (cardOut_)
        cardOut_->drop();
    if (transmitting())
        finishTx();
}

// Whether a new transmission goes out: not where the output asked for did not open, nor where
// the announcement before it found its recording refused.
void Engine::txBegins()
{
    txLost_ = missing(output_, outKind_) || (outKind_ == DeviceKind::Wav && recordingBegun_ && !wavOut_);
}

// A new transmission ends the one under way; an announcement still playing (no transmission
// of its own) is kept and the new transmission follows it.
void Engine::replaceTx()
{
    if (transmitting())
        stopTx();
}

bool Engine::sendPic(int mode)
{
    if (!core::validMode(mode))
        return false;
    const QImage *dib = DibTable::instance().find(txDib_);
    if (!dib)
        return false;
    start();
    const core::ModeInfo &m = core::modeInfo(mode);
    // The program draws the picture to send into the top-left corner of the TX DIB at the
    // mode's exposed size; the copy made here is what goes out, whatever is drawn later.
    const QImage area = dib->copy(0, 0, m.exposedWidth, m.exposedHeight)
                            .convertToFormat(QImage::Format_RGB888);
    core::TxRequest req;
    req.mode = mode;
    req.picture = core::RgbImage(area.width(), area.height());
    for (int y = 0; y < area.height(); ++y)
        std::copy_n(area.constScanLine(y), size_t(area.width()) * 3, req.picture.pixel(0, y));
    req.sampleRate = outRate_;
    req.clockFactor = outKind_ == DeviceKind::Card ? s_.txClock : 1.0;
    req.fskId = s_.txWord & 0x1;
    req.cwId = s_.txWord & 0x2;
    req.idText = fskIdLatin1_;
    auto encoder = std::make_unique<core::Encoder>(req);
    if (!encoder->valid())
        return false;
    replaceTx();
    txBegins();
    encoder_ = std::move(encoder);
    txMode_ = mode;
    txKind_ = TxKind::Picture;
    generationDone_ = draining_ = false;
    lastProgress_ = Clock::now();
    lineMarks_.clear();
    status_.push(VRR_STATUS_SENDING);
    applyPtt(); // keyed before the first sample
    return true;
}

bool Engine::sendTone(int hz)
{
    // A tone of 0 Hz (or less) is no transmission: the program asks for it when it abandons
    // an announcement, right before stopping.
    if (hz <= 0)
        return false;
    start();
    const double rate = outRate_ * (outKind_ == DeviceKind::Card ? s_.txClock : 1.0);
    const double f = std::min(double(hz), rate / 2 - 1);
    replaceTx();
    txBegins();
    tone_ = std::make_unique<core::ToneGenerator>(f, rate);
    txKind_ = TxKind::Tone;
    generationDone_ = draining_ = false;
    lastProgress_ = Clock::now();
    status_.push(VRR_STATUS_SENDING);
    applyPtt();
    return true;
}

void Engine::sendStop()
{
    stopTx();
    manualPtt_ = false;
    applyPtt();
    endRecordingWhenIdle();
}

bool Engine::playSamples(const float *samples, int count, int rate)
{
    if (!samples || count <= 0 || rate <= 0)
        return false;
    start();
    // Linear interpolation is plenty for speech.
    const double step = double(rate) / outRate_;
    const auto outCount = size_t(std::floor((count - 1) / step)) + 1;
    if (speechPos_ > 0) {
        speech_.erase(speech_.begin(), speech_.begin() + long(speechPos_));
        speechPos_ = 0;
    }
    speech_.reserve(speech_.size() + outCount);
    for (size_t i = 0; i < outCount; ++i) {
        const double t = double(i) * step;
        const auto k = size_t(t);
        const double frac = t - double(k);
        const float a = samples[std::min<size_t>(k, size_t(count) - 1)];
        const float b = samples[std::min<size_t>(k + 1, size_t(count) - 1)];
        speech_.push_back(float(a + (b - a) * frac));
    }
    return true;
}

// Fills up to n samples of what is being sent: the announcement first, then the picture or
// tone. Returns the samples produced; fewer than n when the transmission runs out.
size_t Engine::produce(float *out, size_t n)
{
    size_t done = 0;
    if (speechPos_ < speech_.size()) {
        const size_t k = std::min(n, speech_.size() - speechPos_);
        std::copy_n(speech_.data() + speechPos_, k, out);
        speechPos_ += k;
        done += k;
        if (speechPos_ >= speech_.size()) {
            speech_.clear();
            speechPos_ = 0;
        }
    }
    if (done < n && txKind_ == TxKind::Tone) {
        done += tone_->generate(out + done, n - done);
    } else if (done < n && txKind_ == TxKind::Picture && !generationDone_) {
        while (done < n) {
            const size_t k = encoder_->generate(out + done, n - done);
            if (k == 0)
                break;
            done += k;
        }
        if (encoder_->finished())
            generationDone_ = true;
    }
    return done;
}

int Engine::txPosition(int kind) const
{
    if (txKind_ != TxKind::Picture || !encoder_)
        return 0;
    const core::ModeInfo &m = core::modeInfo(txMode_);
    int line = encoder_->currentLine();
    if (kind == 1 && cardOut_) {
        // The line the card is playing now, from the marks left as lines were generated.
        const uint64_t played = cardOut_->played();
        line = 0;
        for (const auto &mark : lineMarks_) {
            if (mark.first > played)
                break;
            line = mark.second;
        }
    }
    // Positions count the lines the program shows (modes 0..2 are shown at twice their size).
    return m.height > 0 ? line * m.exposedHeight / m.height : line;
}

} // namespace vareror::lib
