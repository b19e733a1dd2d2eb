// The receiver on a shortwave band: static crashes over a header, in its leader and over a
// whole recording, and none of them taken for a picture; a picture that comes in on two paths.
// The recordings are other senders' (the outside files), at a level of their own, with crashes
// that die away rather than stop.
#include "rx_support.h"

#include <QTest>

#include <cmath>
#include <random>

using namespace vareror::core;
using namespace vareror::rxtest;

class ShortwaveTest : public QObject {
    Q_OBJECT
private slots:
    void crashOverTheHeader_data();
    void crashOverTheHeader();
    void erasedBitsConfirmedBySyncs();
    void clickInTheLeader_data();
    void clickInTheLeader();
    void clicksThatComeOften();
    void weakStatic();
    void staticOverARecording();
    void noPictureInStatic();
    void twoPaths_data();
    void twoPaths();
};

namespace {

struct Outside {
    const char *file, *picture;
    int mode;
};

// An outside recording at peak `peak`, after `leadSeconds` of silence.
std::vector<float> recording(const char *file, double peak, double leadSeconds, int &rate)
{
    auto a = readWav((QStringLiteral(TEST_SIGNALS_DIR "/") + file).toStdString(), rate);
    float top = 0;
    for (float x : a) top = std::max(top, std::fabs(x));
    for (float &x : a) x *= float(peak / top);
    a.insert(a.begin(), size_t(leadSeconds * rate), 0.0f);
    a.resize(a.size() + size_t(2 * rate), 0.0f);
    return a;
}

// Down to 8000 Hz by linear interpolation (a cheap resampler, unlike a sound card's).
std::vector<float> to8000(const std::vector<float> &a, int rate)
{
    std::vector<float> out(size_t(double(a.size()) * 8000 / rate));
    for (size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) * rate / 8000;
        const size_t i = size_t(t);
        const double f = t - double(i);
        out[n] = float(a[i] * (1 - f) + (i + 1 < a.size() ? a[i + 1] : 0.0f) * f);
    }
    return out;
}

struct Decoded {
    bool found = false;
    double start = 0, psnr = 0;
};

Decoded decode(const std::vector<float> &a, double rate, const Outside &o)
{
    Receiver rx(rate);
    const Run r = feed(rx, a, 4096);
    Decoded d;
    if (r.pictures.size() != 1 || r.pictures[0].mode != o.mode) return d;
    d.found = true;
    d.start = r.pictures[0].startSeconds;
    d.psnr = alignedPsnr(r.pictures[0].picture, loadPicture(pictures() + o.picture));
    return d;
}

// A copy `delayMs` later at -3 dB, read between two samples on a straight line (which, unlike
// withEcho's all-pass, passes the late copy's higher tones a little weaker), both fading by up to
// 4 dB at two rates that never repeat.
std::vector<float> withLinearEcho(const std::vector<float> &a, int rate, double delayMs)
{
    const double d = delayMs * rate / 1000, gain = std::pow(10.0, -3.0 / 20);
    const long whole = long(d);
    const double f = d - double(whole);
    std::vector<float> out(a.size());
    for (size_t n = 0; n < a.size(); ++n) {
        const long j = long(n) - whole;
        const double late = (j >= 0 ? (1 - f) * a[size_t(j)] : 0.0) + (j >= 1 ? f * a[size_t(j - 1)] : 0.0);
        const double t = double(n) / rate;
        const double fadeDb = 2 * (1 + 0.6 * std::sin(2 * M_PI * 0.07 * t + 1) + 0.4 * std::sin(2 * M_PI * 0.23 * t));
        out[n] = float(std::pow(10.0, -fadeDb / 20) * (a[n] + gain * late));
    }
    return out;
}

} // namespace

void ShortwaveTest::crashOverTheHeader_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("at8000");
    QTest::newRow("Martin 1") << "Martin1_testcard_11025_encA.flac" << "testcard_320x256.png" << 9 << false;
    QTest::newRow("Robot 36 photo") << "Robot36_photo_11025_encA.flac" << "photo_320x240.png" << 3 << false;
    QTest::newRow("Scottie 1 at 8000 Hz") << "Scottie1_testcard_11025_encA.flac" << "testcard_320x256.png" << 6 << true;
    QTest::newRow("Robot 72") << "Robot72_testcard_11025_encB.flac" << "testcard_320x240.png" << 4 << false;
}

