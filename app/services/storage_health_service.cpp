/*
 * Tests whether the data root can be written and repairs its permissions when it cannot. The
 * start-up check runs the write test and, when that fails, the owner repair, which ends in the
 * write test again. The elevated repair first hands the folder back to the user through an outside
 * program and then continues into the owner repair. A true answer therefore rests on a write test
 * that has just passed, not on a repair step reporting success. The test leaves its outcome in
 * lastError, which is shared by the whole process.
 */
#include "app/services/storage_health_service.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxProbedFiles = 60;

QString& rootOverride()
{
    static QString root;
    return root;
}

QString& elevationProgram()
{
    static QString program = QStringLiteral("pkexec");
    return program;
}

// The write test itself; an error text, or nothing when the folder is writable.
std::optional<QString> writeTest(const QString& root)
{
    if (root.isEmpty())
        return QStringLiteral("the data folder is unknown");
    if (!QDir().mkpath(root))
        return QStringLiteral("cannot create %1").arg(root);

    // The probe is deleted again before the folder is listed below, so it does not count towards
    // the probed files.
    const QString probe = root + QStringLiteral("/.write_probe");
    {
        // The inner block closes the file, so the read below opens it anew.
        QFile f(probe);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write %1: %2").arg(probe, f.errorString());
        // flush() only hands Qt's buffer to the system; fsync() makes it reach the device, so a
        // full or failing disk shows up here and not after the test has passed.
        if (f.write("ok", 2) != 2 || !f.flush() || ::fsync(f.handle()) != 0)
            return QStringLiteral("cannot write %1: %2").arg(probe, f.errorString());
    }
    {
        QFile f(probe);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read %1: %2").arg(probe, f.errorString());
        if (f.readAll() != "ok")
            return QStringLiteral("%1 did not read back").arg(probe);
    }
    if (!QFile::remove(probe))
        return QStringLiteral("cannot delete %1").arg(probe);

    std::error_code ec;
    fs::directory_iterator it(root.toStdString(), ec);
    if (ec)
        return QStringLiteral("cannot list %1: %2").arg(root, QString::fromStdString(ec.message()));
    int opened = 0;
    for (; it != fs::directory_iterator() && opened < kMaxProbedFiles; it.increment(ec)) {
        if (ec)
            return QStringLiteral("cannot list %1: %2").arg(root, QString::fromStdString(ec.message()));
        // The status of the entry itself, not of a link's target. Links and folders are skipped
        // without using up the limit, and subfolders are not entered.
        const fs::file_status st = it->symlink_status(ec);
        if (ec || !fs::is_regular_file(st))
            continue;
        ++opened;
        const QString path = QString::fromStdString(it->path().string());
        // A file without its owner's write bit is read-only for the application even
        // where the account could override it.
        if ((st.permissions() & fs::perms::owner_write) == fs::perms::none)
            return QStringLiteral("read-only file: %1").arg(path);
        // Append proves write access without truncating, so the content of the user's files stays
        // as it is.
        QFile f(path);
        if (!f.open(QIODevice::Append))
            return QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
    }
    return std::nullopt;
}

// Adds the owner's read and write bits (and search bits on folders) below `root`.
std::optional<QString> restoreOwnerAccess(const QString& root)
{
    std::error_code ec;
    const fs::path base = root.toStdString();
    // A missing root is no error here: the write test that follows creates it.
    if (!fs::exists(base, ec))
        return std::nullopt;
    auto fix = [](const fs::path& p, const fs::file_status& st) -> std::optional<QString> {
        fs::perms add = fs::perms::owner_read | fs::perms::owner_write;
        if (fs::is_directory(st))
            add |= fs::perms::owner_exec;
        // Entries that already have the bits are left untouched.
        if ((st.permissions() & add) == add)
            return std::nullopt;
        std::error_code e;
        // Bits are only added: a file at 0444 becomes 0644 and a folder at 0500 becomes 0700. The
        // group's and others' bits stay.
        fs::permissions(p, add, fs::perm_options::add | fs::perm_options::nofollow, e);
        if (e)
            return QString::fromStdString(p.string() + ": " + e.message());
        return std::nullopt;
    };
    // The root comes first, because without its read and search bits the iterator below could not
    // list it.
    std::optional<QString> firstError = fix(base, fs::status(base, ec));
    fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec || fs::is_symlink(st))
            continue;
        // The iterator enters a folder only on the next increment, so a folder that gets its bits
        // here can be walked right after.
        auto err = fix(it->path(), st);
        // One failure does not end the walk; the first is kept for the log and the rest of the
        // tree is still repaired.
        if (err && !firstError)
            firstError = err;
    }
    return firstError;
}

