#include "auto_notch.h"

#include "dsp_fft.h"
#include "dsp_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vareror::core::dsp {

namespace {
constexpr double kPi = std::numbers::pi;
using cdouble = std::complex<double>;

// Hz: carriers are looked for over the band a receiver passes, from kLowHz to kHighHz (or 0.45 of
// the rate), each line against the median of the spectrum kFloorHz about it.
constexpr double kLowHz = 150, kHighHz = 3500, kFloorHz = 150;
// A line is a candidate where it stands kLineOverFloor (12 dB) over that median and carries
// kLeastShare (-40 dB) of the window's power at least. At most kMostCandidates are tested (a test
// card's own lines may stand over a carrier 10 dB under it), kMostCarriers taken out (carriers).
constexpr double kLineOverFloor = 16, kLeastShare = 1e-4;
constexpr int kMostCandidates = 12, kMostCarriers = 3;
// The tests run over kSegments stretches of the window (11.6 ms at 11025 Hz), the first and last
// left out (the band-limited analytic signal rings there). A tone is no carrier where taking it out
// raises the envelope's variance in any stretch by more than kDamage of the window's mean power
// squared (a line of the picture's own, 23 dB under it, beating with the picture where it moves
// away), or lowers the variance over the window to no less than kFlatten of what it was (there
// were no beats to take out). What is left is an FM signal beside it where it is at least
// kLeastRemainder of the carrier's power and its envelope's variance is under kFmLike of its mean
// power squared (noise's is 1) (carriers).
constexpr int kSegments = 32;
constexpr double kDamage = 0.01, kFlatten = 0.5, kLeastRemainder = 0.05, kFmLike = 0.5;
// A carrier being taken out is let go where it is gone or its removal does harm, not where there
// are no beats to take out (the picture's tone has come so near it that they beat too slowly for
// a stretch to show), and harm in a stretch is its envelope's variance raised by kDamage of the
// mean power squared and kHeldDamage of its own: a photo's band-limited tones move the envelope
// of their own, and the carrier taken out as it was measured changes that by chance (carriers).
constexpr double kHeldDamage = 1;
// ... and only where it fails kHeldMisses analyses running, or once where the envelope's reading
// (see steadyEnvelope()) finds less of it than is taken out, by kHeldGone of it or more (a carrier
// that stopped): the envelope's reading holds it where the picture's tones pulled it before, and
// a single failing window in noise let it go for seconds (carriers).
constexpr int kHeldMisses = 2;
constexpr double kHeldGone = 0.1;
// A carrier whose canceller holds less than kCollapsed of the window's line at its frequency, and
// less than kCollapsedOwn of what it held when taken, has lost it: a photo's sky standing some
// 15 Hz beside a young carrier pulled its loop a hertz off, the envelope's readings then turned
// through every phase, their mean took its amplitude down to nothing, and a carrier that takes
// nothing out does no harm: it was held so for seconds, or for good while its loop wandered off
// (a steady carrier at 1950-1980 Hz, 10 dB under photos, cost them 3-10 dB). It is let go at once
// and found again as it stands, beginning anew: taken again with the age it had, its loop was as
// slow to follow as before, and Martin 1 still lost 5 dB. A carrier beside a test card's black or
// white is not let go: the card's line over it is the window's, not the canceller's (carriers).
constexpr double kCollapsed = 0.3, kCollapsedOwn = 0.5;
// A stretch whose two halves' power differs by more than kPowerStep (3 dB) is left out of the
// damage test: a signal beginning there, or a static crash, moves the envelope of its own
// (carriers, crashes).
constexpr double kPowerStep = 2;
// Where the envelope's variance is under kQuiet of the mean power squared there are no beats to
// take out: the tone is alone, and a carrier only where steady, leaving less than kSteadyRest of
// its power in every stretch (carriers).
constexpr double kQuiet = 0.005, kSteadyRest = 0.25;
// In noise the rest is the noise's, and a tone alone is steady where it holds its phase and
// amplitude in every stretch: what is left on its reference there, within kHeldPhase of its power
// (a carrier 10 dB under a picture, in noise 10 dB under it, read 0.13 of its amplitude off in a
// stretch). Taken at kLoneSeconds, it stood in the header, the leader's SNR was read low with it,
// and a test card in noise lost 1.4-2.8 dB (carriers).
constexpr double kHeldPhase = 0.25;
// A carrier whose frequency moves (a drifting oscillator's slow wobble) holds no one phase through
// the window: its phase bends by its sweep, and it failed that and waited for kLoneSeconds and
// more, the first lines going out with it. Its readings are then held to a phase trend fitted
// across the stretches, a line's offset of at most kTrendHz and a sweep of at most kTrendSweep
// (Hz/s: a carrier wobbling +-30 Hz over 25 s sweeps 7.5 Hz/s at most), with as little left about
// it as about a steady tone. Taken before the header, it no longer stands under the leader, whose
// tuning it pulled 6-7 Hz low (a carrier at 1300 Hz wobbling in noise 10 dB under PD90's photo):
// the pull suited the photo at one draw of the noise (0.2 dB) and cost it 0.5 at another; over five
// draws the photo gained 0.14 dB, the cards 0.1-1.2 (carriers).
constexpr double kTrendHz = 1, kTrendSweep = 15;
// A carrier is there all through the window: no more than kMostAbsent stretches hold less than
// kPresent of its power (a tone that began within the window is not fitted yet; a picture's tone
// passing the carrier's in the opposite phase cancels it for a stretch or two) (carriers).
// That is asked only where the carrier holds most of the window's power (the window's mean under
// kAlone of the carrier's): beside a picture a carrier that stops leaves beats where it was
// taken out, and a stretch of the picture's own tone at the carrier's frequency, in the opposite
// phase, cancels a carrier as strong as the picture for as long as the tone stands (a test card's
// black or white, a photo's sky) (carriers).
constexpr double kPresent = 0.25, kAlone = 1.5;
constexpr int kMostAbsent = 2;
// Hz: a line within kFollowHz of a carrier being taken out is that carrier; passes within kTrackHz
// of each other are one track.
constexpr double kFollowHz = 5, kTrackHz = 3;
// Hz: a carrier found is read again over what still waits, kBackSteps either way of where the window
// put it, each kBackStepHz apart (the window reads it some 0.2 Hz off).
constexpr double kBackStepHz = 0.1;
constexpr int kBackSteps = 6;
// The canceller: the carrier's amplitude is the mean of its input on the reference over kAgeShare
// of the time since it was taken, from kLeastSeconds up to kMostSeconds (fast, slow); a
// third-order loop holds the reference on the carrier's phase, 1 Hz wide when it is taken,
// halving in kLoopHalving seconds and again as long, down to kLoopHz (fast, slow): it learns a
// drift there and then follows it without a lag. Measured on carriers 10 dB under Martin 1 and
// Scottie 1 test cards, 1750 Hz steady and drifting 100 Hz in 2 minutes: wider loops and shorter
// means take in more of the picture's spectrum about the carrier, narrower ones lose the drift
// (carriers).
constexpr double kLeastSeconds = 0.05, kAgeShare = 0.5, kFastMostSeconds = 1, kSlowMostSeconds = 3;
constexpr double kLoopFirstHz = 1, kLoopHalving = 0.5, kFastLoopHz = 0.2, kSlowLoopHz = 0.15;
// Where what is left about the carrier (through a kNearHz low-pass) holds more than kNearShare of
// its power, a picture's tone is passing near it: the canceller's steps are weighed down by the
// square of that excess: otherwise a stretch of a grey wedge near a 1750 Hz carrier pulls the
// amplitude some 20 % off (carriers).
constexpr double kNearHz = 40, kNearShare = 2;
// rad: where the loop's phase error, through a kPhaseSeconds low-pass, stands over kWidenRad, the
// loop is kWiden wider each 256 samples (up to kLoopFirstHz), and narrows again by kNarrow. The
// error is read only where a picture's tone near the carrier weighs the steps by kWidenWeight or
// more: a test card's black at a carrier's frequency holds the error to one side for as long as it
// stands, and the widened loop followed the black (carriers).
constexpr double kPhaseSeconds = 0.5, kWidenRad = 0.15, kWiden = 1.1, kNarrow = 0.995, kWidenWeight = 0.25;
// It widens only while the carrier's line in the window stands off the loop's frequency (its mean
// over the window) the way the phase error points, by more than kSteadyOff of that offset's
// scatter (each analysis's offset smoothed by kOffStep): a carrier drifting faster than the loop
// follows stands off it steadily, where a test card's black beside a carrier at 1500 Hz sways the
// line's reading a hertz or two either way, and the phase error with it, and the widened loop
// then followed the card (carriers). And only by kLeastOffHz at least: a carrier 20 dB under a
// card's grey steps stood a tenth of a hertz off for as long as a step beside it held, just over
// that scatter, and the loop widened, followed the step and let the carrier go (Martin 1 and
// Scottie 1 cards lost 5-8 dB where with no notch they lost nothing); one that outruns the loop
// stands 0.3 Hz off and more (carriers).
constexpr double kOffStep = 0.1, kSteadyOff = 0.5, kLeastOffHz = 0.2;
// A weak carrier (under kWeakShare of the window's power) has the picture's tones about it weigh
// the more against it the weaker it is: its canceller and its loop, sized for carriers 10 dB
// under, followed the tones. A steady carrier 20-26 dB under Martin 1 and Scottie 1 photos had its
// loop swing half a hertz either way, fell out of phase, was let go and taken again every few
// tenths of a second, and cost 4-10 dB, where with no notch it cost nothing; one found alone
// before the header was let go in it, its young loop still wide. Its canceller averages as many
// times as long, and its loop is as many times narrower, young or old, as its share is under
// kWeakShare, up to kWeakMost times. It still widens where the carrier outruns it, but the
// picture's pull on its phase and on its line grows as its amplitude falls, as the square root of
// that: so do the phase error and the offset it widens on (a test card's grey wedge held a
// carrier 20 dB under at 1800 Hz half a radian off, the loop widened and followed the wedge away).
// Nor does the window's line at its frequency tell where it stands while it holds more than
// kWeakOwnLine times the carrier's amplitude, or less than its share: that is the picture's line
// there, or the carrier's cut by it (a test card's tone 2 Hz beside a carrier 20 dB under widened
// the loop, which followed the tone off and let the carrier go) (carriers).
constexpr double kWeakMost = 16, kWeakOwnLine = 1.5;
// s: a carrier let go is remembered this long. A line within kFollowHz of it that passes the test
// kQuickPasses times running is taken again, whatever it stands beside and wherever it is, and
// one that stood still (its loop at its least width) with the age it had: a photo's own tones
// about a carrier let it go and found it again every few tenths of a second, and each time it
// began anew, its canceller's steps and loop as wide as a new carrier's, pulled by the photo's
// tones about it and soon let go again. One that held under kWeakShare of the window's power
// takes its drift anew: what it learnt last was mostly the picture's pull, which is why it was
// let go, and taken again with it the loop ran off the same way within tenths of a second, over
// and over (a steady carrier 20 dB under photos and cards among their tones cost them 4-9 dB,
// where with no notch at all they lost nothing); a stronger one's drift is its own (taken again
// without it, a carrier 10 dB under wobbling about the leader's tone fell behind, and a Martin 1
// photo lost 5 dB more). One that was moving begins anew (its narrow loop of old lost a wobble);
// one pass was too few (a carrier as strong as the picture, let go as the header ended, was taken
// again half a hertz off, and Robot 36 lost 4 dB) (carriers).
constexpr double kRememberSeconds = 30, kWeakShare = 0.03;
// A line within kFollowHz of a carrier let go passes where its removal lowers the envelope's
// variance to kLostFlatten of what it was: in noise 10 dB under a photo, a carrier let go took
// 15 s to be found again at kFlatten, and the photo lost 1.2 dB to it (carriers). One let go that
// held under kWeakShare is also judged on the harm as a held one is (kHeldDamage): a picture's
// tones about it move the envelope of their own, and the test of a new carrier failed in some
// stretch of nearly every window while they stood near it. A Robot 36 photo's carrier 20 dB
// under at 1870 Hz, let go 0.1 s into the picture, was found again 17 s later, and the picture,
// beating with it, was taken for studio range: 4.5 dB lost, 0.6 with the test as held. A
// stronger carrier's line is not judged so: a carrier as strong as the picture on a card's
// white, taken again there, cost the card 0.8 dB.
constexpr double kLostFlatten = 0.8;
// Each analysis also reads a carrier's error off the picture's steady envelope (see
// steadyEnvelope()) over the window's last kEnvelopeStretches stretches, and moves its amplitude
// kEnvelopeStep of the way and its loop's turn by kEnvelopeTurn of the phase error over a hop; the
// regression is held back by kEnvelopeRidge of the window's power (a picture's tone standing on
// the carrier all through tells nothing), and no reading counts for more than kEnvelopeMost of the
// carrier. The canceller's mean alone was pulled by a picture's own steady component at the
// carrier's frequency (a test card's stripes about 1900 Hz, a photo's tones about 1750 Hz took it
// a quarter off, and it was let go). A carrier with more than kEnvelopeStrong of the picture's
// power is moved less, by that share of its power (its mean is pulled less, and carriers as
// strong as the picture at 1300 and 2300 Hz lost 0.3-0.5 dB). Measured on Martin 1's card and
// photo: larger steps, and the whole window, whose middle lags a wobbling carrier, overshoot
// (carriers). With what was taken out of the stretches read mended by the reading (see amend()),
// the turn may be half as large again: at 0.03, a carrier wobbling over a PD90 or PD120 photo
// outran the loop at its turns, was let go and taken again behind it for seconds, and the photo
// lost 1-4 dB more (carriers).
constexpr int kEnvelopeStretches = 10;
constexpr double kEnvelopeStep = 0.3, kEnvelopeTurn = 0.045, kEnvelopeRidge = 0.05, kEnvelopeMost = 0.5;
constexpr double kEnvelopeStrong = 0.3;
// The reading's slope along the stretches it read (see envelopeSlope()) is held back as the reading
// is, and more by kSlopeScatter times the envelope's variance there against its mean squared: in
// noise that is the noise's (some 0.2 at 10 dB), and a slope read off it moved the mending more than it
// mended (carriers 10 dB under Martin 1 and Robot 72 cards in 10 dB of noise lost 0.2 dB; held back
// so, nothing, and a clean photo's wobbling carrier keeps most of what the slope gives) (carriers).
constexpr double kSlopeScatter = 300;
// Where the picture's tones lie about a carrier, they weigh the canceller's own loop down, and a
// carrier whose frequency moves (wobbling +-30 Hz over 25 s: up to 7.5 Hz/s, and turning) outran
// the envelope's turn alone: it stood 1-3 Hz off for seconds, and was let go and found again with
// the drift it had. The envelope's phase readings, low-passed by kMovingStep an analysis, stand
// one side of nought while it moves: past kMovingRad, the excess turns the loop by kMovingTurn
// and its drift by kMovingDrift (a third-order loop on the envelope), on a carrier as strong as
// the picture by the cube of the reading's share (the reading is less sure there, and a held
// carrier as strong as the picture lost up to 1.4 dB with the drift moved by it). Below kMovingRad
// (a held carrier's readings stay within 0.06 but for a few) the loop is as it was. Measured on
// Martin 1's photo with a carrier at 1750 Hz: larger steps lose the carrier at the wobble's turns
// (carriers).
constexpr double kMovingStep = 0.1, kMovingRad = 0.05, kMovingTurn = 0.06, kMovingDrift = 0.01;
// With no picture going, a tone has no FM signal beside it where other lines that stood before it
// hold more than kLinesBeside of what is left with it taken out (carriers: 0 dB 50 Hz over the
// leader's tone).
constexpr double kLinesBeside = 0.5;
// Black and the leader's tone, where a picture's uniform stretch or a header stands longest on one
// tone.
constexpr double kBlackHz = 1500, kPictureTonesHz[] = {kBlackHz, 1900};

// Four floats side by side, worked on at once where the machine can.
typedef float Lanes __attribute__((vector_size(16)));
typedef int LaneMask __attribute__((vector_size(16))); // (a comparison's: -1 where it holds)
Lanes lanes(const float *v)
{
    Lanes l;
    std::memcpy(&l, v, sizeof l);
    return l;
}

// How many of v[0 .. n) are at most t (in four lanes).
int countAtMost(const float *v, int n, float t)
{
    int lanes[4] = {};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k) lanes[k] += v[i + k] <= t;
    for (; i < n; ++i) lanes[0] += v[i] <= t;
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}
} // namespace

