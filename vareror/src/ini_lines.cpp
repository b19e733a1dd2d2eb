#include "ini_lines.h"

#include <QStringDecoder>

#include <algorithm>

namespace vareror::lib::ini {

namespace {

bool controlByte(char c) { return (uchar(c) < 0x20 && c != '\t') || uchar(c) == 0x7F; }

int hexDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One backslash escape starting at text[i] (the character after the backslash), added to
// `out`; returns the index after it.
qsizetype unescape(QStringView text, qsizetype i, QString &out)
{
    static const char16_t kSimple[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                         {'r', '\r'}, {'t', '\t'}, {'v', '\v'}};
    const char16_t c = text[i].unicode();
    for (const auto &[letter, meaning] : kSimple)
        if (c == letter) {
            out += QChar(meaning);
            return i + 1;
        }
    if (c == 'x' || (c >= '0' && c <= '7')) {
        const int base = c == 'x' ? 16 : 8;
        qsizetype j = c == 'x' ? i + 1 : i;
        char16_t unit = 0;
        for (; j < text.size() && hexDigit(text[j].unicode()) >= 0 && hexDigit(text[j].unicode()) < base; ++j)
            unit = char16_t(unit * base + hexDigit(text[j].unicode()));
        out += QChar(unit);
        return j;
    }
    out += text[i]; // \" \' \\ \? and anything else stand for themselves
    return i + 1;
}

// A value as written after its '=': false when a quote opened in it is not closed.
bool readValue(QStringView text, QString &value, bool &quoted)
{
    value.clear();
    quoted = false;
    bool inQuotes = false;
    QString space; // space outside quotes, kept only when more of the value follows
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        const bool startsComment = c == ';' || (c == '#' && (i == 0 || text[i - 1].isSpace()));
        if (!inQuotes && startsComment)
            break;
        if (c == '"') {
            inQuotes = !inQuotes;
            quoted = true;
            ++i;
        } else if (c == '\\' && i + 1 < text.size()) {
            value += std::exchange(space, QString());
            i = unescape(text, i + 1, value);
        } else if (!inQuotes && c.isSpace()) {
            if (!value.isEmpty() || quoted)
                space += c;
            ++i;
        } else {
            value += std::exchange(space, QString());
            value += c;
            ++i;
        }
    }
    if (value.startsWith(QLatin1String("@@")))
        value.remove(0, 1);
    return !inQuotes;
}

// The key of a line that is not text, when what stands before its '=' is plain text: the
// setting it held is then known to be lost.
QString keyOfDamagedLine(const QByteArray &raw)
{
    const qsizetype equals = raw.indexOf('=');
    const QByteArray key = raw.left(std::max<qsizetype>(equals, 0)).trimmed();
    const bool plain = std::all_of(key.begin(), key.end(), [](char c) { return c > 0x20 && uchar(c) < 0x7F; });
    return plain ? QString::fromLatin1(key) : QString();
}

Line readLine(const QByteArray &raw, const QString &group)
{
    Line line;
    line.raw = raw;
    line.group = group;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(raw);
    if (utf8.hasError() || std::any_of(raw.begin(), raw.end(), controlByte)) {
        line.flaw = Flaw::NotText;
        line.key = keyOfDamagedLine(raw);
        return line;
    }
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith('#') || t.startsWith(';'))
        return line;
    const qsizetype equals = t.indexOf('=');
    if (t.startsWith('[')) {
        const qsizetype close = t.indexOf(']');
        const QString after = t.mid(close + 1).trimmed();
        line.header = close > 0 && (after.isEmpty() || after.startsWith('#') || after.startsWith(';'));
        if (line.header)
            line.group = t.mid(1, close - 1).trimmed();
        else
            line.flaw = Flaw::NoSetting;
        return line;
    }
    line.key = t.left(std::max<qsizetype>(equals, 0)).trimmed();
    if (line.key.isEmpty()) {
        line.flaw = Flaw::NoSetting;
        return line;
    }
    bool quoted = false;
    if (!readValue(QStringView(t).mid(equals + 1), line.value, quoted))
        line.flaw = Flaw::Cut;
    return line;
}

} // namespace

File parse(const QByteArray &bytes)
{
    File file;
    QList<QByteArray> raws = bytes.split('\n');
    file.ended = raws.last().isEmpty(); // a file ending with its line end splits into a last empty part
    if (file.ended)
        raws.removeLast();
    if (!raws.isEmpty() && raws.first().startsWith("\xEF\xBB\xBF")) // an editor's byte-order mark
        raws.first().remove(0, 3);
    QString group;
    for (const QByteArray &raw : raws) {
        file.lines << readLine(raw.endsWith('\r') ? raw.chopped(1) : raw, group);
        file.lines.last().raw = raw;
        group = file.lines.last().group;
    }
    // A value on a last line without its end may have been cut there, unless its closing
    // quote shows it whole.
    if (!file.ended && !file.lines.isEmpty()) {
        Line &last = file.lines.last();
        QString value;
        bool quoted = false;
        const QString text = QString::fromUtf8(last.raw);
        if (last.flaw == Flaw::None && !last.key.isEmpty() &&
            !(readValue(text.mid(text.indexOf('=') + 1), value, quoted) && quoted))
            last.flaw = Flaw::NoEnd;
    }
    return file;
}

QByteArray quoted(const QString &value)
{
    const QString v = value.startsWith('@') ? "@" + value : value; // a leading @ marks a typed value
    QByteArray out = "\"";
    bool afterHex = false;
    for (const QChar c : v) {
        const char16_t u = c.unicode();
        // (a hex digit right after an escape is escaped too, or the reader would take it
        // into the number)
        if (u < 0x20 || u >= 0x7F || (afterHex && hexDigit(u) >= 0)) {
            out += "\\x" + QByteArray::number(u, 16);
            afterHex = true;
            continue;
        }
        afterHex = false;
        if (u == '"' || u == '\\')
            out += '\\';
        out += char(u);
    }
    return out + "\"";
}

} // namespace vareror::lib::ini
