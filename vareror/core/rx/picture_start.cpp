// Where pictures start: the headers heard (a doubtful one held until its syncs are found), the
// start of a picture forced without one (Force RX's phase search, a recording's first line), and
// each picture's reading set up for the SNR measured on its leader.
#include "rx_machine.h"

#include "dsp_fft.h"
#include "modes.h"
#include "tone_levels.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vareror::core {

using namespace rx;

namespace {
// The filter across lines follows the noise it measures on the picture, and that measure never
// quite vanishes (some of it is texture): its share also falls with the noise's amplitude as read
// on the leader, except where lines alternate against their neighbours (the band's mirror in a
// clean decode's finest gratings: PictureComposer::alternationGate), where it works whole.
constexpr double kFadeFromSnrDb = 35; // dB: the share falls from here with the noise's amplitude (noise)
constexpr double kFilteredSnrDb = 70; // dB: 2 % left here, none above; the broad band read below (noise)
// Pixels of 0.5 ms and less (going over to 0.6 ms) carry an error turning with the carrier's phase, which
// the filter averages out: their share falls as the noise's root, no further than at 55 dB (modes, noise).
constexpr double kShortPixelMs = 0.5, kLongPixelMs = 0.6, kShareFloorSnrDb = 55;

// The filter's share across lines for the leader's SNR and the shortest pixel (ms).
double filterShare(double snrDb, double pixelMs)
{
    const double faded = snrDb < kFilteredSnrDb ? std::min(1.0, std::pow(10.0, -(snrDb - kFadeFromSnrDb) / 20)) : 0.0;
    const double kept = std::min(1.0, std::pow(10.0, -(std::min(snrDb, kShareFloorSnrDb) - kFadeFromSnrDb) / 40));
    const double shortness = std::clamp((kLongPixelMs - pixelMs) / (kLongPixelMs - kShortPixelMs), 0.0, 1.0);
    return shortness * kept + (1 - shortness) * faded;
}
// dB either side of kWeakSnrDb over which one-pixel detail comes in: a 3 dB leader reads 1.9-4.2 by seed (spread).
constexpr double kFineOverDb = 2;
// dB below which a fit is noisy, and a redraw waits for a 0.25 ms move, not 0.08 (the filter's old limit).
constexpr double kNoisyFitSnrDb = 33;
// dB: the tuning's drift is followed from here up: further down, too few syncs read true to
// tell a drift from the header's tuning, and a follower that wandered would cost the pictures
// that do not drift (drift; noise; weak).
constexpr double kFollowTuningSnrDb = 8;
// dB: the median and column means against clicks are whole below 28, and fade with the picture's noise only
// from 33: clicks hardly move that measure, but they do the leader's (conditions: clicks).
constexpr double kClicksSnrDb = 28, kNoClicksSnrDb = 33;
// dB: the colour filter weighs readings by the area's colour below 12, and follows the colour's noise from 15:
// clicks leave the leader at 0-10 dB, where plain noise needs that weighing anyway (conditions: clicks).
constexpr double kColourClicksSnrDb = 12, kColourNoClicksSnrDb = 15;
// ms: colour-difference modes with shorter pixels read luminance through the broad band too (noise).
constexpr double kBroadReadPixelMs = 0.4;
// ms after a doubtful header whose syncs (2 to 4 periods) must be found for it to hold (crashes).
constexpr double kConfirmMs = 1200;
int confirmPeriods(const ModeInfo &m) { return std::clamp(int(kConfirmMs / m.periodMs), 2, 4); }
// Below 0 dB, the mean score those syncs found by their tone must reach (a found one reads 1 and more,
// noise's best in a window under 0.5) (weak table).
constexpr double kWeakConfirmScore = 1.0;
// A weak header (VisEvent::weak) holds once its line train, over kWeakConfirmMs (8 to 24 periods),
// scores 1 + kWeakTrainSigmas / sqrt(periods) in SyncTracker::foldedToneScore, within
// kWeakConfirmWindowMs of where the header puts it. Over 4 s (4.5 deviations asked) Martin's 4.9 ms pulses at -6 dB read 2.3 to
// 3.8 where noise alone read up to 3.2 (PD90, 6 periods): one in eight such headers was lost, and a
// header followed by noise now and then took it for its train. Over twice the periods the pulses read
// 2.6 and more, noise at most 2.7 (PD90; 1 + 5.8 / sqrt(periods)) over 200 draws (weak table).
constexpr double kWeakConfirmMs = 8000, kWeakTrainSigmas = 6, kWeakConfirmWindowMs = 10;
// The clocks a weak header's train is looked for at: a sender's sound card 0.5 % off is as
// weak a picture's as a true one's (a clean-read Martin 1 header at -3 dB, held as weak, lost
// its picture at the folds' usual 0.3 %).
constexpr double kWeakTrainClockRange = 0.006;
int weakConfirmPeriods(const ModeInfo &m) { return std::clamp(int(std::ceil(kWeakConfirmMs / m.periodMs)), 8, 24); }
// A forced picture's periods whose pulse reads under this (against noise's share: noise reads about 1, a
// pulse at -6 dB 3 and more) before its train are not yet its (weak table).
constexpr double kToneStartRatio = 2;
// Such a train, looked for over a whole period (not near where a header puts it), needs this many of
// noise's deviations over noise's reading (weak table).
constexpr double kForcedTrainSigmas = 5.5;
// ms either side of where the folded train puts it that a forced picture's first sync is looked for (forced).
constexpr double kFirstLineWindowMs = 5;
// Share of its time at the tone a first sync with no step into it needs; noise reads under 0.2: in noise,
// where the train's syncs read less, kTrainToneShare of what they read, down to kLeastFirstSyncTone (forced).
constexpr double kFirstSyncTone = 0.7, kTrainToneShare = 0.7, kLeastFirstSyncTone = 0.3;
// Where the train reads under that, its syncs read -0.2 to 0.4 at 0 dB, a header's leader -1 (forced).
constexpr double kUnlikeSyncTone = -0.5;
// How sync-like the stretch after a first sync may read: a line's porch and picture read -1, a header's
// bits (1100 to 1300 Hz, each sync-like) 1; a recording that starts in its header took its start bit
// or a bit of its code for the first line's sync, two periods early in Robot 36 (forced).
constexpr double kAfterSyncTone = 0;
// On two paths (a copy of the signal a millisecond or a few late) some of the picture's tones
// arrive many dB weaker than the leader's, with the noise as strong (see toneLevels): the bands
// and filters follow the SNR of the weakest. The tones are read from the first sync on:
// over 1.5 s, a few periods of any mode (Martin 1: 3, Robot 36: 10) drawn twice at most;
constexpr double kToneReadMs = 1500;
// in bins of 100 Hz: a -3 dB echo 1 ms late passes tones 50 Hz off its notch 8 dB weak;
constexpr double kToneBinHz = 100;
// where the tone holds 1 ms either side (the decision band spreads a step over its 3 ms);
constexpr double kToneSteadyMs = 1;
// a bin counting once it holds 1 % of the steady samples read.
constexpr double kToneLeastShare = 0.01;
// ms past a forced picture's start found on its syncs within which a header of its mode, whose
// code that start may lie in, is read: a start taken in the first leader is some 610 ms before
// the start bit, and the header is read some 710-760 ms after that (weak table).
constexpr double kHeaderHeardMs = 1500;
// A steady carrier in the picture band is read on the line syncs of the picture's first 3 s (Martin 1:
// 6 periods, Robot 36: 20), over the middle of each pulse (its ends carry the band's reach of the tones
// beside it); it is taken out from kCarrierLeastShare of the band's power up (-25 dB: at -20, a carrier
// just under it still pulled every pixel, and cost another sender's cards 9-13 dB) (carriers).
constexpr double kCarrierReadMs = 3000, kCarrierPulseShare = 0.6, kCarrierLeastShare = 0.003;
constexpr int kCarrierPasses = 2;
// A carrier's line stands kCarrierLineOver over the median of the spectrum about it (a carrier 20 dB
// under stands only some 15-20 dB over PD90's test card there), within kCarrierWithinHz of where the
// syncs read it, and holds kCarrierLineShare of the power they read (less between two bins, and
// where the picture's own tones at its frequency cancel a part of it). What is left of the pulses'
// own tone pulls their reading towards it (a carrier 10 dB under 30 Hz over black was read 80 Hz
// low): the line is sought kCarrierPullHz further on the other side.
constexpr double kCarrierSearchHz = 60, kCarrierWithinHz = 50, kCarrierLineOver = 30, kCarrierRetuneHz = 30;
constexpr double kCarrierPullHz = 100, kCarrierAlone = 0.8, kCarrierLineShare = 0.35, kCarrierFromSnrDb = kCleanSnrDb;
// Of those lines the carrier is the one that the pulses see holding its frequency (turning by no
// more than kCarrierSteadyHz from pulse to pulse: one 100-150 Hz from the syncs' tone, fitted
// beside it over Robot 36's short pulses, reads a wander of 0.2-0.25) and whose amplitude and
// phase over the whole stretch agree with the pulses' (off by less than kCarrierAgree of it): a
// line of the picture's own tones that lies a whole number of cycles a period off the carrier
// passes the first, and seldom the second. Where the picture's tones at the carrier's frequency
// add to its line, the line agrees less (0.7 where the line held twice the carrier's power): of
// the lines that pass, the one nearest the syncs' reading (each kCarrierNearHz counting as a
// whole mismatch) is taken.
constexpr double kCarrierSteadyHz = 0.3, kCarrierAgree = 1, kCarrierNearHz = 30;
// A carrier under kCarrierUnderShare of the pulses' power (6 dB under the picture) is sought with
// the picture's own tone taken out of the stretch (takeOutPictureTone); a stronger one stands
// clear of the picture's lines as it is.
constexpr double kCarrierUnderShare = 0.25;
// Hz: see readCarrierWhenDue (a carrier 7 dB under PD90's card at 1770 Hz pulled the header's
// tuning 17 Hz, the pulses' own reading beside the carrier fitted there 110 Hz; one 10 dB under
// Martin 1's photo at 1800 Hz, 8 Hz and 1).
constexpr double kPulseToneHoldsHz = 30, kPulseToneSearchHz = 60;
constexpr int kRetunePasses = 2; // (see tuningBesideCarrier)
// Hz: a carrier the automatic notch holds pulled the header's reading of the tuning (one 60 Hz
// under the leader's tone, 10 dB under the signal, by 3-5 Hz; one on it by a few tenths, which
// cost photos 0.2-0.4 dB; one as strong as the signal 80 Hz under it by 40 Hz: the syncs' reading
// is taken up to half of kNotchPullHz from the header's; one 10 dB under at 1575 Hz, still in the
// leader, by 2.7 Hz), and what the notch left of it lowered the SNR read there (to 31 dB, where a
// test card's thin lines were taken for clicks; that one's to 23, and a Martin 1 card lost
// 7.7 dB): the picture's own reading is taken where it stands kNotchSnrOverDb higher (carriers).
constexpr double kNotchPullHz = 150, kNotchSnrOverDb = 3;
// Channels that pass every tone alike read their weakest up to 1.9 dB low (noise, spread tables).
constexpr double kToneSpreadDb = 3;
// Under 15 dB noise moves samples between bins: flat channels read down to -6 dB (noise table).
constexpr double kToneFromSnrDb = 15;
// A picture forced without a header has its SNR read on its own first periods, from the moments of its
// band's envelope (an FM signal's is steady, noise's is not) in blocks of some 50 ms: blocks reading over
// 10 dB under the blocks' median (a click) are left out. A clean picture's own edges read as noise too:
// the blocks' upper tenth reads above 54 dB for every clean picture (a test card in one block in four
// reads 41-45, 40 dB of white noise under 41), and such a picture is taken as clean (forced).
constexpr double kEnvelopeBlockMs = 50, kEnvelopeClickDb = 10, kEnvelopeCleanDb = 48, kEnvelopeCleanShare = 0.9;
// Blocks under a millionth of the loudest's power are silence, and a stretch needs 8 blocks with a signal.
// Noise alone reads some -15 dB over 0.5 s, now and then -6; a single block of it reads about 0 (forced).
constexpr double kEnvelopeSilent = 1e-6;
constexpr int kEnvelopeLeastBlocks = 8;
// ms, dB: a recording forced at its first line (which it starts shortly before) has its band set early, from
// the SNR read on the last 600 ms of its first second where that reads 3 dB or more (noise alone never
// does): the periods before its start is found (up to 4 s) would be drawn through the broad band, at 5 dB
// a PD90 photo 2 dB worse (forced).
constexpr double kEarlyBandMs = 1000, kEarlyReadMs = 600, kEarlyLeastDb = 3;
// Under that, noise alone reads up to about -0.3 dB through the clean picture band, a picture at 0 dB -0.9
// to 1.4: there the decision band tells them apart. In its own bandwidth noise alone reads -0.5 dB at most
// (400 draws of two noise sources), a picture at 0 dB -0.5 and more, at -1 dB mostly 0 and more. Where it reads kEarlyDecisionDb
// and the picture band kEarlyLowestDb or more, the band is set for the picture band's reading: left broad,
// a PD90 photo's first 9 rows at 0 dB were drawn from the broad band with the narrow band's noise taken out
// of them (forced, headless).
constexpr double kEarlyDecisionDb = 0, kEarlyLowestDb = -3;
// ms of a forced picture from its start found that its SNR is read on (the picture started again then, when
// its periods have come sooner) (forced).
constexpr double kForcedReadMs = 600;
// dB: where the syncs are too weak to tell, a period before the train's start whose envelope reads over
// this holds the picture's signal (noise alone reads under it, its periods some -15) (forced).
constexpr double kPresentLeastDb = -3;

// The SNR (dB in 3 kHz, 99: clean) of a steady-envelope signal over [a, b) of a band whose noise
// bandwidth is `bandwidthHz`: for a tone of power S in circular Gaussian noise of power N, the mean
// of |z|^2 is S + N and of |z|^4 S^2 + 4SN + 2N^2. None where fewer than kEnvelopeLeastBlocks blocks
// hold a signal (silence, digital or far under the rest, holds none).
// `decision`: read on the decision band instead of the picture band.
std::optional<double> envelopeSnrDb(const SignalView &s, int64_t a, int64_t b, double bandwidthHz, int64_t block,
                                    bool decision = false)
{
    struct Moments {
        double m2 = 0, m4 = 0;
        double snr() const
        {
            const double sig = std::sqrt(std::max(0.0, 2 * m2 * m2 - m4));
            return sig / std::max(1e-30, m2 - sig);
        }
    };
    std::vector<Moments> blocks;
    double loudest = 0;
    for (int64_t f = std::max(a, s.begin + 1); f + block <= std::min(b, s.end); f += block) {
        Moments m;
        for (int64_t i = f; i < f + block; ++i) {
            const double p = std::norm(decision ? s.znAt(i) : s.zAt(i));
            m.m2 += p / double(block);
            m.m4 += p * p / double(block);
        }
        blocks.push_back(m);
        loudest = std::max(loudest, m.m2);
    }
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [&](const Moments &m) { return m.m2 <= kEnvelopeSilent * loudest; }),
                 blocks.end());
    if (int(blocks.size()) < kEnvelopeLeastBlocks) return std::nullopt;
    std::vector<double> snrs;
    for (const Moments &m : blocks) snrs.push_back(m.snr());
    std::sort(snrs.begin(), snrs.end());
    auto dB = [&](double v) { return 10 * std::log10(std::max(1e-30, v) * bandwidthHz / 3000); };
    if (dB(snrs[size_t(kEnvelopeCleanShare * double(snrs.size() - 1))]) >= kEnvelopeCleanDb) return 99.0;
    const double least = snrs[snrs.size() / 2] * std::pow(10.0, -kEnvelopeClickDb / 10);
    Moments sum;
    int n = 0;
    for (const Moments &m : blocks)
        if (m.snr() >= least) {
            sum.m2 += m.m2;
            sum.m4 += m.m4;
            ++n;
        }
    sum.m2 /= n;
    sum.m4 /= n;
    return std::min(99.0, dB(sum.snr()));
}

