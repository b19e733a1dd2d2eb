/*
 * Implements the three file-browser lists over one volume source: a provider set by tests, or else
 * the machine's mounted volumes with pseudo file systems dropped. volumeOf maps any path to the
 * volume with the longest matching root. The drive list keeps the chosen root in drive_. The
 * folder list remembers the last folder shown on each volume. The file list uses quiet_ to hold
 * back Click while it refills itself and pressing_ to put GotFocus after a press's selection.
 * Every value set from code is checked first and throws VbError before anything changes.
 */
#include "platform/widgets/FileLists.h"

#include "platform/runtime/Vb.h"
#include "platform/widgets/Controls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStorageInfo>
#include <QStyle>

#include <algorithm>

namespace platform {

namespace {

// File systems that hold no pictures of the operator's: the kernel's views, memory
// file systems and the container's layers.
bool pseudoFileSystem(const QByteArray& type)
{
    // Matched exactly and with case against the type name QStorageInfo reports.
    static const QList<QByteArray> pseudo = {
        "proc",      "sysfs",    "devtmpfs",   "devpts",  "tmpfs",     "cgroup",  "cgroup2",
        "mqueue",    "debugfs",  "tracefs",    "securityfs", "pstore", "bpf",     "autofs",
        "configfs",  "fusectl",  "hugetlbfs",  "binfmt_misc", "efivarfs", "nsfs", "ramfs",
        "rpc_pipefs", "squashfs", "overlay",   "nfsd",    "selinuxfs", "ProcFS"};
    return pseudo.contains(type);
}

QList<Volume> machineVolumes()
{
    QList<Volume> list;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        const QString root = info.rootPath();
        // The root is kept even when its type is in the list, so "/" is always offered when it is
        // mounted.
        if (root != QLatin1String("/") && pseudoFileSystem(info.fileSystemType()))
            continue;
        QString label = info.name();
        // A volume without a name is labelled by its last path part; the root gets no such label,
        // since it has no last part.
        if (label.isEmpty() && root != QLatin1String("/"))
            label = QFileInfo(root).fileName();
        // A volume counts as ready only when its information is both valid and ready.
        list.append({root, label, info.isValid() && info.isReady()});
    }
    // Adds a ready "/" with no label when the mounted volumes did not report it.
    if (std::none_of(list.begin(), list.end(), [](const Volume& v) { return v.root == QLatin1String("/"); }))
        list.prepend({QStringLiteral("/"), QString(), true});
    // Every root begins with "/", so "/" sorts first and deeper mounts follow their parents.
    std::sort(list.begin(), list.end(), [](const Volume& a, const Volume& b) { return a.root < b.root; });
    return list;
}

VolumeProvider& provider()
{
    // Starts empty, so volumes() reads the machine until a test installs a provider.
    static VolumeProvider p;
    return p;
}

QString clean(const QString& path)
{
    return QDir::cleanPath(path);
}

// Whether `path` lies on or below `root`.
bool under(const QString& path, const QString& root)
{
    // "/" needs its own test: root + '/' would be "//", which no clean path starts with.
    if (root == QLatin1String("/"))
        return path.startsWith(u'/');
    // The separator stops "/media/usbx" from counting as under "/media/usb".
    return path == root || path.startsWith(root + u'/');
}

// Where the lists open: the home folder, or the root where the account has none (HOME
// unset or naming a folder that is gone must not stop the program at start).
QString startFolder()
{
    const QString home = QDir::homePath();
    // Falls back to the root when HOME is unset or names a folder that is gone.
    return QFileInfo(home).isDir() ? clean(home) : QDir::rootPath();
}

// The absolute folder a path names, or error 76.
QString existingFolder(const QString& path)
{
    const QFileInfo info(path);
    // A relative path is refused even when it would name a folder relative to the working folder.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !info.isDir())
        throw VbError(vbErrPathNotFound, QStringLiteral("Path not found: ") + path);
    return clean(info.absoluteFilePath());
}

void requireReady(const Volume& volume)
{
    if (!volume.ready)
        throw VbError(vbErrDeviceUnavailable, QStringLiteral("Device unavailable: ") + volume.root);
}

void sortWithoutCase(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        // Names equal without case, such as "a" and "A", are put in case-sensitive order so that
        // the order is stable.
        return c != 0 ? c < 0 : a < b;
    });
}

