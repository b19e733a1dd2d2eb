// Weak pictures the receiver must not lose: at 0 dB, with the sender's clock off either way,
// each picture runs to its end, and below 0 dB it is drawn whole and in place; and a picture
// whose signal truly ends ends there, with only the lines whose signal came.
#include "rx_support.h"

#include <QTest>

#include <cmath>
#include <random>
#include <tuple>

using namespace vareror::core;
using namespace vareror::rxtest;

class WeakTest : public QObject {
    Q_OBJECT
private slots:
    void weakPicturesRunToTheirEnd();
    void pictureEndsWithItsSignal();
    void picturesCutShort();
    void picturesBelowZeroDb();
    void recordingsClockOffBelowZeroDb();
    void doubtfulWeakHeaders();
    void weakestHeadersAndHiddenSyncs();
    void weakHeadersFoundAndPlaced();
    void forcedStartsAtItsHeader();
};

void WeakTest::weakPicturesRunToTheirEnd()
{
    // At 0 dB with the clock off either way each picture is drawn to its last line.
    const RgbImage card = loadPicture(pictures() + "testcard_320x256.png");
    struct Case {
        int mode;
        double clock;
    };
    unsigned seed = 100;
    for (const Case c : {Case{15, 1.003}, Case{15, 0.997}, Case{3, 1.003}, Case{3, 0.997}, Case{14, 1.0}, Case{14, 1.003},
                         Case{10, 0.997}, Case{7, 1.003}})
        for (int rep = 0; rep < 2; ++rep) {
            auto a = transmission(c.mode, card, 11025, false, c.clock);
            addNoise(a, 11025, 0.0, ++seed);
            Receiver rx(11025);
            const Run r = feed(rx, a);
            const ModeInfo &m = modeInfo(c.mode);
            const QString what = QString("%1, clock %2, seed %3").arg(m.name).arg(c.clock).arg(seed);
            QVERIFY2(r.starts == 1 && r.ends == 1, qPrintable(what));
            QVERIFY2(r.pictures.front().lines == m.exposedHeight,
                     qPrintable(what + QString(": %1 lines of %2").arg(r.pictures.front().lines).arg(m.exposedHeight)));
        }
    // Weak pictures whose first syncs are mostly too weak to be taken, the sender's clock
    // 0.3 to 0.5 % off: a false sync or two set the grid's phase away from the header's
    // timing, or the grid, its slope held, drifted off the train and four periods folded at
    // the wrong period could not find it again; each of these stopped after 1 to 24 lines.
    // Then sweeps with the clock 0.5 % off: false syncs tilted the grid, or a header timed
    // 7 to 13 ms off went uncorrected, and the train found again was taken for audio lost in
    // a gap (the top drawn off the rest, or the picture stopped at 63 lines; Martin 1 2014,
    // PD90 11024, PD120 11051); with no sync taken the grid drifted beyond the stretch looked
    // at (14 lines); no sync came up to the mark in the first four periods (ended with no
    // line); a train between the periods folded at fell just short (10 lines); Scottie's
    // grid, its slope not yet told by the two syncs found, drifted from the first of them
    // further than allowed from the last (a jump: the top drawn off). Robot 36 0.35 % slow,
    // 9012: a drift taken for a gap, then its last sync, read under the mark as a true pulse
    // at 0 dB is as often as not, was taken for the train's end: the whole picture was moved
    // a period down, its colour-difference lines swapped (7.4 dB).
    const RgbImage big = loadPicture(pictures() + "testcard_640x496.png");
    for (const auto &[mode, clock, seed] :
         {std::tuple{9, 1.005, 2001u}, std::tuple{9, 1.005, 2014u}, std::tuple{9, 1.003, 2011u}, std::tuple{9, 1.003, 2007u},
          std::tuple{15, 0.997, 2014u}, std::tuple{15, 1.003, 2012u}, std::tuple{9, 1.003, 2006u}, std::tuple{15, 1.005, 7006u},
          std::tuple{9, 0.995, 11033u}, std::tuple{15, 0.995, 11024u}, std::tuple{15, 1.005, 11032u},
          std::tuple{16, 0.995, 11051u}, std::tuple{6, 0.995, 11536u}, std::tuple{3, 1.0035, 9012u}}) {
        const ModeInfo &m = modeInfo(mode);
        const RgbImage src = scaled(big, m.width, m.height);
        auto a = transmission(mode, src, 11025, false, clock);
        addNoise(a, 11025, 0.0, seed);
        Receiver rx(11025);
        const Run r = feed(rx, a, 4096);
        const QString what = QString("%1, clock %2, seed %3").arg(m.name).arg(clock).arg(seed);
        QVERIFY2(r.ends == 1, qPrintable(what));
        const RgbImage &pic = r.pictures.front().picture;
        // the top quarter on its own: its colour bars give 20 dB in place, 13 to 15 drawn off
        const int q = m.height / 4;
        const double psnr = alignedPsnr(pic, src), top = alignedPsnr(rows(pic, 0, q), rows(src, 0, q));
        QVERIFY2(r.pictures.front().lines == m.exposedHeight && psnr > 12 && top > 17,
                 qPrintable(what + QString(": %1 lines, %2 dB, top %3 dB").arg(r.pictures.front().lines).arg(psnr).arg(top)));
    }
    // PD's 20 ms syncs at 0 dB, true clock: drawn straight and in place. Places inside a
    // pulse taken for its start once set a grid that leaned (2000 ppm and more) or stood
    // 5 to 15 ms late, and the picture came out at 8 to 10 dB.
    for (const auto &[mode, seed] : {std::pair{15, 207u}, std::pair{15, 208u}, std::pair{16, 202u}, std::pair{16, 205u}}) {
        const ModeInfo &m = modeInfo(mode);
        const RgbImage src = scaled(big, m.width, m.height);
        auto a = transmission(mode, src, 11025);
        addNoise(a, 11025, 0.0, seed);
        Receiver rx(11025);
        const Run r = feed(rx, a, 8192);
        const QString what = QString("%1, seed %2").arg(m.name).arg(seed);
        QVERIFY2(r.ends == 1 && r.pictures.front().lines == m.exposedHeight, qPrintable(what));
        const double ppm = r.pictures.front().slantPpm, psnr = alignedPsnr(r.pictures.front().picture, src);
        QVERIFY2(std::fabs(ppm) < 800 && psnr > 12, qPrintable(what + QString(": slant %1 ppm, %2 dB").arg(ppm).arg(psnr)));
    }
}

