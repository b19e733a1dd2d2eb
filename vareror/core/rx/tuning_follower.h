#pragma once
// The tuning follower: a receiver or sender warming up drifts by a hertz or two a second, and
// over a picture of a minute or two that moves every tone by far more than the header's
// mistuning. Each period's sync tone is read where the grid puts it, and a straight line
// through the recent readings (those that stand out of it taken out) gives how far the tuning
// has moved since the first periods. Only a move that stands clear of the readings' own
// scatter, and that the line through every reading so far sees too, is followed (as far as
// both see it), so a picture that does not drift is read as before, noise and all; in noise,
// only while the sync pulses hold no more than the noise's share of other signals.

#include <vector>

namespace vareror::core::rx {

class TuningFollower {
public:
    // A picture starts; the header's mistuning was measured at period `headerAt` (a fraction,
    // before period 0; 0 without a header): the drift is reckoned from there. In noise
    // (`noiseShare`: the share of the sync's power the noise is expected to take, above 0)
    // more readings are needed to tell a drift, over kNoisyFirstSec and kNoisyRecentSec at
    // least (periods `periodSec` long).
    void start(double headerAt, double noiseShare = 0, double periodSec = 0);
    // Period k's sync tone read `hz` off its nominal tone, `share` of its power not the tone's
    // (in noise).
    void add(int k, double hz, double share = 0);
    // How far the tuning has moved by period k since the first periods (Hz; 0 while it cannot
    // tell).
    double driftAt(int k) const;

    // Readings the first periods' tuning is taken from, and how many recent ones the line
    // goes through (clean; in noise, kNoisyFirst and kNoisyRecent).
    static constexpr int kFirst = 8, kRecent = 24, kNoisyFirst = 24, kNoisyRecent = 64;
    static constexpr double kNoisyFirstSec = 8, kNoisyRecentSec = 24;

private:
    struct Reading {
        int k;
        double hz;
        double share;
    };
    std::vector<Reading> readings_;
    // A straight line through `used_` with one pass taking out the readings that stand out of
    // it: hz = a + b k; `sigma` the readings' scatter about it, `mean` and `sxx` their periods'
    // mean and spread. False with fewer than 3.
    bool fit(double &a, double &b, double &sigma, double &mean, double &sxx) const;
    // A step in the recent readings (a carrier near the tones starting or stopping, not the
    // tuning) is taken out of them, and out of the readings to come: `stepped_` in all.
    void takeOutStep();
    void firstErrorAgain();
    double errorAt(double k, double sigma, double mean, double sxx) const;
    int firstCount_ = kFirst, recentCount_ = kRecent;
    double mostScatter_ = 0, mostShare_ = 1;
    double headerAt_ = 0;
    double first_ = 0, firstError_ = 0; // the readings' line at headerAt_, and its error
    // In noise: the line's own error; the first readings' mean (Hz), their mean period, their
    // scatter and number, which judge the line again (see firstErrorAgain()).
    double lineError_ = 0, firstMeanHz_ = 0, firstMeanK_ = 0, firstSigma_ = 0;
    int firstUsed_ = 0;
    bool noisy_ = false;
    bool haveFirst_ = false;
    double stepped_ = 0;
    mutable std::vector<double> scratch_;
    std::vector<double> sortedAfter_; // the readings after a step's split, sorted
    mutable std::vector<Reading> used_;
};

} // namespace vareror::core::rx
