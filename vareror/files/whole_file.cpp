#include "whole_file.h"

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vareror::files {

namespace {

std::atomic<int64_t> g_spaceLeft{-1};

// write(2) with the test seam's budget in front of it.
ssize_t writeSome(int fd, const char *data, size_t size)
{
    int64_t left = g_spaceLeft.load();
    if (left >= 0) {
        if (left == 0) {
            errno = ENOSPC;
            return -1;
        }
        size = size_t(std::min<int64_t>(left, int64_t(size)));
    }
    const ssize_t n = ::write(fd, data, size);
    if (n > 0 && left >= 0)
        g_spaceLeft.fetch_sub(n);
    return n;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = writeSome(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC; // a write that takes nothing and gives no reason: the disk is full
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a link names (the link itself stays, also when what it names is not there
// yet); the path itself otherwise.
std::string targetOf(const std::string &path)
{
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        std::string link(size_t(PATH_MAX), '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0)
            return target;
        link.resize(size_t(n));
        target = link.front() == '/' ? link : folderOf(target) + "/" + link;
    }
    return target; // a loop of links: the write fails on it
}

// The temporary file of `name` is "." + name + "." + six letters or digits that make it
// unique.
constexpr size_t kUniqueChars = 6;

// A name alone does not tell the writer's temporary file from an operator's ".logdata.backup";
// so while it is written the temporary file carries the sticky bit, which means nothing on a
// regular file and which no file of the operator's has. A power cut that loses the mode's
// last change leaves the bit on the new file, where it does no harm; its next write drops it.
constexpr mode_t kWriterMark = S_ISVTX;

std::string temporaryTemplate(const std::string &folder, const std::string &name)
{
    return folder + "/." + name + "." + std::string(kUniqueChars, 'X');
}

// The temporary file of `temp` (its template) made under a name no file has, with the mark
// on it from its creation: a kill at any moment leaves no temporary file without it. On a
// file system that keeps no such bit it is made without. -1 with errno on failure.
int createTemporary(std::string &temp)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 pick{std::random_device{}()};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        uint64_t bits = pick();
        for (size_t i = temp.size() - kUniqueChars; i < temp.size(); ++i) {
            temp[i] = kLetters[bits % (sizeof kLetters - 1)];
            bits /= sizeof kLetters - 1;
        }
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR | kWriterMark);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// What a file of `mode` is when it is no regular file, in words.
std::string notAFileWords(mode_t mode)
{
    const char *kind = S_ISFIFO(mode)                   ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISDIR(mode)                  ? "a folder"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "of another kind";
    return std::string("not a regular file but ") + kind;
}

// Why `path`, which exists as a regular file, may not be replaced; "" when it may. The
// rename that replaces a file asks only the folder: the file's own protection is asked
// here, from its mode for the superuser, whom the system lets write anything.
std::string whyNotWritable(const std::string &path, const struct stat &st)
{
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "the file is read-only";
    if (::access(path.c_str(), W_OK) == 0)
        return {};
    if (errno != EACCES)
        return std::strerror(errno);
    // (a file another user made, perhaps the superuser in a run with sudo: its owner can give it back)
    if (st.st_uid == ::geteuid())
        return "the file is read-only for this user";
    struct passwd entry{}, *owner = nullptr;
    char names[1024];
    ::getpwuid_r(st.st_uid, &entry, names, sizeof names, &owner);
    return "the file is read-only for this user: it belongs to " +
           (owner ? std::string(owner->pw_name) : "the user number " + std::to_string(st.st_uid));
}

// Why the writer leaves `path` as it is, from what stat(2) found there (`found`, or `err` when
// it found nothing); "" when it may write there.
std::string refusalOf(const std::string &path, bool found, const struct stat &there, int err)
{
    if (found)
        return S_ISREG(there.st_mode) ? whyNotWritable(path, there) : notAFileWords(there.st_mode);
    if (err != ENOENT)
        return std::strerror(err);
    // A link to nothing: a file made through it could be anywhere.
    struct stat link{};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        return "a link to " + targetOf(path) + ", which does not exist; the link is left as it is";
    return {};
}

// Into a target that is not a regular file, as it stands.
bool writeIntoStream(const std::string &path, const void *data, size_t size, std::string *reason)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (reason)
            *reason = std::strerror(errno);
        return false;
    }
    const bool written = writeStream(fd, data, size, reason);
    if (::close(fd) != 0 && written) {
        if (reason)
            *reason = std::strerror(errno);
        return false;
    }
    return written;
}

void syncFolder(const std::string &folder)
{
    // The new name itself survives a power cut once its folder is on the disk; a file
    // system that cannot sync a folder has still renamed the file.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Gives the new file `fd` what decides who may use the old file at `path` (`old`): its owner
// and group, and its extended attributes, the access control list among them
// ("system.posix_acl_access"). False when one of them cannot be given: only the superuser
// gives a file to another user, or to a group the user is not a member of.
bool keepWhoMayUse(int fd, const std::string &path, const struct stat &old)
{
    struct stat made{};
    if (::fstat(fd, &made) != 0)
        return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    ssize_t n = ::listxattr(path.c_str(), nullptr, 0);
    if (n < 0)
        return errno == ENOTSUP; // a file system without them: the old file has none
    std::string names(size_t(n), '\0');
    n = ::listxattr(path.c_str(), names.data(), names.size());
    if (n < 0)
        return false;
    names.resize(size_t(n));
    for (size_t at = 0, end = 0; at < names.size(); at = end + 1) {
        end = std::min(names.find('\0', at), names.size()); // (each name ends in a NUL)
        const std::string name = names.substr(at, end - at);
        const ssize_t length = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        std::string value(size_t(std::max<ssize_t>(length, 0)), '\0');
        if (length < 0 || ::getxattr(path.c_str(), name.c_str(), value.data(), value.size()) != length ||
            ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// Whether the file `fd` holds exactly `size` bytes of `data` (read back from the disk's cache).
bool holds(int fd, const char *data, size_t size)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return false;
    if (st.st_size != off_t(size)) {
        errno = EIO;
        return false;
    }
    std::string back(size, '\0');
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, back.data() + got, size - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    if (std::memcmp(back.data(), data, size) == 0)
        return true;
    errno = EIO;
    return false;
}

// The file `fd` made to hold `size` bytes of `data` from its start, synced and read back.
// `spaceSeam`: through the writer's test seam (new content), or not (the old content put
// back, into the blocks the file already holds).
bool rewrite(int fd, const char *data, size_t size, bool spaceSeam)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    if (spaceSeam) {
        if (!writeAll(fd, data, size))
            return false;
    } else {
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
    }
    return ::ftruncate(fd, off_t(size)) == 0 && ::fsync(fd) == 0 && holds(fd, data, size);
}

// The whole content of the file `fd`, or false.
bool readWhole(int fd, std::string &content)
{
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        content.append(block, size_t(n));
    }
}

// Where a new file cannot take the place of the file at `path` without changing who may use
// it or which names it has (a file of another user's that this user may write, a file with
// other names: hard links), the new content is written into the file itself. Before, its
// old content is copied beside it into a hidden file, which is checked and then loses the
// writer's mark, so that a kill or a power cut in the middle leaves that copy for the
// operator (the start's clean-up takes only marked files). The new content is synced and
// read back; a failure puts the old content back; the copy goes once the file holds the
// one or the other whole. When even that fails, the copy stays and the reason names it.
bool writeIntoFile(const std::string &path, const char *data, size_t size, std::string *reason)
{
    auto refused = [&](const std::string &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refused(std::strerror(errno));
    struct stat st{};
    std::string old;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !readWhole(fd, old)) {
        const std::string why = S_ISREG(st.st_mode) ? std::strerror(errno) : notAFileWords(st.st_mode);
        ::close(fd);
        return refused(why);
    }
    std::string copy = temporaryTemplate(folderOf(path), nameOf(path));
    const int copyFd = createTemporary(copy);
    bool copied = copyFd >= 0 && rewrite(copyFd, old.data(), old.size(), true) &&
                  ::fchmod(copyFd, S_IRUSR | S_IWUSR) == 0 && ::fsync(copyFd) == 0;
    const int copyErr = errno;
    if (copyFd >= 0) {
        copied = ::close(copyFd) == 0 && copied;
        if (!copied)
            ::unlink(copy.c_str());
    }
    if (!copied) {
        ::close(fd);
        return refused(std::string("no copy of the file could be kept during the write (") + std::strerror(copyErr) + ")");
    }
    syncFolder(folderOf(path));
    const bool written = rewrite(fd, data, size, true);
    const int err = errno;
    const bool whole = written || rewrite(fd, old.data(), old.size(), false);
    ::close(fd);
    if (whole) {
        ::unlink(copy.c_str());
        syncFolder(folderOf(path));
    }
    if (written)
        return true;
    return refused(whole ? std::strerror(err)
                         : std::string(std::strerror(err)) + "; its old content is kept in " + copy);
}

// The name of the file whose temporary `entry` is, or "" when it is no temporary name.
std::string temporaryOf(const std::string &entry)
{
    const size_t n = entry.size();
    if (n < 1 + 1 + 1 + kUniqueChars || entry[0] != '.' || entry[n - kUniqueChars - 1] != '.')
        return {};
    for (size_t i = n - kUniqueChars; i < n; ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return {};
    }
    return entry.substr(1, n - kUniqueChars - 2);
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

int removeLeftOverTemporaries(const std::string &folder, const std::vector<std::string> &names)
{
    return removeLeftOverTemporaries(folder, [&](const std::string &of) {
        return std::find(names.begin(), names.end(), of) != names.end();
    });
}

int removeLeftOverTemporaries(const std::string &folder, const std::function<bool(const std::string &)> &ofFile)
{
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    std::vector<std::string> found;
    while (const dirent *e = ::readdir(dir)) {
        const std::string of = temporaryOf(e->d_name);
        if (of.empty() || !ofFile(of))
            continue;
        struct stat st{};
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            (st.st_mode & kWriterMark) && st.st_uid == ::geteuid())
            found.emplace_back(e->d_name);
    }
    int removed = 0;
    for (const std::string &name : found)
        removed += ::unlinkat(dirFd, name.c_str(), 0) == 0 ? 1 : 0;
    ::closedir(dir); // closes dirFd too
    return removed;
}

void setSpaceLeftForTests(int64_t bytes) { g_spaceLeft.store(bytes < 0 ? -1 : bytes); }

bool writeStream(int fd, const void *data, size_t size, std::string *reason)
{
    if (writeAll(fd, static_cast<const char *>(data), size))
        return true;
    if (reason)
        *reason = std::strerror(errno);
    return false;
}

std::string whyNotToWrite(const std::string &path)
{
    struct stat there{};
    const bool found = ::stat(path.c_str(), &there) == 0;
    return refusalOf(path, found, there, found ? 0 : errno);
}

std::string notARegularFile(const std::string &path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? notAFileWords(st.st_mode) : std::string();
}

int openForReading(const std::string &path, std::string *reason)
{
    // Without waiting: a FIFO opens at once, and is then refused as no file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (reason)
            *reason = std::strerror(errno);
        return -1;
    }
    struct stat st{};
    const std::string why = ::fstat(fd, &st) != 0 ? std::strerror(errno)
                            : !S_ISREG(st.st_mode) ? notAFileWords(st.st_mode)
                                                   : std::string();
    if (!why.empty()) {
        ::close(fd);
        if (reason)
            *reason = why;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool writeWholeFile(const std::string &givenPath, const void *data, size_t size, std::string *reason,
                    NotAFile notAFile)
{
    auto refused = [&](const std::string &why) {
        if (reason)
            *reason = why;
        return false;
    };
    // What stands at the path, through every link.
    struct stat there{};
    const bool exists = ::stat(givenPath.c_str(), &there) == 0;
    const int err = exists ? 0 : errno;
    if (exists && !S_ISREG(there.st_mode) && !S_ISDIR(there.st_mode) && notAFile == NotAFile::WriteInPlace)
        return writeIntoStream(givenPath, data, size, reason);
    if (const std::string why = refusalOf(givenPath, exists, there, err); !why.empty())
        return refused(why);
    const std::string path = targetOf(givenPath);
    // A file with other names stays one file under all of them.
    if (exists && there.st_nlink > 1)
        return writeIntoFile(path, static_cast<const char *>(data), size, reason);
    std::string temp = temporaryTemplate(folderOf(path), nameOf(path));
    const int fd = createTemporary(temp);
    if (fd < 0)
        return refused(std::strerror(errno));
    bool open = true;
    auto failed = [&](int err) {
        if (open)
            ::close(fd);
        ::unlink(temp.c_str());
        if (reason)
            *reason = std::strerror(err);
        return false;
    };
    // The new file is the old one's for whoever may use it; where it cannot be (the old file
    // is another user's), the content goes into the old file itself.
    if (exists && !keepWhoMayUse(fd, path, there)) {
        ::close(fd);
        ::unlink(temp.c_str());
        return writeIntoFile(path, static_cast<const char *>(data), size, reason);
    }
    const mode_t mode = (exists ? (there.st_mode & 07777) : newFileMode()) & ~mode_t(S_ISVTX);
    // The mark stays until the file is whole on the disk; a file system that keeps no such
    // bit writes without it. (After the owner is given: that clears the set-ID bits.)
    if (::fchmod(fd, mode | kWriterMark) != 0 && ::fchmod(fd, mode) != 0)
        return failed(errno);
    if (!writeAll(fd, static_cast<const char *>(data), size))
        return failed(errno);
    if (::fsync(fd) != 0)
        return failed(errno);
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return failed(errno);
    if (st.st_size != off_t(size))
        return failed(EIO);
    if (::fchmod(fd, mode) != 0)
        return failed(errno);
    open = false;
    if (::close(fd) != 0)
        return failed(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return failed(errno);
    syncFolder(folderOf(path));
    return true;
}

} // namespace vareror::files
