// The receiver's parts on their own: the front end's timing at every rate and band, block
// sizes that must not matter, the kept signal's store and file, the composer drawing line by
// line what it would draw at once, the band filters' noise figures, the sound ring's lost
// samples, which periods' signal came, the end of a picture with deferred work, the receiver on its thread, where the
// sync tracker places syncs in noise, and a weak carrier's line with the picture's tone taken out.
#include "receiver_thread.h"
#include "rx/declipper.h"
#include "rx/front_end.h"
#include "rx/kept_signal.h"
#include "rx/line_decoder.h"
#include "rx/neighbourhood_sums.h"
#include "rx/picture_composer.h"
#include "rx/picture_composer_parts.h"
#include "rx/signal.h"
#include "rx/signal_presence.h"
#include "rx/sync_tracker.h"
#include "rx/tone_meter.h"
#include "rx_support.h"
#include "sample_ring.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <thread>

using namespace vareror::core;
using namespace vareror::core::rx;
using namespace vareror::rxtest;

namespace {

// Hands a red/green/blue composer every line, each plane's pixels read from
// `level(x, line)` (in line, plane, pixel order), and lets it draw them all.
template <class Level>
void composeAll(PictureComposer &c, Level level)
{
    for (int l = 0; l < c.lines(); ++l) {
        for (Channel ch : {Channel::R, Channel::G, Channel::B}) {
            float *row = c.row(planeOf(ch), l);
            for (int x = 0; x < c.width(); ++x) row[x] = level(x, l);
        }
        c.lineDecoded(l);
    }
    c.end();
    c.settle();
}

// A tone that steps from one frequency to another at an exact instant (between samples),
// phase-continuous.
std::vector<float> toneStep(double rate, double fromHz, double toHz, double stepSeconds, double seconds)
{
    std::vector<float> a(size_t(seconds * rate));
    double phase = 0;
    for (size_t n = 0; n < a.size(); ++n) {
        const double t0 = double(n) / rate, t1 = double(n + 1) / rate;
        a[n] = float(0.5 * std::sin(phase));
        const double before = std::clamp(stepSeconds - t0, 0.0, t1 - t0);
        phase += kTwoPiTest * (fromHz * before + toHz * (t1 - t0 - before));
    }
    return a;
}

struct Track {
    std::vector<float> f, fn;
};

// Runs the signal through a front end in blocks of `block` samples; frequencies by working sample.
Track frontEndTrack(FrontEnd &fe, const std::vector<float> &a, size_t block)
{
    Track t;
    for (size_t p = 0; p < a.size(); p += block) {
        const FrontEndBlock &b = fe.process(a.data() + p, std::min(block, a.size() - p));
        for (size_t j = 0; j < b.size(); ++j)
            if (b.first + int64_t(j) >= 1) {
                t.f.push_back(b.f[j]);
                t.fn.push_back(b.fn[j]);
            }
    }
    return t;
}

// Where a track crosses `level` after sample `from`, between samples.
double crossing(const std::vector<float> &v, double level, size_t from)
{
    for (size_t i = from + 1; i < v.size(); ++i)
        if ((v[i - 1] - level) * (v[i] - level) <= 0 && v[i] != v[i - 1])
            return double(i - 1) + (level - v[i - 1]) / (v[i] - v[i - 1]);
    return -1;
}

} // namespace

class PartsTest : public QObject {
    Q_OBJECT
    void humCancellerAtRate(double rate);
private slots:
    void frontEndTiming_data();
    void frontEndTiming();
    void frontEndBlockSizes();
    void keptSignalStoreAndFile();
    void periodMoveSpansItsContent();
    void weakReadingFollowsSnr();
    void composerDrawsLikeAtOnce_data();
    void composerDrawsLikeAtOnce();
    void composerLineWithoutColour();
    void colourLevelRuleByNoise();
    void weakFilterKeepsColumns();
    void cleanFilterTakesOutAlternation();
    void composerPairColourAtEdge();
    void composerColourFollowsItsNoise();
    void composerBroadColumns();
    void neighbourhoodSumsLikeOnePixel();
    void bandFilterNoiseFigures();
    void humCancellerFindsAndTakesOut();
    void tonesSurelyApart();
    void pictureToneTakenOutLeavesTheCarrier();
    void quickMeasuresAnswerAsFullOnes();
    void overdriveTellsClippedFromLoud();
    void declipperFillsHardClipsOnly();
    void broadBandReadsFineDetail();
    void soundRingKeepsTime();
    void presenceTellsSignalFromNoise();
    void endWaitsForItsRedraw();
    void threadDecodesAsAtOnce();
    void drawnAtTheEndAsLive();
    void syncEdgeUnbiasedInNoise_data();
    void syncEdgeUnbiasedInNoise();
    void syncEndUnbiasedOnCard_data();
    void syncEndUnbiasedOnCard();
};

void PartsTest::frontEndTiming_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("filter");
    QTest::addColumn<double>("snr");
    for (double rate : {11025.0, 44100.0, 48000.0})
        for (int filter = 0; filter < 4; ++filter)
            QTest::newRow(qPrintable(QString("%1 Hz, filter %2").arg(rate).arg(filter))) << rate << filter << 99.0;
    QTest::newRow("11025 Hz, band at 12 dB") << 11025.0 << 1 << 12.0;
    QTest::newRow("48000 Hz, band at 0 dB") << 48000.0 << 1 << 0.0;
}

// Every band and decimation delays its output differently; the front end must line them up
// so that a tone step shows in both bands' frequencies at the working sample it happened at.
void PartsTest::frontEndTiming()
{
    QFETCH(double, rate);
    QFETCH(int, filter);
    QFETCH(double, snr);
    FrontEnd fe(rate);
    FrontEndSettings s;
    s.dspFilter = filter;
    fe.configure(s);
    fe.setPictureBand(snr, false);
    const double step = 0.2371; // s, between samples at every rate
    const Track t = frontEndTrack(fe, toneStep(rate, 1500, 2300, step, 0.4), 1000);
    const double at = step * fe.rate().hz;
    const double f = crossing(t.f, 1900, size_t(at) - 40), fn = crossing(t.fn, 1900, size_t(at) - 40);
    // (a band's own shape moves the step's middle by up to about half a sample)
    QVERIFY2(std::fabs(f - at) < 0.7, qPrintable(QString("picture band steps at %1, not %2").arg(f).arg(at)));
    QVERIFY2(std::fabs(fn - at) < 0.7, qPrintable(QString("decision band steps at %1, not %2").arg(fn).arg(at)));
}

// Blocks of any size give the same working samples.
void PartsTest::frontEndBlockSizes()
{
    const auto a = toneStep(48000, 1200, 2100, 0.0507, 0.3);
    FrontEnd whole(48000), odd(48000), single(48000);
    const Track t1 = frontEndTrack(whole, a, a.size()), t2 = frontEndTrack(odd, a, 37), t3 = frontEndTrack(single, a, 1);
    QCOMPARE(t1.f.size(), t2.f.size());
    QCOMPARE(t1.f.size(), t3.f.size());
    QVERIFY(t1.f == t2.f && t1.f == t3.f);
    QVERIFY(t1.fn == t2.fn && t1.fn == t3.fn);
}

// The store keeps every sample with its frequencies across block boundaries, gives its blocks
// back once released and takes them again; the file gives back what went into it. The broad
// band is kept only from where it was read: before that (within its block, and in the store's
// and the file's other blocks) the picture band stands for it.
void PartsTest::keptSignalStoreAndFile()
{
    WorkingRate rate(11025);
    KeptSignal kept(rate);
    int64_t next = 0, broadFrom = -1, broadTo = INT64_MAX;
    auto append = [&](size_t n, bool broad) {
        FrontEndBlock b;
        b.first = next;
        if (broad && broadFrom < 0) broadFrom = next;
        if (!broad && broadFrom >= 0 && broadTo == INT64_MAX) broadTo = next;
        for (size_t j = 0; j < n; ++j, ++next) {
            b.z.push_back(cfloat(float(next), -float(next)));
            b.zn.push_back(cfloat(0.5f * float(next), 1));
            b.f.push_back(float(next - 1) + 0.25f);  // the frequency of the sample before
            b.fn.push_back(float(next - 1) + 0.75f);
            if (broad) b.zb.push_back(cfloat(float(next), 3 * float(next)));
        }
        kept.append(b);
    };
    auto check = [&](const SignalView &v, int64_t from, int64_t to) {
        for (int64_t i = std::max(from, v.begin); i < std::min(to, v.end); i += 97)
        {
            if (v.zAt(i) != cfloat(float(i), -float(i)) || v.fAt(i) != float(i) + 0.25f || v.fnAt(i) != float(i) + 0.75f)
                return false;
            if (v.znAt(i) != cfloat(0.5f * float(i), 1)) return false;
            const cfloat broad(float(i), 3 * float(i));
            if (v.zbAt(i) != (broadFrom >= 0 && i >= broadFrom && i < broadTo ? broad : v.zAt(i))) return false;
        }
        return true;
    };
    QVERIFY(kept.openFile(100));
    // the broad band from sample 200000 on, in the middle of a block, with the file written
    // as the signal comes
    while (next < 400000) {
        append(size_t(1 + next % 5003), next >= 200000);
        kept.flushFile();
    }
    QVERIFY(broadFrom > 200000 && (broadFrom & (kKeptBlockSize - 1)) != 0);
    kept.flushFile();
    QVERIFY(check(kept.view(), 0, kept.fAvail()));
    QCOMPARE(kept.view().begin, int64_t(0));
    const size_t before = kept.blocksHeld();
    kept.release(350000);
    // (the last 2^18 samples are always kept)
    QVERIFY2(kept.blocksHeld() <= 10, qPrintable(QString::number(kept.blocksHeld())));
    QVERIFY(kept.view().begin > 100000);
    // what the store gave up comes back from the file
    const SignalView fromFile = kept.view(60001, 90000);
    QCOMPARE(fromFile.begin, int64_t(60000));
    QVERIFY(fromFile.end >= 90000);
    QVERIFY(check(fromFile, 60000, 90000));
    // ... and the blocks given back serve what comes next, without the broad band from 450000
    while (next < 800000) append(4096, next < 450000);
    kept.flushFile();
    kept.release(next - 300000);
    QVERIFY(check(kept.view(), next - 250000, kept.fAvail()));
    QVERIFY(kept.blocksHeld() <= before);
    // the file gives back the broad band where it began, where it ended, and the stretch
    // before it
    for (const int64_t at : {broadFrom - 20000, broadTo - 20000, int64_t(60000)}) {
        const SignalView back = kept.view(at + 1, at + 30000);
        QCOMPARE(back.begin, at);
        QVERIFY(back.end >= at + 30000);
        QVERIFY2(check(back, at, at + 30000), qPrintable(QString::number(at)));
    }
}

// A period is drawn again when a new fit moves any of its content: Scottie's green and blue
// scans come before its sync, and a new clock that keeps the sync near and the red scan's
// end in place still moves them (the redraw once looked at the sync and the end only).
void PartsTest::periodMoveSpansItsContent()
{
    const WorkingRate rate = FrontEnd(11025).rate();
    LineDecoder d;
    d.start(modeInfo(6), rate, 320, 99, 0, 0);
    double lo = 0, hi = 0;
    d.extentMs(lo, hi);
    QVERIFY(lo < -250 && hi > 100);
    const double pos = 50000, dc = 0.0004;
    const double pos1 = pos - hi * rate.perMs * dc; // the red scan's end where it was
    const double expect = (hi - lo) * rate.perMs * dc;
    QVERIFY2(std::fabs(d.moved(pos, 1.0, pos1, 1.0 + dc) - expect) < 1e-6 * expect,
             qPrintable(QString("%1 samples, not %2").arg(d.moved(pos, 1.0, pos1, 1.0 + dc)).arg(expect)));
    QCOMPARE(d.moved(pos, 1.0, pos + 7, 1.0), 7.0);
}

