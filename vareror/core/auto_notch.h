#pragma once
// The automatic notch (the LMS auto-notch modes): finds steady carriers in the received audio (a
// tuning whistle, a CW signal beside the picture) and takes each out by subtracting it, its
// amplitude followed by an LMS canceller on a sine reference whose phase a loop holds on the
// carrier. A canceller takes out only a fraction of a hertz about the carrier, where a notch wide
// enough to hold a carrier would take the picture's tones with it. The canceller's mean cannot
// tell the carrier from a picture's own tone at its frequency; what is left once it is taken out
// can: an FM signal's envelope is steady, and a carrier's error beats in it. Each analysis
// corrects the carrier by that reading, and what was taken out of the stretches it read, which
// still wait to be passed on.
//
// What is a carrier: a line in the spectrum of the last kWindowSeconds whose removal leaves an
// FM signal's steady envelope where it was beating with the carrier, and nowhere spoils it. An
// SSTV signal has one tone at a time, so beside a picture a carrier shows by its beats; a
// picture's own tones repeated line after line (a colour down a column, the grey wedge of a test
// card) leave no beats to take out, and their removal beats with the picture wherever it moves
// away (a line sync at the least). A tone alone is taken where it holds one phase all through the
// window, which no picture's stretch does through the porches between its scans, but not while a
// picture is being received (some modes send a scan after another with no porch between) nor
// near black or the leader's tone: those are taken once they have stood longer than any mode's
// line (or, near black, once an FM signal has come beside one). A carrier let go (a stretch of the picture's own tone on it, or beside it, spoilt the
// test) and found again soon after at its frequency is taken again without the wait a new one
// has, as it was.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vareror::core::dsp {

class AutoNotch {
public:
    // Fast follows a carrier's level within a second and its drift with a loop of 0.2 Hz; slow
    // within three seconds and 0.15 Hz, and takes less of the picture's spectrum about it; a
    // carrier far weaker than the picture, more slowly still. Either loop widens while its drift
    // changes faster than it follows (a carrier wobbling).
    enum class Speed { Fast, Slow };

    AutoNotch();
    ~AutoNotch();
    AutoNotch(const AutoNotch &) = delete;
    AutoNotch &operator=(const AutoNotch &) = delete;

    void configure(bool on, Speed speed, double rate);
    void reset();
    // Each sample comes out delay() samples after it went in: a carrier is found only once it has
    // filled the window, and one found while a picture is being received is then taken out back
    // to where it began, where it would otherwise stand in the lines already passed on.
    void run(float *x, size_t n);
    int delay() const { return on_ ? late_ : 0; }
    // The samples still waiting, in order, taken out (before the notch is switched off: the stream
    // goes on without a gap).
    std::vector<float> drain();
    bool on() const { return on_; }
    // While a picture is being received, a tone with nothing beside it is taken only once it has
    // stood kLoneSeconds.
    void pictureGoing(bool going) { picture_ = going; }
    // The carriers being taken out (Hz), strongest first; frequency(): the strongest, 0: none.
    std::vector<double> carriers() const;
    double frequency() const;
    // ... and those let go within the last `seconds` (Hz, as they were let go), after them.
    std::vector<double> carriersSince(double seconds) const;

    // s: the spectrum and the tests read this much of the audio (a carrier 10 dB under the picture
    // stands 13 dB over the picture's own spectrum in it) (carriers).
    static constexpr double kWindowSeconds = 0.37;
    // s: the window is looked at again this often; with kQuickPasses passes running a carrier is
    // taken 0.46 s after it began, a span longer than Martin 1's and Scottie 1's line, so that a
    // uniform stretch of theirs beside a carrier is broken by a sync within it (carriers).
    static constexpr double kHopSeconds = 0.046;
    static constexpr int kQuickPasses = 3;
    // s: a tone that is not taken quickly is taken once it has stood this long, longer than the
    // line of every mode with line syncs; Hz: within kBandHz of black or the leader's tone, a tone
    // is only taken so (carriers).
    static constexpr double kLoneSeconds = 1.5;
    static constexpr double kBandHz = 100;

private:
    struct Carrier {
        double hz = 0;                              // where it was found
        std::complex<double> osc{1, 0}, step{1, 0}; // the reference and its turn per sample
        double turn = 0;                            // the loop's correction of the turn (rad)
        double drift = 0;                           // ... and how it changes per sample
        std::complex<double> a{0, 0};               // the carrier's amplitude on the reference
        double found = 0;                           // ... as it was when taken
        std::complex<double> near{0, 0};            // what is left about it (a picture's tone)
        int64_t since = 0;                          // the sample it was taken at
        int64_t from = 0;                           // ... this time (see amend())
        double mu = 0;                              // the amplitude's step, by its age,
        double loopP = 0, loopI = 0, loopD = 0;     // and the loop's gains
        int misses = 0;                             // analyses running its test failed
        double phaseMean = 0, loopFloor = 0;        // the loop's phase error, low-passed; its least width
        std::vector<double> hops;                   // its frequency at the window's last analyses
        double envelopePhase = 0;                   // the envelope's phase readings, low-passed
        double off = 0, offSquare = 0;              // the window's line less their mean, smoothed, and its square
        std::vector<std::complex<float>> taken;     // what was taken out, a ring as ring_
        std::vector<std::complex<float>> amended;   // its error as mended so far (see amend()), a ring as ring_
    };
    struct Track {
        double hz = 0;
        int64_t since = 0; // the sample where its passes began
        int passes = 0;
        bool quick = true;  // every pass may take it quickly
        bool beside = true; // every pass found an FM signal beside it
    };
    struct Lost {
        double hz = 0;
        int64_t at = 0, since = 0; // the sample it was let go at, and the one it was taken at
        double drift = 0, loopFloor = 0;
        bool weak = false; // it held under kWeakShare of the window's power
    };
    // the envelope's reading of a carrier's error (see steadyEnvelope()), and how it changes
    // across the stretches it read, per stretch (see envelopeSlope())
    struct EnvelopeReading {
        std::complex<double> rho{0, 0}, slope{0, 0};
    };
    // the sums over the stretches the envelope is read on, in one pass: of the regressors v and
    // x v (real and imaginary; x in stretches from their middle) and of the envelope y, of their
    // products, and of the model's power
    struct EnvelopeSums {
        double n = 0, sum[5] = {}, products[5][5] = {}, model = 0;
    };
    struct Candidate {
        double hz = 0;
        std::complex<double> a{0, 0}; // amplitude at the window's last sample
        bool beside = false;          // an FM signal beside it
        double rest = 0;              // the window's mean power with it taken out
        bool steady = false;          // alone, in one phase all through
        bool held = false;            // in one phase and amplitude all through, whatever beside it
    };

