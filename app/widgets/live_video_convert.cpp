/*
 * Makes smaller mp4 copies of large videos, one job at a time, and caches probe results that tell
 * which clips are large. enqueue gives each caller a ticket and waits for its turn; convert then
 * probes the source, starts the normaliser as a detached task, sleeps until an answer is there and
 * moves the output to its final name. The jobStep signal wakes the sleeping job, turnEnded wakes
 * the queued callers, and changed tells listeners to read the shared state again.
 */
#include "app/widgets/live_video_convert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "app/services/app_error_hooks.h"
#include "app/widgets/live_high_res_dialog.h"

namespace {

const QString kConvertUnreadable = QStringLiteral("This video could not be read.");
const QString kConvertFailed = QStringLiteral("The video could not be converted.");
const QString kConvertCancelled = QStringLiteral("cancelled");

// Moves `from` to `to` only while nothing is there: a file made at the target during the
// conversion is never replaced. Where the file system refuses the flag, a hard link
// does the same (it fails on a taken name). 0 or an errno value.
int convertMoveNoReplace(const QString& from, const QString& to)
{
    // The kernel checks the name and moves the file in one step, so no other file can slip in
    // between a check and a rename.
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL comes from a file system without the flag, ENOSYS from a kernel without the call.
    // Other errors, such as EEXIST or EXDEV, go straight back to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(a.constData(), b.constData()) != 0)
        return errno;
    ::unlink(a.constData());
    return 0;
}

// The converted file beside its source under `target`, or where the normaliser left it
// when the name is taken or the file cannot be moved there.
QString convertPlaceBeside(const QString& converted, const QString& target)
{
    const int moved = convertMoveNoReplace(converted, target);
    if (moved == 0)
        return target;
    // EXDEV means that source and target lie on different file systems, where neither a rename nor
    // a link can work. Only then is a copy worth trying.
    if (moved != EXDEV)
        return converted;
    // The copy first gets a ".part" name in the target folder, so the final name never shows a
    // half-written file. The last step is again a move within one file system.
    const QString part = target + QStringLiteral(".part");
    if (QFile::copy(converted, part) && convertMoveNoReplace(part, target) == 0) {
        QFile::remove(converted);
        return target;
    }
    // QFile::copy refuses a name that exists, so a leftover part would block the next attempt.
    QFile::remove(part);
    return converted;
}

bool convertCopyPresent(const QString& path)
{
    // An empty file does not count as a finished copy.
    const QFileInfo info(path);
    return info.isFile() && info.size() >= 1;
}

} // namespace

LiveVideoConvert& LiveVideoConvert::instance()
{
    // Created on first use and never deleted, so no destructor runs at exit under a suspended job.
    static LiveVideoConvert* converter = new LiveVideoConvert;
    return *converter;
}

LiveVideoConvert::ProbeFunction& LiveVideoConvert::probeFunctionForTesting()
{
    static ProbeFunction fn;
    return fn;
}

void LiveVideoConvert::resetForTesting()
{
    // Must come before token_ is reset, because cancel reaches the job through it.
    cancel();
    path_.reset();
    token_.reset();
    name_.clear();
    height_ = 0;
    progress_ = 0;
    dialogOpen_ = false;
    lastError_.reset();
    probes_.clear();
    probing_.clear();
    // Counts every ticket given out so far as served, so the next enqueue starts without waiting.
    servedTicket_ = nextTicket_;
}

