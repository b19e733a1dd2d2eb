#include "settings.h"

#include "ini_lines.h"
#include "whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <unistd.h>

namespace vareror::lib {

QString EngineSettings::folder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + "/.local/share";
    return base + "/Tovaro";
}

QString EngineSettings::filePath() { return folder() + "/vareror.ini"; }

bool validRate(int rate) { return rate == 11025 || rate == 44100 || rate == 48000; }

bool validPttMethod(const QString &method)
{
    return method == "none" || method == "rts" || method == "dtr" || method == "cat";
}

bool validSerialSpeed(int speed)
{
    static const int speeds[] = {0, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return std::find(std::begin(speeds), std::end(speeds), speed) != std::end(speeds);
}

bool parseClock(const QString &text, double &factor)
{
    QString t = text.trimmed().toLower();
    bool ppm = false;
    if (t.endsWith("ppm")) {
        ppm = true;
        t.chop(3);
        t = t.trimmed();
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (!ppm && v >= 0.5 && v <= 2.0) {
        factor = v;
        return true;
    }
    // A clock off by more than 10 % is no sound card.
    if (std::abs(v) > 100000)
        return false;
    factor = 1.0 + v * 1e-6;
    return true;
}

namespace {

// ---- the keys of the file ----

bool readNumber(const QString &text, int &to, bool (*valid)(int) = nullptr)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && (!valid || valid(v)))
        to = v;
    return ok && (!valid || valid(v));
}

bool readText(const QString &text, QString &to)
{
    to = text;
    return true;
}

// A device: a name, never empty, and a WAV file named when it is one.
bool readDevice(const QString &text, QString &to)
{
    const QString v = text.trimmed();
    if (v.isEmpty() || v == QLatin1String("wav:"))
        return false;
    to = v;
    return true;
}

QByteArray numberText(int v) { return QByteArray::number(v); }
QByteArray clockText(double v) { return ini::quoted(QString::number(v, 'g', 12)); }

// One key of the file: its group and name, the setting as the option dialog names it, how a
// value written there is read (false for a value of no use) and how the setting is written.
struct Key {
    const char *group, *name, *words;
    bool (*read)(EngineSettings &, const QString &);
    QByteArray (*write)(const EngineSettings &);
    bool keptOnlyWhenSet = false; // a new file holds it only when it is not at its default
};

// In the order of a new file.
const Key kKeys[] = {
    {"engine", "fskId", "FSK ID text", [](EngineSettings &s, const QString &v) { return readText(v, s.fskId); },
     [](const EngineSettings &s) { return ini::quoted(s.fskId); }},
    {"engine", "lastRxMode", "the mode last received",
     [](EngineSettings &s, const QString &v) { return readNumber(v, s.lastRxMode, [](int m) { return m >= 0; }); },
     [](const EngineSettings &s) { return numberText(s.lastRxMode); }},
    {"engine", "lms", "LMS mode",
     [](EngineSettings &s, const QString &v) { return readNumber(v, s.lms, [](int m) { return m >= 0 && m <= 2; }); },
     [](const EngineSettings &s) { return numberText(s.lms); }},
    {"engine", "rxControl", "the options of the Receive page",
     [](EngineSettings &s, const QString &v) { return readNumber(v, s.rxWord); },
     [](const EngineSettings &s) { return numberText(s.rxWord); }},
    {"engine", "tuneControl", "the tuning display's kind",
     [](EngineSettings &s, const QString &v) { return readNumber(v, s.tuneWord); },
     [](const EngineSettings &s) { return numberText(s.tuneWord); }},
    {"engine", "txControl", "the options of the Transmit page",
     [](EngineSettings &s, const QString &v) { return readNumber(v, s.txWord); },
     [](const EngineSettings &s) { return numberText(s.txWord); }},
    {"ptt", "method", "PTT",
     [](EngineSettings &s, const QString &v) {
         const QString m = v.trimmed().toLower();
         return validPttMethod(m) && readText(m, s.ptt);
     },
     [](const EngineSettings &s) { return ini::quoted(s.ptt); }},
    {"ptt", "port", "Port (PTT)", [](EngineSettings &s, const QString &v) { return readText(v.trimmed(), s.pttPort); },
     [](const EngineSettings &s) { return ini::quoted(s.pttPort); }},
    {"ptt", "rigModel", "Rig (CAT)",
     [](EngineSettings &s, const QString &v) { return readNumber(v, s.rigModel, [](int m) { return m > 0; }); },
     [](const EngineSettings &s) { return numberText(s.rigModel); }},
    {"ptt", "speed", "Speed (CAT)",
     [](EngineSettings &s, const QString &v) { return readNumber(v, s.pttSpeed, validSerialSpeed); },
     [](const EngineSettings &s) { return numberText(s.pttSpeed); }},
    {"sound", "clock", "Clock calibration, receive",
     [](EngineSettings &s, const QString &v) { return parseClock(v, s.clock); },
     [](const EngineSettings &s) { return clockText(s.clock); }},
    {"sound", "input", "Input (receive)", [](EngineSettings &s, const QString &v) { return readDevice(v, s.input); },
     [](const EngineSettings &s) { return ini::quoted(s.input); }},
    {"sound", "inputPlayed", "the input file played to its end",
     [](EngineSettings &s, const QString &v) { return readText(v, s.inputPlayed); },
     [](const EngineSettings &s) { return ini::quoted(s.inputPlayed); }, true},
    {"sound", "inputWav", "the input's WAV file",
     [](EngineSettings &s, const QString &v) { return readText(v.trimmed(), s.inputWav); },
     [](const EngineSettings &s) { return ini::quoted(s.inputWav); }},
    {"sound", "output", "Output (transmit)",
     [](EngineSettings &s, const QString &v) { return readDevice(v, s.output); },
     [](const EngineSettings &s) { return ini::quoted(s.output); }},
    {"sound", "outputWav", "the output's WAV file",
     [](EngineSettings &s, const QString &v) { return readText(v.trimmed(), s.outputWav); },
     [](const EngineSettings &s) { return ini::quoted(s.outputWav); }},
    {"sound", "rate", "Sample rate",
     [](EngineSettings &s, const QString &v) { return readNumber(v, s.rate, validRate); },
     [](const EngineSettings &s) { return numberText(s.rate); }},
    {"sound", "txClock", "Clock calibration, transmit",
     [](EngineSettings &s, const QString &v) { return parseClock(v, s.txClock); },
     [](const EngineSettings &s) { return clockText(s.txClock); }},
};

const Key *keyOf(const ini::Line &line)
{
    for (const Key &k : kKeys)
        if (line.group == QLatin1String(k.group) && line.key == QLatin1String(k.name))
            return &k;
    return nullptr;
}

// What a setting is when the file does not hold it: its default, and for the output's clock
// the input's (files from before the output had a calibration of its own share one).
QByteArray missingValue(const Key &k, const EngineSettings &s)
{
    EngineSettings d;
    d.txClock = s.clock;
    return k.write(d);
}

// ---- reading ----

// What a file's bytes hold, read over `base`: the settings, the settings lost to damage and
// what the damage is, by line.
struct Reading {
    EngineSettings settings;
    QStringList lost;                    // the dialog's words
    QMap<ini::Flaw, QList<int>> flaws;   // the damaged lines (counted from 1)
    QList<int> uselessValues;
    bool unended = false;                // the last line has no end
    bool anyRead = false;
    // Damage that a file written again would not keep: the file is kept aside first.
    bool lossy() const
    {
        return unended || !uselessValues.isEmpty() || flaws.size() > flaws.count(ini::Flaw::NoSetting);
    }
};

Reading readSettings(const QByteArray &bytes, const EngineSettings &base)
{
    Reading r{base, {}, {}, {}, false, false};
    const ini::File file = ini::parse(bytes);
    r.unended = !file.ended;
    QList<const Key *> good, bad;
    for (qsizetype i = 0; i < file.lines.size(); ++i) {
        const ini::Line &line = file.lines[i];
        if (line.flaw != ini::Flaw::None)
            r.flaws[line.flaw] << int(i + 1);
        const Key *k = keyOf(line);
        if (!k)
            continue;
        EngineSettings tried = r.settings;
        const bool read = line.flaw == ini::Flaw::None && k->read(tried, line.value);
        if (line.flaw == ini::Flaw::None && !read)
            r.uselessValues << int(i + 1);
        // (a key written twice holds the value of its last line, as the settings reader has it)
        good.removeAll(k);
        bad.removeAll(k);
        (read ? good : bad) << k;
        if (read)
            r.settings = tried;
    }
    if (std::none_of(good.begin(), good.end(), [](const Key *k) { return std::strcmp(k->name, "txClock") == 0; }))
        r.settings.txClock = r.settings.clock; // a file from before the output's clock was kept apart
    r.anyRead = !good.isEmpty();
    for (const Key &k : kKeys)
        if (bad.contains(&k))
            r.lost << QString::fromLatin1(k.words);
    return r;
}

// "line 3", "lines 3 and 7", "lines 1, 2, 3, 4 and 40 more".
QString linesText(const QList<int> &lines)
{
    QStringList n;
    for (int line : lines.mid(0, lines.size() > 5 ? 4 : 5))
        n << QString::number(line);
    if (lines.size() == 1)
        return "line " + n.first();
    const QString last = lines.size() > 5 ? QString("%1 more").arg(lines.size() - 4) : n.takeLast();
    return "lines " + n.join(", ") + " and " + last;
}

// The damage a reading found, in plain words and the dialog's names; empty for none.
QString damageText(const QString &path, const QString &aside, const Reading &r)
{
    QStringList found;
    const auto say = [&](const QList<int> &lines, const char *one, const char *many) {
        if (!lines.isEmpty())
            found << linesText(lines) + ' ' + (lines.size() == 1 ? one : many);
    };
    say(r.flaws.value(ini::Flaw::NotText), "holds bytes that are not text", "hold bytes that are not text");
    say(r.flaws.value(ini::Flaw::Cut), "holds a value cut inside its quotes", "hold values cut inside their quotes");
    say(r.uselessValues, "holds a value of no use", "hold values of no use");
    if (r.unended)
        found << "its last line has no end (the file may have been cut short there)";
    // Lines that are no settings lose nothing: they stay where they are, and are said.
    const QList<int> others = r.flaws.value(ini::Flaw::NoSetting);
    const QString kept = others.isEmpty() ? QString()
                         : others.size() == 1
                             ? linesText(others) + " is no setting, group or comment, and stays as it is (a '#' at its "
                                                   "start makes it a comment)"
                             : linesText(others) + " are no settings, groups or comments, and stay as they are (a '#' "
                                                   "at their start makes them comments)";
    if (found.isEmpty())
        return kept.isEmpty() ? QString() : QString("%1: %2").arg(path, kept);
    if (!kept.isEmpty())
        found << kept;
    QString lost;
    if (!r.lost.isEmpty()) {
        QStringList names = r.lost;
        const QString last = names.takeLast();
        lost = (names.isEmpty() ? last + " is at its default"
                                : names.join(", ") + " and " + last + " are at their defaults") +
               (r.anyRead ? "; the rest was read" : "");
    } else {
        lost = r.anyRead ? "every setting in it was read"
                         : "no setting in it could be read, and the engine starts from its defaults";
    }
    return QString("%1 is damaged (%2): %3. It is kept as %4 when a setting is next changed")
        .arg(path, found.join("; "), lost, aside);
}

// The name a damaged file is kept under beside it: the first of "vareror.ini.damaged",
// "vareror.ini.damaged.2"... that is free or holds these very bytes (an earlier copy of other
// damage is not written over). Empty when all are taken.
QString asideName(const QString &path, const QByteArray &bytes)
{
    for (int n = 1; n < 100; ++n) {
        const QString name = path + ".damaged" + (n == 1 ? QString() : QString(".%1").arg(n));
        QFile earlier(name);
        if (!QFileInfo::exists(name) || (QFileInfo(name).isFile() && earlier.size() == bytes.size() &&
                                         earlier.open(QIODevice::ReadOnly) && earlier.readAll() == bytes))
            return name;
    }
    return {};
}

} // namespace

