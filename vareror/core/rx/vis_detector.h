#pragma once
// The VIS detector: finds the 8-bit, 16-bit and narrow 24-bit headers in the decision band and
// says which mode follows and where its first line starts. It only reports; starting the
// picture is the receiver's business.

#include "signal.h"

#include <initializer_list>
#include <optional>
#include <vector>

namespace vareror::core::rx {

class ToneMeter;

struct VisEvent {
    int mode = 0;
    double firstSync = 0;    // working sample where period 0's sync starts
    double headerStart = 0;  // working sample where the header's leader begins
    double headerEnd = 0;    // working sample where the VIS ends (AVT 90's header follows)
    double leaderHz = 1900;  // the leader as received: 1900 plus the mistuning
    double snrDb = 99;       // signal-to-noise ratio in 3 kHz, measured on the leader
    bool narrow = false;     // a narrow-mode (24-bit) header
    // Some of its tones were erasures (a crash took them out): the code's unknown bits may
    // name any of `modes` (the first is `mode`), and the header holds only once one of their
    // line syncs is found where it puts them.
    bool doubtful = false;
    // Read below where a header is taken on its own (its leader under ToneMeter coherence 0.4,
    // some -4 dB), or read only by its tones' matched filters: doubtful too, held until its line
    // train is found over several periods.
    bool weak = false;
    std::vector<int> modes;
};

class VisDetector {
public:
    explicit VisDetector(const WorkingRate &rate) : rate_(rate) {}
    // Looks at what has arrived since the last call; returns at the first header found (call
    // again for more). During a picture (`duringPicture`) the whole header must be there, the
    // first leader and break included.
    std::optional<VisEvent> scan(const ToneMeter &tones, const SignalView &s, bool duringPicture);

private:
    // the leader before a candidate: its stretch and frequency (its cleanness,
    // ToneMeter::coherence, is taken only by a candidate that comes far enough to need it)
    struct Leader {
        int64_t from = 0, to = 0;
        double hz = 0;
    };
    std::optional<VisEvent> tryWide(const ToneMeter &t, const SignalView &s, int64_t c, const Leader &leader, bool duringPicture);
    // During a picture a wide header is taken whole: before the start bit at c, the first leader
    // and the break (as clean as cohMin) as well.
    bool firstLeaderBefore(const ToneMeter &t, int64_t c, double leaderHz, double breakHz, double cohMin) const;
    // Outside a picture, a wide header the checks above turned down at every candidate that could
    // take it (its start bit kToneEdgeToMs to kToneEdgeFromMs before c) is read again by its
    // tones' matched filters: each 30 ms tone's energy at its own frequency against the other's,
    // over the whole tone, and its timing from the whole header at once. What such a reading
    // finds is held as a weak header (confirmed by its line train).
    std::optional<VisEvent> readByTones(const ToneMeter &t, const SignalView &s, int64_t c, const Leader &leader);
    std::optional<VisEvent> tryNarrow(const ToneMeter &t, const SignalView &s, int64_t c, const Leader &leader);
    // The leader's SNR, measured on the first of these stretches of it, or where no crash was
    // left out of them.
    struct Stretch {
        int64_t from = 0, to = 0;
    };
    // Where the start bit begins, found on the step into it from the leader, or on a step
    // beside it when a crash hides that one.
    double placeEdge(const ToneMeter &t, const SignalView &s, int64_t c0, double leaderHz, double breakHz) const;
    // A weak or sub-0 dB header placed again by its tones' matched filters (edge), and a weak one's
    // code read by them there put first among its modes (e.modes, e.mode, bits).
    void placeByTones(const ToneMeter &t, const SignalView &s, double leaderHz, bool weak, double &edge, VisEvent &e,
                      int &bits) const;
    double leaderSnrDb(const ToneMeter &t, const SignalView &s, std::initializer_list<Stretch> leaders, double leaderHz,
                       const std::vector<Stretch> &clicked) const;
    // Where a click too weak for the tone meter to take it out lies in the leaders: short
    // stretches whose noise beside the leader's tone stands far above the rest's. None where
    // they are many (clicks that come so often are the band's noise).
    std::vector<Stretch> clicks(const SignalView &s, std::initializer_list<Stretch> leaders, double leaderHz) const;
    // The leader's frequency read beside those clicks (one read over it as noise 1 Hz off).
    double leaderHzBeside(const ToneMeter &t, const Leader &leader, const std::vector<Stretch> &clicked) const;
    int64_t ms(double v) const { return rate_.samples(v); }

    WorkingRate rate_;
    int64_t next_ = 0;       // the next candidate position
    int64_t toneReadUntil_ = 0; // candidates before this were read by their tones already
    // The quick turn-down of a start bit or a narrow header's marker whose tone is surely not
    // where the leader's puts it (ToneMeter::surelyApart, before the frequency is measured):
    // the turns that take the leader's products to the start bit's tone and to the marker's,
    // and the cosines of the two checks' limits. Set by scan.
    cdouble toBreak_ = 1, toMarker_ = 1;
    double breakApart_ = 1, markerApart_ = 1;
};

} // namespace vareror::core::rx
