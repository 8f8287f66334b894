/*
 * Downloads template graphics into plain files and remembers which are there. download() answers
 * from g_done, joins a Job in g_inFlight, or starts one; startJob() then drives runJob(), which
 * looks on disk, takes a slot with acquire(), lets a Fetch do the transfer and hands the slot on
 * with release(). A finished Job carries its result to everyone awaiting it. The bookkeeping lives
 * in file-level variables without a lock, so calls and completions have to stay on one thread.
 */
#include "app/services/gfx_file_cache_service.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/cache_download_support.h"

namespace {

const QString kGfxCacheTag = QStringLiteral("GfxCache");

GfxFileCacheService::Limits g_limits;
// A hit here is answered without looking at the disk again; only successful results are entered.
std::map<QString, QString> g_done; // key -> cached path

// Shared by the caller that started a download and those that joined it. `result` is set before
// `promise` finishes, so whoever wakes on `finished` can read it.
struct Job {
    QPromise<void> promise;
    QFuture<void> finished;
    std::optional<QString> result;
};
// An entry stays from just before startJob() is called until that job has its result.
std::map<QString, std::shared_ptr<Job>> g_inFlight; // key -> running download

struct Waiter {
    QPromise<void> promise;
};
// Slots in use, including one already handed to a waiter that has not resumed yet.
int g_active = 0;
std::deque<std::shared_ptr<Waiter>> g_waiters;

LazyNetworkManager g_gfxNetwork;

QString pathFor(qint64 templateId, const QString& url)
{
    return GfxFileCacheService::folder() + QLatin1Char('/') + GfxFileCacheService::keyFor(templateId, url) +
           QLatin1Char('.') + GfxFileCacheService::extensionOf(url);
}

// Takes a transfer slot, or waits in line for one. Each completed acquire() needs exactly one
// release().
QCoro::Task<void> acquire(bool priority)
{
    if (g_active < g_limits.transfers) {
        ++g_active;
        co_return;
    }
    auto waiter = std::make_shared<Waiter>();
    waiter->promise.start();
    QFuture<void> turn = waiter->promise.future();
    if (priority)
        g_waiters.push_front(waiter);
    else
        g_waiters.push_back(waiter);
    // No increment after waking: release() left the count as it was when it passed its slot over.
    co_await turn;
}

// With 3 transfers active and 2 waiting, the front waiter is woken and the count stays 3; with
// nobody waiting it drops to 2. Lowering it in both cases would let a newcomer take the slot
// already promised to the waiter.
void release()
{
    if (g_waiters.empty()) {
        --g_active;
        return;
    }
    const std::shared_ptr<Waiter> next = g_waiters.front();
    g_waiters.pop_front();
    next->promise.finish(); // the slot passes on; the count stays
}

// One transfer into "<path>.part", renamed to `path` when the body is whole.
class Fetch {
public:
    // part_ is built from path_, which works because path_ is declared before it; members are
    // initialised in declaration order.
    Fetch(QString url, QString path, GfxFileCacheService::Progress progress)
        : url_(std::move(url)), path_(std::move(path)), part_(path_ + QStringLiteral(".part")),
          progress_(std::move(progress))
    {
    }

    QCoro::Task<std::optional<QString>> run()
    {
        // Truncate discards whatever an earlier, interrupted run left in the part file.
        if (!part_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            AppLogger::error(kGfxCacheTag, QStringLiteral("Download failed: %1 (cannot write %2)").arg(url_, part_.fileName()));
            co_return std::nullopt;
        }
        QNetworkReply* reply = g_gfxNetwork.manager()->get(QNetworkRequest(QUrl(url_)));
        // deleteLater leaves the deletion to the event loop, as this coroutine may be resumed from
        // within one of the reply's own signals. The guard also covers an exit by exception.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
        watch(reply);
        if (!reply->isFinished())
            co_await qCoro(reply).waitForFinished();
        // Stopped before the result is judged, so that no timeout can set a stop reason any more.
        watchdog_.stop();
        whole_.stop();
        // Picks up bytes that arrived after the last readyRead was handled.
        onBody(reply);
        // Closing flushes QFile's buffer; finish() checks and renames the file on disk, so it has
        // to come after this.
        part_.close();
        std::optional<QString> result = finish(*reply);
        if (!result)
            QFile::remove(part_.fileName());
        co_return result;
    }

private:
    enum class Stop { none, stalled, timedOut, writeFailed };