QString LiveVideoConvert::stemOf(const QString& path)
{
    const QString name = MediaNormalizeService::lastSegment(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // With "a.b.mp4" this gives "a.b"; ".hidden" has its only dot at 0 and stays whole.
    return dot > 0 ? name.left(dot) : name;
}

QString LiveVideoConvert::destFor(const QString& path, int height)
{
    // The later of the two separators ends the folder. "/clips/a.mov" with 720 gives
    // "/clips/a_720p.mp4"; "/a.mov" leaves an empty folder, which becomes "/", and a bare name
    // uses ".".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString folder = cut >= 0 ? path.left(cut) : QStringLiteral(".");
    return QDir(folder.isEmpty() ? QStringLiteral("/") : folder)
        .filePath(stemOf(path) + QLatin1Char('_') + QString::number(height) + QStringLiteral("p.mp4"));
}

bool LiveVideoConvert::isHighRes(const NormalizeProbe& probe)
{
    // The longer side decides, so portrait clips count too: 1080x1920 is not high resolution,
    // 1440x2560 is.
    return !probe.probeFailed && probe.width > 0 && probe.height > 0 && std::max(probe.width, probe.height) > 1920;
}

bool LiveVideoConvert::is4K(const NormalizeProbe& probe)
{
    return std::max(probe.width, probe.height) >= 3840;
}

bool LiveVideoConvert::isBig(const QString& path)
{
    // Also false while the probe is still unknown; this call starts it, and changed is the cue to
    // ask again.
    const std::optional<NormalizeProbe> probe = probeOf(path);
    return probe && isHighRes(*probe);
}

std::optional<NormalizeProbe> LiveVideoConvert::probeOf(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // An entry may hold no probe, which marks a path that could not be read. It is returned as it
    // is, so a bad file is not probed again on each call.
    if (const auto it = probes_.find(path); it != probes_.end())
        return it->second;
    if (!probing_.contains(path)) {
        // Marked before the start, because the task runs at once up to its first wait and drops
        // its result when the path is not in this set.
        probing_.insert(path);
        AppErrorHooks::runGuarded(probeInBackground(path));
    }
    return std::nullopt;
}

void LiveVideoConvert::rememberProbe(const QString& path, std::optional<NormalizeProbe> probe)
{
    probes_[path] = std::move(probe);
}

QCoro::Task<std::optional<NormalizeProbe>> LiveVideoConvert::probeNow(QString path)
{
    try {
        const ProbeFunction& fn = probeFunctionForTesting();
        // A local file that is not there cannot be read: no tool is started to say so.
        if (!fn && QDir::isAbsolutePath(path) && !path.contains(QLatin1String("://")) && !QFileInfo::exists(path))
            co_return std::nullopt;
        auto probing = fn ? fn(path) : MediaNormalizeService::probe(path, true);
        co_return co_await probing;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> LiveVideoConvert::probeInBackground(QString path)
{
    auto probing = probeNow(path);
    std::optional<NormalizeProbe> probe = co_await probing;
    if (!probing_.contains(path))
        co_return; // forgotten meanwhile
    probes_[path] = probe && !probe->probeFailed ? probe : std::nullopt;
    probing_.remove(path);
    emit changed();
}

void LiveVideoConvert::setDialogOpen(bool open)
{
    if (dialogOpen_ == open)
        return;
    dialogOpen_ = open;
    emit changed();
}

void LiveVideoConvert::cancel()
{
    // Only asks the running job to stop; convert ends itself afterwards. Jobs still in the queue
    // keep their turn.
    if (token_)
        token_->cancel();
}

void LiveVideoConvert::reportProgress(double value)
{
    const double clamped = std::clamp(value, 0.0, 1.0);
    // From 0.500 a report of 0.503 is dropped and 0.506 is stored, which spares listeners many
    // tiny updates. 1.0 passes however small the step.
    if (std::abs(clamped - progress_) < kProgressStep && clamped < 1.0)
        return;
    progress_ = clamped;
    emit changed();
}

QCoro::Task<std::optional<QString>> LiveVideoConvert::enqueue(QString path, int height)
{
    emit changed();
    // The first caller gets 0 and runs at once, the second gets 1 and waits until servedTicket_
    // reaches 1. turnEnded wakes all waiters, so each one checks the count again.
    const quint64 ticket = nextTicket_++;
    while (servedTicket_ < ticket)
        co_await qCoro(this, &LiveVideoConvert::turnEnded);
    std::optional<QString> result;
    try {
        auto job = convert(path, height);
        result = co_await job;
    } catch (...) {
        result.reset(); // a failing job never stops the queue
    }
    // After resetForTesting the count is already past this ticket, and a job that ends late must
    // not move it further.
    if (servedTicket_ == ticket)
        ++servedTicket_;
    emit turnEnded();
    co_return result;
}

QCoro::Task<void> LiveVideoConvert::runNormaliser(NormalizeProbe probe, VideoFixOptions options,
                                                  std::shared_ptr<NormalizeCancelToken> token,
                                                  std::shared_ptr<std::optional<NormalizeResult>> answer)
{
    NormalizeResult result;
    try {
        auto converting = MediaNormalizeService::convert(
            std::move(probe), options, [](double f) { LiveVideoConvert::instance().reportProgress(f); }, token);
        result = co_await converting;
    } catch (...) {
        // No one awaits this task's outcome, so an exception must become an answer; otherwise
        // convert would wait forever.
        result = {false, {}, QStringLiteral("error")};
    }
    // The first answer wins: a result that arrives after a cancel does not replace it.
    if (!*answer)
        *answer = result;
    emit jobStep();
}

void LiveVideoConvert::endJob()
{
    // An empty path_ is what marks the converter as free. Name, height and last error stay
    // readable after the job.
    path_.reset();
    token_.reset();
    progress_ = 0;
    emit changed();
}

QCoro::Task<std::optional<QString>> LiveVideoConvert::convert(QString path, int height)
{
    if (path_)
        co_return std::nullopt;
    lastError_.reset();
    const QString target = destFor(path, height);
    // A copy from an earlier run is returned without a probe or a job.
    if (convertCopyPresent(target))
        co_return target;

    // Set before the first wait, so a second call to convert finds the converter busy.
    path_ = path;
    name_ = stemOf(path);
    height_ = height;
    progress_ = 0;
    auto token = std::make_shared<NormalizeCancelToken>();
    token_ = token;
    emit changed();

    std::optional<QString> result;
    try {
        std::optional<NormalizeProbe> probe;
        // Unlike probeOf, a cached failure counts as no probe here, so the file gets another try.
        if (const auto it = probes_.find(path); it != probes_.end())
            probe = it->second;
        if (!probe) {
            auto probing = probeNow(path);
            probe = co_await probing;
            rememberProbe(path, probe && !probe->probeFailed ? probe : std::nullopt);
        }
        if (!probe || probe->probeFailed) {
            lastError_ = kConvertUnreadable;
        } else if (token->isCancelled()) {
            lastError_ = kConvertCancelled;
        } else {
            VideoFixOptions options;
            options.maxHeight = LiveHighRes::maxHeightFor(*probe, height);
            options.quality = QStringLiteral("balanced");
            options.fastConvert = false;
            // Shared, because after a cancel the normaliser task may outlive this coroutine and
            // still look at the answer.
            auto answer = std::make_shared<std::optional<NormalizeResult>>();
            // Lets a cancel end the job at once, without waiting for the normaliser to stop.
            QObject::connect(token.get(), &NormalizeCancelToken::cancelled, this, [answer, this] {
                if (!*answer)
                    *answer = NormalizeResult{false, {}, kConvertCancelled};
                emit jobStep();
            });
            AppErrorHooks::runGuarded(runNormaliser(*probe, options, token, answer));
            // jobStep may also come from the late end of an earlier, cancelled job, so only a
            // filled answer ends the loop.
            while (!*answer)
                co_await qCoro(this, &LiveVideoConvert::jobStep);
            const NormalizeResult done = **answer;
            if (!done.success || done.outputPath.isEmpty())
                lastError_ = done.error == kConvertCancelled ? kConvertCancelled : kConvertFailed;
            else
                result = convertPlaceBeside(done.outputPath, target);
        }
    } catch (...) {
        lastError_ = kConvertFailed;
        result.reset();
    }
    endJob();
    co_return result;
}
