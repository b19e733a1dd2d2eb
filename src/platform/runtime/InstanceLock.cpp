#include "platform/runtime/InstanceLock.h"

#include "platform/runtime/AppFolder.h"
#include "platform/runtime/TextFile.h"
#include "whole_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

InstanceLock::InstanceLock(QString folder)
    : folder_(folder.isEmpty() ? appFolder() : std::move(folder)),
      path_(joinPath(folder_, QStringLiteral("tovaro.lock")))
{
}

InstanceLock::~InstanceLock() = default;

namespace {

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The user's runtime folder, only when no one else may write it: a folder (no link) of this
// user's, closed to everyone else. su, sudo -u, cron and some ssh or startx set-ups give
// none, or another user's; then the lock in the application folder holds alone, where only
// the user writes.
QString privateRuntimeFolder()
{
    const QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (base.isEmpty() || ::lstat(base.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return QFile::decodeName(base);
}

// Whether a lock file at `path` may be handed to QLockFile, which reads a lock it finds with
// a plain open: nothing there, or a regular file of this user's. Looked at without following
// a link and without waiting: a FIFO there would hold the start for ever.
bool safeToOpen(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    ::close(fd);
    return ours;
}

// A running instance holds its lock for as long as it runs, so age never makes it stale;
// only a lock whose process is gone is, and tryLock takes such a lock over.
std::unique_ptr<QLockFile> takeLock(const QString& path, bool& heldElsewhere)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    heldElsewhere = heldElsewhere || lock->error() == QLockFile::LockFailedError;
    return nullptr;
}

// Who wrote a lock file: its process, program and host, one a line (a lock of an early
// version has no host line). No process when the file holds no lock of that form.
struct LockOwner {
    qint64 pid = 0;
    QString app, host;
};

LockOwner ownerOf(const QString& path)
{
    LockOwner owner;
    const std::optional<QByteArray> bytes = readFileBytes(path); // (a regular file, read without waiting)
    if (!bytes)
        return owner;
    const QList<QByteArray> lines = bytes->split('\n');
    bool number = false;
    owner.pid = lines.value(0).toLongLong(&number);
    if (!number || owner.pid <= 0 || !bytes->endsWith('\n'))
        return LockOwner();
    owner.app = QString::fromUtf8(lines.value(1));
    owner.host = QString::fromUtf8(lines.value(2));
    return owner;
}

// A lock of another machine's (a folder copied from there, or this host renamed): its
// process cannot be seen from here.
bool fromAnotherHost(const LockOwner& owner)
{
    return !owner.host.isEmpty() && owner.host != QSysInfo::machineHostName();
}

// Whether the process that wrote a lock file still runs here as the program that wrote it
// (a process number is used again by any program once its process is gone).
bool ownerRuns(const LockOwner& owner)
{
    if (owner.pid <= 0 || (::kill(pid_t(owner.pid), 0) != 0 && errno != EPERM))
        return false;
    const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(owner.pid)).symLinkTarget();
    return program.isEmpty() || owner.app.isEmpty() || QFileInfo(program).fileName() == QFileInfo(owner.app).fileName();
}

// Why a lock file could not be removed.
struct Removal {
    bool held = false;         // a living lock holds it
    bool folderClosed = false; // the folder may not be written
    QString why;               // "" when it is gone
};

// Removes the lock file at `path` (a link there: the link alone) unless a living lock holds
// it: QLockFile keeps the system's lock (flock) on its file while it holds it, so a holder on
// this host, of any login session and whatever its lock says, keeps its file. Only the
// folder is asked, so a read-only lock file goes too.
Removal removeLock(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    Removal removal;
    auto unlink = [&] {
        if (::unlink(name.constData()) != 0 && errno != ENOENT) {
            removal.folderClosed = errno == EROFS || errno == EACCES || errno == EPERM;
            removal.why = errnoText(errno);
        }
    };
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        unlink();
        return removal;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT)
            removal.why = errnoText(errno);
        return removal;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        removal.why = QStringLiteral("it is no longer a regular file");
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        removal.held = true;
    else
        unlink();
    ::close(fd);
    return removal;
}

} // namespace

