// Receiver benchmark: picture fidelity on other encoders' files and in every mode, weak
// signals, false starts, clock error, speed (in process, and vareror-wav's whole process), and
// how long the engine's job calls take. Prints a table; not run by ctest.
// Usage: decode_bench [--quick] [--only SECTION] [--modes N,N,...] [--seeds A-B] [--snrs S,S,...]
//   --quick: fewer modes, 1 minute of noise/silence and fewer runs; --only: one of files, modes,
//   rates, noise, spread, conditions, echoes (both echo tables), multipath (the second alone), overdrive, crashes, clicks, forced, headless, carriers
//   (both carrier tables), band (the second alone), smoothing, drift, hum, phases, losses, false,
//   slant, speed, process, jobs, memory, weak; --modes: restrict the mode, noise, spread, conditions,
//   echoes, overdrive, carrier and hum tables to these modes (the noise table takes any mode); --seeds: the noise
//   seeds of the noise, spread, conditions, echoes and hum tables (1-3 by default, the spread
//   1-10; others hold out the figures a change was tuned on); --snrs: only these SNRs of the
//   noise and spread tables (the spread's: 3 dB), and with slant the clock-off table below 0 dB at
//   these SNRs (which it otherwise leaves out); --card, --photo, --other: only these of the
//   noise tables, our test card's, the photo's and another sender's card's (all when none is
//   given); --noise-smoothing: every table with noise smoothing on; --save DIR: keep the first noisy decode of each case as a PNG there (the echoes'
//   clean decodes too; the weak table's draws not whole and in place); --detail: the weak table's draws each on a line of their own.
#include "encoder.h"
#include "modes.h"
#include "png_bytes.h"
#include "receiver.h"
#include "sound_file.h"
#include "signal_tools.h"
#include "vareror.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace vareror::core;
using namespace vareror::rxtest;
using Clock = std::chrono::steady_clock;

namespace {

// --noise-smoothing: every table decoded with noise smoothing on
bool smoothingEverywhere = false;

RgbImage testPicture(const char *name) { return loadPicture(QString(TEST_SIGNALS_DIR "/pictures/") + name); }

void savePicture(const RgbImage &p, const std::string &path)
{
    QImage img(p.width, p.height, QImage::Format_RGB888);
    for (int y = 0; y < p.height; ++y) std::memcpy(img.scanLine(y), p.pixel(0, y), size_t(p.width) * 3);
    img.save(QString::fromStdString(path));
}

struct Result {
    bool found = false;
    int mode = -1, lines = 0;
    RgbImage pic;
    double seconds = 0; // processing time
    double slant = 0;
    double start = 0; // input time of the picture's first period (s)
};

// The picture the receiver has just ended, as the first found.
void takeFinished(Result &r, const Receiver &rx)
{
    r.found = true;
    r.mode = rx.lastFinished().mode;
    r.lines = rx.lastFinished().lines;
    r.pic = rx.lastFinished().picture;
    r.slant = rx.lastFinished().slantPpm;
    r.start = rx.lastFinished().startSeconds;
}

// atEnd: the picture drawn only once it has ended, as vareror-wav decodes a file
// lms, notchHz: the LMS mode (0 off, 1 noise smoothing, 2 and 3 the auto-notch fast and slow) and
// the fixed notch (0 off)
Result decode(const std::vector<float> &a, double rate, const RxOptions &o = RxOptions(), size_t chunk = 4096,
              bool atEnd = false, int lms = 0, double notchHz = 0)
{
    Receiver rx(rate);
    RxOptions opts = o;
    opts.lmsSmoothing = opts.lmsSmoothing || smoothingEverywhere;
    rx.setOptions(opts);
    rx.setLms(lms);
    rx.setNotch(notchHz);
    rx.setDrawWhileArriving(!atEnd);
    Result r;
    const auto t0 = Clock::now();
    for (size_t p = 0; p < a.size(); p += chunk) {
        rx.process(a.data() + p, std::min(chunk, a.size() - p));
        const unsigned e = rx.takeEvents();
        if ((e & RxEnded) && !r.found) {
            takeFinished(r, rx);
        }
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
}

// A decode's aligned PSNR against `src` (scaled to it), or 0 unless it found a picture in mode m.
double psnrIn(const Result &r, int m, const RgbImage &src)
{
    return r.found && r.mode == m ? alignedPsnr(r.pic, scaled(src, r.pic.width, r.pic.height)) : 0.0;
}

std::vector<float> transmission(int mode, const RgbImage &pic, double rate, double clock = 1.0)
{
    TxRequest rq;
    rq.mode = mode;
    rq.picture = pic;
    rq.sampleRate = rate;
    rq.clockFactor = clock;
    std::vector<float> a(size_t(0.5 * rate), 0.0f);
    const auto tx = encodeAll(rq);
    a.insert(a.end(), tx.begin(), tx.end());
    a.resize(a.size() + size_t(rate * 1.5), 0.0f);
    return a;
}

// A steady carrier at `hz`, a little weaker than the signal.
void addCarrier(std::vector<float> &a, double hz)
{
    double ph = 0;
    for (auto &x : a) {
        ph += 2 * M_PI * hz / 11025;
        x += float(0.35 * std::sin(ph));
    }
}

RgbImage sourceFor(const RgbImage &big, const ModeInfo &m)
{
    return scaled(big, m.width, m.height);
}

// White noise drawn unlike addNoise's: another generator, each sample the sum of twelve even
// draws (near enough Gaussian), at the same SNR in a 3 kHz band.
void addOtherNoise(std::vector<float> &a, double rate, double snrDb, unsigned seed)
{
    std::ranlux24 gen(seed * 7919u + 17u);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    const double sigma = std::sqrt(0.125 / std::pow(10.0, snrDb / 10.0) * (rate / 2) / 3000.0);
    for (auto &x : a) {
        double v = 0;
        for (int i = 0; i < 12; ++i) v += u(gen);
        x += float(sigma * v);
    }
}

// A picture as a sender sends it (at 11025 Hz): through our encoder, or as another sender does.
// Another sender's test card is drawn and encoded unlike ours: the outside test card at the
// mode's own size (its finest bursts, 2 pixels, come through whole, where ours, scaled down
// from 640 pixels, has them grey), sent in the outside encoder A's ways (outsideSender:
// full-range levels, the tone stepped at the samples, Scottie's scans 1.5 ms short and no
// starting sync, a PD line pair's colour the pair's mean).
struct Sent {
    RgbImage picture; // at the mode's native size
    bool other = false;
    std::vector<float> signal(int mode) const
    {
        return other ? fullRangeTransmission(mode, picture, 11025, outsideSender(modeInfo(mode)))
                     : transmission(mode, picture, 11025);
    }
};

Sent otherSendersCard(int mode)
{
    const ModeInfo &mi = modeInfo(mode);
    const QString native = QString(TEST_SIGNALS_DIR "/pictures/testcard_%1x%2.png").arg(mi.width).arg(mi.height);
    return {QFile::exists(native) ? loadPicture(native) : scaled(testPicture("testcard_640x496.png"), mi.width, mi.height), true};
}

// Through a band-pass of `lo` to `hi` Hz (a Hamming-windowed FIR of 10 ms), as from an SSB
// receiver's filter.
std::vector<float> bandPassed(const std::vector<float> &a, double rate, double lo, double hi)
{
    const int half = int(0.005 * rate);
    std::vector<double> h(size_t(2 * half + 1));
    for (int k = -half; k <= half; ++k) {
        auto lp = [&](double f) { return k == 0 ? 2 * f / rate : std::sin(2 * M_PI * f / rate * k) / (M_PI * k); };
        h[size_t(k + half)] = (lp(hi) - lp(lo)) * (0.54 + 0.46 * std::cos(M_PI * k / (half + 1)));
    }
    std::vector<float> out(a.size(), 0.0f);
    for (size_t n = 0; n < a.size(); ++n) {
        double acc = 0;
        for (int k = -half; k <= half; ++k) {
            const long j = long(n) - k;
            if (j >= 0 && j < long(a.size())) acc += h[size_t(k + half)] * a[size_t(j)];
        }
        out[n] = float(acc);
    }
    return out;
}

// Decode speed as a multiple of real time: the best of `runs` decodes of one signal, or 0 when
// its picture does not end within it (drawn at its end, such a picture is never drawn at all).
double timesRealTime(const std::vector<float> &a, double rate, const RxOptions &o = RxOptions(), bool atEnd = false,
                     int runs = 3)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const Result r = decode(a, rate, o, 4096, atEnd);
        if (!r.found) return 0;
        best = std::min(best, r.seconds);
    }
    return double(a.size()) / rate / best;
}

void writeWav(const std::string &path, const std::vector<float> &a, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) missingData(QString::fromStdString(path));
    sf_writef_float(f, a.data(), sf_count_t(a.size()));
    sf_close(f);
}

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Runs a program with its output thrown away; true when it exits with 0.
bool runQuietly(const char *program, const std::vector<std::string> &args)
{
    std::vector<char *> argv{const_cast<char *>(program)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, program, &io, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&io);
    int status = 0;
    return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The machine's load (its 1, 5 and 15 minute averages), which the timings follow.
std::string loadAverage()
{
    std::string s;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        char b[64] = {};
        if (std::fgets(b, sizeof b, f)) s = b;
        std::fclose(f);
    }
    const size_t third = s.find(' ', s.find(' ', s.find(' ') + 1) + 1);
    return third == std::string::npos ? "unknown" : s.substr(0, third);
}

// The engine library as the program drives it: a WAV file as input on the virtual clock, one
// mmsDoJob per 200 ms of audio, until the picture ends. With `resyncAt` > 0, mmsReSync is
// called before that job and mmsCorrectSlant once the picture has ended, and the run goes on
// for 100 jobs after that. With `tuneWord` other than 0 the three displays are bound at the
// program's sizes and drawn in that display type.
//
// On the virtual clock the job waits until the receiver's thread has taken in its 200 ms of
// audio, so a job also measures how long the worker needs for it. A loaded machine puts in
// pauses of its own (the two threads are descheduled): every run is done `runs` times and each
// job's and call's time is the best of its runs, which leaves what the engine itself costs;
// the longest time as measured, pauses included, is given beside it.
struct JobRun {
    std::vector<double> job;   // ms, by job number
    std::vector<char> afterCall; // the job is one of the 100 after mmsReSync / mmsCorrectSlant
    std::vector<double> call;  // ms, mmsReSync then mmsCorrectSlant
    bool ended = false;
};

JobRun engineRun(const std::string &wav, int rate, int resyncAt, int32_t tuneWord)
{
    JobRun t;
    vrrSetOption("input", ("wav:" + wav).c_str());
    vrrSetOption("output", "none");
    vrrSetOption("rate", std::to_string(rate).c_str());
    vrrSetOption("jobms", "200");
    vrrSetOption("ptt", "none");
    mmsCreate(nullptr, 0);
    const int rxDib = mmsCreateDIB(800, 616), txDib = mmsCreateDIB(800, 616);
    mmsSetBitmap(rxDib, 0, txDib);
    int displays[3] = {0, 0, 0};
    if (tuneWord != 0) {
        displays[0] = mmsCreateDIB(205, 48);
        displays[1] = mmsCreateDIB(205, 48);
        displays[2] = mmsCreateDIB(205, 64);
        mmsSetTuneBitmap(displays[0], displays[1], displays[2]);
        mmsSetTuneControl(tuneWord);
    }
    mmsStart();
    int sinceCall = -1; // jobs since the last mmsReSync / mmsCorrectSlant
    auto call = [&](int32_t (*f)()) {
        const auto c0 = Clock::now();
        f();
        t.call.push_back(msSince(c0));
        sinceCall = 0;
    };
    for (int i = 0; i < 20000; ++i) {
        if (resyncAt > 0 && i == resyncAt) call(mmsReSync);
        const auto t0 = Clock::now();
        const int w = mmsDoJob(1);
        t.job.push_back(msSince(t0));
        t.afterCall.push_back(sinceCall >= 0 && sinceCall < 100);
        if (sinceCall >= 0) ++sinceCall;
        if (w == VRR_STATUS_ENDED && !t.ended) {
            t.ended = true;
            if (resyncAt <= 0) break;
            call(mmsCorrectSlant);
        }
        if (t.ended && sinceCall >= 100) break;
    }
    mmsDelete();
    for (int dib : {rxDib, txDib, displays[0], displays[1], displays[2]})
        mmsDeleteDIB(dib);
    return t;
}

struct JobTimes {
    double longestJob = 0, meanJob = 0, longestCall = 0, longestJobAfterCall = 0;
    double longestMeasured = 0; // any job or call, as measured
    bool ended = false;
};

JobTimes engineJobs(const std::string &wav, int rate, int resyncAt, int32_t tuneWord = 0, int runs = 3)
{
    JobRun best;
    JobTimes t;
    for (int r = 0; r < runs; ++r) {
        JobRun run = engineRun(wav, rate, resyncAt, tuneWord);
        for (double ms : run.job) t.longestMeasured = std::max(t.longestMeasured, ms);
        for (double ms : run.call) t.longestMeasured = std::max(t.longestMeasured, ms);
        if (r == 0) {
            best = std::move(run);
            continue;
        }
        // runs may differ by a job where the worker's redraw slices fall
        const size_t n = std::min(best.job.size(), run.job.size());
        best.job.resize(n);
        best.afterCall.resize(n);
        for (size_t i = 0; i < n; ++i) best.job[i] = std::min(best.job[i], run.job[i]);
        for (size_t i = 0; i < std::min(best.call.size(), run.call.size()); ++i)
            best.call[i] = std::min(best.call[i], run.call[i]);
        best.ended = best.ended && run.ended;
    }
    double sum = 0;
    int jobs = 0;
    for (size_t i = 0; i < best.job.size(); ++i) {
        if (best.afterCall[i]) {
            t.longestJobAfterCall = std::max(t.longestJobAfterCall, best.job[i]);
        } else {
            t.longestJob = std::max(t.longestJob, best.job[i]);
            sum += best.job[i];
            ++jobs;
        }
    }
    for (double ms : best.call) t.longestCall = std::max(t.longestCall, ms);
    t.meanJob = jobs ? sum / jobs : 0;
    t.ended = best.ended;
    return t;
}

// The options every section reads, and each section of the table as a function of its own.
// A recording decoded at 11025 Hz with mode m forced from its first line and no restart on a
// header, the picture drawn once it has ended; three seconds of silence let it end.
Result decodeForced(const std::vector<float> &a, int m, RxOptions o)
{
    o.autoRestart = false;
    Receiver rx(11025);
    rx.setOptions(o);
    rx.setDrawWhileArriving(false);
    rx.startScan(m, Receiver::ForcedStart::FirstLine);
    Result r;
    const std::vector<float> silence(4096, 0.0f);
    for (size_t p = 0; p < a.size() + 3 * 11025; p += 4096) {
        if (p < a.size()) rx.process(a.data() + p, std::min<size_t>(4096, a.size() - p));
        else rx.process(silence.data(), silence.size());
        if ((rx.takeEvents() & RxEnded) && !r.found && rx.lastFinished().lines > 0) {
            r.found = true;
            r.mode = rx.lastFinished().mode;
            r.lines = rx.lastFinished().lines;
            r.pic = rx.lastFinished().picture;
        }
    }
    return r;
}

