#pragma once
// One running instance per application folder: a lock file in the folder, which every
// instance must hold (earlier versions look for it too), and, where the user has a runtime
// folder only they may write, one of the folder's own name there, which holds also where the
// application folder is read-only or full. A lock left behind by a process that is gone, or
// by another host (a folder copied from another machine, a host renamed), is taken over; so
// is a lock file that holds no lock (its content damaged) and a link to nothing. Something
// else in the lock's place (a FIFO, a folder, a device) refuses the start: it is left as it
// is, and no instance runs over the folder without its lock.

#include <QString>

#include <memory>

class QLockFile;

namespace platform {

class InstanceLock {
public:
    // folder: where the lock file lives (the application folder by default).
    explicit InstanceLock(QString folder = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Creates the folder when missing and takes the lock. Returns true when this is the
    // only instance, false when another living process holds it, when the lock's place
    // refuses (refusal()), or when it can't be made at all.
    bool tryLock();
    // After a failed tryLock: true when another living process holds the lock.
    bool heldElsewhere() const { return heldElsewhere_; }
    // After a failed tryLock: why the lock in the folder can be neither taken nor replaced,
    // so that the start must not go on ("tovaro.lock is not a regular file but a FIFO"); ""
    // when it failed otherwise.
    QString refusal() const { return refusal_; }
    // Why the last tryLock failed, for the log.
    QString error() const { return error_; }
    // After a tryLock: the host named by a lock in the folder that was taken over, else "".
    QString takenOverFrom() const { return takenOverFrom_; }
    // After a tryLock: what stood in the lock's place and was replaced by this instance's
    // lock ("it held no lock: 12 bytes of no lock's form"), else "".
    QString replaced() const { return replaced_; }
    bool isLocked() const;
    void unlock();
    QString lockFilePath() const { return path_; }
    // The lock outside the folder, in the user's private runtime folder; "" where there is
    // none (no runtime folder, or one that others may write).
    QString outsideLockPath() const;

private:
    void lockInFolder();
    bool takeOver(const QString& what, bool aloneWhereClosed = false);

    QString folder_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLockFile> outside_;
    bool heldElsewhere_ = false;
    QString refusal_;
    QString error_;
    QString takenOverFrom_;
    QString replaced_;
};

} // namespace platform
