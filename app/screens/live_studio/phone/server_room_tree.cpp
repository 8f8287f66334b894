/*
 * Turns the folder of received files into a tree of plain values, sums and labels it for display,
 * and deletes single parts of it on disk. `read` lists three levels through `roomEntries`, and the
 * counts and sizes are added up from the result without touching the disk again. The tree is a
 * snapshot: `remove` does not update it, so the caller must read again afterwards. Because the
 * snapshot may be old, `remove` checks the path afresh, with `depthBelow`, before it deletes.
 */
#include "app/screens/live_studio/phone/server_room_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// An unreadable folder and an empty one can both give an empty list, so `readable` tells the
// caller which it was.
QFileInfoList roomEntries(const QString& dir, QDir::Filters kind, bool* readable)
{
    QDir d(dir);
    *readable = d.isReadable();
    // Links are not followed and dot files (part files of uploads) are not listed.
    return d.entryInfoList(kind | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
}

// Comparing text is enough: the names have fixed width with leading zeros, so "2025-10" sorts
// above "2025-09" just as the dates do.
bool roomNewestFirst(const QString& a, const QString& b)
{
    return a > b;
}

} // namespace

qint64 ServerRoomTree::DayNode::bytes() const
{
    qint64 sum = 0;
    for (const FileNode& f : fileNodes)
        sum += f.size;
    return sum;
}

QString ServerRoomTree::DayNode::label() const
{
    const QStringList parts = name.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return name;
    bool dayOk = false, monthOk = false;
    const int day = parts[2].toInt(&dayOk);
    const int month = parts[1].toInt(&monthOk);
    // `read` checks only that the name consists of digits, so "2025-13-05" can arrive here and is
    // shown unchanged.
    if (!dayOk || !monthOk || day <= 0 || month < 1 || month > 12)
        return name;
    return QString::number(day) + QLatin1Char(' ') + monthName(month);
}

qint64 ServerRoomTree::MonthNode::bytes() const
{
    qint64 sum = 0;
    for (const DayNode& d : days)
        sum += d.bytes();
    return sum;
}

int ServerRoomTree::MonthNode::files() const
{
    int count = 0;
    for (const DayNode& d : days)
        count += int(d.fileNodes.size());
    return count;
}

QString ServerRoomTree::MonthNode::label() const
{
    const QStringList parts = name.split(QLatin1Char('-'));
    if (parts.size() < 2)
        return name;
    bool ok = false;
    const int month = parts[1].toInt(&ok);
    if (!ok || month < 1 || month > 12)
        return name;
    return monthName(month) + QLatin1Char(' ') + parts[0];
}

