// The receiver under the conditions of the air and of the operator: weak signals and pictures
// in noise, VIS and FSK ID in noise, a VIS with its parity wrong, a sample clock off (slant, resync, Fix Slant), Force RX and stop, the order of
// its events, carriers, mains hum, an overdriven input, noise and silence without a start, and
// work done on a thread.
#include "receiver_thread.h"
#include "rx_support.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <random>

using namespace vareror::core;
using namespace vareror::rxtest;

class ConditionsTest : public QObject {
    Q_OBJECT
private slots:
    void visAndFskInNoise();
    void visParity_data();
    void visParity();
    void weakSignalAreasAndEdges_data();
    void weakSignalAreasAndEdges();
    void picturesInNoise_data();
    void picturesInNoise();
    void clicksAndFading();
    void slantAndResync();
    void shortenedScansClockAndNoise();
    void colourRangeInNoise();
    void seedSpreadAt3Db();
    void shortPorchesInModerateNoise();
    void drawnWhereTheFinalFitPlacesIt();
    void gratingsAt0Db_data();
    void gratingsAt0Db();
    void forceRxAndStop();
    void forcedModeThatDoesNotFit();
    void forcedWithoutHeaderInNoise();
    void eventSequence();
    void carriersTakenOut();
    void carriersAmongThePictureTones();
    void carriersThatMove();
    void carrierOnTheLeadersTone();
    void carrierBesideTheLeaderUnderTheNotch();
    void carrierWithNoNotch();
    void carriersOnThePicturesOwnTones();
    void carrierInNoiseBeforeTheHeader();
    void carrierStartingInsideThePicture();
    void mainsHumCostsLittle();
    void overdrivenInputCostsLess();
    void noFalseStarts();
};

// Another sender's test card (or picture) in `mode` at `snrDb`, decoded once for each of the
// noise seeds first..first + seeds - 1: the lowest and highest aligned PSNR (every seed must
// give one picture).
static std::pair<double, double> overSeeds(int mode, const char *card, double snrDb, unsigned seeds, unsigned first = 1)
{
    const RgbImage pic = loadPicture(pictures() + card);
    const auto clean = fullRangeTransmission(mode, pic, 11025, outsideSender(modeInfo(mode)));
    double lo = 99, hi = 0;
    for (unsigned seed = first; seed < first + seeds; ++seed) {
        auto a = clean;
        addNoise(a, 11025, snrDb, seed);
        Receiver rx(11025);
        const Run r = feed(rx, a, 8192);
        if (r.ends != 1) {
            qWarning("seed %u: %d pictures ended", seed, r.ends);
            return {0, 99};
        }
        const double p = alignedPsnr(r.pictures.front().picture, pic);
        qInfo("seed %u: %.2f dB", seed, p);
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    return {lo, hi};
}

// Another sender's recording, with a second of silence before and after it: the receiver hears
// the header from its start, and a carrier added from the first sample stands before it.
static std::vector<float> senderRecording(const char *file, int &rate)
{
    auto a = readWav((QStringLiteral(TEST_SIGNALS_DIR "/") + file).toStdString(), rate);
    if (a.empty()) return a;
    a.insert(a.begin(), size_t(rate), 0.0f);
    a.resize(a.size() + size_t(rate), 0.0f);
    return a;
}

// The amplitude of a carrier `dB` under the leader of a senderRecording (read 0.1-0.5 s into it).
static double underTheLeader(const std::vector<float> &a, int rate, double dB)
{
    double power = 0;
    for (size_t i = size_t(1.1 * rate); i < size_t(1.5 * rate); ++i) power += double(a[i]) * a[i];
    return std::sqrt(2 * power / (0.4 * rate)) * std::pow(10.0, dB / 20);
}

// (wobbling `wobbleHz` either way over 23 s, where that is not 0)
static void addCarrier(std::vector<float> &a, int rate, double hz, double phase, double amplitude, double wobbleHz = 0)
{
    for (size_t i = 0; i < a.size(); ++i) {
        phase += 2 * M_PI * (hz + wobbleHz * std::sin(2 * M_PI * double(i) / rate / 23)) / rate;
        a[i] += float(amplitude * std::cos(phase));
    }
}

// The aligned PSNR of the one whole picture in `mode` a receiver (LMS mode `lms`) decodes, 0
// where it decodes anything else.
static double wholePsnr(const std::vector<float> &in, int rate, int lms, int mode, const RgbImage &src)
{
    Receiver rx(rate);
    if (lms) rx.setLms(lms);
    const Run r = feed(rx, in);
    const bool whole = r.pictures.size() == 1 && r.pictures[0].mode == mode &&
                       r.pictures[0].lines == modeInfo(mode).exposedHeight;
    return whole ? alignedPsnr(r.pictures[0].picture, src) : 0.0;
}

void ConditionsTest::visAndFskInNoise()
{
    const RgbImage card = loadPicture(pictures() + "testcard_320x240.png");
    for (unsigned seed = 1; seed <= 3; ++seed) {
        auto a = transmission(3, card, 11025, true);
        addNoise(a, 11025, 3.0, seed);
        Receiver rx(11025);
        const Run r = feed(rx, a);
        QCOMPARE(r.starts, 1);
        QCOMPARE(r.pictures.size(), size_t(1));
        QCOMPARE(r.pictures.front().mode, 3);
        QCOMPARE(r.fskIds, 1);
        QCOMPARE(r.fskId, std::string("T0VAR"));
        QVERIFY(alignedPsnr(r.pictures.front().picture, card) > 7.0);
    }
    // a burst of clicks on one bit of the VIS (four 1 ms bursts, each four times the tone's
    // peak, within 13 ms of its 30): the bit's tone is still plain, and the picture is found
    for (unsigned seed = 1; seed <= 2; ++seed) {
        auto a = transmission(6, loadPicture(pictures() + "testcard_320x256.png"), 11025);
        std::mt19937 gen(seed);
        std::normal_distribution<float> nd;
        for (double ms : {769.5, 773.0, 775.2, 782.0}) // bit 4 of the code: 760 to 790 ms into the header
            for (size_t i = size_t((0.5 + ms / 1000) * 11025), n = 0; n < 11; ++i, ++n) a[i] += 2.0f * nd(gen);
        Receiver rx(11025);
        const Run r = feed(rx, a);
        QCOMPARE(r.ends, 1);
        QCOMPARE(r.pictures.front().mode, 6);
    }
    // At 0 dB (and below) the header's start bit is placed on the decision band: on the broad
    // band, its noise placed it 15 ms late in these, and the code was read across its bits'
    // edges (the header missed)
    {
        const ModeInfo &mi = modeInfo(3);
        struct Case { bool other; unsigned seed; };
        for (const Case c : {Case{false, 136}, Case{false, 157}, Case{true, 1}, Case{true, 58}}) {
            auto a = c.other ? fullRangeTransmission(3, card, 11025, outsideSender(mi)) : transmission(3, card, 11025);
            a.resize(size_t((0.5 + (mi.headerMs() + 500) / 1000) * 11025));
            addNoise(a, 11025, 0.0, c.seed);
            Receiver rx(11025);
            QVERIFY2(feed(rx, a).starts == 1 && rx.mode() == 3, qPrintable(QString("seed %1").arg(c.seed)));
        }
    }
    // a corrupted ID (wrong check symbol) is not shown
    {
        auto a = transmission(3, card, 11025, false);
        // hand-made FSK frame: sync symbol, start, "AB", end, wrong check
        const std::vector<int> syms = {0x20, 0x2A, 'A' - 0x20, 'B' - 0x20, 0x01, 0x15};
        ToneGenerator quiet(1500, 11025);
        std::vector<float> frame(size_t(0.3 * 11025));
        quiet.generate(frame.data(), frame.size());
        double phase = 0;
        for (int s : syms)
            for (int b = 0; b < 6; ++b) {
                const double hz = (s >> b) & 1 ? 1900 : 2100;
                for (int i = 0; i < int(0.022 * 11025); ++i) {
                    phase += 2 * M_PI * hz / 11025;
                    frame.push_back(float(0.5 * std::sin(phase)));
                }
            }
        frame.resize(frame.size() + 11025, 0.0f);
        a.insert(a.end(), frame.begin(), frame.end());
        Receiver rx(11025);
        const Run r = feed(rx, a);
        QCOMPARE(r.ends, 1);
        QCOMPARE(r.fskIds, 0);
    }
}

void ConditionsTest::visParity_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("parityRight");
    QTest::addColumn<bool>("started");
    QTest::newRow("Martin 1") << 9 << true << true;
    QTest::newRow("Martin 1, parity wrong") << 9 << false << false;
    QTest::newRow("Scottie 1, parity wrong") << 6 << false << false;
    QTest::newRow("Robot 36, parity wrong") << 3 << false << false;
    // sent with odd parity by current encoders, with even by others: both are taken
    QTest::newRow("B/W 12") << 2 << true << true;
    QTest::newRow("B/W 12, other parity") << 2 << false << true;
}

// An 8-bit VIS names its mode in seven bits; the eighth makes the ones even. A header whose
// parity is wrong holds a misread bit (or is no header at all) and starts no picture, even
// where its seven bits name a mode. The header is made tone by tone from the code, the
// picture after it as our encoder sends it.
void ConditionsTest::visParity()
{
    QFETCH(int, mode);
    QFETCH(bool, parityRight);
    QFETCH(bool, started);
    const ModeInfo &m = modeInfo(mode);
    const uint32_t code = parityRight ? m.visCode : m.visCode ^ 0x80;
    TxRequest rq;
    rq.mode = mode;
    rq.picture = loadPicture(pictures() + "testcard_320x256.png");
    const auto sent = encodeAll(rq);
    std::vector<float> a(size_t(0.5 * 11025), 0.0f);
    ToneGenerator tone(1900, 11025);
    double ms = 0;
    for (const ToneSegment &t : visTones(code, 8)) {
        const size_t from = a.size(), to = size_t(0.5 * 11025) + size_t(std::lround((ms += t.ms) * 11.025));
        a.resize(to);
        tone.setFrequency(t.hz);
        tone.generate(a.data() + from, to - from);
    }
    // three seconds of the picture
    const auto picture = sent.begin() + long(std::lround(Encoder(rq).pictureStartMs() * 11.025));
    a.insert(a.end(), picture, picture + 3 * 11025);
    Receiver rx(11025);
    const Run r = feed(rx, a);
    QCOMPARE(r.starts, started ? 1 : 0);
    if (started) QCOMPARE(rx.mode(), mode);
}

void ConditionsTest::weakSignalAreasAndEdges_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("noiseMax"); // standard deviation inside a stripe, levels
    QTest::addColumn<double>("edgeMax");  // width of a step, pixels
    // Unfiltered, 0 dB leaves about 48, 33 and 24 levels of noise. Robot 36's short scans
    // and narrow band blur its steps over about 8 pixels whatever the filter does.
    QTest::newRow("Robot 36") << 3 << 15.0 << 10.0; // colour on alternate lines, short scans
    QTest::newRow("PD90") << 15 << 7.5 << 6.0;      // colour shared by two lines
    QTest::newRow("Martin 1") << 9 << 9.0 << 6.0;   // R, G and B each filtered on its own
}

