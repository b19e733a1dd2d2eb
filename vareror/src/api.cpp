// The C interface: thin functions over the engine instance, the DIB table and the settings.
// Without an engine (before mmsCreate, after mmsDelete) the engine functions do nothing and
// return 0 or an empty text.

#include "vareror.h"

#include "dib.h"
#include "engine.h"
#include "modes.h"
#include "optiondialog.h"
#include "settings.h"
#include "version.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace vareror;
using namespace vareror::lib;

namespace {

// The one settings record: storeOption writes it, storedOption reads it, and mmsCreate replaces it
// whole with values from the settings file before the engine is made from it.
EngineSettings g_settings;
// Null before mmsCreate and after mmsDelete; every engine function tests it before use.
std::unique_ptr<Engine> g_engine;
// Options set before mmsCreate, applied over the settings file when it is loaded.
std::vector<std::pair<QString, QString>> g_pending;
// Set only through mmsSetOptionTitle while an engine exists, and handed to the option dialog.
QString g_optionTitle;
// The caller's window handle taken as a widget, used as the option dialog's parent; cleared by
// mmsDelete.
QWidget *g_window = nullptr;

// The engine's own texts handed out by pointer. Texts cross the interface as UTF-8 both ways,
// so that names outside ASCII (a folder, a file, a sound card) arrive as they are.
std::string g_fskIdRx, g_fskIdTx;
// Each name has its own slot, so a pointer returned for one option stays valid until vrrGetOption
// is asked for that same name again.
std::map<QString, std::string> g_optionTexts; // one per option name
// Returned in place of a text when there is no engine or no such mode, so the caller never
// receives a null pointer.
const char kEmpty[] = "";

// A null pointer from the caller becomes a null QString, which counts as empty.
QString fromCaller(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

// The returned pointer lives in `slot` and stays valid only until the same slot is written again.
const char *hold(std::string &slot, const QString &value)
{
    slot = value.toStdString();
    return slot.c_str();
}

// The FSK ID is sent and received in Latin-1 characters (its alphabet is a part of ASCII).
const char *holdLatin1(std::string &slot, const std::string &latin1)
{
    // Widens each Latin-1 byte to a character, so hold hands the caller UTF-8 like every other
    // text.
    return hold(slot, QString::fromLatin1(latin1.data(), qsizetype(latin1.size())));
}

// Validates and stores one option in the settings; false for an unknown name or a bad value.
bool storeOption(const QString &name, const QString &value)
{
    // Shared out-flag for each toInt below; a value that is not a whole number leaves it false.
    bool ok = false;
    if (name == "input" || name == "output") {
        const QString v = value.trimmed();
        // After trimming, an empty value or exactly "wav:" is refused and the old setting stays.
        if (v.isEmpty() || v == "wav:")
            return false;
        (name == "input" ? g_settings.input : g_settings.output) = v;
        return true;
    }
    if (name == "rate") {
        const int r = value.trimmed().toInt(&ok);
        if (!ok || !validRate(r))
            return false;
        g_settings.rate = r;
        return true;
    }
    // "clock" sets both ends; "rxclock" passes only the first test and sets clock; "txclock"
    // passes only the second and sets txClock.
    if (name == "clock" || name == "rxclock" || name == "txclock") {
        double f = 1.0;
        if (!parseClock(value, f))
            return false;
        if (name != "txclock")
            g_settings.clock = f;
        if (name != "rxclock")
            g_settings.txClock = f;
        return true;
    }
    if (name == "jobms") {
        const int ms = value.trimmed().toInt(&ok);
        // From one millisecond up to 3600000, one hour.
        if (!ok || ms < 1 || ms > 3600000)
            return false;
        g_settings.jobMs = ms;
        return true;
    }
    if (name == "ptt") {
        // Lowercased before the check, so the stored method is always lowercase.
        const QString m = value.trimmed().toLower();
        if (!validPttMethod(m))
            return false;
        g_settings.ptt = m;
        return true;
    }
    if (name == "pttport") {
        // Taken as it comes, trimmed, even when empty; nothing checks it here.
        g_settings.pttPort = value.trimmed();
        return true;
    }
    if (name == "pttspeed") {
        const int speed = value.trimmed().toInt(&ok);
        if (!ok || !validSerialSpeed(speed))
            return false;
        g_settings.pttSpeed = speed;
        return true;
    }
    if (name == "rigmodel") {
        const int m = value.trimmed().toInt(&ok);
        if (!ok || m <= 0)
            return false;
        g_settings.rigModel = m;
        return true;
    }
    // An unknown name, including "settingsfile", which storedOption only reads, makes vrrSetOption
    // return 0.
    return false;
}

QString storedOption(const QString &name)
{
    if (name == "input")
        return g_settings.input;
    if (name == "output")
        return g_settings.output;
    if (name == "rate")
        return QString::number(g_settings.rate);
    // "clock" and "rxclock" both read the receive value; 12 significant digits keep a fine
    // calibration such as 1.000012345 readable back.
    if (name == "clock" || name == "rxclock")
        return QString::number(g_settings.clock, 'g', 12);
    if (name == "txclock")
        return QString::number(g_settings.txClock, 'g', 12);
    if (name == "pttspeed")
        return QString::number(g_settings.pttSpeed);
    if (name == "jobms")
        return QString::number(g_settings.jobMs);
    if (name == "ptt")
        return g_settings.ptt;
    if (name == "pttport")
        return g_settings.pttPort;
    if (name == "rigmodel")
        return QString::number(g_settings.rigModel);
    if (name == "settingsfile")
        return EngineSettings::filePath();
    return {};
}

} // namespace

extern "C" {

const char *mmsGetVersion(void) { return core::versionText(); }

// A second call while an engine exists returns 1 and changes nothing; the second argument is
// ignored.
int32_t mmsCreate(void *hWnd, int32_t)
{
    if (g_engine)
        return 1;
    // Starts from a default record carrying only jobMs over, then loads the file over it.
    EngineSettings fresh;
    fresh.jobMs = g_settings.jobMs;
    fresh.load();
    g_settings = fresh;
    // Options set before creation were already stored in the old g_settings, which was just
    // replaced; replaying them in order puts them back over the file, the later one winning for a
    // repeated name.
    for (const auto &[name, value] : g_pending)
        storeOption(name, value);
    // Emptied so a later mmsCreate after mmsDelete does not apply them again.
    g_pending.clear();
    g_window = static_cast<QWidget *>(hWnd);
    g_engine = std::make_unique<Engine>(g_settings);
    // Called once the pending options are merged, so the save sees them.
    g_engine->saveSettings();
    return 1;
}

int32_t mmsStart(void)
{
    if (!g_engine)
        return 0;
    g_engine->start();
    return 1;
}

int32_t mmsDelete(void)
{
    if (!g_engine)
        return 0;
    // Only the engine goes; g_settings, the title and the DIB table stay, and options set
    // afterwards queue again in g_pending.
    g_engine.reset();
    g_window = nullptr;
    return 1;
}

int32_t mmsSetOptionTitle(const char *text)
{
    if (!g_engine)
        return 0;
    // A null text leaves an empty title.
    g_optionTitle = fromCaller(text);
    return 1;
}

int32_t mmsOption(void)
{
    if (!g_engine)
        return 0;
    // The dialog runs its own event loop: the program's timer may call in meanwhile.
    return showOptionDialog(g_window, g_optionTitle, *g_engine) ? 1 : 0;
}

// ---- DIBs ----

int32_t mmsCreateDIB(int32_t width, int32_t height)
{
    // The DIB table is independent of the engine, so the DIB functions work with or without one.
    return DibTable::instance().create(width, height);
}

int32_t mmsDeleteDIB(int32_t dib) { return DibTable::instance().remove(dib) ? 1 : 0; }

int32_t mmsFillDIB(int32_t dib, int32_t colour)
{
    QImage *image = DibTable::instance().find(dib);
    if (!image)
        return 0;
    // The colour arrives in the caller's BGR order and fromBgr turns it into a Qt colour.
    image->fill(fromBgr(colour));
    return 1;
}

int32_t mmsCopyDIB(int32_t dib)
{
    QImage *image = DibTable::instance().find(dib);
    // The clipboard needs a GUI application; under a bare core application this returns 0. The
    // clipboard gets a deep copy, so later drawing into the DIB leaves it alone.
    if (!image || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    QGuiApplication::clipboard()->setImage(image->copy());
    return 1;
}

// The middle argument is ignored.
int32_t mmsSetBitmap(int32_t rxDib, int32_t, int32_t txDib)
{
    if (!g_engine)
        return 0;
    g_engine->setBitmaps(rxDib, txDib);
    return 1;
}

int32_t mmsSetTuneBitmap(int32_t specDibA, int32_t specDibB, int32_t tuneDib)
{
    if (!g_engine)
        return 0;
    g_engine->setTuneBitmaps(specDibA, specDibB, tuneDib);
    return 1;
}

int32_t mmsDrawDIBwnd(void *hWnd, const int32_t *dstRect, int32_t dib, const int32_t *srcRect,
                      int32_t mode)
{
    const QImage *image = DibTable::instance().find(dib);
    if (!image)
        return 0;
    // Mode 4 is the only value that changes the drawing; it is passed on as a flag.
    return drawToWidget(static_cast<QWidget *>(hWnd), dstRect, *image, srcRect, mode == 4) ? 1 : 0;
}

int32_t mmsDrawDIBdc(QPaintDevice *hDC, const int32_t *dstRect, int32_t dib,
                     const int32_t *srcRect, int32_t mode)
{
    const QImage *image = DibTable::instance().find(dib);
    if (!image)
        return 0;
    return stretchDraw(hDC, dstRect, *image, srcRect, mode == 4) ? 1 : 0;
}

int32_t mmsDrawDIBbmp(int32_t dib, const int32_t *dstRect, const QImage *bitmap,
                      const int32_t *srcRect, int32_t mode)
{
    QImage *target = DibTable::instance().find(dib);
    // Resolves the caller's bitmap pointer to an image; null when the table cannot resolve it.
    const QImage *source = DibTable::instance().resolveBitmap(bitmap);
    if (!target || !source)
        return 0;
    // Drawing an image into itself: `copy` shares the pixels until painting detaches the target,
    // so the source read stays the picture from before the draw.
    if (source == target) {
        const QImage copy = *source;
        return stretchDraw(target, dstRect, copy, srcRect, mode == 4) ? 1 : 0;
    }
    return stretchDraw(target, dstRect, *source, srcRect, mode == 4) ? 1 : 0;
}

int32_t mmsDrawTransDIBdc(QPaintDevice *hDC, int32_t x, int32_t y, const QImage *bitmap,
                          int32_t keyColour)
{
    const QImage *source = DibTable::instance().resolveBitmap(bitmap);
    if (!source)
        return 0;
    return keyedDraw(hDC, x, y, *source, fromBgr(keyColour)) ? 1 : 0;
}

// ---- polling, modes, positions ----

int32_t mmsDoJob(int32_t) { return g_engine ? g_engine->doJob() : 0; }

int32_t mmsGetPos(int32_t kind)
{
    if (!g_engine)
        return 0;
    // Kind 0 is the receive position; any other kind is passed on to txPosition.
    return kind == 0 ? g_engine->rxPosition() : g_engine->txPosition(kind);
}

int32_t mmsGetMode(int32_t) { return g_engine ? g_engine->rxMode() : 0; }

const char *mmsGetModeName(int32_t mode)
{
    return core::validMode(mode) ? core::modeInfo(mode).name : kEmpty;
}

// Needs no engine, only the mode tables.
int32_t mmsGetImageSize(int32_t mode) { return int32_t(core::packedImageSize(mode)); }

const char *mmsGetFSKID(void)
{
    if (!g_engine)
        return kEmpty;
    // A slot apart from mmsSetFSKID's, so reading one never overwrites the text the other
    // returned.
    return holdLatin1(g_fskIdRx, g_engine->receivedFskId());
}

const char *mmsSetFSKID(const char *text)
{
    if (!g_engine)
        return kEmpty;
    // A null text only reads back the current ID; characters outside Latin-1 become '?' in
    // toLatin1.
    if (text)
        g_engine->setFskIdText(fromCaller(text).toLatin1().toStdString());
    // Returns what the engine now holds, which can differ from what was given.
    return holdLatin1(g_fskIdTx, g_engine->fskIdText());
}

// ---- transmit and receive ----

int32_t mmsSendPic(int32_t mode) { return g_engine && g_engine->sendPic(mode) ? 1 : 0; }
int32_t mmsSendTone(int32_t hz) { return g_engine && g_engine->sendTone(hz) ? 1 : 0; }

int32_t mmsSendStop(void)
{
    if (!g_engine)
        return 0;
    g_engine->sendStop();
    return 1;
}

int32_t mmsStartScan(int32_t mode) { return g_engine && g_engine->startScan(mode) ? 1 : 0; }
int32_t mmsStopScan(int32_t) { return g_engine && g_engine->stopScan() ? 1 : 0; }
int32_t mmsReSync(void) { return g_engine && g_engine->reSync() ? 1 : 0; }
int32_t mmsCorrectSlant(void) { return g_engine && g_engine->correctSlant() ? 1 : 0; }

// The first argument is ignored; any nonzero `on` keys the PTT.
int32_t mmsSetPTT(void *, int32_t on)
{
    if (!g_engine)
        return 0;
    g_engine->setManualPtt(on != 0);
    return 1;
}

// ---- words ----

int32_t mmsSetRxControl(int32_t word) { return g_engine ? g_engine->setRxWord(word) : 0; }
// These return the engine's own result, not just 1.
int32_t mmsSetTxControl(int32_t word) { return g_engine ? g_engine->setTxWord(word) : 0; }
int32_t mmsSetLMS(int32_t mode) { return g_engine ? g_engine->setLms(mode) : 0; }
int32_t mmsSetTuneControl(int32_t word) { return g_engine ? g_engine->setTuneWord(word) : 0; }
int32_t mmsSetNotch(int32_t hz) { return g_engine ? g_engine->setNotch(hz) : 0; }

int32_t mmsSetSpecRange(int32_t lowHz, int32_t highHz)
{
    return g_engine && g_engine->setSpecRange(lowHz, highHz) ? 1 : 0;
}

// Copies at most size-1 bytes and always terminates when size > 0. Example: size 4 with "abcdef"
// stops at n = 3, text[3] is 'd', not a continuation byte, so "abc" is copied and 3 returned. With
// "aé" (é is two bytes, 0xC3 0xA9) and size 3, n = 2 lands on 0xA9, steps back to 1, and only "a"
// is copied.
int32_t mmsStrCopy(char *buffer, int32_t size, const char *text)
{
    // A null buffer or a size of zero or less writes nothing, not even a terminator.
    if (!buffer || size <= 0)
        return 0;
    int32_t n = 0;
    if (text)
        while (n < size - 1 && text[n] != '\0')
            ++n;
    // A UTF-8 character cut by the size is left out whole.
    if (text && text[n] != '\0')
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, text ? text : "", size_t(n));
    buffer[n] = '\0';
    return n;
}

// ---- Tovaro's extensions of the interface ----

uint32_t vrrGetOutputGain(void) { return outputGain(); }

uint32_t vrrSetOutputGain(uint32_t gain)
{
    setOutputGain(gain);
    // Returns the value read back, not the argument.
    return outputGain();
}

int32_t vrrPlaySamples(const float *samples, int32_t count, int32_t sampleRate)
{
    return g_engine && g_engine->playSamples(samples, count, sampleRate) ? 1 : 0;
}

int32_t vrrSetOption(const char *name, const char *value)
{
    if (!name || !value)
        return 0;
    // The name is trimmed and lowercased; the value is left for storeOption, which trims where it
    // matters.
    const QString n = fromCaller(name).trimmed().toLower();
    const QString v = fromCaller(value);
    // "clock" sets both ends' calibration: a change of either counts.
    const auto state = [&n] { return n == "clock" ? storedOption("rxclock") + storedOption("txclock") : storedOption(n); };
    // Taken before storing so the engine hears of a change only when the stored text really
    // differs: setting "rate" to its current value calls nothing.
    const QString before = state();
    if (!storeOption(n, v))
        return 0;
    // Without an engine the option is stored now and queued, so mmsCreate can lay it over what the
    // settings file loads.
    if (!g_engine) {
        g_pending.emplace_back(n, v);
        return 1;
    }
    if (state() != before)
        g_engine->optionChanged(n);
    return 1;
}

const char *vrrGetOption(const char *name)
{
    if (!name)
        return kEmpty;
    const QString n = fromCaller(name).trimmed().toLower();
    // These names are answered from the settings, with or without an engine; any other name is
    // asked of the engine, and is empty without one.
    static const QStringList stored = {"input", "output", "rate", "clock", "rxclock", "txclock", "jobms",
                                       "ptt", "pttport", "pttspeed", "rigmodel", "settingsfile"};
    // (its first name, "filefault", from when it told only of files, still answers)
    if (n == "notices" || n == "filefault") {
        // What the engine tells the operator through the program: what it could not read,
        // write, open or key, and what happened once; the settings file's trouble is kept
        // after mmsDelete, whose settings write is the last.
        QStringList faults;
        // Engine faults come first, then the settings' fault and damage texts, joined by newlines;
        // an empty text when there are none.
        if (g_engine)
            faults << g_engine->faults();
        if (!g_settings.fault.isEmpty())
            faults << g_settings.fault;
        if (!g_settings.damage.isEmpty())
            faults << g_settings.damage;
        return hold(g_optionTexts[n], faults.join('\n'));
    }
    const QString value = stored.contains(n) ? storedOption(n)
                          : g_engine         ? g_engine->option(n)
                                             : QString();
    return hold(g_optionTexts[n], value);
}

} // extern "C"
