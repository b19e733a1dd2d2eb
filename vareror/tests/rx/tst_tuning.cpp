// The receiver's reading of the picture's tones where the tuning moves and where the operator asks
// for noise smoothing: a tuning that drifts through a picture is followed line by line, and noise
// smoothing costs no picture anything, loses none and gains in noise. The drifts and pictures here
// are unlike those the receiver was tuned on (a warming radio's curve, a wander, a mistuned start;
// other pictures, other noise seeds).
#include "rx_support.h"
#include "signal_tools.h"

#include <QTest>

#include <cmath>
#include <functional>

using namespace vareror::core;
using namespace vareror::rxtest;

class TuningTest : public QObject {
    Q_OBJECT
private slots:
    void driftFollowed_data();
    void driftFollowed();
    void driftFollowedInNoise_data();
    void driftFollowedInNoise();
    void carrierStops_data();
    void carrierStops();
    void notchedCarrierNotFollowed();
    void noiseSmoothing_data();
    void noiseSmoothing();
};

namespace {
// One picture's decode: its aligned PSNR against `pic` and how many pictures ended (and lines).
struct Decoded {
    double psnr = 0;
    int ends = 0, lines = 0;
};

Decoded decodeOnce(const std::vector<float> &a, const RgbImage &pic, bool smoothing = false)
{
    Receiver rx(11025);
    RxOptions o;
    o.lmsSmoothing = smoothing;
    rx.setOptions(o);
    const Run r = feed(rx, a, 4096);
    Decoded d;
    d.ends = r.ends;
    if (r.ends >= 1) {
        d.psnr = alignedPsnr(r.pictures.front().picture, scaled(pic, r.pictures.front().picture.width,
                                                                 r.pictures.front().picture.height));
        d.lines = r.pictures.front().lines;
    }
    return d;
}
} // namespace

void TuningTest::driftFollowed_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("other");
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("floor"); // dB below the same picture in tune, at most
    // 0: a radio warming up, 70 Hz in all, 1.75 Hz/s at first; 1: a start 40 Hz off, then
    // -1.5 Hz/s; 2: a wander of 20 Hz either way over a minute (up to 2.1 Hz/s)
    QTest::newRow("Scottie 1 photo, warming") << 6 << "photo_320x256.png" << false << 0 << 3.0;
    QTest::newRow("PD90 other's card, mistuned, -1.5 Hz/s") << 15 << "testcard_320x256.png" << true << 1 << 3.0;
    QTest::newRow("Robot 36 photo, wander") << 3 << "photo_320x240.png" << false << 2 << 3.0;
}

void TuningTest::driftFollowed()
{
    QFETCH(int, mode);
    QFETCH(QString, picture);
    QFETCH(bool, other);
    QFETCH(int, shape);
    QFETCH(double, floor);
    const RgbImage pic = loadPicture(pictures() + picture);
    const auto clean = other ? fullRangeTransmission(mode, pic, 11025, outsideSender(modeInfo(mode)))
                             : transmission(mode, pic, 11025);
    const std::function<double(double)> shapes[] = {
        [](double t) { return 70 * (1 - std::exp(-t / 40)); },
        [](double t) { return 40 - 1.5 * t; },
        [](double t) { return 20 * std::sin(2 * M_PI * t / 60); },
    };
    const Decoded still = decodeOnce(clean, pic), moving = decodeOnce(drifted(clean, 11025, shapes[shape]), pic);
    qInfo("in tune %.2f dB, drifting %.2f dB", still.psnr, moving.psnr);
    QCOMPARE(still.ends, 1);
    QCOMPARE(moving.ends, 1);
    QVERIFY2(moving.psnr > still.psnr - floor, qPrintable(QString("%1 dB down").arg(still.psnr - moving.psnr)));
}