void ConditionsTest::weakSignalAreasAndEdges()
{
    // Near the noise floor (0 dB in 3 kHz) a picture of flat stripes must come out with
    // quiet stripes of the right colour and with the steps between them still sharp:
    // averaging noise away must not blur the picture's edges or bleed colour across them.
    QFETCH(int, mode);
    QFETCH(double, noiseMax);
    QFETCH(double, edgeMax);
    const ModeInfo &mi = modeInfo(mode);
    const int W = mi.width, H = mi.height;
    // bright and dark in turn, so that every step between stripes is a large one
    const uint8_t colours[4][3] = {{230, 200, 40}, {30, 60, 160}, {60, 230, 110}, {150, 20, 30}};
    RgbImage src(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) std::memcpy(src.pixel(x, y), colours[4 * x / W], 3);
    auto a = transmission(mode, src, 11025);
    addNoise(a, 11025, 0.0, 5);
    Receiver rx(11025);
    const Run r = feed(rx, a);
    QCOMPARE(r.starts, 1);
    QCOMPARE(r.pictures.size(), size_t(1));
    QCOMPARE(r.pictures.front().mode, mode);
    const RgbImage d = scaled(r.pictures.front().picture, W, H);
    const int y0 = H / 8, y1 = H - H / 16; // away from the first lines, where filters settle
    double worstSd = 0, worstColour = 0;
    for (int s = 0; s < 4; ++s) {
        for (int c = 0; c < 3; ++c) {
            std::vector<double> v;
            for (int y = y0; y < y1; ++y)
                for (int x = s * W / 4 + 6; x < (s + 1) * W / 4 - 6; ++x) v.push_back(d.pixel(x, y)[c]);
            double m1 = 0, m2 = 0;
            for (double e : v) { m1 += e; m2 += e * e; }
            m1 /= double(v.size());
            worstSd = std::max(worstSd, std::sqrt(std::max(0.0, m2 / double(v.size()) - m1 * m1)));
            std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
            worstColour = std::max(worstColour, std::fabs(v[v.size() / 2] - colours[s][c]));
        }
    }
    // Edge width: on the column means of luminance (noise averaged out over the lines), the
    // distance from 10 % to 90 % of each step.
    std::vector<double> col(size_t(W), 0.0);
    for (int x = 0; x < W; ++x) {
        for (int y = y0; y < y1; ++y) col[size_t(x)] += greyLevel(d.pixel(x, y)[0], d.pixel(x, y)[1], d.pixel(x, y)[2]);
        col[size_t(x)] /= (y1 - y0);
    }
    double worstEdge = 0;
    for (int s = 1; s < 4; ++s) {
        const int e = s * W / 4;
        const double lo = col[size_t(e - 10)], hi = col[size_t(e + 10)];
        auto crossing = [&](double f) {
            const double level = lo + f * (hi - lo);
            for (int x = e - 10; x < e + 10; ++x)
                if ((col[size_t(x)] - level) * (col[size_t(x + 1)] - level) <= 0) return x + 0.5;
            return double(e - 10);
        };
        worstEdge = std::max(worstEdge, std::fabs(crossing(0.9) - crossing(0.1)));
    }
    qInfo("%s at 0 dB: stripe noise %.1f, colour off by %.1f, edge %.1f px", mi.name, worstSd, worstColour, worstEdge);
    QVERIFY2(worstSd < noiseMax, qPrintable(QString("stripe noise %1").arg(worstSd)));
    QVERIFY2(worstColour < 32, qPrintable(QString("colour off by %1").arg(worstColour)));
    QVERIFY2(worstEdge < edgeMax, qPrintable(QString("edge %1 px wide").arg(worstEdge)));
}

void ConditionsTest::picturesInNoise_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<double>>("snrs"); // dB
    QTest::addColumn<QList<double>>("floor"); // test card: PSNR, dB, at each SNR
    QTest::addColumn<QList<double>>("photoFloor"); // the photo: the same
    // the card 3 dB under what the benchmark's test card table asks; the photo, which holds
    // no detail finer than the noise hides, half a dB under what it gives (the noise that the
    // filters leave in its flat areas: filtering across lines alone leaves 0.7 to 1 dB more)
    QTest::newRow("Martin 1") << 9 << QList<double>{0, 5, 10, 20} << QList<double>{12, 15, 18, 25} << QList<double>{22.9, 27.2, 30.4, 33.3};
    QTest::newRow("Scottie 1") << 6 << QList<double>{0, 5, 10, 20} << QList<double>{12, 15, 18, 25} << QList<double>{22.9, 27.4, 30.3, 33.0};
    QTest::newRow("PD90") << 15 << QList<double>{0, 5, 10, 20} << QList<double>{12, 14, 17, 23} << QList<double>{23.4, 26.3, 27.7, 30.7};
    QTest::newRow("Robot 36") << 3 << QList<double>{0, 5, 10, 20} << QList<double>{11, 13, 15, 19} << QList<double>{20.3, 22.8, 24.9, 28.5};
    // light noise: the filter across lines gives way to the pixels' own readings as the noise
    // vanishes, and nothing falls where it stops (it stopped at 33 dB: Robot 36's photo fell
    // from 32 to 26 dB, Martin 1's from 38 to 34)
    QTest::newRow("Martin 1, light") << 9 << QList<double>{30, 34, 40, 50, 75} << QList<double>{35, 39.5, 41.5, 43, 43}
                                      << QList<double>{37.5, 39, 41, 46.5, 49.5};
    QTest::newRow("PD90, light") << 15 << QList<double>{30, 34, 40} << QList<double>{28.5, 29.5, 30} << QList<double>{33, 34, 34.5};
    QTest::newRow("Robot 36, light") << 3 << QList<double>{30, 34, 40, 50} << QList<double>{25.5, 26, 26.5, 26.5}
                                      << QList<double>{31.5, 32.5, 33, 34};
    // a clean decode's finest gratings alternate from line to line (a mirror image of the
    // signal), which the filter across lines takes out wherever it finds it, clean too (faded by
    // the leader's SNR alone, P5's card fell from 34.5 to 33.3 dB between 34 dB and clean)
    QTest::newRow("P5, light") << 22 << QList<double>{34, 40, 75} << QList<double>{34, 33.8, 33.8} << QList<double>{40.5, 40.9, 48.1};
    // short pixels' finest detail carries an error that turns with the carrier's phase from line
    // to line, which the filter across lines averages out, clean too (faded out with the noise,
    // it left these cards 0.6-0.8 dB lower clean than in light noise); long pixels carry none,
    // and the filter kept at work took Scottie DX's clean card from 62 to 57 dB
    QTest::newRow("Scottie 2, light") << 7 << QList<double>{45, 75} << QList<double>{31.9, 32.1} << QList<double>{41.6, 44.8};
    QTest::newRow("ML180, light") << 33 << QList<double>{36, 75} << QList<double>{30.5, 30.5} << QList<double>{37.3, 39.1};
    QTest::newRow("Scottie DX, clean") << 8 << QList<double>{75} << QList<double>{60} << QList<double>{66};
    // where the sync's end is placed by the fit and the frequency track both (18 to 25 dB), lines
    // the track missed must not fall back on a place a few samples off (P5's card fell 11 dB)
    QTest::newRow("P5") << 22 << QList<double>{17, 19} << QList<double>{27.5, 29} << QList<double>{33.1, 33.6};
    // the narrow modes' tones lie high in the band, and swing over a third of the others' range:
    // the band must be tuned to them, and it and the filter across lines follow their noise (a
    // narrow photo came out at 14 dB at 6 dB SNR, and fell by 7 dB from 32 to 34)
    QTest::newRow("MP73-N") << 37 << QList<double>{6, 20, 34} << QList<double>{14.2, 19.6, 25.4} << QList<double>{21.7, 27.6, 30.2};
    // past 30 dB their band widens slowly: they have no detail for a wider band, only its
    // noise (widening at the others' pace, MP110-N's photo fell by 0.9 dB from 30 to 33)
    QTest::newRow("MP110-N, light") << 38 << QList<double>{30, 33} << QList<double>{31, 32} << QList<double>{33, 33.1};
}

// The test card and the photo in white noise: each picture comes out no worse than a floor at
// each SNR, and never worse as the SNR rises (the smoothing follows the SNR, it does not
// switch paths).
void ConditionsTest::picturesInNoise()
{
    QFETCH(int, mode);
    QFETCH(QList<double>, snrs);
    QFETCH(QList<double>, floor);
    QFETCH(QList<double>, photoFloor);
    const ModeInfo &mi = modeInfo(mode);
    for (const char *name : {"testcard_640x496.png", "photo_640x496.png"}) {
        const bool photo = name[0] == 'p';
        const RgbImage src = scaled(loadPicture(pictures() + name), mi.width, mi.height);
        const auto clean = transmission(mode, src, 11025);
        double last = 0;
        for (int i = 0; i < snrs.size(); ++i) {
            auto a = clean;
            addNoise(a, 11025, snrs[i], 3);
            Receiver rx(11025);
            const Run r = feed(rx, a, 8192);
            QCOMPARE(r.ends, 1);
            const double p = alignedPsnr(r.pictures.front().picture, src);
            qInfo("%s, %s at %.0f dB: %.1f dB", mi.name, name, snrs[i], p);
            const QString at = QString("%1: %2 dB at %3 dB SNR").arg(name).arg(p).arg(snrs[i]);
            QVERIFY2(p >= (photo ? photoFloor : floor)[i], qPrintable(at));
            QVERIFY2(p > last - 0.5, qPrintable(at + QString(", %1 below").arg(last)));
            last = p;
        }
    }
}

// Impulse noise and a fading signal: the noise measured on the picture (a median of the
// differences between lines) hardly sees the clicks, nor the fading's weakest lines among
// their stronger neighbours; the filter must still take them out. (With its median given up
// for that measure, 20 clicks a second left Martin 1's test card at 17.7 dB against 22.8;
// with each line's noise the median of its own and its neighbours', the fading card fell
// from 23.2 to 19.4; with the colour filter's likeness taken to a clicked pixel's own colour,
// Robot 36's card under clicks fell from 20.3 to 18.0.)
void ConditionsTest::clicksAndFading()
{
    struct Case {
        int mode;
        bool fading;
        double floor;
    };
    for (const Case c : {Case{9, false, 21.0}, Case{9, true, 21.0}, Case{3, false, 19.0}}) {
        const ModeInfo &mi = modeInfo(c.mode);
        const RgbImage src = scaled(loadPicture(pictures() + "testcard_640x496.png"), mi.width, mi.height);
        auto a = transmission(c.mode, src, 11025);
        std::mt19937 gen(5);
        std::normal_distribution<float> nd;
        if (c.fading) {
            // the level swings 20 dB at 0.5 Hz, the noise 20 dB under its peak
            for (size_t i = 0; i < a.size(); ++i)
                a[i] *= float(std::pow(10.0, (-10 + 10 * std::sin(2 * M_PI * 0.5 * double(i) / 11025)) / 20));
            addNoise(a, 11025, 20, 5);
        } else {
            // 20 a second, each a 1 ms burst four times the tone's peak
            std::uniform_int_distribution<size_t> at(0, a.size() - 12);
            for (size_t n = 0; n < a.size() * 20 / 11025; ++n)
                for (size_t i = at(gen), k = 0; k < 11; ++i, ++k) a[i] += 2.0f * nd(gen);
        }
        Receiver rx(11025);
        const Run r = feed(rx, a, 8192);
        QCOMPARE(r.ends, 1);
        const double p = alignedPsnr(r.pictures.front().picture, src);
        const QString what = QString("%1, %2: %3 dB").arg(mi.name).arg(c.fading ? "fading" : "clicks").arg(p);
        qInfo("%s", qPrintable(what));
        QVERIFY2(p > c.floor, qPrintable(what));
    }
}