    void analyse();
    void spectrum();
    void band(int &lo, int &hi) const;
    // the window's mean power (framePower_, read once an analysis)
    double framePower() const;
    // whether c, as it was when taken, holds under kWeakShare of that
    bool isWeak(const Carrier &c) const;
    std::vector<Candidate> candidates();
    // the carrier let go within kFollowHz of f, if one was
    const Lost *lostNear(double f) const;
    // the power of the lines among `found` apart from c that stood before it
    double linesBefore(const Candidate &c, const std::vector<Candidate> &found) const;
    std::complex<double> lineAt(double hz);
    void turns(double w, int n);
    // held: a carrier being taken out, tested on what the canceller took out (see modelOf());
    // lost: the carrier let go where the line stands, if one was
    bool carrierTest(Candidate &c, bool held = false, const Lost *lost = nullptr);
    bool holdsPhase() const;
    void modelOf(const Carrier &c);
    void measureStretches();
    void testSignal(int skip);
    void follow();
    void measureOffset(Carrier &c);
    // takes the reading's error (as steadyEnvelope() returns it) out of the samples it read
    void amend(Carrier &c, const EnvelopeReading &reading);
    // corrects c by the window's envelope and returns the reading: the carrier's error as a share
    // of what is taken out
    EnvelopeReading steadyEnvelope(Carrier &c);
    // the window's analytic samples the envelope is read over, [first, end)
    std::pair<int, int> envelopeRead() const;
    EnvelopeSums envelopeSums() const;
    std::complex<double> envelopeSlope(const EnvelopeSums &s, double ridge) const;
    // whether the canceller has lost the carrier it holds (see kCollapsed)
    bool collapsedOn(const Carrier &c);
    void take(const std::vector<Candidate> &found);
    void lock(const Candidate &c, const Lost *was = nullptr);
    // from: the sample a carrier just taken began at, as far as the window's passes tell
    void takeBack(double hz, int64_t from);
    void settle(Carrier &c) const;
    double hz(const Carrier &c) const;

    bool on_ = false, picture_ = false;
    Speed speed_ = Speed::Fast;
    double rate_ = 11025;
    int n_ = 4096, hop_ = 512;
    std::vector<float> ring_; // the last n_ input samples, twice written
    int pos_ = 0;
    int late_ = 0;            // samples the output waits (see delay())
    std::vector<float> waiting_; // the last late_ outputs, sample j at j % late_
    int64_t count_ = 0;       // input samples so far
    int sinceAnalysis_ = 0;
    double tauMost_ = 1, loopLeast_ = 0.1, nearStep_ = 0, phaseStep_ = 0;
    std::vector<Carrier> carriers_;
    std::vector<Track> tracks_;
    std::vector<Lost> lost_;
    // analysis buffers
    std::vector<float> frame_, win_, power_;
    double framePower_ = 0;
    double windowSum_ = 0;
    std::vector<float> weighted_;       // the window's samples, weighted
    std::vector<float> zRe_, zIm_;      // the window's analytic signal, band-limited, every other
    int shiftBin_ = 0;                  // sample, shifted down by this bin
    std::vector<float> tRe_, tIm_;      // ... with the carriers being taken out taken out
    const float *testRe_ = nullptr, *testIm_ = nullptr; // what the tests read (see testSignal())
    std::vector<float> turnRe_, turnIm_; // a reference's turns (see turns())
    std::vector<float> modelRe_, modelIm_; // a carrier as taken out (see modelOf())
    std::vector<float> shiftRe_, shiftIm_; // the shift down by shiftFor_ bins
    int shiftFor_ = -1;
    static constexpr int kBlock = 64;
    struct Stretch {
        double power = 0, variance = 0; // of the envelope (the power) through it
        bool even = false;              // its halves' power within kPowerStep
    };
    std::vector<Stretch> stretches_;
    std::vector<std::complex<double>> held_; // each stretch's tone against the tone as found
    std::vector<std::pair<float, int>> peaks_;
    double e0_ = 0, meanPower_ = 0;     // the stretches' variances summed, and their mean power
    float *fftReal_ = nullptr;
    void *fftOut_ = nullptr, *fftZ_ = nullptr;
};

} // namespace vareror::core::dsp