    // The first reason wins. It is kept because the abort also gives the reply an error of its
    // own, which would hide the real cause in the log.
    void stop(QNetworkReply* reply, Stop why)
    {
        if (stop_ != Stop::none)
            return;
        stop_ = why;
        // Queued, since stop() can be called from onBody() inside a readyRead handler, and abort()
        // emits finished at once. This way the handler returns first.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    void watch(QNetworkReply* reply)
    {
        // The clock starts with the request, so a server that never sends a byte counts as stalled
        // too.
        activity_.start();
        watchdog_.setInterval(g_limits.watchdogMs);
        QObject::connect(&watchdog_, &QTimer::timeout, reply, [this, reply] {
            // Looked at only on each tick: with 5000 ms ticks and a 30000 ms limit, a silent
            // transfer is dropped some 30 to 35 seconds after its last data.
            if (activity_.elapsed() > g_limits.stallMs) {
                watchdog_.stop();
                AppLogger::error(kGfxCacheTag, QStringLiteral("Stalled, dropping: ") + url_);
                stop(reply, Stop::stalled);
            }
        });
        watchdog_.start();
        whole_.setSingleShot(true);
        QObject::connect(&whole_, &QTimer::timeout, reply, [this, reply] { stop(reply, Stop::timedOut); });
        whole_.start(g_limits.wholeMs);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
            // Stays 0 when no HTTP status arrives, as with a failed connection; finish() then goes
            // by the reply's error instead.
            status_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            // 0 stands for an unannounced length: no fractions are reported and the byte count is
            // not compared.
            total_ = length.isValid() ? length.toLongLong() : 0;
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] { onBody(reply); });
    }

    void onBody(QNetworkReply* reply)
    {
        const QByteArray piece = reply->readAll();
        // The body of an error page is read and thrown away, so it never lands in the part file.
        // It does not count as activity either.
        if (piece.isEmpty() || status_ != 200 || stop_ != Stop::none)
            return;
        activity_.restart();
        // A short write, for example on a full disk, ends the transfer, as going on would leave a
        // gap in the file.
        if (part_.write(piece) != piece.size()) {
            stop(reply, Stop::writeFailed);
            return;
        }
        received_ += piece.size();
        // 512 of 2048 bytes report 0.25. The clamp holds the fraction at 1.0 if more arrives than
        // was announced.
        if (total_ >= 1 && progress_)
            progress_(std::clamp(double(received_) / double(total_), 0.0, 1.0));
    }

    std::optional<QString> failed(const QString& why) const
    {
        AppLogger::error(kGfxCacheTag, QStringLiteral("Download failed: %1 (%2)").arg(url_, why));
        return std::nullopt;
    }