void ConditionsTest::shortenedScansClockAndNoise()
{
    // A Scottie sender that cuts each scan 1.5 ms short (black for the rest), its clock off by
    // 0.3 % or in noise: the short scans must still be told, so the picture comes out as good
    // as the same sender's with whole scans. (Looked for where the nominal timing put the
    // scans' ends, the 0.4 ms a clock moves them by, or noise, hid the black, and the picture
    // was read with its colours out of register.)
    const RgbImage card = loadPicture(pictures() + "testcard_320x256.png");
    struct Case {
        double clock, snr;
    };
    unsigned seed = 60;
    for (const Case c : {Case{0.997, 99}, Case{1.003, 99}, Case{1.0, 5}}) {
        double psnr[2];
        for (int cut = 0; cut < 2; ++cut) {
            SenderStyle style;
            style.scanCutMs = cut ? 1.5 : 0.0;
            style.clock = c.clock;
            auto a = fullRangeTransmission(6, card, 11025, style);
            if (c.snr < 99) addNoise(a, 11025, c.snr, seed);
            Receiver rx(11025);
            const Run r = feed(rx, a);
            QCOMPARE(r.ends, 1);
            psnr[cut] = alignedPsnr(r.pictures.front().picture, card);
        }
        ++seed;
        QVERIFY2(psnr[1] > psnr[0] - 2.0, qPrintable(QString("clock %1, %2 dB: %3 dB with short scans, %4 with whole ones")
                                                         .arg(c.clock).arg(c.snr).arg(psnr[1]).arg(psnr[0])));
    }
}

// Grey bars from a studio-range sender (ours) and from a full-range one, in noise: each comes
// out with its own range's levels. Noise stretches the readings' contrast, and studio black
// and white read in flat stretches as far out as only full-range levels lie clean (taken at
// the clean signal's levels, a studio picture passed for full range at 3 dB and below on some
// noise seeds, and came out with its contrast cut by a seventh).
void ConditionsTest::colourRangeInNoise()
{
    const ModeInfo &mi = modeInfo(15);
    const uint8_t bars[] = {0, 16, 64, 128, 192, 240, 255};
    const int n = int(std::size(bars));
    RgbImage src(mi.width, mi.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            uint8_t *p = src.pixel(x, y);
            p[0] = p[1] = p[2] = bars[n * x / src.width];
        }
    const auto studio = transmission(15, src, 11025), full = fullRangeTransmission(15, src, 11025, outsideSender(mi));
    for (double snr : {0.0, 3.0})
        for (unsigned seed = 2; seed <= 4; ++seed)
            for (bool isFull : {false, true}) {
                auto a = isFull ? full : studio;
                addNoise(a, 11025, snr, seed);
                Receiver rx(11025);
                const Run r = feed(rx, a, 8192);
                QCOMPARE(r.ends, 1);
                const RgbImage &d = r.pictures.front().picture;
                // the bars' means, away from their edges and the picture's
                double mean[std::size(bars)] = {};
                for (int b = 0; b < n; ++b) {
                    int count = 0;
                    for (int y = 8; y < d.height - 8; ++y)
                        for (int x = b * d.width / n + 8; x < (b + 1) * d.width / n - 8; ++x, ++count) mean[b] += d.pixel(x, y)[1];
                    mean[b] /= count;
                }
                // The contrast between the bars of 64 and 192 is 128, in noise up to a tenth more;
                // taken for the other range, a studio-range picture's comes out at 110 and a
                // full-range one's at 149 (and as much more).
                const double contrast = mean[4] - mean[2];
                const QString at = QString("%1 sender, %2 dB, seed %3: bars 64 and 192 %4 apart")
                                       .arg(isFull ? "full-range" : "studio-range").arg(snr).arg(seed).arg(contrast);
                qInfo("%s", qPrintable(at));
                QVERIFY2(isFull ? contrast < 152 : contrast > 126, qPrintable(at));
            }
}

// The same picture at 3 dB over several noise seeds comes out alike: no decision taken on a
// threshold flips it whole (another sender's Scottie 1, its scans 1.5 ms short and no starting
// sync, came out at 14.6-14.8 dB, or at 17.1-17.9 on the seeds where the short scans were told).
// Its gratings' columns, found at 3 dB from the split halves of the readings, keep these seeds
// at 19.5-20.0 dB, where they were at 18.1-18.9 without.
// A photo has no gratings: its seeds came out in two levels 1.2 to 1.4 dB apart, by which side
// of 3 dB the leader read (the filter across lines kept one-pixel detail above it), and one
// window's reading of the leader spread by 2.3 dB over the seeds. Read on that one window, the
// bands, filters and smoothing followed its scatter: another sender's PD90 photo came out over
// 24.2-25.7 dB on the last seeds here (23.3-25.7 over sixteen); read over every window of both
// leaders, 24.0-24.5.
void ConditionsTest::seedSpreadAt3Db()
{
    const auto [lo, hi] = overSeeds(6, "testcard_320x256.png", 3, 6);
    QVERIFY2(lo > 19.0 && hi - lo < 2.5, qPrintable(QString("%1 to %2 dB").arg(lo).arg(hi)));
    for (const int mode : {9, 6}) {
        const auto [plo, phi] = overSeeds(mode, "photo_320x256.png", 3, 8, 71);
        QVERIFY2(phi - plo < 1.0, qPrintable(QString("%1: photo %2 to %3 dB").arg(modeInfo(mode).name).arg(plo).arg(phi)));
    }
    const auto [plo, phi] = overSeeds(15, "photo_320x256.png", 3, 4, 81);
    QVERIFY2(plo > 23.5 && phi - plo < 1.0, qPrintable(QString("PD90: photo %1 to %2 dB").arg(plo).arg(phi)));
    // Martin's porch is too short for the sync's end to be fitted on it, and its gratings of
    // one and two pixels move with a tenth of a pixel: with that end placed on the picture
    // band, whose weak band leaves the sync's tone out, the syncs read up to a sample early and
    // this card came out at 19.5-20.7 dB over these seeds; placed on the decision band, 20.0-20.5.
    const auto [mlo, mhi] = overSeeds(9, "testcard_320x256.png", 3, 6, 91);
    QVERIFY2(mlo > 19.75 && mhi - mlo < 0.9, qPrintable(QString("Martin 1: card %1 to %2 dB").arg(mlo).arg(mhi)));
}

// Syncs with a porch too short to fit their end on (Martin's, the SC2 modes') have that end read
// on the decision band while the picture band's lower edge lies near the sync's tone, where it
// delays and smears the step: up to 7 dB. (Read there only below 4.5 dB, these came out at
// 21.6-23.6 and 21.5-22.5 dB over these seeds; up to 7 dB, 24.8-25.3 and 22.5-22.7.)
void ConditionsTest::shortPorchesInModerateNoise()
{
    const auto [slo, shi] = overSeeds(11, "testcard_320x256.png", 6, 3, 121);
    QVERIFY2(slo > 24.0, qPrintable(QString("SC2-180: card %1 to %2 dB").arg(slo).arg(shi)));
    const auto [mlo, mhi] = overSeeds(9, "testcard_320x256.png", 5.5, 3, 131);
    QVERIFY2(mlo > 22.0, qPrintable(QString("Martin 1: card %1 to %2 dB").arg(mlo).arg(mhi)));
}

// In light noise a pixel is read as a clean one is, over part of its own time, where a move
// of a tenth of a sample shows: every period must end drawn where the final fit places it,
// not where the fit of the syncs before it put it when it came. (Left there wherever the final
// fit moved it by less than half a sample, another sender's PD120 card at 30 dB came out at
// 21.6, 21.9 and 21.6 dB on these seeds; drawn at the final fit, 22.15 to 22.2.)
void ConditionsTest::drawnWhereTheFinalFitPlacesIt()
{
    const auto [lo, hi] = overSeeds(16, "testcard_640x496.png", 30, 3);
    QVERIFY2(lo > 22.0 && hi - lo < 0.15, qPrintable(QString("%1 to %2 dB").arg(lo).arg(hi)));
}

void ConditionsTest::gratingsAt0Db_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("top");      // the grating band's rows
    QTest::addColumn<int>("bottom");
    QTest::addColumn<double>("floor"); // its PSNR, dB
    QTest::newRow("Martin 1") << 9 << 128 << 161 << 10.0;
    QTest::newRow("Scottie 1") << 6 << 128 << 161 << 8.5;
    QTest::newRow("PD90") << 15 << 128 << 161 << 7.7;
    QTest::newRow("Robot 36") << 3 << 120 << 160 << 7.4;
}

// Another sender's test card at 0 dB: its band of 2 to 8 pixel gratings (full contrast) is
// most of what the picture loses in noise. Each line's reading of them is lost in clicks, but
// the column's mean keeps them where the filter across lines finds the columns: found only
// from the squared steps of single readings, which the noise hides at 0 dB, the 2-4 pixel
// gratings came out grey (7.1, 7.0 and 7.3 dB over the band where these give 12.3, 10.0 and
// 8.0; PD90's long pixels are read only through the narrowed band, which keeps less). Robot
// 36's short ones are read through the broad band too, whose full width hid the columns from
// their pulse-pair sums at 0 dB (6.6 dB where it gives 8.0).
void ConditionsTest::gratingsAt0Db()
{
    QFETCH(int, mode);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(double, floor);
    const ModeInfo &mi = modeInfo(mode);
    const RgbImage card = loadPicture(pictures() + QString("testcard_%1x%2.png").arg(mi.width).arg(mi.height));
    auto a = fullRangeTransmission(mode, card, 11025, outsideSender(mi));
    addNoise(a, 11025, 0, 4);
    Receiver rx(11025);
    const Run r = feed(rx, a, 8192);
    QCOMPARE(r.ends, 1);
    const double band = alignedPsnr(rows(r.pictures.front().picture, top, bottom), rows(card, top, bottom));
    qInfo("%s: gratings %.1f dB, picture %.1f dB", mi.name, band, alignedPsnr(r.pictures.front().picture, card));
    QVERIFY2(band > floor, qPrintable(QString("gratings at %1 dB").arg(band)));
}