// A weak signal's pixels are read (their windows, their average along the line) as the SNR
// the leader gave says, and a little change of it changes them a little: rounded to whole
// pixels, the average along the line went from none to one pixel on either side at 3.6 dB
// for Martin 1 (at 3.1 for PD90), and the same noisy picture came out 1 dB apart on the two
// sides. Here one noisy line is read at SNRs 0.1 dB apart from 2 to 5 dB: no step may carry
// a fifth of the change over the whole range (rounded, one step carried most of it).
void PartsTest::weakReadingFollowsSnr()
{
    const ModeInfo &m = modeInfo(9);
    const RgbImage src = scaled(loadPicture(pictures() + "photo_640x496.png"), m.width, m.height);
    std::vector<float> a = transmission(9, src, 11025);
    a.resize(size_t((0.6 + (m.headerMs() + 8 * m.periodMs) / 1000) * 11025));
    addNoise(a, 11025, 3, 1);
    FrontEnd fe(11025);
    fe.setPictureBand(3, false, 0, true);
    KeptSignal kept(fe.rate());
    for (size_t p = 0; p < a.size(); p += 4096) kept.append(fe.process(a.data() + p, std::min<size_t>(4096, a.size() - p)));
    const int k = 5;
    const double pos = 0.5 * fe.rate().hz + m.syncStartMs(k) * fe.rate().perMs; // after the half second of silence
    PictureComposer c;
    c.start(m, false, true);
    LineDecoder d;
    std::vector<std::vector<float>> rows;
    for (int i = 0; i <= 30; ++i) {
        d.start(m, fe.rate(), m.exposedWidth, 2.0 + 0.1 * i, 0, 0);
        d.decode(kept.view(), k, pos, 1.0, c);
        const float *g = c.row(planeOf(Channel::G), k);
        rows.emplace_back(g, g + c.width());
    }
    auto rms = [](const std::vector<float> &u, const std::vector<float> &v) {
        double se = 0;
        for (size_t x = 0; x < u.size(); ++x) se += (u[x] - v[x]) * (u[x] - v[x]);
        return std::sqrt(se / double(u.size()));
    };
    const double whole = rms(rows.front(), rows.back());
    QVERIFY2(whole > 1, qPrintable(QString("the reading changes by %1 levels from 2 to 5 dB").arg(whole)));
    for (size_t i = 1; i < rows.size(); ++i) {
        const double step = rms(rows[i - 1], rows[i]);
        QVERIFY2(step < 0.2 * whole, qPrintable(QString("%1 levels from %2 to %3 dB, %4 from 2 to 5 dB")
                                                    .arg(step).arg(1.9 + 0.1 * double(i)).arg(2.0 + 0.1 * double(i)).arg(whole)));
    }
}

void PartsTest::composerDrawsLikeAtOnce_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("weak");
    QTest::addColumn<bool>("lateRange");
    for (bool late : {false, true})
        for (bool weak : {false, true}) {
            const QString w = QString(weak ? ", weak" : "") + (late ? ", range late" : "");
            QTest::newRow(qPrintable("Robot 36" + w)) << 3 << weak << late;
            QTest::newRow(qPrintable("PD90" + w)) << 15 << weak << late;
            QTest::newRow(qPrintable("Robot 72" + w)) << 4 << weak << late;
            QTest::newRow(qPrintable("Martin 1" + w)) << 9 << weak << late;
            QTest::newRow(qPrintable("B/W 12" + w)) << 2 << weak << late;
        }
}

// Drawn line by line as lines arrive, some of them decoded again with other values (a redraw),
// the picture comes out exactly as drawn from the final values at once: no line keeps what was
// drawn from rows that changed since, nor a range decision the last lines filtered changed (a
// black bar down the picture makes it full range). With the bar only in the lowest third
// (lateRange), the decision flips once many lines are drawn finally, which are then converted
// again from the colour they keep.
void PartsTest::composerDrawsLikeAtOnce()
{
    QFETCH(int, mode);
    QFETCH(bool, weak);
    QFETCH(bool, lateRange);
    const ModeInfo &m = modeInfo(mode);
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> level(10, 245);
    const int planes[] = {planeOf(Channel::R), planeOf(Channel::G), planeOf(Channel::B), planeOf(Channel::Y),
                          planeOf(Channel::Cr), planeOf(Channel::Cb), planeOf(Channel::Grey)};
    auto used = [&](int pl) {
        switch (m.colour) {
        case ColourEncoding::Rgb: return pl == planeOf(Channel::R) || pl == planeOf(Channel::G) || pl == planeOf(Channel::B);
        case ColourEncoding::Grey: return pl == planeOf(Channel::Grey);
        default: return pl == planeOf(Channel::Y) || pl == planeOf(Channel::Cr) || pl == planeOf(Channel::Cb);
        }
    };
    PictureComposer live, atOnce;
    live.start(m, weak, true);
    atOnce.start(m, weak, true);
    const int W = live.width(), H = live.lines();
    std::vector<std::vector<float>> first(kPlaneCount), last(kPlaneCount);
    for (int pl : planes)
        if (used(pl)) {
            first[size_t(pl)].resize(size_t(W * H));
            last[size_t(pl)].resize(size_t(W * H));
            for (auto &v : first[size_t(pl)]) v = level(gen);
            if (pl != planeOf(Channel::Cr) && pl != planeOf(Channel::Cb))
                for (int l = lateRange ? 2 * H / 3 : 0; l < H; ++l) std::fill_n(first[size_t(pl)].begin() + l * W, W / 8, 2.0f);
            last[size_t(pl)] = first[size_t(pl)];
            for (int l = H / 3; l < H / 3 + 5; ++l) // lines the redraw changes
                for (int x = 0; x < W; ++x) last[size_t(pl)][size_t(l * W + x)] = level(gen);
        }
    auto decode = [&](PictureComposer &c, const std::vector<std::vector<float>> &src, int line) {
        for (int pl : planes)
            if (used(pl)) std::copy_n(src[size_t(pl)].data() + size_t(line * W), W, c.row(pl, line));
        if (used(planeOf(Channel::Y))) c.countLevels(line, c.row(planeOf(Channel::Y), line), W);
        c.lineDecoded(line);
    };
    for (int l = 0; l < H; ++l) {
        decode(live, first, l);
        if ((l + 1) % m.linesPerPeriod == 0) live.settle();
        if (l == H / 2)
            for (int r = H / 3; r < H / 3 + 5; ++r) decode(live, last, r);
    }
    live.end();
    live.settle();
    for (int l = 0; l < H; ++l) decode(atOnce, last, l);
    atOnce.end();
    atOnce.settle();
    QVERIFY(live.picture().rgb == atOnce.picture().rgb);
    QVERIFY(live.dirtyTo() > live.dirtyFrom());
}

// A line that arrives without its colour rows (a layout decided late) is drawn without colour,
// whatever the picture before left in those rows; a line with them keeps its own.
void PartsTest::composerLineWithoutColour()
{
    for (int mode : {4, 15, 3}) { // Robot 72, PD90, Robot 36
        const ModeInfo &m = modeInfo(mode);
        PictureComposer c;
        const int Y = planeOf(Channel::Y), Cr = planeOf(Channel::Cr), Cb = planeOf(Channel::Cb);
        auto decode = [&](int line, float y, float cr, bool colour) {
            std::fill_n(c.row(Y, line), c.width(), y);
            c.countLevels(line, c.row(Y, line), c.width());
            if (colour) {
                std::fill_n(c.row(Cr, line), c.width(), cr);
                std::fill_n(c.row(Cb, line), c.width(), 128.0f);
            }
            c.lineDecoded(line);
        };
        c.start(m, false, true);
        for (int l = 0; l < c.lines(); ++l) decode(l, 126, 230, true); // strongly red
        c.end();
        c.settle();
        c.start(m, false, true);
        for (int l = 0; l < c.lines(); ++l) decode(l, 126, 0, false);
        c.end();
        c.settle();
        const uint8_t *px = c.picture().pixel(5, c.picture().height / 2);
        QVERIFY2(std::abs(px[0] - px[1]) <= 2 && std::abs(px[1] - px[2]) <= 2, m.name);
        c.start(m, false, true);
        for (int l = 0; l < c.lines(); ++l) decode(l, 126, 230, true);
        c.end();
        c.settle();
        px = c.picture().pixel(5, c.picture().height / 2);
        QVERIFY2(px[0] > px[1] + 60, m.name);
    }
}

// The colour-level rule: a clean picture is full range once a tenth of a percent of it lies in
// flat stretches beyond the studio range (a studio sender's clean picture has next to none
// there, while a full-range photo whose flat white a clipped input breaks up keeps a quarter of
// a percent), a noisier one only from 0.4 %, as noise and clicks push a studio picture's flat
// stretches out too. A clean picture's white that a carrier's beat scatters is still full range,
// and a studio white so scattered still studio; in noise such a scatter may be the noise's, and
// counts for nothing.
void PartsTest::colourLevelRuleByNoise()
{
    const ModeInfo &m = modeInfo(15); // PD90
    PictureComposer c;
    const int Y = planeOf(Channel::Y), Cr = planeOf(Channel::Cr), Cb = planeOf(Channel::Cb);
    // (`white`: the level of the runs; `beat`: a carrier's beat on them, levels either way, 8.5 pixels a period)
    struct Case { const char *name; float noiseToSignal; double outside; bool fullRange; float white = 254, beat = 0; };
    for (const Case &k : {Case{"clean, 0.25 %", 0.0f, 0.0025, true}, Case{"clean, 0.05 %", 0.0f, 0.0005, false},
                          Case{"20 dB, 0.25 %", 0.01f, 0.0025, true}, Case{"10 dB, 0.25 %", 0.1f, 0.0025, false},
                          Case{"3 dB, 1 %", 0.5f, 0.01, true}, Case{"clean, 0.25 %, a beat", 0.0f, 0.0025, true, 250, 13},
                          Case{"clean, studio white with a beat", 0.0f, 0.01, false, 236, 13},
                          Case{"10 dB, 1 %, a beat", 0.1f, 0.01, false, 250, 13}}) {
        c.start(m, false, true, false, 1, 0, 0, k.noiseToSignal);
        const int W = c.width(), H = c.lines();
        // flat white past 247 and past its noisy bound, from the top, in runs of W - 20 pixels
        long outside = std::lround(k.outside * W * H);
        for (int l = 0; l < H; ++l) {
            float *y = c.row(Y, l);
            std::fill_n(y, W, 200.0f);
            const long run = std::min<long>(outside, W - 20);
            for (long x = 0; x < run; ++x) y[x] = k.white + k.beat * float(std::sin(2 * M_PI * double(x) / 8.5));
            outside -= run;
            c.countLevels(l, y, W);
            std::fill_n(c.row(Cr, l), W, 128.0f);
            std::fill_n(c.row(Cb, l), W, 128.0f);
            c.lineDecoded(l);
        }
        c.end();
        c.settle();
        // Y 200 is 200 in full range, (200 - 16) 255 / 219 = 214 in studio range
        const int g = c.picture().pixel(W - 5, H / 2)[1];
        QVERIFY2(std::abs(g - (k.fullRange ? 200 : 214)) <= 2, k.name);
    }
}