// What the line sync pulses leave beside their own tone, read over their middles [a, b).
struct PulseReading {
    std::complex<double> carrier = 0;       // the carrier's lag-1 vector, per unit of the pulses' power
    double power = 0, leftShare = 0, count = 0; // the pulses' power, the share of it left, samples read
    bool apart = true;                      // every pulse's tone told apart from the carrier's
    std::complex<double> syncProduct = 0;   // the pulses' lag-1 products with the carrier taken out
    std::vector<std::pair<double, std::complex<double>>> onPulses; // the carrier fitted on each (where, what)
};

// The pulses' own tone (rad/sample), sought within withinHz of ws (1 Hz apart, the peak between
// those placed by a parabola): where their summed spectra peak.
double pulsesOwnTone(const SignalView &s, const std::vector<std::pair<int64_t, int64_t>> &pulses, double ws, double withinHz,
                     double rateHz)
{
    const double step = 2 * std::numbers::pi / rateHz; // 1 Hz
    const int half = int(withinHz);
    std::vector<double> power(size_t(2 * half + 1), 0.0);
    std::vector<std::complex<double>> z;
    for (const auto &[a, b] : pulses) {
        z.clear();
        for (int64_t i = a; i < b; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (double(i - a) + 0.5) / double(b - a)); // Hann
            z.push_back(w * std::complex<double>(s.zAt(i)));
        }
        for (int k = -half; k <= half; ++k) {
            std::complex<double> sum = 0;
            for (size_t j = 0; j < z.size(); ++j) sum += z[j] * std::polar(1.0, -(ws + k * step) * double(a + int64_t(j)));
            power[size_t(k + half)] += std::norm(sum);
        }
    }
    const size_t top = size_t(std::max_element(power.begin(), power.end()) - power.begin());
    if (top == 0 || top + 1 == power.size()) return ws;
    const double l = power[top - 1], m = power[top], r = power[top + 1], den = l - 2 * m + r;
    return ws + (double(top) - half + (den < 0 ? 0.5 * (l - r) / den : 0.0)) * step;
}

