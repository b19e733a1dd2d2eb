#include "vis_detector.h"

#include "dsp_fft.h"
#include "modes.h"
#include "tone_meter.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

namespace vareror::core::rx {

namespace {
// Hz a wide header's start bit, and a narrow header's marker, may lie from where the leader puts
// them (its tone less 700 Hz, plus 200 Hz): all but a few % of a picture's candidates fail so at once (speed).
constexpr double kStartBitWithinHz = 60, kMarkerWithinHz = 50;
// A tone of which the tone meter kept less than half (the rest taken out as crashes) is an erasure;
// a header may have two (each one more code to confirm by its syncs) (crashes).
constexpr double kLeastKept = 0.5;
constexpr int kMostErasures = 2;
// A leader with no more than 3 crashes has its SNR read where they are not; more, they are its noise (crashes).
constexpr int kLoneCrashes = 3;
// dB: the leader's windows read within 4 of each other where the noise is steady (at 3 dB up to 3.1; fading
// by 20 dB 9-10, clicks 20 a second 6.5-7), and are averaged where the first reads under 7: there one
// window's scatter moves the bands, filters and smoothing set from it (spread at 3 dB). Above, a dB of
// reading moves them little, and the average read lower cost pictures at 10 dB with a carrier beside the
// leader 0.2-0.5 dB and pictures on two paths at 20 dB a few tenths either way (band; echoes).
constexpr double kSteadyLeaderDb = 4, kAveragedUnderDb = 7;
// dB: the first window alone, at the leader's start, reads over the leaders' average in white noise (by
// 0.24-0.29 on twenty seeds at 0, 3 and 5 dB; 0.5 on some), and the bands, filters and smoothing that follow
// from the reading were set against the first window's: the average is raised to it, or a photo at 0 dB
// lost up to 0.4 dB and a PD90 card at 3 and 5 dB 0.2. Raised by the more (kFirstWindowOverLowDb) up to
// kOverLowUntilDb, by the less from kOverHighFromDb: pictures at 0 dB still lost 0.2 raised by 0.25, and a
// PD120 photo at 5 dB lost 0.2 raised by 0.375.
constexpr double kFirstWindowOverLowDb = 0.375, kFirstWindowOverHighDb = 0.25, kOverLowUntilDb = 2, kOverHighFromDb = 4;
// Clicks in a leader: read in frames of some 20 ms (half overlapping), on the noise 250 to 450 Hz either side
// of its tone (beyond the frame window's main lobe); a frame is a click's where that noise is over 4 times the
// frames' median (noise alone: about one frame in a thousand). More than kLoneClicks clicks, or a third of
// the frames so: the band's own noise, which the picture's filters against clicks follow (clicks). A click too
// weak to be a crash is left in the picture, so static of such clicks costs it more than crashes do, and
// two in a leader's 600 ms already come as often as the filters pay for (five a second lost a Martin 1
// card 2 dB with up to three left out as lone clicks).
constexpr int kLoneClicks = 1;
constexpr double kClickFrameMs = 20, kClickNoiseFromHz = 250, kClickNoiseToHz = 450, kClickOverNoise = 4;
constexpr double kMostClickShare = 1.0 / 3;
// ms: the step from the leader into the start bit is looked for within 15 of the candidate, on 6 ms
// either side of it; a crash within 9 of where it was put may have moved it (crashes).
constexpr double kEdgeRangeMs = 15, kEdgeReachMs = 9;
// How clean a leader must be (ToneMeter::coherence: about rho / (1 + rho) at a decision-band SNR of rho;
// white noise over its 280 ms reads a few hundredths): 0.4 holds from some -4 dB (3 kHz). Outside a
// picture a header is also read from -7 dB (0.25) on: such a weak one, whose leader reads under 0.4,
// holds only once its line syncs are found where it puts them, as a doubtful one's (weak table).
constexpr double kLeaderCoherence = 0.4, kWeakLeaderCoherence = 0.25;
// dB: a weak header whose leader reads under this is not a tone in noise (music read -279) (false pictures).
constexpr double kWeakLeastSnrDb = -12;
// The same for the leader's thirds and the start bit, and the least any later tone of a weak header needs.
constexpr double kThirdCoherence = 0.3, kWeakThirdCoherence = 0.18;
constexpr double kStartCoherence = 0.25, kWeakStartCoherence = 0.12, kWeakToneCoherence = 0.1;
// Read by its tones' matched filters (a 26 ms tone at -6 dB stands some 13 dB over the noise in its
// filter, where the decision band's frequency over it swings tens of Hz): each tone's energy against
// the energy of the tone it is not. A data bit under kToneOver is unknown (one may be, and one that
// the parity then finds wrong becomes so); the start and stop bits need kEdgeToneOver, the whole
// code's energy against what the other filters read kCodeOver (noise alone reads about 3, a header at
// -6 dB some 20) (weak table, false pictures).
constexpr double kToneOver = 3, kEdgeToneOver = 2, kCodeOver = 8;
// ms: the start bit's edge is looked for this far before the candidate, where a header the tone
// checks could read has had every candidate they would take it at.
constexpr double kToneEdgeFromMs = 45, kToneEdgeToMs = 16;
// ms either side of where the step puts it that a weak header's start bit is placed by its tones (the
// step was found up to 16 ms off at -6 dB; less than a bit, so the tones cannot be read a bit aside).
constexpr double kTonePlaceMs = 20;

// The mode an 8- or 16-bit VIS code names; -1 none.
int visMode(uint32_t code, int bits)
{
    if (bits == 8) {
        const bool evenParity = std::popcount(code) % 2 == 0;
        for (int n = 0; n < modeCount(); ++n) {
            const ModeInfo &m = modeInfo(n);
            if (m.visBits == 8 && (evenParity || m.visEitherParity) && (code & 0x7F) == (m.visCode & 0x7F)) return n;
        }
    } else if (std::popcount(code >> 8) == 3) {
        for (int n = 0; n < modeCount(); ++n)
            if (modeInfo(n).visBits == 16 && modeInfo(n).visCode == code) return n;
    }
    return -1;
}

// The codes bits may be: `code`, with each of the `unknown` bits read either way.
std::vector<uint32_t> codesOf(uint32_t code, uint32_t unknown)
{
    std::vector<uint32_t> v = {code};
    for (int i = 0; i < 16; ++i)
        if (unknown & (1u << i))
            for (size_t k = 0, n = v.size(); k < n; ++k) v.push_back(v[k] | (1u << i));
    return v;
}

// The matched filters of a wide header's tones (at the leader's, the break's and the two bits'
// frequencies, moved by the leader's mistuning) over the stretch that a header whose start bit
// begins between samples lo and hi takes: running sums of the decision band turned by each
// tone, the samples the tone meter took out as crashes left out.
class HeaderTones {
public:
    enum { Leader = 0, Break, One, Zero, Count };
    HeaderTones(const ToneMeter &t, const SignalView &s, const WorkingRate &rate, double leaderHz, int64_t lo, int64_t hi)
        : rate_(rate), lo_(lo), hi_(hi), from_(lo - rate.samples(kVisBitMs + 10))
    {
        const int64_t to = hi + rate.samples(kVisBitMs * 19);
        if (!s.has(from_, to) || !t.has(from_, to)) return;
        const size_t n = size_t(to - from_);
        const double off = leaderHz - kLeaderHz;
        const double hz[Count] = {kLeaderHz + off, kBreakHz + off, kVisOneHz + off, kVisZeroHz + off};
        for (int k = 0; k < Count; ++k) {
            std::vector<cdouble> &v = sums_[k];
            v.resize(n + 1);
            const cdouble step = std::polar(1.0, -2 * std::numbers::pi * hz[k] / rate.hz);
            cdouble rot = 1, acc = 0;
            for (size_t i = 0; i < n; ++i) {
                const int64_t at = from_ + int64_t(i);
                if (!t.erased(at)) acc += cdouble(s.znAt(at)) * rot;
                rot *= step;
                if ((i & 255) == 255) rot /= std::abs(rot);
                v[i + 1] = acc;
            }
        }
    }
    bool ok() const { return !sums_[0].empty(); }
    // tone k's energy over [a, b) ms from sample e
    double energy(int k, int64_t e, double a, double b) const
    {
        return std::norm(sums_[k][size_t(e + rate_.samples(b) - from_)] - sums_[k][size_t(e + rate_.samples(a) - from_)]);
    }
    // The start bit's edge in [lo, hi] where the leader's last bit-length, the start bit and the
    // first byte's tones (each bit at whichever of its two tones reads more) read most: each
    // whole tone in its filter, the sum peaks where they all line up.
    int64_t bestEdge() const
    {
        int64_t edge = lo_;
        double best = -1;
        for (int64_t e = lo_; e <= hi_; ++e) {
            double v = energy(Leader, e, -kVisBitMs, 0) + energy(Break, e, 0, kVisBitMs);
            for (int i = 1; i <= 8; ++i)
                v += std::max(energy(One, e, kVisBitMs * i, kVisBitMs * (i + 1)), energy(Zero, e, kVisBitMs * i, kVisBitMs * (i + 1)));
            if (v > best) best = v, edge = e;
        }
        return edge;
    }