// A weak signal's filter across lines keeps a grating of one-pixel columns that the noise
// hides from its neighbourhood's mean (each pixel's own reading is off by half the grating's
// contrast), and leaves a flat area as smooth as before (no column is seen in noise alone).
void PartsTest::weakFilterKeepsColumns()
{
    const ModeInfo &m = modeInfo(9); // Martin 1
    PictureComposer c;
    c.start(m, true, true, true);
    const int W = c.width(), H = c.lines();
    std::mt19937 gen(3);
    std::normal_distribution<float> noise(0, 55);
    auto grating = [&](int x, int line) { return line >= 100 && line < 140 && x >= 100 && x < 220; };
    composeAll(c, [&](int x, int l) { return (grating(x, l) ? (x % 2 ? 70.0f : 180.0f) : 128.0f) + noise(gen); });
    double contrast = 0, flatSe = 0;
    int nc = 0, nf = 0;
    for (int l = 0; l < H; ++l)
        for (int x = 1; x < W; ++x) {
            const int g = c.picture().pixel(x, l)[1];
            if (grating(x, l) && grating(x - 1, l)) {
                contrast += (x % 2 ? -1 : 1) * (g - c.picture().pixel(x - 1, l)[1]);
                ++nc;
            } else if (l < 80 || l >= 160) {
                flatSe += (g - 128.0) * (g - 128.0);
                ++nf;
            }
        }
    contrast /= nc;
    const double flatRms = std::sqrt(flatSe / nf);
    QVERIFY2(contrast > 80, qPrintable(QString("grating contrast %1 of 110").arg(contrast)));
    QVERIFY2(flatRms < 12.5, qPrintable(QString("flat area off by %1 rms").arg(flatRms)));

    // A horizontal edge across the whole width, under light noise: the first line of the
    // grating below it is no noisier than the rest, and keeps its bars as they do. Nor is a
    // one-line rule across the area above (each of its neighbours differs from it all along):
    // it keeps its level, and its neighbours theirs.
    PictureComposer e;
    e.start(m, true, true, true);
    std::normal_distribution<float> light(0, 6);
    const int edge = H / 2, rule = H / 4;
    composeAll(e, [&](int x, int l) { return (l == rule ? 200.0f : l < edge ? 40.0f : x % 2 ? 150.0f : 210.0f) + light(gen); });
    auto rowContrast = [&](int l) {
        double sum = 0;
        for (int x = 1; x < W; ++x) sum += (x % 2 ? -1 : 1) * (e.picture().pixel(x, l)[1] - e.picture().pixel(x - 1, l)[1]);
        return sum / (W - 1);
    };
    const double inside = rowContrast(edge + 8), atEdge = rowContrast(edge);
    QVERIFY2(atEdge > 0.9 * inside, qPrintable(QString("bars at the edge %1, inside %2").arg(atEdge).arg(inside)));
    auto rowLevel = [&](int l) {
        double sum = 0;
        for (int x = 0; x < W; ++x) sum += e.picture().pixel(x, l)[1];
        return sum / W;
    };
    for (int l : {rule - 1, rule, rule + 1}) {
        const double want = l == rule ? 200 : 40;
        QVERIFY2(std::fabs(rowLevel(l) - want) < 5, qPrintable(QString("line %1 at %2, not %3").arg(l - rule).arg(rowLevel(l)).arg(want)));
    }

    // Light noise (as at 40 dB SNR): a one-pixel slanting line (each of whose pixels differs
    // from its four neighbours, as a click does) keeps its level, while the flat area is still
    // smoothed below the noise.
    PictureComposer f;
    f.start(m, true, true, true);
    std::normal_distribution<float> faint(0, 2);
    auto onLine = [](int x, int l) { return l >= 40 && l < 200 && x == l + 40; };
    composeAll(f, [&](int x, int l) { return (onLine(x, l) ? 200.0f : 128.0f) + faint(gen); });
    double lineSum = 0, flatSq = 0;
    int nl = 0, nFlat = 0;
    for (int l = 0; l < H; ++l)
        for (int x = 0; x < W; ++x) {
            const int g = f.picture().pixel(x, l)[1];
            if (onLine(x, l)) {
                lineSum += g;
                ++nl;
            } else if (std::abs(x - l - 40) > 6) {
                flatSq += (g - 128.0) * (g - 128.0);
                ++nFlat;
            }
        }
    QVERIFY2(lineSum / nl > 195, qPrintable(QString("the line at %1, not 200").arg(lineSum / nl)));
    QVERIFY2(std::sqrt(flatSq / nFlat) < 1.6, qPrintable(QString("flat area off by %1 rms").arg(std::sqrt(flatSq / nFlat))));
}

// A clean picture (the filter's share none) is still filtered across lines where its lines
// alternate against their neighbours with an error that flips sign from bar to bar along the
// row, as a clean decode's finest gratings do; a horizontal grating of one-line bars, whose
// alternation keeps its sign along the row, is the picture's own and is kept, as are flat
// areas.
void PartsTest::cleanFilterTakesOutAlternation()
{
    const ModeInfo &m = modeInfo(9); // Martin 1
    PictureComposer c;
    c.start(m, true, true, true, 0);
    const int W = c.width();
    auto truth = [](int x, int l) { return l >= 40 && l < 100 ? (x % 2 ? 40.0f : 200.0f) : l >= 140 && l < 200 ? (l % 2 ? 60.0f : 180.0f) : 128.0f; };
    composeAll(c, [&](int x, int l) { return truth(x, l) + (l >= 40 && l < 100 ? ((x + l) % 2 ? 20.0f : -20.0f) : 0.0f); });
    auto rms = [&](int from, int to) {
        double se = 0;
        for (int l = from; l < to; ++l)
            for (int x = 0; x < W; ++x) se += std::pow(c.picture().pixel(x, l)[1] - truth(x, l), 2);
        return std::sqrt(se / ((to - from) * W));
    };
    const double grating = rms(44, 96), lines = rms(140, 200), flat = rms(0, 36);
    qInfo("alternating error 20 -> %.1f rms; one-line bars off by %.1f, flat %.1f", grating, lines, flat);
    QVERIFY2(grating < 8, qPrintable(QString("the grating's alternation left at %1 rms of 20").arg(grating)));
    QVERIFY2(lines < 1 && flat < 1, qPrintable(QString("one-line bars off by %1, flat by %2").arg(lines).arg(flat)));
}

// Where a line pair's colour is sent once and a brightness edge runs between the pair's two
// lines, that colour is the mean of both sides: a weak signal's colour filter keeps it out of
// either area, so the lines beside the edge keep their own area's colour. (The edge spans half
// the width: the luminance filter measures the noise on whole rows.)
void PartsTest::composerPairColourAtEdge()
{
    for (int mode : {3, 15}) { // Robot 36, PD90
        const ModeInfo &m = modeInfo(mode);
        PictureComposer c;
        c.start(m, true, true);
        const int Y = planeOf(Channel::Y), Cr = planeOf(Channel::Cr), Cb = planeOf(Channel::Cb);
        const int W = c.width(), edge = c.lines() / 2 + 1; // the first bright line, the second of its pair
        auto bright = [&](int line, int x) { return line >= edge && x < W / 2; };
        for (int l = 0; l < c.lines(); ++l) {
            const int pair = l & ~1;
            for (int x = 0; x < W; ++x) {
                c.row(Y, l)[x] = bright(l, x) ? 200.0f : 60.0f;
                c.row(Cr, l)[x] = 0.5f * ((bright(pair, x) ? 60.0f : 200.0f) + (bright(pair + 1, x) ? 60.0f : 200.0f));
                c.row(Cb, l)[x] = 128.0f;
            }
            c.lineDecoded(l);
        }
        c.end();
        c.settle();
        const RgbImage &p = c.picture();
        for (int near : {edge - 2, edge + 2}) {
            const int far = near < edge ? near - 8 : near + 8;
            const uint8_t *a = p.pixel(W / 4, near), *b = p.pixel(W / 4, far);
            for (int k = 0; k < 3; ++k)
                QVERIFY2(std::abs(a[k] - b[k]) <= 3, qPrintable(QString("%1, line %2").arg(m.name).arg(near)));
        }
    }
}

// Two colours of one brightness side by side: the brightness cannot tell the weak signal's
// colour filter where one ends. Where the colour's noise is light, each pixel keeps its own
// colour up to the edge (mixed with the other over the filter's reach, a pixel 3 pixels from
// it was 30 levels off); where it is strong, the filter still averages each area's noise
// away as much as it did.
void PartsTest::composerColourFollowsItsNoise()
{
    for (int mode : {3, 15}) { // Robot 36, PD90
        const ModeInfo &m = modeInfo(mode);
        auto draw = [&](float colourNoise) {
            PictureComposer c;
            c.start(m, true, true);
            std::mt19937 gen(3);
            std::normal_distribution<float> lumaNoise(0, 1), noise(0, colourNoise);
            const int W = c.width();
            for (int l = 0; l < c.lines(); ++l) {
                for (int x = 0; x < W; ++x) {
                    c.row(planeOf(Channel::Y), l)[x] = 120.0f + lumaNoise(gen);
                    c.row(planeOf(Channel::Cr), l)[x] = (x < W / 2 ? 170.0f : 90.0f) + noise(gen);
                    c.row(planeOf(Channel::Cb), l)[x] = 128.0f + noise(gen);
                }
                c.lineDecoded(l);
            }
            c.end();
            c.settle();
            return c.picture();
        };
        const RgbImage light = draw(1), strong = draw(30);
        const int W = light.width, mid = light.height / 2;
        // (each level the mean of 16 lines: the light noise is left in the luminance)
        auto level = [&](int x, int k) {
            double sum = 0;
            for (int l = mid - 8; l < mid + 8; ++l) sum += light.pixel(x, l)[k];
            return sum / 16;
        };
        for (int x : {W / 2 - 3, W / 2 + 2})
            for (int k = 0; k < 3; ++k) {
                const double near = level(x, k), far = level(x < W / 2 ? W / 4 : 3 * W / 4, k);
                QVERIFY2(std::fabs(near - far) < 4, qPrintable(QString("%1, %2 pixels from the edge: %3 against %4")
                                                                  .arg(m.name).arg(x - W / 2).arg(near).arg(far)));
            }
        // the red level's spread over the left area, away from its edges
        double sum = 0, sum2 = 0;
        int n = 0;
        for (int l = 20; l < strong.height - 20; ++l)
            for (int x = 20; x < W / 2 - 20; ++x, ++n) {
                sum += strong.pixel(x, l)[0];
                sum2 += double(strong.pixel(x, l)[0]) * strong.pixel(x, l)[0];
            }
        const double spread = std::sqrt(sum2 / n - (sum / n) * (sum / n));
        qInfo("%s: red spread %.1f in strong colour noise", m.name, spread);
        QVERIFY2(spread < 6, qPrintable(QString("%1: red spread %2 in strong colour noise").arg(m.name).arg(spread)));
    }
}