// Each pulse's own tone (at ws rad/sample) fitted and taken out, what is left of it holds the
// carrier (and the noise): its lag-1 products, summed over every pulse, are the carrier's
// vector. With wc > 0 the two tones are fitted together, each at its frequency as read beside
// the other: fitted alone, or at the tone the header put it, the pulse's tone leaves a part of
// itself and takes a part of the carrier, whose lag-1 products pull the carrier's reading
// towards the sync's tone (1750 Hz read 40 Hz low). `noiseLag1`: the noise's own lag-1 share.
PulseReading readPulses(const SignalView &s, const std::vector<std::pair<int64_t, int64_t>> &pulses, double ws, double wc,
                        std::complex<double> noiseLag1)
{
    PulseReading r;
    std::vector<std::complex<double>> z, zs;
    std::complex<double> product = 0;
    double left = 0;
    for (const auto &[a, b] : pulses) {
        const double n = double(b - a);
        z.resize(size_t(b - a));
        zs.resize(size_t(b - a));
        std::complex<double> y0 = 0, y1 = 0, g = 0;
        for (int64_t i = a; i < b; ++i) {
            const std::complex<double> v(s.zAt(i)), e0 = std::polar(1.0, -ws * double(i));
            z[size_t(i - a)] = zs[size_t(i - a)] = v;
            r.power += std::norm(v);
            r.count += 1;
            y0 += v * e0;
            if (wc > 0) {
                const std::complex<double> e1 = std::polar(1.0, -wc * double(i));
                y1 += v * e1;
                g += e0 * std::conj(e1);
            }
        }
        // the pulse's tone T and the carrier's B: n T + g B = y0, conj(g) T + n B = y1
        const bool both = wc > 0 && std::abs(g) < 0.8 * n;
        r.apart = r.apart && (wc <= 0 || both);
        if (both) r.onPulses.emplace_back(0.5 * double(a + b), (n * y1 - std::conj(g) * y0) / (n * n - std::norm(g)));
        const double det = n * n - std::norm(g);
        const std::complex<double> tone = both ? (n * y0 - g * y1) / det : y0 / n;
        const std::complex<double> other = both ? (n * y1 - std::conj(g) * y0) / det : 0.0;
        for (int64_t i = a; i < b; ++i) {
            z[size_t(i - a)] -= tone * std::polar(1.0, ws * double(i));
            zs[size_t(i - a)] -= other * std::polar(1.0, wc * double(i));
        }
        for (size_t i = 1; i < z.size(); ++i) {
            product += z[i] * std::conj(z[i - 1]);
            r.syncProduct += zs[i] * std::conj(zs[i - 1]);
            left += std::norm(z[i]);
        }
    }
    r.leftShare = r.power > 0 ? left / r.power : 0;
    // (the noise's own lag-1 share, see startPicture, is the decoder's already)
    r.carrier = r.power > 0 ? product / r.power - noiseLag1 * (left / r.power) : std::complex<double>(0);
    return r;
}

// The lines in the spectrum of a stretch of the band z, about `hz` (see kCarrierPullHz), that could be
// a carrier's: each where it is (Hz) and its log power, standing kCarrierLineOver over the
// median of the bins there and holding at least `leastPeak` (log).
struct CarrierLine {
    double foundHz = 0, peak = 0;
};

std::vector<CarrierLine> carrierLines(const std::vector<cfloat> &z, double hz, double syncHz, double leastPeak,
                                      double rateHz)
{
    const int n = int(z.size());
    fftwf_complex *buf = fftwf_alloc_complex(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
        const cfloat v = z[size_t(i)];
        buf[i][0] = float(v.real() * w);
        buf[i][1] = float(v.imag() * w);
    }
    fftwf_execute_dft(dsp::complexForwardPlan(n), buf, buf);
    const double binHz = rateHz / n;
    auto at = [&](int k) {
        const int j = (k % n + n) % n;
        return std::log(double(buf[j][0]) * buf[j][0] + double(buf[j][1]) * buf[j][1] + 1e-30);
    };
    // (the pulses' own tone pulls the reading towards it: the line is sought further on the other side)
    const double low = hz - (hz < syncHz ? kCarrierPullHz : 0), high = hz + (hz > syncHz ? kCarrierPullHz : 0);
    const int from = int((low - kCarrierSearchHz) / binHz), to = int((high + kCarrierSearchHz) / binHz);
    std::vector<double> around;
    for (int k = from; k <= to; ++k) around.push_back(at(k));
    std::nth_element(around.begin(), around.begin() + long(around.size() / 2), around.end());
    const double least = std::max(leastPeak, around[around.size() / 2] + std::log(kCarrierLineOver));
    std::vector<CarrierLine> lines;
    for (int k = from + 1; k < to; ++k) {
        const double l = at(k - 1), mid = at(k), r = at(k + 1), den = l - 2 * mid + r;
        if (mid < least || mid <= l || mid < r) continue;
        const double foundHz = (k + (den < 0 ? 0.5 * (l - r) / den : 0.0)) * binHz;
        if (foundHz >= low - kCarrierWithinHz && foundHz <= high + kCarrierWithinHz)
            lines.push_back({foundHz, mid});
    }
    fftwf_free(buf);
    return lines;
}