QString joined(const QString& folder, const QString& name)
{
    // Avoids "//" when the folder is the root.
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

void setVolumeProvider(VolumeProvider p)
{
    provider() = std::move(p);
}

QList<Volume> volumes()
{
    // An empty std::function tests false, so clearing the provider goes back to the machine's
    // volumes.
    return provider() ? provider()() : machineVolumes();
}

Volume volumeOf(const QString& path)
{
    const QString p = clean(path);
    // When no volume matches, such as for a relative path, "/" is returned as a ready volume; the
    // length -1 lets any matching root win.
    Volume best{QStringLiteral("/"), QString(), true};
    int bestLength = -1;
    for (const Volume& v : volumes()) {
        const QString root = clean(v.root);
        // Example: for "/media/usb/pics" with roots "/" (length 1) and "/media/usb" (length 10),
        // "/media/usb" wins.
        if (under(p, root) && root.size() > bestLength) {
            best = v;
            // The cleaned root is stored so that comparisons with drive_ and the lastOnVolume_
            // keys agree.
            best.root = root;
            bestLength = int(root.size());
        }
    }
    return best;
}

// ---------------------------------------------------------------- DriveListBox

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent)
{
    fill();
    choose(volumeOf(startFolder()).root);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString root = itemData(index).toString();
        // Picking the volume already chosen runs no Change; readiness is not checked here.
        if (root == drive_)
            return;
        drive_ = root;
        emit Change();
    }, Qt::DirectConnection);
}

DriveListBox::DriveListBox(const QString& name, QWidget* parent) : DriveListBox(parent)
{
    setObjectName(name);
}

void DriveListBox::fill()
{
    QScopedValueRollback guard(quiet_, true);
    clear();
    for (const Volume& v : volumes()) {
        const QString root = clean(v.root);
        // Shows "/media/usb [USB]", or just the root when the label is empty or equals the root.
        addItem(v.label.isEmpty() || v.label == root ? root : root + QStringLiteral(" [") + v.label + u']', root);
    }
}

void DriveListBox::choose(const QString& root)
{
    int index = findData(root);
    // A root that is no longer listed is added as an entry of its own, so the choice survives a
    // refresh.
    if (index < 0) {
        addItem(root, root);
        index = count() - 1;
    }
    setCurrentIndex(index);
    drive_ = root;
}

void DriveListBox::setDrive(const QString& path)
{
    const Volume volume = volumeOf(path);
    requireReady(volume);
    if (volume.root == drive_) {
        choose(volume.root); // the list may show another entry after the operator's pick
        return;
    }
    // Change runs after choose, so its handler already reads the new Drive.
    choose(volume.root);
    emit Change();
}

void DriveListBox::Refresh()
{
    // fill clears the entries; the kept root is then chosen again, and added back if it vanished.
    const QString keep = drive_;
    fill();
    choose(keep);
}

void DriveListBox::showPopup()
{
    // Reads the volumes again before opening, so volumes mounted since then appear.
    Refresh();
    QComboBox::showPopup();
}

// ---------------------------------------------------------------- DirListBox

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent)
{
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { open(item); });
    setPath(startFolder());
}

DirListBox::DirListBox(const QString& name, QWidget* parent) : DirListBox(parent)
{
    setObjectName(name);
}

void DirListBox::setPath(const QString& path)
{
    // Throws before any state changes, so a bad path leaves the list as it was.
    const QString folder = existingFolder(path);
    lastOnVolume_[volumeOf(folder).root] = folder;
    // The same folder is read again to show changes on disk, but no Change runs.
    if (folder == path_) {
        fill();
        return;
    }
    path_ = folder;
    fill();
    emit Change();
}

void DirListBox::setDrive(const QString& root)
{
    const Volume volume = volumeOf(root);
    requireReady(volume);
    // The remembered folder is used only while it still exists; otherwise the volume's root is
    // used.
    const QString last = lastOnVolume_.value(volume.root);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        setPath(last);
    else
        setPath(volume.root);
}

void DirListBox::Refresh()
{
    fill();
}

void DirListBox::fill()
{
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The way down from the root, each folder a step further in.
    QStringList chain;
    // Builds the chain from the root down: "/home/op" gives "/", "/home", "/home/op". The loop
    // ends at "/" because that is its own parent.
    for (QString p = path_; !p.isEmpty();) {
        chain.prepend(p);
        if (p == QLatin1String("/"))
            break;
        p = QFileInfo(p).absolutePath();
    }
    int depth = 0;
    QListWidgetItem* current = nullptr;
    for (const QString& p : chain) {
        const QString name = p == QLatin1String("/") ? p : QFileInfo(p).fileName();
        // Indents two spaces per depth; the last chain entry is path_ itself, which becomes
        // current.
        auto* item = new QListWidgetItem(open, QString(depth * 2, u' ') + name, this);
        item->setData(Qt::UserRole, p);
        current = item;
        ++depth;
    }
    // Without QDir::Hidden the dot-named folders are left out.
    QStringList folders = QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    sortWithoutCase(folders);
    for (const QString& name : folders) {
        // Subfolders sit one level below path_, at the chain's length.
        auto* item = new QListWidgetItem(closed, QString(depth * 2, u' ') + name, this);
        item->setData(Qt::UserRole, joined(path_, name));
    }
    if (current)
        setCurrentItem(current);
}

void DirListBox::open(QListWidgetItem* item)
{
    if (!item)
        return;
    try {
        setPath(item->data(Qt::UserRole).toString());
    } catch (const VbError&) {
        fill(); // the folder went away meanwhile: show what is there now
    }
}