// Starts a program with an argument list and waits for its end without blocking the
// event loop. Nothing when it could not be started.
QCoro::Task<std::optional<int>> runProcess(QProcess& process, const QString& program, const QStringList& args,
                                           int timeoutMs)
{
    process.setProgram(program);
    process.setArguments(args);
    process.start();
    // Waits for the start to be decided either way, so that a program that cannot be started is
    // told apart from one that ran and ended.
    while (process.state() == QProcess::Starting)
        co_await qCoro(&process, &QProcess::stateChanged);
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart)
        co_return std::nullopt;
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(process).waitForFinished(std::chrono::milliseconds(timeoutMs));
    if (process.state() != QProcess::NotRunning) {
        // Out of time: the child is killed and given up to 2 seconds to go, so the caller's
        // QProcess is not destroyed over a running program. This short wait does block.
        process.kill();
        process.waitForFinished(2000);
        co_return -1;
    }
    // A crash answers -1 like a time-out; an empty result is left for a program that never
    // started.
    co_return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

QString StorageHealthService::dataRoot()
{
    // An empty override means none is set.
    return rootOverride().isEmpty() ? AppDirs::files() : rootOverride();
}

QCoro::Task<bool> StorageHealthService::check()
{
    try {
        if (auto error = writeTest(dataRoot())) {
            lastError = *error;
            AppLogger::warn(QStringLiteral("Storage"), QStringLiteral("data folder not writable: ") + *error);
            co_return false;
        }
        lastError.reset();
        // An exception from the test counts as a failed check, so callers get false and lastError
        // holds the text.
        co_return true;
    } catch (const std::exception& e) {
        lastError = QString::fromLocal8Bit(e.what());
        AppLogger::warn(QStringLiteral("Storage"), QStringLiteral("data folder not writable: ") + *lastError);
        co_return false;
    }
}

QCoro::Task<bool> StorageHealthService::startupCheck()
{
    if (co_await check())
        co_return true;
    co_return co_await autoRepair();
}

QCoro::Task<bool> StorageHealthService::autoRepair()
{
    try {
        if (auto error = restoreOwnerAccess(dataRoot()))
            AppLogger::warn(QStringLiteral("Storage"), QStringLiteral("permission repair failed: ") + *error);
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("Storage"), QStringLiteral("permission repair failed: ") + QString::fromLocal8Bit(e.what()));
    }
    // Checked even when the repair reported an error, since a partly repaired tree may already be
    // writable.
    co_return co_await check();
}

QStringList StorageHealthService::elevatedRepairArguments(const QString& root, unsigned uid, unsigned gid)
{
    // "--" ends the options, so a data root that begins with "-" stays a path.
    return {QStringLiteral("chown"), QStringLiteral("-R"), QStringLiteral("%1:%2").arg(uid).arg(gid),
            QStringLiteral("--"), root};
}

QCoro::Task<bool> StorageHealthService::elevatedRepair()
{
    const QString root = dataRoot();
    if (root.isEmpty())
        co_return false;
    // chown needs an existing path. A failure here is not looked at, as it shows in the exit code
    // or in the final check.
    QDir().mkpath(root);
    const QStringList args = elevatedRepairArguments(root, ::getuid(), ::getgid());
    QProcess process;
    // The ten minutes cover the user's answer to the password prompt as well as the chown itself.
    // The process object lives in the coroutine frame, so it outlasts the wait.
    const std::optional<int> code = co_await runProcess(process, elevationProgram(), args, 10 * 60 * 1000);
    if (!code) {
        AppLogger::warn(QStringLiteral("Storage"), QStringLiteral("elevated repair failed: ") + process.errorString());
        co_return false;
    }
    // A declined prompt and a failing chown both arrive here as a non-zero code; the error output
    // tells them apart in the log.
    if (*code != 0) {
        const QString err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        AppLogger::warn(QStringLiteral("Storage"), QStringLiteral("elevated repair refused: ") + err);
        co_return false;
    }
    // The folder is ours again; the owner's own bits can now be put back without rights.
    co_return co_await autoRepair();
}

void StorageHealthService::setDataRootForTesting(const QString& root) { rootOverride() = root; }
void StorageHealthService::setElevationProgramForTesting(const QString& program)
{
    // An empty name brings the default back.
    elevationProgram() = program.isEmpty() ? QStringLiteral("pkexec") : program;
}