// Luminance (or red, green and blue) read through the broad band beside the narrowed one: a
// fine grating the narrow band has flattened comes back from the broad readings' column means,
// each colour from its own readings, while a flat area keeps the narrow band's lower noise (the
// broad band's noise is taken only where columns are). Where each broad luminance reading is
// lost in clicks (5 dB), the grating still comes back from the column's pulse-pair sums, added
// up before their phase is taken, and the flat area grows no streaks.
void PartsTest::composerBroadColumns()
{
    for (int mode : {3, 9}) { // Robot 36, Martin 1
        const ModeInfo &m = modeInfo(mode);
        const bool rgb = m.colour == ColourEncoding::Rgb;
        // the planes written, and the bars' sign in each (green's the other way round, blue
        // flat: a colour taking another's columns shows)
        const std::vector<std::pair<Channel, float>> planes =
            rgb ? std::vector<std::pair<Channel, float>>{{Channel::R, 1}, {Channel::G, -1}, {Channel::B, 0}}
                : std::vector<std::pair<Channel, float>>{{Channel::Y, 1}};
        enum Broad { None, Readings, Clicks };
        auto draw = [&](Broad broad) {
            PictureComposer c;
            c.start(m, true, true, true);
            if (broad != None) c.readBroad(11025);
            std::mt19937 gen(7);
            std::normal_distribution<float> narrowNoise(0, 6), broadNoise(0, 20), productNoise(0, 0.25f);
            const int W = c.width();
            for (int l = 0; l < c.lines(); ++l) {
                for (int x = 0; x < W; ++x) {
                    for (const auto &[ch, sign] : planes) {
                        // 2-pixel bars over the left half; the narrow band sees their mean only
                        const float level = x < W / 2 ? 130.0f + sign * ((x / 2) % 2 ? 70.0f : -70.0f) : 130.0f;
                        c.row(planeOf(ch), l)[x] = (x < W / 2 ? 130.0f : level) + narrowNoise(gen);
                        if (broad == Readings) c.broadRow(planeOf(ch), l)[x] = level + broadNoise(gen);
                        if (broad == Clicks) {
                            // a unit pulse-pair product at the level's frequency, under noise that
                            // leaves a single reading about 170 levels of spread and many clicks
                            const double hz = 1500 + level * 800.0 / 255;
                            const std::complex<float> z = std::polar(1.0f, float(2 * M_PI * hz / 11025)) +
                                                          std::complex<float>(productNoise(gen), productNoise(gen));
                            c.broadProducts(l)[x] = z;
                            c.broadRow(planeOf(ch), l)[x] = float(hzToLevel(std::arg(z) * 11025 / (2 * M_PI)));
                        }
                    }
                    if (!rgb) c.row(planeOf(Channel::Cr), l)[x] = c.row(planeOf(Channel::Cb), l)[x] = 128.0f;
                }
                c.lineDecoded(l);
            }
            c.end();
            c.settle();
            // each colour's bar contrast (mean difference of neighbouring bars) and the flat
            // half's noise
            std::array<double, 3> contrast{};
            double sum = 0, sum2 = 0;
            int nc = 0, nf = 0;
            for (int l = 20; l < c.lines() - 20; ++l) {
                for (int x = 8; x + 2 < W / 2 - 8; x += 4, ++nc)
                    for (int k = 0; k < 3; ++k) contrast[size_t(k)] += c.picture().pixel(x + 2, l)[k] - c.picture().pixel(x, l)[k];
                for (int x = W / 2 + 16; x < W - 8; ++x) {
                    const double v = c.picture().pixel(x, l)[1];
                    sum += v;
                    sum2 += v * v;
                    ++nf;
                }
            }
            for (double &v : contrast) v /= nc;
            const double mean = sum / nf;
            return std::pair{contrast, std::sqrt(std::max(0.0, sum2 / nf - mean * mean))};
        };
        const auto [narrowContrast, narrowFlat] = draw(None);
        // (the pulse-pair sums are kept for the luminance only)
        for (Broad broad : rgb ? std::vector<Broad>{Readings} : std::vector<Broad>{Readings, Clicks}) {
            const auto [broadContrast, broadFlat] = draw(broad);
            const QString how = QString("%1%2").arg(m.name).arg(broad == Clicks ? " in clicks" : "");
            for (int k = 0; k < 3; ++k) {
                // grey: every colour follows the luminance's bars
                const float sign = rgb ? planes[size_t(k)].second : 1;
                const QString at =
                    QString("%1, colour %2: %3 -> %4 levels").arg(how).arg(k).arg(narrowContrast[size_t(k)]).arg(broadContrast[size_t(k)]);
                QVERIFY2(std::fabs(narrowContrast[size_t(k)]) < 10, qPrintable(at));
                if (sign == 0) QVERIFY2(std::fabs(broadContrast[size_t(k)]) < 10, qPrintable(at));
                else QVERIFY2(sign * broadContrast[size_t(k)] > 50, qPrintable(at));
            }
            QVERIFY2(broadFlat < narrowFlat + 0.5, qPrintable(QString("%1: %2 against %3").arg(how).arg(broadFlat).arg(narrowFlat)));
        }
    }
}

// The weak-signal filters' sums, done sixteen pixels at a time, are the sums a pixel taken on
// its own gets, at every width (neighbourhoods cut by the row's ends, rows narrower than one
// block, widths no multiple of a block) and reach, and so are the pixels wanted of a row.
void PartsTest::neighbourhoodSumsLikeOnePixel()
{
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> level(0, 255);
    auto like = [](float got, double want) { return std::fabs(got - want) <= 1e-4 * (1 + std::fabs(want)); };
    for (int W : {1, 7, 16, 33, 57, 320}) {
        for (int reach : {4, 12}) {
            const int nrows = 5;
            std::vector<std::vector<float>> y(nrows, std::vector<float>(static_cast<size_t>(W))), a = y, b = y;
            std::vector<const float *> yr, ar, br;
            for (int k = 0; k < nrows; ++k) {
                for (auto *v : {&y[size_t(k)], &a[size_t(k)], &b[size_t(k)]})
                    for (auto &x : *v) x = level(gen);
                // steps of brightness, so some weights are nought and some are not
                for (int x = 0; x < W; ++x)
                    if ((x / 6) % 2) y[size_t(k)][size_t(x)] = 60 + 0.1f * y[size_t(k)][size_t(x)];
                yr.push_back(y[size_t(k)].data());
                ar.push_back(a[size_t(k)].data());
                br.push_back(b[size_t(k)].data());
            }
            std::vector<float> centre(static_cast<size_t>(W)), yc(static_cast<size_t>(W));
            for (int x = 0; x < W; ++x) {
                centre[size_t(x)] = level(gen);
                yc[size_t(x)] = y[2][size_t(x)];
            }
            const float inv = 1.0f / (30.0f * 30.0f), invOut = 1.0f / (90.0f * 90.0f);
            std::vector<float> s0(static_cast<size_t>(W)), s1(static_cast<size_t>(W)), s2(static_cast<size_t>(W));
            // each pixel on its own
            auto each = [&](auto term, int n, std::vector<double> *want) {
                for (int x = 0; x < W; ++x) {
                    double sums[3] = {0, 0, 0};
                    for (int k = 0; k < nrows; ++k)
                        for (int at = std::max(0, x - reach); at <= std::min(W - 1, x + reach); ++at) term(k, at, x, sums);
                    for (int i = 0; i < n; ++i) want[i].push_back(sums[i]);
                }
            };
            auto bi = [](double v, double c, double iv) {
                const double u = std::max(0.0, 1 - (v - c) * (v - c) * iv);
                return u * u;
            };
            const QByteArray what = "width " + QByteArray::number(W) + ", reach " + QByteArray::number(reach);
            {
                std::vector<double> want[2];
                each([&](int k, int at, int x, double *s) {
                    const double w = bi(a[size_t(k)][size_t(at)], centre[size_t(x)], inv);
                    s[0] += w * a[size_t(k)][size_t(at)];
                    s[1] += w;
                }, 2, want);
                biweightSums(ar.data(), nrows, W, reach, centre.data(), inv, s0.data(), s1.data());
                for (int x = 0; x < W; ++x)
                    QVERIFY2(like(s0[size_t(x)], want[0][size_t(x)]) && like(s1[size_t(x)], want[1][size_t(x)]),
                             what + ", biweight at " + QByteArray::number(x));
                // only some pixels wanted (the row's ends among them): those are summed all the same
                std::vector<uint8_t> wanted(static_cast<size_t>(W), 0);
                for (int x = 0; x < W; x += 19) wanted[size_t(x)] = wanted[size_t(W - 1 - x)] = 1;
                std::fill(s0.begin(), s0.end(), std::nanf(""));
                biweightSums(ar.data(), nrows, W, reach, centre.data(), inv, s0.data(), s1.data(), wanted.data());
                for (int x = 0; x < W; ++x)
                    QVERIFY2(!wanted[size_t(x)] || like(s0[size_t(x)], want[0][size_t(x)]),
                             what + ", biweight wanted at " + QByteArray::number(x));
            }
            // the colour filter's passes, one colour on its own against each pixel's sums
            std::vector<float> centreB(static_cast<size_t>(W));
            for (auto &v : centreB) v = level(gen);
            const GuidedRows onlyA{yr.data(), ar.data(), nullptr, nrows, 0, 0};
            {
                std::vector<double> want[2];
                each([&](int k, int at, int x, double *s) {
                    const double w = bi(y[size_t(k)][size_t(at)], yc[size_t(x)], inv);
                    s[0] += w * a[size_t(k)][size_t(at)];
                    s[1] += w;
                }, 2, want);
                guidedFirstPass(onlyA, W, reach, yc.data(), inv, s0.data(), s1.data(), nullptr, nullptr);
                for (int x = 0; x < W; ++x)
                    QVERIFY2(like(s0[size_t(x)], want[0][size_t(x)]) && like(s1[size_t(x)], want[1][size_t(x)]),
                             what + ", guided first pass at " + QByteArray::number(x));
            }
            {
                std::vector<double> want[2];
                each([&](int k, int at, int x, double *s) {
                    const double c = a[size_t(k)][size_t(at)];
                    const double u = std::sqrt(bi(y[size_t(k)][size_t(at)], yc[size_t(x)], inv) * bi(c, centre[size_t(x)], invOut));
                    s[0] += u * u * c;
                    s[1] += u * u;
                }, 2, want);
                guidedSecondPass(onlyA, W, reach, yc.data(), inv, centre.data(), invOut, nullptr, 0, s0.data(), s1.data(),
                                 nullptr, nullptr);
                for (int x = 0; x < W; ++x)
                    QVERIFY2(like(s0[size_t(x)], want[0][size_t(x)]) && like(s1[size_t(x)], want[1][size_t(x)]),
                             what + ", guided second pass at " + QByteArray::number(x));
            }
            // Two colours summed together, the second on the same rows or on a run of them: each
            // gets to the bit the sums it gets on its own rows.
            for (const auto &[from, to] : {std::pair{0, nrows}, std::pair{1, nrows - 1}, std::pair{0, nrows - 1}}) {
                const GuidedRows both{yr.data(), ar.data(), br.data() + from, nrows, from, to};
                const GuidedRows onlyB{yr.data() + from, br.data() + from, nullptr, to - from, 0, 0};
                std::vector<float> t0(s0.size()), t1(s0.size()), t2(s0.size()), t3(s0.size());
                const QByteArray run = what + ", the second colour on rows " + QByteArray::number(from) + " to " +
                                       QByteArray::number(to);
                guidedFirstPass(both, W, reach, yc.data(), inv, s0.data(), s1.data(), s2.data(), t3.data());
                guidedFirstPass(onlyA, W, reach, yc.data(), inv, t0.data(), t1.data(), nullptr, nullptr);
                QVERIFY2(s0 == t0 && s1 == t1, run + ", first pass, first colour");
                guidedFirstPass(onlyB, W, reach, yc.data(), inv, t0.data(), t1.data(), nullptr, nullptr);
                QVERIFY2(s2 == t0 && t3 == t1, run + ", first pass, second colour");
                guidedSecondPass(both, W, reach, yc.data(), inv, centre.data(), invOut, centreB.data(), 2 * invOut, s0.data(),
                                 s1.data(), s2.data(), t3.data());
                guidedSecondPass(onlyA, W, reach, yc.data(), inv, centre.data(), invOut, nullptr, 0, t0.data(), t1.data(),
                                 nullptr, nullptr);
                QVERIFY2(s0 == t0 && s1 == t1, run + ", second pass, first colour");
                guidedSecondPass(onlyB, W, reach, yc.data(), inv, centreB.data(), 2 * invOut, nullptr, 0, t0.data(),
                                 t1.data(), nullptr, nullptr);
                QVERIFY2(s2 == t0 && t3 == t1, run + ", second pass, second colour");
            }
        }
    }
}

