#pragma once
// A settings file of the ini kind, line by line, as a person may write it: groups in
// brackets, "key=value" lines, comments starting with '#' or ';' (on a line of their own or
// after a value), blank lines. Each line is kept as it was written, so that a file written
// again keeps what its writer does not know (comments, keys of a newer version) in place.
//
// Values are read as the settings reader writes them: quoted or bare, with backslash
// escapes ("\x" and hex digits for a character), a leading "@@" for a leading "@", text in
// UTF-8.

#include <QByteArray>
#include <QList>
#include <QString>

namespace vareror::lib::ini {

// Why a line cannot be taken as it was written: the file shows damage there.
enum class Flaw {
    None,
    NotText,   // bytes that are not text: control bytes, or no UTF-8
    Cut,       // a value cut inside its quotes
    NoSetting, // neither a setting, a group, a comment nor blank
    NoEnd,     // the last line, without its end, holding a value that nothing shows whole
};

struct Line {
    QByteArray raw;  // as in the file, without its line feed
    QString group;   // the group it stands in ("" before the first)
    QString key;     // a setting's key as written, trimmed ("" for other lines)
    QString value;   // the setting's value, read
    Flaw flaw = Flaw::None;
    bool header = false; // a "[group]" line
};

struct File {
    QList<Line> lines;
    bool ended = true; // the last line has its end (an empty file too)
};

// The lines of a file's bytes. Asks nothing of the disk.
File parse(const QByteArray &bytes);

// A value as the reader reads it back: quoted, with backslash escapes, and everything
// outside printable ASCII as a "\x" escape.
QByteArray quoted(const QString &value);

} // namespace vareror::lib::ini