// A steady tone's amplitude and phase at wc rad/sample over the n samples z from working sample a
// (Hann-weighted), as the coefficient of exp(j wc i) at sample i.
std::complex<double> lineAt(const std::vector<cfloat> &z, int64_t a, double wc)
{
    const int n = int(z.size());
    // (the tone and the window's cosine turned on sample by sample: a double's rounding over
    // n steps stays far under what is read here)
    std::complex<double> sum = 0, e = std::polar(1.0, -wc * double(a)), window = 1;
    const std::complex<double> step = std::polar(1.0, -wc), windowStep = std::polar(1.0, 2 * std::numbers::pi / n);
    for (int i = 0; i < n; ++i) {
        sum += (0.5 - 0.5 * window.real()) * std::complex<double>(z[size_t(i)]) * e;
        e *= step;
        window *= windowStep;
    }
    return sum / (0.5 * double(n));
}

// How far the carrier fitted on each pulse wanders from its frequency: the most its phase turns
// from pulse to pulse, in Hz. (A line some multiple of the period's rate off the carrier turns by
// whole cycles, and reads as a small wander too: see kCarrierAgree.)
double carrierWanderHz(const std::vector<std::pair<double, std::complex<double>>> &onPulses, double rateHz)
{
    double most = 0;
    for (size_t i = 1; i < onPulses.size(); ++i) {
        const double dt = (onPulses[i].first - onPulses[i - 1].first) / rateHz;
        if (dt > 0) most = std::max(most, std::fabs(std::arg(onPulses[i].second / onPulses[i - 1].second)) / (2 * std::numbers::pi * dt));
    }
    return most;
}

// The tuning the pulses' own tone gives (their products with the carrier beside them taken out),
// where it lies within `withinHz` of `offset`; `offset` where it does not, or gives none.
double tuningOnPulses(const PulseReading &r, double syncHz, double offset, double withinHz, double rateHz)
{
    if (std::abs(r.syncProduct) <= 0) return offset;
    const double read = std::arg(r.syncProduct) * rateHz / (2 * std::numbers::pi) - syncHz;
    return std::fabs(read - offset) < withinHz ? read : offset;
}

// The tuning read on the pulses (see tuningOnPulses) from `first`, their tone fitted beside the
// carrier at wc where `offset` placed it, and read again about each reading kRetunePasses times:
// a tone fitted off its frequency leaves a part of itself in the carrier's fit, and that part
// pulls the reading (Martin 1, a carrier 7 dB under at 1770 Hz: the header 17 Hz off, read 2 Hz
// off, then 0.4 and 0.2).
double tuningBesideCarrier(const SignalView &s, const std::vector<std::pair<int64_t, int64_t>> &pulses, const PulseReading &first,
                           double syncHz, double offset, double wc, std::complex<double> noiseLag1, double rateHz)
{
    offset = tuningOnPulses(first, syncHz, offset, kCarrierRetuneHz, rateHz);
    for (int pass = 0; pass < kRetunePasses; ++pass) {
        const PulseReading again = readPulses(s, pulses, 2 * std::numbers::pi * (syncHz + offset) / rateHz, wc, noiseLag1);
        if (again.apart) offset = tuningOnPulses(again, syncHz, offset, kCarrierRetuneHz, rateHz);
    }
    return offset;
}

} // namespace

void RxMachine::onVis(const VisEvent &e)
{
    visSnrDb = e.snrDb;
    visBreakToLeader = breakToLeader(e);
    visLeaderLevel = rx::SignalPresence::levelOver(kept.view(), int64_t(e.headerStart) + ms(10),
                                                   int64_t(e.headerStart + (kVisLeaderMs - 10) * rate.perMs));
    lastOffset = e.leaderHz - kLeaderHz;
    const double offset = opts.afc ? e.leaderHz - kLeaderHz : 0.0;
    if (active()) {
        // A header heard while a picture forced without one runs names the mode being sent.
        if (current.forced && current.headerMode < 0) current.headerMode = e.mode;
        // A recording decoded in a forced mode starts where a header of that mode says: what
        // the forced picture drew before it is the pause and the header, or (when it found
        // its syncs well before) a transmission of its own, which the header ends.
        if (current.forced && current.atFirstLine && e.mode == current.mode && !current.ending) {
            if (state == State::Picture && current.next > 0 && sync.periodPos(0) < e.headerStart) endPicture(e.headerStart);
            startPicture(e.mode, e.firstSync, false, offset, e.headerEnd);
            return;
        }
        if (!opts.autoRestart) return;
        // A repeated header right at the start of the same picture re-anchors it.
        if (!e.narrow && current.mode == e.mode && current.next == 0 && !current.forced && !current.ending) {
            const unsigned keepEvents = events;
            startPicture(e.mode, e.firstSync, false, offset, e.headerEnd);
            events = keepEvents;
            return;
        }
        endPicture(e.headerStart);
    }
    startPicture(e.mode, e.firstSync, false, offset, e.headerEnd);
}

bool RxMachine::headerMayStillCome() const
{
    return active() && state == State::Picture && current.forced && current.atFirstLine && !current.ending &&
           current.headerMode < 0 && double(kept.fAvail()) < current.foundStart + ms(kHeaderHeardMs);
}

bool RxMachine::headerMovesStart(const VisEvent &e) const
{
    // (a clean header is heard during a picture as well, and counts as it did there; a weak or
    // doubtful one is heard only by the rules outside a picture)
    if (!e.weak && !e.doubtful) return true;
    if (std::find(e.modes.begin(), e.modes.end(), current.mode) == e.modes.end()) return false;
    const double first = e.firstSync + (current.m->syncStartMs(0) - modeInfo(e.mode).syncStartMs(0)) * rate.perMs;
    return std::fabs(first - sync.periodPos(0)) > ms(kFirstLineWindowMs);
}

void RxMachine::confirmHeld()
{
    if (!heldVis) return;
    // (a picture forced to start at its first line takes a header of its own mode)
    const bool forcedOwn = active() && current.forced && current.atFirstLine && !current.ending &&
                           std::find(heldVis->modes.begin(), heldVis->modes.end(), current.mode) !=
                                                      heldVis->modes.end();
    if (active() && !forcedOwn) {
        heldVis.reset();
        return;
    }
    if (forcedOwn) {
        heldVis->modes = {current.mode};
        heldVis->weak = true; // (confirmed by its train, whatever its SNR)
    }
    const VisEvent e = *heldVis;
    if (e.weak || e.snrDb < 0) {
        // A weak header (or a doubtful one below 0 dB, where each sync on its own is as often
        // missed as found) holds once its mode's line train is found where it puts it, over
        // several seconds (or the train of another mode its code may name).
        for (int mode : e.modes) {
            const ModeInfo &m = modeInfo(mode);
            // (the last pulse as late as the slowest clock tried puts it)
            const double last = (weakConfirmPeriods(m) + 1) * m.periodMs * (1 + kWeakTrainClockRange) + m.syncStartMs(0) +
                                kWeakConfirmWindowMs + m.syncMs + 5;
            if (m.hasSync() && !m.startFromHeader && e.headerEnd + last * rate.perMs >= double(kept.fAvail())) return; // not yet
        }
        heldVis.reset();
        for (int mode : e.modes) {
            const ModeInfo &m = modeInfo(mode);
            if (!m.hasSync() || m.startFromHeader) continue;
            const int n = weakConfirmPeriods(m);
            VisEvent confirmed = e;
            confirmed.firstSync = e.firstSync + (m.syncStartMs(0) - modeInfo(e.mode).syncStartMs(0)) * rate.perMs;
            SyncTracker probe;
            probe.start(m, rate, confirmed.firstSync, opts.afc ? e.leaderHz - kLeaderHz : 0.0, true);
            const double score = probe.foldedToneScore(kept.view(), n, kWeakConfirmWindowMs, kWeakTrainClockRange);
            if (score < 1 + kWeakTrainSigmas / std::sqrt(double(n))) continue;
            confirmed.mode = mode;
            confirmed.doubtful = false;
            onVis(confirmed);
            return;
        }
        if (!active()) front.pictureEnded();
        return;
    }
    for (int mode : e.modes) {
        const ModeInfo &m = modeInfo(mode);
        const double last = e.firstSync + (confirmPeriods(m) * m.periodMs + std::max(10.0, m.syncMs) + m.syncMs + 5) * rate.perMs;
        if (m.hasSync() && last >= double(kept.fAvail())) return; // not yet
    }
    heldVis.reset();
    for (int mode : e.modes)
        if (syncsFound(mode, e)) {
            VisEvent confirmed = e;
            confirmed.mode = mode;
            confirmed.doubtful = false;
            confirmed.firstSync = e.firstSync + (modeInfo(mode).syncStartMs(0) - modeInfo(e.mode).syncStartMs(0)) * rate.perMs;
            onVis(confirmed);
            return;
        }
}