void PartsTest::bandFilterNoiseFigures()
{
    // The weak-signal correction rests on what a band filter does to white noise: measured
    // on real noise, the output's power against a centre tone's and the correlation of
    // successive samples must be what the filter reports from its taps.
    const double rate = 11025;
    for (const auto &[half, ms] : {std::pair{550.0, 3.0}, std::pair{2400.0, 2.5}}) {
        dsp::AnalyticFilter f;
        f.configure(1900, half, int(std::lround(ms * rate / 1000)) | 1, rate);
        const int d = f.delay();
        std::mt19937 gen(3);
        std::normal_distribution<double> nd;
        const int n = 400000;
        std::vector<float> x(size_t(n + 2 * d)); // unit variance: N0 = 2 / rate
        for (auto &v : x) v = float(nd(gen));
        std::vector<std::complex<float>> z(static_cast<size_t>(n));
        f.run(x.data() + d, size_t(n), z.data());
        double noisePower = 0;
        std::complex<double> lag1 = 0;
        for (int i = 1; i < n; ++i) {
            noisePower += std::norm(z[size_t(i)]);
            lag1 += std::complex<double>(z[size_t(i)]) * std::conj(std::complex<double>(z[size_t(i - 1)]));
        }
        lag1 /= noisePower;
        noisePower /= n - 1;
        for (int i = 0; i < n + 2 * d; ++i) x[size_t(i)] = float(std::cos(kTwoPiTest * 1900 * i / rate));
        f.run(x.data() + d, 20000, z.data());
        double tonePower = 0;
        for (int i = 0; i < 20000; ++i) tonePower += std::norm(z[size_t(i)]);
        tonePower /= 20000;
        // a unit tone has power 1/2; unit-variance noise has one-sided density 2 / rate
        const double bandwidth = noisePower / tonePower * 0.5 / (2 / rate);
        qInfo("half width %.0f: noise bandwidth %.0f Hz (reported %.0f), lag-1 %.3f%+.3fi (reported %.3f%+.3fi)", half,
              bandwidth, f.noiseBandwidthHz(), lag1.real(), lag1.imag(), f.noiseLag1().real(), f.noiseLag1().imag());
        QVERIFY(std::fabs(bandwidth / f.noiseBandwidthHz() - 1) < 0.03);
        QVERIFY(std::abs(lag1 - f.noiseLag1()) < 0.01);
    }
}

// Gratings of black and white pixels by turns, the finest of three samples (P5's are 3.4): the
// broad band's reading of each pixel must not depend on the carrier's phase at its start.
// The real signal's mirror image erred a pixel's reading with twice that phase, so that
// one line of a grating read differently from the next (a spread of 120 Hz for three
// samples, 20 Hz for twelve; with 0.3 of the mirror taken out, as a clean picture's band
// does, 105 and 10.5; with all of it, 60 and 6).
// Mains hum (with a sound card's clock off, so not at 50 or 60 Hz) is found under a tone that
// sweeps over the picture's range, and taken out to far below where it costs a picture
// anything; a clean picture's signal, or noise, is never taken for hum (its own spectrum has
// lines as far down as 50 Hz, and taking one out costs it).
void PartsTest::humCancellerFindsAndTakesOut()
{
    // (at two working rates: 48 kHz is taken down to 12 kHz)
    for (const double rate : {11025.0, 12000.0})
        humCancellerAtRate(rate);
}

void PartsTest::humCancellerAtRate(double rate)
{
    const std::vector<float> sweep = [&] {
        std::vector<float> a(size_t(10 * rate));
        double phase = 0;
        for (size_t n = 0; n < a.size(); ++n) {
            a[n] = float(0.5 * std::sin(phase));
            phase += kTwoPiTest * (1900 + 400 * std::sin(kTwoPiTest * 0.37 * double(n) / rate)) / rate;
        }
        return a;
    }();
    auto run = [&](dsp::HumCanceller &h, std::vector<float> a, bool &everFound) {
        everFound = false;
        for (size_t p = 0; p < a.size(); p += 1000) {
            h.run(a.data() + p, std::min<size_t>(1000, a.size() - p));
            everFound = everFound || h.harmonics() > 0;
        }
        return a;
    };
    for (const double mains : {50.0 * 1.004, 60.0 / 1.003}) {
        auto a = sweep;
        addHum(a, rate, mains, 26);
        dsp::HumCanceller h;
        h.configure(rate);
        bool found = false;
        const auto out = run(h, a, found);
        // the hum left in the last 4 s, against the hum put in
        double in = 0, left = 0;
        for (size_t n = out.size() - size_t(4 * rate); n < out.size(); ++n) {
            in += double(a[n] - sweep[n]) * (a[n] - sweep[n]);
            left += double(out[n] - sweep[n]) * (out[n] - sweep[n]);
        }
        const double downDb = 10 * std::log10(in / left);
        qInfo("%.0f Hz, hum of %.2f Hz: found at %.3f Hz, %d harmonics, %.1f dB down", rate, mains, h.mainsHz(), h.harmonics(),
              downDb);
        QVERIFY(std::fabs(h.mainsHz() - mains) < 0.01);
        QCOMPARE(h.harmonics(), int(std::ceil(1000 / mains)) - 1);
        QVERIFY2(downDb > 30, qPrintable(QString("hum only %1 dB down").arg(downDb)));
    }
    std::vector<float> noise(size_t(10 * rate), 0.0f);
    addNoise(noise, rate, 0, 4);
    for (const auto &[what, a] : {std::pair{"noise", noise}, std::pair{"Martin 1", transmission(9, loadPicture(pictures() + "testcard_320x256.png"), rate)},
                                  std::pair{"Robot 36", transmission(3, loadPicture(pictures() + "testcard_320x240.png"), rate)}}) {
        dsp::HumCanceller h;
        h.configure(rate);
        bool found = false;
        const auto out = run(h, a, found);
        QVERIFY2(!found, what);
        QVERIFY2(out == a, what);
    }
}

// The tone meter's quick turn-down (the FSK ID reader's, before it measures frequencies):
// surelyApart says two tones lie further apart than a limit only when their frequencies as
// measured do (never for tones within it), and says so for every pair clearly beyond it, higher
// or lower, clean or in noise.
void PartsTest::tonesSurelyApart()
{
    const WorkingRate rate(11025);
    std::mt19937 gen(7);
    std::normal_distribution<float> nd;
    int sureCount = 0;
    for (double noise : {0.0, 0.5})
        for (double d = -150; d <= 150; d += 2.5) {
            ToneMeter t(rate);
            std::vector<cfloat> z(2000);
            double ph = 0;
            for (size_t n = 0; n < z.size(); ++n) {
                ph += 2 * M_PI * (n < 1000 ? 1900 : 1900 + d) / rate.hz;
                z[n] = cfloat(float(std::cos(ph)), float(std::sin(ph))) + float(noise) * cfloat(nd(gen), nd(gen));
            }
            t.append(z.data(), z.size());
            const double apart = std::fabs(t.freqNear(1100, 2000, 1900 + d) - t.freqNear(100, 1000, 1900));
            for (double limit : {30.0, 60.0}) {
                const bool sure = ToneMeter::surelyApart(t.products(1100, 2000), t.products(100, 1000), t.apartCosine(limit));
                QVERIFY2(!sure || apart > limit, qPrintable(QString("%1 Hz apart, limit %2").arg(apart).arg(limit)));
                if (apart > limit + 1) QVERIFY2(sure, qPrintable(QString("%1 Hz apart, limit %2").arg(apart).arg(limit)));
                sureCount += sure;
            }
        }
    QVERIFY(sureCount > 100);
}

// A weak carrier among a picture's own lines: a tone of one amplitude stepping through a line's
// pixels, the same line over and over (its lines a period's rate apart), and a carrier 20 dB under
// it between two of them. With the picture's tone taken out, the carrier's line keeps its
// amplitude (within 1 dB), the spectrum about it lies at least 15 dB under the picture's own, and
// the strongest line within 8 Hz is the carrier's, where it is.
void PartsTest::pictureToneTakenOutLeavesTheCarrier()
{
    const double rate = 11025, period = 0.4464, carrierHz = 1871.3;
    const int n = 32768;
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> tone(1500, 2300);
    std::vector<double> pixels(320);
    for (double &hz : pixels) hz = tone(gen);
    std::vector<cfloat> z(static_cast<size_t>(n));
    double ph = 0, pc = 0.3;
    for (int i = 0; i < n; ++i) {
        ph += 2 * M_PI * pixels[size_t(std::fmod(i / rate, period) / period * double(pixels.size()))] / rate;
        pc += 2 * M_PI * carrierHz / rate;
        z[size_t(i)] = cfloat(std::polar(1.0, ph) + std::polar(0.1, pc));
    }
    std::vector<cfloat> rest = z;
    takeOutPictureTone(rest);
    // a tone's amplitude at hz over the stretch (Hann-weighted)
    auto amplitude = [&](const std::vector<cfloat> &v, double hz) {
        std::complex<double> sum = 0;
        for (int i = 0; i < n; ++i)
            sum += (0.5 - 0.5 * std::cos(2 * M_PI * i / n)) * std::complex<double>(v[size_t(i)]) * std::polar(1.0, -2 * M_PI * hz * i / rate);
        return std::abs(sum) / (0.5 * n);
    };
    const double kept = 20 * std::log10(amplitude(rest, carrierHz) / 0.1);
    QVERIFY2(std::fabs(kept) < 1, qPrintable(QString("the carrier's line %1 dB off").arg(kept)));
    double raw = 0, left = 0;
    for (double d = 3; d <= 60; d += 0.7)
        for (double hz : {carrierHz - d, carrierHz + d}) {
            raw += std::norm(amplitude(z, hz));
            left += std::norm(amplitude(rest, hz));
        }
    const double under = 10 * std::log10(raw / left);
    QVERIFY2(under >= 15, qPrintable(QString("the picture's lines only %1 dB lower").arg(under)));
    double bestHz = 0, best = 0;
    for (double hz = carrierHz - 8; hz <= carrierHz + 8; hz += 0.05)
        if (const double a = amplitude(rest, hz); a > best) {
            best = a;
            bestHz = hz;
        }
    QVERIFY2(std::fabs(bestHz - carrierHz) < 0.1, qPrintable(QString("strongest at %1 Hz").arg(bestHz)));
}

// The tone meter's coherence check without a square root answers as coherence() does, at limits
// far from a stretch's coherence and at the limit itself, a step of a double either side; a
// sample's magnitude without the library call is std::abs's to the bit; and the composer's
// selection by bit patterns picks the value nth_element picks (ties, noughts, every rank).
void PartsTest::quickMeasuresAnswerAsFullOnes()
{
    const WorkingRate rate(11025);
    std::mt19937 gen(9);
    std::normal_distribution<float> nd;
    ToneMeter t(rate);
    std::vector<cfloat> z(4000);
    double ph = 0;
    for (size_t n = 0; n < z.size(); ++n) {
        ph += 2 * M_PI * (1500 + 400 * std::sin(double(n) / 300)) / rate.hz;
        z[n] = cfloat(float(std::cos(ph)), float(std::sin(ph))) + 0.7f * cfloat(nd(gen), nd(gen));
    }
    t.append(z.data(), z.size());
    for (int64_t a = 100; a < 3500; a += 37)
        for (int64_t length : {20, 90, 300}) {
            const double c = t.coherence(a, a + length);
            for (double least : {0.0, 0.2, 0.5, c, std::nextafter(c, 0.0), std::nextafter(c, 2.0), 0.9 * c, 1.1 * c})
                QVERIFY2(t.coherentAtLeast(a, a + length, least) == (c >= least),
                         qPrintable(QString("coherence %1 against %2").arg(c, 0, 'g', 17).arg(least, 0, 'g', 17)));
        }
    for (const cfloat v : z) QVERIFY(magnitude(v) == std::abs(v));
    std::uniform_int_distribution<int> small(0, 6);
    for (int n : {1, 2, 7, 320}) {
        std::vector<float> v(static_cast<size_t>(n));
        for (int round = 0; round < 20; ++round) {
            for (float &x : v) x = round % 2 ? std::fabs(nd(gen)) * 40 : float(small(gen)) * 0.5f; // (ties in the even rounds)
            for (int k = 0; k < n; k += std::max(1, n / 9)) {
                std::vector<float> s = v;
                std::nth_element(s.begin(), s.begin() + k, s.end());
                QVERIFY2(nthSmallest(v.data(), n, k) == s[size_t(k)], qPrintable(QString("rank %1 of %2").arg(k).arg(n)));
            }
        }
    }
}