void EngineSettings::load()
{
    held_ = text();
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return;
    // Only a regular file is read: a FIFO in its place would hold the engine's creation, and
    // the program's start with it, for ever.
    std::string notRead;
    const int fd = vareror::files::openForReading(QFile::encodeName(path).toStdString(), &notRead);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        refused = true;
        fault = QString("%1 cannot be read (%2); it is left as it is (the engine runs with its defaults and keeps "
                        "no settings)")
                    .arg(path, fd < 0 ? QString::fromLocal8Bit(notRead.c_str()) : file.errorString());
        return;
    }
    const qint64 size = file.size();
    if (size > kMaxSettingsFile) {
        refused = true;
        fault = QString("%1 is %2 bytes, far more than the engine's settings; it was not read and is left as "
                        "it is (the engine runs with its defaults and keeps no settings)")
                    .arg(path)
                    .arg(size);
        return;
    }
    file_ = file.readAll();
    const Reading r = readSettings(file_, *this);
    const EngineSettings read = r.settings;
    rxWord = read.rxWord, txWord = read.txWord, tuneWord = read.tuneWord, lms = read.lms, fskId = read.fskId;
    lastRxMode = read.lastRxMode, input = read.input, output = read.output, rate = read.rate;
    clock = read.clock, txClock = read.txClock, ptt = read.ptt, pttPort = read.pttPort;
    rigModel = read.rigModel, pttSpeed = read.pttSpeed, inputPlayed = read.inputPlayed, inputWav = read.inputWav,
    outputWav = read.outputWav;
    held_ = text();
    aside_ = asideName(path, file_);
    damage = damageText(path, aside_.isEmpty() ? path + ".damaged" : aside_, r);
    keepAside_ = r.lossy();
}