void WeakTest::pictureEndsWithItsSignal()
{
    // A picture whose signal stops (the sender stopped, the band went quiet) ends there and
    // keeps what it had: a grid searched again finds no sync train in what follows.
    const RgbImage card = loadPicture(pictures() + "testcard_320x256.png");
    const ModeInfo &m = modeInfo(9);
    auto a = transmission(9, card, 11025);
    const size_t stop = size_t((0.5 + (m.headerMs() + 100 * m.periodMs) / 1000.0) * 11025);
    std::fill(a.begin() + long(stop), a.end(), 0.0f);
    a.resize(a.size() + size_t(40 * 11025), 0.0f); // the rest of the picture's air time and more
    Receiver rx(11025);
    const Run r = feed(rx, a);
    QCOMPARE(r.ends, 1);
    QCOMPARE(r.pictures.front().lines, 100);
}

void WeakTest::picturesCutShort()
{
    // A recording or a sender that stops before the picture's end, followed by silence, by
    // the same noise as before, by noise that a receiver's gain control brings up to the
    // signal's level, or by nothing (the file ends; the picture is stopped there): only the
    // periods whose signal came whole count and are drawn, the rest is left black, and the
    // rows kept are drawn as the whole signal draws them. In noise the period the signal
    // stopped in may read as noise before its end: one period fewer is allowed there. A
    // picture that came whole keeps every line, whatever follows it, and one that stopped a few
    // milliseconds before a period's end does not count that period (it drew the colour that
    // did not come; clean, 2 ms short was counted).
    const RgbImage big = loadPicture(pictures() + "testcard_640x496.png");
    enum After { Silence, Noise, RaisedNoise, FileEnd };
    struct Case {
        int mode;
        double sent, snr; // sent: the share of the picture's time sent
        After after;
        double clock = 1.0;
        double shortMs = 0; // the signal stops this many ms before the end of the period it stops in
    };
    unsigned seed = 300;
    for (const Case c : {Case{3, 0.96, 99, FileEnd}, Case{3, 0.5, 10, Noise}, Case{3, 0.9, 0, RaisedNoise},
                         Case{15, 0.95, 99, Silence}, Case{15, 0.7, 0, Noise, 1.003}, Case{9, 0.97, 20, RaisedNoise},
                         Case{9, 0.4, 0, Silence, 0.997}, Case{6, 0.99, 10, Noise}, Case{6, 0.6, 3, FileEnd},
                         Case{3, 1.0, 0, RaisedNoise, 1.003}, Case{9, 1.0, 0, Noise, 0.997}, Case{3, 0.4, 99, Silence, 1.0, 10},
                         Case{3, 0.62, 20, FileEnd, 1.0, 8}, Case{9, 0.5, 99, Silence, 1.0, 12},
                         Case{3, 0.3, 99, Silence, 1.0, 3}, Case{15, 0.45, 99, Silence, 1.003, 2}}) {
        const ModeInfo &m = modeInfo(c.mode);
        const RgbImage src = scaled(big, m.width, m.height);
        const std::vector<float> tx = transmission(c.mode, src, 11025, false, c.clock);
        std::vector<float> noise(tx.size() + 5 * 11025, 0.0f);
        if (c.snr < 99) addNoise(noise, 11025, c.snr, ++seed);
        // where the signal stops, and the periods whose content was sent whole before it
        double stopMs = m.headerMs() + c.sent * m.pictureMs();
        if (c.shortMs > 0) stopMs = m.headerMs() + std::ceil(c.sent * m.periods) * m.periodMs - c.shortMs;
        const size_t stop = std::min(tx.size(), size_t((0.5 + stopMs * c.clock / 1000) * 11025));
        double endMs = 0;
        for (const auto &lay : m.layouts)
            for (const Segment &seg : lay) endMs = std::max(endMs, seg.startMs + seg.lengthMs);
        int whole = 0;
        while (whole < m.periods && m.syncStartMs(whole) + endMs <= stopMs + 0.5) ++whole;
        const int sentLines = whole * m.linesPerPeriod;
        // the whole signal and the one cut short, in the same noise
        std::vector<float> full = noise, cut = noise;
        for (size_t i = 0; i < tx.size(); ++i) full[i] += tx[i];
        for (size_t i = 0; i < stop; ++i) cut[i] += tx[i];
        double before = 0, after = 0;
        for (size_t i = 0; i < cut.size(); ++i) (i < stop ? before : after) += double(cut[i]) * cut[i];
        if (c.after == Silence) std::fill(cut.begin() + long(stop), cut.end(), 0.0f);
        if (c.after == FileEnd) cut.resize(stop);
        if (c.after == RaisedNoise)
            for (size_t i = stop; i < cut.size(); ++i) cut[i] *= float(std::sqrt(before / double(stop) / (after / double(cut.size() - stop))));
        const QString what = QString("%1, %2 of it sent, %3 dB, %4").arg(m.name).arg(c.sent).arg(c.snr).arg(int(c.after));
        Receiver rxFull(11025), rxCut(11025);
        const Run rf = feed(rxFull, full);
        Run rc = feed(rxCut, cut);
        if (rxCut.receiving()) {
            rxCut.stopScan();
            if (rxCut.takeEvents() & RxEnded) rc.pictures.push_back(rxCut.lastFinished());
        }
        QVERIFY2(rf.pictures.size() == 1 && rc.pictures.size() == 1, qPrintable(what));
        const int lines = rc.pictures.front().lines;
        QVERIFY2(lines <= sentLines && lines >= sentLines - (c.snr <= 3 ? m.linesPerPeriod : 0),
                 qPrintable(what + QString(": %1 lines, %2 sent whole").arg(lines).arg(sentLines)));
        const RgbImage &got = rc.pictures.front().picture;
        long lit = 0;
        for (int y = lines; y < got.height; ++y)
            for (int x = 0; x < got.width; ++x) lit += got.pixel(x, y)[0] | got.pixel(x, y)[1] | got.pixel(x, y)[2];
        QVERIFY2(lit == 0, qPrintable(what + ": rows drawn past the lines received"));
        // The rows kept are drawn as the whole signal draws them, but for the last ones before
        // the stop (filtered across what the whole signal has after them) and a decision taken
        // on fewer lines: the colour range (Robot 36's card cut at half at 10 dB tips to full
        // range, 1.4 dB less; over 260 cut pictures the rows kept move by -0.4 .. +0.5 dB).
        const int same = std::min(lines, sentLines) - 10;
        if (same < 16) continue;
        const RgbImage ref = rows(scaled(src, got.width, got.height), 0, same);
        const double kept = alignedPsnr(rows(got, 0, same), ref);
        const double fromWhole = alignedPsnr(rows(rf.pictures.front().picture, 0, same), ref);
        QVERIFY2(kept > fromWhole - 2,
                 qPrintable(what + QString(": rows kept %1 dB, the whole signal's %2").arg(kept).arg(fromWhole)));
    }
}