AutoNotch::AutoNotch() = default;

AutoNotch::~AutoNotch()
{
    fftwf_free(fftReal_);
    fftwf_free(fftOut_);
    fftwf_free(fftZ_);
}

void AutoNotch::configure(bool on, Speed speed, double rate)
{
    if (!positive(rate)) refuse("dsp::AutoNotch", "a rate of %g Hz; it must be above 0", rate);
    on_ = on;
    speed_ = speed;
    rate_ = rate;
    // (a multiple of 512: of kBlock, and of kSegments stretches of a multiple of 4 taken every
    // other sample)
    const int n = std::max(512, 512 * int(std::ceil(kWindowSeconds * rate / 512)));
    if (n != n_ || !fftReal_) {
        fftwf_free(fftReal_);
        fftwf_free(fftOut_);
        fftwf_free(fftZ_);
        n_ = n;
        fftReal_ = fftwf_alloc_real(size_t(n_));
        fftOut_ = fftwf_alloc_complex(size_t(n_ / 2 + 1));
        fftZ_ = fftwf_alloc_complex(size_t(n_ / 2));
        win_.resize(size_t(n_));
        windowSum_ = 0;
        for (int i = 0; i < n_; ++i) windowSum_ += win_[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * kPi * i / n_));
    }
    hop_ = std::max(1, int(std::lround(kHopSeconds * rate)));
    tauMost_ = speed == Speed::Fast ? kFastMostSeconds : kSlowMostSeconds;
    loopLeast_ = speed == Speed::Fast ? kFastLoopHz : kSlowLoopHz;
    nearStep_ = 1 - std::exp(-2 * kPi * kNearHz / rate);
    phaseStep_ = 1 - std::exp(-1 / (kPhaseSeconds * rate));
    // (a carrier is taken kQuickPasses - 1 hops after its first pass, whose window it filled)
    late_ = n_ + kQuickPasses * hop_;
    reset();
}

