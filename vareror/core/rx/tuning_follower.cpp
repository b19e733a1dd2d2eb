#include "tuning_follower.h"

#include <algorithm>
#include <cmath>

namespace vareror::core::rx {

namespace {
// A reading further from the line than kOutlierSigmas of the readings' scatter (and kLeastHz)
// is taken out (a click, a sync lost in noise); a move is followed in full once it stands
// kClearSigmas + 1 of its own error clear of none, and not at all under kClearSigmas (drift).
constexpr double kOutlierSigmas = 3, kLeastHz = 1, kClearSigmas = 2;
// Hz: readings scattered wider than this about their line are not a drift's (an echo's copy of
// the picture before the sync, changing line by line), and are not followed (drift; echoes).
constexpr double kMostScatterHz = 4;

double median(std::vector<double> &v)
{
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}
} // namespace

void TuningFollower::start(double headerAt)
{
    readings_.clear();
    headerAt_ = std::min(0.0, headerAt);
    haveFirst_ = false;
    first_ = firstError_ = 0;
}

void TuningFollower::add(int k, double hz)
{
    if (!std::isfinite(hz)) return;
    readings_.push_back({k, hz});
    if (haveFirst_ || int(readings_.size()) < kFirst) return;
    // (the first readings' line taken back to the header: the tuning was drifting already)
    used_ = readings_;
    double a = 0, b = 0, sigma = 0, mean = 0, sxx = 0;
    if (!fit(a, b, sigma, mean, sxx)) return;
    first_ = a + b * headerAt_;
    firstError_ = errorAt(headerAt_, sigma, mean, sxx);
    haveFirst_ = true;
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
    const size_t n0 = readings_.size() > size_t(kRecent) ? readings_.size() - size_t(kRecent) : 0;
    used_.assign(readings_.begin() + long(n0), readings_.end());
    double a = 0, b = 0, sigma = 0, mean = 0, sxx = 0;
    if (!fit(a, b, sigma, mean, sxx) || sigma > kMostScatterHz) return 0;
    const double error = std::hypot(errorAt(k, sigma, mean, sxx), firstError_);
    const double d = a + b * k - first_;
    const double clear = error > 0 ? std::fabs(d) / error : 1e9;
    return d * std::clamp(clear - kClearSigmas, 0.0, 1.0);
}

} // namespace vareror::core::rx