void WeakTest::picturesBelowZeroDb()
{
    // Below 0 dB a sync's edge, scored on the decision band's frequency, reads as often in noise
    // as on the pulse: false syncs tilted the line (PD120 at -3 dB 2330 ppm, PD90 at -4 dB
    // 1322), the grid lost the train and the picture ended after 14 to 190 lines, drawn three
    // rows low. Another sender's test card at its own size, at 11025 and 22050 Hz: each is
    // drawn whole, straight and in place (the PD pictures came out at 3.8 to 5.6 dB, now at
    // 11.4 to 13.4; the others held before as now). Martin 1 at -6 dB, its clock true: a pair
    // of false syncs early on once leaned the grid, and the syncs then found about it held it
    // there (1160 to 7600 ppm, three rows off, 5.5 to 6.6 dB where 12 is drawn straight).
    struct Case {
        int mode;
        double snr, rate;
        unsigned seed;
    };
    for (const Case c : {Case{16, -3, 11025, 600}, Case{16, -3, 11025, 602}, Case{16, -4, 22050, 602},
                         Case{15, -4, 11025, 601}, Case{15, -4, 22050, 602}, Case{6, -4, 11025, 601},
                         Case{3, -4, 22050, 602}, Case{9, -4, 22050, 603}, Case{9, -6, 11025, 604},
                         Case{9, -6, 11025, 614}, Case{9, -6, 22050, 602}}) {
        const ModeInfo &m = modeInfo(c.mode);
        const RgbImage src = loadPicture(pictures() + QString("testcard_%1x%2.png").arg(m.width).arg(m.height));
        auto a = fullRangeTransmission(c.mode, src, c.rate, outsideSender(m));
        a.resize(a.size() + size_t(c.rate), 0.0f);
        addNoise(a, c.rate, c.snr, c.seed);
        Receiver rx(c.rate);
        const Run r = feed(rx, a, 4096);
        const QString what = QString("%1 at %2 dB, %3 Hz, seed %4").arg(m.name).arg(c.snr).arg(c.rate).arg(c.seed);
        QVERIFY2(r.ends == 1, qPrintable(what));
        const Receiver::Finished &f = r.pictures.front();
        // in place: no shift by a row or more fits it better
        const auto [best, dy] = alignment(f.picture, src);
        QVERIFY2(f.mode == c.mode && f.lines == m.exposedHeight && dy == 0 && best >= 10 && std::fabs(f.slantPpm) < 300,
                 qPrintable(what + QString(": %1 lines of %2, %3 rows off, %4 dB, slant %5 ppm")
                                       .arg(f.lines).arg(m.exposedHeight).arg(dy).arg(best).arg(f.slantPpm)));
    }
}