void AutoNotch::reset()
{
    ring_.assign(size_t(2 * n_), 0.0f);
    pos_ = 0;
    count_ = 0;
    sinceAnalysis_ = 0;
    carriers_.clear();
    tracks_.clear();
    lost_.clear();
    waiting_.assign(size_t(late_), 0.0f);
}

std::vector<float> AutoNotch::drain()
{
    std::vector<float> out(static_cast<size_t>(late_));
    for (int64_t j = 0; j < late_; ++j) out[size_t(j)] = waiting_[size_t((count_ + j) % late_)];
    std::fill(waiting_.begin(), waiting_.end(), 0.0f);
    return out;
}

std::vector<double> AutoNotch::carriers() const
{
    std::vector<const Carrier *> by;
    for (const Carrier &c : carriers_) by.push_back(&c);
    std::sort(by.begin(), by.end(), [](const Carrier *a, const Carrier *b) { return std::abs(a->a) > std::abs(b->a); });
    std::vector<double> out;
    for (const Carrier *c : by) out.push_back(hz(*c));
    return out;
}

std::vector<double> AutoNotch::carriersSince(double seconds) const
{
    std::vector<double> out = carriers();
    for (const Lost &l : lost_)
        if (double(count_ - l.at) <= seconds * rate_) out.push_back(l.hz);
    return out;
}

double AutoNotch::frequency() const
{
    const auto all = carriers();
    return all.empty() ? 0.0 : all.front();
}

void AutoNotch::run(float *x, size_t n)
{
    if (!on_) return;
    for (size_t i = 0; i < n; ++i) {
        // (the analysis reads the input as it came, so a carrier taken out is still seen)
        ring_[size_t(pos_)] = ring_[size_t(pos_ + n_)] = x[i];
        pos_ = pos_ + 1 == n_ ? 0 : pos_ + 1;
        ++count_;
        if (++sinceAnalysis_ >= hop_) {
            sinceAnalysis_ = 0;
            analyse();
        }
        // (passed on late_ samples later)
        float &waiting = waiting_[size_t((count_ - 1) % late_)];
        const float in = x[i];
        x[i] = waiting;
        waiting = in;
        if (carriers_.empty()) continue;
        double y = in;
        const int q = pos_ == 0 ? n_ - 1 : pos_ - 1; // (where this sample stands in the ring)
        for (Carrier &c : carriers_) {
            const cdouble taken = c.a * c.osc;
            c.taken[size_t(q)] = c.taken[size_t(q + n_)] = std::complex<float>(taken);
            c.amended[size_t(q)] = 0;
            y -= std::real(taken);
        }
        for (Carrier &c : carriers_) {
            // what is left on the reference: the amplitude's error, and (against the amplitude)
            // the phase's, which turns the reference
            const cdouble e = 2 * y * std::conj(c.osc);
            const double power = std::norm(c.a);
            c.near += nearStep_ * (e - c.near);
            const double near = std::norm(c.near);
            const double w = near > kNearShare * power ? std::pow(kNearShare * power / near, 2) : 1.0;
            const double phase = power > 0 ? w * std::imag(e * std::conj(c.a)) / power : 0.0;
            c.a += c.mu * w * e;
            if (w >= kWidenWeight) c.phaseMean += phaseStep_ * (phase - c.phaseMean);
            c.drift += c.loopD * phase;
            c.turn += c.drift + c.loopI * phase;
            const double d = c.loopP * phase + c.turn;
            c.osc *= c.step * cdouble(1 - d * d / 2, d);
        }
        waiting = float(y);
        if ((count_ & 255) == 0)
            for (Carrier &c : carriers_) {
                c.osc /= std::abs(c.osc);
                settle(c);
            }
    }
}

void AutoNotch::settle(Carrier &c) const
{
    const double age = double(count_ - c.since) / rate_;
    // (kWeakShare over a weak carrier's share, see kWeakMost; the picture's pull on its phase, and
    // on its line, grows as its amplitude falls)
    const double weaker = isWeak(c) ? std::min(kWeakMost, kWeakShare * framePower_ / (c.found * c.found / 2)) : 1.0;
    const double pulled = std::sqrt(weaker), least = loopLeast_ / weaker;
    c.mu = 1 / (std::min(tauMost_, kLeastSeconds + kAgeShare * age) * weaker * rate_);
    // (the loop's noise bandwidth is 0.78 of w0)
    // (the loop widens while its phase error holds one sign: the carrier's drift is changing, as
    // a wobbling carrier's does, faster than the loop follows)
    if (std::fabs(c.phaseMean) > kWidenRad * pulled && c.off * c.phaseMean > 0 && std::fabs(c.off) >= kLeastOffHz * pulled &&
        c.off * c.off >= kSteadyOff * kSteadyOff * (c.offSquare - c.off * c.off))
        c.loopFloor = std::min(kLoopFirstHz, std::max(c.loopFloor, least) * kWiden);
    else c.loopFloor = std::max(least, c.loopFloor * kNarrow);
    const double loopHz = std::max(c.loopFloor, kLoopFirstHz * kLoopHalving / (kLoopHalving + age) / weaker);
    const double w0 = 2 * kPi * loopHz / 0.7845 / rate_;
    c.loopP = 2.4 * w0;
    c.loopI = 1.1 * w0 * w0;
    c.loopD = w0 * w0 * w0;
}