struct Bench {
    bool quick = false;
    bool tables[3] = {false, false, false}; // noise tables named: test card, photo, another sender's card
    std::string saveDir;
    bool detail = false; // the weak table: each draw on a line of its own
    std::vector<int> pick;
    std::vector<double> snrPick;
    unsigned seed0 = 1, seed1 = 3;
    bool seedsGiven = false;
    int seedCount = 3;
    RgbImage card, photo;
    // the lowest of ours on the outside files (fidelityOnFiles), which everyMode checks against
    double ourCardMin = 1e9, ourPhotoMin = 1e9;

    bool picked(int m) const { return pick.empty() || std::find(pick.begin(), pick.end(), m) != pick.end(); }
    void parse(int argc, char **argv, std::string &only);
    void fidelityOnFiles();
    void everyMode();
    void otherRates();
    void noiseTables();
    void spreadOverSeeds();
    void conditionsOfTheAir();
    void echoes();
    void echoesWide();
    void overdrivenInput();
    void staticCrashes();
    void leaderClicks();
    void forcedModes();
    void weakSignals();
    void headlessInNoise();
    void steadyCarriers();
    void carriersAcrossTheBand();
    void noiseSmoothing();
    void drift();
    void mainsHum();
    void carrierPhases();
    void picturesLost();
    void falseStarts();
    void headerThenNoise();
    void clockOff();
    void clockOffBelowZero();
    void speed();
    void wholeProcess();
    void memory();
    void jobCalls();
};

namespace {
const char *const usage =
    "usage: decode_bench [--quick] [--only SECTION] [--modes N,N,...] [--seeds A-B] [--snrs S,S,...]\n"
    "                    [--card] [--photo] [--other] [--noise-smoothing] [--save DIR] [--detail]\n"
    "sections: files modes rates noise spread conditions echoes multipath overdrive crashes clicks\n"
    "          forced weak headless carriers band smoothing drift hum phases losses false afterheader\n"
    "          slant speed process memory jobs\n";
const std::string sections[] = {"files", "modes", "rates", "noise", "spread", "conditions", "echoes",
                                "multipath", "overdrive", "crashes", "clicks", "forced", "weak",
                                "headless", "carriers", "band", "smoothing", "drift", "hum",
                                "phases", "losses", "false", "afterheader", "slant", "speed", "process",
                                "memory", "jobs"};
} // namespace

void Bench::parse(int argc, char **argv, std::string &only)
{
    auto numbers = [](const char *c, auto &out) {
        while (*c) {
            char *e = nullptr;
            out.push_back(std::strtod(c, &e));
            if (e == c) break;
            c = *e ? e + 1 : e;
        }
    };
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) quick = true;
        else if (!std::strcmp(argv[i], "--noise-smoothing")) smoothingEverywhere = true;
        else if (!std::strcmp(argv[i], "--card")) tables[0] = true;
        else if (!std::strcmp(argv[i], "--photo")) tables[1] = true;
        else if (!std::strcmp(argv[i], "--other")) tables[2] = true;
        else if (!std::strcmp(argv[i], "--detail")) detail = true;
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else if (!std::strcmp(argv[i], "--save") && i + 1 < argc) saveDir = argv[++i];
        else if (!std::strcmp(argv[i], "--modes") && i + 1 < argc) {
            std::vector<double> v;
            numbers(argv[++i], v);
            for (double m : v) pick.push_back(int(m));
        } else if (!std::strcmp(argv[i], "--snrs") && i + 1 < argc) {
            numbers(argv[++i], snrPick);
        } else if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc) {
            std::vector<double> v;
            numbers(argv[++i], v);
            seedsGiven = !v.empty() && v[0] >= 1;
            if (seedsGiven) seed0 = seed1 = unsigned(v[0]);
            if (v.size() > 1 && v[1] >= v[0]) seed1 = unsigned(v[1]);
        } else {
            // A mistyped option would otherwise run the whole benchmark, an hour of it.
            const bool help = !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h");
            if (!help) std::fprintf(stderr, "decode_bench: unknown argument %s\n", argv[i]);
            std::fprintf(help ? stdout : stderr, "%s", usage);
            std::exit(help ? 0 : 2);
        }
    }
    if (!only.empty() && std::find(std::begin(sections), std::end(sections), only) == std::end(sections)) {
        std::fprintf(stderr, "decode_bench: no section %s\n%s", only.c_str(), usage);
        std::exit(2);
    }
    seedCount = int(seed1 - seed0 + 1);
    card = testPicture("testcard_640x496.png");
    photo = testPicture("photo_640x496.png");
}

void Bench::fidelityOnFiles()
{
    std::printf("== Fidelity on other encoders' files (aligned PSNR, dB)\n");
    std::printf("%-36s %-10s %8s %8s %8s %s\n", "file", "mode", "others", "target", "ours", "");
    struct F { const char *file, *pic; double ref; };
    const F files[] = {{"Martin1_testcard_11025_encA.flac", "testcard_320x256.png", 18.2},
                       {"Scottie1_testcard_11025_encA.flac", "testcard_320x256.png", 13.6},
                       {"PD90_testcard_11025_encA.flac", "testcard_320x256.png", 18.3},
                       {"Robot36_photo_11025_encA.flac", "photo_320x240.png", 26.6},
                       {"Robot72_testcard_11025_encB.flac", "testcard_320x240.png", 16.6},
                       {"Robot36_testcard_11025_encB.flac", "testcard_320x240.png", 14.9}};
    for (const F &f : files) {
        int rate = 0;
        auto a = readWav(std::string(TEST_SIGNALS_DIR "/") + f.file, rate);
        a.resize(a.size() + size_t(rate), 0.0f);
        const Result r = decode(a, rate);
        const double p = r.found ? alignedPsnr(r.pic, testPicture(f.pic)) : 0.0;
        if (std::strstr(f.pic, "photo")) ourPhotoMin = std::min(ourPhotoMin, p);
        else ourCardMin = std::min(ourCardMin, p);
        std::printf("%-36s %-10s %8.1f %8.1f %8.1f %s\n", f.file, r.found ? modeInfo(r.mode).name : "-", f.ref,
                    f.ref + 3, p, p >= f.ref + 3 ? "ok" : "SHORT");
    }
}

void Bench::everyMode()
{
    std::printf("\n== Every mode through our encoder at 11025 Hz (aligned PSNR, dB; B/W against grey)\n");
    std::printf("   check: test card >= %.1f and photo >= %.1f (lowest of ours on the outside files)\n", ourCardMin, ourPhotoMin);
    std::printf("%-3s %-10s %8s %8s %s\n", "#", "mode", "card", "photo", "");
    for (int m = 0; m < modeCount(); ++m) {
        if ((quick && m % 4) || !picked(m)) continue;
        const ModeInfo &mi = modeInfo(m);
        double ps[2] = {0, 0};
        const RgbImage *srcs[2] = {&card, &photo};
        for (int k = 0; k < 2; ++k) {
            RgbImage src = sourceFor(*srcs[k], mi);
            const Result r = decode(transmission(m, src, 11025), 11025);
            if (mi.colour == ColourEncoding::Grey) src = greyOf(src);
            ps[k] = psnrIn(r, m, src);
        }
        std::printf("%-3d %-10s %8.1f %8.1f %s\n", m, mi.name, ps[0], ps[1],
                    ps[0] >= ourCardMin && ps[1] >= ourPhotoMin ? "ok" : "below");
    }
}

void Bench::otherRates()
{
    std::printf("\n== Other sample rates (our encoder, aligned PSNR, dB)\n");
    std::printf("%-3s %-10s %8s %8s %8s\n", "#", "mode", "rate", "card", "photo");
    for (int m : {3, 9, 16, 21}) {
        if (!picked(m)) continue;
        const ModeInfo &mi = modeInfo(m);
        for (double rate : {44100.0, 48000.0}) {
            double ps[2] = {0, 0};
            const RgbImage *srcs[2] = {&card, &photo};
            for (int k = 0; k < 2; ++k) {
                const RgbImage src = sourceFor(*srcs[k], mi);
                const Result r = decode(transmission(m, src, rate), rate);
                ps[k] = psnrIn(r, m, src);
            }
            std::printf("%-3d %-10s %8.0f %8.1f %8.1f\n", m, mi.name, rate, ps[0], ps[1]);
        }
    }
}

void Bench::noiseTables()
{
    // The test card, the photo and another sender's card (Sent), each in its own table: the
    // cards hold the targets at 20, 10, 5 and 0 dB (PD120 and P3 are given beside them
    // without one), the photo no fine detail, so it shows how much of the noise the filters
    // remove. None may fall as the SNR rises, up to light noise (the filter across lines
    // gives way from 35 dB, down to a third of it for short pixels, and for long ones to
    // none at 70).
    std::vector<double> snrs = {0, 3, 5, 10, 15, 20, 25, 30, 40, 50, 60};
    if (!snrPick.empty()) snrs = snrPick;
    struct N { int mode; double target[4]; }; // at 20, 10, 5, 0 dB
    std::vector<N> rows = {{9, {28, 21, 18, 15}}, {6, {28, 21, 18, 15}}, {15, {26, 20, 17, 15}}, {3, {22, 18, 16, 14}},
                           {16, {0, 0, 0, 0}}, {21, {0, 0, 0, 0}}};
    // any other mode --modes names joins the table without a target
    for (int m : pick)
        if (m >= 0 && m < modeCount() && std::none_of(rows.begin(), rows.end(), [&](const N &r) { return r.mode == m; }))
            rows.push_back({m, {0, 0, 0, 0}});
    const char *names[3] = {"test card", "photo", "another sender's card"};
    for (int k = 0; k < 3; ++k) {
        const bool onPhoto = k == 1;
        // --card, --photo and --other each name a table to print; none means all
        if (std::any_of(tables, tables + 3, [](bool t) { return t; }) && !tables[k]) continue;
        std::printf("\n== White noise, SNR in a 3 kHz band (%s; mean aligned PSNR of seeds %u-%u, dB%s)\n", names[k],
                    seed0, seed1, onPhoto ? "" : "; target in brackets");
        std::printf("%-10s", "mode");
        for (double snr : snrs) std::printf(" %9.0f", snr);
        std::printf("  %s\n", "VIS found");
        for (const N &row : rows) {
            const int m = row.mode;
            if (!picked(m)) continue;
            const ModeInfo &mi = modeInfo(m);
            const Sent sent = k == 2 ? otherSendersCard(m) : Sent{sourceFor(onPhoto ? photo : card, mi)};
            std::printf("%-10s", mi.name);
            int found = 0, cases = 0;
            bool short_ = false, falls = false;
            double last = 0;
            for (double snr : snrs) {
                double sum = 0;
                for (unsigned seed = seed0; seed <= seed1; ++seed) {
                    auto a = sent.signal(m);
                    addNoise(a, 11025, snr, seed);
                    const Result r = decode(a, 11025);
                    ++cases;
                    if (r.found && r.mode == m) {
                        ++found;
                        sum += alignedPsnr(r.pic, scaled(sent.picture, r.pic.width, r.pic.height));
                        if (!saveDir.empty() && seed == seed0)
                            savePicture(r.pic, saveDir + "/noise_" + (k == 0 ? "card_" : k == 1 ? "photo_" : "other_") +
                                                   std::to_string(m) + "_" + std::to_string(int(snr)) + "dB.png");
                    }
                }
                const double p = sum / seedCount;
                const int t = snr == 20 ? 0 : snr == 10 ? 1 : snr == 5 ? 2 : snr == 0 ? 3 : -1;
                if (!onPhoto && t >= 0 && row.target[t] > 0) {
                    std::printf(" %4.1f(%2.0f)", p, row.target[t]);
                    short_ = short_ || p < row.target[t];
                } else {
                    std::printf(" %9.1f", p);
                }
                // (seeds differ by a few tenths of a dB)
                falls = falls || p < last - 0.5;
                last = std::max(last, p);
            }
            std::printf("  %d/%d%s%s\n", found, cases, short_ ? " SHORT" : "", falls ? " FALLS" : "");
        }
    }
}

void Bench::spreadOverSeeds()
{
    // One picture at one SNR over many noise seeds (1-10 unless --seeds): the leader's
    // measured SNR moves by a dB or so with the seed, and a decision taken on a threshold of
    // it shows as two levels. Our test card, another sender's and our photo, then another
    // sender's card and photo under noise of another source (*). Aim: a spread under 1.0 dB at 3 dB.
    const std::vector<double> snrs = snrPick.empty() ? std::vector<double>{3} : snrPick;
    const unsigned s0 = seedsGiven ? seed0 : 1, s1 = seedsGiven ? seed1 : 10;
    std::printf("\n== Spread over noise seeds %u-%u (aligned PSNR, dB)\n", s0, s1);
    std::vector<int> modes = {9, 6, 15, 3};
    if (!pick.empty()) modes = pick;
    for (double snr : snrs)
        for (int m : modes)
            for (int k = 0; k < 5; ++k) {
                // (3, 4: another sender's card and photo under noise of another source)
                Sent sent = k == 1 || k == 3 ? otherSendersCard(m) : Sent{sourceFor(k == 2 ? photo : card, modeInfo(m))};
                if (k == 4) sent = Sent{sourceFor(photo, modeInfo(m)), true};
                const auto clean = sent.signal(m);
                const char *names[5] = {"ours", "other", "photo", "other*", "ophoto*"};
                std::printf("%-10s %3.0f dB %-8s", modeInfo(m).name, snr, names[k]);
                double lo = 1e9, hi = 0, sum = 0;
                for (unsigned seed = s0; seed <= s1; ++seed) {
                    auto a = clean;
                    if (k >= 3) addOtherNoise(a, 11025, snr, seed);
                    else addNoise(a, 11025, snr, seed);
                    const double p = psnrIn(decode(a, 11025), m, sent.picture);
                    std::printf(" %5.1f", p);
                    lo = std::min(lo, p);
                    hi = std::max(hi, p);
                    sum += p;
                }
                std::printf("  mean %5.1f spread %4.2f%s\n", sum / (s1 - s0 + 1), hi - lo, hi - lo < 1.0 ? "" : " WIDE");
                std::fflush(stdout);
            }
}

