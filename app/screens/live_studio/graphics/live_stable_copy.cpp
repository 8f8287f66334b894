#include "app/screens/live_studio/graphics/live_stable_copy.h"

#include "app/models/live/live_ids.h"
#include "app/utils/app_dirs.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <filesystem>
#include <system_error>

namespace {
namespace live_stable_copy_parts {

// Runs on a worker: copy beside the target, then rename over it.
bool copyViaTemporary(const QString& source, const QString& target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path from = fs::path(source.toStdString());
    const fs::path to = fs::path(target.toStdString());
    if (!fs::is_regular_file(from, ec))
        return false;
    const fs::path temporary = to.parent_path() / ("." + to.filename().string() + ".part");
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    fs::rename(temporary, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (!fa.exists() || !fb.exists())
        return false;
    return fa.canonicalFilePath() == fb.canonicalFilePath();
}

} // namespace live_stable_copy_parts
} // namespace

namespace lscp = live_stable_copy_parts;

QString LiveStableCopy::extensionOf(const QString& source)
{
    const QString name = QFileInfo(source).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    QString ext;
    for (const QChar c : name.mid(dot + 1).toLower())
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            ext += c;
    return ext;
}

QString LiveStableCopy::fileName(const QString& stem, const QString& source)
{
    const QString ext = extensionOf(source);
    return ext.isEmpty() ? stem : stem + QLatin1Char('.') + ext;
}

QCoro::Task<QString> LiveStableCopy::copyInto(QString source, QString target)
{
    if (lscp::sameFile(source, target))
        co_return target;
    // The worker gets its own copies; the future is held by name across the wait (a
    // temporary lambda inside the awaited expression is not safe with this compiler).
    const std::string from = source.toStdString();
    const std::string to = target.toStdString();
    QFuture<bool> copying = QtConcurrent::run([from, to] {
        return lscp::copyViaTemporary(QString::fromStdString(from), QString::fromStdString(to));
    });
    const bool copied = co_await copying;
    if (copied && QFileInfo(target).isFile())
        co_return target;
    co_return source;
}

QCoro::Task<QString> LiveStableCopy::stableLogo(QString source)
{
    const QString files = AppDirs::files();
    QDir().mkpath(files);
    co_return co_await copyInto(source, QDir(files).filePath(fileName(QStringLiteral("live_logo"), source)));
}

QCoro::Task<QString> LiveStableCopy::stableStamped(QString source, QString folder, QString prefix)
{
    QString dir;
    try {
        auto making = AppDirs::filesSubDir(folder);
        dir = co_await making;
    } catch (const std::exception&) {
        co_return source;
    }
    if (dir.isEmpty())
        co_return source;
    // A source already inside the folder is the copy.
    if (QFileInfo(source).isFile() && QFileInfo(source).absoluteDir() == QDir(dir))
        co_return source;
    QString target;
    do {
        target = QDir(dir).filePath(fileName(prefix + QString::number(LiveIds::nextMicros()), source));
    } while (QFileInfo::exists(target));
    // The name is built from the file name's letters and digits only; the check keeps it so.
    if (QFileInfo(target).absoluteDir() != QDir(dir))
        co_return source;
    // QFile::copy writes under a temporary name and links the copy in only once it is
    // whole, and refuses a target that appeared meanwhile: the final name is never opened
    // for writing.
    const std::string from = source.toStdString();
    const std::string to = target.toStdString();
    QFuture<bool> copying = QtConcurrent::run(
        [from, to] { return QFile::copy(QString::fromStdString(from), QString::fromStdString(to)); });
    const bool copied = co_await copying;
    co_return copied && QFileInfo(target).isFile() ? target : source;
}

QCoro::Task<QString> LiveStableCopy::stableOverlay(QString source)
{
    return stableStamped(std::move(source), QStringLiteral("live_overlays"), QStringLiteral("ovl_"));
}

QCoro::Task<QString> LiveStableCopy::stableBackground(QString source)
{
    return stableStamped(std::move(source), QStringLiteral("live_bg"), QStringLiteral("bg_"));
}