void ConditionsTest::slantAndResync()
{
    const RgbImage card = loadPicture(pictures() + "testcard_320x256.png");
    const int mode = 10; // Martin 2: short
    double clean = 0;
    {
        Receiver rx(11025);
        const Run r = feed(rx, transmission(mode, card, 11025));
        clean = alignedPsnr(r.pictures.front().picture, card);
    }
    const auto skewed = transmission(mode, card, 11025, false, 1.005);
    {
        Receiver rx(11025);
        const Run r = feed(rx, skewed);
        QCOMPARE(r.ends, 1);
        const double p = alignedPsnr(r.pictures.front().picture, card);
        QVERIFY2(p >= clean - 2.0, qPrintable(QString("clean %1, 0.5 % clock %2").arg(clean).arg(p)));
        QVERIFY(std::fabs(r.pictures.front().slantPpm - 5000) < 300);
    }
    // without auto-slant the picture leans; correctSlant() straightens it from the buffer
    {
        Receiver rx(11025);
        RxOptions o;
        o.autoSlant = false;
        rx.setOptions(o);
        feed(rx, skewed);
        const double leaning = alignedPsnr(rx.picture(), card);
        QVERIFY(rx.correctSlant());
        const double straight = alignedPsnr(rx.picture(), card);
        QVERIFY2(straight > leaning + 3, qPrintable(QString("%1 -> %2").arg(leaning).arg(straight)));
        QVERIFY(std::fabs(rx.slantPpm() - 5000) < 300);
        QVERIFY(rx.resync());
    }
    // the same from a buffer in a file: auto-slant over a whole picture, then a correction
    // half way through another
    {
        Receiver rx(11025);
        RxOptions o;
        o.rxBuffer = 2;
        rx.setOptions(o);
        const Run r = feed(rx, skewed);
        QCOMPARE(r.ends, 1);
        QVERIFY(alignedPsnr(r.pictures.front().picture, card) >= clean - 2.0);
    }
    {
        Receiver rx(11025);
        RxOptions o;
        o.autoSlant = false;
        o.rxBuffer = 2;
        rx.setOptions(o);
        std::vector<float> half(skewed.begin(), skewed.begin() + long(skewed.size() / 2));
        feed(rx, half);
        QVERIFY(rx.receiving());
        QVERIFY(rx.correctSlant());
        QVERIFY(std::fabs(rx.slantPpm() - 5000) < 500);
        // "Fix Slant" holds for the rest of this picture, not only for what had come
        const Run r = feed(rx, std::vector<float>(skewed.begin() + long(half.size()), skewed.end()));
        QCOMPARE(r.ends, 1);
        const double p = alignedPsnr(r.pictures.front().picture, card);
        QVERIFY2(p >= clean - 2.0, qPrintable(QString("clean %1, fixed half way %2").arg(clean).arg(p)));
    }
    // With slant correction and resync off and the clock off, every line is drawn where the
    // nominal timing puts it, which may lie well after the signal that has come: it waits for
    // it. A flat grey picture leans (the syncs show in its lines) but no line is black for
    // want of its signal.
    {
        RgbImage grey(320, 256, 128);
        Receiver rx(11025);
        RxOptions o;
        o.autoSlant = false;
        o.autoResync = false;
        rx.setOptions(o);
        const Run r = feed(rx, transmission(15, grey, 11025, false, 0.997));
        QCOMPARE(r.ends, 1);
        const RgbImage &d = r.pictures.front().picture;
        for (int y = 0; y < d.height - 4; ++y) { // (the last lines lean past the end of the signal)
            std::vector<int> row;
            for (int x = 0; x < d.width; ++x) row.push_back(d.pixel(x, y)[1]);
            std::nth_element(row.begin(), row.begin() + long(row.size() / 2), row.end());
            QVERIFY2(row[row.size() / 2] > 100, qPrintable(QString("line %1 is dark").arg(y)));
        }
    }
    // no buffer: nothing to redraw from
    {
        Receiver rx(11025);
        RxOptions o;
        o.rxBuffer = 0;
        rx.setOptions(o);
        feed(rx, skewed);
        QVERIFY(!rx.resync());
        QVERIFY(!rx.correctSlant());
    }
}

void ConditionsTest::forceRxAndStop()
{
    const RgbImage card = loadPicture(pictures() + "testcard_320x256.png");
    TxRequest rq;
    rq.mode = 10;
    rq.picture = card;
    Encoder enc(rq);
    auto a = encodeAll(rq);
    // cut the header: the receiver only hears the picture, starting somewhere in a line
    const size_t cut = size_t((enc.pictureStartMs() + 100.0) * 11.025);
    std::vector<float> pic(a.begin() + long(cut), a.end());
    pic.resize(pic.size() + 11025, 0.0f);
    Receiver rx(11025);
    rx.startScan(10);
    QVERIFY(rx.receiving());
    QCOMPARE(rx.mode(), 10);
    const Run r = feed(rx, pic);
    QCOMPARE(r.starts, 1);
    QCOMPARE(r.ends, 1);
    QVERIFY(r.pictures.front().lines >= 250);
    // line k of the decode is line k+1 of the card: compare with the shift allowed
    QVERIFY(alignedPsnr(r.pictures.front().picture, card) > 20);

    // Robot 36 from its third line pair on, so that the first line heard carries Cb: the
    // separators tell, and the colour bars keep their colours
    {
        const uint8_t bars[4][3] = {{191, 0, 0}, {0, 191, 0}, {0, 0, 191}, {191, 191, 0}};
        RgbImage src(320, 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) std::copy_n(bars[x / 80], 3, src.pixel(x, y));
        TxRequest q;
        q.mode = 3;
        q.picture = src;
        const auto all = encodeAll(q);
        const size_t from = size_t((Encoder(q).pictureStartMs() + 4.5 * 150.0) * 11.025);
        std::vector<float> heard(all.begin() + long(from), all.end());
        heard.resize(heard.size() + 3 * 11025, 0.0f);
        Receiver rx36(11025);
        rx36.startScan(3);
        feed(rx36, heard);
        const RgbImage d = rx36.lastFinished().count ? rx36.lastFinished().picture : rx36.picture();
        for (int b = 0; b < 4; ++b) {
            const uint8_t *p = d.pixel(b * 80 + 40, 120);
            for (int c = 0; c < 3; ++c)
                QVERIFY2(std::abs(int(p[c]) - bars[b][c]) < 40,
                         qPrintable(QString("bar %1: %2 %3 %4").arg(b).arg(p[0]).arg(p[1]).arg(p[2])));
        }
    }

    // stop in the middle
    Receiver rx2(11025);
    rx2.startScan(10);
    std::vector<float> part(pic.begin(), pic.begin() + 11025 * 10);
    const Run r2 = feed(rx2, part);
    QVERIFY(rx2.receiving());
    QVERIFY(rx2.linesReceived() > 20 && rx2.linesReceived() < 60);
    rx2.stopScan();
    QVERIFY(!rx2.receiving());
    QCOMPARE(rx2.takeEvents(), unsigned(RxEnded));
    rx2.stopScan();
    QCOMPARE(rx2.takeEvents(), 0u);
    QCOMPARE(r2.ends, 0);
}

// Force RX in a mode whose line structure the signal does not show gives no picture (no
// lines), whatever the grid fitted: Robot 36 read as Martin 1 (every third sync on the grid,
// 0.8 % off), as Robot 72 (its other syncs mid-period), Robot 72 as Robot 36 (a sync every
// second period), MP73 as ML280 (every sync on the grid, 0.9 % off). A header heard while it
// runs is kept with the picture: another mode's under Auto-Restart off (as the decode tool
// forces), the picture's own, or the one that ended it under Auto-Restart on, whose picture
// then comes whole. Forced in its own mode, noisy and with the clock off, a picture comes
// whole, and a picture under a header naming another mode too.
void ConditionsTest::forcedModeThatDoesNotFit()
{
    const RgbImage big = loadPicture(pictures() + "testcard_640x496.png");
    struct Case {
        int sent, forced, header; // header: the mode the VIS names
        double snr, clock;
        bool restart = false;
    };
    unsigned seed = 400;
    for (const Case c : {Case{3, 9, 3, 30, 1}, Case{3, 4, 3, 30, 1}, Case{4, 3, 4, 30, 1}, Case{29, 35, 29, 99, 1},
                         Case{3, 9, 3, 30, 1, true}, Case{9, 9, 10, 30, 1}, Case{3, 3, 3, 10, 1.005},
                         Case{6, 6, 6, 3, 0.997}, Case{15, 15, 15, 10, 0.995}}) {
        const ModeInfo &m = modeInfo(c.sent);
        const RgbImage src = scaled(big, m.width, m.height);
        auto a = transmission(c.sent, src, 11025, false, c.clock);
        if (c.header != c.sent) {
            // the other mode's header (as long) in place of its own
            const auto other = transmission(c.header, src, 11025, false, c.clock);
            const size_t from = size_t(0.5 * 11025), n = size_t(m.headerMs() * c.clock * 11.025);
            std::copy_n(other.begin() + long(from), n, a.begin() + long(from));
        }
        ++seed;
        if (c.snr < 99) addNoise(a, 11025, c.snr, seed);
        Receiver rx(11025);
        RxOptions o;
        o.autoRestart = c.restart;
        rx.setOptions(o);
        rx.startScan(c.forced);
        Run r = feed(rx, a);
        if (rx.receiving()) {
            rx.stopScan();
            if (rx.takeEvents() & RxEnded) r.pictures.push_back(rx.lastFinished());
        }
        const QString what = QString("%1 forced as %2, %3 dB").arg(m.name).arg(modeInfo(c.forced).name).arg(c.snr);
        QVERIFY2(!r.pictures.empty() && r.pictures[0].mode == c.forced && r.pictures[0].headerMode == c.header, qPrintable(what));
        const Receiver::Finished &f = r.pictures[0];
        if (c.forced != c.sent) {
            // (ended by the header before a period of it came, there was nothing to judge)
            QVERIFY2((c.restart || !f.lineStructure) && f.lines == 0, qPrintable(what + QString(": %1 lines").arg(f.lines)));
            if (c.restart) QVERIFY2(r.pictures.size() == 2 && r.pictures[1].mode == c.sent && r.pictures[1].lines == m.exposedHeight, qPrintable(what));
            continue;
        }
        QVERIFY2(f.lineStructure && f.lines == f.picture.height, qPrintable(what + QString(": %1 lines").arg(f.lines)));
        // (started before the header, the picture comes that much lower: its top is drawn from it)
        const RgbImage ref = scaled(src, f.picture.width, f.picture.height);
        double best = 0;
        for (int dy = 0; dy <= 16; ++dy)
            best = std::max(best, alignedPsnr(rows(f.picture, dy, f.picture.height), rows(ref, 0, ref.height - dy)));
        // (in noise Force RX reads the SNR on the picture's first periods, and draws it filtered
        // for it; another mode's signal drawn on the grid reads 4 to 6)
        QVERIFY2(best > (c.snr < 30 ? 8 : 30), qPrintable(what + QString(": %1 dB").arg(best)));
    }
}