void Bench::conditionsOfTheAir()
{
    // Each condition on the test card, mean aligned PSNR (dB) of the seeds where there is
    // noise; the plain rows are the reference.
    std::printf("\n== Conditions of the air (test card; aligned PSNR, dB; seeds %u-%u where noisy)\n", seed0, seed1);
    // the noise table's three modes, or those --modes names (PD120, P3, Scottie DX, ...)
    std::vector<int> modes = {9, 3, 15};
    if (!pick.empty()) modes = pick;
    std::printf("%-44s", "");
    for (int m : modes) std::printf(" %10s", modeInfo(m).name);
    std::printf("\n");
    struct Cond {
        const char *name;
        std::function<void(std::vector<float> &, unsigned)> apply;
        RxOptions opts = RxOptions();
        int lms = 0;
    };
    RxOptions noAfc;
    noAfc.afc = false;
    auto noise = [](double snr) { return [snr](std::vector<float> &a, unsigned seed) { addNoise(a, 11025, snr, seed); }; };
    auto tuned = [](double hz, double snr) {
        return [hz, snr](std::vector<float> &a, unsigned seed) {
            a = shifted(a, 11025, hz);
            if (snr < 99) addNoise(a, 11025, snr, seed);
        };
    };
    std::vector<Cond> conds = {
        {"clean", [](std::vector<float> &, unsigned) {}},
        {"10 dB", noise(10)},
        {"tuned +50 Hz, AFC", tuned(50, 99)},
        {"tuned -50 Hz, AFC", tuned(-50, 99)},
        {"tuned +100 Hz, AFC", tuned(100, 99)},
        {"tuned -100 Hz, AFC", tuned(-100, 99)},
        {"tuned +100 Hz, AFC off", tuned(100, 99), noAfc},
        {"tuned +100 Hz, 10 dB, AFC", tuned(100, 10)},
        {"tuned -100 Hz, 10 dB, AFC", tuned(-100, 10)},
        {"300-2700 Hz filter", [](std::vector<float> &a, unsigned) { a = bandPassed(a, 11025, 300, 2700); }},
        {"300-2700 Hz filter, 10 dB",
         [](std::vector<float> &a, unsigned seed) {
             addNoise(a, 11025, 10, seed);
             a = bandPassed(a, 11025, 300, 2700);
         }},
        // the signal's level swings 20 dB at 0.5 Hz; the noise is 20 dB under its peak
        {"fading 20 dB at 0.5 Hz, 20-0 dB",
         [](std::vector<float> &a, unsigned seed) {
             for (size_t i = 0; i < a.size(); ++i)
                 a[i] *= float(std::pow(10.0, (-10 + 10 * std::sin(2 * M_PI * 0.5 * double(i) / 11025)) / 20));
             addNoise(a, 11025, 20, seed);
         }},
        // 20 clicks a second, each a 1 ms burst four times the tone's peak
        {"clicks, 20 a second",
         [](std::vector<float> &a, unsigned seed) {
             std::mt19937 gen(seed);
             std::uniform_int_distribution<size_t> at(0, a.size() - 12);
             std::normal_distribution<float> nd;
             for (size_t c = 0; c < a.size() * 20 / 11025; ++c) {
                 const size_t i0 = at(gen);
                 for (size_t i = i0; i < i0 + 11; ++i) a[i] += 2.0f * nd(gen);
             }
         }},
        {"carrier 2000 Hz, no notch", [](std::vector<float> &a, unsigned) { addCarrier(a, 2000); }},
        {"carrier 2000 Hz, auto-notch", [](std::vector<float> &a, unsigned) { addCarrier(a, 2000); }, RxOptions(), 2},
    };
    for (const Cond &c : conds) {
        std::printf("%-44s", c.name);
        for (int m : modes) {
            const ModeInfo &mi = modeInfo(m);
            const RgbImage src = sourceFor(card, mi);
            // the carrier is on for a while before the picture, as an interfering carrier is
            std::vector<float> base = transmission(m, src, 11025);
            if (std::strstr(c.name, "carrier")) base.insert(base.begin(), size_t(6 * 11025), 0.0f);
            const bool noisy = std::strstr(c.name, "dB") || std::strstr(c.name, "clicks");
            double sum = 0;
            int found = 0;
            const int seeds = noisy ? seedCount : 1;
            for (int seed = int(seed0); seed < int(seed0) + seeds; ++seed) {
                auto a = base;
                c.apply(a, unsigned(seed));
                Receiver rx(11025);
                RxOptions opts = c.opts;
                opts.lmsSmoothing = opts.lmsSmoothing || smoothingEverywhere;
                rx.setOptions(opts);
                rx.setLms(c.lms);
                Result r;
                for (size_t p = 0; p < a.size() && !r.found; p += 4096) {
                    rx.process(a.data() + p, std::min<size_t>(4096, a.size() - p));
                    if (rx.takeEvents() & RxEnded) {
                        r.found = true;
                        r.mode = rx.lastFinished().mode;
                        r.pic = rx.lastFinished().picture;
                    }
                }
                if (r.found && r.mode == m) {
                    ++found;
                    sum += alignedPsnr(r.pic, scaled(src, r.pic.width, r.pic.height));
                }
            }
            std::printf(" %10s", found == seeds ? QString::number(sum / seeds, 'f', 1).toUtf8().constData()
                                                : (QString::number(sum / seeds, 'f', 1) + "*").toUtf8().constData());
        }
        std::printf("\n");
    }
    std::printf("   (*: not every seed's picture found)\n");
}

void Bench::echoes()
{
    // Two-path propagation (withEcho): a copy of the signal 1 or 3 ms late at -3 dB, both
    // fading together by 5 dB at 0.13 Hz, clean and in white noise (measured as without the
    // echo). A 1 ms echo's channel notches lie at 500, 1500 and 2500 Hz (black and white), a
    // 3 ms one's every 333 Hz from 167 Hz (black among them). Our test card and another
    // sender's; mean aligned PSNR of the seeds where noisy. A row whose noisy decode beats its
    // clean one by more than half the seeds' spread (and 0.1 dB) is flagged: the clean
    // picture missed what the noise turned on.
    std::printf("\n== Two-path echo at -3 dB, 5 dB fade at 0.13 Hz (aligned PSNR, dB; seeds %u-%u where noisy)\n", seed0,
                seed1);
    std::printf("%-10s %-8s %6s %8s %8s %8s  %s\n", "mode", "card", "echo", "clean", "20 dB", "10 dB", "");
    std::vector<int> modes = {9, 3, 6, 16};
    if (!pick.empty()) modes = pick;
    for (int m : modes)
        for (int other = 0; other < 2; ++other) {
            const Sent sent = other ? otherSendersCard(m) : Sent{sourceFor(card, modeInfo(m))};
            const auto plain = sent.signal(m);
            for (double ms : {1.0, 3.0}) {
                const auto echoed = withEcho(plain, 11025, ms, 3, 5, 0.13);
                auto save = [&](const Result &r, const char *what) {
                    if (saveDir.empty() || !r.found) return;
                    savePicture(r.pic, saveDir + "/echo_" + std::to_string(m) + (other ? "_other_" : "_ours_") +
                                           std::to_string(int(ms)) + "ms_" + what + ".png");
                };
                const Result c = decode(echoed, 11025);
                save(c, "clean");
                const double clean = psnrIn(c, m, sent.picture);
                std::printf("%-10s %-8s %4.0fms %8.1f", modeInfo(m).name, other ? "other's" : "ours", ms, clean);
                bool better = false;
                for (double snr : {20.0, 10.0}) {
                    double sum = 0, lo = 1e9, hi = 0;
                    for (unsigned seed = seed0; seed <= seed1; ++seed) {
                        auto a = echoed;
                        addNoise(a, 11025, snr, seed);
                        const Result r = decode(a, 11025);
                        if (seed == seed0) save(r, snr == 20 ? "20dB" : "10dB");
                        const double p = psnrIn(r, m, sent.picture);
                        sum += p;
                        lo = std::min(lo, p);
                        hi = std::max(hi, p);
                    }
                    const double mean = sum / seedCount;
                    better = better || mean > clean + std::max(0.1, 0.5 * (hi - lo));
                    std::printf(" %8.1f", mean);
                }
                std::printf("  %s\n", better ? "NOISIER" : "ok");
            }
        }
    std::printf("   (NOISIER: a noisy decode beats the clean one)\n");
}

void Bench::echoesWide()
{
    // The echo drawn over a wider range than the table above: copies 0.5 to 3 ms late at -3 and
    // -6 dB, fading by 5 dB at 0.09 Hz from another phase, noise from another source (addOtherNoise).
    // The noisy decode must not beat the clean one by more than 0.3 dB: where it does, the clean
    // picture was read in a way the noise turned off.
    std::printf("\n== Two-path echo, 0.5-3 ms at -3 and -6 dB, 5 dB fade at 0.09 Hz (aligned PSNR, dB; other noise, "
                "seeds %u-%u at 20 dB)\n", seed0, seed1);
    std::printf("%-10s %-8s %6s %6s %8s %8s %6s  %s\n", "mode", "card", "echo", "level", "clean", "20 dB", "lift", "");
    std::vector<int> modes = {9, 3, 6, 15, 16};
    if (!pick.empty()) modes = pick;
    int flagged = 0, rows = 0;
    double worst = -99;
    for (int m : modes)
        for (int other = 0; other < 2; ++other) {
            const Sent sent = other ? otherSendersCard(m) : Sent{sourceFor(card, modeInfo(m))};
            const auto plain = sent.signal(m);
            for (double db : {3.0, 6.0})
                for (double ms : {0.5, 1.0, 2.0, 3.0}) {
                    const auto echoed = withEcho(plain, 11025, ms, db, 5, 0.09, 1.0);
                    const Result cr = decode(echoed, 11025);
                    const double clean = psnrIn(cr, m, sent.picture);
                    if (!saveDir.empty() && cr.found)
                        savePicture(cr.pic, saveDir + "/echo_wide_" + std::to_string(m) + (other ? "_other_" : "_ours_") +
                                                std::to_string(int(ms * 10)) + "_" + std::to_string(int(db)) + "dB.png");
                    double sum = 0;
                    for (unsigned seed = seed0; seed <= seed1; ++seed) {
                        auto a = echoed;
                        addOtherNoise(a, 11025, 20, seed);
                        sum += psnrIn(decode(a, 11025), m, sent.picture);
                    }
                    const double noisy = sum / seedCount, lift = noisy - clean;
                    ++rows;
                    worst = std::max(worst, lift);
                    if (lift > 0.3) ++flagged;
                    std::printf("%-10s %-8s %4.1fms %4.0fdB %8.1f %8.1f %+6.1f  %s\n", modeInfo(m).name,
                                other ? "other's" : "ours", ms, -db, clean, noisy, lift, lift > 0.3 ? "NOISIER" : "ok");
                    std::fflush(stdout);
                }
        }
    std::printf("   %d of %d rows read better with noise than clean by over 0.3 dB; most %+.1f dB\n", flagged, rows, worst);
}

// An overdriven signal (overdriven(clean, gain, soft)) less its third harmonic, made from the
// clean signal: the clean tone, brought to full scale, is cos phi (its level is steady), and the
// clipping adds c3 cos 3 phi, c3 being the clipped cosine's third Fourier coefficient.
static std::vector<float> withoutThirdHarmonic(std::vector<float> a, const std::vector<float> &clean, double gain, bool soft)
{
    const int steps = 20000;
    double c3 = 0;
    for (int i = 0; i < steps; ++i) {
        const double p = (i + 0.5) * M_PI / steps;
        const double x = gain * std::cos(p);
        c3 += (soft ? std::tanh(x) : std::clamp(x, -1.0, 1.0)) * std::cos(3 * p);
    }
    c3 *= 2.0 / steps;
    float peak = 0;
    for (float x : clean) peak = std::max(peak, std::fabs(x));
    for (size_t i = 0; i < a.size(); ++i) {
        const double c = std::clamp(double(clean[i]) / std::max(peak, 1e-9f), -1.0, 1.0);
        a[i] -= float(c3 * (4 * c * c - 3) * c);
    }
    return a;
}

void Bench::overdrivenInput()
{
    // An input level set too high: the clean test card brought to full scale, multiplied and
    // clipped at full scale. A sound card clips at its own rate (44.1 kHz here), where the
    // clipping's harmonics lie above the band; a good resampler then takes them away before
    // 11025 Hz, while clipping at 11025 Hz folds them into the band. A clipped FM tone keeps
    // its zero crossings, so its frequency: what the picture loses is the decoder's.
    std::printf("\n== Overdriven input (test card; aligned PSNR, dB; target in brackets)\n");
    std::vector<int> modes = {3, 9};
    if (!pick.empty()) modes = pick;
    std::printf("%-44s", "");
    for (int m : modes) std::printf(" %12s", modeInfo(m).name);
    std::printf("\n");
    struct Row {
        const char *name;
        double rate;    // where it is clipped
        int factor;     // then brought down by it to 11025 Hz (1: decoded at the rate)
        double gain;    // 0: not clipped
        bool soft;      // tanh instead of clipping
        double snr;     // then white noise (99: none)
        double within;  // target: no more than this under the row's unclipped decode (0: none)
        double floor[2]; // target: at least this for Robot 36 and Martin 1 (0: none)
        // Not a decode as the receiver meets it, but what bounds one: `analogue`, clipped before
        // the converter's low-pass (at 4 times the rate, then brought down), so nothing folds at
        // the rate; `exact`, the clipping's third harmonic taken out before decoding, made from
        // the clean signal itself, as no removal of it from the clipped signal can do better.
        bool analogue = false, exact = false;
    };
    const Row table[] = {
        {"44100 Hz, decoded there", 44100, 1, 0, false, 99, 0, {0, 0}},
        {"44100 Hz, x2 clipped", 44100, 1, 2, false, 99, 3, {0, 0}},
        {"44100 Hz, x8 clipped", 44100, 1, 8, false, 99, 5, {0, 0}},
        {"44100 Hz, resampled to 11025 Hz", 44100, 4, 0, false, 99, 0, {0, 0}},
        {"44100 Hz, x2 clipped, resampled", 44100, 4, 2, false, 99, 3, {0, 0}},
        {"44100 Hz, x8 clipped, resampled", 44100, 4, 8, false, 99, 5, {0, 0}},
        {"44100 Hz, x4 tanh, resampled", 44100, 4, 4, true, 99, 3, {0, 0}},
        {"  x2 resampled, 3rd harmonic taken exactly", 44100, 4, 2, false, 99, 0, {0, 0}, false, true},
        {"  x8 resampled, 3rd harmonic taken exactly", 44100, 4, 8, false, 99, 0, {0, 0}, false, true},
        {"  x4 tanh resampled, 3rd taken exactly", 44100, 4, 4, true, 99, 0, {0, 0}, false, true},
        {"  x8 before the low-pass, decoded at 44100", 44100, 1, 8, false, 99, 0, {0, 0}, true, false},
        {"  x8 before the low-pass, resampled", 44100, 4, 8, false, 99, 0, {0, 0}, true, false},
        {"  x8 before the low-pass, 3rd taken exactly", 44100, 4, 8, false, 99, 0, {0, 0}, true, true},
        {"11025 Hz", 11025, 1, 0, false, 99, 0, {0, 0}},
        {"11025 Hz, x2 clipped", 11025, 1, 2, false, 99, 0, {21, 30}},
        {"11025 Hz, x8 clipped", 11025, 1, 8, false, 99, 0, {13.1, 16.3}},
        {"11025 Hz, x4 tanh", 11025, 1, 4, true, 99, 0, {0, 0}},
        {"11025 Hz, x2 clipped, then 40 dB noise", 11025, 1, 2, false, 40, 0, {0, 0}},
    };
    std::vector<double> unclipped(modes.size(), 0.0);
    for (const Row &row : table) {
        std::printf("%-44s", row.name);
        for (size_t i = 0; i < modes.size(); ++i) {
            const int m = modes[i];
            const RgbImage src = sourceFor(card, modeInfo(m));
            const int over = row.analogue ? 4 : 1;
            const auto clean = transmission(m, src, row.rate * over);
            auto a = row.gain > 0 ? overdriven(clean, row.gain, row.soft) : clean;
            if (row.exact) a = withoutThirdHarmonic(a, clean, row.gain, row.soft);
            if (over > 1) a = downsampled(a, over);
            if (row.factor > 1) a = downsampled(a, row.factor);
            const double rate = row.rate / row.factor;
            if (row.snr < 99) addNoise(a, rate, row.snr, 1);
            const double p = psnrIn(decode(a, rate), m, src);
            if (row.gain == 0) unclipped[i] = p;
            const double target = row.within > 0 ? unclipped[i] - row.within : m == 3 ? row.floor[0] : m == 9 ? row.floor[1] : 0;
            char cell[32];
            if (target > 0) std::snprintf(cell, sizeof cell, "%.1f(%.1f)%s", p, target, p >= target ? "" : "!");
            else std::snprintf(cell, sizeof cell, "%.1f", p);
            std::printf(" %12s", cell);
        }
        std::printf("\n");
    }
    std::printf("   (!: short of the target; indented rows bound a decode and have none: the clipping's third\n"
                "   harmonic taken out exactly, from the clean signal, or clipped before the converter's low-pass)\n");
}