bool RxMachine::syncsFound(int mode, const VisEvent &e)
{
    const ModeInfo &m = modeInfo(mode);
    if (!m.hasSync() || m.startFromHeader) return false;
    SyncTracker probe;
    const double firstSync = e.firstSync + (m.syncStartMs(0) - modeInfo(e.mode).syncStartMs(0)) * rate.perMs;
    probe.start(m, rate, firstSync, opts.afc ? e.leaderHz - kLeaderHz : 0.0, true);
    probe.setSnr(e.snrDb);
    const SignalView s = kept.view();
    // Below 0 dB a true pulse found by its tone reads under the mark now and then (1.8 then
    // 0.8 on a Scottie 1 header at -3 dB, whose picture was lost): there the syncs hold the
    // header when none of them reads as a miss and together they read as found ones do.
    const bool byTone = SyncTracker::findsByTone(m, e.snrDb);
    double sum = 0;
    for (int k = 1; k <= confirmPeriods(m); ++k) {
        SyncMeas sm;
        probe.measure(s, probe.trackPos(k), std::max(10.0, m.syncMs) * rate.perMs, opts.syncAccuracy, sm);
        if (!sm.found && !(byTone && sm.measured && sm.score >= SyncTracker::kMissScore && !sm.atEdge)) return false;
        sum += sm.score;
        probe.record(k, sm);
        probe.refit(true, true, false);
    }
    return !byTone || sum >= kWeakConfirmScore * confirmPeriods(m);
}

void RxMachine::startPicture(int mode, double firstSync, bool forced, double offset, double headerEnd,
                             std::optional<double> snrDb)
{
    finishWork(); // the picture before, drawn to its end
    kept.closeFile();
    const ModeInfo &m = modeInfo(mode);
    current = Picture();
    current.mode = mode;
    current.m = &m;
    current.forced = forced;
    current.headerMode = forced ? -1 : mode;
    current.headerEnd = headerEnd;
    current.drawnAt.assign(size_t(m.periods), 0.0);
    current.drawnClock.assign(size_t(m.periods), 1.0);
    current.presenceAt.assign(size_t(m.periods), -1e18);
    current.undecoded.assign(size_t(m.periods), 0);
    current.firstSync = firstSync;
    current.offset = offset;
    current.snrGiven = snrDb;
    if (!forced) {
        // (restarted from its header: the same leader)
        current.leaderSnr = visSnrDb;
        current.leaderLevel = visLeaderLevel;
    }
    current.carrierLag1 = std::exchange(nextCarrierLag1, rx::cfloat(0));
    current.retuned = std::exchange(nextRetuned, false);
    // (a notch, fixed or automatic, takes carriers out itself, and leaves on the syncs what a
    // carrier read there would take for one: its own reach of the tones beside it; beside the
    // automatic one the tuning is read again, once)
    current.carrierRead = std::abs(current.carrierLag1) > 0 || forced || !m.hasSync() || m.startFromHeader ||
                          front.settings().notchHz > 0 || (front.settings().lms >= 2 && current.retuned);
    // (a picture not cleared at its start keeps the last one's rows under its lines until it
    // draws them, and a line taken back is cleared only where it was decoded; with the RX
    // buffer in a file, every period would be read back from it at the end, where the RAM
    // buffer holds the whole picture)
    current.decodeAtEnd = !composer.drawsWhileArriving() && opts.rxBuffer == 1 && opts.autoClear && (slanting() || resyncing());
    presence.start(m.periods);
    current.searchFrom = current.searchedFrom = kept.avail();
    current.bandFrom = kept.avail();
    current.keepFrom = int64_t(std::floor(std::min(firstSync, forced ? double(kept.avail()) : firstSync) - m.leadMs * rate.perMs)) - ms(50);
    if (m.startFromHeader && !forced) current.keepFrom = int64_t(headerEnd) - ms(50);
    current.startSec = (forced ? double(kept.avail()) : firstSync - m.leadMs * rate.perMs) / rate.hz;
    sync.start(m, rate, firstSync, offset, !forced && !m.startFromHeader);
    state = forced || m.startFromHeader ? State::Header : State::Picture;
    curMode = mode;
    // The picture band, the reading of pixels and the filter across lines follow the SNR
    // measured on the VIS leader (Force RX has none: a clean signal is assumed until its first
    // periods tell, see measureForcedSnr).
    const double snr = opts.dspFilter == 0 ? 99.0 : snrDb.value_or(forced ? 99.0 : visSnrDb);
    current.tonesRead = snrDb.has_value() || forced || opts.dspFilter == 0 || !m.hasSync() || m.startFromHeader ||
                        m.syncHz != kBreakHz || visBreakToLeader <= 0 || snr < kToneFromSnrDb;
    const double filterSnr = snr - (m.narrow ? kNarrowSnrShiftDb : 0.0);
    current.noisyFit = filterSnr < kNoisyFitSnrDb;
    current.weak = snr < 0;
    const double pixelMs = setBands(m, snr, offset);
    sync.setSnr(snr);
    // Noise in the band adds its own lag-1 correlation to the pixel sums, a vector at the band's
    // centre that pulls every pixel towards mid-grey; its share of |z|^2 follows from the leader's
    // SNR and the band filter's noise bandwidth and correlation (from its taps: a short filter's
    // is well below its nominal width), and pixelHz() subtracts it.
    auto noiseLag1Of = [&](bool broad) {
        const double nb = front.noiseBandwidthHz(broad) / 3000.0 * std::pow(10.0, -snr / 10.0); // noise/signal in band
        return cfloat(front.noiseLag1(broad) * (nb / (1 + nb)));
    };
    const cfloat noiseLag1 = front.noisyBand() ? noiseLag1Of(false) : 0;
    decoder.setNoiseSmoothing(front.settings().smoothing());
    decoder.start(m, rate, m.exposedWidth, snr, offset, noiseLag1);
    // (in noise, the noise's share of the sync's power in the decision band the tone is read
    // through; the header's tuning is read on its leader, about the break, kVisBitMs * 10 +
    // kVisLeaderMs + kVisBreakMs before the header's end)
    const double nb = front.decisionNoiseBandwidthHz() / 3000.0 * std::pow(10.0, -snr / 10.0);
    tuning.start(forced ? 0.0 : (headerEnd - (10 * kVisBitMs + kVisLeaderMs + kVisBreakMs) * rate.perMs - firstSync) /
                                    (m.periodMs * rate.perMs),
                 front.noisyBand() ? nb / (1 + nb) : 0.0, m.periodMs / 1000);
    // (in noise too, from kFollowTuningSnrDb: pictures drifting 0.5-2 Hz/s at 10 dB gained up
    // to 16 dB)
    current.followTuning = opts.afc && filterSnr >= kFollowTuningSnrDb;
    if (std::abs(current.carrierLag1) > 0) {
        decoder.setCarrier(std::arg(current.carrierLag1) * rate.hz / (2 * std::numbers::pi), current.carrierLag1);
        sync.setCarrier(decoder.carrierHz());
    }
    composer.start(m, opts.dspFilter != 0, opts.autoClear,
                   float(std::clamp((snr - kWeakSnrDb + kFineOverDb) / (2 * kFineOverDb), 0.0, 1.0)),
                   opts.dspFilter != 0 ? float(filterShare(filterSnr, pixelMs)) : 0.0f,
                   float(std::clamp((kNoClicksSnrDb - filterSnr) / (kNoClicksSnrDb - kClicksSnrDb), 0.0, 1.0)),
                   float(std::clamp((kColourNoClicksSnrDb - filterSnr) / (kColourNoClicksSnrDb - kColourClicksSnrDb),
                                    0.0, 1.0)),
                   float(std::pow(10.0, -filterSnr / 10)));
    if (front.broadRead()) {
        decoder.readBroad(noiseLag1Of(true));
        composer.readBroad(rate.hz);
    }
    lastStartSec = current.startSec;
    lastSlantPpm = 0;
    events |= RxStarted;
    if (opts.rxBuffer == 2) kept.openFile(current.keepFrom);
}