// An input level set too high: clipped by the converter (then with a little noise, or taken to
// a lower rate by a resampler), or bent over smoothly by an amplifier, the picture band is kept
// under the harmonics; a clean signal, loud up to full scale or in noise, and noise alone keep
// the broad band (the old check looked for runs of equal samples, and missed all but the
// first kind).
void PartsTest::overdriveTellsClippedFromLoud()
{
    const RgbImage card = loadPicture(pictures() + "testcard_320x240.png");
    const RgbImage martin = loadPicture(pictures() + "testcard_320x256.png");
    struct Case {
        const char *what;
        int mode;        // of our own transmission of the test card (0: the outside recording)
        double seconds;  // of it read
        double rate;     // where it is made and overdriven
        int factor;      // then taken down by it
        double gain;     // of the clip (0: none)
        bool soft;
        double snr;      // then noise (99: none; -99: noise alone)
        double tuneHz;   // the receiver tuned off by
        bool overdriven;
    };
    // (clean signals once read as clipped: tones on the edges of the meter's range, read at some
    // of their phases only, as AVT 90's 1600 Hz or black 100 Hz up; and a 1300 Hz tone, a sync
    // 100 Hz up or a header's bits, read near its zero crossings only)
    const Case cases[] = {
        {"clean at full scale", 3, 12, 11025, 1, 1.0, false, 99, 0, false},
        {"clean at full scale, 44100 Hz", 3, 12, 44100, 1, 1.0, false, 99, 0, false},
        {"clean in noise, 20 dB", 3, 12, 11025, 1, 0, false, 20, 0, false},
        {"clean in noise, 5 dB", 3, 12, 11025, 1, 0, false, 5, 0, false},
        {"noise alone", 3, 12, 11025, 1, 0, false, -99, 0, false},
        {"AVT 90, clean", 5, 14, 11025, 1, 0, false, 99, 0, false},
        {"Martin 1 tuned 100 Hz up", 9, 12, 11025, 1, 0, false, 99, 100, false},
        {"Martin 1 tuned 100 Hz down", 9, 12, 11025, 1, 0, false, 99, -100, false},
        {"PD90 tuned 100 Hz up", 15, 12, 11025, 1, 0, false, 99, 100, false},
        {"Robot 36 photo, outside recording", 0, 6, 11025, 1, 0, false, 99, 0, false},
        {"clipped 2 times, then 40 dB noise", 3, 12, 11025, 1, 2, false, 40, 0, true},
        {"clipped 1.4 times, then 60 dB noise", 3, 12, 11025, 1, 1.4, false, 60, 0, true},
        {"clipped 2 times at 44100 Hz, resampled", 3, 12, 44100, 4, 2, false, 99, 0, true},
        {"clipped 8 times at 44100 Hz, resampled", 3, 12, 44100, 4, 8, false, 99, 0, true},
        {"tanh of 4 times", 3, 12, 11025, 1, 4, true, 99, 0, true},
        {"tanh of 4 times at 44100 Hz, resampled", 3, 12, 44100, 4, 4, true, 99, 0, true},
        // (a whole Martin 1 card: its bright stretch reads little but the syncs, once read as not
        // overdriven for 6 s)
        {"Martin 1 clipped 8 times", 9, 114, 11025, 1, 8, false, 99, 0, true},
        // (a hard clip the declipper fills again comes to the meter whole)
        {"clipped 1.4 times", 3, 12, 11025, 1, 1.4, false, 99, 0, false},
        {"clipped 2 times at 44100 Hz", 3, 12, 44100, 1, 2, false, 99, 0, false},
    };
    for (const Case &c : cases) {
        std::vector<float> a;
        if (c.mode == 0) {
            int fileRate = 0;
            a = readWav(TEST_SIGNALS_DIR "/Robot36_photo_11025_encA.flac", fileRate);
            QCOMPARE(double(fileRate), c.rate);
        } else {
            a = transmission(c.mode, c.mode == 9 ? martin : card, c.rate);
        }
        a.resize(size_t(c.seconds * c.rate));
        if (c.snr == -99) {
            std::fill(a.begin(), a.end(), 0.0f);
            addNoise(a, c.rate, 0, 5);
        }
        if (c.tuneHz != 0) a = shifted(a, c.rate, c.tuneHz);
        if (c.gain > 0) a = overdriven(a, c.gain, c.soft);
        if (c.factor > 1) a = downsampled(a, c.factor);
        const double rate = c.rate / c.factor;
        if (c.snr > -99 && c.snr < 99) addNoise(a, rate, c.snr, 3);
        FrontEnd fe(rate);
        bool ever = false, always = true;
        double most = 0, least = 1e9;
        for (size_t p = 0; p < a.size(); p += 4096) {
            fe.process(a.data() + p, std::min<size_t>(4096, a.size() - p));
            // (a clean signal from its start on; a clipped one from 3 s on, when the meter has
            // read the header and a few lines)
            ever = ever || fe.overdriven();
            most = std::max(most, fe.distortion());
            if (double(p) >= 3 * rate) {
                always = always && fe.overdriven();
                least = std::min(least, fe.distortion());
            }
        }
        qInfo("%s: distortion %.3f, at most %.3f, from 3 s at least %.3f", c.what, fe.distortion(), most, least);
        QVERIFY2(c.overdriven ? always : !ever, c.what);
    }
}

// A hard clip's flattened runs filled again. A test card clipped twice, and eight times, at
// 44.1 kHz comes back close to the card at its full level (as a 16-bit converter clips it, at
// its uneven rails, too), the same whatever the blocks; what is not a hard clip comes through
// untouched, delay() late: a tone at full scale rounded to 16 bits (equal samples at some of its
// peaks), the card at 11025 Hz rounded to 16 bits, noise, a clip followed by noise; and clips at
// 11025 Hz so deep that the crossings mostly go from rail to rail are left for the harmonic's
// removal.
void PartsTest::declipperFillsHardClipsOnly()
{
    const RgbImage card = scaled(loadPicture(pictures() + "testcard_640x496.png"), 320, 256);
    auto signal = [&](double rate, int mode = 9) {
        auto a = transmission(mode, card, rate);
        a.resize(size_t(2.5 * rate));
        return a;
    };
    auto declipped = [](const std::vector<float> &in, double rate, size_t block, int64_t *filled = nullptr) {
        Declipper d;
        d.configure(rate, 4);
        std::vector<float> out;
        for (size_t p = 0; p < in.size(); p += block) d.run(in.data() + p, std::min(block, in.size() - p), out);
        const std::vector<float> after(size_t(d.delay()), 0.0f); // (what is held back comes out)
        d.run(after.data(), after.size(), out);
        if (filled) *filled = d.runsFilled();
        out.erase(out.begin(), out.begin() + d.delay()); // back in step with the input
        return out;
    };
    // (over the second second: the first runs wait for the level's measure)
    auto snrDb = [](const std::vector<float> &got, const std::vector<float> &want, double rate) {
        double e = 0, p = 0;
        for (size_t i = size_t(rate); i < size_t(2 * rate); ++i) {
            e += (got[i] - want[i]) * (got[i] - want[i]);
            p += double(want[i]) * want[i];
        }
        return 10 * std::log10(p / e);
    };
    const auto at44 = signal(44100);
    // (clipped, then dithered to 16 bits: the rails a step or two apart from sample to sample)
    auto sixteenBits = [](std::vector<float> a, double gain, bool dither) {
        std::mt19937 gen(11);
        std::uniform_real_distribution<double> half(-0.5, 0.5);
        for (float &x : a) {
            const double v = std::clamp(gain * x, -1.0, 1.0) * 32768 + (dither ? half(gen) + half(gen) : 0.0);
            x = float(std::clamp(std::round(v), -32768.0, 32767.0) / 32768.0);
        }
        return a;
    };
    // (the card's peak is 0.5: clipped g times, it would have reached 2 g)
    const struct {
        const char *what;
        std::vector<float> clipped;
        double level, least; // the card's peak unclipped; dB
    } clips[] = {{"twice", overdriven(at44, 2), 2, 40}, {"eight times", overdriven(at44, 8), 8, 27},
                 {"twice, at a 16-bit converter's rails", sixteenBits(at44, 4, false), 2, 40},
                 {"twice, dithered to 16 bits", sixteenBits(at44, 4, true), 2, 40}};
    for (const auto &c : clips) {
        std::vector<float> whole(at44.size());
        for (size_t i = 0; i < whole.size(); ++i) whole[i] = float(2 * c.level * at44[i]);
        const auto out = declipped(c.clipped, 44100, 4096);
        const double before = snrDb(c.clipped, whole, 44100), after = snrDb(out, whole, 44100);
        qInfo("clipped %s: %.1f dB against the card at its level, filled %.1f dB", c.what, before, after);
        QVERIFY2(after > c.least, c.what);
        QVERIFY2(out == declipped(c.clipped, 44100, 1) && out == declipped(c.clipped, 44100, 37), c.what);
    }
    // (40 samples a period, its peaks halfway between two: each peak two equal samples)
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(std::round(32767 * std::sin(kTwoPiTest * (double(i) - 0.5) / 40 + kTwoPiTest / 4)) / 32768);
    std::vector<float> noise(44100, 0.0f), clippedNoisy = overdriven(at44, 2);
    addNoise(noise, 44100, -10, 2);
    addNoise(clippedNoisy, 44100, 60, 3);
    const struct {
        const char *what;
        std::vector<float> a;
        double rate;
    } plain[] = {{"a tone at full scale, 16 bits", tone, 44100},
                 {"noise", noise, 44100},
                 {"clipped, then noise", clippedNoisy, 44100},
                 {"the card at 11025 Hz, 16 bits", sixteenBits(signal(11025), 1, false), 11025}};
    for (const auto &c : plain) {
        int64_t filled = -1;
        QVERIFY2(declipped(c.a, c.rate, 1000, &filled) == c.a && filled == 0, c.what);
    }
    // at 11025 Hz: a narrow mode's tones clipped twice, whose runs are one or two samples long,
    // are filled; clipped 4 times most crossings go from rail to rail, and none is
    const auto narrow = signal(11025, 38);
    const auto narrowClipped = overdriven(narrow, 2);
    std::vector<float> narrowWhole(narrow.size());
    for (size_t i = 0; i < narrow.size(); ++i) narrowWhole[i] = 4 * narrow[i];
    const double before = snrDb(narrowClipped, narrowWhole, 11025), after = snrDb(declipped(narrowClipped, 11025, 4096), narrowWhole, 11025);
    qInfo("MP110-N clipped twice at 11025 Hz: %.1f dB against the card at its level, filled %.1f dB", before, after);
    QVERIFY(after > before + 10);
    for (const double gain : {4.0, 8.0}) {
        int64_t filled = -1;
        declipped(overdriven(signal(11025), gain), 11025, 4096, &filled);
        QVERIFY2(filled == 0, qPrintable(QString("clipped %1 times at 11025 Hz: %2 runs filled").arg(gain).arg(filled)));
    }
}