// Static crashes, as a shortwave band has them. The pictures at a modest level (peak 0.03 of full
// scale) after a second of silence: one 3 ms crash (Gaussian noise 9 times the signal's RMS)
// at each of 63 places over the header's last 0.31 s, where it hits the VIS's bits; one in its
// leader, where its noise is measured; and static (crashes 1-5 ms long, 10 times the RMS, at 1,
// 3 and 5 a second) over the whole recording, over 10 draws.
void Bench::staticCrashes()
{
    std::printf("\n== Static crashes (level 0.03; aligned PSNR, dB)\n");
    std::vector<int> modes = {9, 3, 6, 15};
    if (!pick.empty()) modes = pick;
    RxOptions o; // as vareror-wav decodes a file
    o.rxBuffer = 1;
    auto level = [](std::vector<float> a) {
        a.insert(a.begin(), size_t(0.5 * 11025), 0.0f); // a second of silence before the header
        for (float &x : a) x *= 0.06f;
        return a;
    };
    const double headerAt = 1.0; // s
    std::printf("one 3 ms crash at 63 places over the header's bits (0.60-0.91 s into it): pictures found in the\n"
                "right mode and place (start within 1 ms), and the lowest PSNR of those against the clean decode's\n");
    std::printf("%-12s %-8s %8s %8s %8s\n", "mode", "card", "clean", "found", "lowest");
    for (int m : modes)
        for (int other = 0; other < 2; ++other) {
            const Sent sent = other ? otherSendersCard(m) : Sent{sourceFor(card, modeInfo(m))};
            const auto clean = level(sent.signal(m));
            const Result c = decode(clean, 11025, o, 4096, true);
            const double rms = rmsOf(clean, size_t((headerAt + 0.1) * 11025), size_t((headerAt + 0.5) * 11025));
            int found = 0;
            double lowest = 99;
            for (int k = 0; k < 63; ++k) {
                auto a = clean;
                std::mt19937 gen(unsigned(100 + k));
                addBurst(a, 11025, size_t((headerAt + 0.600 + 0.310 * k / 63) * 11025), 3, 9 * rms, gen);
                const Result r = decode(a, 11025, o, 4096, true);
                if (r.found && r.mode == m && std::fabs(r.start - c.start) < 0.001) {
                    ++found;
                    lowest = std::min(lowest, psnrIn(r, m, sent.picture));
                }
            }
            std::printf("%-12s %-8s %8.1f %5d/63 %8.1f %s\n", modeInfo(m).name, other ? "other's" : "ours",
                        psnrIn(c, m, sent.picture), found, found ? lowest : 0.0, found == 63 ? "ok" : "SHORT");
        }
    std::printf("one 3 ms crash in the leader, s into the header (the cost: clean less with the crash; aim under 0.5)\n");
    const double leaderAt[] = {0.05, 0.15, 0.30, 0.40, 0.46, 0.52, 0.58};
    std::printf("%-12s %-8s %8s", "mode", "card", "clean");
    for (double t : leaderAt) std::printf(" %6.2f", t);
    std::printf("\n");
    for (int m : modes)
        for (int other = 0; other < 2; ++other) {
            const Sent sent = other ? otherSendersCard(m) : Sent{sourceFor(card, modeInfo(m))};
            const auto clean = level(sent.signal(m));
            const double p0 = psnrIn(decode(clean, 11025, o, 4096, true), m, sent.picture);
            const double rms = rmsOf(clean, size_t((headerAt + 0.1) * 11025), size_t((headerAt + 0.5) * 11025));
            std::printf("%-12s %-8s %8.1f", modeInfo(m).name, other ? "other's" : "ours", p0);
            double worst = 0;
            for (double t : leaderAt) {
                auto a = clean;
                std::mt19937 gen(7);
                addBurst(a, 11025, size_t((headerAt + t) * 11025), 3, 9 * rms, gen);
                const double cost = p0 - psnrIn(decode(a, 11025, o, 4096, true), m, sent.picture);
                worst = std::max(worst, cost);
                std::printf(" %6.1f", cost);
            }
            std::printf(" %s\n", worst < 0.5 ? "ok" : "SHORT");
        }
    std::printf("static over the whole recording, 10 draws (seeds %u-%u): pictures found of 10 (mean PSNR of those)\n", seed0,
                seed0 + 9);
    std::vector<int> staticModes = {9, 3, 16, 6};
    if (!pick.empty()) staticModes = pick;
    std::printf("%-12s %-8s %8s %14s %14s %14s\n", "mode", "card", "clean", "1 a second", "3 a second", "5 a second");
    for (int m : staticModes)
        for (int other = 0; other < 2; ++other) {
            const Sent sent = other ? otherSendersCard(m) : Sent{sourceFor(card, modeInfo(m))};
            const auto clean = level(sent.signal(m));
            const double rms = rmsOf(clean, size_t((headerAt + 0.1) * 11025), size_t((headerAt + 0.5) * 11025));
            std::printf("%-12s %-8s %8.1f", modeInfo(m).name, other ? "other's" : "ours",
                        psnrIn(decode(clean, 11025, o, 4096, true), m, sent.picture));
            bool ok = true;
            for (double rate : {1.0, 3.0, 5.0}) {
                int found = 0;
                double sum = 0;
                for (unsigned s = seed0; s < seed0 + 10; ++s) {
                    auto a = clean;
                    addStatic(a, 11025, rate, 10 * rms, s * 31 + unsigned(rate));
                    const Result r = decode(a, 11025, o, 4096, true);
                    if (r.found && r.mode == m) {
                        ++found;
                        sum += psnrIn(r, m, sent.picture);
                    }
                }
                ok = ok && found >= (rate < 4 ? 10 : 9);
                std::printf("   %2d/10 (%4.1f)", found, found ? sum / found : 0.0);
            }
            std::printf(" %s\n", ok ? "ok" : "SHORT");
        }
    {
        // no picture in static alone, nor in white noise with static
        const double rms = 0.03 / std::sqrt(2.0);
        for (int kind = 0; kind < 2; ++kind) {
            std::vector<float> a(size_t(120 * 11025), 0.0f);
            if (kind == 1) addNoise(a, 11025, 10, 5), [&] { for (float &x : a) x *= 0.06f; }();
            addStatic(a, 11025, 5, 10 * rms, 77);
            Receiver rx(11025);
            rx.setOptions(o);
            int starts = 0;
            for (size_t p = 0; p < a.size(); p += 4096) {
                rx.process(a.data() + p, std::min<size_t>(4096, a.size() - p));
                if (rx.takeEvents() & RxStarted) ++starts;
            }
            std::printf("120 s of static (5 a second)%s: pictures started: %d %s\n", kind ? " in white noise" : " alone", starts,
                        starts == 0 ? "ok" : "FAIL");
        }
    }
}

// A recording decoded with its mode forced, as vareror-wav decode --mode does (the scan
// started at the recording's start, with no restart on a header): with its header, and with
// the header cut off (the recording starts half a second before the first line), against
// the decode without a forced mode. Forcing the right mode is never to be worse.
void Bench::forcedModes()
{
    std::printf("\n== Forced modes (aligned PSNR, dB; rows received in brackets)\n");
    std::vector<int> modes = {9, 3, 6, 15};
    if (!pick.empty()) modes = pick;
    RxOptions o; // as vareror-wav decodes a file
    o.rxBuffer = 1;
    auto forced = [&](const std::vector<float> &a, int m) { return decodeForced(a, m, o); };
    std::printf("%-12s %-8s %14s %14s %14s\n", "mode", "card", "not forced", "forced", "no header");
    for (int m : modes)
        for (int other = 0; other < 2; ++other) {
            const Sent sent = other ? otherSendersCard(m) : Sent{sourceFor(card, modeInfo(m))};
            auto a = sent.signal(m);
            a.insert(a.begin(), size_t(0.5 * 11025), 0.0f); // a second of silence before the header
            const Result plain = decode(a, 11025, o, 4096, true);
            const Result withHeader = forced(a, m);
            // the header cut off, half a second of the silence before it left
            const size_t header = size_t(modeInfo(m).headerMs() * 11.025);
            std::vector<float> headless(size_t(0.5 * 11025), 0.0f);
            headless.insert(headless.end(), a.begin() + long(11025 + header), a.end());
            const Result noHeader = forced(headless, m);
            const double p0 = psnrIn(plain, m, sent.picture), p1 = psnrIn(withHeader, m, sent.picture),
                         p2 = psnrIn(noHeader, m, sent.picture);
            std::printf("%-12s %-8s %8.1f (%3d) %8.1f (%3d) %8.1f (%3d) %s\n", modeInfo(m).name, other ? "other's" : "ours", p0,
                        plain.lines, p1, withHeader.lines, p2, noHeader.lines, p1 >= p0 - 0.05 && p2 >= p0 - 0.5 ? "ok" : "SHORT");
        }
}

// A recording decoded with its mode forced and its header cut off (it starts 0.4 s before the
// first line, in noise from its start), against the same recording with its header decoded as
// it comes: the noise a header's leader measures must be measured on the picture itself.
void Bench::headlessInNoise()
{
    std::printf("\n== Forced without a header, in white noise (mean aligned PSNR of seeds %u-%u, dB: with the header /\n"
                "   forced without it; aim: within 1 dB)\n",
                seed0, seed1);
    std::vector<int> modes = {9, 3, 6, 15};
    if (!pick.empty()) modes = pick;
    std::vector<double> snrs = {0, 5, 10, 20};
    if (!snrPick.empty()) snrs = snrPick;
    RxOptions o; // as vareror-wav decodes a file
    o.rxBuffer = 1;
    auto forced = [&](const std::vector<float> &a, int m) { return decodeForced(a, m, o); };
    std::printf("%-10s %-6s", "mode", "");
    for (double snr : snrs) std::printf(" %11.0f dB", snr);
    std::printf("\n");
    for (int m : modes)
        for (int onPhoto = 0; onPhoto < 2; ++onPhoto) {
            const ModeInfo &mi = modeInfo(m);
            const RgbImage src = sourceFor(onPhoto ? photo : card, mi);
            const auto whole = transmission(m, src, 11025); // half a second of silence, the header, the picture
            const size_t firstLine = size_t((0.5 + mi.headerMs() / 1000) * 11025);
            const std::vector<float> headless(whole.begin() + long(firstLine - size_t(0.4 * 11025)), whole.end());
            std::printf("%-10s %-6s", mi.name, onPhoto ? "photo" : "card");
            bool ok = true;
            for (double snr : snrs) {
                double withHeader = 0, without = 0;
                for (unsigned seed = seed0; seed <= seed1; ++seed) {
                    auto a = whole, b = headless;
                    addNoise(a, 11025, snr, seed);
                    addNoise(b, 11025, snr, seed + 1000);
                    withHeader += psnrIn(decode(a, 11025, o, 4096, true), m, src) / seedCount;
                    without += psnrIn(forced(b, m), m, src) / seedCount;
                }
                ok = ok && without >= withHeader - 1.0;
                std::printf("  %5.1f/%5.1f", withHeader, without);
            }
            std::printf(" %s\n", ok ? "ok" : "SHORT");
        }
}

// One click in a header, clean: a receiver's filter ringing after an impulse (a tone at 2400 Hz
// dying away over 0.4 ms, its peak 0.5 to 3 times the signal's) or a 5 ms burst of noise through
// a 1000-2500 Hz band (its RMS half to twice the signal's), at 12 places over the header, its
// leaders and its bits (s into it). The cost of the worst place: the clean decode less the click's (aim under 0.5 dB).
void Bench::leaderClicks()
{
    std::printf("\n== One click in the header (clean; the worst cost over 12 places, dB: aim under 0.5)\n");
    std::vector<int> modes = {9, 3, 6, 15};
    if (!pick.empty()) modes = pick;
    RxOptions o; // as vareror-wav decodes a file
    o.rxBuffer = 1;
    const double places[] = {0.03, 0.12, 0.22, 0.29, 0.34, 0.39, 0.44, 0.49, 0.56, 0.64, 0.74, 0.84};
    struct Click {
        const char *name;
        bool ringing;
        double size; // of the signal's peak (ringing), of its RMS (burst)
    };
    const Click clicks[] = {{"ring 0.5", true, 0.5}, {"ring 1", true, 1}, {"ring 2", true, 2}, {"ring 3", true, 3},
                            {"burst 0.5", false, 0.5}, {"burst 1", false, 1}, {"burst 2", false, 2}};
    std::printf("%-10s %-6s %7s", "mode", "", "clean");
    for (const Click &c : clicks) std::printf(" %9s", c.name);
    std::printf("\n");
    for (int m : modes)
        for (int onPhoto = 0; onPhoto < 2; ++onPhoto) {
            const ModeInfo &mi = modeInfo(m);
            const RgbImage src = sourceFor(onPhoto ? photo : card, mi);
            const auto clean = transmission(m, src, 11025);
            const double headerAt = 0.5;
            const double rms = rmsOf(clean, size_t((headerAt + 0.1) * 11025), size_t((headerAt + 0.5) * 11025));
            const double peak = rms * std::sqrt(2.0);
            const double p0 = psnrIn(decode(clean, 11025, o, 4096, true), m, src);
            std::printf("%-10s %-6s %7.1f", mi.name, onPhoto ? "photo" : "card", p0);
            bool ok = true;
            for (const Click &c : clicks) {
                double worst = 0;
                for (int k = 0; k < int(std::size(places)); ++k) {
                    auto a = clean;
                    const size_t at = size_t((headerAt + places[k]) * 11025);
                    if (c.ringing) {
                        for (size_t i = 0; i < size_t(0.004 * 11025) && at + i < a.size(); ++i) {
                            const double t = double(i) / 11025;
                            a[at + i] += float(c.size * peak * std::exp(-t / 0.0004) * std::cos(2 * M_PI * 2400 * t + k));
                        }
                    } else {
                        std::mt19937 gen(unsigned(300 + k));
                        std::normal_distribution<double> nd;
                        std::vector<float> burst(size_t(0.025 * 11025), 0.0f);
                        const size_t from = size_t(0.010 * 11025), n = size_t(0.005 * 11025);
                        for (size_t i = from; i < from + n; ++i) burst[i] = float(nd(gen));
                        burst = bandPassed(burst, 11025, 1000, 2500);
                        const double r = rmsOf(burst, from, from + n);
                        for (size_t i = 0; i < burst.size() && at + i < a.size() + from; ++i)
                            if (at + i >= from) a[at + i - from] += float(burst[i] * c.size * rms / r);
                    }
                    worst = std::max(worst, p0 - psnrIn(decode(a, 11025, o, 4096, true), m, src));
                }
                ok = ok && worst < 0.5;
                std::printf(" %9.1f", worst);
            }
            std::printf(" %s\n", ok ? "ok" : "SHORT");
        }
}