double RxMachine::setBands(const ModeInfo &m, double snr, double offset)
{
    const double filterSnr = snr - (m.narrow ? kNarrowSnrShiftDb : 0.0);
    double pixelMs = 0; // the shortest scan's time per sample
    for (const auto &lay : m.layouts)
        for (const Segment &seg : lay)
            if (seg.kind == SegmentKind::Scan && seg.samples > 0 && (pixelMs == 0 || seg.lengthMs / seg.samples < pixelMs))
                pixelMs = seg.lengthMs / seg.samples;
    // (Robot 36's colour pairs keep the broad band's mirror: without it, the cleaner reading draws
    // a pair's colour further into a row where the colour changes between its two lines)
    front.setPictureBand(snr, m.narrow, offset, m.colour == ColourEncoding::Rgb, pixelMs,
                         m.colour != ColourEncoding::YccAlternating, m.syncHz == kBreakHz);
    // Fine detail the narrowed band loses comes back from a second reading through the broad
    // band, averaged down the columns where the filter across lines finds vertical structure:
    // for short luminance pixels (2-3 pixel gratings; long ones would only take on its noise)
    // and for every red, green and blue scan (FrontEnd::readBroad).
    front.readBroad(filterSnr < kFilteredSnrDb &&
                    (m.colour == ColourEncoding::Rgb ||
                     (m.colour != ColourEncoding::Grey && pixelMs < kBroadReadPixelMs)));
    return pixelMs;
}

void RxMachine::findStart()
{
    const ModeInfo &m = *current.m;
    const double fAvail = double(kept.fAvail());
    if (m.startFromHeader && !current.forced) {
        if (current.headerEnd + (kAvtWords + 2.5) * 17 * kAvtBitMs * rate.perMs >= fAvail) return;
        sync.setStart(avtPictureStart(kept.view(), rate, current.headerEnd, decoder.offsetHz(), decoder.noiseLag1()));
    } else {
        if (current.forced && current.atFirstLine && current.bandAt < 0 && fAvail >= current.startSec * rate.hz + ms(kEarlyBandMs))
            readEarlyBand();
        if (double(current.searchFrom) + ((forcedFolds() + 0.2) * m.periodMs + m.syncMs + 10 + m.leadMs) * rate.perMs >= fAvail)
            return;
        // Force RX: find the sync phase by folding the edge score over several periods.
        const double from = double(current.searchFrom) + m.leadMs * rate.perMs;
        if (m.hasSync() && current.atFirstLine) {
            if (!findFirstLine(from)) return;
        } else {
            sync.setStart(m.hasSync() ? sync.phaseSearch(kept.view(), from, forcedFolds(), opts.syncAccuracy)
                                      : double(current.searchFrom));
        }
    }
    state = State::Picture;
    if (current.forced) {
        current.snrDue = true;
        current.foundStart = sync.periodPos(0);
        measureForcedSnrWhenDue();
    }
}

void RxMachine::measureForcedSnrWhenDue()
{
    if (!current.snrDue || state != State::Picture || current.ending ||
        double(kept.fAvail()) < current.foundStart + ms(kForcedReadMs))
        return;
    current.snrDue = false;
    measureForcedSnr();
}

void RxMachine::readEarlyBand()
{
    current.bandAt = kept.avail();
    if (opts.dspFilter == 0) return;
    const int64_t a = current.bandAt - ms(kEarlyReadMs), b = kept.fAvail() - ms(20);
    const auto snr = envelopeSnrDb(kept.view(), a, b, front.noiseBandwidthHz(), ms(kEnvelopeBlockMs));
    if (!snr || *snr >= 99 || *snr < kEarlyLowestDb) return;
    if (*snr < kEarlyLeastDb) {
        // (the decision band's SNR in its own bandwidth)
        const auto own = envelopeSnrDb(kept.view(), a, b, 3000, ms(kEnvelopeBlockMs), true);
        if (!own || *own < kEarlyDecisionDb) return;
    }
    current.bandSnr = *snr;
    current.bandNoiseHz = front.noiseBandwidthHz();
    setBands(*current.m, *snr, current.offset);
}

void RxMachine::measureForcedSnr()
{
    // (the signal from the start found to what has come, a few periods from a second on, as far
    // as it came through the broad band; the early reading where too little of it did)
    const double start = current.foundStart;
    if (opts.dspFilter == 0) return;
    int64_t to = kept.fAvail() - ms(20);
    double noiseHz = front.noiseBandwidthHz();
    if (current.bandSnr < 99) {
        to = std::min(to, current.bandAt);
        noiseHz = current.bandNoiseHz;
    }
    const double snr = envelopeSnrDb(kept.view(), int64_t(start), to, noiseHz, ms(kEnvelopeBlockMs)).value_or(current.bandSnr);
    if (snr >= 99 && current.bandSnr >= 99) return;
    const Picture was = current;
    const unsigned keepEvents = events; // (the same picture, started once)
    startPicture(was.mode, start, true, was.offset, was.headerEnd, snr);
    events = keepEvents;
    current.atFirstLine = was.atFirstLine;
    current.headerMode = was.headerMode;
    current.straightened = was.straightened;
    current.startSec = lastStartSec = was.startSec;
    current.bandAt = was.bandAt;
    current.foundStart = start;
    sync.setStart(start);
    state = State::Picture;
}