void PartsTest::broadBandReadsFineDetail()
{
    const double rate = 11025;
    for (const auto &[samples, most] : {std::pair{3, 112.0}, std::pair{12, 14.0}}) {
        const int pixels = 4000;
        std::vector<float> a(size_t((pixels + 200) * samples));
        double phase = 0.3;
        for (size_t n = 0; n < a.size(); ++n) {
            a[n] = float(0.5 * std::cos(phase));
            phase += kTwoPiTest * (n / size_t(samples) % 2 ? 2300 : 1500) / rate;
        }
        FrontEnd fe(rate);
        fe.setPictureBand(99, false);
        const Track t = frontEndTrack(fe, a, 256);
        // each pixel read at its middle, black and white apart: their spread about their mean
        for (int c = 0; c < 2; ++c) {
            std::vector<double> read;
            for (int k = 100 + c; k < pixels; k += 2) {
                const double centre = (k + 0.5) * samples - 0.5;
                const size_t i = size_t(centre);
                read.push_back(t.f[i] + (t.f[i + 1] - t.f[i]) * (centre - double(i)));
            }
            double mean = 0, spread = 0;
            for (double v : read) mean += v / double(read.size());
            for (double v : read) spread += (v - mean) * (v - mean) / double(read.size());
            spread = std::sqrt(spread);
            QVERIFY2(spread < most, qPrintable(QString("pixels of %1 samples: %2 read %3 Hz +- %4")
                                                   .arg(samples).arg(c ? "white" : "black").arg(mean, 0, 'f', 0)
                                                   .arg(spread, 0, 'f', 1)));
        }
    }
}

// Samples that find the ring full are lost, but their time is not: the consumer gets as much
// silence where they were, then what came after.
// Noise alone reads the same through every picture band (the figure the receiver takes it
// by; a period of noise reads within about 0.05 of it, a period of signal at 0 dB 0.1 - 0.15);
// and only the run at a picture's end whose signal never came is taken back, with the period
// the signal left part of the way through, not a silent gap before the last periods, however
// close to noise the picture's own periods read.
void PartsTest::presenceTellsSignalFromNoise()
{
    const double rate = 11025, periodS = 0.15;
    const int total = 40;
    // `periods` periods of a picture-like FM tone (a new frequency every half millisecond),
    // noise of `snr` over all of it (none at 99); silence in [silentFrom, silentTo) periods
    auto received = [&](double periods, double snr, double silentFrom = 0, double silentTo = 0, double bandSnr = -1,
                        double lastGain = 1, unsigned seed = 7) {
        std::vector<float> a(size_t((total + 1) * periodS * rate), 0.0f);
        std::mt19937 gen(3);
        std::uniform_real_distribution<double> pixel(1500, 2300);
        double phase = 0, hz = 1900;
        for (size_t i = 0; i < size_t(periods * periodS * rate); ++i) {
            if (i % 5 == 0) hz = pixel(gen);
            phase += kTwoPiTest * hz / rate;
            a[i] = float((double(i) < (total - 1) * periodS * rate ? 0.5 : 0.5 * lastGain) * std::sin(phase));
        }
        if (snr < 99) addNoise(a, rate, snr, seed);
        std::fill(a.begin() + long(silentFrom * periodS * rate), a.begin() + long(silentTo * periodS * rate), 0.0f);
        FrontEnd fe(rate);
        fe.setPictureBand(bandSnr >= 0 ? bandSnr : snr, false);
        KeptSignal kept(fe.rate());
        for (size_t p = 0; p < a.size(); p += 4096) kept.append(fe.process(a.data() + p, std::min<size_t>(4096, a.size() - p)));
        SignalPresence pr;
        pr.start(total);
        for (int k = 0; k < total; ++k) pr.read(kept.view(), k, k * periodS * fe.rate().hz, (k + 1) * periodS * fe.rate().hz);
        return std::pair{pr.received(total), pr};
    };
    for (double snr : {0.0, 10.0, 30.0}) {
        const SignalPresence noise = received(0, snr).second;
        double mean = 0;
        for (int k = 0; k < total; ++k) mean += noise.reading(k) / total;
        QVERIFY2(std::fabs(mean - SignalPresence::kNoiseSpread) < 0.02, qPrintable(QString("noise, %1 dB band: %2").arg(snr).arg(mean)));
    }
    QCOMPARE(received(30.6, 10).first, 30);
    QCOMPARE(received(30.6, 99).first, 30);
    QCOMPARE(received(total, 10, 30, 38).first, total);
    // A whole last period that reads nearer noise than the rest (its tone at the band's edge,
    // as a white last line at 0 dB) is still received.
    int lastLost = 0;
    for (unsigned seed = 1; seed <= 24; ++seed)
        if (received(total, 0, 0, 0, -1, 0.75, seed).first < total) ++lastLost;
    QVERIFY2(lastLost == 0, qPrintable(QString("a weaker whole last period at 0 dB taken back for %1 seeds of 24").arg(lastLost)));
    // Read through the broad band (a picture forced without a header), a weak signal reads
    // near noise, and only the run at the end summed tells it: a short run of two and a half
    // periods is taken back too.
    for (double snr : {2.0, 4.0}) {
        const int got = received(37.6, snr, 0, 0, 99).first;
        QVERIFY2(got == 36 || got == 37, qPrintable(QString("broad band at %1 dB: %2 of 37 received").arg(snr).arg(got)));
    }
}

void PartsTest::soundRingKeepsTime()
{
    SampleRing ring(16);
    std::vector<float> in(40);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(i + 1);
    QCOMPARE(ring.push(in.data(), 10), size_t(10));
    QCOMPARE(ring.push(in.data() + 10, 20), size_t(6)); // 14 lost
    QCOMPARE(ring.lost(), uint64_t(14));
    std::vector<float> out;
    float buf[8];
    for (int round = 0; round < 2; ++round) {
        while (const size_t got = ring.pop(buf, 8)) out.insert(out.end(), buf, buf + got);
        if (round == 0) QCOMPARE(ring.push(in.data() + 30, 10), size_t(10));
    }
    QCOMPARE(out.size(), size_t(40));
    for (size_t i = 0; i < out.size(); ++i)
        QCOMPARE(out[i], i >= 16 && i < 30 ? 0.0f : in[i]);
}

// With work deferred, a picture's end is reported only once its last redraw is done, and an
// FSK ID read meanwhile comes after it. Its signal stays for a redraw for a minute after the
// end; then a resync is refused and the picture stays as it is.
void PartsTest::endWaitsForItsRedraw()
{
    const RgbImage card = loadPicture(pictures() + "testcard_160x120.png");
    const auto a = transmission(1, card, 11025, true);
    Receiver rx(11025);
    rx.setDeferWork(true);
    std::vector<unsigned> seen;
    bool workWhileEnding = false;
    for (size_t p = 0; p < a.size(); p += 2048) {
        rx.process(a.data() + p, std::min<size_t>(2048, a.size() - p));
        if (const unsigned e = rx.takeEvents()) seen.push_back(e);
        if (rx.workPending() && rx.receiving() && rx.linesReceived() == 240) workWhileEnding = true;
        rx.work(16); // a small slice each time, as a busy thread would
        if (const unsigned e = rx.takeEvents()) seen.push_back(e);
    }
    while (rx.work(16)) {
    }
    if (const unsigned e = rx.takeEvents()) seen.push_back(e);
    QVERIFY(workWhileEnding);
    QCOMPARE(seen.front(), unsigned(RxStarted));
    auto first = [&](unsigned bit) { return std::find_if(seen.begin(), seen.end(), [&](unsigned e) { return e & bit; }); };
    // the ID, read long before the slow redraw was done, is held and reported with the end
    QVERIFY(first(RxEnded) != seen.end());
    QVERIFY(first(RxFskId) == first(RxEnded));
    QCOMPARE(rx.fskId(), std::string("T0VAR"));
    QVERIFY(rx.resync());
    while (rx.work(1 << 20)) {
    }
    const RgbImage kept = rx.picture();
    const std::vector<float> silence(11025, 0.0f);
    for (int s = 0; s < 62; ++s) rx.process(silence.data(), silence.size());
    QVERIFY(!rx.resync());
    QVERIFY(!rx.correctSlant());
    QVERIFY(rx.picture().rgb == kept.rgb);
}

namespace {
// A source handing the worker what it has, a piece at a time.
class PieceSource : public SampleSource {
public:
    explicit PieceSource(const std::vector<float> &a) : a_(a) {}
    void read(std::vector<float> &out) override
    {
        const size_t n = std::min<size_t>(4999, a_.size() - pos_);
        out.insert(out.end(), a_.begin() + long(pos_), a_.begin() + long(pos_ + n));
        pos_ += n;
    }
    bool done() const { return pos_ >= a_.size(); }

private:
    const std::vector<float> &a_;
    size_t pos_ = 0;
};
} // namespace

// On its thread the receiver decodes what it is fed, or what it reads from a source, into the
// same picture as at once, reports its events in order, and answers a resync at once while the
// redraw follows. A weak picture, whose redraws filter the lines around them again and whose
// bands are set where it starts, comes out the same however far the deferred work has got when
// the next samples come, and whatever blocks they come in.
void PartsTest::threadDecodesAsAtOnce()
{
    const RgbImage card = loadPicture(pictures() + "testcard_320x256.png");
    const auto a = transmission(10, card, 11025, true, 1.002);
    Receiver reference(11025);
    feed(reference, a);
    QVERIFY(reference.resync());
    RgbImage rows(1, 1);
    auto collect = [&](ReceiverThread &t) {
        t.takeRows([&](int y, const uint8_t *p, int w) {
            if (rows.width != w || rows.height != reference.picture().height) rows = RgbImage(w, reference.picture().height);
            std::copy_n(p, size_t(w) * 3, rows.pixel(0, y));
        });
    };
    {
        ReceiverThread t(11025, RxOptions(), 0, 0);
        std::vector<unsigned> events;
        for (size_t p = 0; p < a.size(); p += 2205) {
            t.feed(a.data() + p, std::min<size_t>(2205, a.size() - p));
            t.sync();
            for (const auto &e : t.takeEvents()) events.push_back(e.bits);
            collect(t);
        }
        t.drain();
        for (const auto &e : t.takeEvents()) events.push_back(e.bits);
        QCOMPARE(events, (std::vector<unsigned>{RxStarted, RxEnded, RxFskId}));
        QCOMPARE(t.fskId(), std::string("T0VAR"));
        QVERIFY(t.resync());
        t.drain();
        collect(t);
        QVERIFY(rows.rgb == reference.picture().rgb);
        // commands between samples keep their order
        t.startScan(3);
        t.stopScan();
        t.startScan(9);
        t.sync();
        std::vector<unsigned> cmd;
        for (const auto &e : t.takeEvents()) cmd.push_back(e.bits);
        QCOMPARE(cmd, (std::vector<unsigned>{RxStarted, RxEnded, RxStarted}));
        QCOMPARE(t.mode(), 9);
    }
    {
        // read from a source; nothing reaches the receiver while it does not listen
        PieceSource source(a);
        ReceiverThread t(11025, RxOptions(), 0, 0);
        t.setListening(false);
        t.setSource(&source);
        while (!source.done()) std::this_thread::yield();
        t.sync();
        t.setSource(nullptr);
        QVERIFY(t.takeEvents().empty());
        PieceSource again(a);
        t.setListening(true);
        t.setSource(&again);
        while (!again.done()) std::this_thread::yield();
        t.sync();
        t.setSource(nullptr);
        t.drain();
        QVERIFY(t.resync());
        t.drain();
        collect(t);
        QVERIFY(rows.rgb == reference.picture().rgb);
        std::vector<float> heard;
        t.takeHeard(heard);
        QCOMPARE(heard.size(), size_t(22050)); // the last two seconds
    }
    // (deferred work, as on the thread: done only at the end, as on a busy machine, or all of
    // it after each block; blocks of another size; and a resync after)
    auto weak = transmission(3, card, 11025, false, 1.003);
    addNoise(weak, 11025, 10, 7);
    Receiver atOnce(11025);
    feed(atOnce, weak);
    std::vector<uint8_t> resynced[2];
    for (const bool late : {true, false}) {
        Receiver rx(11025);
        rx.setDeferWork(true);
        for (size_t p = 0; p < weak.size(); p += 997) {
            rx.process(weak.data() + p, std::min<size_t>(997, weak.size() - p));
            while (!late && rx.work(64)) {
            }
        }
        while (rx.work(64)) {
        }
        QVERIFY2(rx.picture().rgb == atOnce.picture().rgb, late ? "work left to the end" : "work after each block");
        QVERIFY(rx.resync());
        while (rx.work(64)) {
        }
        resynced[late] = rx.picture().rgb;
    }
    QVERIFY(atOnce.resync());
    QVERIFY(resynced[0] == atOnce.picture().rgb && resynced[1] == atOnce.picture().rgb);
}