void Bench::noiseSmoothing()
{
    // Noise smoothing (the LMS mode) against none, on the noise tables' pictures and SNRs and on
    // the conditions that reach the picture's reading (mistuned, clipped, filtered, drifting),
    // both pictures: it must cost none more than 0.3 dB, lose none, and gain where it can. The
    // real recordings are the outside files (fidelityOnFiles). Mean aligned PSNR of the seeds
    // where noisy, off / on / on less off.
    std::vector<double> snrs = {0, 3, 5, 10, 15, 20, 30, 99};
    if (!snrPick.empty()) snrs = snrPick;
    std::vector<int> modes = {9, 6, 15, 3, 16};
    if (!pick.empty()) modes = pick;
    std::printf("\n== Noise smoothing: off / on / gain (aligned PSNR, dB; seeds %u-%u where noisy; 99: clean)\n", seed0, seed1);
    auto row = [&](const char *what, int m, const Sent &sent, const std::function<void(std::vector<float> &, unsigned)> &apply,
                   bool noisy) {
        double sum[2] = {0, 0};
        int found[2] = {0, 0};
        const int seeds = noisy ? seedCount : 1;
        for (unsigned seed = seed0; seed < seed0 + unsigned(seeds); ++seed) {
            auto a = sent.signal(m);
            apply(a, seed);
            for (int on = 0; on < 2; ++on) {
                RxOptions o;
                o.lmsSmoothing = on == 1;
                const Result r = decode(a, 11025, o);
                if (r.found && r.mode == m && r.lines >= modeInfo(m).height - 2) ++found[on];
                sum[on] += psnrIn(r, m, sent.picture);
            }
        }
        const double off = sum[0] / seeds, on = sum[1] / seeds;
        std::printf("%-10s %-7s %-24s %6.1f %6.1f %+6.2f%s\n", modeInfo(m).name, sent.other ? "other's" : "", what, off, on,
                    on - off, found[1] < found[0] ? " LOST" : on < off - 0.3 ? " COSTS" : "");
    };
    for (int m : modes)
        for (int k = 0; k < 3; ++k) {
            const Sent sent = k == 2 ? otherSendersCard(m) : Sent{sourceFor(k == 1 ? photo : card, modeInfo(m))};
            const char *pic = k == 0 ? "card" : k == 1 ? "photo" : "card";
            for (double snr : snrs) {
                char what[64];
                std::snprintf(what, sizeof what, "%s, %s", pic, snr >= 99 ? "clean" : (std::to_string(int(snr)) + " dB").c_str());
                row(what, m, sent, [snr](std::vector<float> &a, unsigned seed) { if (snr < 99) addNoise(a, 11025, snr, seed); },
                    snr < 99);
            }
            if (k == 2) continue;
            char what[64];
            std::snprintf(what, sizeof what, "%s, tuned +80 Hz", pic);
            row(what, m, sent, [](std::vector<float> &a, unsigned) { a = shifted(a, 11025, 80); }, false);
            std::snprintf(what, sizeof what, "%s, -80 Hz, 10 dB", pic);
            row(what, m, sent, [](std::vector<float> &a, unsigned seed) { a = shifted(a, 11025, -80); addNoise(a, 11025, 10, seed); },
                true);
            std::snprintf(what, sizeof what, "%s, clipped 3x", pic);
            row(what, m, sent, [](std::vector<float> &a, unsigned) { a = overdriven(a, 3.0); }, false);
            std::snprintf(what, sizeof what, "%s, 300-2700 Hz, 10 dB", pic);
            row(what, m, sent, [](std::vector<float> &a, unsigned seed) { addNoise(a, 11025, 10, seed); a = bandPassed(a, 11025, 300, 2700); },
                true);
            std::snprintf(what, sizeof what, "%s, drift 1 Hz/s", pic);
            row(what, m, sent, [](std::vector<float> &a, unsigned) { a = drifted(a, 11025, [](double t) { return 1.0 * t; }); },
                false);
        }
    std::printf("   (LOST: a picture smoothing loses; COSTS: more than 0.3 dB down)\n");
    std::printf("%-36s %8s %8s %8s\n", "file", "off", "on", "gain");
    struct F { const char *file, *pic; };
    const F files[] = {{"Martin1_testcard_11025_encA.flac", "testcard_320x256.png"},
                       {"Scottie1_testcard_11025_encA.flac", "testcard_320x256.png"},
                       {"PD90_testcard_11025_encA.flac", "testcard_320x256.png"},
                       {"Robot36_photo_11025_encA.flac", "photo_320x240.png"},
                       {"Robot72_testcard_11025_encB.flac", "testcard_320x240.png"},
                       {"Robot36_testcard_11025_encB.flac", "testcard_320x240.png"}};
    for (const F &f : files) {
        int rate = 0;
        auto a = readWav(std::string(TEST_SIGNALS_DIR "/") + f.file, rate);
        a.resize(a.size() + size_t(rate), 0.0f);
        double p[2];
        for (int on = 0; on < 2; ++on) {
            RxOptions o;
            o.lmsSmoothing = on == 1;
            const Result r = decode(a, rate, o);
            p[on] = r.found ? alignedPsnr(r.pic, testPicture(f.pic)) : 0.0;
        }
        std::printf("%-36s %8.1f %8.1f %+8.2f%s\n", f.file, p[0], p[1], p[1] - p[0], p[1] < p[0] - 0.3 ? " COSTS" : "");
    }
}

void Bench::drift()
{
    // The tuning drifting through a picture (a radio warming up): from in tune at the file's
    // start, at 0.5 to 2 Hz a second either way; both pictures, clean and at 10 dB (mean of the
    // seeds). Aim: under 3 dB below the same picture in tune.
    std::printf("\n== Drift from in tune at the start (aligned PSNR, dB; 10 dB: seeds %u-%u)\n", seed0, seed1);
    const double rates[] = {0, 0.5, 1, 2, -2};
    std::vector<int> modes = {9, 6, 3, 15, 16};
    if (!pick.empty()) modes = pick;
    std::printf("%-10s %-6s %5s", "mode", "pic", "SNR");
    for (double r : rates) std::printf(" %7.1f", r);
    std::printf("  (Hz/s)\n");
    for (int m : modes)
        for (int k = 0; k < 2; ++k) {
            const Sent sent{sourceFor(k == 1 ? photo : card, modeInfo(m))};
            for (double snr : {99.0, 10.0}) {
                std::printf("%-10s %-6s %5s", modeInfo(m).name, k ? "photo" : "card", snr < 99 ? "10" : "clean");
                double worst = 0, inTune = 0;
                for (double r : rates) {
                    const auto moved = r == 0 ? sent.signal(m) : drifted(sent.signal(m), 11025, [r](double t) { return r * t; });
                    const int seeds = snr < 99 ? seedCount : 1;
                    double sum = 0;
                    for (unsigned seed = seed0; seed < seed0 + unsigned(seeds); ++seed) {
                        auto a = moved;
                        if (snr < 99) addNoise(a, 11025, snr, seed);
                        sum += psnrIn(decode(a, 11025), m, sent.picture);
                    }
                    const double p = sum / seeds;
                    if (r == 0) inTune = p;
                    else worst = std::max(worst, inTune - p);
                    std::printf(" %7.1f", p);
                }
                std::printf("  %s\n", worst < 3 ? "ok" : "SHORT");
            }
        }
}

void Bench::mainsHum()
{
    // Mains hum and its harmonics below 1000 Hz (each k-th at 1/k of the fundamental), 26 dB
    // under the signal: all of it lies below the picture's tones, and must cost under 2 dB.
    std::printf("\n== Mains hum 26 dB under the signal (test card; aligned PSNR, dB; seeds %u-%u where noisy; "
                "target in brackets)\n", seed0, seed1);
    std::vector<int> modes = {9, 3, 15};
    if (!pick.empty()) modes = pick;
    std::printf("%-44s", "");
    for (int m : modes) std::printf(" %12s", modeInfo(m).name);
    std::printf("\n");
    std::vector<double> without(modes.size(), 0.0); // the row's noise without hum
    for (const double snr : {99.0, 30.0, 10.0})
        for (const double mains : {0.0, 50.0, 60.0}) {
            const std::string label = (snr < 99 ? std::to_string(int(snr)) + " dB" : std::string("clean")) +
                                      (mains > 0 ? ", " + std::to_string(int(mains)) + " Hz hum" : std::string());
            std::printf("%-44s", label.c_str());
            for (size_t i = 0; i < modes.size(); ++i) {
                const int m = modes[i];
                const RgbImage src = sourceFor(card, modeInfo(m));
                const auto base = transmission(m, src, 11025);
                const int seeds = snr < 99 ? seedCount : 1;
                double sum = 0;
                for (int seed = int(seed0); seed < int(seed0) + seeds; ++seed) {
                    auto a = base;
                    if (mains > 0) addHum(a, 11025, mains, 26);
                    if (snr < 99) addNoise(a, 11025, snr, unsigned(seed));
                    sum += psnrIn(decode(a, 11025), m, src);
                }
                const double p = sum / seeds;
                char cell[32];
                if (mains == 0) {
                    without[i] = p;
                    std::snprintf(cell, sizeof cell, "%.1f", p);
                } else {
                    std::snprintf(cell, sizeof cell, "%.1f(%.1f)%s", p, without[i] - 2, p >= without[i] - 2 ? "" : "!");
                }
                std::printf(" %12s", cell);
            }
            std::printf("\n");
        }
    std::printf("   (!: short of the target)\n");
}

void Bench::carrierPhases()
{
    // Clean pictures with the carrier at eight phases. Our encoder always starts its carrier
    // at one phase; on the air an SSB receiver's oscillator sets it, and it drifts. A decode
    // whose error turns with the carrier's phase can score at that one phase what it does not
    // elsewhere: the mean and the lowest of the eight are what an off-air signal gets.
    std::printf("\n== Carrier phase (our encoder, clean, 11025 Hz; aligned PSNR, dB: as encoded, and over 8 phases)\n");
    std::printf("%-3s %-10s %8s %8s %8s %8s %8s %8s\n", "#", "mode", "card", "mean", "lowest", "photo", "mean", "lowest");
    std::vector<int> modes = {9, 6, 15, 3, 22, 23, 10, 7, 14, 4};
    if (!pick.empty()) modes = pick;
    for (int m : modes) {
        const ModeInfo &mi = modeInfo(m);
        std::printf("%-3d %-10s", m, mi.name);
        const RgbImage *srcs[2] = {&card, &photo};
        for (const RgbImage *big : srcs) {
            const RgbImage src = sourceFor(*big, mi);
            const auto base = transmission(m, src, 11025);
            auto psnrOf = [&](const std::vector<float> &a) { return psnrIn(decode(a, 11025), m, src); };
            double sum = 0, lowest = 1e9;
            for (int k = 0; k < 8; ++k) {
                const double p = psnrOf(shifted(base, 11025, 0, k * M_PI / 8));
                sum += p;
                lowest = std::min(lowest, p);
            }
            std::printf(" %8.1f %8.1f %8.1f", psnrOf(base), sum / 8, lowest);
        }
        std::printf("\n");
    }
}

void Bench::picturesLost()
{
    std::printf("\n== Pictures lost (test card; whole: every line drawn)\n");
    const int seeds = quick ? 3 : 8;
    {
        const ModeInfo &mi = modeInfo(6);
        const RgbImage src = sourceFor(card, mi);
        std::printf("Scottie 1 without its starting sync (%d seeds)\n%8s %8s %8s %12s\n", seeds, "clock %", "SNR dB",
                    "whole", "PSNR (mean)");
        for (double clock : {0.995, 0.997, 1.003, 1.005})
            for (double snr : {99.0, 10.0}) {
                const auto base = withCut(transmission(6, src, 11025, clock), 11025, clock, mi.headerMs() - 9.0, 9.0);
                int whole = 0;
                double sum = 0;
                for (int seed = 1; seed <= (snr < 99 ? seeds : 1); ++seed) {
                    auto a = base;
                    if (snr < 99) addNoise(a, 11025, snr, unsigned(seed));
                    const Result r = decode(a, 11025);
                    if (r.found && r.mode == 6 && r.lines == mi.exposedHeight) ++whole;
                    if (r.found) sum += alignedPsnr(r.pic, scaled(src, r.pic.width, r.pic.height));
                }
                const int n = snr < 99 ? seeds : 1;
                std::printf("%+8.1f %8s %5d/%-2d %12.1f\n", (1 / clock - 1) * 100, snr < 99 ? "10" : "clean", whole, n, sum / n);
            }
    }
    {
        std::printf("Weak pictures drawn to their end (%d seeds)\n%-10s %8s %8s %8s\n", seeds, "mode", "SNR dB", "clock %", "whole");
        for (int m : {3, 9, 6, 15, 16}) {
            if (!picked(m)) continue;
            const ModeInfo &mi = modeInfo(m);
            const RgbImage src = sourceFor(card, mi);
            for (double snr : {0.0, 3.0})
                for (double clock : {0.995, 0.997, 1.0, 1.003, 1.005}) {
                    const auto base = transmission(m, src, 11025, clock);
                    int whole = 0;
                    for (int seed = 1; seed <= seeds; ++seed) {
                        auto a = base;
                        addNoise(a, 11025, snr, unsigned(1000 + seed));
                        const Result r = decode(a, 11025);
                        if (r.found && r.mode == m && r.lines == mi.exposedHeight) ++whole;
                    }
                    std::printf("%-10s %8.0f %+8.1f %5d/%d\n", mi.name, snr, (1 / clock - 1) * 100, whole, seeds);
                }
        }
    }
    {
        std::printf("Audio lost mid-picture (rows after the gap against the same signal without it)\n%-10s %8s %8s %8s %12s %12s\n",
                    "mode", "gap ms", "SNR dB", "lines", "PSNR", "rows after");
        for (int m : {9, 6, 3, 15}) {
            if (!picked(m)) continue;
            const ModeInfo &mi = modeInfo(m);
            const RgbImage src = sourceFor(card, mi);
            for (double gap : {200.0, 500.0, 1000.0, 2000.0})
                for (double snr : {99.0, 10.0}) {
                    auto whole = transmission(m, src, 11025);
                    whole.resize(whole.size() + size_t(gap / 1000 * 11025), 0.0f);
                    if (snr < 99) addNoise(whole, 11025, snr, 5);
                    const double fromMs = mi.pictureMs() / 2 + 37;
                    const Result r = decode(withCut(whole, 11025, 1.0, mi.headerMs() + fromMs, gap), 11025);
                    const Result w = decode(whole, 11025);
                    double after = 0;
                    if (r.found && w.found && r.pic.height == w.pic.height) {
                        // the rows from the first period after the gap, unshifted
                        const int r1 = int((fromMs + gap) * r.pic.height / mi.pictureMs()) + 2 * mi.linesPerPeriod + 4;
                        RgbImage a(r.pic.width, r.pic.height - r1), b(r.pic.width, r.pic.height - r1);
                        for (int y = r1; y < r.pic.height; ++y) {
                            std::memcpy(a.pixel(0, y - r1), r.pic.pixel(0, y), size_t(r.pic.width) * 3);
                            std::memcpy(b.pixel(0, y - r1), w.pic.pixel(0, y), size_t(r.pic.width) * 3);
                        }
                        after = shiftedPsnr(a, b, 0, 0);
                    }
                    std::printf("%-10s %8.0f %8s %8d %12.1f %12.1f\n", mi.name, gap, snr < 99 ? "10" : "clean", r.lines,
                                r.found ? alignedPsnr(r.pic, scaled(src, r.pic.width, r.pic.height)) : 0.0, after);
                }
        }
    }
}