    // Checks run from the most specific cause to the least: our own stop reason, the HTTP status,
    // the network error, then the content. Qt sets an error for an abort and for HTTP failures as
    // well, so testing the error first would mask the first two.
    std::optional<QString> finish(QNetworkReply& reply)
    {
        if (stop_ == Stop::stalled)
            return failed(QStringLiteral("no data for %1 s").arg(g_limits.stallMs / 1000.0));
        if (stop_ == Stop::timedOut)
            return failed(QStringLiteral("not complete within the limit of %1 s for the whole transfer")
                              .arg(g_limits.wholeMs / 1000.0));
        if (stop_ == Stop::writeFailed)
            return failed(QStringLiteral("cannot write ") + part_.fileName());
        if (status_ != 0 && status_ != 200) {
            AppLogger::error(kGfxCacheTag, QStringLiteral("HTTP %1: %2").arg(status_).arg(url_));
            return std::nullopt;
        }
        if (reply.error() != QNetworkReply::NoError)
            return failed(reply.errorString());
        if (total_ >= 1 && received_ != total_)
            return failed(QStringLiteral("%1 of %2 bytes arrived").arg(received_).arg(total_));
        if (!isUsableCacheFile(part_.fileName())) {
            AppLogger::error(kGfxCacheTag, QStringLiteral("Empty file: ") + url_);
            return std::nullopt;
        }
        // QFile::rename does not overwrite, so an unusable leftover at the target has to go first.
        QFile::remove(path_);
        if (!QFile::rename(part_.fileName(), path_))
            return failed(QStringLiteral("cannot rename to ") + path_);
        AppLogger::info(kGfxCacheTag, QStringLiteral("Wrote %1 bytes: %2").arg(received_).arg(path_));
        if (progress_)
            progress_(1.0);
        return path_;
    }

    QString url_;
    QString path_;
    QFile part_;
    GfxFileCacheService::Progress progress_;
    QTimer watchdog_;
    QTimer whole_;
    QElapsedTimer activity_;
    Stop stop_ = Stop::none;
    int status_ = 0;
    qint64 total_ = 0;
    qint64 received_ = 0;
};

// Parameters are taken by value because the coroutine outlives the statement that starts it.
QCoro::Task<std::optional<QString>> runJob(QString key, QString url, QString path,
                                           GfxFileCacheService::Progress progress, bool priority)
{
    // Finds files from earlier runs of the program; this path takes no slot and so must not
    // release one.
    if (isUsableCacheFile(path)) {
        g_done[key] = path;
        AppLogger::info(kGfxCacheTag, QStringLiteral("Already here: ") + path);
        // Deferred to the event loop: this code still runs inside the caller's download() call,
        // before that call has returned its task.
        if (progress)
            QTimer::singleShot(0, [progress] { progress(1.0); });
        co_return path;
    }
    if (g_active >= g_limits.transfers)
        AppLogger::info(kGfxCacheTag, QStringLiteral("Waiting for a free slot: ") + url);
    co_await acquire(priority);
    AppLogger::info(kGfxCacheTag, QStringLiteral("Starting: ") + url);
    std::optional<QString> result;
    // A std::exception is turned into an empty result here so that release() is reached; otherwise
    // the slot would stay taken and the waiters behind it would hang.
    try {
        Fetch fetch(url, path, std::move(progress));
        result = co_await fetch.run();
    } catch (const std::exception& e) {
        AppLogger::error(kGfxCacheTag, QStringLiteral("Download failed: %1 (%2)").arg(url, QString::fromUtf8(e.what())));
    }
    release();
    if (result)
        g_done[key] = *result;
    co_return result;
}

// Started without being awaited, so exceptions end here and become an empty result. The order at
// the end matters: the result is set, then the key leaves g_inFlight, then the waiters wake. A
// woken caller that asks again after a failure thus starts a new download instead of joining the
// finished job.
QCoro::Task<void> startJob(std::shared_ptr<Job> job, QString key, QString url, QString path,
                           GfxFileCacheService::Progress progress, bool priority)
{
    try {
        auto task = runJob(key, url, path, std::move(progress), priority);
        job->result = co_await task;
    } catch (...) {
        job->result.reset();
    }
    g_inFlight.erase(key);
    job->promise.finish();
}

} // namespace

QString GfxFileCacheService::stableHash(const QString& text)
{
    quint32 h = 5381;
    for (const QChar c : text)
        h = (h * 33u + c.unicode()) & 0x7FFFFFFFu;
    return QString::number(h, 16);
}