namespace {

// The file's lines with the settings written into them: a setting's line is kept as it was
// while it reads as the setting is, and written again otherwise; a setting the file lacks is
// added to its group when it is not what a missing one reads as. Lines that are not text or
// hold a value cut short are left out (the damaged file is kept aside), every other line
// stays where it stands.
QByteArray merged(const QByteArray &bytes, const EngineSettings &s)
{
    const ini::File file = ini::parse(bytes);
    QMap<const Key *, qsizetype> counts; // the line that holds each setting: its last
    for (qsizetype i = 0; i < file.lines.size(); ++i)
        if (const Key *k = keyOf(file.lines[i]))
            counts[k] = i;
    QList<QByteArray> out;
    QMap<QString, qsizetype> groupEnd; // where a setting added to a group goes: after its last line of one
    for (qsizetype i = 0; i < file.lines.size(); ++i) {
        const ini::Line &line = file.lines[i];
        const Key *k = keyOf(line);
        const bool holds = k && counts[k] == i;
        // (a line that is no setting, and a last line without its end of no setting of the
        // engine's, are kept all the same)
        if (!holds && (line.flaw == ini::Flaw::NotText || line.flaw == ini::Flaw::Cut))
            continue;
        EngineSettings read = s;
        const bool asItIs =
            !holds || (line.flaw == ini::Flaw::None && k->read(read, line.value) && k->write(read) == k->write(s));
        const QByteArray end = line.raw.endsWith('\r') ? "\r" : ""; // the file's own line ends
        out << (asItIs ? line.raw : QByteArray(k->name) + "=" + k->write(s) + end);
        if (line.header || !line.key.isEmpty())
            groupEnd[line.group] = out.size();
    }
    QByteArray added;
    for (const Key &k : kKeys) {
        const QByteArray line = QByteArray(k.name) + "=" + k.write(s);
        if (counts.contains(&k) || k.write(s) == missingValue(k, s))
            continue;
        if (const auto at = groupEnd.constFind(QString::fromLatin1(k.group)); at != groupEnd.cend()) {
            const qsizetype where = *at;
            out.insert(where, line);
            for (qsizetype &end : groupEnd)
                end += end >= where ? 1 : 0;
            continue;
        }
        if (!added.contains("[" + QByteArray(k.group) + "]\n"))
            added += (out.isEmpty() && added.isEmpty() ? "[" : "\n[") + QByteArray(k.group) + "]\n";
        added += line + "\n";
    }
    return (out.isEmpty() ? QByteArray() : out.join('\n') + '\n') + added;
}

} // namespace

