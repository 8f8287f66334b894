/*
 * Chooses file names for packages and describes the place a folder lies in: cloud-synced or not,
 * SSD or HDD. For the drive type, a path is turned into a block device number by stat or, failing
 * that, the mount table, and the kernel's rotational flag is read from sysfs. Answers are kept per
 * file system under a lock.
 */
#include "app/services/live/mbvt_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The device number of the longest mount holding `path` when its source is a device
// node (tmpfs, overlay and network mounts have none).
std::optional<dev_t> mbvtMountDevice(const QString& path)
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString best;
    QString source;
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Optional fields before the lone "-" vary in number, so the source is counted from the
        // dash, while the mount point is always field 4.
        const int dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size())
            continue;
        const QString point = QString::fromUtf8(fields[4]).replace(QStringLiteral("\\040"), QStringLiteral(" "));
        // The added slash keeps /data from holding /database.
        const bool holds = point == QLatin1String("/") || path == point || path.startsWith(point + QLatin1Char('/'));
        // On equal length the later line wins, as a later mount covers the earlier one.
        if (holds && point.size() >= best.size()) {
            best = point;
            source = QString::fromUtf8(fields[dash + 2]);
        }
    }
    struct stat st {};
    if (!source.startsWith(QLatin1String("/dev/")) || ::stat(source.toLocal8Bit().constData(), &st) != 0 ||
        !S_ISBLK(st.st_mode))
        return std::nullopt;
    // st_rdev is the device the node stands for; st_dev would be the file system holding the node.
    return st.st_rdev;
}

QString mbvtRotational(dev_t device)
{
    return MbvtStore::rotationalAt(QStringLiteral("/sys/dev/block/%1:%2").arg(major(device)).arg(minor(device)));
}

bool mbvtUnder(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Counts the lookups that driveType() could not answer from its cache.
int mbvtDriveLookups = 0;

} // namespace

int MbvtStore::driveTypeLookups()
{
    return mbvtDriveLookups;
}

// "a/b:c" becomes "a b c"; a name with nothing left becomes "Templates".
QString MbvtStore::safeName(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            c = QLatin1Char(' ');
    }
    out = out.simplified();
    return out.isEmpty() ? QStringLiteral("Templates") : out;
}

// Only finds a free name and creates nothing, so the name is not reserved.
QString MbvtStore::newPath(const QString& folder, const QString& name)
{
    const QString base = folder + QLatin1Char('/') + safeName(name);
    QString candidate = base + QStringLiteral(".mbvt");
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QStringLiteral(" (%1).mbvt").arg(n);
    return candidate;
}

bool MbvtStore::isCloudSynced(const QString& folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).toLower();
    for (const char* variable : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty() && mbvtUnder(path, QDir::cleanPath(value).toLower()))
            return true;
    }
    // The name must end its path part or be followed by a space or hyphen: "/dropbox" matches,
    // "/dropboxes" does not.
    static const QRegularExpression cloudFolder(
        QStringLiteral("/(onedrive|google drive|dropbox|icloud ?drive)([ /-]|$)"));
    return cloudFolder.match(path).hasMatch();
}

QString MbvtStore::rotationalAt(const QString& blockDir)
{
    // A partition has no queue folder of its own, so its parent, the whole disk, is tried next.
    for (const QString& candidate :
         {blockDir + QStringLiteral("/queue/rotational"), blockDir + QStringLiteral("/../queue/rotational")}) {
        QFile file(candidate);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray value = file.readAll().trimmed();
        if (value == "0")
            return QStringLiteral("SSD");
        if (value == "1")
            return QStringLiteral("HDD");
        return QString();
    }
    return QString();
}

QString MbvtStore::driveType(const QString& path)
{
    static QMutex lock;
    static QHash<quint64, QString> answers;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat st {};
    if (::stat(absolute.toLocal8Bit().constData(), &st) != 0)
        return QString();
    const QMutexLocker locker(&lock);
    const auto known = answers.constFind(quint64(st.st_dev));
    if (known != answers.constEnd())
        return *known;
    ++mbvtDriveLookups;
    // Major number 0 marks a file system without a block device number of its own, so the mount
    // table is asked.
    std::optional<dev_t> device = major(st.st_dev) != 0 ? std::optional<dev_t>(st.st_dev) : mbvtMountDevice(absolute);
    const QString answer = device ? mbvtRotational(*device) : QString();
    // Empty answers are kept too, so an unknown drive is not looked up again.
    answers.insert(quint64(st.st_dev), answer);
    return answer;
}