// Pictures started on `minutes` of white noise (kind 0) or of silence (1), fed a second at a time.
static int startsOnQuiet(int kind, int minutes)
{
    Receiver rx(11025);
    std::mt19937 gen(99);
    std::normal_distribution<float> nd;
    std::vector<float> block(11025);
    int starts = 0;
    for (int s = 0; s < 60 * minutes; ++s) {
        for (auto &x : block) x = kind == 0 ? 0.25f * nd(gen) : 0.0f;
        rx.process(block.data(), block.size());
        if (rx.takeEvents() & RxStarted) ++starts;
    }
    return starts;
}

// Morse at 1900 Hz over all of `a`
static void fillMorse(std::vector<float> &a, double rate, std::mt19937 &gen)
{
    std::uniform_real_distribution<double> u(0, 1);
    const size_t n = a.size();
    // keyed at random: dots, dashes and gaps of 60 ms units
    size_t i = 0;
    while (i < n) {
        const double r = u(gen);
        const size_t on = size_t((r < 0.4 ? 1 : r < 0.7 ? 3 : 0) * 0.06 * rate);
        const size_t off = size_t((u(gen) < 0.7 ? 1 : 3) * 0.06 * rate);
        for (size_t j = i; j < std::min(n, i + on); ++j) a[j] = float(0.3 * std::sin(2 * M_PI * 1900 * double(j) / rate));
        i += on + off;
    }
}

// Something like speech over all of `a`
static void fillSpeechLike(std::vector<float> &a, double rate, std::mt19937 &gen)
{
    std::uniform_real_distribution<double> u(0, 1);
    const size_t n = a.size();
    double ph = 0, f1 = 500, f2 = 1500, f3 = 2500, pitch = 140;
    // two-pole resonators for the formants, each on the glottal pulses
    double y[3][2] = {};
    size_t i = 0;
    while (i < n) {
        const size_t len = size_t((0.12 + 0.25 * u(gen)) * rate), gap = size_t((u(gen) < 0.3 ? 0.3 : 0.05) * rate);
        const double t1 = 300 + 500 * u(gen), t2 = 900 + 1400 * u(gen), t3 = 2300 + 600 * u(gen), tp = 90 + 140 * u(gen);
        for (size_t j = i; j < std::min(n, i + len); ++j) {
            const double k = double(j - i) / double(len);
            f1 += (t1 - f1) * 0.0005 * 11025 / rate;
            f2 += (t2 - f2) * 0.0005 * 11025 / rate;
            f3 += (t3 - f3) * 0.0005 * 11025 / rate;
            pitch += (tp - pitch) * 0.0003 * 11025 / rate;
            ph += pitch / rate;
            const double pulse = ph >= 1 ? 1.0 : 0.0;
            if (ph >= 1) ph -= 1;
            double out = 0;
            const double fs[3] = {f1, f2, f3};
            for (int f = 0; f < 3; ++f) {
                const double r = std::exp(-M_PI * 80 / rate), c = 2 * r * std::cos(2 * M_PI * fs[f] / rate);
                const double v = pulse + c * y[f][0] - r * r * y[f][1];
                y[f][1] = y[f][0];
                y[f][0] = v;
                out += v / (f + 1);
            }
            a[j] = float(0.02 * std::sin(M_PI * k) * out);
        }
        i += len + gap;
    }
}

// Something like music over all of `a`
static void fillMusicLike(std::vector<float> &a, double rate, std::mt19937 &gen)
{
    std::uniform_real_distribution<double> u(0, 1);
    const size_t n = a.size();
    // a pentatonic scale from 1000 Hz, notes of 80-600 ms, two in three a chord of two
    const double scale[] = {1000, 1122, 1260, 1498, 1682, 2000, 2245};
    size_t i = 0;
    double ph[3] = {};
    while (i < n) {
        const size_t len = size_t((0.08 + 0.52 * u(gen)) * rate);
        const double f0 = scale[size_t(u(gen) * 7) % 7] / (u(gen) < 0.5 ? 1 : 2),
                     fB = scale[size_t(u(gen) * 7) % 7] / 2;
        const bool chord = u(gen) < 0.67;
        for (size_t j = i; j < std::min(n, i + len); ++j) {
            const double k = double(j - i) / double(len), env = std::min(1.0, 20 * k) * std::exp(-2 * k);
            ph[0] += f0 / rate;
            ph[1] += fB / rate;
            double v = 0;
            for (int h = 1; h <= 3; ++h) v += std::sin(2 * M_PI * h * ph[0]) / h;
            if (chord) v += 0.7 * std::sin(2 * M_PI * ph[1]);
            a[j] = float(0.15 * env * v);
        }
        i += len;
    }
}

// The `kind` (0-7) of sound that is not a picture, n samples at `rate`, and its name.
static std::vector<float> notAPicture(int kind, double rate, size_t n, const char *&name)
{
    std::vector<float> a(n, 0.0f);
    std::mt19937 gen(41 + unsigned(kind));
    const auto gauss = [&](float level) {
        std::normal_distribution<float> nd;
        for (float &x : a) x = level * nd(gen);
    };
    switch (kind) {
    case 0:
        name = "static";
        addStatic(a, rate, 3, 0.2, 51, 2.0);
        break;
    case 1:
        name = "static in noise";
        gauss(0.02f);
        addStatic(a, rate, 6, 0.2, 53, 2.0);
        break;
    case 7:
        name = "white noise";
        gauss(0.25f);
        break;
    case 2:
    case 3:
        name = kind == 2 ? "carrier 1900 Hz" : "carrier 1200 Hz";
        {
            std::normal_distribution<float> nd;
            for (size_t i = 0; i < n; ++i)
                a[i] = float(0.3 * std::sin(2 * M_PI * (kind == 2 ? 1900 : 1200) * double(i) / rate)) + 0.05f * nd(gen);
        }
        break;
    case 4:
        name = "Morse 1900 Hz";
        fillMorse(a, rate, gen);
        break;
    case 5:
        name = "speech-like";
        fillSpeechLike(a, rate, gen);
        break;
    case 6:
    default:
        name = "music-like";
        fillMusicLike(a, rate, gen);
        break;
    }
    return a;
}

// Pictures a receiver at `rate` starts on `a`, fed 4096 samples at a time.
static int picturesStarted(const std::vector<float> &a, double rate)
{
    Receiver rx(rate);
    int starts = 0;
    for (size_t p = 0; p < a.size(); p += 4096) {
        rx.process(a.data() + p, std::min<size_t>(4096, a.size() - p));
        if (rx.takeEvents() & RxStarted) ++starts;
    }
    return starts;
}

void Bench::falseStarts()
{
    std::printf("\n== False starts\n");
    {
        const int minutes = quick ? 1 : 10;
        for (int kind = 0; kind < 2; ++kind) {
            const int starts = startsOnQuiet(kind, minutes);
            std::printf("%d min of %-12s pictures started: %d %s\n", minutes, kind == 0 ? "white noise," : "silence,", starts,
                        starts == 0 ? "ok" : "FAIL");
        }
    }
    // Sounds that are not pictures, 2 minutes each (30 s with --quick), at 11025 and 48000 Hz:
    // white noise, static crashes alone and in noise, a carrier (steady at 1900 Hz and at the sync's 1200 Hz,
    // or keyed as Morse at 1900 Hz), something like speech (a voiced pitch of 90-230 Hz through
    // three formants that move, syllables and pauses) and something like music (notes of
    // 80-600 ms on a scale around 1000-2000 Hz, with harmonics, some held; chords).
    const double seconds = quick ? 30 : 120;
    for (double rate : {11025.0, 48000.0}) {
        const size_t n = size_t(seconds * rate);
        for (int kind = 0; kind < 8; ++kind) {
            const char *name = "";
            const std::vector<float> a = notAPicture(kind, rate, n, name);
            const int starts = picturesStarted(a, rate);
            std::printf("%.0f s of %-16s at %5.0f Hz, pictures started: %d %s\n", seconds, name, rate, starts,
                        starts == 0 ? "ok" : "FAIL");
            std::fflush(stdout);
        }
    }
}