// Recordings by other senders forced in their mode with the header cut off (they start 0.4 s
// before the first line, as a picture whose header was missed, or 3 s with noise alone before it)
// in noise summed from uniform draws:
// the SNR a leader would have given is read on the picture's own first periods, and each picture
// is as good as the same recording decoded with its header: within 1 dB at 0, 2 and 8 dB (at 0 dB the
// PD90 photo's first rows, drawn through the broad band, were 1.7 dB short, the PD90 card 1.0), within 2 at
// 20 (where an SNR read 0.35 dB lower moved the Robot 36 photo by 1.7 dB, header or none). Taken
// for clean, they were drawn unfiltered: 8-12 dB worse at 8 dB, 4-10 at 20; in noise the first line's
// sync, with noise and no step before it, was missed, the picture a period or three short; and the
// periods before the start was found were drawn through the broad band.
void ConditionsTest::forcedWithoutHeaderInNoise()
{
    struct File {
        const char *file, *picture;
        int mode;
    };
    // (no file: the photo made here in the outside encoder's ways)
    for (const File &f : {File{"Scottie1_testcard_11025_encA.flac", "testcard_320x256.png", 6},
                          File{"Robot36_photo_11025_encA.flac", "photo_320x240.png", 3},
                          File{"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15},
                          File{nullptr, "photo_640x496.png", 15}}) {
        int rate = 11025;
        const ModeInfo &mi = modeInfo(f.mode);
        const RgbImage pic = scaled(loadPicture(pictures() + f.picture), mi.width, mi.height);
        auto whole = f.file ? readWav((pictures() + "../" + f.file).toStdString(), rate)
                            : fullRangeTransmission(f.mode, pic, rate, outsideSender(mi));
        float top = 0;
        for (float x : whole) top = std::max(top, std::fabs(x));
        for (float &x : whole) x *= 0.3f / top;
        whole.insert(whole.begin(), size_t(3 * rate), 0.0f);
        whole.resize(whole.size() + size_t(2 * rate), 0.0f);
        const QString name = f.file ? f.file : QString("%1 photo").arg(mi.name);
        Receiver clean(rate);
        const Run c = feed(clean, whole, 4096);
        QVERIFY(c.pictures.size() == 1);
        auto withNoise = [&](std::vector<float> a, double snr) {
            // noise as a tone of peak 0.3 is this far over it in 3 kHz
            const double sigma = std::sqrt(0.045 / std::pow(10.0, snr / 10) * rate / 2 / 3000);
            std::mt19937 gen(unsigned(70 + snr));
            std::uniform_real_distribution<float> u(-1, 1);
            for (float &x : a) x += float(sigma * (u(gen) + u(gen) + u(gen))); // (each sum's variance is 1)
            return a;
        };
        for (double snr : {0.0, 2.0, 8.0, 20.0}) {
            Receiver withHeader(rate);
            const Run h = feed(withHeader, withNoise(whole, snr), 4096);
            QVERIFY(h.pictures.size() == 1);
            const double expected = alignedPsnr(h.pictures[0].picture, pic);
            // 0.4 s before the first line; at 20 dB also 3 s, noise alone before the last 0.4
            for (double lead : {0.4, 3.0}) {
                if (lead > 1 && snr < 20) continue;
                std::vector<float> headless(whole.begin() + long((c.pictures[0].startSeconds - lead) * rate), whole.end());
                std::fill_n(headless.begin(), size_t((lead - 0.4) * rate), 0.0f);
                Receiver rx(rate);
                RxOptions o;
                o.autoRestart = false;
                rx.setOptions(o);
                rx.startScan(f.mode, Receiver::ForcedStart::FirstLine);
                Run r = feed(rx, withNoise(headless, snr), 4096);
                if (rx.receiving()) {
                    rx.stopScan();
                    if (rx.takeEvents() & RxEnded) r.pictures.push_back(rx.lastFinished());
                }
                QVERIFY(r.pictures.size() == 1 && r.pictures[0].mode == f.mode);
                const double got = alignedPsnr(r.pictures[0].picture, pic);
                qInfo("%s at %.0f dB, %.1f s before: %.1f dB with its header, %.1f forced without", qPrintable(name), snr, lead,
                      expected, got);
                // (at 0 dB the Robot 36 photo's first sync is still missed, and it starts a line late;
                // the PD90 card's was missed too, where the search had moved on past it)
                const int late = snr < 1 && f.mode == 3 ? 1 : 0;
                QVERIFY2(got > expected - (snr < 10 ? 1.0 : 2.0) && r.pictures[0].lines >= h.pictures[0].lines - late,
                         qPrintable(QString("%1 at %2 dB, %3 s before: %4 dB with its header, %5 (%6 lines) forced without")
                                        .arg(name)
                                        .arg(snr)
                                        .arg(lead)
                                        .arg(expected)
                                        .arg(got)
                                        .arg(r.pictures[0].lines)));
            }
        }
    }
}

void ConditionsTest::eventSequence()
{
    Receiver rx(48000);
    QCOMPARE(rx.mode(), 6);
    QCOMPARE(rx.linesReceived(), 0);
    QVERIFY(!rx.receiving());
    const RgbImage card = loadPicture(pictures() + "testcard_160x120.png");
    const auto a = transmission(1, card, 48000, true); // B/W 8 at 48 kHz
    int lastLines = 0;
    bool grew = true, dirtySeen = false;
    unsigned seq[3] = {0, 0, 0};
    int n = 0;
    for (size_t p = 0; p < a.size(); p += 4800) {
        rx.process(a.data() + p, std::min<size_t>(4800, a.size() - p));
        const unsigned e = rx.takeEvents();
        if (e && n < 3) seq[n++] = e;
        if (rx.linesReceived() < lastLines && rx.receiving()) grew = false;
        lastLines = rx.linesReceived();
        if (rx.dirtyTo() > rx.dirtyFrom()) dirtySeen = true;
        rx.clearDirty();
    }
    QCOMPARE(seq[0], unsigned(RxStarted));
    QCOMPARE(seq[1], unsigned(RxEnded));
    QCOMPARE(seq[2], unsigned(RxFskId));
    QVERIFY(grew);
    QVERIFY(dirtySeen);
    QCOMPARE(rx.mode(), 1);
    QCOMPARE(rx.linesReceived(), 240); // drawn at twice its size
    QCOMPARE(rx.picture().width, 320);
    QVERIFY(alignedPsnr(rx.picture(), scaled(greyOf(card), 320, 240)) > 22);
    QCOMPARE(rx.fskId(), std::string("T0VAR"));

    // auto-restart: a new VIS during a picture ends it and starts the new one. The picture
    // keeps the lines whose signal came as they would have been drawn, and none drawn from
    // the silence before the new header nor from the header's tones (which made it full
    // range, its colours washed out: 24 dB).
    const RgbImage card2 = loadPicture(pictures() + "testcard_320x240.png");
    auto b = transmission(3, card2, 11025);
    Receiver whole(11025);
    const RgbImage uncut = feed(whole, b).pictures.at(0).picture;
    b.resize(size_t(11025 * 10));
    const auto c = transmission(1, card, 11025);
    b.insert(b.end(), c.begin(), c.end());
    Receiver rx2(11025);
    const Run r = feed(rx2, b);
    QCOMPARE(r.starts, 2);
    QCOMPARE(r.ends, 2);
    QCOMPARE(r.pictures[0].mode, 3);
    // (lead, header, lines of 150 ms; then half a second of silence before the new header)
    const int sent = int((10 - 0.5 - 0.910) / 0.150);
    QCOMPARE(r.pictures[0].lines, sent);
    QVERIFY(shiftedPsnr(rows(r.pictures[0].picture, 0, sent - 1), rows(uncut, 0, sent - 1), 0, 0) > 40);
    QCOMPARE(r.pictures[1].mode, 1);
    QCOMPARE(r.pictures[1].lines, 240);
    // ... and with Auto-Restart off it is ignored; Auto-Stop ends the first one
    Receiver rx3(11025);
    RxOptions o;
    o.autoRestart = false;
    rx3.setOptions(o);
    const Run r3 = feed(rx3, b);
    QCOMPARE(r3.starts, 1);
    QCOMPARE(r3.ends, 1);
    QVERIFY(r3.pictures[0].lines < 240);
}

// A steady carrier beside the picture, from a second before its header: the notch at its frequency
// or the automatic notch takes it out. 10 dB under the signal, at 1000 Hz (under the tones) and
// 1750 Hz (among them), the automatic notch, fast or slow, costs Martin 1's test card under 3 dB
// (the notch, 60 Hz wide, 5-15; nothing, 20-28; the automatic notch as it was, 2-18); as strong as
// the signal it leaves the picture 25 dB or more (lost without). With no carrier the automatic
// notch costs the picture nothing (as it was, 5-20 dB: the card's tones repeated line after line
// passed for carriers).
void ConditionsTest::carriersTakenOut()
{
    struct Case {
        int mode;
        bool other;
        double hz, dB;
        int lms;        // 2 fast, 3 slow
        double notchHz; // the fixed notch
        double floor;   // the decode's PSNR at least, against the clean decode's, or (below 0) alone
    };
    const Case cases[] = {
        {9, false, 0, 0, 2, 0, -0.1},          {9, true, 0, 0, 3, 0, -0.1},           {6, true, 0, 0, 2, 0, -0.1},
        {9, false, 1000, -10, 2, 0, -3},       {9, true, 1750, -10, 3, 0, -3},        {9, true, 1750, -10, 2, 0, -3},
        {9, false, 1750, -10, 0, 1750, -18},   {9, true, 1750, 0, 2, 0, 25},          {9, false, 1000, 0, 3, 0, 25},
    };
    for (const Case &c : cases) {
        const ModeInfo &mi = modeInfo(c.mode);
        const RgbImage card = scaled(loadPicture(pictures() + "testcard_640x496.png"), mi.width, mi.height);
        auto a = c.other ? fullRangeTransmission(c.mode, card, 11025, outsideSender(mi)) : transmission(c.mode, card, 11025);
        a.insert(a.begin(), size_t(0.5 * 11025), 0.0f);
        auto decode = [&](const std::vector<float> &in, int lms, double notchHz) {
            Receiver rx(11025);
            rx.setLms(lms);
            rx.setNotch(notchHz);
            const Run r = feed(rx, in);
            return r.pictures.size() == 1 && r.pictures[0].mode == c.mode ? alignedPsnr(r.pictures[0].picture, card) : 0.0;
        };
        const double clean = decode(a, 0, 0);
        double ph = 0, power = 0;
        for (size_t i = size_t(1.1 * 11025); i < size_t(1.5 * 11025); ++i) power += double(a[i]) * a[i];
        const double amplitude = std::sqrt(2 * power / (0.4 * 11025)) * std::pow(10.0, c.dB / 20);
        for (float &x : a) {
            ph += 2 * M_PI * c.hz / 11025;
            x += float(amplitude * std::sin(ph));
        }
        const double p = decode(a, c.lms, c.notchHz);
        const QString what = QString("%1 %2, %3 Hz %4 dB, LMS %5, notch %6 Hz: %7 dB (clean %8)")
                                 .arg(mi.name, c.other ? "another sender's card" : "our card")
                                 .arg(c.hz).arg(c.dB).arg(c.lms).arg(c.notchHz).arg(p, 0, 'f', 1).arg(clean, 0, 'f', 1);
        qInfo("%s", qPrintable(what));
        QVERIFY2(c.floor < 0 ? p >= clean + c.floor : p >= c.floor, qPrintable(what));
    }
}

// Carriers the automatic notch had let go, on another sender's test cards: one as strong as the
// signal on a tone the card stands on for a long stretch (its black, which cancels the carrier
// wherever the two meet in the opposite phase), and two 10 dB under at once (each one's test read
// beside the other's beats). And carriers 10 dB under beside black, where the card's black swayed
// the loop and it widened and followed the card, and beside the leader's tone, which the notch
// waited out through the header and then let go on the card's grey and its stripes and took
// again only much later. The picture whole, at `floor` dB or more (the notch as it was: `was`).
void ConditionsTest::carriersAmongThePictureTones()
{
    struct Case {
        int mode;
        double hz, hz2, dB; // hz2: a second carrier (0: none)
        int lms;
        double was, floor;
    };
    const Case cases[] = {
        {6, 1480, 0, 0, 2, 13.4, 22},
        {9, 1120, 1830, -10, 2, 24.3, 35},
        {6, 1210, 2080, -10, 3, 23.2, 35},
        {9, 1520, 0, -10, 3, 24.7, 30},
        {6, 1890, 0, -10, 2, 32.8, 36},
        {15, 1910, 0, -10, 3, 25.9, 31},
    };
    for (const Case &c : cases) {
        const ModeInfo &mi = modeInfo(c.mode);
        const RgbImage card = scaled(loadPicture(pictures() + "testcard_640x496.png"), mi.width, mi.height);
        auto a = fullRangeTransmission(c.mode, card, 11025, outsideSender(mi));
        a.insert(a.begin(), size_t(0.5 * 11025), 0.0f);
        double power = 0;
        for (size_t i = size_t(1.1 * 11025); i < size_t(1.5 * 11025); ++i) power += double(a[i]) * a[i];
        const double amplitude = std::sqrt(2 * power / (0.4 * 11025)) * std::pow(10.0, c.dB / 20);
        double ph = 0.3, ph2 = 2.1;
        for (float &x : a) {
            ph += 2 * M_PI * c.hz / 11025;
            ph2 += 2 * M_PI * c.hz2 / 11025;
            x += float(amplitude * (std::cos(ph) + (c.hz2 > 0 ? std::cos(ph2) : 0.0)));
        }
        Receiver rx(11025);
        rx.setLms(c.lms);
        const Run r = feed(rx, a);
        const bool whole = r.pictures.size() == 1 && r.pictures[0].mode == c.mode && r.pictures[0].lines == mi.height;
        const double p = whole ? alignedPsnr(r.pictures[0].picture, card) : 0.0;
        const QString what = QString("%1, %2 Hz%3 %4 dB, LMS %5: %6 dB%7 (the notch as it was: %8)")
                                 .arg(mi.name).arg(c.hz).arg(c.hz2 > 0 ? QString(" and %1 Hz").arg(c.hz2) : QString())
                                 .arg(c.dB).arg(c.lms).arg(p, 0, 'f', 1).arg(whole ? "" : ", not whole")
                                 .arg(c.was, 0, 'f', 1);
        qInfo("%s", qPrintable(what));
        QVERIFY2(p >= c.floor, qPrintable(what));
    }
}

// Carriers 10 dB under another sender's test cards that do not stand still: wobbling +-25 Hz over
// 20 s (a drifting oscillator's slow swing), from 1.2 s before the header, and one under white
// noise 10 dB in 3 kHz, where the automatic notch leaves the picture within 1 dB of the noise
// alone (as it was, 3.7 dB under it). The picture whole at `floor` dB or more (the notch as it was:
// `was`; before it followed them at all, 27); under noise, at the noise alone's figure plus `floor`.
void ConditionsTest::carriersThatMove()
{
    struct Case {
        int mode;
        double hz, wobbleHz, snrDb; // snrDb 0: no noise
        int lms;
        double was, floor;
    };
    const Case cases[] = {
        {6, 1820, 25, 0, 2, 40.7, 41.2},
        {9, 1640, 25, 0, 3, 39.4, 41.5},
        {9, 1620, 0, 10, 2, 22.7, -2},
    };
    for (const Case &c : cases) {
        const ModeInfo &mi = modeInfo(c.mode);
        const RgbImage card = scaled(loadPicture(pictures() + "testcard_640x496.png"), mi.width, mi.height);
        auto a = fullRangeTransmission(c.mode, card, 11025, outsideSender(mi));
        a.insert(a.begin(), size_t(0.7 * 11025), 0.0f);
        double power = 0;
        for (size_t i = size_t(1.3 * 11025); i < size_t(1.7 * 11025); ++i) power += double(a[i]) * a[i];
        const double amplitude = std::sqrt(2 * power / (0.4 * 11025)) * std::pow(10.0, -10.0 / 20);
        auto decode = [&](const std::vector<float> &in, int lms) {
            Receiver rx(11025);
            rx.setLms(lms);
            const Run r = feed(rx, in);
            const bool whole = r.pictures.size() == 1 && r.pictures[0].mode == c.mode && r.pictures[0].lines == mi.height;
            return whole ? alignedPsnr(r.pictures[0].picture, card) : 0.0;
        };
        if (c.snrDb > 0) addNoise(a, 11025, c.snrDb, 7);
        const double alone = c.snrDb > 0 ? decode(a, 0) : 0.0;
        double ph = 1.1;
        for (size_t i = 0; i < a.size(); ++i) {
            ph += 2 * M_PI * (c.hz + c.wobbleHz * std::sin(2 * M_PI * double(i) / 11025 / 20)) / 11025;
            a[i] += float(amplitude * std::cos(ph));
        }
        const double p = decode(a, c.lms);
        const QString what = QString("%1, %2 Hz +-%3 Hz -10 dB%4, LMS %5: %6 dB (the notch as it was: %7%8)")
                                 .arg(mi.name).arg(c.hz).arg(c.wobbleHz)
                                 .arg(c.snrDb > 0 ? QString(", noise %1 dB").arg(c.snrDb) : QString())
                                 .arg(c.lms).arg(p, 0, 'f', 1).arg(c.was, 0, 'f', 1)
                                 .arg(c.snrDb > 0 ? QString("; the noise alone %1").arg(alone, 0, 'f', 1) : QString());
        qInfo("%s", qPrintable(what));
        QVERIFY2(p >= (c.snrDb > 0 ? alone : 0.0) + c.floor, qPrintable(what));
    }
}

// A steady carrier `dB` under the leader of another sender's recording (see senderRecording), from
// its first sample, decoded with the LMS mode `lms`: the picture whole within `floor` dB of the clean
// recording's, or a line saying how far short it is.
struct CarrierOnRecording {
    const char *file, *picture;
    int mode;
    double hz, phase, floor, dB = -10;
    int lms = 0;
};
template <size_t N> static QStringList shortOfClean(const CarrierOnRecording (&cases)[N])
{
    QStringList short_;
    for (const CarrierOnRecording &c : cases) {
        int rate = 0;
        auto a = senderRecording(c.file, rate);
        if (a.empty()) return {QString("%1: not read").arg(c.file)};
        const RgbImage src = loadPicture(pictures() + c.picture);
        const double clean = wholePsnr(a, rate, 0, c.mode, src);
        addCarrier(a, rate, c.hz, c.phase, underTheLeader(a, rate, c.dB));
        const double p = wholePsnr(a, rate, c.lms, c.mode, src);
        const QString what = QString("%1, %2 Hz %3 dB, LMS %4: %5 dB (clean %6)")
                                 .arg(modeInfo(c.mode).name).arg(c.hz).arg(c.dB).arg(c.lms).arg(p, 0, 'f', 1).arg(clean, 0, 'f', 1);
        qInfo("%s", qPrintable(what));
        if (p < clean - c.floor) short_ << what;
    }
    return short_;
}

// A steady carrier 10 dB under the signal on or beside the leader's tone, on recordings another
// sender made, from a second before the header and with no notch: it pulls every pixel's reading
// towards its own tone and beats with it, and must be taken out of the picture's reading. The
// picture whole within `floor` dB of the clean recording's (as it was: 7-21 dB under it; then,
// with the syncs' edges placed on a track the carrier still beat on, up to 21 dB under it on
// Scottie 1 at 2120 Hz, 6 dB on Martin 1 at 2080 Hz, 2-3 dB on Martin 1 and Robot 36 near 1900 Hz;
// and on PD90's card, whose spectrum about 1900 Hz stands higher, not taken at all: 12 dB under).
void ConditionsTest::carrierOnTheLeadersTone()
{
    const CarrierOnRecording cases[] = {
        {"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9, 1885, 2.4, 1.5},
        {"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9, 1900, 4.0, 1},
        {"Scottie1_testcard_11025_encA.flac", "testcard_320x256.png", 6, 1885, 2.4, 2},
        {"Scottie1_testcard_11025_encA.flac", "testcard_320x256.png", 6, 1750, 1.1, 1},
        {"Robot36_testcard_11025_encB.flac", "testcard_320x240.png", 3, 1750, 0.7, 2},
        {"Scottie1_testcard_11025_encA.flac", "testcard_320x256.png", 6, 2120, 5.5, 2},
        {"Robot36_testcard_11025_encB.flac", "testcard_320x240.png", 3, 1900, 5.1, 1},
        {"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9, 2080, 1.7, 2},
        {"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15, 1900, 3.3, 2},
        {"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15, 1912, 0.4, 2},
    };
    const QStringList short_ = shortOfClean(cases);
    QVERIFY2(short_.isEmpty(), qPrintable(short_.join("; ")));
}

// A steady carrier 10 dB under the signal 40-75 Hz from the leader's tone, on recordings another
// sender made, from a second before the header, the automatic notch on: the notch was still
// finding it, or letting it go and taking it again, while the header was read, and the header's
// reading of the tuning went 1-5 Hz towards it, its reading of the SNR down to 31 dB (where
// thin lines are taken for clicks). The picture whole within 1 dB of the clean recording's (with
// the header's readings: 1.7-8.1 dB under it). And carriers as strong as the signal: 40-50 Hz over
// the leader's tone, beside which the leader, starting, was taken for a carrier (no picture found),
// and 75-85 Hz from it, which pulled the header's tuning 30-40 Hz, past where the syncs' reading
// was taken (15-16 dB under).
void ConditionsTest::carrierBesideTheLeaderUnderTheNotch()
{
    const CarrierOnRecording cases[] = {
        {"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9, 1830, 0.4, 1, -10, 3},
        {"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9, 1860, 1.3, 1, -10, 2},
        {"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15, 1950, 5.1, 1, -10, 3},
        {"Scottie1_testcard_11025_encA.flac", "testcard_320x256.png", 6, 1825, 2.2, 1, -10, 2},
        {"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15, 1950, 1.3, 1, -10, 2},
        {"Robot36_photo_11025_encA.flac", "photo_320x240.png", 3, 1955, 3.3, 1, -10, 2},
        {"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9, 1940, 3.0, 1, 0, 2},
        {"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9, 1950, 1.3, 1, 0, 3},
        {"Scottie1_testcard_11025_encA.flac", "testcard_320x256.png", 6, 1815, 2.2, 1, 0, 2},
        {"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15, 1975, 2.2, 1, 0, 2},
    };
    const QStringList short_ = shortOfClean(cases);
    QVERIFY2(short_.isEmpty(), qPrintable(short_.join("; ")));
}

// A steady carrier with no notch where the picture's own steady tones stand in the spectrum too,
// on recordings another sender made: 10 dB under, 30-40 Hz from black or above white, or 120 Hz
// under the syncs' tone, where it was left in the picture (15-29 dB under the clean recording's),
// and 20 dB under, where a line of the picture's beside it was taken for it (5-15 dB under). And
// carriers 20-21 dB under, weaker than the syncs' reading was first taken for, which pulled every
// pixel's reading all the same (9-13 dB under, far more than one 10 dB under costs), and one 24 dB
// under, whose line the card's own lines beside it kept from being found (3.7 dB under). And one
// 7 dB under, which pulled the header's tuning, beside which the syncs' tone was fitted and the
// carrier read where it was not (16 dB under); and one beside which the syncs' tone, fitted
// where the header put it, pulled their own reading of the tuning 2 Hz off (1.2 dB under). The
// picture whole within `floor` dB of the clean recording's.
void ConditionsTest::carrierWithNoNotch()
{
    const CarrierOnRecording cases[] = {
        {"Scottie1_testcard_11025_encA.flac", "testcard_320x256.png", 6, 1420, 2.9, 1, -21},
        {"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9, 2050, 0.2, 1, -20},
        {"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15, 1380, 1.9, 1, -20},
        {"Robot72_testcard_11025_encB.flac", "testcard_320x240.png", 4, 1472, 0.4, 3},
        {"Scottie1_testcard_11025_encA.flac", "testcard_320x256.png", 6, 2330, 0.4, 3},
        {"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9, 1535, 0.4, 3},
        {"Robot36_testcard_11025_encB.flac", "testcard_320x240.png", 3, 1080, 0.5, 3},
        {"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15, 1905, 0.4, 2, -20},
        {"Robot36_photo_11025_encA.flac", "photo_320x240.png", 3, 2040, 0.4, 2, -20},
        {"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9, 2270, 0.4, 3, -20},
        {"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15, 1790, 1.0, 2, -7},
        {"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15, 2210, 2.1, 1.5, -24},
        {"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9, 1760, 0.9, 0.6, -7},
    };
    const QStringList short_ = shortOfClean(cases);
    QVERIFY2(short_.isEmpty(), qPrintable(short_.join("; ")));
}

// Mains hum 26 dB under the signal, with its harmonics below 1000 Hz: all below the picture's
// tones, it must cost a clean picture under 2 dB (it took Martin 1's test card from 46 to 31 dB,
// Robot 36's from 30 to 20).
void ConditionsTest::mainsHumCostsLittle()
{
    for (const auto &[mode, mains] : {std::pair{9, 50.0}, std::pair{3, 60.0}}) {
        const ModeInfo &mi = modeInfo(mode);
        const RgbImage src = scaled(loadPicture(pictures() + "testcard_640x496.png"), mi.width, mi.height);
        const auto clean = transmission(mode, src, 11025);
        auto hummed = clean;
        addHum(hummed, 11025, mains, 26);
        double psnr[2];
        for (int k = 0; k < 2; ++k) {
            Receiver rx(11025);
            const Run r = feed(rx, k ? hummed : clean, 8192);
            QCOMPARE(r.ends, 1);
            psnr[k] = alignedPsnr(r.pictures.front().picture, src);
        }
        const QString what = QString("%1 with %2 Hz hum: %3 dB, %4 without")
                                 .arg(mi.name)
                                 .arg(mains)
                                 .arg(psnr[1], 0, 'f', 1)
                                 .arg(psnr[0], 0, 'f', 1);
        qInfo("%s", qPrintable(what));
        QVERIFY2(psnr[1] > psnr[0] - 2, qPrintable(what));
    }
}

// An input level set too high: the test card at full scale, doubled (and eight times) and
// clipped. Clipped hard, at 44.1 kHz or at the working rate, its flattened runs are filled again
// from the samples kept near the zero crossings (Robot 36 / Martin 1, twice at 44.1 kHz 29.1 /
// 45.0 dB, eight times 24.8 / 38.8, twice at 11025 Hz 25.0 / 35.5; with the clipping's harmonic
// taken out of the broad band instead, 28.1 / 42.5, 25.3 / 36.6, 22.7 / 31.0: Robot 36's short
// pixels, clipped eight times, keep less of their detail between the crossings). Light noise
// after the clip (80 dB under the tone) leaves the rails close enough to fill; heavier noise
// (60 dB) scatters them, and the harmonic is taken out as from a soft clip (28.1 / 43.5; filled
// regardless, with some of the rails' samples taken for kept ones, 24.9 / 31.9). Bent over
// smoothly, or clipped and then resampled, there is no rail to find, and the third harmonic is
// taken out of the broad band (at 44.1 kHz and resampled, clipped twice 28.3 / 43.4, tanh of 4
// times 27.0 / 43.6: Martin 1 within 3 dB of its unclipped 46.2 only with its tone's phase read
// under the harmonic, 42.3 / 41.5 through the broad band).
void ConditionsTest::overdrivenInputCostsLess()
{
    struct Case {
        int mode;
        // floors (dB): clipped at 44.1 kHz twice, eight times, twice and then noise 80 and 60 dB
        // under the tone; twice at 11025 Hz; twice and resampled; bent over and resampled
        double twice44, eightTimes44, noisy80, noisy60, twiceWorking, twiceResampled, tanhResampled;
    };
    // (Martin 1 bent over and resampled reads 43.6 with the tone's phase read under its harmonic
    // in three passes, 43.3 in one: its floor lies between)
    for (const Case &c : {Case{3, 28.7, 24.7, 28.7, 27.8, 24.5, 27.9, 26.7}, Case{9, 44.5, 38.3, 44.5, 43.0, 35.0, 43.2, 43.45}}) {
        const ModeInfo &mi = modeInfo(c.mode);
        const RgbImage src = scaled(loadPicture(pictures() + "testcard_640x496.png"), mi.width, mi.height);
        auto decode = [&](const std::vector<float> &a, double rate) {
            Receiver rx(rate);
            const Run r = feed(rx, a, 8192);
            return r.ends == 1 ? alignedPsnr(r.pictures.front().picture, src) : 0.0;
        };
        const auto at44 = transmission(c.mode, src, 44100);
        auto noisy = [&](double snr) {
            auto a = overdriven(at44, 2);
            addNoise(a, 44100, snr, 1);
            return decode(a, 44100);
        };
        const double psnr[] = {decode(overdriven(at44, 2), 44100),
                               decode(overdriven(at44, 8), 44100),
                               noisy(80),
                               noisy(60),
                               decode(overdriven(transmission(c.mode, src, 11025), 2), 11025),
                               decode(downsampled(overdriven(at44, 2), 4), 11025),
                               decode(downsampled(overdriven(at44, 4, true), 4), 11025)};
        const double floors[] = {c.twice44,      c.eightTimes44,   c.noisy80,      c.noisy60,
                                 c.twiceWorking, c.twiceResampled, c.tanhResampled};
        const QString what = QString("%1: clipped at 44.1 kHz twice %2 dB, eight times %3, twice and then noise 80 and "
                                     "60 dB under it %4 and %5; at 11025 Hz twice %6; at 44.1 kHz and resampled, "
                                     "clipped twice %7, bent over (tanh of 4 times) %8")
                                 .arg(mi.name)
                                 .arg(psnr[0], 0, 'f', 1)
                                 .arg(psnr[1], 0, 'f', 1)
                                 .arg(psnr[2], 0, 'f', 1)
                                 .arg(psnr[3], 0, 'f', 1)
                                 .arg(psnr[4], 0, 'f', 1)
                                 .arg(psnr[5], 0, 'f', 1)
                                 .arg(psnr[6], 0, 'f', 1);
        qInfo("%s", qPrintable(what));
        for (size_t i = 0; i < std::size(floors); ++i) QVERIFY2(psnr[i] > floors[i], qPrintable(what));
    }
}

void ConditionsTest::noFalseStarts()
{
    Receiver rx(11025);
    std::mt19937 gen(7);
    std::normal_distribution<float> nd;
    std::vector<float> block(11025);
    unsigned ev = 0;
    for (int s = 0; s < 180; ++s) { // three minutes of noise
        for (auto &x : block) x = 0.2f * nd(gen);
        rx.process(block.data(), block.size());
        ev |= rx.takeEvents();
    }
    std::fill(block.begin(), block.end(), 0.0f);
    for (int s = 0; s < 60; ++s) { // and a minute of silence
        rx.process(block.data(), block.size());
        ev |= rx.takeEvents();
    }
    QCOMPARE(ev, 0u);
    QCOMPARE(rx.mode(), 6);
}

// A carrier keyed on inside a picture, 10 dB under it, in modes, at tones and places no figure was
// set on, on another sender's photos: the auto-notch finds it only once it has filled its window,
// half a second (a line of Martin 1 and Scottie 1, two of Martin 2), and those lines carried it.
// It is taken out back to where it began. Then the notch is switched off and on again while the
// picture arrives, with no carrier: that must cost nothing (the bands' filters started again from
// silence at each switch and spoilt a line, 7-12 dB; and had the notch's wait been lost, so was
// the picture). The picture whole within `floor` dB of the recording's without the carrier (as it
// was: 2.9, 8.3, 2.3 and 6.0 dB under it). And one on the leader's tone from the first sample,
// found in the header: the leader's tail lies in what waits, on the carrier's tone, and must not
// be read as the carrier (3 dB lost).
void ConditionsTest::carrierStartingInsideThePicture()
{
    struct Case {
        int mode;
        double hz, from, phase, floor; // from: the share of the recording it begins at
    };
    const Case cases[] = {{10, 1340, 0.47, 0.3, 1.2}, {6, 1260, 0.62, 3.3, 2}, {16, 1420, 0.55, 5.0, 1},
                          {9, 1710, 0.52, 2.0, 2}, {9, 1900, 0.0, 2.0, 2}};
    for (const Case &c : cases) {
        const ModeInfo &mi = modeInfo(c.mode);
        const RgbImage pic = scaled(loadPicture(pictures() + "photo_640x496.png"), mi.width, mi.height);
        auto a = fullRangeTransmission(c.mode, pic, 11025, outsideSender(mi));
        a.insert(a.begin(), size_t(0.6 * 11025), 0.0f);
        auto decode = [&](const std::vector<float> &in, int lms, bool switching) {
            Receiver rx(11025);
            rx.setLms(lms);
            Run r;
            const size_t chunk = 3000;
            for (size_t p = 0; p < in.size(); p += chunk) {
                // (off for a while, from a third of the way through, and on again)
                if (switching) rx.setLms(p >= in.size() / 3 && p < in.size() / 2 ? 0 : lms);
                rx.process(in.data() + p, std::min(chunk, in.size() - p));
                if (rx.takeEvents() & RxEnded) r.pictures.push_back(rx.lastFinished());
            }
            const bool whole = r.pictures.size() == 1 && r.pictures[0].mode == c.mode && r.pictures[0].lines == mi.height;
            return whole ? alignedPsnr(r.pictures[0].picture, pic) : 0.0;
        };
        const double clean = decode(a, 0, false), switched = decode(a, 2, true);
        double power = 0;
        for (size_t i = size_t(1.2 * 11025); i < size_t(1.6 * 11025); ++i) power += double(a[i]) * a[i];
        const double amplitude = std::sqrt(2 * power / (0.4 * 11025)) * std::pow(10.0, -10.0 / 20);
        for (size_t i = size_t(c.from * double(a.size())); i < a.size(); ++i)
            a[i] += float(amplitude * std::cos(2 * M_PI * c.hz * double(i) / 11025 + c.phase));
        const double p = decode(a, 2, false);
        const QString what = QString("%1, %2 Hz from %3 of the way: %4 dB (without it %5; the notch switched off "
                                     "and on without the carrier: %6)")
                                 .arg(mi.name).arg(c.hz).arg(c.from).arg(p, 0, 'f', 1).arg(clean, 0, 'f', 1)
                                 .arg(switched, 0, 'f', 1);
        qInfo("%s", qPrintable(what));
        QVERIFY2(p >= clean - c.floor && switched >= clean - 0.5, qPrintable(what));
    }
}

// Carriers about 10 dB under the signal on tones the picture itself holds, in modes and at
// levels and phases no figure was set on: another sender's photos, whose tones pass about 1750 Hz,
// and our test card, whose stripes between black and white hold a steady component at 1900 Hz.
// The canceller's mean took either for the carrier, went a quarter off and let the carrier go.
// One under noise, where a carrier let go was found again only many seconds later, and carriers
// wobbling about a photo's tones, which the picture's tones about them kept the canceller's loop
// from following (as they first were, 7-12 dB under; then, with the loop's lag behind them left in
// what was passed on, 2-7 dB; then, with the loop turned too slowly by the envelope's reading, PD90's
// 4.8). Three stand on photos' skies (1980 Hz, one on another photo), where the canceller's loop
// was pulled off, its amplitude went to nothing, and it held nothing for the rest of the picture.
// Two 20 dB under, among a photo's tones, where the carrier was let go and taken again with the
// drift the tones had pulled it to, and ran off again, over and over; and two 20 dB under another
// sender's card, where the loop widened beside its grey steps and followed them. One wobbles
// about the leader's tone 10 dB under, and must keep the drift it learnt when taken again. Two
// more stand 20 dB under where the picture's tones about them let them go and kept them from being
// found again for the rest of the picture (a Robot 36 photo, then taken for studio range); in one
// more the slow notch lets a Robot 72 photo's carrier go, and its white, beating with it, no longer
// reads flat. The last wobbles about the leader's tone beside a photo, and ran off the loop's
// phase within the stretches each envelope reading mended. And two 20 dB under photos with no
// notch, where the photo's own lines in the spectrum, a period's rate apart, moved the carrier's
// line off or stood in for it, and one 6 dB under, where the header's tuning it pulled placed the
// syncs' tone, and the carrier was read where it was not; and one 7 dB under Martin 1's photo,
// where the syncs' reading of the tuning beside the carrier was pulled 2 Hz. Four 21-26 dB under
// photos and a card with the notch on, where a canceller and loop sized for carriers 10 dB under
// followed the picture's tones about them (one found young before the header, let go in it); and
// three 10-16 dB under near black, taken only once they had stood a while, after the leader,
// whose SNR and tuning were read with them (and a lowered SNR kept the tuning from being read
// again on the syncs); and two as strong as the picture near black, alone only 0.6 s before the
// header and taken after it (Robot 72's picture was not found: -33.2). The picture whole within
// `floor` dB of the recording's without the carrier (as it was: `was`).
void ConditionsTest::carriersOnThePicturesOwnTones()
{
    struct Case {
        int mode;
        bool photo; // sent by another sender (the photo, or `picture`); else our card by ours
        double hz, dB, phase;
        int lms;
        double was, floor;
        double snrDb = 0;    // noise in 3 kHz (0: none), the same with and without the carrier
        double wobbleHz = 0; // the carrier's swing either way over 22 s
        const char *picture = nullptr;
    };
    const Case cases[] = {
        {10, true, 1765, -10, 0.7, 2, -5.5, -2},  {7, true, 1730, -9, 2.3, 3, -3.4, -1.5},
        {16, true, 1740, -10, 1.2, 2, -1.8, -1},  {7, false, 1900, -10, 2.9, 2, -1.6, -0.8},
        {15, false, 1900, -10, 1.2, 2, -7.3, -3}, {6, true, 1725, -10, 1.0, 2, -1.6, -1, 9},
        {7, true, 1760, -10, 0.3, 2, -2.0, -1.2, 0, 25}, {15, true, 1780, -10, 2.6, 2, -4.8, -2.5, 0, 30},
        {10, true, 1690, -10, 2.0, 2, -1.7, -1, 0, 20},
        {4, true, 1980, -10, 2.38, 2, -6.1, -2}, {9, true, 1980, -10, 3.48, 2, -7.9, -3, 0, 0, "photo_320x256.png"},
        {7, true, 1980, -10, 2.38, 2, -5.0, -2, 0, 0, "photo_320x256.png"},
        {9, true, 1720, -20, 2.42, 2, -9.4, -4}, {15, true, 1580, -20, 2.28, 2, -3.0, -1.8},
        {9, true, 1720, -20, 2.42, 2, -6.3, -3, 0, 0, "testcard_640x496.png"},
        {6, true, 1650, -20, 2.35, 2, -5.3, -2.5, 0, 0, "testcard_640x496.png"},
        {6, true, 1920, -10, 2.32, 2, -3.3, -2.5, 0, 25},
        {3, true, 1880, -20, 3.18, 2, -4.6, -2},
        {9, true, 2060, -20, 0.9, 2, -8.1, -6.5, 0, 0, "testcard_320x256.png"},
        {4, true, 1860, -20, 4.46, 3, -4.5, -2},
        {6, true, 1870, -10, 3.0, 2, -7.1, -6.4, 0, 25, "photo_320x256.png"},
        {9, true, 1880, -20, 3.08, 0, -9.3, -3, 0, 0, "photo_320x256.png"},
        {16, true, 1640, -20, 1.94, 0, -9.0, -3},
        {16, true, 1830, -6, 2.73, 0, -16.8, -3, 0, 0, "photo_320x256.png"},
        {9, true, 1780, -7, 2.18, 0, -3.5, -1.5},
        {9, true, 2130, -22, 3.83, 2, -9.8, -3},  {6, true, 1990, -22, 3.69, 2, -5.9, -2.5},
        {6, true, 1700, -26, 4.6, 2, -7.6, -3},
        {6, true, 1880, -21, 2.78, 3, -4.0, -1.5, 0, 0, "testcard_320x256.png"},
        {9, true, 1570, -16, 3.67, 2, -7.4, -2.5, 0, 0, "testcard_640x496.png"},
        {6, true, 1545, -10, 0.8, 3, -7.8, -2.5, 0, 0, "photo_320x256.png"},
        {15, true, 1585, -10, 2.2, 2, -4.2, -1.5, 0, 0, "testcard_640x496.png"},
        {4, true, 1555, 0, 1.755, 2, -33.2, -3},  {9, true, 1440, 0, 2.6, 2, -5.6, -2, 0, 0, "photo_320x256.png"},
    };
    for (const Case &c : cases) {
        const ModeInfo &mi = modeInfo(c.mode);
        const char *name = c.picture ? c.picture : c.photo ? "photo_640x496.png" : "testcard_640x496.png";
        const RgbImage pic = scaled(loadPicture(pictures() + name), mi.width, mi.height);
        // (the photos sent by another sender, the card by ours)
        auto a = c.photo ? fullRangeTransmission(c.mode, pic, 11025, outsideSender(mi)) : transmission(c.mode, pic, 11025);
        a.insert(a.begin(), size_t(0.6 * 11025), 0.0f);
        if (c.snrDb > 0) addNoise(a, 11025, c.snrDb, 17);
        auto decode = [&](const std::vector<float> &in, int lms) {
            Receiver rx(11025);
            rx.setLms(lms);
            const Run r = feed(rx, in);
            const bool whole = r.pictures.size() == 1 && r.pictures[0].mode == c.mode && r.pictures[0].lines == mi.height;
            return whole ? alignedPsnr(r.pictures[0].picture, pic) : 0.0;
        };
        const double clean = decode(a, 0);
        double power = 0;
        for (size_t i = size_t(1.2 * 11025); i < size_t(1.6 * 11025); ++i) power += double(a[i]) * a[i];
        const double amplitude = std::sqrt(2 * power / (0.4 * 11025)) * std::pow(10.0, c.dB / 20);
        double ph = c.phase;
        for (size_t i = 0; i < a.size(); ++i) {
            ph += 2 * M_PI * (c.hz + c.wobbleHz * std::sin(2 * M_PI * double(i) / 11025 / 22)) / 11025;
            a[i] += float(amplitude * std::cos(ph));
        }
        const double p = decode(a, c.lms);
        const QString what = QString("%1 %2, %3 Hz%10 %4 dB%9, LMS %5: %6 dB (without it %7; as it was: %8 dB from it)")
                                 .arg(mi.name, c.picture ? c.picture : c.photo ? "photo" : "card").arg(c.hz).arg(c.dB).arg(c.lms)
                                 .arg(p, 0, 'f', 1).arg(clean, 0, 'f', 1).arg(c.was, 0, 'f', 1)
                                 .arg(c.snrDb > 0 ? QString(", noise %1 dB").arg(c.snrDb) : QString())
                                 .arg(c.wobbleHz > 0 ? QString(" +-%1 Hz").arg(c.wobbleHz) : QString());
        qInfo("%s", qPrintable(what));
        QVERIFY2(p >= clean + c.floor, qPrintable(what));
    }
}

// A steady carrier 10 dB under the signal, in noise 10 dB under it, from a second before the
// header of recordings another sender made (their levels, seeds and frequencies no figure was set
// on), the automatic notch on: the picture whole within `floor` dB of the same noise without the
// carrier (the notch as it was: `was`, dB from it; it took the carrier only in the header, where
// the leader's SNR was read with it). Two wobble (`wobbleHz` either way): the notch as it was took
// them late, their phase bending through its window, and the first lines went out with them.
void ConditionsTest::carrierInNoiseBeforeTheHeader()
{
    struct Case {
        const char *file, *picture;
        int mode;
        double hz, phase, was, floor;
        double wobbleHz = 0;
    };
    const Case cases[] = {
        {"Scottie1_testcard_11025_encA.flac", "testcard_320x256.png", 6, 1720, 0.4, -1.0, -0.6},
        {"Robot36_testcard_11025_encB.flac", "testcard_320x240.png", 3, 1780, 2.0, -1.9, -1},
        {"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15, 1735, 1.3, -0.7, -0.4},
        {"Robot36_testcard_11025_encB.flac", "testcard_320x240.png", 3, 2050, 2.2, -1.0, -0.5, 25},
        {"Robot72_testcard_11025_encB.flac", "testcard_320x240.png", 4, 1340, 0.2, -1.5, -0.8, 30},
    };
    for (const Case &c : cases) {
        int rate = 0;
        auto a = senderRecording(c.file, rate);
        QVERIFY(!a.empty());
        const RgbImage src = loadPicture(pictures() + c.picture);
        const double amplitude = underTheLeader(a, rate, -10);
        addNoise(a, rate, 10, 29);
        const double noisy = wholePsnr(a, rate, 2, c.mode, src);
        addCarrier(a, rate, c.hz, c.phase, amplitude, c.wobbleHz);
        const double p = wholePsnr(a, rate, 2, c.mode, src);
        const QString what = QString("%1, %2 Hz -10 dB in noise: %3 dB (noise alone %4; the notch as it was: %5 dB from it)")
                                 .arg(modeInfo(c.mode).name).arg(c.hz).arg(p, 0, 'f', 1).arg(noisy, 0, 'f', 1)
                                 .arg(c.was, 0, 'f', 1);
        qInfo("%s", qPrintable(what));
        QVERIFY2(p >= noisy + c.floor, qPrintable(what));
    }
}

QTEST_MAIN(ConditionsTest)
#include "tst_conditions.moc"