// One crash, a burst of noise 12 times the signal's RMS dying away over 1.5 ms, anywhere over
// the header's bits (the start bit, the code, the stop bit) still leaves the picture found in its
// mode, where it starts, and as good as without; in the second leader, where the picture's noise
// is read, it costs the picture nothing either. (The crash hit bit read wrongly lost 4 pictures
// in 10, and one in the leader read as its noise cost 8 to 23 dB.)
void ShortwaveTest::crashOverTheHeader()
{
    QFETCH(QString, file);
    QFETCH(QString, picture);
    QFETCH(int, mode);
    QFETCH(bool, at8000);
    const QByteArray f = file.toUtf8(), p = picture.toUtf8();
    const Outside o{f.constData(), p.constData(), mode};
    int rate = 0;
    auto clean = recording(o.file, 0.2, 1.2, rate);
    if (at8000) {
        clean = to8000(clean, rate);
        rate = 8000;
    }
    const Decoded ref = decode(clean, rate, o);
    QVERIFY(ref.found);
    const double rms = rmsOf(clean, size_t(1.3 * rate), size_t(1.7 * rate));
    auto crashed = [&](double at, unsigned seed) {
        auto a = clean;
        std::mt19937 gen(seed);
        addBurst(a, rate, size_t((1.2 + at) * rate), 8, 12 * rms, gen, 4);
        return decode(a, rate, o);
    };
    int found = 0;
    const int places = 16;
    for (int k = 0; k < places; ++k) {
        const double at = 0.6023 + 0.31 * k / places;
        const Decoded d = crashed(at, 40 + unsigned(k));
        const bool whole = d.found && std::fabs(d.start - ref.start) < 0.001 && d.psnr > ref.psnr - 0.5;
        if (!whole)
            qInfo("crash %.4f s into the header: %s, start %+.2f ms, %.1f dB (clean %.1f)", at, d.found ? "found" : "no picture",
                  (d.start - ref.start) * 1000, d.psnr, ref.psnr);
        found += whole ? 1 : 0;
    }
    QVERIFY2(found >= places - 1, qPrintable(QString("%1 of %2").arg(found).arg(places)));
    for (double at : {0.38, 0.47}) {
        const Decoded d = crashed(at, 7);
        QVERIFY2(d.found && d.psnr > ref.psnr - 1.0,
                 qPrintable(QString("crash %1 s into the leader: %2 dB (clean %3)").arg(at).arg(d.psnr).arg(ref.psnr)));
    }
}

void ShortwaveTest::clickInTheLeader_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("at8000");
    QTest::addColumn<double>("peak");
    QTest::newRow("Martin 1") << "Martin1_testcard_11025_encA.flac" << "testcard_320x256.png" << 9 << false << 0.5;
    QTest::newRow("Scottie 1 at 8000 Hz") << "Scottie1_testcard_11025_encA.flac" << "testcard_320x256.png" << 6 << true << 0.05;
    QTest::newRow("PD90") << "PD90_testcard_11025_encA.flac" << "testcard_320x256.png" << 15 << false << 0.2;
}