QString GfxFileCacheService::extensionOf(const QString& url)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,5}$"));
    QString lower = url.toLower();
    if (const qsizetype q = lower.indexOf(QLatin1Char('?')); q >= 0)
        lower.truncate(q);
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    // "A/CLIP.WEBM?x=1" gives "webm". In "a.b/clip" the last dot is in the folder name, so
    // "b/clip" fails the pattern and "mp4" is used.
    const QString ext = dot < 0 ? QString() : lower.mid(dot + 1);
    return plain.match(ext).hasMatch() ? ext : QStringLiteral("mp4");
}

QString GfxFileCacheService::keyFor(qint64 templateId, const QString& url)
{
    // The whole URL is hashed, query included, so a changed query means another file. The same URL
    // under two template ids is stored twice.
    return QStringLiteral("gfx_%1_%2").arg(templateId).arg(stableHash(url));
}

QString GfxFileCacheService::folder()
{
    return AppDirs::files() + QStringLiteral("/gfx_dl");
}

QCoro::Task<std::optional<QString>> GfxFileCacheService::download(qint64 templateId, QString url, Progress progress,
                                                                    bool priority)
{
    if (url.isEmpty())
        co_return std::nullopt;
    const QString key = keyFor(templateId, url);
    if (auto it = g_done.find(key); it != g_done.end()) {
        if (progress)
            progress(1.0);
        const QString path = it->second;
        co_return path;
    }
    std::shared_ptr<Job> job;
    // A caller that joins gets the result only; its progress callback and its priority have no
    // effect on the running job.
    if (auto it = g_inFlight.find(key); it != g_inFlight.end()) {
        job = it->second;
    } else {
        if (AppDirs::filesSubDirSync(QStringLiteral("gfx_dl")).isEmpty()) {
            AppLogger::error(kGfxCacheTag, QStringLiteral("Download failed: %1 (no folder %2)").arg(url, folder()));
            co_return std::nullopt;
        }
        job = std::make_shared<Job>();
        job->promise.start();
        job->finished = job->promise.future();
        // Has to precede startJob(), which runs at once up to its first suspension. If the file is
        // already on disk it erases the key before returning, and an entry added afterwards would
        // never be removed.
        g_inFlight.emplace(key, job);
        startJob(job, key, url, pathFor(templateId, url), std::move(progress), priority);
    }
    QFuture<void> finished = job->finished;
    // The job may have ended inside startJob(), in which case there is nothing to wait for.
    if (!finished.isFinished())
        co_await finished;
    // The local shared_ptr keeps the job alive although its map entry is gone by now.
    std::optional<QString> result = job->result;
    co_return result;
}

std::optional<QString> GfxFileCacheService::cachedPathSync(qint64 templateId, const QString& url)
{
    if (url.isEmpty())
        return std::nullopt;
    const QString key = keyFor(templateId, url);
    if (auto it = g_done.find(key); it != g_done.end())
        return it->second;
    const QString path = pathFor(templateId, url);
    if (!isUsableCacheFile(path))
        return std::nullopt;
    // Remembered, so the next request for this key skips the disk check.
    g_done[key] = path;
    return path;
}

int GfxFileCacheService::activeCount()
{
    return g_active;
}

int GfxFileCacheService::waitingCount()
{
    return int(g_waiters.size());
}

GfxFileCacheService::Limits GfxFileCacheService::limits()
{
    return g_limits;
}

void GfxFileCacheService::setLimitsForTesting(const Limits& limits)
{
    // Raising `transfers` does not wake waiters by itself; they move up when a running transfer
    // releases its slot.
    g_limits = limits;
}

void GfxFileCacheService::resetForTesting()
{
    g_gfxNetwork.manager()->clearConnectionCache();
    g_limits = Limits{};
    g_done.clear();
    g_inFlight.clear();
    g_waiters.clear();
    // Holds only while nothing runs: a transfer that ended later would take the count to -1.
    g_active = 0;
}