void DirListBox::keyPressEvent(QKeyEvent* e)
{
    // Enter opens the current entry like a double click; other keys go to the list.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        open(currentItem());
        return;
    }
    QListWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- FileListBox

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent)
{
    setUniformItemSizes(true);
    // Replaces the member's "*.*" before the first fill.
    pattern_ = QStringLiteral("*");
    connect(this, &QListWidget::currentRowChanged, this, [this] {
        // quiet_ keeps refills and setListIndex's own changes from running Click.
        if (!quiet_)
            emit Click();
    }, Qt::DirectConnection);
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit DblClick(); }, Qt::DirectConnection);
    path_ = startFolder();
    fill(QString());
}

FileListBox::FileListBox(const QString& name, QWidget* parent) : FileListBox(parent)
{
    setObjectName(name);
}

bool FileListBox::matches(const QString& name, const QString& pattern)
{
    // Each ';' part is trimmed and matched as a whole-name wildcard: "*.bmp; *.jpg" takes "A.JPG".
    // An empty pattern matches nothing.
    for (const QString& part : pattern.split(u';', Qt::SkipEmptyParts)) {
        const QString wildcard = part.trimmed();
        if (wildcard.isEmpty())
            continue;
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(wildcard),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(name).hasMatch())
            return true;
    }
    return false;
}

void FileListBox::fill(const QString& keep)
{
    QStringList names;
    // Without QDir::Hidden the dot-named files are left out.
    for (const QString& name : QDir(path_).entryList(QDir::Files))
        if (matches(name, pattern_))
            names.append(name);
    sortWithoutCase(names);
    QScopedValueRollback guard(quiet_, true);
    clear();
    addItems(names);
    // The kept name is selected again when it is still listed; otherwise the row is -1 and nothing
    // is selected.
    const int index = keep.isEmpty() ? -1 : int(names.indexOf(keep));
    setCurrentRow(index);
    if (index < 0)
        clearSelection();
}

void FileListBox::setPath(const QString& path)
{
    // existingFolder throws before path_ changes.
    path_ = existingFolder(path);
    fill(QString());
}

void FileListBox::setPattern(const QString& pattern)
{
    pattern_ = pattern;
    fill(QString());
}

void FileListBox::Refresh()
{
    fill(FileName());
}

void FileListBox::setListIndex(int index)
{
    // Example: with 3 files, -1 to 2 are taken and 3 throws 380.
    if (index < -1 || index >= count())
        throw VbError(vbErrInvalidPropertyValue,
                      QStringLiteral("Invalid property value: list position %1 of %2").arg(index).arg(count()));
    {
        QScopedValueRollback guard(quiet_, true);
        setCurrentRow(index);
        if (index < 0)
            clearSelection();
    }
    // Click runs once, after the change, even when the position did not move.
    emit Click();
}

QString FileListBox::List(int index) const
{
    // item() gives null outside the list, including -1, so the result is "".
    const QListWidgetItem* it = item(index);
    return it ? it->text() : QString();
}

QString FileListBox::filePath() const
{
    const QString name = FileName();
    return name.isEmpty() ? QString() : joined(path_, name);
}

QStringList FileListBox::filePaths() const
{
    QStringList paths;
    for (int i = 0; i < count(); ++i)
        paths.append(joined(path_, List(i)));
    return paths;
}

// A press gives MouseDown, then the selection (Click), then GotFocus when the press
// brought the focus: the focus handler sees the file pressed.
void FileListBox::mousePressEvent(QMouseEvent* e)
{
    // MouseDown is sent before the base handler moves the selection and runs Click.
    emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(), e->position().y());
    {
        // While this flag is set, a focus gain during the base handler is held back until after
        // it.
        QScopedValueRollback guard(pressing_, true);
        QListWidget::mousePressEvent(e);
    }
    if (focusDuringPress_) {
        focusDuringPress_ = false;
        emit GotFocus();
    }
}

void FileListBox::mouseReleaseEvent(QMouseEvent* e)
{
    QListWidget::mouseReleaseEvent(e);
    emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(), e->position().y());
}

void FileListBox::focusInEvent(QFocusEvent* e)
{
    QListWidget::focusInEvent(e);
    // The window gives the focus before it delivers the press that took it.
    if (e->reason() == Qt::MouseFocusReason && QApplication::mouseButtons() != Qt::NoButton) {
        // The flag makes mousePressEvent send GotFocus after the selection.
        focusDuringPress_ = true;
        return;
    }
    if (pressing_) {
        focusDuringPress_ = true;
        return;
    }
    emit GotFocus();
}

void FileListBox::focusOutEvent(QFocusEvent* e)
{
    QListWidget::focusOutEvent(e);
    // Drops a flag left over from a press, so a later press does not send a stale GotFocus.
    focusDuringPress_ = false;
    emit LostFocus();
}

} // namespace platform