// In noise the sync tone's readings scatter by several hertz, and the drift is told from them
// over more periods. Other senders' recordings (or, with no file, another photo through our
// encoder in `mode`), drifting at rates and with noise seeds the receiver was not tuned on;
// `floor` lies between the picture as read where the drift was followed on a clean picture band
// only, or where the first readings' line was judged by its own fit alone, and as read now (in
// brackets).
void TuningTest::driftFollowedInNoise_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("hzPerSec");
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<double>("floor");
    // (22.3 and 16.9 dB followed on a clean band only; 25.4 and 29.4 now)
    QTest::newRow("Robot 36 other's photo, 1 Hz/s") << "Robot36_photo_11025_encA.flac" << "photo_320x240.png" << 0 << 1.0 << 31u << 24.0;
    QTest::newRow("Martin 1 other's card, -1.5 Hz/s") << "Martin1_testcard_11025_encA.flac" << "testcard_320x256.png" << 0 << -1.5 << 32u << 26.0;
    // (a slow drift in noise: 28.3 and 26.7 dB where the first readings' line was as unsure as
    // its own fit; 29.8 and 27.1 now, 30.1 with no drift)
    QTest::newRow("Martin 1 photo, 0.7 Hz/s") << "" << "photo_320x256.png" << 9 << 0.7 << 44u << 29.0;
    QTest::newRow("Martin 1 photo, -1.2 Hz/s") << "" << "photo_320x256.png" << 9 << -1.2 << 45u << 26.9;
}

void TuningTest::driftFollowedInNoise()
{
    QFETCH(QString, file);
    QFETCH(QString, picture);
    QFETCH(int, mode);
    QFETCH(double, hzPerSec);
    QFETCH(unsigned, seed);
    QFETCH(double, floor);
    const RgbImage pic = loadPicture(pictures() + picture);
    int rate = 11025;
    auto a = file.isEmpty() ? transmission(mode, scaled(pic, modeInfo(mode).width, modeInfo(mode).height), rate)
                            : readWav((QStringLiteral(TEST_SIGNALS_DIR "/") + file).toStdString(), rate);
    QVERIFY(!a.empty());
    a.resize(a.size() + size_t(rate), 0.0f);
    auto moving = drifted(a, rate, [hzPerSec](double t) { return hzPerSec * t; });
    addNoise(moving, rate, 10, seed);
    const Decoded d = decodeOnce(moving, pic);
    qInfo("%.2f dB", d.psnr);
    QCOMPARE(d.ends, 1);
    QVERIFY2(d.psnr >= floor, qPrintable(QString("%1 dB").arg(d.psnr)));
}

// A carrier near the picture's tones that stops inside the picture, with no notch: its pull on
// the sync's tone goes at once, and the readings step (by a hertz or two, or from a wide scatter
// tens of hertz off to none).
// That is no drift, and the tuning is not moved for it. Other senders' recordings, at other
// frequencies, levels and shares of the picture than the receiver was tuned on; `floor` lies
// between the picture as it was read before the tuning was followed and as it was read when the
// step was taken for a drift (in brackets).
void TuningTest::carrierStops_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("dB");
    QTest::addColumn<double>("from"); // the carrier's span, as a share of the recording
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("floor");
    // (as read before: 20.6, 24.0, 25.0 dB; with the step taken for a drift: 17.9, 21.8, 24.1)
    QTest::newRow("PD90, 1680 Hz -8 dB stops") << "PD90_testcard_11025_encA.flac" << "testcard_320x256.png" << 15 << 1680.0 << -8.0 << 0.0 << 0.55 << 19.5;
    QTest::newRow("Martin 1, 1680 Hz -8 dB stops") << "Martin1_testcard_11025_encA.flac" << "testcard_320x256.png" << 9 << 1680.0 << -8.0 << 0.0 << 0.5 << 23.3;
    QTest::newRow("Scottie 1, 1620 Hz -10 dB stops") << "Scottie1_testcard_11025_encA.flac" << "testcard_320x256.png" << 6 << 1620.0 << -10.0 << 0.0 << 0.45 << 24.6;
}

void TuningTest::carrierStops()
{
    QFETCH(QString, file);
    QFETCH(QString, picture);
    QFETCH(int, mode);
    QFETCH(double, hz);
    QFETCH(double, dB);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, floor);
    int rate = 0;
    auto a = readWav((QStringLiteral(TEST_SIGNALS_DIR "/") + file).toStdString(), rate);
    QVERIFY(!a.empty());
    a.resize(a.size() + size_t(rate), 0.0f);
    double power = 0;
    for (float x : a) power += double(x) * x;
    const double amplitude = std::sqrt(2 * power / double(a.size())) * std::pow(10.0, dB / 20);
    double ph = 0.7;
    for (size_t i = 0; i < a.size(); ++i) {
        ph += 2 * M_PI * hz / rate;
        const double share = double(i) / double(a.size());
        if (share >= from && share < to) a[i] += float(amplitude * std::sin(ph));
    }
    Receiver rx(rate);
    const Run r = feed(rx, a);
    QCOMPARE(r.ends, 1);
    QCOMPARE(r.pictures.front().mode, mode);
    const double p = alignedPsnr(r.pictures.front().picture, loadPicture(pictures() + picture));
    qInfo("%.2f dB", p);
    QVERIFY2(p >= floor, qPrintable(QString("%1 dB").arg(p)));
}