void WeakTest::recordingsClockOffBelowZeroDb()
{
    // Another sender's test card, its clock 0.5 % off, below 0 dB: the first syncs found a few
    // ms off the table's period each line, but none yet far enough apart for their slope to be
    // believed, the grid stayed at the table's period and lost the train within a dozen lines
    // (drawn leaning or rows off at 6.2 to 8.2 dB, slant under 300 ppm). Each is drawn whole,
    // in place and straight.
    struct Case {
        int mode;
        double clock, snr;
        unsigned seed;
    };
    for (const Case c : {Case{9, 1.005, -3, 723}, Case{15, 0.995, -3, 720}, Case{16, 1.005, -5, 720}, Case{9, 0.995, -5, 724}}) {
        const ModeInfo &m = modeInfo(c.mode);
        const RgbImage src = loadPicture(pictures() + QString("testcard_%1x%2.png").arg(m.width).arg(m.height));
        SenderStyle style = outsideSender(m);
        style.clock = c.clock;
        auto a = fullRangeTransmission(c.mode, src, 11025, style);
        a.resize(a.size() + 11025, 0.0f);
        addNoise(a, 11025, c.snr, c.seed);
        Receiver rx(11025);
        const Run r = feed(rx, a, 4096);
        const QString what = QString("%1, clock %2, %3 dB, seed %4").arg(m.name).arg(c.clock).arg(c.snr).arg(c.seed);
        QVERIFY2(r.ends == 1, qPrintable(what));
        const Receiver::Finished &f = r.pictures.front();
        const auto [best, dy] = alignment(f.picture, src);
        QVERIFY2(f.lines == m.exposedHeight && dy == 0 && best >= 10 && std::fabs(f.slantPpm - (c.clock - 1) * 1e6) < 300,
                 qPrintable(what + QString(": %1 lines, %2 rows off, %3 dB, slant %4 ppm").arg(f.lines).arg(dy).arg(best).arg(f.slantPpm)));
    }
}