QString ServerRoomTree::monthName(int month)
{
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    // Months count from 1 and the array from 0. Outside 1 to 12 the result is an empty text.
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

// A month is added only after its days have all been read, so totals never cover half a month.
// Folders are visited in ascending name order: with 2025-01 to 2025-03 and an unreadable day in
// 2025-02, only 2025-01 is returned.
std::vector<ServerRoomTree::MonthNode> ServerRoomTree::read(const QString& folder)
{
    std::vector<MonthNode> months;
    // `isDir` follows links, so the room folder itself may be one; only links below it are
    // skipped.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return months;
    static const QRegularExpression monthPattern(QStringLiteral("^\\d{4}-\\d{2}$"));
    static const QRegularExpression dayPattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    bool readable = true;
    const QFileInfoList monthDirs = roomEntries(folder, QDir::Dirs, &readable);
    for (const QFileInfo& m : monthDirs) {
        // A folder with another name is passed over and does not end the reading.
        if (!monthPattern.match(m.fileName()).hasMatch())
            continue;
        MonthNode month{m.fileName(), m.absoluteFilePath(), {}};
        const QFileInfoList dayDirs = roomEntries(month.path, QDir::Dirs, &readable);
        if (!readable)
            break;
        bool complete = true;
        for (const QFileInfo& d : dayDirs) {
            if (!dayPattern.match(d.fileName()).hasMatch())
                continue;
            DayNode day{d.fileName(), d.absoluteFilePath(), {}};
            const QFileInfoList files = roomEntries(day.path, QDir::Files, &readable);
            if (!readable) {
                // The break leaves only the loop over days; this flag carries the stop to the loop
                // over months, before the partial month is added.
                complete = false;
                break;
            }
            for (const QFileInfo& f : files)
                day.fileNodes.push_back({f.fileName(), f.absoluteFilePath(), std::max<qint64>(0, f.size())});
            // The listing was ordered with capitals first; this puts "a.jpg" before "B.jpg".
            std::sort(day.fileNodes.begin(), day.fileNodes.end(), [](const FileNode& a, const FileNode& b) {
                return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
            });
            month.days.push_back(std::move(day));
        }
        if (!complete)
            break;
        std::sort(month.days.begin(), month.days.end(),
                  [](const DayNode& a, const DayNode& b) { return roomNewestFirst(a.name, b.name); });
        months.push_back(std::move(month));
    }
    std::sort(months.begin(), months.end(),
              [](const MonthNode& a, const MonthNode& b) { return roomNewestFirst(a.name, b.name); });
    return months;
}

int ServerRoomTree::totalFiles(const std::vector<MonthNode>& months)
{
    int count = 0;
    for (const MonthNode& m : months)
        count += m.files();
    return count;
}

qint64 ServerRoomTree::totalBytes(const std::vector<MonthNode>& months)
{
    qint64 sum = 0;
    for (const MonthNode& m : months)
        sum += m.bytes();
    return sum;
}

// The unit is chosen before rounding: 1536 bytes become "2 KB", and 1048575 bytes, one short of a
// megabyte, read "1024 KB". Only gigabytes keep a decimal.
QString ServerRoomTree::sizeText(qint64 bytes)
{
    constexpr qint64 kb = 1024, mb = kb * 1024, gb = mb * 1024;
    if (bytes < kb)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < mb)
        return QString::number(qRound64(double(bytes) / kb)) + QStringLiteral(" KB");
    if (bytes < gb)
        return QString::number(qRound64(double(bytes) / mb)) + QStringLiteral(" MB");
    return QString::number(double(bytes) / gb, 'f', 1) + QStringLiteral(" GB");
}

QString ServerRoomTree::countAndSize(int count, qint64 bytes)
{
    return QString::number(count) + QStringLiteral(" · ") + sizeText(bytes);
}

// For "/data/room" and "/data/room/2025-03/2025-03-05" the answer is 4 - 2 = 2. Whole components
// are compared, so "/data/room2" does not count as inside "/data/room". Cleaning resolves ".." in
// the text first, but links are not resolved.
std::optional<int> ServerRoomTree::depthBelow(const QString& folder, const QString& path)
{
    if (folder.isEmpty() || path.isEmpty())
        return std::nullopt;
    const QStringList root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList parts = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < root.size())
        return std::nullopt;
    for (int i = 0; i < root.size(); ++i)
        if (parts[i] != root[i])
            return std::nullopt;
    return int(parts.size() - root.size());
}

std::optional<QString> ServerRoomTree::remove(const QString& folder, const QString& path, Level level)
{
    const QFileInfo info(path);
    const bool wantDir = level != Level::file;
    // The numbers of `Level` are the depths themselves, and a missing depth is unequal to any
    // number, so a path outside the folder is refused here as well. Links need their own test
    // because `isDir` and `isFile` look at the target.
    if (depthBelow(folder, path) != int(level) || info.isSymLink() || (wantDir ? !info.isDir() : !info.isFile()))
        return QStringLiteral("It is no longer there. The list is read again.");
    // removeRecursively deletes links inside without touching what they point at.
    const bool gone = wantDir ? QDir(path).removeRecursively() : QFile::remove(path);
    // `removeRecursively` carries on past what it cannot delete, so after a failure part of the
    // folder may already be gone.
    if (!gone)
        return wantDir ? QStringLiteral("The folder could not be deleted completely.")
                       : QStringLiteral("The file could not be deleted.");
    return std::nullopt;
}