double AutoNotch::hz(const Carrier &c) const { return c.hz + c.turn * rate_ / (2 * kPi); }

void AutoNotch::analyse()
{
    frame_.assign(ring_.begin() + pos_, ring_.begin() + pos_ + n_);
    framePower_ = framePower();
    spectrum();
    follow();
    testSignal(-1);
    std::vector<Candidate> found = candidates();
    std::vector<Candidate> passed;
    for (Candidate &c : found) {
        if (carrierTest(c, false, lostNear(c.hz))) passed.push_back(c);
    }
    // (with no picture going, what stands beside a tone is no FM signal where lines that stood
    // before it hold most of it: a header's leader starting beside a carrier, each beating with
    // the other, was taken for one, and the header lost)
    if (!picture_)
        for (Candidate &c : passed)
            if (linesBefore(c, found) > kLinesBeside * c.rest) c.beside = false;
    take(passed);
}

const AutoNotch::Lost *AutoNotch::lostNear(double f) const
{
    const Lost *was = nullptr;
    for (const Lost &l : lost_)
        if (std::fabs(l.hz - f) <= kFollowHz) was = &l;
    return was;
}

double AutoNotch::linesBefore(const Candidate &c, const std::vector<Candidate> &found) const
{
    // (where a line's passes began, or the carrier at it was taken; now for one with neither)
    auto since = [&](double f) {
        int64_t at = count_;
        for (const Track &t : tracks_)
            if (std::fabs(t.hz - f) <= kTrackHz) at = std::min(at, t.since);
        for (const Carrier &k : carriers_)
            if (std::fabs(hz(k) - f) <= kFollowHz) at = std::min(at, k.since);
        return at;
    };
    double lines = 0;
    for (const Candidate &o : found)
        if (std::fabs(o.hz - c.hz) > kTrackHz && since(o.hz) + hop_ < since(c.hz)) lines += std::norm(o.a);
    return lines;
}

void AutoNotch::band(int &lo, int &hi) const
{
    const double binHz = rate_ / n_;
    lo = std::max(3, int(std::ceil(kLowHz / binHz)));
    hi = std::min(n_ / 2 - 3, int(std::floor(std::min(kHighHz, 0.45 * rate_) / binHz)));
}

void AutoNotch::spectrum()
{
    // One transform of the window as it is: the Hann window's spectrum from it (the window's
    // transform is three bins wide), and the band's analytic signal, shifted down by its lowest
    // bin and taken every other sample (the band is narrower than half the bins), from one
    // transform of half the size.
    weighted_.resize(size_t(n_));
    for (int i = 0; i < n_; ++i) {
        weighted_[size_t(i)] = frame_[size_t(i)] * win_[size_t(i)];
        fftReal_[i] = frame_[size_t(i)];
    }
    auto *X = static_cast<fftwf_complex *>(fftOut_);
    fftwf_execute_dft_r2c(realForwardPlan(n_), fftReal_, X);
    const int half = n_ / 2;
    power_.resize(size_t(half + 1));
    auto windowed = [&](int b, int l, int r, float sl, float sr) {
        const float re = 0.5f * X[b][0] - 0.25f * (X[l][0] + X[r][0]);
        const float im = 0.5f * X[b][1] - 0.25f * (sl * X[l][1] + sr * X[r][1]);
        power_[size_t(b)] = re * re + im * im;
    };
    // (X[-1] and X[half + 1] as the conjugates of X[1] and X[half - 1])
    windowed(0, 1, 1, -1, -1);
    for (int b = 1; b < half; ++b) windowed(b, b - 1, b + 1, 1, 1);
    windowed(half, half - 1, half - 1, -1, -1);
    int lo = 0, hi = 0;
    band(lo, hi);
    shiftBin_ = lo - 2;
    auto *Z = static_cast<fftwf_complex *>(fftZ_);
    const float scale = 2.0f / float(n_);
    const int bins = hi + 2 - shiftBin_ + 1;
    for (int b = 0; b < bins; ++b) {
        // (the inverse transform as the forward one of the conjugate)
        Z[b][0] = scale * X[shiftBin_ + b][0];
        Z[b][1] = -scale * X[shiftBin_ + b][1];
    }
    std::fill(&Z[bins][0], &Z[half][0], 0.0f);
    fftwf_execute_dft(complexForwardPlan(half), Z, Z);
    zRe_.resize(size_t(half));
    zIm_.resize(size_t(half));
    for (int i = 0; i < half; ++i) {
        zRe_[size_t(i)] = Z[i][0];
        zIm_[size_t(i)] = -Z[i][1];
    }
}

std::pair<int, int> AutoNotch::envelopeRead() const
{
    const int len = n_ / 2 / kSegments;
    return {(kSegments - 1 - kEnvelopeStretches) * len, (kSegments - 1) * len};
}

bool AutoNotch::isWeak(const Carrier &c) const { return c.found * c.found / 2 < kWeakShare * framePower_; }

double AutoNotch::framePower() const
{
    double sum = 0;
    for (int i0 = 0; i0 < n_; i0 += kBlock) {
        Lanes block = {};
        for (int i = i0; i < i0 + kBlock; i += 4) {
            const Lanes x = lanes(frame_.data() + i);
            block += x * x;
        }
        sum += double(block[0]) + block[1] + block[2] + block[3];
    }
    return sum / n_;
}