void WeakTest::doubtfulWeakHeaders()
{
    // A header below 0 dB whose start bit a 20 ms crash took out is held until its first line
    // syncs are found; each of them had to come up to the mark, which a true pulse at -3 dB
    // misses now and then, and these pictures were lost. The same header followed by noise
    // alone still gives none.
    const RgbImage big = loadPicture(pictures() + "photo_640x496.png");
    for (const auto &[mode, snr, seed] : {std::tuple{6, -4.0, 703u}, std::tuple{6, -4.0, 704u}, std::tuple{3, -3.0, 706u},
                                          std::tuple{3, -4.0, 705u}}) {
        const ModeInfo &m = modeInfo(mode);
        const RgbImage src = scaled(big, m.width, m.height);
        const QString what = QString("%1 at %2 dB, seed %3").arg(m.name).arg(snr).arg(seed);
        for (bool picture : {true, false}) {
            auto a = transmission(mode, src, 11025);
            if (!picture) std::fill(a.begin() + long((0.5 + m.headerMs() / 1000) * 11025), a.end(), 0.0f);
            addNoise(a, 11025, snr, seed);
            std::mt19937 gen(seed);
            addBurst(a, 11025, size_t((0.5 + 0.615) * 11025), 20, 3.0, gen); // over the start bit
            Receiver rx(11025);
            const Run r = feed(rx, a, 4096);
            const int lines = r.ends > 0 ? r.pictures.front().lines : 0;
            if (picture)
                QVERIFY2(r.ends == 1 && lines == m.exposedHeight,
                         qPrintable(what + QString(": %1 pictures, %2 lines").arg(r.ends).arg(lines)));
            else
                QVERIFY2(lines == 0, qPrintable(what + QString(", header alone: %1 lines").arg(lines)));
        }
    }
}

