// The colour-level rule: whether a colour-difference picture came from a full-range encoder
// (see picture_composer.h), judged on flat stretches of its luminance.
#include "picture_composer.h"

#include "picture_composer_tuning.h"

#include <algorithm>
#include <numeric>

namespace vareror::core::rx {

// Statistics for the colour-level rule: only flat stretches count (kFlatRun pixels or more
// within kFlatSpread levels of each other, or in a clean picture kBeatRun within kBeatSpread),
// judged by their mean, so the overshoot and ringing beside a sharp edge and the scatter of
// noise cannot pass for full-range levels.
void PictureComposer::countLevels(int line, const float *y, int n, int silentFrom, int silentTo)
{
    silent_[size_t(line)] = {std::clamp(silentFrom, 0, n), std::clamp(silentTo, silentFrom, n)};
    // a filtered picture is judged by its filtered luminance: noise scatters the flat
    // stretches of the line as decoded
    if (!weak_) count(line, y, n);
}

void PictureComposer::count(int line, const float *y, int n)
{
    Levels c;
    const auto [silentFrom, silentTo] = silent_[size_t(line)];
    c.count = n - (silentTo - silentFrom);
    outside_.assign(size_t(std::max(0, n)), 0);
    markOutside(y, n, kFlatSpread, kFlatRun, 0, silentFrom, silentTo);
    // A clean picture's flat area scatters where a carrier left in the signal beats with its
    // tone (a Robot 36 photo's white, a carrier 20 dB under at 1870 Hz: 235..260, 8 pixels a
    // beat): over a long stretch the beat averages out of the mean. In noise the scatter is the
    // noise's, and a wide one would let noise pass for a level.
    if (noiseToSignal_ <= kCleanNoise) markOutside(y, n, kBeatSpread, kBeatRun, kBeatTrim, silentFrom, silentTo);
    for (int8_t side : outside_) {
        c.low += side < 0;
        c.high += side > 0;
    }
    Levels &old = levels_[size_t(line)];
    total_.count += c.count - old.count;
    total_.low += c.low - old.low;
    total_.high += c.high - old.high;
    old = c;
}

// Marks the pixels of each stretch of `run` pixels or more within `spread` levels of each
// other whose mean, `trim` pixels at either end left out, lies outside the studio range: -1
// under it, +1 over it.
void PictureComposer::markOutside(const float *y, int n, float spread, int run, int trim, int silentFrom, int silentTo)
{
    int i = 0;
    while (i < n) {
        if (i == silentFrom && silentTo > silentFrom) {
            i = silentTo;
            continue;
        }
        float lo = y[i], hi = y[i];
        int j = i + 1;
        for (; j < n && !(j == silentFrom && silentTo > silentFrom); ++j) {
            const float nlo = std::min(lo, y[j]), nhi = std::max(hi, y[j]);
            if (nhi - nlo > spread) break;
            lo = nlo;
            hi = nhi;
        }
        if (j - i >= run) {
            const double mean = std::accumulate(y + i + trim, y + j - trim, 0.0) / (j - i - 2 * trim);
            const int8_t side = mean < kFullLow - kFullLowPerNoise * noiseToSignal_    ? -1
                                : mean > kFullHigh + kFullHighPerNoise * noiseToSignal_ ? 1
                                                                                        : 0;
            if (side != 0) std::fill(outside_.begin() + i, outside_.begin() + j, side);
        }
        i = j;
    }
}

// Full range when more than 0.4 % of the luminance lies in flat stretches outside the
// studio range, or 0.1 % in a clean picture (see kCleanNoise).
bool PictureComposer::fullRangeNow() const
{
    if (total_.count <= 0) return false;
    const int oneIn = noiseToSignal_ <= kCleanNoise ? kCleanFullShareOneIn : kFullShareOneIn;
    return int64_t(total_.low + total_.high) * oneIn > total_.count;
}

} // namespace vareror::core::rx
