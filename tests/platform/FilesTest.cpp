#include "platform/runtime/AppFolder.h"
#include "platform/runtime/InstanceLock.h"
#include "platform/runtime/TextFile.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSysInfo>
#include <QTest>
#include <QtEndian>

#include "KilledWrite.h"
#include "whole_file.h"

#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <grp.h>
#include <unistd.h>

using namespace platform;

class FilesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dataHome_.isValid());
        qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
        // A login session's private runtime folder (a temporary folder is made closed to others).
        QVERIFY(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }

    void appFolderFollowsXdgDataHome()
    {
        QCOMPARE(appFolder(), dataHome_.path() + QStringLiteral("/Tovaro"));
        QVERIFY(!QDir(appFolder()).exists() || QDir(appFolder()).removeRecursively());
        QVERIFY(ensureAppFolder());
        QVERIFY(QDir(appFolder()).exists());
        QVERIFY(ensureAppFolder()); // already there
        QCOMPARE(appPath(QStringLiteral("\\Favorites\\Favorite1.bmp")),
                 dataHome_.path() + QStringLiteral("/Tovaro/Favorites/Favorite1.bmp"));
        QVERIFY(engineLibraryPath().endsWith(QStringLiteral("/libvareror.so")));
        QCOMPARE(QFileInfo(engineLibraryPath()).absolutePath(), QCoreApplication::applicationDirPath());
    }

    void pathJoins()
    {
        QCOMPARE(joinPath(QStringLiteral("/a/b/"), QStringLiteral("/c")), QStringLiteral("/a/b/c"));
        QCOMPARE(joinPath(QStringLiteral("/a"), QStringLiteral("AutoSave\\")), QStringLiteral("/a/AutoSave/"));
        QCOMPARE(joinPath(QStringLiteral("/"), QStringLiteral("x")), QStringLiteral("/x"));
        QCOMPARE(joinPath(QString(), QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(joinPath(QStringLiteral("/a"), QString()), QStringLiteral("/a"));
    }

    void secondInstanceRefused()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/not/yet/there");
        InstanceLock first(folder);
        QVERIFY(first.tryLock()); // creates the folder first
        QVERIFY(QFile::exists(first.lockFilePath()));
        InstanceLock second(folder);
        QVERIFY(!second.tryLock());
        QVERIFY(!second.isLocked());
        QVERIFY(second.heldElsewhere());

        // Another process is refused as well.
        QProcess other;
        other.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("test -s '%1'").arg(first.lockFilePath())});
        QVERIFY(other.waitForFinished());
        QCOMPARE(other.exitCode(), 0); // the lock file is there and not empty

        first.unlock();
        QVERIFY(!QFile::exists(first.lockFilePath()));
        QVERIFY(second.tryLock());
    }

    // A folder that cannot hold a lock (it lies under a plain file, as a read-only or
    // full folder cannot take one) is still locked against a second instance, by the lock
    // outside it; the lock of another folder is another instance's.
    void lockWhereTheFolderCannotHoldOne()
    {
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        InstanceLock lock(dir.filePath(QStringLiteral("plain/Tovaro")));
        QVERIFY(lock.tryLock());
        QVERIFY(lock.isLocked());
        InstanceLock second(dir.filePath(QStringLiteral("plain/Tovaro")));
        QVERIFY(!second.tryLock());
        QVERIFY(second.heldElsewhere());
        InstanceLock elsewhere(dir.filePath(QStringLiteral("other/Tovaro")));
        QVERIFY(elsewhere.tryLock());
        lock.unlock();
        QVERIFY(second.tryLock());
    }

    void staleLockTakenOver()
    {
        QTemporaryDir dir;
        InstanceLock probe(dir.path());
        const QString path = probe.lockFilePath();

        // A lock file exactly as a running instance writes it, then its process id changed
        // to that of a process that has ended: what a crashed instance leaves behind.
        QByteArray content;
        {
            QLockFile lf(path);
            QVERIFY(lf.tryLock(0));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            content = f.readAll();
            lf.unlock();
        }
        QProcess gone;
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        const qint64 deadPid = gone.processId();
        QVERIFY(gone.waitForFinished());
        const qsizetype nl = content.indexOf('\n');
        QVERIFY(nl > 0);
        content = QByteArray::number(deadPid) + content.mid(nl);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // Where the folder is read-only the crashed instance's lock cannot be removed: the
        // lock outside the folder holds alone, and the start goes on. Another host's lock
        // there cannot be taken over either: that start is refused, not said to take it.
        const QString folder = dir.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(folder));
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0) {
            QVERIFY(writeFileBytes(folder + QStringLiteral("/tovaro.lock"), content));
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/other")));
            QVERIFY(writeFileBytes(folder + QStringLiteral("/other/tovaro.lock"), "1\ntovaro\notherhost\n"));
            QCOMPARE(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
            InstanceLock readOnly(folder);
            const bool taken = readOnly.tryLock();
            InstanceLock second(folder);
            const bool secondTaken = second.tryLock();
            InstanceLock otherHosts(folder + QStringLiteral("/other"));
            const bool otherTaken = otherHosts.tryLock();
            readOnly.unlock();
            // (without a runtime folder no lock can be made there, which refuses nothing)
            const QByteArray session = qgetenv("XDG_RUNTIME_DIR");
            qunsetenv("XDG_RUNTIME_DIR");
            InstanceLock noSession(folder);
            const bool noSessionRefused = noSession.tryLock() || noSession.heldElsewhere() || !noSession.refusal().isEmpty();
            qputenv("XDG_RUNTIME_DIR", session);
            ::umount(QFile::encodeName(folder).constData());
            QVERIFY(taken);
            QVERIFY(!secondTaken && second.heldElsewhere());
            QVERIFY(!noSessionRefused);
            QVERIFY(!otherTaken);
            QCOMPARE(otherHosts.takenOverFrom(), QString());
            QCOMPARE(otherHosts.refusal(), QStringLiteral("%1/other/tovaro.lock cannot be taken over (Read-only file system)").arg(folder));
        }
        QVERIFY(probe.tryLock());
        QVERIFY(probe.isLocked());
        // The lock is now ours: another attempt is refused.
        InstanceLock again(dir.path());
        QVERIFY(!again.tryLock());
    }

    // A lock from another host (a folder copied from another machine, a host renamed) names a
    // process number that may run here: it is taken over (the start names the host), also
    // when the lock file is read-only. A lock without a host line (an early version's) is
    // this host's: while its program runs, the folder is held.
    void lockOfAnotherHostTakenOver()
    {
        QTemporaryDir dir;
        InstanceLock probe(dir.path());
        QFile file(probe.lockFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1\ntovaro\notherhost\n");
        file.close();
        QVERIFY(QFile::setPermissions(probe.lockFilePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(probe.tryLock());
        QCOMPARE(probe.takenOverFrom(), QStringLiteral("otherhost"));
        qint64 pid = 0;
        QString host, app;
        QVERIFY(QLockFile(probe.lockFilePath()).getLockInfo(&pid, &host, &app));
        QCOMPARE(pid, qint64(::getpid()));
        QVERIFY(!InstanceLock(dir.path()).tryLock());
        probe.unlock();

        // Without the lock outside (another login session's runtime folder), the lock in the
        // folder alone refuses the start.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(::getpid()) + "\n" + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + "\n");
        file.close();
        const QByteArray session = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const bool taken = probe.tryLock();
        qputenv("XDG_RUNTIME_DIR", session);
        QVERIFY(!taken);
        QVERIFY(probe.heldElsewhere());
        QCOMPARE(probe.takenOverFrom(), QString());
    }

    // A running instance keeps its lock whatever its lock file says (the program's name
    // there is not its file's): a start from another login session (another runtime folder,
    // so no common lock outside) is refused by the lock in the folder alone.
    void runningInstanceOfAnotherSession()
    {
        QTemporaryDir dir;
        QLockFile running(InstanceLock(dir.path()).lockFilePath());
        QVERIFY(running.tryLock(0));
        QFile file(running.fileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(::getpid()) + "\nTovaro\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        file.close();
        const QByteArray session = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        InstanceLock second(dir.path());
        const bool taken = second.tryLock();
        qputenv("XDG_RUNTIME_DIR", session);
        QVERIFY(!taken);
        QVERIFY(second.heldElsewhere());
        QVERIFY(QFile::exists(running.fileName()));
    }

    // What is in the lock's place and holds no lock never lets an instance run without the
    // folder's lock: a file of other bytes, or a link to nothing, is replaced (and said so); a
    // FIFO, where a reader waits for ever, or a folder is neither read nor taken, stays, and
    // refuses the start, saying what it is. No instance of another login session (another
    // runtime folder, so another lock outside) runs beside one that took the lock.
    void whatHoldsNoLockInTheLocksPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("random bytes") << "bytes" << "held no lock (64 bytes not of a lock's form)";
        QTest::newRow("an empty file") << "empty" << "held no lock (0 bytes not of a lock's form)";
        QTest::newRow("a link to nothing") << "link" << "was a link to %1/gone, which does not exist";
        QTest::newRow("a FIFO") << "FIFO" << "%1/tovaro.lock is not a regular file but a FIFO";
        QTest::newRow("a folder") << "folder" << "%1/tovaro.lock is not a regular file but a folder";
    }

    void whatHoldsNoLockInTheLocksPlace()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir, otherSession;
        const QString lock = InstanceLock(dir.path()).lockFilePath();
        const QByteArray name = QFile::encodeName(lock);
        if (kind == "bytes" || kind == "empty") {
            QByteArray bytes;
            for (int i = 0; kind == "bytes" && i < 64; ++i)
                bytes += char((i * 7919 + 13) % 251);
            QVERIFY(writeFileBytes(lock, bytes));
        } else if (kind == "link") {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), lock));
        } else if (kind == "FIFO") {
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        } else {
            QVERIFY(QDir().mkpath(lock));
        }
        const bool refused = kind == "FIFO" || kind == "folder";
        // In a child, which a hang would not let end.
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(10);
            InstanceLock first(dir.path());
            const bool firstTaken = first.tryLock();
            const QString told = refused ? first.refusal() : first.replaced();
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(otherSession.path()));
            InstanceLock second(dir.path());
            const bool secondTaken = second.tryLock();
            const bool right = firstTaken != refused && told == (said.contains(u'%') ? said.arg(dir.path()) : said) && !secondTaken &&
                               (refused ? second.refusal() == told : second.heldElsewhere());
            ::_exit(right ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the lock's reader hung, or the lock's place was not dealt with");
        struct stat st {};
        QCOMPARE(::lstat(name.constData(), &st), 0);
        if (kind == "FIFO")
            QVERIFY(S_ISFIFO(st.st_mode));
        else if (kind == "folder")
            QVERIFY(S_ISDIR(st.st_mode));
        else
            QVERIFY(S_ISREG(st.st_mode)); // the child's lock, left as a crash leaves it
    }

    // The lock outside the folder is kept where only the user writes: the runtime folder when
    // it is closed to others, else none (the folder's lock holds alone), never the shared
    // temporary folder under a name anyone can work out. What is planted at its place there
    // (a FIFO, a lock file of another user's) neither hangs the start nor refuses it.
    void lockOutsideOnlyWhereTheUserAloneWrites()
    {
        QTemporaryDir dir;
        const QByteArray session = qgetenv("XDG_RUNTIME_DIR");
        InstanceLock probe(dir.path());
        const QString outside = probe.outsideLockPath();
        QCOMPARE(QFileInfo(outside).path(), runtime_.path());
        QCOMPARE(::mkfifo(QFile::encodeName(outside).constData(), 0644), 0);
        const auto startsAlone = [&] {
            const pid_t child = ::fork();
            if (child == 0) {
                ::alarm(10);
                InstanceLock first(dir.path()), second(dir.path());
                ::_exit(first.tryLock() && !second.tryLock() && second.heldElsewhere() ? 0 : 1);
            }
            int status = 0;
            return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        };
        QVERIFY2(startsAlone(), "a FIFO at the lock outside");
        QVERIFY(QFile::remove(outside));
        if (::geteuid() == 0) {
            QVERIFY(writeFileBytes(outside, "1\ntovaro\n\n"));
            QCOMPARE(::chown(QFile::encodeName(outside).constData(), 4242, 4242), 0);
            QVERIFY2(startsAlone(), "another user's file at the lock outside");
            QVERIFY(QFile::remove(outside));
        }
        // A runtime folder others may write is none; without one nothing goes to the shared
        // temporary folder.
        QTemporaryDir open;
        QCOMPARE(::chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
        const QString openOutside = probe.outsideLockPath();
        qunsetenv("XDG_RUNTIME_DIR");
        const QString noneOutside = probe.outsideLockPath();
        const QStringList tempBefore = QDir::temp().entryList({QStringLiteral("tovaro-*")}, QDir::AllEntries | QDir::System);
        const bool alone = startsAlone();
        const QStringList tempAfter = QDir::temp().entryList({QStringLiteral("tovaro-*")}, QDir::AllEntries | QDir::System);
        qputenv("XDG_RUNTIME_DIR", session);
        QCOMPARE(openOutside, QString());
        QCOMPARE(noneOutside, QString());
        QVERIFY2(alone, "without a runtime folder");
        QCOMPARE(tempAfter, tempBefore);
        QVERIFY(QDir(open.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    // What is not a regular file at a data file's place (a FIFO, a link to one, a folder) is
    // never replaced: the write is refused, saying what it is, and it stays as it was. A link
    // to a file that is not there, in a folder that is, makes nothing where it points.
    void notAFileNeverReplaced()
    {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("fifo"))).constData(), 0644), 0);
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("fifo")), folder.filePath(QStringLiteral("linked"))));
        for (const QString& name : {QStringLiteral("fifo"), QStringLiteral("linked")}) {
            QString why;
            QVERIFY2(!writeFileBytes(folder.filePath(name), "new", &why), qPrintable(name));
            QCOMPARE(why, QStringLiteral("not a regular file but a FIFO"));
        }
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(folder.filePath(QStringLiteral("fifo"))).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("linked"))).isSymLink());

        QTemporaryDir outside;
        const QString missing = outside.filePath(QStringLiteral("x.bmp"));
        QVERIFY(QFile::link(missing, folder.filePath(QStringLiteral("dangling"))));
        QString why;
        QVERIFY(!writeFileBytes(folder.filePath(QStringLiteral("dangling")), "new", &why));
        QCOMPARE(why, QStringLiteral("a link to %1, which does not exist; the link is left as it is").arg(missing));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("dangling"))).isSymLink());
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A write killed right after its temporary file is made, before anything else: the
    // temporary file has the writer's mark from its creation, so the start's clean-up takes
    // it. The kill is the system's, at the writer's first change of the file (a filter of
    // system calls), so no moment between the making and the marking goes untried.
    void killedRightAfterTheTemporaryIsMade()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("messages"));
        QVERIFY(writeFileBytes(path, "old"));
        const pid_t child = ::fork();
        if (child == 0) {
            if (!testsupport::killAtFirstChange())
                ::_exit(2);
            writeFileBytes(path, "new");
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
            QSKIP("system calls cannot be filtered here");
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QCOMPARE(removeLeftOverTemporaries(dir.path(), {QStringLiteral("messages")}), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("messages")});
        QCOMPARE(readFileBytes(path), std::optional<QByteArray>("old"));
    }

    void textWrittenAsUtf8WithCrLf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("messages"));
        QVERIFY(writeTextFile(path, QStringLiteral("CQ de Grüße\nline2\r\nline3\r\n")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("CQ de Gr\xc3\xbc\xc3\x9f" "e\r\nline2\r\nline3\r\n"));
        QCOMPARE(readTextFile(path), std::optional<QString>(QStringLiteral("CQ de Grüße\r\nline2\r\nline3\r\n")));
        // A lone CR (as in texts the program builds for message boxes) stays as it is; a
        // text that starts with its line end (the log, each record after one) has it whole.
        QCOMPARE(toCrLf(QStringLiteral("a\rb\n")), QStringLiteral("a\rb\r\n"));
        QCOMPARE(toCrLf(QStringLiteral("\nQ1AB John\nG4ABC Mary")), QStringLiteral("\r\nQ1AB John\r\nG4ABC Mary"));
        // Raw bytes are written untouched.
        const QByteArray raw("\x01\xff\n\r", 4);
        QVERIFY(writeFileBytes(path, raw));
        QCOMPARE(readFileBytes(path), std::optional<QByteArray>(raw));
        QCOMPARE(readTextFile(dir.filePath(QStringLiteral("missing"))), std::nullopt);
        QString error;
        QVERIFY(!writeTextFile(dir.filePath(QStringLiteral("no/such/folder/x")), QStringLiteral("x"), &error));
        QVERIFY(!error.isEmpty());
    }

    void textReadAsUtf8OrLatin1()
    {
        QCOMPARE(decodeText(QByteArray("\xef\xbb\xbf" "caf\xc3\xa9")), QStringLiteral("café"));
        // Written by the earlier versions: one byte per character.
        QCOMPARE(decodeText(QByteArray("caf\xe9 \xb0" "C")), QStringLiteral("café °C"));
        // A truncated UTF-8 sequence at the end is not valid UTF-8 either.
        QCOMPARE(decodeText(QByteArray("ab\xc3")), QStringLiteral("ab\u00c3"));
        // Overlong encodings are refused as UTF-8.
        QCOMPARE(decodeText(QByteArray("\xc0\xaf")).size(), 2);
        QCOMPARE(decodeText(QByteArray()), QString());
    }

    void interruptedWriteLeavesOldFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("restoreTovaroM"));
        const QString old = QStringLiteral("\"W1AW\"\r\n595\r\n");
        QVERIFY(writeTextFile(path, old));

        // Make the write fail part-way: the file-size limit stops it at 4 KiB.
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const bool ok = writeTextFile(path, QString(100000, QLatin1Char('x')), &error);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        QCOMPARE(readTextFile(path), std::optional<QString>(old));
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("restoreTovaroM")}));
    }

    // A write killed part-way leaves the old file whole and the writer's temporary file beside
    // it. Removing left-overs takes that file and nothing else: not an operator's file of a
    // temporary's name, nor, even with the writer's mark, a name one character off, another
    // file's temporary, a folder, a link, or another user's file.
    void leftOverOfAKilledWriteGoes()
    {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        const QString path = folder.filePath(QStringLiteral("logdata"));
        QVERIFY(writeFileBytes(path, "old log"));
        QVERIFY(testsupport::killedWrite(path));
        QCOMPARE(readFileBytes(path), std::optional<QByteArray>("old log"));
        const QStringList leftOver = folder.entryList({QStringLiteral(".logdata.*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(leftOver.size(), 1);
        QCOMPARE(QFileInfo(folder.filePath(leftOver[0])).size(), qint64(testsupport::kKilledAt));

        const auto marked = [&](const QString& name) {
            return ::chmod(QFile::encodeName(folder.filePath(name)).constData(), 01600) == 0;
        };
        QVERIFY(writeFileBytes(folder.filePath(QStringLiteral(".logdata.backup")), "the operator's"));
        for (const char* name : {".logdata.Ab12C", ".logdata.Ab12Cd7", ".logdata.Ab-2Cd", "logdata.Ab12Cd",
                                 ".logdata.bak.Ab12Cd", ".logdata.Ab12Cd.Ab12Cd"}) {
            QVERIFY(writeFileBytes(folder.filePath(QLatin1String(name)), name));
            QVERIFY(marked(QLatin1String(name)));
        }
        QVERIFY(testsupport::killedWrite(folder.filePath(QStringLiteral("messages"))));
        QVERIFY(folder.mkdir(QStringLiteral(".logdata.Dir123")));
        QVERIFY(marked(QStringLiteral(".logdata.Dir123")));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral(".logdata.Ab12C")), folder.filePath(QStringLiteral(".logdata.Lnk123"))));
        if (::geteuid() == 0) {
            QVERIFY(writeFileBytes(folder.filePath(QStringLiteral(".logdata.Usr123")), "someone else's"));
            QVERIFY(marked(QStringLiteral(".logdata.Usr123")));
            QCOMPARE(::chown(QFile::encodeName(folder.filePath(QStringLiteral(".logdata.Usr123"))).constData(), 65534, 65534), 0);
        }
        const auto everything = [&] {
            QMap<QString, QByteArray> all;
            for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                all[name] = QFileInfo(folder.filePath(name)).isDir() ? "<dir>" : readFileBytes(folder.filePath(name)).value_or("?");
            return all;
        };
        auto expected = everything();
        QCOMPARE(expected.size(), 12 + (::geteuid() == 0 ? 1 : 0));
        expected.remove(leftOver[0]);
        QCOMPARE(removeLeftOverTemporaries(dir.path(), {QStringLiteral("logdata"), QStringLiteral("restoreTovaroM")}), 1);
        QCOMPARE(everything(), expected);
    }

    // The disk fails at every byte of the new content in turn, as a full disk does: the old
    // file stays byte for byte, nothing is left beside it, and the reason is the system's.
    void fullDiskAtAnyByteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logdata"));
        const QByteArray old("\r\nQ1AB John, Leeds\r\n");
        QVERIFY(writeFileBytes(path, old));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const QByteArray longer = QByteArray("\r\nQ2XYZ new entry") + old;
        for (qint64 space = 0; space < longer.size(); ++space) {
            vareror::files::setSpaceLeftForTests(space);
            QString why;
            const bool ok = writeFileBytes(path, longer, &why);
            vareror::files::setSpaceLeftForTests(-1);
            QVERIFY2(!ok, qPrintable(QString::number(space)));
            QCOMPARE(why, QStringLiteral("No space left on device"));
            QCOMPARE(readFileBytes(path), std::optional<QByteArray>(old));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("logdata")});
        }
        // Space for all of it: written, its permissions kept, the writer's mark gone.
        vareror::files::setSpaceLeftForTests(longer.size());
        QVERIFY(writeFileBytes(path, longer));
        vareror::files::setSpaceLeftForTests(-1);
        QCOMPARE(readFileBytes(path), std::optional<QByteArray>(longer));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0640u);
        // A link is followed: the file it names is replaced and the link stays.
        QVERIFY(QFile::link(path, dir.filePath(QStringLiteral("link"))));
        QVERIFY(writeFileBytes(dir.filePath(QStringLiteral("link")), "through the link"));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("link"))).isSymLink());
        QCOMPARE(readFileBytes(path), std::optional<QByteArray>("through the link"));
    }

    // A save keeps who may use the file: a file of another user's, saved by the superuser (a
    // run with sudo over the operator's folder), keeps its owner, group, mode, access control
    // list and extended attributes.
    void saveKeepsOwnerGroupAndAttributes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logdata"));
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(writeFileBytes(path, "\r\nQ1AB old\r\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        if (::setxattr(name.constData(), "user.note", "club log", 8, 0) != 0)
            QSKIP(qPrintable(QStringLiteral("the file system of %1 keeps no extended attributes (%2)")
                                 .arg(dir.path(), QString::fromLocal8Bit(std::strerror(errno)))));
        // The access list of the club: user 4242 may read and write too (which the mask in the
        // group's bits allows: the mode reads 0660).
        const auto entry = [](quint16 tag, quint16 perm, quint32 id) {
            QByteArray e(8, '\0');
            qToLittleEndian(tag, e.data());
            qToLittleEndian(perm, e.data() + 2);
            qToLittleEndian(id, e.data() + 4);
            return e;
        };
        QByteArray acl(4, '\0');
        qToLittleEndian(quint32(2), acl.data());
        acl += entry(0x01, 6, ~0u) + entry(0x02, 6, 4242) + entry(0x04, 4, ~0u) + entry(0x10, 6, ~0u) + entry(0x20, 0, ~0u);
        const bool withAcl = ::setxattr(name.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) == 0;
        const bool root = ::geteuid() == 0;
        if (root)
            QCOMPARE(::chown(name.constData(), 4242, 4343), 0);
        const auto attributes = [&] {
            QMap<QByteArray, QByteArray> all;
            QByteArray names(4096, '\0');
            const ssize_t n = ::listxattr(name.constData(), names.data(), size_t(names.size()));
            for (const QByteArray& key : names.left(qMax<ssize_t>(n, 0)).split('\0')) {
                QByteArray value(4096, '\0');
                if (!key.isEmpty())
                    all[key] = value.left(qMax<ssize_t>(::getxattr(name.constData(), key.constData(), value.data(), 4096), 0));
            }
            return all;
        };
        struct stat before {};
        QCOMPARE(::stat(name.constData(), &before), 0);
        const auto kept = attributes();
        QCOMPARE(kept.contains("system.posix_acl_access"), withAcl);

        QVERIFY(writeFileBytes(path, "\r\nQ2XY new\r\n\r\nQ1AB old\r\n"));
        struct stat after {};
        QCOMPARE(::stat(name.constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(attributes(), kept);
        QCOMPARE(readFileBytes(path), std::optional<QByteArray>("\r\nQ2XY new\r\n\r\nQ1AB old\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("logdata")});
        if (!root)
            QSKIP("the owner is kept only where the superuser saves another user's file; the rest is tested");
    }

    // A file with other names (a hard link) stays one file under all of them, written in
    // place; and so is a file of another user's that this user may write (a club's log
    // shared through its group), which no new file of this user's could stand for. A write
    // in place that fails puts the old content back, and no copy of it is left.
    void fileThatCannotBeReplacedWrittenInPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logdata"));
        const QString other = dir.filePath(QStringLiteral("logdata.shared"));
        const QByteArray old("\r\nQ1AB old\r\n");
        QVERIFY(writeFileBytes(path, old));
        QVERIFY(QFile::link(path, dir.filePath(QStringLiteral("soft")))); // (a link to it is no other name)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        struct stat before {}, after {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QVERIFY(writeFileBytes(dir.filePath(QStringLiteral("soft")), "\r\nQ2XY a longer new entry\r\n" + old));
        QCOMPARE(::stat(QFile::encodeName(other).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_nlink, nlink_t(2));
        QCOMPARE(readFileBytes(other), std::optional<QByteArray>("\r\nQ2XY a longer new entry\r\n" + old));
        QVERIFY(writeFileBytes(path, old)); // shorter: nothing of the longer is left at its end
        QCOMPARE(readFileBytes(other), std::optional<QByteArray>(old));
        const QStringList three{QStringLiteral("logdata"), QStringLiteral("logdata.shared"), QStringLiteral("soft")};
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), three);

        // A kill in the middle of the write leaves the copy of the old content beside the
        // file, which the start's clean-up leaves for the operator.
        QVERIFY(testsupport::killedWrite(path));
        QStringList copies = QDir(dir.path()).entryList({QStringLiteral(".logdata.*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(removeLeftOverTemporaries(dir.path(), {QStringLiteral("logdata"), QStringLiteral("logdata.shared")}), 0);
        QCOMPARE(readFileBytes(dir.filePath(copies.first())), std::optional<QByteArray>(old));
        QVERIFY(QFile::remove(dir.filePath(copies.first())));
        QVERIFY(writeFileBytes(path, old));

        // The disk full in the middle of the write: the copy of the old content fits, the new
        // content does not.
        for (qint64 space : {qint64(old.size()) + 3, qint64(0)}) {
            vareror::files::setSpaceLeftForTests(space);
            QString why;
            const bool ok = writeFileBytes(path, QByteArray(100, 'n'), &why);
            vareror::files::setSpaceLeftForTests(-1);
            QVERIFY(!ok);
            QVERIFY2(why.contains(QStringLiteral("No space left on device")), qPrintable(why));
            QCOMPARE(readFileBytes(other), std::optional<QByteArray>(old));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), three);
        }

        if (::geteuid() != 0)
            QSKIP("another user's file needs the superuser to be made; hard links are tested");
        // A member of the club's group saves its log, which is another member's: the owner
        // stays, and the content is the new one.
        QTemporaryDir club(QStringLiteral("/tmp/club-XXXXXX")); // (a folder every user can reach)
        QVERIFY(club.isValid());
        QCOMPARE(::chmod(QFile::encodeName(club.path()).constData(), 0777), 0);
        const QByteArray log = QFile::encodeName(club.filePath(QStringLiteral("logdata")));
        QVERIFY(writeFileBytes(club.filePath(QStringLiteral("logdata")), old));
        QCOMPARE(::chown(log.constData(), 4242, 4343), 0);
        QCOMPARE(::chmod(log.constData(), 0664), 0);
        QCOMPARE(::stat(log.constData(), &before), 0);
        const QByteArray rootsFile = QFile::encodeName(club.filePath(QStringLiteral("restoreTovaroM")));
        QVERIFY(writeFileBytes(club.filePath(QStringLiteral("restoreTovaroM")), "root's"));
        const pid_t child = ::fork();
        if (child == 0) {
            const gid_t groups[] = {4343};
            if (::setgroups(1, groups) != 0 || ::setgid(4444) != 0 || ::setuid(4444) != 0)
                ::_exit(2);
            const std::string entry = "\r\nQ3ZZ member's entry" + old.toStdString();
            // (and a file the superuser left, which this user may not write, names its owner)
            std::string why;
            if (vareror::files::writeWholeFile(rootsFile.toStdString(), "x", 1, &why) ||
                why != "the file is read-only for this user: it belongs to root")
                ::_exit(3);
            ::_exit(vareror::files::writeWholeFile(log.toStdString(), entry.data(), entry.size()) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
        QCOMPARE(::stat(log.constData(), &after), 0);
        QCOMPARE(after.st_uid, uid_t(4242));
        QCOMPARE(after.st_gid, gid_t(4343));
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(readFileBytes(club.filePath(QStringLiteral("logdata"))), std::optional<QByteArray>("\r\nQ3ZZ member's entry" + old));
        QCOMPARE(QDir(club.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({QStringLiteral("logdata"), QStringLiteral("restoreTovaroM")}));
    }

    // A real full disk: a small memory file system filled to the last byte.
    void realFullDisk()
    {
        QTemporaryDir dir;
        if (::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("a file system cannot be mounted here (needs the superuser); the seam's test covers the writer");
        struct Unmount {
            QString path;
            ~Unmount() { ::umount(QFile::encodeName(path).constData()); }
        } unmount{dir.path()};
        const QString path = dir.filePath(QStringLiteral("restoreTovaroM"));
        const QByteArray old(2000, 'o');
        QVERIFY(writeFileBytes(path, old));
        QFile fill(dir.filePath(QStringLiteral("fill")));
        QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (fill.write(QByteArray(4096, 'f')) > 0) {
        }
        fill.close();
        QString why;
        QVERIFY(!writeFileBytes(path, QByteArray(8000, 'n'), &why));
        QCOMPARE(why, QStringLiteral("No space left on device"));
        QCOMPARE(readFileBytes(path), std::optional<QByteArray>(old));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // Every line the operator did not edit keeps its bytes: UTF-8, Latin-1 and mixed files,
    // with a byte-order mark or without, come back byte for byte; an edited line alone
    // changes (written as UTF-8).
    void textKeepsEveryByteNotEdited_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTF-8") << QByteArray("\r\nDL1ABC Gr\xc3\xbc\xc3\x9f" "e aus Z\xc3\xbcrich\r\n")
                               << QStringLiteral("\r\nDL1ABC Grüße aus Zürich\r\n");
        QTest::newRow("Latin-1") << QByteArray("\r\nDL1ABC Gr\xfc\xdf" "e aus Z\xfcrich\r\n")
                                 << QStringLiteral("\r\nDL1ABC Grüße aus Zürich\r\n");
        QTest::newRow("mixed lines") << QByteArray("\r\nDL1ABC Gr\xc3\xbc\xc3\x9f" "e\r\nF5XYZ caf\xe9\nlast \xb0")
                                     << QStringLiteral("\r\nDL1ABC Grüße\r\nF5XYZ café\nlast °");
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf" "caf\xc3\xa9\r\nold caf\xe9\r\n")
                                         << QStringLiteral("café\r\nold café\r\n");
    }

    void textKeepsEveryByteNotEdited()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        TextBytes codec;
        const QString text = codec.decode(bytes);
        QCOMPARE(text, shown);
        QCOMPARE(codec.encode(text), bytes);
        // A new record in front: the old lines keep their bytes, the new one is UTF-8.
        const QByteArray edited = codec.encode(QStringLiteral("\r\nQ1AB Zoë") + text);
        const QByteArray mark = bytes.startsWith("\xef\xbb\xbf") ? QByteArray("\xef\xbb\xbf") : QByteArray();
        QCOMPARE(edited, mark + "\r\nQ1AB Zo\xc3\xab" + bytes.mid(mark.size()));
        TextBytes again;
        QCOMPARE(again.decode(edited), QStringLiteral("\r\nQ1AB Zoë") + shown);
    }

private:
    QTemporaryDir dataHome_;
    QTemporaryDir runtime_;
};

QTEST_GUILESS_MAIN(FilesTest)
#include "FilesTest.moc"