// One click in a header, too weak to be taken for a crash: a step of half to 3 times the
// signal's peak dying away over 0.3 ms, or 5 ms of noise as strong as the signal, in either
// leader. The picture's noise is measured on the leader, and a click read as its noise took a
// clean picture for a noisy one (Martin 1 lost up to 16 dB, PD90 9, Scottie 1 at 8000 Hz 1.2);
// and the leader's tone was read a hertz off beside a burst. Now it costs under 0.5 dB.
void ShortwaveTest::clickInTheLeader()
{
    QFETCH(QString, file);
    QFETCH(QString, picture);
    QFETCH(int, mode);
    QFETCH(bool, at8000);
    QFETCH(double, peak);
    const QByteArray f = file.toUtf8(), p = picture.toUtf8();
    const Outside o{f.constData(), p.constData(), mode};
    int rate = 0;
    auto clean = recording(o.file, peak, 1.0, rate);
    if (at8000) {
        clean = to8000(clean, rate);
        rate = 8000;
    }
    const Decoded ref = decode(clean, rate, o);
    QVERIFY(ref.found);
    const double headerAt = ref.start - modeInfo(o.mode).headerMs() / 1000;
    const double rms = rmsOf(clean, size_t((headerAt + 0.1) * rate), size_t((headerAt + 0.5) * rate));
    double worst = 0;
    auto cost = [&](const std::vector<float> &a, const QString &what) {
        const Decoded d = decode(a, rate, o);
        const double c = d.found ? ref.psnr - d.psnr : 99;
        if (c >= 0.5) qInfo("%s: %s", qPrintable(what), d.found ? qPrintable(QString("%1 dB").arg(d.psnr)) : "lost");
        worst = std::max(worst, c);
    };
    for (double at : {0.16, 0.36, 0.42, 0.49})
        for (double size : {0.5, 1.5, 3.0}) {
            auto a = clean;
            const size_t from = size_t((headerAt + at) * rate);
            for (size_t i = 0; i < size_t(0.003 * rate); ++i) a[from + i] += float(size * peak * std::exp(-double(i) / rate / 0.0003));
            cost(a, QString("a click %1 times the peak %2 s into the header").arg(size).arg(at));
        }
    for (double at : {0.35, 0.41}) {
        auto a = clean;
        std::mt19937 gen(unsigned(at * 100));
        addBurst(a, rate, size_t((headerAt + at) * rate), 5, rms, gen);
        cost(a, QString("a burst %1 s into the header").arg(at));
    }
    QVERIFY2(worst < 0.5, qPrintable(QString("costs up to %1 dB (clean %2)").arg(worst).arg(ref.psnr)));
}