void WeakTest::weakestHeadersAndHiddenSyncs()
{
    // At -5 and -6 dB (3 kHz) the leader reads too little of its tone for a header to be taken
    // on its own, and none was found; such a header now holds once its line train is found
    // where it puts it. At -4 dB Martin 1's 4.9 ms syncs are hidden by noise for seconds at a
    // time, and its pictures ended there (after 15 lines, or with none). Another sender's
    // pictures, at 11025 and 22050 Hz: each found in its mode, whole, in place.
    struct Case {
        int mode;
        double snr, rate;
        unsigned seed;
        bool photo;
        double floor;
        bool forced = false;
    };
    const RgbImage photo = loadPicture(pictures() + "photo_640x496.png");
    // Decoded with the mode forced (`--mode`: from the recording's first line), the same header
    // places the picture: forced, none was drawn at -5 and -6 dB.
    for (const Case c : {Case{9, -4, 11025, 805, false, 10}, Case{9, -4, 11025, 814, true, 10}, Case{9, -6, 11025, 811, false, 7},
                         Case{3, -6, 22050, 812, false, 7}, Case{15, -6, 11025, 833, false, 7}, Case{6, -6, 11025, 831, false, 7},
                         Case{15, -5, 11025, 835, true, 7}, Case{16, -6, 11025, 816, false, 7}, Case{9, -6, 11025, 841, true, 7, true},
                         Case{6, -5, 11025, 842, false, 7, true}}) {
        const ModeInfo &m = modeInfo(c.mode);
        const RgbImage src = c.photo ? scaled(photo, m.width, m.height)
                                     : loadPicture(pictures() + QString("testcard_%1x%2.png").arg(m.width).arg(m.height));
        auto a = fullRangeTransmission(c.mode, src, c.rate, outsideSender(m));
        a.resize(a.size() + size_t(c.rate), 0.0f);
        addNoise(a, c.rate, c.snr, c.seed);
        const bool forced = c.forced;
        Receiver rx(c.rate);
        if (forced) {
            RxOptions o;
            o.autoRestart = false;
            rx.setOptions(o);
            rx.startScan(c.mode, Receiver::ForcedStart::FirstLine);
        }
        Run r = feed(rx, a, 4096);
        if (forced && rx.receiving()) {
            rx.stopScan();
            if (rx.takeEvents() & RxEnded) r.pictures.push_back(rx.lastFinished()), ++r.ends;
        }
        const QString what = QString("%1 at %2 dB, %3 Hz, seed %4%5").arg(m.name).arg(c.snr).arg(c.rate).arg(c.seed).arg(forced ? ", forced" : "");
        QVERIFY2(r.ends == 1, qPrintable(what + QString(": %1 pictures").arg(r.ends)));
        const Receiver::Finished &f = r.pictures.front();
        // in place: no shift by a row or more fits it better
        const auto [best, dy] = alignment(f.picture, src);
        QVERIFY2(f.mode == c.mode && f.lines == m.exposedHeight && std::abs(dy) <= (c.snr < -4 ? 1 : 0) && best >= c.floor,
                 qPrintable(what + QString(": %1 lines of %2, %3 rows off, %4 dB").arg(f.lines).arg(m.exposedHeight).arg(dy).arg(best)));
    }
    // A recording that starts just before its first line, with no header, decoded with its mode
    // forced: below 0 dB the syncs' edges were lost in noise, and the start was found late
    // (Robot 36 at -6 dB some 10 periods into the picture) or not at all; their tone, folded
    // over the periods, finds it. Forced on noise alone, there is still no picture.
    for (const auto &[mode, snr, seed, photo] : {std::tuple{3, -6.0, 851u, false}, std::tuple{3, -6.0, 852u, true}}) {
        const ModeInfo &m = modeInfo(mode);
        const RgbImage src = photo ? scaled(loadPicture(pictures() + "photo_640x496.png"), m.width, m.height)
                                   : loadPicture(pictures() + QString("testcard_%1x%2.png").arg(m.width).arg(m.height));
        const auto whole = fullRangeTransmission(mode, src, 11025, outsideSender(m));
        const size_t firstLine = size_t((0.5 + m.headerMs() / 1000) * 11025);
        for (bool signal : {true, false}) {
            std::vector<float> a(whole.begin() + long(firstLine - size_t(0.4 * 11025)), whole.end());
            if (!signal) std::fill(a.begin(), a.end(), 0.0f);
            addNoise(a, 11025, snr, seed);
            Receiver rx(11025);
            RxOptions o;
            o.autoRestart = false;
            rx.setOptions(o);
            rx.startScan(mode, Receiver::ForcedStart::FirstLine);
            Run r = feed(rx, a, 4096);
            if (rx.receiving()) {
                rx.stopScan();
                if (rx.takeEvents() & RxEnded) r.pictures.push_back(rx.lastFinished()), ++r.ends;
            }
            const QString what = QString("%1 at %2 dB, forced with no header, seed %3").arg(m.name).arg(snr).arg(seed);
            const int lines = r.ends > 0 && r.pictures.back().lineStructure ? r.pictures.back().lines : 0;
            if (!signal) {
                QVERIFY2(lines == 0, qPrintable(what + QString(", noise alone: %1 lines").arg(lines)));
                continue;
            }
            QVERIFY2(lines == m.exposedHeight, qPrintable(what + QString(": %1 lines").arg(lines)));
            // in place: no shift by a row or more fits it better
            const auto [best, dy] = alignment(r.pictures.back().picture, src);
            QVERIFY2(std::abs(dy) <= 1 && best >= 7, qPrintable(what + QString(": %1 rows off, %2 dB").arg(dy).arg(best)));
        }
    }
    // Such a header followed by noise alone, or (at -7 dB, where the header only ever reads as
    // weak) by a steady tone at the sync's frequency, which reads as a pulse wherever it is
    // looked at, gives no picture. (PD90 2049 and 2129: weak headers whose noise read as their
    // line train over 4 s. From -5 to -3 dB: headers read as clean, whose pictures of noise ran
    // to their end, or for 20 to 200 lines in Scottie 1. From -1.5 dB up, headers read clearly:
    // pictures of noise drawn to their end.)
    for (const auto &[mode, snr, seed, tone] :
         {std::tuple{9, -6.0, 821u, false}, std::tuple{3, -6.0, 822u, false}, std::tuple{9, -7.0, 823u, true},
          std::tuple{15, -7.0, 824u, true}, std::tuple{15, -6.0, 2049u, false}, std::tuple{15, -6.0, 2129u, false},
          std::tuple{9, -3.0, 861u, false}, std::tuple{6, -4.0, 862u, false}, std::tuple{3, -5.0, 863u, false},
          std::tuple{16, -3.0, 864u, false}, std::tuple{9, 30.0, 871u, false}, std::tuple{6, 10.0, 872u, false},
          std::tuple{3, 3.0, 873u, false}, std::tuple{16, -1.5, 874u, false}}) {
        const ModeInfo &m = modeInfo(mode);
        const RgbImage src = loadPicture(pictures() + QString("testcard_%1x%2.png").arg(m.width).arg(m.height));
        auto a = fullRangeTransmission(mode, src, 11025, outsideSender(m));
        const size_t end = size_t((0.5 + m.headerMs() / 1000) * 11025);
        for (size_t i = end; i < a.size(); ++i)
            a[i] = tone ? float(0.5 * std::sin(kTwoPiTest * m.syncHz * double(i) / 11025)) : 0.0f;
        // (a header read clearly: the noise after it is told from a picture by the leader, and
        // the picture of it ends within 20 s)
        const bool clear = snr > -2;
        if (clear) a.resize(end + 20 * 11025);
        addNoise(a, 11025, snr, seed);
        Receiver rx(11025);
        const Run r = feed(rx, a, 4096);
        const int lines = r.ends > 0 ? r.pictures.front().lines : 0;
        QVERIFY2(lines == 0 && !(clear && rx.receiving()),
                 qPrintable(QString("%1 header at %2 dB, then %3: %4 lines%5").arg(m.name).arg(snr)
                                .arg(tone ? "a steady sync tone" : "noise").arg(lines)
                                .arg(rx.receiving() ? ", still receiving" : "")));
    }
}