// Drawn only at their ends, pictures come out exactly as drawn while their lines arrived: a
// full-range picture whose colour-range decision flips as it arrives, a clean one from a
// clock that is off (its end's redraw moves every period), weak ones whose lines are filtered
// across their neighbours, and the second of two back to back (the setting holds for it).
// Such a picture's periods are decoded only at its end: so too where the first picture is cut
// short by the second's header (its last periods, placed but never decoded, taken back), clean
// and weak. Nothing is drawn before the end, and a resync after it is drawn at once.
void PartsTest::drawnAtTheEndAsLive()
{
    const RgbImage card = loadPicture(pictures() + "testcard_320x256.png");
    struct Case { const char *name; int mode; double clock, snr; bool fullRange; double cutSeconds = 0; };
    for (const Case &c : {Case{"Robot 36, full range", 3, 1.0, 99, true}, Case{"Martin 1, clock +0.3 %", 9, 1.003, 99, false},
                          Case{"Robot 36, 10 dB", 3, 1.0, 10, false}, Case{"PD90, 3 dB", 15, 0.998, 3, false},
                          Case{"Robot 36, the first cut short", 3, 1.002, 99, false, 6},
                          Case{"Martin 1, 10 dB, the first cut short", 9, 1.0, 10, false, 20}}) {
        const RgbImage src = scaled(card, modeInfo(c.mode).width, modeInfo(c.mode).height);
        SenderStyle style;
        style.clock = c.clock;
        auto a = c.fullRange ? fullRangeTransmission(c.mode, src, 11025, style) : transmission(c.mode, src, 11025, false, c.clock);
        const auto once = a;
        // (the transmission ends in 1.5 s of silence)
        if (c.cutSeconds > 0) a.resize(a.size() - size_t((1.5 + c.cutSeconds) * 11025));
        a.insert(a.end(), once.begin(), once.end());
        if (c.snr < 99) addNoise(a, 11025, c.snr, 3);
        Receiver live(11025), atEnd(11025);
        atEnd.setDrawWhileArriving(false);
        const Run l = feed(live, a);
        bool drawnEarly = false;
        Run e;
        for (size_t p = 0; p < a.size(); p += 2048) {
            atEnd.process(a.data() + p, std::min<size_t>(2048, a.size() - p));
            const unsigned ev = atEnd.takeEvents();
            if (ev & RxEnded) e.pictures.push_back(atEnd.lastFinished());
            if (atEnd.receiving() && e.pictures.empty())
                drawnEarly = drawnEarly || std::any_of(atEnd.picture().rgb.begin(), atEnd.picture().rgb.end(), [](uint8_t v) { return v != 0; });
        }
        QVERIFY2(l.pictures.size() == 2 && e.pictures.size() == 2, c.name);
        QVERIFY2(c.cutSeconds == 0 || (l.pictures[0].lines > 0 && l.pictures[0].lines < l.pictures[1].lines), c.name);
        QVERIFY2(!drawnEarly, c.name);
        for (size_t i = 0; i < 2; ++i) {
            QVERIFY2(e.pictures[i].lines == l.pictures[i].lines, c.name);
            QVERIFY2(e.pictures[i].picture.rgb == l.pictures[i].picture.rgb, c.name);
        }
        QVERIFY2(live.resync() && atEnd.resync(), c.name);
        QVERIFY2(atEnd.picture().rgb == live.picture().rgb, c.name);
    }
}

namespace {
// Where the sync tracker places periods 0 .. n-1 of a transmission run through a front end
// tuned to `snrDb` as the receiver tunes it, each searched around where it was sent (the first
// `startMs` after the header's start; -1: where the mode table puts it); NaN where no sync is
// found.
std::vector<double> syncPlaces(int mode, const std::vector<float> &a, double snrDb, int n, double startMs = -1)
{
    const ModeInfo &m = modeInfo(mode);
    FrontEnd fe(11025);
    double pixelMs = 0;
    for (const auto &lay : m.layouts)
        for (const Segment &seg : lay)
            if (seg.kind == SegmentKind::Scan && seg.samples > 0 && (pixelMs == 0 || seg.lengthMs / seg.samples < pixelMs))
                pixelMs = seg.lengthMs / seg.samples;
    fe.setPictureBand(snrDb, m.narrow, 0, m.colour == ColourEncoding::Rgb, pixelMs);
    KeptSignal kept(fe.rate());
    for (size_t p = 0; p < a.size(); p += 4096) kept.append(fe.process(a.data() + p, std::min<size_t>(4096, a.size() - p)));
    const SignalView v = kept.view();
    SyncTracker tr;
    tr.start(m, fe.rate(), 0, 0);
    tr.setSnr(snrDb);
    const double pos0 = 0.5 * fe.rate().hz + (startMs >= 0 ? startMs : m.syncStartMs(0)) * fe.rate().perMs; // after the half second of silence
    std::vector<double> at(size_t(n), std::nan(""));
    for (int k = 0; k < n; ++k) {
        SyncMeas sm;
        if (tr.measure(v, pos0 + k * tr.nominalPeriod(), fe.rate().samples(1.5), 1, sm) && sm.found) at[size_t(k)] = sm.pos;
    }
    return at;
}
} // namespace

void PartsTest::syncEdgeUnbiasedInNoise_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("fill");
    QTest::addColumn<double>("snr");
    // (where the bias was largest)
    QTest::newRow("Scottie 1, black, 5 dB") << 6 << 0 << 5.0;
    QTest::newRow("Scottie 1, white, 5 dB") << 6 << 255 << 5.0;
    QTest::newRow("PD90, white, 5 dB") << 15 << 255 << 5.0;
    QTest::newRow("Robot 36, black, 5 dB") << 3 << 0 << 5.0;
}

// In noise every sync is placed where the clean signal places it, whatever the picture
// beside it: a bias, the same on every line, shifts the whole picture (the frequency track,
// clipped to the sync's range before it was scored, once placed a black Scottie 1 at 5 dB
// 3.4 samples early and a white one 2 late; a pixel is 4.8). The mean is over 60 syncs and
// two seeds, which leaves it a scatter of about 0.15 samples.
void PartsTest::syncEdgeUnbiasedInNoise()
{
    QFETCH(int, mode);
    QFETCH(int, fill);
    QFETCH(double, snr);
    const ModeInfo &m = modeInfo(mode);
    const int n = 60;
    std::vector<float> a = transmission(mode, RgbImage(m.width, m.height, uint8_t(fill)), 11025);
    a.resize(std::min(a.size(), size_t((0.6 + (m.headerMs() + (n + 2) * m.periodMs) / 1000) * 11025)));
    const std::vector<double> clean = syncPlaces(mode, a, 99, n);
    double sum = 0;
    int both = 0;
    for (unsigned seed = 1; seed <= 2; ++seed) {
        std::vector<float> b = a;
        addNoise(b, 11025, snr, seed);
        const std::vector<double> noisy = syncPlaces(mode, b, snr, n);
        for (int k = 0; k < n; ++k)
            if (!std::isnan(clean[size_t(k)]) && !std::isnan(noisy[size_t(k)])) {
                sum += noisy[size_t(k)] - clean[size_t(k)];
                ++both;
            }
    }
    QVERIFY2(both > n, qPrintable(QString("%1 syncs found").arg(both)));
    const double mean = sum / both;
    QVERIFY2(std::fabs(mean) < 1, qPrintable(QString("placed %1 samples off the clean signal's syncs").arg(mean)));
}

void PartsTest::syncEndUnbiasedOnCard_data()
{
    QTest::addColumn<bool>("other");
    QTest::addColumn<double>("snr");
    // (clean, but with the sync's end fitted alone, as below 18 dB)
    QTest::newRow("our card, clean, fit alone") << false << 99.0;
    QTest::newRow("our card, 3 dB") << false << 3.0;
    QTest::newRow("another sender's card, 3 dB") << true << 3.0;
    QTest::newRow("another sender's card, 10 dB") << true << 10.0;
}

// Scottie 1's syncs are placed from their end into the porch, where the picture follows
// 16 samples later: what the decision band smears in from it must not move the end, clean or
// in noise. A bias the same on every line moves the whole picture (the fit once placed our
// clean card 0.3 samples before the frequency track's edge, and at 3 dB 0.6 to 0.95 samples
// early by the median, which cost the picture 0.5 to 0.7 dB). The median over 80 syncs and
// three seeds of each sync's offset from the clean track's place scatters by about 0.1 samples.
void PartsTest::syncEndUnbiasedOnCard()
{
    QFETCH(bool, other);
    QFETCH(double, snr);
    const int mode = 6, n = 80;
    const ModeInfo &m = modeInfo(mode);
    double startMs = m.syncStartMs(0);
    std::vector<float> a;
    if (other) {
        const SenderStyle style = outsideSender(m);
        a = fullRangeTransmission(mode, loadPicture(pictures() + "testcard_320x256.png"), 11025, style);
        if (!style.startSync) startMs -= m.omittableStartMs;
    } else {
        a = transmission(mode, scaled(loadPicture(pictures() + "testcard_640x496.png"), m.width, m.height), 11025);
    }
    a.resize(size_t((0.6 + (m.headerMs() + (n + 2) * m.periodMs) / 1000) * 11025));
    const std::vector<double> clean = syncPlaces(mode, a, 99, n, startMs);
    std::vector<double> off;
    for (unsigned seed = 1; seed <= (snr < 90 ? 3u : 1u); ++seed) {
        std::vector<float> b = a;
        if (snr < 90) addNoise(b, 11025, snr, seed);
        const std::vector<double> at = syncPlaces(mode, b, snr < 90 ? snr : 3.0, n, startMs);
        for (int k = 0; k < n; ++k)
            if (!std::isnan(clean[size_t(k)]) && !std::isnan(at[size_t(k)])) off.push_back(at[size_t(k)] - clean[size_t(k)]);
    }
    QVERIFY2(off.size() > size_t(n) * 2 / 3, qPrintable(QString("%1 syncs found").arg(off.size())));
    std::nth_element(off.begin(), off.begin() + long(off.size() / 2), off.end());
    const double median = off[off.size() / 2];
    QVERIFY2(std::fabs(median) < 0.25, qPrintable(QString("placed %1 samples off the clean signal's syncs").arg(median)));
}

QTEST_MAIN(PartsTest)
#include "tst_parts.moc"