std::vector<AutoNotch::Candidate> AutoNotch::candidates()
{
    const double binHz = rate_ / n_;
    int lo = 0, hi = 0;
    band(lo, hi);
    const int reach = std::max(8, int(kFloorHz / binHz));
    const double mean = framePower_;
    // (a line's amplitude reads at most 1.4 dB over its bin's: a peak four times under the least
    // share cannot carry it)
    const double shareOfBin = 4 * 4 / (windowSum_ * windowSum_) / 2;
    std::vector<std::pair<float, int>> &peaks = peaks_;
    peaks.clear();
    const float least = float(kLeastShare * mean / shareOfBin);
    const float *pw = power_.data();
    // (four bins at a time; most are no peak, and which is is no pattern to predict)
    const Lanes leastLanes = {least, least, least, least};
    int b = lo;
    for (; b + 4 <= hi + 1; b += 4) {
        const Lanes p = lanes(pw + b);
        const LaneMask peak = (p >= leastLanes) & (p > lanes(pw + b - 1)) & (p >= lanes(pw + b + 1)) &
                              (p >= lanes(pw + b - 2)) & (p >= lanes(pw + b + 2));
        if ((peak[0] | peak[1] | peak[2] | peak[3]) == 0) continue;
        for (int k = 0; k < 4; ++k)
            if (peak[k]) peaks.emplace_back(p[k], b + k);
    }
    for (; b <= hi; ++b) {
        const float p = pw[b];
        if (p >= least && p > pw[b - 1] && p >= pw[b + 1] && p >= pw[b - 2] && p >= pw[b + 2]) peaks.emplace_back(p, b);
    }
    // (strongest first, as far as they are read)
    std::make_heap(peaks.begin(), peaks.end());
    std::vector<Candidate> out;
    while (!peaks.empty()) {
        std::pop_heap(peaks.begin(), peaks.end());
        const auto [p, b] = peaks.back();
        peaks.pop_back();
        if (int(out.size()) >= kMostCandidates) break;
        bool taken = false;
        for (const Carrier &c : carriers_) taken = taken || std::fabs(hz(c) - b * binHz) < kFollowHz + binHz;
        if (taken) continue;
        // whether the line stands kLineOverFloor over the median about it, 3 bins either side left
        // out (kLineOverFloor a power of two: p over it is exact)
        const int from = std::max(1, b - reach), to = std::min(n_ / 2, b + reach);
        const int all = (b - 3 - from) + (to - b - 3);
        const float t = p / float(kLineOverFloor);
        // (the median, the element at all / 2 in rising order, lies above t exactly where no more
        // than half of them lie at t or under)
        if (countAtMost(power_.data() + from, b - 3 - from, t) + countAtMost(power_.data() + b + 4, to - b - 3, t) <=
            all / 2)
            continue;
        // between bins: a Hann line's log power is close to a parabola
        const double l = std::log(power_[size_t(b - 1)] + 1e-30), m = std::log(p + 1e-30),
                     r = std::log(power_[size_t(b + 1)] + 1e-30);
        const double den = l - 2 * m + r;
        const double d = den < 0 ? std::clamp(0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
        Candidate c;
        c.hz = (b + d) * binHz;
        // its amplitude and phase at the window's last sample
        c.a = 2.0 * lineAt(c.hz) / windowSum_;
        if (std::norm(c.a) / 2 >= kLeastShare * mean) out.push_back(c);
    }
    return out;
}

// The window's (Hann) transform at `hz`, its phase read at the window's last sample: in blocks of
// kBlock samples, each on one table of the reference's turns, the block's sum then turned to its
// place (a reference turning sample by sample held every step on the one before).
cdouble AutoNotch::lineAt(double hz)
{
    const double w = -2 * kPi * hz / rate_;
    turns(w, kBlock);
    const cdouble blockTurn = std::polar(1.0, w * kBlock);
    cdouble rot = std::polar(1.0, -w * (n_ - 1)), acc = 0;
    for (int i0 = 0; i0 < n_; i0 += kBlock) {
        const float *f = weighted_.data() + i0;
        Lanes re = {}, im = {};
        for (int j = 0; j < kBlock; j += 4) {
            const Lanes x = lanes(f + j);
            re += x * lanes(turnRe_.data() + j);
            im += x * lanes(turnIm_.data() + j);
        }
        acc += rot * cdouble(double(re[0]) + re[1] + re[2] + re[3], double(im[0]) + im[1] + im[2] + im[3]);
        rot *= blockTurn;
    }
    return acc;
}

// The turns of a reference of `w` radians a sample over its first n samples.
void AutoNotch::turns(double w, int n)
{
    turnRe_.resize(size_t(n));
    turnIm_.resize(size_t(n));
    const cdouble step = std::polar(1.0, w);
    cdouble t = 1;
    for (int j = 0; j < n; ++j) {
        if ((j & 63) == 0) t = std::polar(1.0, w * j);
        turnRe_[size_t(j)] = float(t.real());
        turnIm_[size_t(j)] = float(t.imag());
        t *= step;
    }
}

// Whether the candidate's removal takes out beats and does no harm (see the header), and what is
// beside it.
bool AutoNotch::carrierTest(Candidate &c, bool held, const Lost *lost)
{
    const int len = n_ / 2 / kSegments;
    // (the carrier's turn a sample of the analytic signal, taken every other sample and shifted)
    const double w = 2 * kPi * c.hz / rate_, w2 = 2 * w - 2 * kPi * shiftBin_ / (n_ / 2);
    turns(w2, len);
    const cdouble segmentTurn = std::polar(1.0, w2 * len);
    // the carrier as the analytic signal holds it, from the first stretch tested on
    cdouble carrier = c.a * std::polar(1.0, w2 * len - w * (n_ - 1));
    const double power = std::norm(c.a);
    const double mean = meanPower_, p2 = mean * mean;
    double e1 = 0, rest = 0, fm = 0, most = 0;
    int absent = 0;
    // (whether the tone holds one phase and amplitude all through, read only where it may be
    // taken for it: with no picture going)
    bool phaseHeld = !held && !picture_;
    if (phaseHeld) held_.assign(size_t(kSegments), 1.0);
    // (a weak carrier's line where it was let go is judged on the harm as a held one's)
    const double ownDamage = held || (lost && lost->weak) ? kHeldDamage : 0.0;
    if (meanPower_ < kAlone * power) {
        for (int k = 1; k + 1 < kSegments; ++k) absent += stretches_[size_t(k)].power < kPresent * power;
        if (absent > kMostAbsent) return false;
    }
    for (int k = 1; k + 1 < kSegments; ++k) {
        const Stretch &st = stretches_[size_t(k)];
        // (each sample's distance from the carrier on the turns' table, summed in four lanes)
        const float cr = float(carrier.real()), ci = float(carrier.imag());
        const float *zr = testRe_ + k * len, *zi = testIm_ + k * len;
        Lanes sl = {}, ql = {};
        if (held) {
            const float *mr = modelRe_.data() + k * len, *mi = modelIm_.data() + k * len;
            for (int j = 0; j < len; j += 4) {
                const Lanes dr = lanes(zr + j) - lanes(mr + j), di = lanes(zi + j) - lanes(mi + j);
                const Lanes v = dr * dr + di * di;
                sl += v;
                ql += v * v;
            }
        } else if (phaseHeld) {
            // (and what is left on the carrier's reference: its amplitude's error in the stretch)
            Lanes pr = {}, pi = {};
            for (int j = 0; j < len; j += 4) {
                const Lanes tr = lanes(turnRe_.data() + j), ti = lanes(turnIm_.data() + j);
                const Lanes dr = lanes(zr + j) - (cr * tr - ci * ti), di = lanes(zi + j) - (cr * ti + ci * tr);
                const Lanes v = dr * dr + di * di;
                sl += v;
                ql += v * v;
                pr += dr * tr + di * ti;
                pi += di * tr - dr * ti;
            }
            const double er = (double(pr[0]) + pr[1] + pr[2] + pr[3]) / len,
                         ei = (double(pi[0]) + pi[1] + pi[2] + pi[3]) / len;
            held_[size_t(k)] = 1.0 + cdouble(er, ei) / carrier;
        } else
            for (int j = 0; j < len; j += 4) {
                const Lanes tr = lanes(turnRe_.data() + j), ti = lanes(turnIm_.data() + j);
                const Lanes dr = lanes(zr + j) - (cr * tr - ci * ti), di = lanes(zi + j) - (cr * ti + ci * tr);
                const Lanes v = dr * dr + di * di;
                sl += v;
                ql += v * v;
            }
        carrier *= segmentTurn;
        const double s1 = (double(sl[0]) + sl[1] + sl[2] + sl[3]) / len,
                     q1 = (double(ql[0]) + ql[1] + ql[2] + ql[3]) / len;
        const double v1 = std::max(0.0, q1 - s1 * s1);
        e1 += v1;
        rest += s1;
        fm += s1 * s1;
        if (st.even && v1 - st.variance > kDamage * p2 + ownDamage * st.variance) return false;
        most = std::max(most, s1);
    }
    const int used = kSegments - 2;
    rest /= used;
    c.rest = rest;
    c.steady = most <= kSteadyRest * power;
    c.held = phaseHeld && holdsPhase();
    // (a carrier being taken out is let go where it is gone or its removal does harm, not where the
    // picture's tone has come so near it that they beat too slowly for the stretches to show)
    if (held) return true;
    if (e0_ < kQuiet * p2 * used ? !c.steady : e1 > (lost ? kLostFlatten : kFlatten) * e0_) return false;
    c.beside = rest >= kLeastRemainder * power && e1 < kFmLike * fm;
    return true;
}

// Whether a tone alone holds one phase and amplitude through every stretch (see kHeldPhase), on
// the stretches' readings against it as found (held_): as found, or about a phase trend fitted
// across the stretches.
bool AutoNotch::holdsPhase() const
{
    auto within = [&](auto model) {
        for (int k = 1; k + 1 < kSegments; ++k)
            if (std::norm(held_[size_t(k)] - model(k)) > kHeldPhase) return false;
        return true;
    };
    if (within([](int) { return cdouble(1); })) return true;
    // the phase, unwrapped, fitted by a + b x + q x^2 about the window's middle
    const double mid = kSegments / 2.0;
    double last = 0, n = 0, sp = 0, sxp = 0, sx2p = 0, sx2 = 0, sx4 = 0;
    for (int k = 1; k + 1 < kSegments; ++k) {
        const double step = std::arg(held_[size_t(k)] * std::polar(1.0, -last));
        last += step;
        const double x = k + 0.5 - mid;
        n += 1; sp += last; sxp += x * last; sx2p += x * x * last; sx2 += x * x; sx4 += x * x * x * x;
    }
    const double b = sxp / sx2;
    const double det = n * sx4 - sx2 * sx2;
    const double q = (n * sx2p - sx2 * sp) / det, a = (sp - q * sx2) / n;
    const double T = double(n_) / kSegments / rate_;
    const double offHz = b / (2 * kPi * T), sweep = q / (kPi * T * T);
    cdouble A = 0;
    for (int k = 1; k + 1 < kSegments; ++k) {
        const double x = k + 0.5 - mid;
        A += held_[size_t(k)] * std::polar(1.0, -(a + b * x + q * x * x)) / n;
    }
    return std::fabs(offHz) <= kTrendHz && std::fabs(sweep) <= kTrendSweep && within([&](int k) {
        const double x = k + 0.5 - mid;
        return A * std::polar(1.0, a + b * x + q * x * x);
    });
}

// What a carrier is tested on: the window with the carriers being taken out taken out of it, but
// for `skip` (-1: none). Beside a carrier being taken out, another's removal lowers the beats by
// its own share only, and two as strong would each seem to leave as many as it took.
void AutoNotch::testSignal(int skip)
{
    const int half = n_ / 2;
    testRe_ = zRe_.data();
    testIm_ = zIm_.data();
    bool any = false;
    for (size_t j = 0; j < carriers_.size(); ++j) any = any || int(j) != skip;
    if (any) {
        tRe_ = zRe_;
        tIm_ = zIm_;
        for (size_t j = 0; j < carriers_.size(); ++j) {
            if (int(j) == skip) continue;
            modelOf(carriers_[j]);
            for (int m = 0; m < half; ++m) {
                tRe_[size_t(m)] -= modelRe_[size_t(m)];
                tIm_[size_t(m)] -= modelIm_[size_t(m)];
            }
        }
        testRe_ = tRe_.data();
        testIm_ = tIm_.data();
    }
    measureStretches();
}

// A carrier being taken out as the canceller took it out over the window, as the tests read the
// window (every other sample, shifted down by the band's lowest bin): a carrier that drifts or
// wobbles moves through the window, where one tone fitted at its end would not.
void AutoNotch::modelOf(const Carrier &c)
{
    const int half = n_ / 2;
    modelRe_.resize(size_t(half));
    modelIm_.resize(size_t(half));
    if (shiftFor_ != shiftBin_ || int(shiftRe_.size()) != half) {
        shiftFor_ = shiftBin_;
        shiftRe_.resize(size_t(half));
        shiftIm_.resize(size_t(half));
        for (int m = 0; m < half; ++m) {
            const cdouble t = std::polar(1.0, -2 * kPi * double(shiftBin_) * m / half);
            shiftRe_[size_t(m)] = float(t.real());
            shiftIm_[size_t(m)] = float(t.imag());
        }
    }
    const std::complex<float> *h = c.taken.data() + pos_;
    for (int m = 0; m < half; ++m) {
        const std::complex<float> v = h[2 * m];
        modelRe_[size_t(m)] = v.real() * shiftRe_[size_t(m)] - v.imag() * shiftIm_[size_t(m)];
        modelIm_[size_t(m)] = v.real() * shiftIm_[size_t(m)] + v.imag() * shiftRe_[size_t(m)];
    }
}

// What every candidate's test reads of the window itself: each stretch's power and its envelope's
// variance, and whether its halves are even.
void AutoNotch::measureStretches()
{
    const int len = n_ / 2 / kSegments;
    stretches_.assign(size_t(kSegments), Stretch{});
    e0_ = meanPower_ = 0;
    for (int k = 1; k + 1 < kSegments; ++k) {
        double s0 = 0, q0 = 0, early = 0;
        for (int i = k * len; i < (k + 1) * len; ++i) {
            const double u = double(testRe_[i]) * testRe_[i] + double(testIm_[i]) * testIm_[i];
            s0 += u; q0 += u * u;
            if (i < k * len + len / 2) early += u;
        }
        const double late = s0 - early;
        s0 /= len; q0 /= len;
        Stretch &st = stretches_[size_t(k)];
        st.power = s0;
        st.variance = std::max(0.0, q0 - s0 * s0);
        st.even = std::max(early, late) <= kPowerStep * std::min(early, late);
        e0_ += st.variance;
        meanPower_ += s0;
    }
    meanPower_ /= kSegments - 2;
}

void AutoNotch::follow()
{
    // each carrier is tested as it is being taken out: let go where it is gone, or where its
    // removal does harm
    for (size_t k = 0; k < carriers_.size();) {
        measureOffset(carriers_[k]);
        const Carrier &c = carriers_[k];
        Candidate now;
        now.hz = hz(c);
        now.a = c.a * c.osc; // (at the window's last sample, the one about to be cancelled)
        const int q = pos_ == 0 ? n_ - 1 : pos_ - 1;
        carriers_[k].taken[size_t(q)] = carriers_[k].taken[size_t(q + n_)] = std::complex<float>(now.a);
        testSignal(int(k));
        modelOf(carriers_[k]);
        const EnvelopeReading reading = steadyEnvelope(carriers_[k]);
        amend(carriers_[k], reading);
        const bool collapsed = collapsedOn(c);
        if (!collapsed && carrierTest(now, true)) {
            carriers_[k].misses = 0;
            ++k;
        } else if (!collapsed && ++carriers_[k].misses < kHeldMisses && reading.rho.real() > -kHeldGone) ++k;
        else {
            // (a weak one's drift is not kept; one that lost its carrier is remembered as moving,
            // to begin anew when found again)
            const bool weak = isWeak(c);
            lost_.push_back(
                {hz(c), count_, c.since, weak ? 0.0 : c.drift, collapsed ? kLoopFirstHz : c.loopFloor, weak});
            carriers_.erase(carriers_.begin() + long(k));
        }
    }
}

bool AutoNotch::collapsedOn(const Carrier &c)
{
    const double held = std::abs(c.a);
    return held < kCollapsedOwn * c.found && held < kCollapsed * std::abs(2.0 * lineAt(hz(c)) / windowSum_);
}

// A carrier's error as the picture's steady envelope reads it: over the window, with every carrier
// taken out as it was, what is left is the picture's FM signal, its envelope steady, and the
// carrier's error, the model m times rho. The envelope's power is then P - |m|^2 |rho|^2 +
// 2 Re(v conj(rho)), v the residual on the model, linear in v: rho is the regression's slope. A
// picture's own tone at the carrier's frequency moves v but not the envelope, and pulls nothing.
AutoNotch::EnvelopeReading AutoNotch::steadyEnvelope(Carrier &c)
{
    const EnvelopeSums e = envelopeSums();
    const double n = e.n, sr = e.sum[0], si = e.sum[1], sy = e.sum[4], mm = e.model;
    const double srr = e.products[0][0], sii = e.products[1][1], sri = e.products[0][1];
    const double syr = e.products[0][4], syi = e.products[1][4];
    if (n == 0 || mm <= 0) return {};
    // (the regression on the centred sums)
    const double cr = srr - sr * sr / n, ci = sii - si * si / n, cri = sri - sr * si / n;
    const double yr = syr - sy * sr / n, yi = syi - sy * si / n;
    const double P = sy / n, M = mm / n;
    const double lam = kEnvelopeRidge * n * M * P;
    const double a11 = 4 * cr + lam, a22 = 4 * ci + lam, a12 = 4 * cri;
    const double det = a11 * a22 - a12 * a12;
    if (det <= 0) return {};
    const double b1 = 2 * yr, b2 = 2 * yi;
    const double rhoR = (a22 * b1 - a12 * b2) / det, rhoI = (a11 * b2 - a12 * b1) / det;
    cdouble rho(rhoR, rhoI);
    if (std::abs(rho) > kEnvelopeMost) rho *= kEnvelopeMost / std::abs(rho);
    // (a weak carrier's slope is read as much off the picture's tones about it as off its own
    // error: read so, it cost photos and cards with a steady carrier 20 dB under up to 1.2 dB)
    const cdouble slope = isWeak(c) ? 0.0 : envelopeSlope(e, lam);
    const double g = std::min(1.0, kEnvelopeStrong * P / M);
    c.a *= 1.0 + g * kEnvelopeStep * rho;
    const double phase = std::arg(1.0 + rho);
    c.turn += g * kEnvelopeTurn * phase / hop_;
    // (a carrier whose frequency moves holds the reading's phase to one side for seconds, where a
    // held one's scatters about nought: past kMovingRad, the excess turns the loop and its drift)
    c.envelopePhase += kMovingStep * (phase - c.envelopePhase);
    const double over = std::copysign(std::max(0.0, std::fabs(c.envelopePhase) - kMovingRad), c.envelopePhase);
    const double strong = g * g * g;
    c.turn += strong * kMovingTurn * over / hop_;
    c.drift += strong * kMovingDrift * over / (double(hop_) * hop_);
    return {rho, slope};
}

AutoNotch::EnvelopeSums AutoNotch::envelopeSums() const
{
    const int len = n_ / 2 / kSegments;
    const auto [i0, i1] = envelopeRead();
    const double mid = 0.5 * (i0 + i1 - 1);
    EnvelopeSums e;
    for (int i = i0; i < i1; ++i) {
        const double mr = modelRe_[size_t(i)], mi = modelIm_[size_t(i)];
        const double rr = testRe_[i] - mr, ri = testIm_[i] - mi;
        // v = r conj(m)
        const double vr = rr * mr + ri * mi, vi = ri * mr - rr * mi, x = (i - mid) / len;
        const double u[5] = {vr, vi, x * vr, x * vi, rr * rr + ri * ri};
        for (int a = 0; a < 5; ++a) {
            e.sum[a] += u[a];
            for (int b = a; b < 5; ++b) e.products[a][b] += u[a] * u[b];
        }
        e.n += 1;
        e.model += mr * mr + mi * mi;
    }
    return e;
}

// The same regression with the reading let change along the stretches read, rho + x slope (x in
// stretches from their middle): a carrier whose frequency moves runs off the loop's phase within
// them, and one reading for all leaves it standing off at either end. Only the slope is kept: the
// reading itself is steadyEnvelope()'s, as the loop and the tests have it.
cdouble AutoNotch::envelopeSlope(const EnvelopeSums &e, double ridge) const
{
    const double n = e.n;
    const auto &sum = e.sum;
    const auto &products = e.products;
    // (the slope held back the more, the more the envelope scatters of its own)
    const double meanY = sum[4] / n;
    const double scatter = meanY > 0 ? std::max(0.0, products[4][4] / n - meanY * meanY) / (meanY * meanY) : 0.0;
    const double ridgeSlope = ridge * (kEnvelopeRidge + kSlopeScatter * scatter) / kEnvelopeRidge;
    // (centred, as steadyEnvelope's, and solved by elimination)
    double m[4][5];
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b)
            m[a][b] = 4 * (products[std::min(a, b)][std::max(a, b)] - sum[a] * sum[b] / n) +
                      (a != b ? 0.0 : a < 2 ? ridge : ridgeSlope);
        m[a][4] = 2 * (products[a][4] - sum[a] * sum[4] / n);
    }
    for (int k = 0; k < 4; ++k) {
        int p = k;
        for (int r = k + 1; r < 4; ++r)
            if (std::fabs(m[r][k]) > std::fabs(m[p][k])) p = r;
        if (!(std::fabs(m[p][k]) > 0)) return 0;
        std::swap(m[k], m[p]);
        for (int r = 0; r < 4; ++r)
            if (r != k)
                for (int b = 4; b >= k; --b) m[r][b] -= m[r][k] / m[k][k] * m[k][b];
    }
    cdouble slope(m[2][4] / m[2][2], m[3][4] / m[3][3]);
    // (no further at the stretches' ends than a reading may go)
    const double most = kEnvelopeMost / (0.5 * kEnvelopeStretches);
    if (std::abs(slope) > most) slope *= most / std::abs(slope);
    return slope;
}