bool RxMachine::findFirstLine(double from)
{
    // Until the folded syncs stand out as a train does, the search moves on a period at a
    // time (the signal before it is not kept for the picture); once they do, the picture
    // starts at the first of those periods whose sync is there.
    const SignalView s = kept.view();
    double pos = from;
    const double period = sync.nominalPeriod();
    if (sync.trainSearch(s, from, forcedFolds(), opts.syncAccuracy, pos) < SyncTracker::kTrainScore) {
        // Below 0 dB the syncs' edges are lost in noise, but their tone, folded over the
        // periods, still stands out (as a weak header's train does): the picture starts at the
        // first of those periods from which on its pulses read as a train's.
        if (!toneTrainStart(from, pos)) {
            current.searchFrom += int64_t(period);
            current.keepFrom = current.searchFrom - int64_t(period) - ms(50);
            return false;
        }
        current.startSec = lastStartSec = (pos - current.m->leadMs * rate.perMs) / rate.hz;
        sync.setStart(pos);
        return true;
    }
    // (the phase is the folded syncs', which the first fold, where there may be none, places
    // to a millisecond or two: each sync is looked for a little either side; a sync right
    // after silence, with no step into it, is there when its tone is, at the train's level)
    // A sync ends a sync's length after it starts: the tone after it is no longer its.
    double level = 0, tone = kFirstSyncTone;
    bool weak = false;
    const double pulse = current.m->syncMs * rate.perMs;
    // Where the syncs are too weak to tell one from noise, a period whose envelope reads a signal
    // (kPresentLeastDb) is the picture's, its sync where the train puts it, as long as it holds no
    // header's tone there (its leader reads -1, the start bit and the code are sync-like after it,
    // which ends() turns down).
    auto present = [&](double at) {
        const bool before = current.bandSnr < 99 && at < double(current.bandAt);
        const int64_t b = int64_t(at + period);
        const auto snr = envelopeSnrDb(s, int64_t(at), before ? std::min(b, current.bandAt) : b,
                                       before ? current.bandNoiseHz : front.noiseBandwidthHz(), ms(kEnvelopeBlockMs));
        return snr && *snr >= kPresentLeastDb;
    };
    auto ends = [&](double at) { return sync.pulseReading(s, at + pulse) < kAfterSyncTone; };
    auto there = [&](double at, double &found) {
        SyncMeas sm;
        if (sync.measure(s, at, ms(kFirstLineWindowMs), opts.syncAccuracy, sm) && sm.found && ends(sm.pos)) {
            found = sm.pos;
            return true;
        }
        if (level <= 0 || !ends(at)) return false;
        const double reading = sync.pulseReading(s, at);
        if ((reading < tone || sync.levelAt(s, at) < 0.5 * level) && !(weak && reading > kUnlikeSyncTone && present(at)))
            return false;
        found = at;
        return true;
    };
    double found = pos;
    int k = 0;
    while (k < forcedFolds() && !there(pos + k * period, found)) ++k;
    pos = found;
    level = sync.levelAt(s, pos);
    {
        // (in noise the train's own syncs read less of their time at the tone)
        std::vector<double> readings;
        for (int j = 0; j < forcedFolds(); ++j) {
            const double v = sync.pulseReading(s, pos + j * period);
            if (v > -2) readings.push_back(v);
        }
        if (!readings.empty()) {
            std::nth_element(readings.begin(), readings.begin() + long(readings.size() / 2), readings.end());
            tone = std::clamp(kTrainToneShare * readings[readings.size() / 2], kLeastFirstSyncTone, kFirstSyncTone);
            weak = kTrainToneShare * readings[readings.size() / 2] < kLeastFirstSyncTone;
        }
    }
    // (a train that did not stand out from one search may still have started in its first
    // period: the search moved on a period, and the first sync is looked for that far back)
    const double earliest = std::max(from - period, double(current.searchedFrom) + current.m->leadMs * rate.perMs);
    while (pos - period >= earliest && there(pos - period, found)) pos = found;
    // the picture's start, as a header would have placed it
    current.startSec = lastStartSec = (pos - current.m->leadMs * rate.perMs) / rate.hz;
    sync.setStart(pos);
    return true;
}

bool RxMachine::toneTrainStart(double from, double &start)
{
    const int n = forcedFolds();
    const double period = sync.nominalPeriod();
    const SignalView s = kept.view();
    double pos = from;
    if (sync.foldedToneSearch(s, from, period, n, pos) < 1 + kForcedTrainSigmas / std::sqrt(double(n))) return false;
    // each period's pulse against noise's share at that phase (a millisecond either way), and
    // the start where the periods from it on stand above kToneStartRatio the most
    std::vector<double> ratio;
    for (int k = 0; k < n; ++k) {
        double at = 0;
        ratio.push_back(sync.foldedToneSearch(s, pos + k * period - ms(1), double(ms(2)), 1, at));
    }
    double sum = 0, best = -1e30;
    int first = 0;
    for (int k = n - 1; k >= 0; --k) {
        sum += ratio[size_t(k)] - kToneStartRatio;
        if (sum > best) {
            best = sum;
            first = k;
        }
    }
    start = pos + first * period;
    return true;
}

void RxMachine::readTonesWhenDue()
{
    if (state == State::Picture && !current.tonesRead && !current.ending &&
        double(kept.fAvail()) >= current.firstSync + kToneReadMs * rate.perMs)
        readTones();
}

void RxMachine::readTones()
{
    current.tonesRead = true;
    const ModeInfo &m = *current.m;
    const double offset = decoder.offsetHz();
    const SignalView s = kept.view();
    // each sync's amplitude over the second half of its pulse (a late copy of the tone before
    // it reaches into the first)
    std::vector<std::pair<double, double>> syncs;
    const double syncLength = m.syncMs * rate.perMs;
    for (int k = 0; k < current.next; ++k) {
        const double at = sync.periodPos(k) + 0.75 * syncLength;
        syncs.emplace_back(at, medianAmplitude(s, int64_t(at - 0.25 * syncLength), int64_t(at + 0.25 * syncLength)));
    }
    const int64_t a = int64_t(current.firstSync);
    const ToneLevels t = toneLevels(s, a, a + ms(kToneReadMs), offset, std::min(m.blackHz(), kLeaderHz), kWhiteHz,
                                    kToneBinHz, kToneSteadyMs, syncs);
    // Each tone's power as the channel passes it, against the leader's: the syncs' tone is the
    // header's break tone, read against the leader there (the decision band's own gain taken
    // out). The noise's power is left in: where it is strong it fills a notch, and the tone is
    // read no weaker than the noise leaves it.
    const double toLeader = std::fabs(front.decisionGain(m.syncHz + offset)) * visBreakToLeader;
    const int least = std::max(1, int(kToneLeastShare * t.total));
    double weakest = 0; // dB
    for (size_t k = 0; k < t.level.size(); ++k) {
        if (t.count[k] < least) continue;
        const double g = std::max(1e-6, std::fabs(front.decisionGain(t.fromHz + double(k) * t.stepHz + offset)));
        weakest = std::min(weakest, 10 * std::log10(std::max(1e-9, t.level[k] * toLeader * toLeader) / (g * g)));
    }
    if (weakest > -kToneSpreadDb) return;
    nextCarrierLag1 = current.carrierLag1;
    nextRetuned = current.retuned;
    restartPicture(current.offset, visSnrDb + weakest);
}