void WeakTest::weakHeadersFoundAndPlaced()
{
    // At -6 dB a header's 30 ms tones, read by the decision band's frequency over each, swung
    // far enough that a start bit or a data bit failed its check (a third of the headers were
    // not found), and the start bit's edge, read on a step between 6 ms boxes, landed up to 6 ms
    // off, and the picture with it. Another sender's photo at 22050 Hz, twelve noise draws per
    // mode: the picture starts in its mode within 1.5 ms of where the clean signal starts it
    // for at least nine of them (the old reading: 2 to 4).
    const RgbImage photo = loadPicture(pictures() + "photo_640x496.png");
    const double rate = 22050;
    for (int mode : {9, 15}) {
        const ModeInfo &m = modeInfo(mode);
        auto clean = fullRangeTransmission(mode, scaled(photo, m.width, m.height), rate, outsideSender(m));
        // (the header and the seconds its line train is confirmed over)
        clean.resize(size_t((0.5 + m.headerMs() / 1000 + 14) * rate));
        Receiver ref(rate);
        QVERIFY(feed(ref, clean, 4096).starts == 1);
        int placed = 0;
        QString misses;
        for (unsigned seed = 3000; seed < 3012; ++seed) {
            auto a = clean;
            addNoise(a, rate, -6, seed);
            Receiver rx(rate);
            const Run r = feed(rx, a, 4096);
            const double offMs = 1000 * (rx.pictureStartSeconds() - ref.pictureStartSeconds());
            if (r.starts == 1 && rx.mode() == mode && std::fabs(offMs) <= 1.5) ++placed;
            else misses += r.starts ? QString(" %1: %2 ms").arg(seed).arg(offMs, 0, 'f', 1) : QString(" %1: none").arg(seed);
        }
        QVERIFY2(placed >= 9, qPrintable(QString("%1: %2 of 12 found and placed;%3").arg(m.name).arg(placed).arg(misses)));
    }
}