// A carrier under a fixed notch pulls the sync tone's reading as smoothly as a drift would,
// as the picture's own tones pass it: following that pull cost a photo several dB (32.5 dB
// followed, 36.9 not).
void TuningTest::notchedCarrierNotFollowed()
{
    const RgbImage pic = loadPicture(pictures() + "photo_320x256.png");
    auto a = transmission(9, pic, 11025);
    double power = 0;
    for (float x : a) power += double(x) * x;
    const double amplitude = std::sqrt(2 * power / double(a.size())) * std::pow(10.0, -10.0 / 20);
    double ph = 2.1;
    for (float &x : a) x += float(amplitude * std::sin(ph += 2 * M_PI * 1460 / 11025));
    Receiver rx(11025);
    rx.setNotch(1460);
    const Run r = feed(rx, a);
    QCOMPARE(r.ends, 1);
    const double p = alignedPsnr(r.pictures.front().picture, pic);
    qInfo("%.2f dB", p);
    QVERIFY2(p >= 34.5, qPrintable(QString("%1 dB").arg(p)));
}

void TuningTest::noiseSmoothing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("other");
    QTest::addColumn<double>("snrDb"); // 99: clean
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<bool>("gains"); // where a gain is asked for (0.5 dB here; on most rows it is a few tenths or none)
    QTest::newRow("Martin 1 other's card, clean") << 9 << "testcard_320x256.png" << true << 99.0 << 0u << false;
    QTest::newRow("Martin 1 other's card, 0 dB") << 9 << "testcard_320x256.png" << true << 0.0 << 21u << false;
    QTest::newRow("PD90 photo, 3 dB") << 15 << "photo_320x256.png" << false << 3.0 << 22u << false;
    QTest::newRow("Martin 1 photo, 4 dB") << 9 << "photo_320x256.png" << false << 4.0 << 26u << false;
    QTest::newRow("Scottie 1 photo, 5 dB") << 6 << "photo_320x256.png" << false << 5.0 << 23u << true;
    QTest::newRow("Robot 36 other's card, 8 dB") << 3 << "testcard_320x240.png" << true << 8.0 << 24u << false;
    QTest::newRow("PD120 photo, 12 dB") << 16 << "photo_640x496.png" << false << 12.0 << 25u << false;
}

void TuningTest::noiseSmoothing()
{
    // Switched on, it costs no picture more than 0.3 dB and loses none (the syncs and the
    // header are read as without it), and a photo in noise gains, if little.
    QFETCH(int, mode);
    QFETCH(QString, picture);
    QFETCH(bool, other);
    QFETCH(double, snrDb);
    QFETCH(unsigned, seed);
    QFETCH(bool, gains);
    const RgbImage pic = loadPicture(pictures() + picture);
    auto a = other ? fullRangeTransmission(mode, pic, 11025, outsideSender(modeInfo(mode))) : transmission(mode, pic, 11025);
    if (snrDb < 99) addNoise(a, 11025, snrDb, seed);
    const Decoded off = decodeOnce(a, pic), on = decodeOnce(a, pic, true);
    qInfo("off %.2f dB (%d lines), on %.2f dB (%d lines)", off.psnr, off.lines, on.psnr, on.lines);
    QCOMPARE(off.ends, 1);
    QCOMPARE(on.ends, 1);
    QCOMPARE(on.lines, off.lines);
    QVERIFY2(on.psnr > off.psnr - 0.3, qPrintable(QString("costs %1 dB").arg(off.psnr - on.psnr)));
    if (gains) QVERIFY2(on.psnr > off.psnr + 0.1, "gains nothing");
}

QTEST_MAIN(TuningTest)
#include "tst_tuning.moc"