// A real header (another sender's) followed by noise alone, as long as the picture and 5 s
// more, at each SNR over the draws: how many gave a picture (any line drawn), and the most
// lines any drew.
void Bench::headerThenNoise()
{
    std::vector<double> snrs = {-2, 0, 3, 10, 30};
    if (!snrPick.empty()) snrs = snrPick;
    std::vector<int> modes = {9, 6, 3, 15, 16};
    if (!pick.empty()) modes = pick;
    std::printf("\n== A header followed by noise alone (seeds %u-%u; draws with a picture / draws, most lines)\n", seed0,
                seed1);
    std::printf("%-10s", "mode");
    for (double snr : snrs) std::printf(" %10.0f", snr);
    std::printf("\n");
    for (int m : modes) {
        const ModeInfo &mi = modeInfo(m);
        auto a = otherSendersCard(m).signal(m);
        a.insert(a.begin(), size_t(1.5 * 11025), 0.0f);
        const size_t end = size_t((2.0 + mi.headerMs() / 1000) * 11025); // (its own 0.5 s of silence before)
        std::fill(a.begin() + long(end), a.end(), 0.0f);
        a.resize(a.size() + size_t(5 * 11025), 0.0f);
        std::printf("%-10s", mi.name);
        for (double snr : snrs) {
            int drawn = 0, most = 0;
            for (unsigned seed = seed0; seed <= seed1; ++seed) {
                auto b = a;
                addOtherNoise(b, 11025, snr, seed);
                Receiver rx(11025);
                RxOptions o;
                o.rxBuffer = 1;
                rx.setOptions(o);
                int lines = 0;
                for (size_t p = 0; p < b.size(); p += 4096) {
                    rx.process(b.data() + p, std::min<size_t>(4096, b.size() - p));
                    if (rx.takeEvents() & RxEnded) lines = std::max(lines, rx.lastFinished().lines);
                }
                if (rx.receiving()) {
                    rx.stopScan();
                    if (rx.takeEvents() & RxEnded) lines = std::max(lines, rx.lastFinished().lines);
                }
                drawn += lines > 0;
                most = std::max(most, lines);
            }
            std::printf(" %5d/%d %3d", drawn, seed1 - seed0 + 1, most);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

void Bench::clockOff()
{
    std::printf("\n== Sample clock off by 0.5 %% (auto-slant on; test card)\n");
    std::printf("%-10s %8s %8s %10s %s\n", "mode", "clean", "skewed", "measured", "");
    for (int m : {3, 9, 15, 6}) {
        const ModeInfo &mi = modeInfo(m);
        const RgbImage src = sourceFor(card, mi);
        const Result c = decode(transmission(m, src, 11025), 11025);
        const Result s = decode(transmission(m, src, 11025, 1.005), 11025);
        const double pc = alignedPsnr(c.pic, scaled(src, c.pic.width, c.pic.height));
        const double pk = s.found ? alignedPsnr(s.pic, scaled(src, s.pic.width, s.pic.height)) : 0.0;
        std::printf("%-10s %8.1f %8.1f %8.0f ppm %s\n", mi.name, pc, pk, s.slant, pk >= pc - 2 ? "ok" : "SHORT");
    }
}


void Bench::speed()
{
    std::printf("\n== Speed (one core, x real time; best of 3)\n");
    {
        // each picture drawn as its lines arrive (the program), and only once it has
        // ended (vareror-wav decoding a file); 0: the picture did not end
        std::printf("%-58s %8s %8s\n", "", "live", "at end");
        auto both = [](const char *label, const std::vector<float> &a, double rate) {
            std::printf("%-58s %8.0f %8.0f\n", label, timesRealTime(a, rate), timesRealTime(a, rate, RxOptions(), true));
        };
        // The files end with their pictures' last lines, which the receiver reads to their end
        // only in the silence vareror-wav then gives it (a quarter of a second; without it the
        // pictures never ended, and so were never drawn at the end).
        auto file = [](const char *name, int &rate) {
            auto a = readWav(std::string(TEST_SIGNALS_DIR "/") + name, rate);
            a.resize(a.size() + size_t(rate / 4), 0.0f);
            return a;
        };
        int rate = 0;
        const auto martin = file("Martin1_testcard_11025_encA.flac", rate);
        both("Martin 1 file (encA) at 11025 Hz", martin, rate);
        for (const char *f : {"Robot36_photo_11025_encA.flac", "Robot36_testcard_11025_encB.flac"}) {
            const auto r36 = file(f, rate);
            both((std::string("Robot 36 file ") + f).c_str(), r36, rate);
        }
        const RgbImage src = sourceFor(card, modeInfo(3));
        both("clean Robot 36 (our encoder) at 11025 Hz", transmission(3, src, 11025), 11025);
        for (int m : {3, 16}) {
            auto w = transmission(m, sourceFor(card, modeInfo(m)), 11025);
            addNoise(w, 11025, 0.0, 1);
            both((std::string(modeInfo(m).name) + " at 0 dB SNR, 11025 Hz").c_str(), w, 11025);
        }
        // slant correction off must never cost more than on: clock 0.5 % fast, noisy
        for (int m : {3, 9, 15})
            for (double snr : {10.0, 0.0}) {
                auto w = transmission(m, sourceFor(card, modeInfo(m)), 11025, 1.005);
                addNoise(w, 11025, snr, 2);
                RxOptions off;
                off.autoSlant = false;
                char label[96];
                std::snprintf(label, sizeof label, "%s, clock +0.5 %%, %2.0f dB: slant on / off", modeInfo(m).name, snr);
                std::printf("%-58s %8.0f %8.0f\n", label, timesRealTime(w, 11025), timesRealTime(w, 11025, off));
            }
        // live: 48 kHz in 200 ms blocks, as a sound card delivers it
        auto c = transmission(9, sourceFor(card, modeInfo(9)), 48000);
        const Result r = decode(c, 48000, RxOptions(), 9600);
        const double audio = double(c.size()) / 48000;
        std::printf("live at 48000 Hz (Martin 1, 200 ms blocks): %.2f %% of one core (%s)\n", 100 * r.seconds / audio,
                    r.found ? "picture decoded" : "no picture");
        // a weak signal costs more: its picture is filtered across lines as it arrives
        auto w = transmission(3, sourceFor(card, modeInfo(3)), 48000);
        addNoise(w, 48000, 0.0, 1);
        const Result rw = decode(w, 48000, RxOptions(), 9600);
        std::printf("live at 48000 Hz (Robot 36 at 0 dB SNR, 200 ms blocks): %.2f %% of one core (%s)\n",
                    100 * rw.seconds / (double(w.size()) / 48000), rw.found ? "picture decoded" : "no picture");
    }
}

void Bench::wholeProcess()
{
    // vareror-wav decoding a clean 37-second Robot 36 recording (a 16-bit WAV at 11025 Hz)
    // as a whole process, and its parts: the process's start with its libraries loaded (as
    // for --help), reading the file, the decode, the PNG. Each is timed `runs` times: the
    // least is what the program costs, the median what this machine gave it meanwhile.
    const int runs = quick ? 10 : 40;
    std::printf("\n== vareror-wav decode, a clean Robot 36 recording (ms: least and median of %d runs)\n", runs);
    std::printf("   load average at the start: %s\n", loadAverage().c_str());
    QTemporaryDir dir;
    int rate = 0;
    auto a = readWav(TEST_SIGNALS_DIR "/Robot36_photo_11025_encA.flac", rate);
    const std::string wav = dir.filePath("robot36.wav").toStdString(), out = dir.filePath("out").toStdString();
    writeWav(wav, a, rate);
    a.resize(a.size() + size_t(rate / 4), 0.0f); // the silence the tool ends with
    auto timed = [&](const char *label, const std::function<double()> &once) {
        std::vector<double> t;
        for (int i = 0; i < runs; ++i) t.push_back(once());
        std::sort(t.begin(), t.end());
        std::printf("%-44s %8.1f %8.1f\n", label, t.front(), t[t.size() / 2]);
        return t.front();
    };
    bool failed = false;
    auto spawned = [&](std::vector<std::string> args) {
        return [&failed, args] {
            const auto t0 = Clock::now();
            failed = !runQuietly(VARERROR_WAV, args) || failed;
            return msSince(t0);
        };
    };
    std::printf("%-44s %8s %8s\n", "", "least", "median");
    timed("process start, libraries loaded (--help)", spawned({"--help"}));
    timed("reading the WAV", [&] {
        const auto t0 = Clock::now();
        SoundFile sf(wav);
        std::vector<float> mono(4096);
        while (sf.readMono(mono.data(), 4096) > 0) {
        }
        return msSince(t0);
    });
    Result r;
    RxOptions o;
    o.rxBuffer = 1;
    const double decoding = timed("decoding (drawn at the end)", [&] {
        r = decode(a, rate, o, 4096, true);
        return r.seconds * 1000;
    });
    timed("the PNG", [&] {
        const auto t0 = Clock::now();
        QByteArray png;
        failed = !vareror::tools::pngBytes(r.pic, png) || failed;
        return msSince(t0);
    });
    const double whole = timed("whole process (vareror-wav decode)", spawned({"decode", wav, out}));
    std::printf("whole process: %.0fx real time%s\n", double(a.size()) / rate / (whole / 1000), failed ? " (FAILED)" : "");
    // The auto-notch analyses the audio all along, carrier or none: what it costs the receiver,
    // in process and as a whole process.
    for (const auto &[lms, flag] : {std::pair{2, "--auto-notch-fast"}, std::pair{3, "--auto-notch-slow"}}) {
        char label[64];
        std::snprintf(label, sizeof label, "decoding, auto-notch %s", lms == 2 ? "fast" : "slow");
        const double in = timed(label, [&] { return decode(a, rate, o, 4096, true, lms).seconds * 1000; });
        std::snprintf(label, sizeof label, "whole process, auto-notch %s", lms == 2 ? "fast" : "slow");
        const double process = timed(label, spawned({"decode", flag, wav, out}));
        std::printf("auto-notch %s: %.2fx the decode's time, %.2fx the whole process's\n", lms == 2 ? "fast" : "slow",
                    in / decoding, process / whole);
    }
}

void Bench::memory()
{
    // The kept signal is the receiver's one large store: the picture and decision bands'
    // samples and their two frequencies (24 bytes; the broad band's 8 more only where it was
    // read) for as long as a redraw may need them. Its blocks are reused, never given
    // back, so the largest it was is what it holds from then on.
    std::printf("\n== Memory: the kept signal at its largest (MB), a picture and a minute of silence after it\n");
    std::printf("%-40s %8s %8s %8s\n", "", "RAM", "file", "off");
    // (a noisy picture: the broad band is read beside the narrowed picture band)
    struct M { int mode, rate; double snr; };
    for (const auto &[mode, rate, snr] : {M{3, 11025, 99}, M{3, 48000, 99}, M{20, 48000, 99}, M{3, 11025, 10}, M{9, 11025, 10}}) {
        auto a = transmission(mode, sourceFor(photo, modeInfo(mode)), rate);
        if (snr < 99) addNoise(a, rate, snr, 1);
        a.resize(a.size() + size_t(60 * rate), 0.0f);
        double mb[3] = {0, 0, 0};
        for (int buffer = 0; buffer < 3; ++buffer) {
            Receiver rx(rate);
            RxOptions o;
            o.rxBuffer = buffer;
            rx.setOptions(o);
            for (size_t p = 0; p < a.size(); p += 9600) {
                rx.process(a.data() + p, std::min<size_t>(9600, a.size() - p));
                mb[buffer] = std::max(mb[buffer], double(rx.keptSignalBytes()) / (1 << 20));
            }
        }
        char label[64];
        const int n = std::snprintf(label, sizeof label, "%s at %d Hz (%.0f s)", modeInfo(mode).name, rate,
                                    double(a.size()) / rate - 60);
        if (snr < 99) std::snprintf(label + n, sizeof label - size_t(n), ", %.0f dB", snr);
        std::printf("%-40s %8.1f %8.1f %8.1f\n", label, mb[1], mb[2], mb[0]);
    }
}

void Bench::jobCalls()
{
    std::printf("\n== The engine's job calls (virtual clock, 200 ms of audio a job, 48000 Hz; ms)\n");
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    const std::string martin = dir.filePath("martin1.wav").toStdString(), pd290 = dir.filePath("pd290.wav").toStdString();
    writeWav(martin, transmission(9, sourceFor(card, modeInfo(9)), 48000), 48000);
    auto noisy = transmission(20, sourceFor(photo, modeInfo(20)), 48000, 1.002);
    addNoise(noisy, 48000, 20.0, 3);
    writeWav(pd290, noisy, 48000);
    std::printf("   each job the best of 3 runs; \"measured\": the longest of any run, the machine's pauses included\n");
    const JobTimes a = engineJobs(martin, 48000, 0);
    std::printf("receiving Martin 1: longest mmsDoJob %.2f (measured %.2f), mean %.2f%s: %.2f %% of one core\n",
                a.longestJob, a.longestMeasured, a.meanJob, a.ended ? "" : " (no picture end)", 100 * a.meanJob / 200);
    for (const auto &[word, name] : {std::pair{0x12, "FFT"}, std::pair{0x25, "FM"}}) {
        const JobTimes d = engineJobs(martin, 48000, 0, word);
        std::printf("receiving Martin 1, %s displays drawn: longest mmsDoJob %.2f (measured %.2f), mean %.2f: %.2f %% of one core\n",
                    name, d.longestJob, d.longestMeasured, d.meanJob, 100 * d.meanJob / 200);
    }
    const JobTimes b = engineJobs(pd290, 48000, 700);
    std::printf("receiving PD290 (clock +0.2 %%, 20 dB): longest mmsDoJob %.2f, mean %.2f%s\n", b.longestJob, b.meanJob,
                b.ended ? "" : " (no picture end)");
    std::printf("PD290 mmsReSync half way, mmsCorrectSlant at the end: longest call %.2f, longest of the 100 jobs after %.2f"
                " (measured, any job or call: %.2f)\n",
                b.longestCall, b.longestJobAfterCall, b.longestMeasured);
    std::printf("aim: every longest mmsDoJob and call under 5 ms: %s\n",
                std::max({a.longestJob, b.longestJob, b.longestCall, b.longestJobAfterCall}) < 5 ? "ok" : "SHORT");
}

} // namespace

// A steady carrier beside a picture (a tuning whistle, a CW signal nearby): at 1000 Hz (under the
// picture's tones) or 1750 Hz (among them), 10 dB under the signal or as strong, from 1 s before
// the header; at 1750 Hz 10 dB under, starting or stopping 40 % into the picture, or drifting
// from 1700 to 1800 Hz over the recording. Each decoded with no notch, the fixed notch at the
// carrier's frequency (at 1750 Hz where it drifts) and the automatic notch fast and slow, our test
// card and another sender's; the clean picture's rows give what each setting costs without a
// carrier. Aligned PSNR, dB; "lost": no picture in the right mode.
void Bench::steadyCarriers()
{
    std::printf("\n== Steady carriers (aligned PSNR, dB)\n");
    std::vector<int> modes = {9, 3, 6, 16};
    if (!pick.empty()) modes = pick;
    RxOptions o; // as vareror-wav decodes a file
    o.rxBuffer = 1;
    struct Cond {
        const char *name;
        double hz, dB;
        double from, to;  // the carrier's span, as a share of the picture (-1: from the start)
        double driftHz;   // over the recording
    };
    const Cond conds[] = {
        {"clean", 0, 0, -1, 2, 0},
        {"1000 Hz -10 dB", 1000, -10, -1, 2, 0},
        {"1750 Hz -10 dB", 1750, -10, -1, 2, 0},
        {"1000 Hz 0 dB", 1000, 0, -1, 2, 0},
        {"1750 Hz 0 dB", 1750, 0, -1, 2, 0},
        {"1750 Hz -10 dB, starts", 1750, -10, 0.4, 2, 0},
        {"1750 Hz -10 dB, stops", 1750, -10, -1, 0.4, 0},
        {"1700-1800 Hz -10 dB", 1700, -10, -1, 2, 100},
    };
    std::printf("%-10s %-8s %-24s %8s %8s %8s %8s\n", "mode", "card", "carrier", "none", "notch", "auto fast",
                "auto slow");
    auto cell = [](const Result &r, int m, const RgbImage &pic) {
        char b[16];
        if (r.found && r.mode == m) std::snprintf(b, sizeof b, "%8.1f", psnrIn(r, m, pic));
        else std::snprintf(b, sizeof b, "%8s", "lost");
        return std::string(b);
    };
    for (int m : modes)
        for (int other = 0; other < 2; ++other) {
            const Sent sent = other ? otherSendersCard(m) : Sent{sourceFor(card, modeInfo(m))};
            auto clean = sent.signal(m);
            clean.insert(clean.begin(), size_t(0.5 * 11025), 0.0f); // a second before the header
            const double headerAt = 1.0;
            const double rms = rmsOf(clean, size_t((headerAt + 0.1) * 11025), size_t((headerAt + 0.5) * 11025));
            const double pictureAt = headerAt + modeInfo(m).headerMs() / 1000;
            const double pictureS = double(clean.size()) / 11025 - pictureAt;
            for (const Cond &c : conds) {
                auto a = clean;
                const double amp = std::sqrt(2.0) * rms * std::pow(10.0, c.dB / 20);
                double ph = 0;
                for (size_t i = 0; c.hz > 0 && i < a.size(); ++i) {
                    const double t = double(i) / 11025, share = (t - pictureAt) / pictureS;
                    ph += 2 * M_PI * (c.hz + c.driftHz * double(i) / double(a.size())) / 11025;
                    if ((c.from < 0 || share >= c.from) && share < c.to) a[i] += float(amp * std::sin(ph));
                }
                std::printf("%-10s %-8s %-24s", modeInfo(m).name, other ? "other's" : "ours", c.name);
                const double notchHz = c.hz > 0 ? (c.driftHz > 0 ? c.hz + c.driftHz / 2 : c.hz) : 0;
                std::printf(" %s", cell(decode(a, 11025, o, 4096, true), m, sent.picture).c_str());
                std::printf(" %s", notchHz > 0 ? cell(decode(a, 11025, o, 4096, true, 0, notchHz), m, sent.picture).c_str()
                                               : "       -");
                std::printf(" %s", cell(decode(a, 11025, o, 4096, true, 2), m, sent.picture).c_str());
                std::printf(" %s\n", cell(decode(a, 11025, o, 4096, true, 3), m, sent.picture).c_str());
            }
        }
}

// Carriers among and beside the picture's tones, on our test card and the photo, drawn unlike the
// table above: as strong as the signal and 10 dB under at 1000 to 2300 Hz, 10 dB under on the
// leader's tone (1900 Hz), wobbling +-30 Hz over 25 s, drifting 120 Hz over the recording, two at
// once, starting or stopping inside the picture, and under noise from another generator (a
// minimal-standard generator's Gaussians, 10 dB in 3 kHz, seed 21: no seed of the other tables).
// Each carrier's phase starts at a quarter turn, from 1.5 s before the header. Decoded with no
// notch, the fixed notch at the carrier (the 1750 Hz one of two; the middle of a wobble or
// drift) and the automatic notch fast and slow. Aligned PSNR, dB; "lost": no picture in the
// right mode, "part": fewer lines than the mode's.
void Bench::carriersAcrossTheBand()
{
    std::printf("\n== Carriers across the band, on both pictures (aligned PSNR, dB)\n");
    std::vector<int> modes = {9, 6, 3, 15, 16};
    if (!pick.empty()) modes = pick;
    RxOptions o; // as vareror-wav decodes a file
    o.rxBuffer = 1;
    struct Tone {
        double hz, dB, wobbleHz, driftHz;
    };
    struct Cond {
        std::string name;
        std::vector<Tone> tones;
        double from = -1, to = 2; // share of the picture (-1: from the start)
        bool noise = false;
    };
    std::vector<Cond> conds = {{"clean", {}}};
    for (double dB : {0.0, -10.0})
        for (double hz : {1000.0, 1300.0, 1500.0, 1750.0, 2000.0, 2300.0}) {
            char b[40];
            std::snprintf(b, sizeof b, "%.0f Hz %.0f dB", hz, dB);
            conds.push_back({b, {{hz, dB, 0, 0}}});
        }
    conds.push_back({"1900 Hz -10 dB (leader)", {{1900, -10, 0, 0}}});
    conds.push_back({"1750 Hz -10 dB +-30 Hz", {{1750, -10, 30, 0}}});
    conds.push_back({"1690-1810 Hz -10 dB", {{1690, -10, 0, 120}}});
    conds.push_back({"1000+1750 Hz -10 dB", {{1000, -10, 0, 0}, {1750, -10, 0, 0}}});
    conds.push_back({"1300 Hz -10 dB, starts", {{1300, -10, 0, 0}}, 0.6, 2});
    conds.push_back({"2000 Hz -10 dB, stops", {{2000, -10, 0, 0}}, -1, 0.6});
    conds.push_back({"noise 10 dB", {}, -1, 2, true});
    conds.push_back({"noise, 1750 Hz -10 dB", {{1750, -10, 0, 0}}, -1, 2, true});
    conds.push_back({"noise, 1300 Hz -10 dB +-30", {{1300, -10, 30, 0}}, -1, 2, true});
    std::printf("%-10s %-6s %-28s %8s %8s %8s %8s\n", "mode", "pic", "carrier", "none", "notch", "auto fast", "auto slow");
    auto cell = [](const Result &r, int m, const RgbImage &pic) {
        char b[16];
        if (!r.found || r.mode != m) std::snprintf(b, sizeof b, "%8s", "lost");
        else if (r.lines < modeInfo(m).height) std::snprintf(b, sizeof b, "%4.1f/%-3d", psnrIn(r, m, pic), r.lines);
        else std::snprintf(b, sizeof b, "%8.1f", psnrIn(r, m, pic));
        return std::string(b);
    };
    for (int m : modes)
        for (int which = 0; which < 2; ++which) {
            const RgbImage src = sourceFor(which ? photo : card, modeInfo(m));
            auto clean = transmission(m, src, 11025);
            clean.insert(clean.begin(), size_t(1.0 * 11025), 0.0f); // 1.5 s before the header
            const double headerAt = 1.5;
            const double rms = rmsOf(clean, size_t((headerAt + 0.1) * 11025), size_t((headerAt + 0.5) * 11025));
            const double pictureAt = headerAt + modeInfo(m).headerMs() / 1000;
            const double pictureS = double(clean.size()) / 11025 - pictureAt;
            for (const Cond &c : conds) {
                auto a = clean;
                if (c.noise) {
                    std::minstd_rand gen(21);
                    std::normal_distribution<double> nd;
                    const double sigma = std::sqrt(0.125 / std::pow(10.0, 1.0) * (11025.0 / 2) / 3000.0);
                    for (float &x : a) x += float(sigma * nd(gen));
                }
                for (const Tone &t : c.tones) {
                    const double amp = std::sqrt(2.0) * rms * std::pow(10.0, t.dB / 20);
                    double ph = M_PI / 2;
                    for (size_t i = 0; i < a.size(); ++i) {
                        const double s = double(i) / 11025, share = (s - pictureAt) / pictureS;
                        const double hz = t.hz + t.wobbleHz * std::sin(2 * M_PI * s / 25) + t.driftHz * double(i) / double(a.size());
                        ph += 2 * M_PI * hz / 11025;
                        if ((c.from < 0 || share >= c.from) && share < c.to) a[i] += float(amp * std::sin(ph));
                    }
                }
                std::printf("%-10s %-6s %-28s", modeInfo(m).name, which ? "photo" : "card", c.name.c_str());
                double notchHz = 0;
                for (const Tone &t : c.tones)
                    if (notchHz == 0 || std::fabs(t.hz - 1750) < 1) notchHz = t.hz + t.driftHz / 2;
                std::printf(" %s", cell(decode(a, 11025, o, 4096, true), m, src).c_str());
                std::printf(" %s", notchHz > 0 ? cell(decode(a, 11025, o, 4096, true, 0, notchHz), m, src).c_str() : "       -");
                std::printf(" %s", cell(decode(a, 11025, o, 4096, true, 2), m, src).c_str());
                std::printf(" %s\n", cell(decode(a, 11025, o, 4096, true, 3), m, src).c_str());
                std::fflush(stdout);
            }
        }
}

// Where a decoded picture sits against its source: the shift (dx, dy) that fits it best.
void bestShift(const RgbImage &decoded, const RgbImage &ref, int &dx, int &dy)
{
    const RgbImage d = scaled(decoded, ref.width, ref.height);
    double best = -1;
    for (int y = -3; y <= 3; ++y)
        for (int x = -12; x <= 12; ++x) {
            const double p = shiftedPsnr(d, ref, x, y);
            if (p > best) { best = p; dx = x; dy = y; }
        }
}

// The first picture a receiver with these options ends on `a` (11025 Hz), forced into
// `forceMode` from its first line where that is a mode; found false where none ends.
Result firstPicture(const std::vector<float> &a, const RxOptions &o, int forceMode = -1)
{
    Receiver rx(11025);
    rx.setOptions(o);
    rx.setDrawWhileArriving(false);
    if (forceMode >= 0) rx.startScan(forceMode, Receiver::ForcedStart::FirstLine);
    Result r;
    for (size_t p = 0; p < a.size() && !r.found; p += 4096) {
        rx.process(a.data() + p, std::min<size_t>(4096, a.size() - p));
        if ((rx.takeEvents() & RxEnded) && rx.lastFinished().lines > 0) {
            takeFinished(r, rx);
        }
    }
    return r;
}

// One draw below 0 dB: `clean` with noise of another source at `snr`, decoded by `run`, its
// PSNR against `ref`, its shift, and whether it is whole and where the clean decode (shifted
// rdx, rdy) put it, within 2 pixels across.
struct Draw {
    Result r;
    double psnr = 0;
    int dx = 0, dy = 0;
    bool whole = false, inPlace = false;
};
Draw drawBelowZero(const std::vector<float> &clean, double snr, unsigned seed, int m, const RgbImage &ref, int rdx, int rdy,
                   const std::function<Result(const std::vector<float> &)> &run)
{
    auto a = clean;
    addOtherNoise(a, 11025, snr, seed);
    Draw d;
    d.r = run(a);
    d.psnr = psnrIn(d.r, m, ref);
    if (d.psnr > 0) bestShift(d.r.pic, ref, d.dx, d.dy);
    d.whole = d.psnr > 0 && d.r.lines >= modeInfo(m).height;
    d.inPlace = d.psnr > 0 && d.dy == rdy && std::abs(d.dx - rdx) <= 2;
    return d;
}

// Below 0 dB (white noise in 3 kHz, drawn by addOtherNoise, 2 s of it before the header and
// after the picture): over each draw, is the picture found in its mode, whole (every line), in
// place (where the clean decode of the same file puts it, within 2 pixels) and how well. Each
// cell: draws with the picture found whole and in place, of all, then the lowest PSNR of any
// draw (0: one lost); with the header read ("VIS") and with the mode forced ("forced": as
// `--mode`, from the first line). Both pictures: another sender's test card and our photo.
void Bench::weakSignals()
{
    std::vector<double> snrs = {-2, -3, -4, -5, -6};
    if (!snrPick.empty()) snrs = snrPick;
    std::vector<int> modes = {9, 6, 3, 15, 16};
    if (!pick.empty()) modes = pick;
    std::printf("\n== Weak signals (noise of another source, seeds %u-%u; whole and in place / draws, lowest aligned "
                "PSNR dB)\n", seed0, seed1);
    RxOptions o; // as vareror-wav decodes a file
    o.rxBuffer = 1;
    RxOptions forcedOpts = o;
    forcedOpts.autoRestart = false;
    auto run = [&](const std::vector<float> &a, int forceMode) { return firstPicture(a, forceMode >= 0 ? forcedOpts : o, forceMode); };
    std::printf("%-10s %-6s %-6s", "mode", "pic", "");
    for (double snr : snrs) std::printf(" %10.0f", snr);
    std::printf("\n");
    for (int m : modes)
        for (int k = 0; k < 2; ++k) {
            // (--card or --photo: only that one)
            if (std::any_of(tables, tables + 3, [](bool t) { return t; }) && !tables[k]) continue;
            const ModeInfo &mi = modeInfo(m);
            const Sent sent = k == 0 ? otherSendersCard(m) : Sent{sourceFor(photo, mi)};
            auto clean = sent.signal(m);
            clean.insert(clean.begin(), size_t(1.5 * 11025), 0.0f);
            clean.resize(clean.size() + size_t(0.5 * 11025), 0.0f);
            const Result ref = run(clean, -1);
            int rdx = 0, rdy = 0;
            if (ref.found) bestShift(ref.pic, sent.picture, rdx, rdy);
            for (int forced = 0; forced < 2; ++forced) {
                std::printf("%-10s %-6s %-6s", mi.name, k == 0 ? "card" : "photo", forced ? "forced" : "VIS");
                std::string lines;
                for (double snr : snrs) {
                    int good = 0;
                    double low = 1e9;
                    for (unsigned seed = seed0; seed <= seed1; ++seed) {
                        const Draw d = drawBelowZero(clean, snr, seed, m, sent.picture, rdx, rdy,
                                                     [&](const std::vector<float> &a) { return run(a, forced ? m : -1); });
                        const Result &r = d.r;
                        const double p = d.psnr;
                        const int dx = d.dx, dy = d.dy;
                        const bool whole = d.whole, inPlace = d.inPlace;
                        good += whole && inPlace ? 1 : 0;
                        low = std::min(low, p);
                        if (!saveDir.empty() && !(whole && inPlace) && r.found)
                            savePicture(r.pic, saveDir + "/weak_" + std::to_string(m) + (k == 0 ? "_card_" : "_photo_") +
                                                   (forced ? "forced_" : "vis_") + std::to_string(int(-snr)) + "_" +
                                                   std::to_string(seed) + ".png");
                        if (detail) {
                            char b[160];
                            // (a photo's rows differ little at this level: its colour, sent once a line pair,
                            // may tip the shift by a row where the luminance alone does not)
                            int lx = 0, ly = 0;
                            if (p > 0) bestShift(greyOf(r.pic), greyOf(sent.picture), lx, ly);
                            std::snprintf(b, sizeof b, "    %4.0f dB seed %u: %s lines %d/%d shift %d,%d (luminance %d,%d; "
                                          "clean %d,%d) start %+.1f ms slant %.0f ppm %.1f dB\n", snr, seed,
                                          r.found ? modeInfo(r.mode).name : "none", r.lines, mi.height, dx, dy, lx, ly, rdx,
                                          rdy, r.found ? 1000 * (r.start - ref.start) : 0.0, r.slant, p);
                            lines += b;
                        }
                    }
                    std::printf("   %d/%d %4.1f", good, seedCount, low);
                }
                std::printf("\n%s", lines.c_str());
                std::fflush(stdout);
            }
        }
}

// With --snrs: the sender's clock off by a sound card's error and by 0.5 %, below 0 dB (noise
// of another source, as the weak table). Each cell: draws whole and in place (where the clean
// decode of the same skewed signal puts it, within 2 pixels) of all, then the lowest PSNR.
void Bench::clockOffBelowZero()
{
    std::vector<int> modes = {9, 6, 3, 15, 16};
    if (!pick.empty()) modes = pick;
    std::printf("\n== Sample clock off, below 0 dB (seeds %u-%u; whole and in place / draws, lowest aligned PSNR dB)\n",
                seed0, seed1);
    RxOptions o; // as vareror-wav decodes a file
    o.rxBuffer = 1;
    auto run = [&](const std::vector<float> &a) { return firstPicture(a, o); };
    std::printf("%-10s %-6s %8s", "mode", "pic", "ppm");
    for (double snr : snrPick) std::printf(" %10.0f", snr);
    std::printf("\n");
    for (int m : modes)
        for (int k = 0; k < 2; ++k) {
            if ((tables[0] || tables[1]) && !tables[k]) continue;
            const ModeInfo &mi = modeInfo(m);
            const RgbImage src = sourceFor(k == 0 ? card : photo, mi);
            for (double ppm : {-5000.0, -400.0, -300.0, 300.0, 400.0, 5000.0}) {
                auto clean = transmission(m, src, 11025, 1 + ppm * 1e-6);
                clean.insert(clean.begin(), size_t(1.5 * 11025), 0.0f);
                const Result ref = run(clean);
                int rdx = 0, rdy = 0;
                if (ref.found) bestShift(ref.pic, src, rdx, rdy);
                std::printf("%-10s %-6s %8.0f", mi.name, k == 0 ? "card" : "photo", ppm);
                std::string lines;
                for (double snr : snrPick) {
                    int good = 0;
                    double low = 1e9;
                    for (unsigned seed = seed0; seed <= seed1; ++seed) {
                        const Draw d = drawBelowZero(clean, snr, seed, m, src, rdx, rdy, run);
                        const Result &r = d.r;
                        const double p = d.psnr;
                        const int dx = d.dx, dy = d.dy;
                        const bool ok = d.whole && d.inPlace;
                        good += ok ? 1 : 0;
                        low = std::min(low, p);
                        if (detail) {
                            char b[160];
                            std::snprintf(b, sizeof b, "    %4.0f dB seed %u: lines %d/%d shift %d,%d (clean %d,%d) slant %.0f ppm %.1f dB%s\n",
                                          snr, seed, r.lines, mi.height, dx, dy, rdx, rdy, r.slant, p, ok ? "" : " BAD");
                            lines += b;
                        }
                    }
                    std::printf("   %d/%d %4.1f", good, seedCount, low);
                }
                std::printf("\n%s", lines.c_str());
                std::fflush(stdout);
            }
        }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Bench bench;
    std::string only;
    bench.parse(argc, argv, only);
    auto run = [&](const char *section) { return only.empty() || only == section; };
    if (run("files") || run("modes")) bench.fidelityOnFiles();
    if (run("modes")) bench.everyMode();
    if (run("rates")) bench.otherRates();
    if (run("noise")) bench.noiseTables();
    if (run("spread")) bench.spreadOverSeeds();
    if (run("conditions")) bench.conditionsOfTheAir();
    if (run("echoes")) bench.echoes();
    if (run("echoes") || run("multipath")) bench.echoesWide();
    if (run("overdrive")) bench.overdrivenInput();
    if (run("crashes")) bench.staticCrashes();
    if (run("clicks")) bench.leaderClicks();
    if (run("forced")) bench.forcedModes();
    if (run("weak")) bench.weakSignals();
    if (run("headless")) bench.headlessInNoise();
    if (run("carriers")) bench.steadyCarriers();
    if (run("carriers") || run("band")) bench.carriersAcrossTheBand();
    if (run("smoothing")) bench.noiseSmoothing();
    if (run("drift")) bench.drift();
    if (run("hum")) bench.mainsHum();
    if (run("phases")) bench.carrierPhases();
    if (run("losses")) bench.picturesLost();
    if (run("false")) bench.falseStarts();
    if (run("afterheader")) bench.headerThenNoise();
    if (run("slant")) bench.clockOff();
    if (run("slant") && !bench.snrPick.empty()) bench.clockOffBelowZero();
    if (run("speed")) bench.speed();
    if (run("process")) bench.wholeProcess();
    if (run("memory")) bench.memory();
    if (run("jobs")) bench.jobCalls();
    return 0;
}