// The envelope's reading of a carrier's error over the stretches it read holds there, and those
// stretches still wait: what was taken out of them is mended by it, and what has come since, as the
// reading found it. The loop follows the reading only slowly, lest a picture's tones pull it, and
// stands some tenths of a radian behind a carrier whose frequency moves (wobbling +-30 Hz, a
// Martin 1 photo lost 8.5 dB to it; mended, 1.8) and a tenth behind a steady one beside a photo.
// Behind a moving one it also runs off within the stretches read, which the reading's slope
// (envelopeSlope()) mends: over another sender's Martin 1, Scottie 1 and Scottie 2 photos with a
// carrier 10 dB under wobbling +-25 Hz about the leader's tone, the loss fell from 1.1 dB to 0.85
// on the mean, and the cells losing over 3 dB from 19 of 168 to 13. Each later reading replaces
// the mending of the samples it reads again (carriers).
void AutoNotch::amend(Carrier &c, const EnvelopeReading &reading)
{
    const auto [i0, i1] = envelopeRead();
    // (what came before it was taken this time was not taken out by the canceller: a carrier
    // taken again keeps the age it had)
    const int64_t from = std::max(c.from, count_ - n_ + 2 * int64_t(i0));
    // (the ring holds the last n_ samples, the newest, count_ - 1, just before pos_; that one is
    // not yet waiting)
    int q = int(((pos_ - (count_ - from)) % n_ + n_) % n_);
    // (each sample as the slope reads it where it stands among the stretches read, as their ends
    // read it past them; the stretches count every other sample of the window)
    const int len = n_ / 2 / kSegments;
    const double mid = 0.5 * (i0 + i1 - 1), half = 0.5 * kEnvelopeStretches;
    for (int64_t s = from; s < count_ - 1; ++s, q = q + 1 == n_ ? 0 : q + 1) {
        const double x = std::clamp((0.5 * double(s - (count_ - n_)) - mid) / len, -half, half);
        const cdouble at = reading.rho + x * reading.slope;
        const cdouble more = at - cdouble(c.amended[size_t(q)]);
        waiting_[size_t(s % late_)] -= float(std::real(cdouble(c.taken[size_t(q)]) * more));
        c.amended[size_t(q)] = std::complex<float>(at);
    }
}