    // The modes the code read from a start bit at e names (none: these are not a header's tones),
    // and its bits: the leader's end and the start bit each at its tone and not the other's, each
    // data bit at whichever of its two tones reads more (one that reads under kToneOver, or the
    // least sure one where the parity fails, unknown), the stop bit, and the whole code well over
    // what the other filters read.
    std::vector<int> modesAt(int64_t e, int &bits) const
    {
        auto tone = [&](int i) { return std::pair{kVisBitMs * i, kVisBitMs * (i + 1)}; };
        double won = 0, lost = 0;
        auto over = [&](double a, double b) { won += a, lost += b; return a / std::max(b, 1e-30); };
        // (the leader's end and the start bit: each its tone, and not the other's)
        const double lead = energy(Leader, e, -28, -2), br = energy(Break, e, 2, kVisBitMs - 2);
        if (lead < kEdgeToneOver * energy(Break, e, -28, -2) || br < kEdgeToneOver * energy(Leader, e, 2, kVisBitMs - 2))
            return {};
        if (over(br, std::max(energy(One, e, 2, kVisBitMs - 2), energy(Zero, e, 2, kVisBitMs - 2))) < kEdgeToneOver)
            return {};
        uint32_t code = 0, unknown = 0;
        std::vector<double> ratio(16, 0.0);
        auto readBits = [&](int first, int count) {
            int least = -1;
            for (int i = first; i < first + count; ++i) {
                const auto [a, b] = tone(i + 1);
                const double one = energy(One, e, a, b), zero = energy(Zero, e, a, b);
                ratio[size_t(i)] = one > zero ? over(one, zero) : over(zero, one);
                if (one > zero) code |= 1u << i;
                if (ratio[size_t(i)] < kToneOver) unknown |= 1u << i;
                if (least < 0 || ratio[size_t(i)] < ratio[size_t(least)]) least = i;
            }
            return least;
        };
        const int least = readBits(0, 8);
        bits = 8;
        auto valid = [&] {
            for (uint32_t v : codesOf(code, unknown))
                if (visMode(v, bits) >= 0) return true;
            return false;
        };
        // (the parity finds one bit wrong: the least sure one is taken as unknown)
        if (!unknown && !valid()) unknown = 1u << least;
        const auto low = codesOf(code, unknown);
        if (std::any_of(low.begin(), low.end(), [](uint32_t v) { return (v & 0xFF) == kExtendedVisLow; })) {
            readBits(8, 8);
            bits = 16;
        }
        if (std::popcount(unknown) > 1) return {};
        {
            const auto [a, b] = tone(bits + 1);
            if (over(energy(Break, e, a, b), std::max(energy(One, e, a, b), energy(Zero, e, a, b))) < kEdgeToneOver)
                return {};
        }
        if (won < kCodeOver * lost) return {};
        std::vector<int> modes;
        for (uint32_t v : codesOf(code, unknown)) {
            const int mode = visMode(v, bits);
            if (mode >= 0 && std::find(modes.begin(), modes.end(), mode) == modes.end()) modes.push_back(mode);
        }
        return modes;
    }

private:
    WorkingRate rate_;
    int64_t lo_, hi_, from_;
    std::vector<cdouble> sums_[Count];
};

} // namespace

std::optional<VisEvent> VisDetector::scan(const ToneMeter &t, const SignalView &s, bool duringPicture)
{
    // (what a candidate reads reaches 660 ms past it; the tone meter's sums already wait for
    // the level after them)
    const int64_t need = ms(660);
    const int64_t step = std::max<int64_t>(1, ms(1.0));
    if (next_ < ms(300)) next_ = ms(300);
    const int64_t lo = t.avail() - ToneMeter::kRing + ms(700);
    if (next_ < lo) next_ = lo;
    toBreak_ = std::polar(1.0, t.lagRadians(kBreakHz - kLeaderHz));
    toMarker_ = std::polar(1.0, t.lagRadians(kNarrowVisMarkerHz - kLeaderHz));
    breakApart_ = t.apartCosine(kStartBitWithinHz);
    markerApart_ = t.apartCosine(kMarkerWithinHz);
    while (next_ + need <= t.avail()) {
        const int64_t c = next_;
        next_ += step;
        // Both kinds of header begin with the same leader, ending 10 ms before the candidate:
        // measured once (with the whole header's stretch in reach, as `need` ensures).
        const int64_t leaderFrom = c - ms(290), leaderTo = c - ms(10);
        if (!t.has(leaderFrom - 2, c + ms(660))) continue;
        if (!duringPicture && c >= toneReadUntil_) {
            // (every so often: each reading looks over kToneEdgeFromMs - kToneEdgeToMs of edges)
            toneReadUntil_ = c + ms(kToneEdgeFromMs - kToneEdgeToMs - 5);
            Leader l;
            l.from = c - ms(kToneEdgeToMs + 300);
            l.to = c - ms(kToneEdgeFromMs);
            if (t.has(l.from - ms(kToneEdgeFromMs), l.to) && t.coherentAtLeast(l.from, l.to, kWeakLeaderCoherence)) {
                l.hz = t.freqNear(l.from, l.to, kLeaderHz);
                if (std::fabs(l.hz - kLeaderHz) <= 200)
                    if (auto e = readByTones(t, s, c, l)) return e;
            }
        }
        if (!t.coherentAtLeast(leaderFrom, leaderTo, duringPicture ? kLeaderCoherence : kWeakLeaderCoherence)) continue;
        // A wide header's start bit, and a narrow one's marker, surely not where the leader
        // puts them (ToneMeter::surelyApart: all but a few percent of the candidates in a
        // picture) turn their kind of header down before any frequency is measured; where both
        // are turned down, the leader's frequency is not measured either. (Checks that only
        // turn a candidate down come in any order to the same end.)
        const cdouble leaderProducts = t.products(leaderFrom, leaderTo);
        // (a start bit a crash took out is left to tryWide)
        const bool wide = !ToneMeter::surelyApart(leaderProducts * toBreak_, t.products(c + ms(3), c + ms(27)), breakApart_) ||
                          (!duringPicture && t.keptShare(c + ms(3), c + ms(27)) < kLeastKept);
        const bool narrow = !ToneMeter::surelyApart(leaderProducts * toMarker_, t.products(c + ms(5), c + ms(95)), markerApart_);
        if (!wide && !narrow) continue;
        Leader leader;
        leader.from = leaderFrom;
        leader.to = leaderTo;
        leader.hz = t.freqNear(leaderFrom, leaderTo, kLeaderHz);
        if (std::fabs(leader.hz - kLeaderHz) > 200) continue;
        if (wide)
            if (auto e = tryWide(t, s, c, leader, duringPicture)) return e;
        if (narrow)
            if (auto e = tryNarrow(t, s, c, leader)) return e;
    }
    return std::nullopt;
}

std::optional<VisEvent> VisDetector::tryWide(const ToneMeter &t, const SignalView &s, int64_t c0, const Leader &leader,
                                             bool duringPicture)
{
    // c0: a candidate for the step from the second leader into the start bit
    int64_t c = c0;
    const double leaderHz = leader.hz;
    const double breakHz = leaderHz - (kLeaderHz - kBreakHz);
    // A tone too little of which the tone meter kept (a crash took the rest out) is an
    // erasure: it is not read, and the header is doubtful (see VisEvent::modes). Outside a
    // picture up to kMostErasures of the start bit, the data bits and the stop bit may be.
    int erasures = 0;
    auto mayErase = [&] { return !duringPicture && erasures < kMostErasures; };
    auto erasure = [&](int64_t a, int64_t b) { return mayErase() && t.keptShare(a, b) < kLeastKept; };
    auto bitFreq = [&](double t0, double t1, double &coh) {
        const int64_t a = c + ms(t0), b = c + ms(t1);
        coh = t.coherence(a, b);
        return t.freqNear(a, b, breakHz);
    };
    // The start bit's tone first: all but 3 % of the candidates in a picture fail it, and it
    // takes one measure where the leader's thirds take up to six.
    const bool weak = !duringPicture && !t.coherentAtLeast(leader.from, leader.to, kLeaderCoherence);
    {
        const int64_t a = c + ms(3), b = c + ms(27);
        if ((std::fabs(t.freqNear(a, b, breakHz) - breakHz) > kStartBitWithinHz ||
             !t.coherentAtLeast(a, b, weak ? kWeakStartCoherence : kStartCoherence)) &&
            (duringPicture || t.keptShare(a, b) >= kLeastKept))
            return std::nullopt;
    }
    for (int j = 0; j < 3; ++j) {
        const int64_t a = leader.from + (leader.to - leader.from) * j / 3,
                      b = leader.from + (leader.to - leader.from) * (j + 1) / 3;
        if (!t.coherentAtLeast(a, b, weak ? kWeakThirdCoherence : kThirdCoherence) ||
            std::fabs(t.freqNear(a, b, leaderHz) - leaderHz) > 35)
            return std::nullopt;
    }
    // Every later tone must be about as clean as the leader: a stretch of picture that
    // happens to hold one tone for a while is then not taken for a header.
    const double cohMin = std::max(weak ? kWeakToneCoherence : 0.15, 0.45 * t.coherence(leader.from, leader.to));
    double coh;
    // Put c on the step from leader to start bit, then check again around it.
    double edge = placeEdge(t, s, c0, leaderHz, breakHz);
    c = int64_t(std::llround(edge));
    if (erasure(c + ms(3), c + ms(27))) {
        ++erasures;
    } else {
        const double fStart = bitFreq(3, 27, coh);
        if (coh < cohMin || std::fabs(fStart - breakHz) > kStartBitWithinHz) return std::nullopt;
    }
    if (duringPicture && !firstLeaderBefore(t, c, leaderHz, breakHz, cohMin)) return std::nullopt;
    if ((std::fabs(t.freqNear(c - ms(30), c - ms(3), leaderHz) - leaderHz) > 50 ||
         !t.coherentAtLeast(c - ms(30), c - ms(3), 0.8 * cohMin)) &&
        (duringPicture || t.keptShare(c - ms(30), c - ms(3)) >= kLeastKept))
        return std::nullopt;
    uint32_t code = 0, unknown = 0;
    // One bit may be less clean than the rest, as long as its tone is plainly one of the two:
    // a burst of clicks (a few milliseconds of impulse noise in one 30 ms bit) spoils its
    // cleanness but not its frequency, and the parity still checks the code. A bit whose tone
    // is plainly neither is an erasure too (the tail of a crash the tone meter did not take).
    bool weakTaken = false;
    auto readBits = [&](int from, int count) {
        for (int i = from; i < from + count; ++i) {
            const double t0 = kVisBitMs * (i + 1) + 4, t1 = kVisBitMs * (i + 2) - 4;
            bool read = !erasure(c + ms(t0), c + ms(t1));
            const double d = read ? bitFreq(t0, t1, coh) - breakHz : 0;
            read = read && std::fabs(d) >= 25 && std::fabs(d) <= 180;
            if (read && coh < cohMin) {
                if (weakTaken || coh < 0.5 * cohMin || std::fabs(std::fabs(d) - 100) > 30) read = false;
                else weakTaken = true;
            }
            if (!read) {
                if (!mayErase()) return false;
                ++erasures;
                unknown |= 1u << i;
            } else if (d < 0) {
                code |= 1u << i;
            }
        }
        return true;
    };
    if (!readBits(0, 8)) return std::nullopt;
    int bits = 8;
    const auto low = codesOf(code, unknown);
    if (std::any_of(low.begin(), low.end(), [](uint32_t v) { return (v & 0xFF) == kExtendedVisLow; })) {
        if (!readBits(8, 8)) return std::nullopt;
        bits = 16;
    }
    const double stopFrom = kVisBitMs * (bits + 1) + 4, stopTo = kVisBitMs * (bits + 2) - 4;
    if (erasure(c + ms(stopFrom), c + ms(stopTo))) {
        ++erasures;
    } else {
        const double fStop = bitFreq(stopFrom, stopTo, coh);
        if (coh < cohMin || std::fabs(fStop - breakHz) > 70) return std::nullopt;
    }
    VisEvent e;
    for (uint32_t v : codesOf(code, unknown)) {
        const int mode = visMode(v, bits);
        if (mode >= 0 && std::find(e.modes.begin(), e.modes.end(), mode) == e.modes.end()) e.modes.push_back(mode);
    }
    if (e.modes.empty()) return std::nullopt;
    e.mode = e.modes[0];
    // (read weak only where no candidate up to the step would pass the clean leader's check:
    // a header that is clean at a later candidate is read there, as a clean one)
    if (weak)
        for (int64_t k = c0 + 1; k <= std::max(c0, c) + ms(kEdgeRangeMs); ++k)
            if (t.coherentAtLeast(k - ms(290), k - ms(10), kLeaderCoherence)) return std::nullopt;
    e.weak = weak;
    e.doubtful = erasures > 0 || weak;
    if (!e.doubtful) e.modes.clear();
    const std::initializer_list<Stretch> leaders = {{c - ms(290), c - ms(10)}, {c - ms(600), c - ms(320)}};
    const std::vector<Stretch> clicked = clicks(s, leaders, leaderHz);
    e.leaderHz = leaderHzBeside(t, leader, clicked);
    e.snrDb = leaderSnrDb(t, s, leaders, leaderHz, clicked);
    // (a weak leader is a tone in noise, some -4 to -8 dB: one that reads far under is not)
    if (weak && e.snrDb < kWeakLeastSnrDb) return std::nullopt;
    if (weak || e.snrDb < 0) placeByTones(t, s, leaderHz, weak, edge, e, bits);
    // edge: the start of the start bit, 610 ms into the header
    const double startBitMs = 2 * kVisLeaderMs + kVisBreakMs;
    e.headerStart = edge - startBitMs * rate_.perMs;
    e.headerEnd = edge + (kVisBitMs * (bits + 2)) * rate_.perMs;
    e.firstSync = edge + (modeInfo(e.mode).syncStartMs(0) - startBitMs) * rate_.perMs;
    next_ = int64_t(e.headerEnd) + ms(100);
    return e;
}

void VisDetector::placeByTones(const ToneMeter &t, const SignalView &s, double leaderHz, bool weak, double &edge,
                               VisEvent &e, int &bits) const
{
    // Below 0 dB the step into the start bit, read on 6 ms either side of it, lands up to some
    // 6 ms off (the picture then drawn that far aside), now and then further; the whole header's
    // tones, each in its matched filter, place it within a millisecond or so.
    const int64_t at = int64_t(std::llround(edge)), lo = at - ms(kTonePlaceMs), hi = at + ms(kTonePlaceMs);
    const HeaderTones h(t, s, rate_, leaderHz, lo, hi);
    if (h.ok()) {
        const int64_t placed = h.bestEdge();
        if (placed > lo && placed < hi) {
            edge = double(placed);
            // A weak header's code read by its tones there comes first (its bits' frequencies,
            // over 24 ms each, swing so far at -6 dB that one is now and then read wrong, and
            // another mode's train was looked for).
            int toneBits = 8;
            std::vector<int> modes = weak ? h.modesAt(placed, toneBits) : std::vector<int>{};
            if (!modes.empty()) {
                for (int m : e.modes)
                    if (std::find(modes.begin(), modes.end(), m) == modes.end()) modes.push_back(m);
                e.modes = modes;
                e.mode = e.modes[0];
                bits = toneBits;
            }
        }
    }
}

std::optional<VisEvent> VisDetector::readByTones(const ToneMeter &t, const SignalView &s, int64_t c, const Leader &leader)
{
    const int64_t lo = c - ms(kToneEdgeFromMs), hi = c - ms(kToneEdgeToMs);
    const HeaderTones h(t, s, rate_, leader.hz, lo, hi);
    if (!h.ok()) return std::nullopt;
    const int64_t edge = h.bestEdge();
    // (at either end of the range: the edge is another candidate's)
    if (edge <= lo + 1 || edge >= hi - 1) return std::nullopt;
    // the leader again, at the edge found
    if (!t.coherentAtLeast(edge - ms(290), edge - ms(10), kWeakLeaderCoherence)) return std::nullopt;
    VisEvent e;
    int bits = 8;
    e.modes = h.modesAt(edge, bits);
    if (e.modes.empty()) return std::nullopt;
    const int mode = e.mode = e.modes[0];
    e.weak = e.doubtful = true;
    const std::initializer_list<Stretch> leaders = {{edge - ms(290), edge - ms(10)}, {edge - ms(600), edge - ms(320)}};
    const std::vector<Stretch> clicked = clicks(s, leaders, leader.hz);
    Leader atEdge = leader;
    atEdge.from = edge - ms(290);
    atEdge.to = edge - ms(10);
    atEdge.hz = t.freqNear(atEdge.from, atEdge.to, leader.hz);
    e.leaderHz = leaderHzBeside(t, atEdge, clicked);
    e.snrDb = leaderSnrDb(t, s, leaders, atEdge.hz, clicked);
    if (e.snrDb < kWeakLeastSnrDb) return std::nullopt;
    const double startBitMs = 2 * kVisLeaderMs + kVisBreakMs;
    e.headerStart = double(edge) - startBitMs * rate_.perMs;
    e.headerEnd = double(edge) + (kVisBitMs * (bits + 2)) * rate_.perMs;
    e.firstSync = double(edge) + (modeInfo(mode).syncStartMs(0) - startBitMs) * rate_.perMs;
    next_ = int64_t(e.headerEnd) + ms(100);
    return e;
}

bool VisDetector::firstLeaderBefore(const ToneMeter &t, int64_t c, double leaderHz, double breakHz, double cohMin) const
{
    const int64_t f0 = c - ms(600), f1 = c - ms(330);
    if (!t.has(f0, f1) || !t.coherentAtLeast(f0, f1, cohMin) || std::fabs(t.freqNear(f0, f1, leaderHz) - leaderHz) > 40)
        return false;
    const int64_t b0 = c - ms(308), b1 = c - ms(302);
    return std::fabs(t.freqNear(b0, b1, breakHz) - breakHz) <= 100;
}

double VisDetector::placeEdge(const ToneMeter &t, const SignalView &s, int64_t c0, double leaderHz, double breakHz) const
{
    const double edge = refineEdge(s, rate_, c0, leaderHz, breakHz, kEdgeRangeMs, true, &t);
    const int64_t c = int64_t(std::llround(edge));
    auto clear = [&](int64_t at) { return t.keptShare(at - ms(kEdgeReachMs), at + ms(kEdgeReachMs)) >= 1; };
    if (clear(c)) return edge;
    // A crash on the step from the leader into the start bit leaves it to the step from the
    // start bit into the first data bit, 30 ms on (100 Hz, where the leader's is 700), or to the
    // step from the break into the second leader, 300 ms before.
    const int64_t next = c + ms(kVisBitMs);
    const double d0 = t.freqNear(next + ms(4), next + ms(kVisBitMs - 4), breakHz) - breakHz;
    if (clear(next) && std::fabs(d0) >= 25 && std::fabs(d0) <= 180) {
        const double bit0Hz = breakHz + (d0 < 0 ? -100 : 100);
        return refineEdge(s, rate_, next, std::max(breakHz, bit0Hz), std::min(breakHz, bit0Hz), kEdgeRangeMs, d0 < 0, &t) -
               kVisBitMs * rate_.perMs;
    }
    const int64_t back = c - ms(kVisLeaderMs);
    if (clear(back) && t.has(back - ms(kEdgeReachMs), back + ms(kEdgeReachMs)))
        return refineEdge(s, rate_, back, leaderHz, breakHz, kEdgeRangeMs, false, &t) + kVisLeaderMs * rate_.perMs;
    return edge;
}

std::optional<VisEvent> VisDetector::tryNarrow(const ToneMeter &t, const SignalView &s, int64_t c, const Leader &leader)
{
    // c: a candidate for the start of the 2100 Hz marker after the 1900 Hz leader
    const double leaderHz = leader.hz;
    // (the marker's tone before its cleanness, which takes the leader's: in a picture all but
    // 1.5 % of the candidates fail the tone)
    const double markerOffset = kNarrowVisMarkerHz - kLeaderHz;
    const double fM = t.freqNear(c + ms(5), c + ms(95), leaderHz + markerOffset);
    if (std::fabs(fM - leaderHz - markerOffset) > kMarkerWithinHz) return std::nullopt;
    const double cohMin = std::max(0.2, 0.6 * t.coherence(leader.from, leader.to));
    if (!t.coherentAtLeast(c + ms(5), c + ms(95), cohMin)) return std::nullopt;
    {
        // The marker check above holds from some 25 ms before the marker on (a window mostly
        // in it passes): the step is looked for that far.
        const double e = refineEdge(s, rate_, c, leaderHz, leaderHz + markerOffset, 30.0, false);
        c = int64_t(std::llround(e));
        if (std::fabs(t.freqNear(c - ms(10), c - ms(2), leaderHz) - leaderHz) > 60) return std::nullopt;
        if (std::fabs(t.freqNear(c + ms(3), c + ms(20), leaderHz + markerOffset) - leaderHz - markerOffset) > 60) return std::nullopt;
    }
    const double edge0 = double(c);
    auto bitIs = [&](double t0, int &bit) {
        const int64_t a = c + ms(t0 + 3), b = c + ms(t0 + 19);
        const double cc = t.coherence(a, b);
        const double d = t.freqNear(a, b, leaderHz + markerOffset / 2) - (leaderHz + markerOffset / 2);
        if (cc < cohMin || std::fabs(d) < 35 || std::fabs(d) > 180) return false;
        bit = d < 0 ? 1 : 0;
        return true;
    };
    int bit;
    if (!bitIs(kNarrowVisMarkerMs, bit) || bit != 1) return std::nullopt; // start bit 1900
    uint32_t code = 0;
    for (int i = 0; i < 24; ++i) {
        if (!bitIs(kNarrowVisMarkerMs + kNarrowVisBitMs * (i + 1), bit)) return std::nullopt;
        if (bit) code |= 1u << i;
    }
    if ((code & 0xFFF) != 0x56D) return std::nullopt;
    const uint32_t n = (code >> 12) & 0x3F;
    if (((code >> 18) & 0x3F) != (n ^ 0x15)) return std::nullopt;
    int mode = -1;
    for (int k = 0; k < modeCount(); ++k)
        if (modeInfo(k).visBits == 24 && modeInfo(k).visCode == code) { mode = k; break; }
    if (mode < 0) return std::nullopt;
    const double edge = refineEdge(s, rate_, int64_t(edge0), leaderHz, leaderHz + markerOffset, 2.0, false);
    VisEvent e;
    e.mode = mode;
    e.narrow = true;
    const std::initializer_list<Stretch> leaders = {{int64_t(edge0) - ms(290), int64_t(edge0) - ms(10)}};
    const std::vector<Stretch> clicked = clicks(s, leaders, leaderHz);
    e.leaderHz = leaderHzBeside(t, leader, clicked);
    e.snrDb = leaderSnrDb(t, s, leaders, leaderHz, clicked);
    e.headerStart = edge - kVisLeaderMs * rate_.perMs;
    e.headerEnd = edge + (kNarrowVisMarkerMs + kNarrowVisBitMs * 25) * rate_.perMs;
    e.firstSync = edge + (modeInfo(mode).syncStartMs(0) - kVisLeaderMs) * rate_.perMs;
    next_ = int64_t(e.headerEnd) + ms(50);
    return e;
}

double VisDetector::leaderSnrDb(const ToneMeter &t, const SignalView &s, std::initializer_list<Stretch> leaders,
                                double leaderHz, const std::vector<Stretch> &clicked) const
{
    // Spectrum of the leader: the tone's power against the noise density measured 150 to
    // 450 Hz on either side of it (inside every picture band), scaled to a 3 kHz band.
    // The window: the longest power of two in the first stretch, at its start, unless a crash
    // was left out there (a crash's noise over the whole spectrum would be read as the
    // leader's, and a clean picture given a weak one's filters); then the first placement at
    // that length, or at a half or a quarter of it, over either leader, that no crash touches
    // (the margin: the broad band spreads a crash further than the decision band). Where
    // crashes come often (more than kLoneCrashes over the leaders) they are the band's noise,
    // and are read as such: the picture's filters against clicks follow from the SNR read so.
    const int64_t a = leaders.begin()->from, b = leaders.begin()->to;
    int n = 1;
    while (n * 2 <= b - a) n *= 2;
    if (n < 256 || !s.has(a, a + n)) return 99;
    const int64_t margin = ms(5);
    int crashes = 0;
    for (const Stretch &l : leaders)
        for (int64_t i = std::max(l.from, t.avail() - ToneMeter::kRing + 2); i < l.to && i + 1 < t.avail(); ++i)
            crashes += t.erased(i + 1) && !t.erased(i) ? 1 : 0;
    // A click the tone meter left in is read as the leader's noise just as a crash would be: it
    // is left out the same way (a clean leader with one read 13-48 dB, and its picture lost 1-12).
    const bool crashesApart = crashes <= kLoneCrashes && t.has(a - margin, a + n + margin);
    auto clean = [&](int64_t from, int len) {
        for (const Stretch &c : clicked)
            if (c.from < from + len + margin && c.to > from - margin) return false;
        return !crashesApart ||
               (t.has(from - margin, from + len + margin) && t.keptShare(from - margin, from + len + margin) >= 1.0);
    };
    int64_t from = a;
    if (!clean(a, n)) {
        bool found = false;
        for (int len = n; len >= 256 && !found; len /= 2)
            for (const Stretch &l : leaders)
                for (int64_t f = l.from; f + len <= l.to && !found; f += ms(5))
                    if (s.has(f, f + len) && clean(f, len)) {
                        from = f;
                        n = len;
                        found = true;
                    }
    }
    // The tone's power and the noise's density are read on every placement of the window over
    // the leaders (a quarter of a window apart, the last at each leader's end) that nothing left
    // out touches: one window's reading scatters by a dB either way at 3 dB, and the bands and
    // filters set from it moved a picture by as much (spread). They are averaged where the
    // noise is steady over the leaders, the windows reading within kSteadyLeaderDb of each
    // other; where it is not (the signal fading, clicks too weak to be left out), and where the
    // first window reads kAveragedUnderDb or more, the first window's reading stands, as the
    // picture's filters were set from it (and the other windows are not read).
    std::vector<int64_t> starts{from};
    for (const Stretch &l : leaders) {
        std::vector<int64_t> at;
        for (int64_t f = l.from; f + n <= l.to; f += n / 4) at.push_back(f);
        if (!at.empty() && l.to - n - at.back() >= n / 8) at.push_back(l.to - n);
        for (int64_t f : at)
            if (std::none_of(starts.begin(), starts.end(), [&](int64_t g) { return std::abs(g - f) < n / 8; }) &&
                s.has(f, f + n) && clean(f, n))
                starts.push_back(f);
    }
    const double binHz = rate_.hz / n;
    const double toneBins = 80.0 / binHz;
    auto dB = [&](double signal, double perBin) {
        return 10 * std::log10(std::max(signal, 1e-30) / std::max(perBin * 3000.0 / binHz, 1e-30));
    };
    double signalSum = 0, perBinSum = 0, first = 99, lo = 1e9, hi = -1e9;
    int windows = 0;
    fftwf_complex *buf = fftwf_alloc_complex(size_t(n));
    std::vector<double> noise;
    for (int64_t f0 : starts) {
        for (int i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
            const cfloat v = s.zAt(f0 + i);
            buf[i][0] = float(v.real() * w);
            buf[i][1] = float(v.imag() * w);
        }
        fftwf_execute_dft(dsp::complexForwardPlan(n), buf, buf);
        double sig = 0;
        noise.clear();
        for (int k = 0; k < n; ++k) {
            const double hz = (k <= n / 2 ? k : k - n) * binHz;
            const double pw = double(buf[k][0]) * buf[k][0] + double(buf[k][1]) * buf[k][1];
            const double d = std::fabs(hz - leaderHz);
            if (d <= 40) sig += pw;
            else if (d >= 150 && d <= 450) noise.push_back(pw);
        }
        if (noise.empty()) continue;
        // The bins' mean without their loudest tenth (a tone or a click's spread among them):
        // for exponentially distributed bin powers the lowest nine tenths hold 1 - 0.1 (1 + ln 10)
        // of the sum, and scatter half as much as their median does.
        const size_t kept = noise.size() - noise.size() / 10;
        std::nth_element(noise.begin(), noise.begin() + long(kept), noise.end());
        double low = 0;
        for (size_t k = 0; k < kept; ++k) low += noise[k];
        const double perBin = low / (double(noise.size()) * (1 - 0.1 * (1 + std::log(10.0))));
        if (windows == 0) {
            // (the first window alone: the median of exponentially distributed bin powers is
            // ln 2 times their mean)
            std::nth_element(noise.begin(), noise.begin() + long(noise.size() / 2), noise.end());
            first = dB(sig - noise[noise.size() / 2] / std::log(2.0) * toneBins, noise[noise.size() / 2] / std::log(2.0));
            if (first >= kAveragedUnderDb) break;
        }
        const double reading = dB(sig - perBin * toneBins, perBin);
        lo = std::min(lo, reading);
        hi = std::max(hi, reading);
        signalSum += sig - perBin * toneBins;
        perBinSum += perBin;
        ++windows;
    }
    fftwf_free(buf);
    // (no window read: 99, as for a leader too short to read)
    if (first >= kAveragedUnderDb || hi - lo > kSteadyLeaderDb) return first;
    const double averaged = dB(signalSum / windows, perBinSum / windows);
    const double toHigh = std::clamp((averaged - kOverLowUntilDb) / (kOverHighFromDb - kOverLowUntilDb), 0.0, 1.0);
    return averaged + kFirstWindowOverLowDb + (kFirstWindowOverHighDb - kFirstWindowOverLowDb) * toHigh;
}


double VisDetector::leaderHzBeside(const ToneMeter &t, const Leader &leader, const std::vector<Stretch> &clicked) const
{
    if (clicked.empty()) return leader.hz;
    // (the products reach a lag back: a click's reach that far after it as well; the clicks'
    // frames overlap, and are taken out once where they do)
    cdouble q = t.products(leader.from, leader.to);
    const int64_t reach = ms(5) + t.lag();
    int64_t done = leader.from;
    for (const Stretch &c : clicked) {
        const int64_t a = std::max({c.from - ms(5), done, leader.from}), b = std::min(c.to + reach, leader.to);
        if (a >= b) continue;
        q -= t.products(a, b);
        done = b;
    }
    if (std::abs(q) <= 0) return leader.hz;
    return leader.hz + wrapPi(std::arg(q) - t.lagRadians(leader.hz)) / t.lagRadians(1);
}

std::vector<VisDetector::Stretch> VisDetector::clicks(const SignalView &s, std::initializer_list<Stretch> leaders,
                                                      double leaderHz) const
{
    int n = 1;
    while (n < ms(kClickFrameMs)) n *= 2;
    // (a Blackman-Harris window: its sidelobes, 92 dB down, keep a clean tone out of the noise read)
    std::vector<float> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = 2 * std::numbers::pi * i / n;
        w[size_t(i)] = float(0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x));
    }
    std::vector<Stretch> frames;
    std::vector<double> noise;
    fftwf_complex *buf = fftwf_alloc_complex(size_t(n));
    const double binHz = rate_.hz / n;
    for (const Stretch &l : leaders)
        for (int64_t f = l.from; f + n <= l.to; f += n / 2) {
            if (!s.has(f, f + n)) continue;
            for (int i = 0; i < n; ++i) {
                const cfloat v = s.zAt(f + i) * w[size_t(i)];
                buf[i][0] = v.real();
                buf[i][1] = v.imag();
            }
            fftwf_execute_dft(dsp::complexForwardPlan(n), buf, buf);
            double sum = 0;
            int bins = 0;
            for (int k = 0; k < n; ++k) {
                const double d = std::fabs((k <= n / 2 ? k : k - n) * binHz - leaderHz);
                if (d < kClickNoiseFromHz || d > kClickNoiseToHz) continue;
                sum += double(buf[k][0]) * buf[k][0] + double(buf[k][1]) * buf[k][1];
                ++bins;
            }
            frames.push_back({f, f + n});
            noise.push_back(bins ? sum / bins : 0);
        }
    fftwf_free(buf);
    std::vector<Stretch> out;
    if (noise.size() < 3) return out;
    std::vector<double> sorted = noise;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double limit = kClickOverNoise * sorted[sorted.size() / 2];
    for (size_t i = 0; i < frames.size(); ++i)
        if (noise[i] > limit) out.push_back(frames[i]);
    // (in time: the leaders come latest first)
    std::sort(out.begin(), out.end(), [](const Stretch &x, const Stretch &y) { return x.from < y.from; });
    int runs = 0; // (a click reads in a frame or two running)
    for (size_t i = 0; i < out.size(); ++i) runs += i == 0 || out[i - 1].to < out[i].from ? 1 : 0;
    if (runs > kLoneClicks || double(out.size()) > kMostClickShare * double(frames.size())) out.clear();
    return out;
}

} // namespace vareror::core::rx