void WeakTest::forcedStartsAtItsHeader()
{
    // A recording that holds its header, decoded with its mode forced (`--mode`: from its first
    // line), at -5 and -6 dB: Robot 36's syncs, folded over the periods, took a sync-like bit
    // of the header's code for the first line's sync (the picture a period or four early, a
    // row or more low), and by the time the header had been read the forced picture ran, in
    // which a weak header went unheard. Another sender's card and photo, sixteen noise draws
    // each: the picture starts within 3 ms of where the clean signal starts it for at least 31
    // of the 32 (the old reading: 30).
    const ModeInfo &m = modeInfo(3);
    int placed = 0;
    QString misses;
    for (bool photo : {false, true}) {
        const RgbImage src = photo ? scaled(loadPicture(pictures() + "photo_640x496.png"), m.width, m.height)
                                   : loadPicture(pictures() + QString("testcard_%1x%2.png").arg(m.width).arg(m.height));
        // (the recording started a second before the sender's half second of silence)
        auto clean = fullRangeTransmission(3, src, 11025, outsideSender(m));
        clean.insert(clean.begin(), size_t(11025), 0.0f);
        Receiver ref(11025);
        QVERIFY(feed(ref, clean, 4096).starts == 1);
        for (unsigned seed = 4100; seed < 4116; ++seed) {
            auto a = clean;
            addNoise(a, 11025, seed % 2 ? -6 : -5, seed);
            Receiver rx(11025);
            RxOptions o;
            o.autoRestart = false;
            rx.setOptions(o);
            rx.startScan(3, Receiver::ForcedStart::FirstLine);
            const Run r = feed(rx, a, 4096);
            const double offMs = 1000 * (rx.pictureStartSeconds() - ref.pictureStartSeconds());
            if (r.starts >= 1 && std::fabs(offMs) <= 3) ++placed;
            else misses += QString(" %1 %2: %3 ms").arg(photo ? "photo" : "card").arg(seed).arg(offMs, 0, 'f', 1);
        }
    }
    QVERIFY2(placed >= 31, qPrintable(QString("%1 of 32 placed;%2").arg(placed).arg(misses)));
}

QTEST_MAIN(WeakTest)
#include "tst_weak.moc"