QString InstanceLock::outsideLockPath() const
{
    const QString base = privateRuntimeFolder();
    if (base.isEmpty())
        return {};
    // Under a name of the application folder's own, so instances over other folders (tests
    // side by side) never meet.
    const QByteArray key = QFileInfo(folder_).absoluteFilePath().toUtf8();
    return joinPath(base, QStringLiteral("tovaro-%1.lock")
                              .arg(QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16))));
}

bool InstanceLock::tryLock()
{
    heldElsewhere_ = false;
    error_.clear();
    refusal_.clear();
    takenOverFrom_.clear();
    replaced_.clear();
    if (isLocked())
        return true;
    // The lock outside first: it serialises the starts of one session, and holds where the
    // folder is read-only or full. What is no file of the user's in its place (planted in a
    // folder only the user and the superuser write) is left, and the folder's lock decides.
    if (const QString outside = outsideLockPath(); !outside.isEmpty() && safeToOpen(outside))
        outside_ = takeLock(outside, heldElsewhere_);
    if (!heldElsewhere_ && QDir().mkpath(folder_))
        lockInFolder();
    if (heldElsewhere_ || !refusal_.isEmpty()) {
        unlock();
        error_ = refusal_.isEmpty() ? QStringLiteral("%1 is held by another instance").arg(path_) : refusal_;
        return false;
    }
    if (!lock_ && !outside_) {
        error_ = QStringLiteral("cannot create %1").arg(path_);
        return false;
    }
    return true;
}

// The lock in the folder, which every instance must hold. A lock of a living instance here
// refuses this one (heldElsewhere_); a lock that is no lock, another host's, or one whose
// process is gone is replaced; what is no file (a FIFO, a folder, a device) is left as it is
// and refuses the start (refusal_). Where no lock can be made at all (a read-only folder),
// the lock outside holds alone.
void InstanceLock::lockInFolder()
{
    const QByteArray name = QFile::encodeName(path_);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode) && ::stat(name.constData(), &st) != 0) {
            takeOver(QStringLiteral("was a link to %1, which does not exist").arg(QFileInfo(path_).symLinkTarget()));
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            refusal_ = QStringLiteral("%1 is %2").arg(path_, QString::fromLocal8Bit(vareror::files::notARegularFile(name.toStdString())));
            return;
        }
    }
    lock_ = takeLock(path_, heldElsewhere_);
    if (lock_ || !heldElsewhere_)
        return;
    heldElsewhere_ = false;
    const LockOwner owner = ownerOf(path_);
    if (owner.pid <= 0) {
        takeOver(QStringLiteral("held no lock (%1 bytes not of a lock's form)").arg(QFileInfo(path_).size()));
    } else if (fromAnotherHost(owner)) {
        if (takeOver({}))
            takenOverFrom_ = owner.host;
    } else if (ownerRuns(owner)) {
        heldElsewhere_ = true;
    } else {
        // Left by a process that is gone, where QLockFile could not remove it (a read-only
        // lock file, or folder: there the lock outside holds alone).
        takeOver({}, true);
    }
}

// Removes what stands in the lock's place and takes the lock there; `what`, when given, is
// told as replaced. A living lock there is another instance's. Where it cannot be removed,
// the start is refused saying why; but a stale lock of this host's in a folder that cannot
// be written (`aloneWhereClosed`) is as a lock that cannot be made there: this instance
// writes nothing in that folder, and the lock outside, where there is one, holds alone.
bool InstanceLock::takeOver(const QString& what, bool aloneWhereClosed)
{
    const Removal removal = removeLock(path_);
    heldElsewhere_ = removal.held;
    if (!removal.held && removal.why.isEmpty())
        lock_ = takeLock(path_, heldElsewhere_);
    if (lock_) {
        replaced_ = what;
        return true;
    }
    if (heldElsewhere_ || (aloneWhereClosed && removal.folderClosed))
        return false; // another instance's; or no lock can be made here (the lock outside holds alone)
    refusal_ = QStringLiteral("%1 cannot be taken over (%2)")
                   .arg(path_, removal.why.isEmpty() ? QStringLiteral("it came back") : removal.why);
    return false;
}

bool InstanceLock::isLocked() const
{
    return (lock_ && lock_->isLocked()) || (outside_ && outside_->isLocked());
}

void InstanceLock::unlock()
{
    for (auto* lock : {&lock_, &outside_}) {
        if (*lock)
            (*lock)->unlock();
        lock->reset();
    }
}

} // namespace platform