// How far the carrier's line in the window stands off the loop's frequency over the window.
void AutoNotch::measureOffset(Carrier &c)
{
    const double binHz = rate_ / n_;
    const int b0 = std::clamp(int(std::lround(hz(c) / binHz)), 3, n_ / 2 - 3);
    int b = b0;
    for (int j = b0 - 1; j <= b0 + 1; ++j)
        if (power_[size_t(j)] > power_[size_t(b)]) b = j;
    const double l = std::log(power_[size_t(b - 1)] + 1e-30), m = std::log(power_[size_t(b)] + 1e-30),
                 r = std::log(power_[size_t(b + 1)] + 1e-30);
    const double den = l - 2 * m + r;
    const double d = den < 0 ? std::clamp(0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
    const size_t most = size_t(std::ceil(double(n_) / hop_));
    c.hops.push_back(hz(c));
    if (c.hops.size() > most) c.hops.erase(c.hops.begin());
    double mean = 0;
    for (double v : c.hops) mean += v / double(c.hops.size());
    const double line = 2 * std::sqrt(double(power_[size_t(b)])) / windowSum_, own = std::abs(c.a);
    const bool ownLine = !isWeak(c) || (line <= kWeakOwnLine * own && line * kWeakOwnLine >= own);
    const double o = ownLine ? (b + d) * binHz - mean : 0.0;
    c.off += kOffStep * (o - c.off);
    c.offSquare += kOffStep * (o * o - c.offSquare);
}

void AutoNotch::take(const std::vector<Candidate> &found)
{
    std::vector<Track> next;
    std::erase_if(lost_, [&](const Lost &l) { return double(count_ - l.at) > kRememberSeconds * rate_; });
    for (const Candidate &c : found) {
        const Lost *was = lostNear(c.hz);
        Track t{c.hz, count_, 0, true, true};
        for (const Track &old : tracks_)
            if (std::fabs(old.hz - c.hz) <= kTrackHz) {
                t = old;
                t.hz = c.hz;
                break;
            }
        // (a tone that holds one phase all through the window, with no picture going, counts its
        // passes from there: the passes while it began within the window held no phase)
        if (!t.quick && c.held && !picture_) {
            t.passes = 0;
            t.quick = true;
        }
        // (a tone alone near black or the leader's tone may be a picture's stretch or a header;
        // one with an FM signal beside it all along, beating with it, is none)
        bool nearPictureTone = false;
        for (double hz : kPictureTonesHz) nearPictureTone = nearPictureTone || std::fabs(c.hz - hz) < kBandHz;
        // (nor is one near black that stood alone and steady until an FM signal came beside it: a
        // picture holds one tone at a time. Its passes count from there, as if the signal had
        // been beside it all along: a carrier as strong as the picture at 1580 Hz, alone 0.6 s
        // before the header, was otherwise taken only after it, and no picture was found. Not so
        // near the leader's tone: that signal is the header's leader itself, and a young carrier
        // taken through it was pulled by it (a PD120 photo's carrier 10 dB under at 1980 Hz cost
        // it 2.2 dB))
        if (!t.beside && c.beside && t.quick && t.passes > 0 && std::fabs(c.hz - kBlackHz) < kBandHz) {
            t.passes = 0;
            t.beside = true;
        }
        ++t.passes;
        t.quick = t.quick && (c.beside || ((c.steady || c.held) && !picture_));
        t.beside = t.beside && c.beside;
        const double stood = double(count_ - t.since + n_) / rate_;
        const bool quickly = (!nearPictureTone || t.beside) && t.quick && t.passes >= kQuickPasses;
        const bool take = quickly || stood >= kLoneSeconds || (was && t.passes >= kQuickPasses);
        if (take && int(carriers_.size()) < kMostCarriers) {
            // (taken quickly, it stood through every stretch its first pass's window tested, the
            // first not; a tone taken only once it has stood long may be the picture's own, and is
            // not taken out of what was passed in before, nor is a carrier found with no picture
            // going: what waits may hold a header, whose leader stands on the carrier's tones)
            lock(c, was);
            if (quickly && picture_) takeBack(c.hz, std::max(t.since - n_ + n_ / kSegments / 2, was ? was->at : int64_t(0)));
            if (was) lost_.erase(lost_.begin() + (was - lost_.data()));
        } else
            next.push_back(t);
    }
    tracks_ = std::move(next);
}

void AutoNotch::lock(const Candidate &c, const Lost *was)
{
    Carrier k;
    k.hz = c.hz;
    k.step = std::polar(1.0, 2 * kPi * c.hz / rate_);
    k.a = c.a; // (read at the window's last sample, the one about to be cancelled)
    k.found = std::abs(c.a);
    k.since = count_;
    k.from = count_ - 1;
    // (before it was taken, as if it had stood as it was found all through the window)
    k.taken.resize(size_t(2 * n_));
    k.amended.assign(size_t(n_), 0.0f);
    const cdouble back = std::polar(1.0, -2 * kPi * c.hz / rate_);
    cdouble v = c.a;
    for (int j = n_ - 1, q = pos_ == 0 ? n_ - 1 : pos_ - 1; j >= 0; --j, q = q == 0 ? n_ - 1 : q - 1) {
        if ((j & 63) == 0) v = c.a * std::polar(1.0, -2 * kPi * c.hz / rate_ * (n_ - 1 - j));
        k.taken[size_t(q)] = k.taken[size_t(q + n_)] = std::complex<float>(v);
        v *= back;
    }
    if (was && was->loopFloor <= loopLeast_ * 1.01) {
        // (taken again with the age, the drift and the loop's width it had)
        k.since = was->since;
        k.drift = was->drift;
        k.loopFloor = was->loopFloor;
    }
    settle(k);
    carriers_.push_back(k);
}

// What was passed in since a carrier just taken began, and still waits, is passed on without it.
// Read over that stretch, a steady carrier's frequency is known far closer than the window read it
// (the window's phase is its middle's, and the stretch reaches twice as far back), and with it its
// phase and amplitude; and where it began, within a hop of where the window's passes put it.
void AutoNotch::takeBack(double hz, int64_t from)
{
    const int64_t now = count_ - 1, oldest = std::max<int64_t>(0, count_ - late_);
    from = std::max(from, oldest);
    if (now - from < kBlock) return;
    auto y = [&](int64_t j) { return double(waiting_[size_t(j % late_)]); };
    // (its reading over [a, now) at f, its phase at now: sum y(j) e^(-i w (j - now)))
    auto reading = [&](double f, int64_t a) {
        const double w = 2 * kPi * f / rate_;
        const cdouble back = std::polar(1.0, -w);
        cdouble sum = 0, v = 1;
        for (int64_t j = now - 1, d = 1; j >= a; --j, ++d) {
            v = (d & 63) == 0 ? std::polar(1.0, -w * double(d)) : v * back;
            sum += y(j) * std::conj(v);
        }
        return sum;
    };
    double best = -1, f = hz;
    for (int k = -kBackSteps; k <= kBackSteps; ++k)
        if (const double p = std::norm(reading(hz + k * kBackStepHz, from)); p > best) {
            best = p;
            f = hz + k * kBackStepHz;
        }
    const double l = std::norm(reading(f - kBackStepHz, from)), r = std::norm(reading(f + kBackStepHz, from));
    const double den = l - 2 * best + r;
    if (den < 0) f += std::clamp(0.5 * (l - r) / den, -0.5, 0.5) * kBackStepHz;
    const double w = 2 * kPi * f / rate_;
    cdouble a = 2.0 * reading(f, from) / double(now - from);
    // where it began: where taking it out begins to lower what is left (least squares)
    const int stretch = n_ / kSegments;
    const int64_t lo = std::max(oldest, from - hop_ - stretch), hi = std::min(now, from + stretch);
    int64_t begin = hi;
    double g = 0, least = 0;
    for (int64_t j = hi - 1; j >= lo; --j) {
        const double m = std::real(a * std::polar(1.0, w * double(j - now)));
        g += m * m - 2 * y(j) * m;
        if (g < least) {
            least = g;
            begin = j;
        }
    }
    if (now - begin < kBlock) return;
    a = 2.0 * reading(f, begin) / double(now - begin);
    const cdouble back = std::polar(1.0, -w);
    cdouble u = a;
    for (int64_t j = now - 1, d = 1; j >= begin; --j, ++d) {
        u = (d & 63) == 0 ? a * std::polar(1.0, -w * double(d)) : u * back;
        waiting_[size_t(j % late_)] -= float(u.real());
    }
}

} // namespace vareror::core::dsp
