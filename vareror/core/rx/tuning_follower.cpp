#include "tuning_follower.h"

#include <algorithm>
#include <cmath>

namespace vareror::core::rx {

namespace {
// A reading further from the line than kOutlierSigmas of the readings' scatter (and kLeastHz)
// is taken out (a click, a sync lost in noise); a move is followed in full once it stands
// kClearSigmas + 1 of its own error clear of none, and not at all under kClearSigmas: with 2,
// light noise (30 dB) moved a photo 0.3 dB (drift; noise).
constexpr double kOutlierSigmas = 3, kLeastHz = 1, kClearSigmas = 4;
// Hz: readings scattered wider than this about their line are not a drift's (an echo's copy of
// the picture before the sync, or a carrier near the tones, changing them line by line), and
// are not followed; a clean drift's scatter under half a hertz (drift; echoes; carriers). In
// noise the readings scatter by themselves, up to kMostNoisyScatterHz.
constexpr double kMostScatterHz = 1.5, kMostNoisyScatterHz = 30;
// In noise, the readings' scatter is the noise's, and says nothing of an echo: a copy of the
// picture a few milliseconds late, under the sync pulse's first part, moves the readings with
// the picture's content, line after line, as slowly as a drift. It takes a larger share of the
// pulse's power than the noise does: readings whose median share is over kShareOverNoise times
// the noise's expected share (and kLeastShare) are not followed (a 3 ms echo at -3 dB takes
// 0.18 where 20 dB of noise takes 0.003 and 10 dB 0.03; drift; echoes).
constexpr double kShareOverNoise = 2, kLeastShare = 0.01;
// A step: the recent readings split in two, at least kStepSide readings each side, lie on
// average less than kStepFit as far from their two sides' levels as from their line, and the
// levels lie further apart than kStepSigmas times either side's mean distance from its level,
// and kLeastStepHz. A carrier near the tones that starts or stops
// steps them so (its pull on the sync's reading comes or goes at once); a drift, warming or
// wandering, moves them along a line, which two levels fit worse than a line does.
constexpr int kStepSide = 5;
constexpr double kStepFit = 0.5, kStepSigmas = 6, kLeastStepHz = 0.3;

double median(std::vector<double> &v)
{
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}
} // namespace

void TuningFollower::start(double headerAt, double noiseShare, double periodSec)
{
    const bool noisy = noiseShare > 0;
    noisy_ = noisy;
    mostShare_ = noisy ? std::max(kLeastShare, kShareOverNoise * noiseShare) : 1;
    readings_.clear();
    const auto atLeast = [&](int count, double sec) { return periodSec > 0 ? std::max(count, int(std::ceil(sec / periodSec))) : count; };
    firstCount_ = noisy ? atLeast(kNoisyFirst, kNoisyFirstSec) : kFirst;
    recentCount_ = noisy ? atLeast(kNoisyRecent, kNoisyRecentSec) : kRecent;
    mostScatter_ = noisy ? kMostNoisyScatterHz : kMostScatterHz;
    headerAt_ = std::min(0.0, headerAt);
    haveFirst_ = false;
    first_ = firstError_ = 0;
    stepped_ = 0;
}

void TuningFollower::add(int k, double hz, double share)
{
    if (!std::isfinite(hz)) return;
    readings_.push_back({k, hz - stepped_, share});
    takeOutStep();
    if (haveFirst_) {
        if (noisy_ && int(readings_.size()) <= recentCount_) firstErrorAgain();
        return;
    }
    if (int(readings_.size()) < firstCount_) return;
    // (the first readings' line taken back to the header: the tuning was drifting already)
    used_ = readings_;
    double a = 0, b = 0, sigma = 0, mean = 0, sxx = 0;
    if (!fit(a, b, sigma, mean, sxx)) return;
    first_ = a + b * headerAt_;
    firstError_ = lineError_ = errorAt(headerAt_, sigma, mean, sxx);
    firstMeanK_ = mean;
    firstMeanHz_ = a + b * mean;
    firstSigma_ = sigma;
    firstUsed_ = int(used_.size());
    haveFirst_ = true;
}

// In noise the first readings' own line, taken back to the header, is as unsure as their slope
// over those few periods: its error (9.5 Hz for Martin 1 at 10 dB) held a slow drift unfollowed
// until it stood some 50 Hz off, and a photo drifting 0.5 Hz/s lost 3 dB. Their mean is sure to
// a few hertz where they lie, and taken back along the slope of the readings since (as far as the
// recent ones reach: further on, a drift of 2 Hz/s has moved the tones 100 Hz and more, where the
// band's edge bends the sync's reading) gives the header's tuning to some 5 Hz. The line stays the
// header's tuning (taken to that second reading, a picture drifting 2 Hz/s lost 0.2-0.4 dB: the
// slope since bends too), and its error is how far it lies from that reading, as sure as that
// reading is at least, and no more than its own (drift).
void TuningFollower::firstErrorAgain()
{
    used_ = readings_;
    double a = 0, b = 0, sigma = 0, mean = 0, sxx = 0;
    if (!fit(a, b, sigma, mean, sxx) || sxx <= 0) return;
    const double back = firstMeanK_ - headerAt_;
    const double sure = std::hypot(firstSigma_ / std::sqrt(double(firstUsed_)), sigma / std::sqrt(sxx) * back);
    firstError_ = std::min(lineError_, std::max(sure, std::fabs(first_ - (firstMeanHz_ - b * back))));
}

void TuningFollower::takeOutStep()
{
    const size_t n = std::min(readings_.size(), size_t(kRecent));
    // (a step is taken only from the first periods' tuning on; and two levels, each a reading,
    // lie no further apart than the readings' range: a clean picture's readings, within a
    // tenth of a hertz or so, need no search)
    if (n < size_t(2 * kStepSide) || !haveFirst_) return;
    const size_t n0 = readings_.size() - n, end = readings_.size();
    const auto [lo, hi] = std::minmax_element(readings_.begin() + long(n0), readings_.end(),
                                              [](const Reading &x, const Reading &y) { return x.hz < y.hz; });
    if (hi->hz - lo->hz < kLeastStepHz) return;
    // the least-squares line's mean distance from the readings
    double sk = 0, sh = 0;
    for (size_t i = n0; i < end; ++i) {
        sk += readings_[i].k;
        sh += readings_[i].hz;
    }
    const double kMean = sk / double(n), hMean = sh / double(n);
    double sxx = 0, sxy = 0;
    for (size_t i = n0; i < end; ++i) {
        sxx += (readings_[i].k - kMean) * (readings_[i].k - kMean);
        sxy += (readings_[i].k - kMean) * (readings_[i].hz - hMean);
    }
    const double b = sxx > 0 ? sxy / sxx : 0;
    double lineOff = 0;
    for (size_t i = n0; i < end; ++i) lineOff += std::fabs(readings_[i].hz - hMean - b * (readings_[i].k - kMean));
    lineOff /= double(n);
    // the best split in two levels (each side's median), by the readings' mean distance from them
    // (each side's readings kept sorted as the split moves: its median is the middle one, as
    // the selection of it gave)
    double best = -1, bestStep = 0, bestSide = 0, bestBefore = 0, bestBeforeOff = 0;
    size_t bestAt = 0;
    auto offFrom = [&](size_t from, size_t to, double m) {
        double off = 0;
        for (size_t i = from; i < to; ++i) off += std::fabs(readings_[i].hz - m);
        return off;
    };
    std::vector<double> &before = scratch_, &after = sortedAfter_;
    before.clear();
    after.clear();
    for (size_t i = n0; i < end; ++i) (i < n0 + kStepSide ? before : after).push_back(readings_[i].hz);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    for (size_t at = n0 + kStepSide; at + kStepSide <= end; ++at) {
        if (at > n0 + kStepSide) {
            const double moving = readings_[at - 1].hz;
            before.insert(std::upper_bound(before.begin(), before.end(), moving), moving);
            after.erase(std::lower_bound(after.begin(), after.end(), moving));
        }
        const double levelBefore = before[before.size() / 2], levelAfter = after[after.size() / 2];
        const double offBefore = offFrom(n0, at, levelBefore), offAfter = offFrom(at, end, levelAfter);
        const double off = (offBefore + offAfter) / double(n);
        if (best < 0 || off < best) {
            best = off;
            bestStep = levelAfter - levelBefore;
            bestSide = std::max(offBefore / double(at - n0), offAfter / double(end - at));
            bestAt = at;
            bestBefore = levelBefore;
            bestBeforeOff = offBefore / double(at - n0);
        }
    }
    // (only a step away from the first periods' tuning: one that comes while a drift is followed
    // cannot be told from the drift's readings turning)
    if (std::fabs(bestBefore - first_) > std::max(kLeastHz, kOutlierSigmas * bestBeforeOff)) return;
    if (best < 0 || best > kStepFit * lineOff || std::fabs(bestStep) < std::max(kLeastStepHz, kStepSigmas * bestSide))
        return;
    // (the readings from the step on are set back to the level before it, and those to come too)
    for (size_t i = bestAt; i < end; ++i) readings_[i].hz -= bestStep;
    stepped_ += bestStep;
}

bool TuningFollower::fit(double &a, double &b, double &sigma, double &mean, double &sxx) const
{
    for (int pass = 0; pass < 2; ++pass) {
        const double n = double(used_.size());
        if (n < 3) return false;
        double sk = 0, sh = 0;
        for (const Reading &r : used_) {
            sk += r.k;
            sh += r.hz;
        }
        mean = sk / n;
        const double hMean = sh / n;
        double sxy = 0;
        sxx = 0;
        for (const Reading &r : used_) {
            sxx += (r.k - mean) * (r.k - mean);
            sxy += (r.k - mean) * (r.hz - hMean);
        }
        b = sxx > 0 ? sxy / sxx : 0;
        a = hMean - b * mean;
        scratch_.clear();
        for (const Reading &r : used_) scratch_.push_back(std::fabs(r.hz - a - b * r.k));
        sigma = 1.4826 * median(scratch_);
        if (pass == 0) {
            const double limit = std::max(kLeastHz, kOutlierSigmas * sigma);
            std::erase_if(used_, [&](const Reading &r) { return std::fabs(r.hz - a - b * r.k) > limit; });
        }
    }
    return true;
}

double TuningFollower::errorAt(double k, double sigma, double mean, double sxx) const
{
    const double n = double(used_.size());
    return sigma * std::sqrt(1 / n + (sxx > 0 ? (k - mean) * (k - mean) / sxx : 0));
}

double TuningFollower::driftAt(int k) const
{
    if (!haveFirst_) return 0;
    const size_t n0 = readings_.size() > size_t(recentCount_) ? readings_.size() - size_t(recentCount_) : 0;
    used_.assign(readings_.begin() + long(n0), readings_.end());
    double a = 0, b = 0, sigma = 0, mean = 0, sxx = 0;
    if (!fit(a, b, sigma, mean, sxx) || sigma > mostScatter_) return 0;
    if (mostShare_ < 1) {
        scratch_.clear();
        for (const Reading &r : used_) scratch_.push_back(r.share);
        if (median(scratch_) > mostShare_) return 0;
    }
    const double error = std::hypot(errorAt(k, sigma, mean, sxx), firstError_);
    const double d = a + b * k - first_;
    const double clear = error > 0 ? std::fabs(d) / error : 1e9;
    const double recent = d * std::clamp(clear - kClearSigmas, 0.0, 1.0);
    // (no recent move, nothing to follow whatever the whole line says: the fit through every
    // reading, the follower's dearest step, is left out)
    if (recent == 0) return 0;
    // A drift goes on: the line through every reading since the first ones must see it too, as
    // far. What the picture before the sync (an echo's copy of it) or a clip does to the
    // readings comes and goes with the picture's content, and the two lines part.
    used_.assign(readings_.begin(), readings_.end());
    if (!fit(a, b, sigma, mean, sxx)) return 0;
    const double whole = a + b * k - first_;
    if (whole * recent <= 0) return 0;
    return std::fabs(whole) < std::fabs(recent) ? whole : recent;
}

} // namespace vareror::core::rx