void RxMachine::readCarrierWhenDue()
{
    if (state != State::Picture || current.carrierRead || current.ending ||
        double(kept.fAvail()) < current.firstSync + kCarrierReadMs * rate.perMs)
        return;
    current.carrierRead = true;
    // Under noise the pulses' noise reads as carriers too, and the noise costs the picture more
    // than a carrier 10 dB under does: the carrier is read on a clean picture's syncs only. (The
    // automatic notch's carrier is its own, but the SNR read in the header beside it may be the
    // carrier's: see retuneBesideNotch.)
    const bool notch = front.settings().lms >= 2;
    if (!notch && current.snrGiven.value_or(visSnrDb) < kCarrierFromSnrDb) return;
    const ModeInfo &m = *current.m;
    const SignalView s = kept.view();
    const double pulse = m.syncMs * rate.perMs, skip = 0.5 * (1 - kCarrierPulseShare) * pulse;
    // The carrier is read beside each pulse's own tone (see readPulses).
    std::vector<std::pair<int64_t, int64_t>> pulses;
    for (int k = 0; k < current.next; ++k) {
        const int64_t a = int64_t(std::ceil(sync.periodPos(k) + skip)), b = int64_t(std::floor(sync.periodPos(k) + pulse - skip));
        if (b - a >= 8 && s.has(a, b)) pulses.emplace_back(a, b);
    }
    const double hzToW = 2 * std::numbers::pi / rate.hz, syncHz = m.syncHz + decoder.offsetHz(), wsHeader = syncHz * hzToW;
    const std::complex<double> noiseLag1(decoder.noiseLag1());
    if (notch) {
        retuneBesideNotch(s, pulses, wsHeader, noiseLag1);
        return;
    }
    double ws = wsHeader;
    auto readCarrier = [&] {
        PulseReading r = readPulses(s, pulses, ws, 0, noiseLag1);
        for (int pass = 0; pass < kCarrierPasses && std::abs(r.carrier) >= kCarrierLeastShare; ++pass)
            r = readPulses(s, pulses, ws, std::arg(r.carrier), noiseLag1);
        return r;
    };
    PulseReading read = readCarrier();
    // The pulses' tone is fitted where the header's tuning puts it, but a carrier a few dB under
    // the signal pulled that reading (1770 Hz 7 dB under: 17 Hz), and a tone fitted that far off
    // leaves much of itself beside the carrier: the carrier's reading is pulled towards it (read
    // at 1552 Hz) and its line sought where it is not. Where the pulses, the carrier taken out,
    // read their tone more than kPulseToneHoldsHz off the header's, their own spectra place it.
    // (Over Martin's short pulses those cannot tell it from a carrier 600 Hz off: the header's
    // reading is kept wherever it holds.)
    if (std::abs(read.syncProduct) > 0 &&
        std::fabs(std::remainder(std::arg(read.syncProduct) - ws, 2 * std::numbers::pi)) > kPulseToneHoldsHz * hzToW) {
        ws = pulsesOwnTone(s, pulses, wsHeader, kPulseToneSearchHz, rate.hz);
        read = readCarrier();
    }
    std::complex<double> carrier = read.carrier;
    const double c = std::abs(carrier);
    // One steady carrier is all that is left of the pulses beside their tone: its lag-1 vector
    // as long as what is left is strong. Two carriers, or one under noise, leave far more than
    // their summed vector, and are left to the notch.
    if (read.power <= 0 || c < kCarrierLeastShare || c < kCarrierAlone * read.leftShare) return;
    // What is left of the pulses' own tones still pulls that reading a few hertz (1885 Hz read
    // 2.5 Hz low, 1750 Hz 40), where the carrier is followed from sync to sync only if it is
    // within some 1 Hz: its line in the spectrum of the whole stretch (0.34 Hz apart at 11025 Hz)
    // gives it to a few hundredths.
    const int64_t a = int64_t(current.firstSync);
    int n = 1;
    while (2 * n <= ms(kCarrierReadMs)) n *= 2;
    if (!s.has(a, a + n)) return;
    const double hz = std::arg(carrier) * rate.hz / (2 * std::numbers::pi);
    // A carrier's line stands far above what is around it, and where the syncs put it; a reading
    // of the picture's own tones, or of a carrier the notch has taken out, does neither.
    // A steady carrier's line holds its whole power (a Hann window's peak: (B n / 2)^2, 1.4 dB
    // less between bins); one that wobbles or drifts spreads over many, and is not followed.
    const double line = (c * read.power / read.count) * (0.25 * double(n) * double(n));
    std::optional<PulseReading> beside;
    double foundHz = 0, best = 0;
    std::vector<cfloat> z(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) z[size_t(i)] = s.zAt(a + i);
    if (c < kCarrierUnderShare) takeOutPictureTone(z);
    for (const CarrierLine &found : carrierLines(z, hz, syncHz, std::log(kCarrierLineShare * line), rate.hz)) {
        // (a carrier too near the sync's tone to be told from it over a pulse is not taken out;
        // nor one that does not hold its frequency over these seconds)
        const double wc = 2 * std::numbers::pi * found.foundHz / rate.hz;
        PulseReading r = readPulses(s, pulses, ws, wc, noiseLag1);
        if (!r.apart || r.onPulses.empty() || carrierWanderHz(r.onPulses, rate.hz) > kCarrierSteadyHz) continue;
        std::complex<double> onPulses = 0;
        for (const auto &p : r.onPulses) onPulses += p.second;
        onPulses /= double(r.onPulses.size());
        const double off = std::abs(lineAt(z, a, wc) - onPulses) / std::max(1e-12, std::abs(onPulses));
        const double score = off + std::fabs(found.foundHz - hz) / kCarrierNearHz;
        if (off < kCarrierAgree && (!beside || score < best)) {
            beside = std::move(r);
            foundHz = found.foundHz;
            best = score;
        }
    }
    if (!beside) return;
    carrier = std::polar(c, 2 * std::numbers::pi * foundHz / rate.hz);
    // The header's reading of the tuning was pulled towards the carrier as well (1750 Hz 10 dB
    // under: 9 Hz): with the AFC on, the tuning is read again on the pulses, the carrier fitted
    // beside their tone and taken out (about the pulses' own tone, where it was placed there).
    double offset = current.offset;
    if (opts.afc)
        offset = tuningBesideCarrier(s, pulses, *beside, m.syncHz, ws == wsHeader ? offset : ws / hzToW - m.syncHz,
                                     foundHz * hzToW, noiseLag1, rate.hz);
    nextCarrierLag1 = rx::cfloat(carrier);
    restartPicture(offset, current.snrGiven);
}

void RxMachine::retuneBesideNotch(const SignalView &s, const std::vector<std::pair<int64_t, int64_t>> &pulses, double ws,
                                  std::complex<double> noiseLag1)
{
    // (held now, or let go since the header: a carrier that moves is let go and taken again)
    const std::vector<double> carriers = front.notchCarriers(kCarrierReadMs / 1000);
    if (carriers.empty()) return;
    // (what the notch left of a carrier in the header was read as noise there too, wherever it
    // stands: one near black is taken only once it has stood longer than a line, and a carrier
    // 10 dB under at 1575 Hz was still in the leader, read there at 23 dB. The picture's own first
    // seconds, the carrier taken out, are read as a forced picture's are)
    std::optional<double> snr = current.snrGiven;
    const auto own = envelopeSnrDb(s, int64_t(current.firstSync), int64_t(current.firstSync + kCarrierReadMs * rate.perMs),
                                   front.noiseBandwidthHz(), ms(kEnvelopeBlockMs));
    if (own && *own > snr.value_or(visSnrDb) + kNotchSnrOverDb) snr = *own;
    // (the tuning beside the one nearest the leader's tone, or else the strongest, on a clean
    // picture's pulses only: see readCarrierWhenDue)
    double beside = carriers.front();
    for (double hz : carriers)
        if (std::fabs(hz - kLeaderHz - current.offset) < std::fabs(beside - kLeaderHz - current.offset)) beside = hz;
    double offset = current.offset;
    if (opts.afc && snr.value_or(visSnrDb) >= kCarrierFromSnrDb) {
        const PulseReading read = readPulses(s, pulses, ws, 2 * std::numbers::pi * beside / rate.hz, noiseLag1);
        if (read.apart) offset = tuningOnPulses(read, current.m->syncHz, offset, kNotchPullHz / 2, rate.hz);
    }
    if (offset == current.offset && snr == current.snrGiven) return;
    nextRetuned = true;
    nextCarrierLag1 = current.carrierLag1;
    restartPicture(offset, snr);
}

void RxMachine::restartPicture(double offset, std::optional<double> snrDb)
{
    const unsigned keepEvents = events; // (the same picture, started once)
    startPicture(current.mode, current.firstSync, false, offset, current.headerEnd, snrDb);
    events = keepEvents;
}

double RxMachine::breakToLeader(const VisEvent &e) const
{
    if (e.narrow) return 0;
    // (the start bit and the leader before it, their ends left out: a late copy of the tone
    // before, and the band's own reach)
    const double startBit = e.headerStart + (2 * kVisLeaderMs + kVisBreakMs) * rate.perMs;
    const SignalView s = kept.view();
    const double bit = medianAmplitude(s, int64_t(startBit) + ms(5), int64_t(startBit) + ms(25));
    const double leader = medianAmplitude(s, int64_t(startBit) - ms(280), int64_t(startBit) - ms(20));
    const double gBreak = std::fabs(front.decisionGain(kBreakHz + e.leaderHz - kLeaderHz)),
                 gLeader = std::fabs(front.decisionGain(e.leaderHz));
    return bit > 0 && leader > 0 && gBreak > 0 ? bit / gBreak / (leader / gLeader) : 0;
}

} // namespace vareror::core