// Clicks that come often (8 a second, steps of 1 to 3 times the signal's peak dying away over
// 0.3 ms, either way) are the band's noise: a header's leader is read with them, and the picture's
// filters against clicks follow from it. (With each left out of the leader as a lone click is, the
// picture was filtered as a cleaner one: 23.2 dB against 25.3.)
void ShortwaveTest::clicksThatComeOften()
{
    const Outside o{"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15};
    int rate = 0;
    auto a = recording(o.file, 0.3, 1.0, rate);
    std::mt19937 gen(91);
    std::exponential_distribution<double> gap(8);
    std::uniform_real_distribution<double> size(1, 3);
    for (double t = gap(gen); t * rate + 0.003 * rate < double(a.size()); t += gap(gen)) {
        const double step = size(gen) * 0.3 * (gen() % 2 ? 1 : -1);
        for (size_t i = 0; i < size_t(0.003 * rate); ++i)
            a[size_t(t * rate) + i] += float(step * std::exp(-double(i) / rate / 0.0003));
    }
    const Decoded d = decode(a, rate, o);
    QVERIFY2(d.found && d.psnr > 24.3, qPrintable(QString("%1 dB").arg(d.psnr)));
}

// Static too weak for its crashes to be taken out (crashes 1 to 5 ms long, 3 times the signal's
// RMS, dying away over 2 ms, 5 a second) is the band's noise: the leader is read with the clicks it
// holds, and the picture's filters against clicks follow. (Two or three of them left out of the
// leader as lone clicks, a picture was filtered as a clean one and lost up to 3 dB: these four
// draws 24.0 on the whole against 24.8.)
void ShortwaveTest::weakStatic()
{
    const Outside o{"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9};
    int rate = 0;
    const auto clean = recording(o.file, 0.2, 1.0, rate);
    const double rms = rmsOf(clean, size_t(1.1 * rate), size_t(1.5 * rate));
    double sum = 0;
    const unsigned seeds[] = {601, 602, 603, 604};
    for (unsigned seed : seeds) {
        auto a = clean;
        addStatic(a, rate, 5, 3 * rms, seed, 2.0);
        const Decoded d = decode(a, rate, o);
        qInfo("draw %u: %s %.2f dB", seed, d.found ? "found" : "lost", d.psnr);
        QVERIFY(d.found);
        sum += d.psnr;
    }
    const double mean = sum / std::size(seeds);
    QVERIFY2(mean > 24.4, qPrintable(QString("%1 dB").arg(mean)));
}

// A crash of 20 ms, 10 times the signal's RMS, leaves a bit of a header unread (an erasure):
// such a header holds only once the syncs of a mode its code may name are found. A lone Martin 1
// header with its start bit or a data bit erased, followed by noise and no picture, starts none;
// the whole recording with two bits erased (the fifth and the parity bit, where the code reads
// Scottie 1 or Martin 1, Scottie 1 first) is confirmed as Martin 1 and starts where Martin 1's
// first sync is, as good as without the crashes.
void ShortwaveTest::erasedBitsConfirmedBySyncs()
{
    const Outside o{"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 9};
    int rate = 0;
    const auto clean = recording(o.file, 0.5, 1.0, rate);
    const Decoded ref = decode(clean, rate, o);
    QVERIFY(ref.found);
    const double headerAt = ref.start - modeInfo(o.mode).headerMs() / 1000;
    const double rms = rmsOf(clean, size_t((headerAt + 0.1) * rate), size_t((headerAt + 0.5) * rate));
    // bit -1 is the start bit, 7 the parity bit
    auto crashed = [&](std::vector<float> a, std::initializer_list<int> bits) {
        for (int bit : bits) {
            std::mt19937 gen(unsigned(60 + bit));
            addBurst(a, rate, size_t((headerAt + 0.610 + 0.030 * (bit + 1) + 0.005) * rate), 20, 10 * rms, gen);
        }
        addNoise(a, rate, 25, 61);
        return a;
    };
    std::vector<float> lone(clean.begin(), clean.begin() + long(ref.start * rate));
    lone.resize(lone.size() + size_t(6 * rate), 0.0f);
    for (int bit : {-1, 2}) {
        Receiver rx(rate);
        const Run r = feed(rx, crashed(lone, {bit}), 4096);
        QVERIFY2(r.starts == 0 && r.pictures.empty(),
                 qPrintable(QString("bit %1 erased: %2 pictures started").arg(bit).arg(r.starts)));
    }
    const Decoded noisy = decode(crashed(clean, {}), rate, o);
    const Decoded d = decode(crashed(clean, {4, 7}), rate, o);
    QVERIFY2(d.found && std::fabs(d.start - ref.start) < 0.001 && d.psnr > noisy.psnr - 0.5,
             qPrintable(QString("%1, start %2 ms off, %3 dB (without the crashes %4)")
                            .arg(d.found ? "found" : "lost")
                            .arg((d.start - ref.start) * 1000)
                            .arg(d.psnr)
                            .arg(noisy.psnr)));
}

// Static over a whole recording, crashes 1 to 5 ms long at 4 a second dying away, 8 times
// the signal's RMS: nearly every picture is found (4 to 5 in 10 were lost with their headers).
void ShortwaveTest::staticOverARecording()
{
    const Outside files[] = {{"Robot36_testcard_11025_encB.flac", "testcard_320x240.png", 3},
                             {"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 15}};
    int found = 0, draws = 0;
    for (const Outside &o : files) {
        int rate = 0;
        const auto clean = recording(o.file, 0.1, 1.0, rate);
        const double rms = rmsOf(clean, size_t(1.1 * rate), size_t(1.5 * rate));
        for (unsigned seed = 501; seed < 509; ++seed) {
            auto a = clean;
            addStatic(a, rate, 5, 12 * rms, seed, 4.0);
            const Decoded d = decode(a, rate, o);
            qInfo("%s, draw %u: %s %.1f dB", o.file, seed, d.found ? "found" : "lost", d.psnr);
            found += d.found ? 1 : 0;
            ++draws;
        }
    }
    QVERIFY2(found >= draws - 1, qPrintable(QString("%1 of %2 found").arg(found).arg(draws)));
}

// Static alone, and static in white noise, for a minute each: no picture.
void ShortwaveTest::noPictureInStatic()
{
    for (int withNoise = 0; withNoise < 2; ++withNoise) {
        std::vector<float> a(size_t(60 * 11025), 0.0f);
        if (withNoise) {
            std::mt19937 gen(11);
            std::normal_distribution<float> nd;
            for (float &x : a) x = 0.01f * nd(gen);
        }
        addStatic(a, 11025, 6, 0.2, 12 + unsigned(withNoise), 2.0);
        Receiver rx(11025);
        const Run r = feed(rx, a);
        QCOMPARE(r.starts, 0);
    }
}

void ShortwaveTest::twoPaths_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("delayMs");
    QTest::addColumn<bool>("linear");
    QTest::addColumn<double>("cleanFloor");
    QTest::addColumn<double>("noisyFloor");
    QTest::addColumn<bool>("notNoisier");
    const QString martin = "Martin1_testcard_11025_encA.flac", scottie = "Scottie1_testcard_11025_encA.flac",
                  card = "testcard_320x256.png";
    // (Martin 1 at 1 ms still reads better in noise: its 3-pixel bursts' black lies in the
    // notch, and the weak picture's narrow band and filters draw them darker, where the clean
    // picture keeps the 2-pixel bursts the noisy one loses)
    QTest::newRow("Martin 1, 1 ms") << martin << card << 9 << 1.0 << false << 17.4 << 16.5 << false;
    QTest::newRow("Martin 1, 3 ms") << martin << card << 9 << 3.0 << false << 20.7 << 18.5 << true;
    QTest::newRow("Scottie 1, 1 ms") << scottie << card << 6 << 1.0 << false << 16.0 << 17.45 << true;
    QTest::newRow("Scottie 1, 3 ms") << scottie << card << 6 << 3.0 << false << 17.8 << 15.5 << true;
    // echoes made otherwise, at other delays, and other senders' modes
    QTest::newRow("Scottie 1, 0.8 ms, linear") << scottie << card << 6 << 0.8 << true << 19.0 << 18.0 << true;
    QTest::newRow("Martin 1, 1.3 ms, linear") << martin << card << 9 << 1.3 << true << 19.8 << 14.5 << true;
    QTest::newRow("PD90, 1.1 ms, linear") << "PD90_testcard_11025_encA.flac" << card << 15 << 1.1 << true << 17.8 << 14.5 << true;
    QTest::newRow("Robot 72, 0.7 ms, linear") << "Robot72_testcard_11025_encB.flac" << "testcard_320x240.png" << 4 << 0.7
                                             << true << 19.5 << 15.3 << true;
}

// The recording with a copy of itself `delayMs` later at -3 dB, both fading by 4 dB at 0.19 Hz
// (withEcho) or by up to 4 dB at two rates (withLinearEcho, `linear`), clean and in white noise
// at 20 dB (two seeds): each picture no worse than its floor, and the noisy ones no better than
// the clean one beyond the seeds' own spread (that would be a decision noise turned on, missing
// on the clean signal). The echo's notch at black took the leader's SNR for the picture's
// (Martin 1 at 1 ms and 20 dB: 14.5 dB), and the start of a sync pulse after black for 0.66 ms
// earlier than it is (Scottie 1 at 1 ms clean: 13.9); a clean signal's sync start taken up to
// 1.4 ms early left its end unfound and the line there (Scottie 1 at 0.8 ms clean: 14.1, at 20 dB
// 19.1; Martin 1 at 1.3 ms: 17.9; PD90 at 1.1 ms: 15.3; Robot 72 at 0.7 ms: 15.9, at 20 dB 16.3).
void ShortwaveTest::twoPaths()
{
    QFETCH(QString, file);
    QFETCH(QString, picture);
    QFETCH(int, mode);
    QFETCH(double, delayMs);
    QFETCH(bool, linear);
    QFETCH(double, cleanFloor);
    QFETCH(double, noisyFloor);
    QFETCH(bool, notNoisier);
    const QByteArray f = file.toUtf8(), p = picture.toUtf8();
    const Outside o{f.constData(), p.constData(), mode};
    int rate = 0;
    const auto plain = recording(o.file, 0.5, 1.0, rate);
    const auto echoed = linear ? withLinearEcho(plain, rate, delayMs) : withEcho(plain, rate, delayMs, 3, 4, 0.19, 2.0);
    const Decoded clean = decode(echoed, rate, o);
    QVERIFY(clean.found);
    double noisy = 0;
    for (unsigned seed : {31u, 32u}) {
        auto a = echoed;
        addNoise(a, rate, 20, seed);
        const Decoded d = decode(a, rate, o);
        QVERIFY2(d.found, qPrintable(QString("seed %1: no picture").arg(seed)));
        noisy += d.psnr / 2;
    }
    qInfo("%s, %.1f ms echo: clean %.1f dB, 20 dB %.1f", o.file, delayMs, clean.psnr, noisy);
    QVERIFY2(clean.psnr >= cleanFloor, qPrintable(QString("clean %1 dB").arg(clean.psnr)));
    QVERIFY2(noisy >= noisyFloor, qPrintable(QString("20 dB %1 dB").arg(noisy)));
    if (notNoisier)
        QVERIFY2(noisy <= clean.psnr + 0.3, qPrintable(QString("20 dB %1 dB against clean %2").arg(noisy).arg(clean.psnr)));
}

QTEST_MAIN(ShortwaveTest)
#include "tst_shortwave.moc"