QByteArray EngineSettings::text() const
{
    QByteArray t;
    const char *group = "";
    for (const Key &k : kKeys) {
        if (k.keptOnlyWhenSet && k.write(*this) == k.write(EngineSettings()))
            continue;
        if (std::strcmp(group, k.group) != 0)
            t += (t.isEmpty() ? "[" : "\n[") + QByteArray(k.group) + "]\n";
        group = k.group;
        t += QByteArray(k.name) + "=" + k.write(*this) + "\n";
    }
    return t;
}

// A damaged file is kept as it was before it is first replaced.
bool EngineSettings::keepDamagedAside() const
{
    std::string reason;
    if (aside_.isEmpty())
        reason = "every name for a copy of it is taken";
    else if (QFile earlier(aside_); QFileInfo(aside_).isFile() && earlier.open(QIODevice::ReadOnly) &&
                                    earlier.readAll() == file_)
        return true; // kept there already
    else if (vareror::files::writeWholeFile(QFile::encodeName(aside_).toStdString(), file_.constData(),
                                            size_t(file_.size()), &reason))
        return true;
    fault = QString("%1 is damaged and cannot be kept aside as %2 (%3): it is not replaced")
                .arg(filePath(), aside_.isEmpty() ? filePath() + ".damaged" : aside_,
                     QString::fromLocal8Bit(reason.c_str()));
    return false;
}

bool EngineSettings::save()
{
    for (auto [device, wav] : {std::pair{&input, &inputWav}, std::pair{&output, &outputWav}})
        if (device->startsWith("wav:"))
            *wav = device->mid(4);
    const QString path = filePath();
    if (refused)
        return false; // its fault says why, from the load
    if (text() == held_)
        return true; // no setting changed since the file was read or written
    std::string reason;
    if (!QDir().mkpath(folder()))
        reason = "its folder cannot be made";
    else if (keepAside_ && !keepDamagedAside())
        return false;
    else {
        const QByteArray bytes = file_.isEmpty() ? text() : merged(file_, *this);
        if (vareror::files::writeWholeFile(QFile::encodeName(path).toStdString(), bytes.constData(),
                                           size_t(bytes.size()), &reason)) {
            fault.clear();
            file_ = bytes;
            held_ = text();
            keepAside_ = false;
            return true;
        }
    }
    fault = QString("cannot write %1: %2").arg(path, QString::fromLocal8Bit(reason.c_str()));
    return false;
}

} // namespace vareror::lib
