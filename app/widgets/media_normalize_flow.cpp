/*
 * Takes picked media through probing, reuse of earlier copies, one prompt and conversion, and
 * returns the items left to import. The probing loop sorts the clips into those kept as they are,
 * those repointed at an earlier copy, those dropped and those to convert; runConversion then works
 * through the last group one at a time. Positions in the original pick tie these groups together,
 * so nothing is removed until withoutIndices runs at the end. A single added clip goes through a
 * similar lookup and conversion without the prompt. The screen may close during a wait, so its
 * widget is held in a QPointer and tested again afterwards.
 */
#include "app/widgets/media_normalize_flow.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <set>

#include "app/models/video_file_item.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/normalize_progress_controller.h"
#include "app/services/smart_logger.h"
#include "app/utils/task_race.h"
#include "app/widgets/normalize_progress_dialog.h"
#include "app/widgets/normalize_prompt_dialog.h"
#include "app/widgets/notice.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kImportTag = QStringLiteral("Import");
const QString kAudioOnly = QStringLiteral("no picture (audio only)");

// A function-local static, so one value serves the whole process. While it is empty, ask() opens
// the real dialog.
MediaNormalizeFlow::Prompt& promptSeam()
{
    static MediaNormalizeFlow::Prompt prompt;
    return prompt;
}

MediaNormalizeFlow::FileStarted& fileStartedSeam()
{
    static MediaNormalizeFlow::FileStarted observer;
    return observer;
}

// Holds the lines of the latest summary. processPicked empties it first, so a run without failures
// does not report those of an earlier one.
QStringList& failureLines()
{
    static QStringList lines;
    return lines;
}

void logProbe(const VideoFileItem& item, const std::optional<NormalizeProbe>& probe)
{
    const bool content = item.path.startsWith(QLatin1String("content://"));
    const QFileInfo info(item.path);
    Json data{{"name", (content ? item.name : MediaNormalizeService::lastSegment(item.path)).toStdString()},
              {"path", item.path.toStdString()},
              {"exists", content ? probe.has_value() : info.exists()},
              {"sizeBytes", content ? (probe ? probe->sizeBytes : 0) : (info.exists() ? info.size() : 0)}};
    if (!probe) {
        SmartLogger::warn(kImportTag, QStringLiteral("File pick — probe returned null"), &data);
        return;
    }
    data["codec"] = probe->codec.toStdString();
    data["pixFmt"] = probe->pixFmt.toStdString();
    data["colorTransfer"] = probe->colorTransfer.toStdString();
    data["wxh"] = QStringLiteral("%1x%2").arg(probe->width).arg(probe->height).toStdString();
    data["fps"] = probe->fps;
    data["rotation"] = probe->rotation;
    data["isHdr"] = probe->isHdr();
    data["is10Bit"] = probe->is10Bit();
    data["isHevc"] = probe->isHevc();
    data["probeFailed"] = probe->probeFailed;
    data["needsConversion"] = probe->needsConversion();
    SmartLogger::info(kImportTag, QStringLiteral("File pick — probed"), &data);
}

// The conversion's result, or "cancelled" as soon as the token is cancelled (the
// token's kill hook stops the abandoned run).
QCoro::Task<NormalizeResult> convertOrCancel(NormalizeProbe probe, std::optional<VideoFixOptions> options,
                                             std::shared_ptr<NormalizeProgressController> controller)
{
    // The finished conversion and the cancel signal both end the same wait through this object.
    // The result has its own shared slot because an abandoned conversion may still write to it
    // after this coroutine has returned.
    auto settle = std::make_shared<TaskSettle>();
    auto result = std::make_shared<std::optional<NormalizeResult>>();
    // Captures nothing and takes its state as parameters, which are copied into the coroutine's
    // frame. Captures would die with the lambda object while the conversion is still suspended.
    auto watch = [](NormalizeProbe p, std::optional<VideoFixOptions> o, std::shared_ptr<NormalizeProgressController> c,
                    std::shared_ptr<TaskSettle> s, std::shared_ptr<std::optional<NormalizeResult>> r) -> QCoro::Task<void> {
        // An exception becomes an ordinary failed result, so finish() is still reached and the
        // waiter below is not left hanging.
        try {
            auto task = MediaNormalizeService::convert(p, o, [c](double f) { c->updateProgress(f); }, c->cancelToken);
            *r = co_await task;
        } catch (...) {
            *r = NormalizeResult{false, {}, QStringLiteral("error")};
        }
        s->finish();
    };
    // Captures the raw pointer because a shared one would let the connection keep its own receiver
    // alive. With settle as the context object, the connection ends when settle is destroyed.
    QObject::connect(controller->cancelToken.get(), &NormalizeCancelToken::cancelled, settle.get(),
                     [s = settle.get()] { s->finish(); });
    // QCoro starts a task at once, so this runs to its first suspension and continues by itself
    // after the returned task is discarded. It may already have finished on return; the test of
    // done then skips a wait for a signal that has passed.
    watch(probe, options, controller, settle, result);
    if (!settle->done)
        co_await qCoro(settle.get(), &TaskSettle::settled);
    // Cancellation wins even over a conversion that finished in the meantime.
    if (controller->cancelToken->isCancelled() || !*result)
        co_return NormalizeResult{false, {}, QStringLiteral("cancelled")};
    co_return **result;
}

// Owned by the window of the screen, so it goes with it.
QPointer<NormalizeProgressDialog> openProgress(QWidget* context, std::shared_ptr<NormalizeProgressController> controller)
{
    // open() returns at once, so the conversion runs while the dialog is up. The QPointer turns
    // null if the window deletes the dialog first.
    auto* dialog = new NormalizeProgressDialog(controller, context ? context->window() : nullptr);
    dialog->open();
    return dialog;
}

// The short sleep gives the event loop a turn before the dialog is finished. The dialog may be
// deleted during it, hence the test afterwards.
QCoro::Task<void> closeProgress(QPointer<NormalizeProgressDialog> dialog)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(16));
    if (dialog) {
        dialog->finishJob();
        dialog->deleteLater();
    }
}

// Does not wait for the user: open() returns at once and the dialog deletes itself on closing.
// Plain text keeps a file name that looks like markup from being rendered as such.
void showFailureSummary(QWidget* context, const QStringList& lines)
{
    failureLines() = lines;
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Some files could not be converted"));
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(dialog->windowTitle(), dialog);
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
    layout->addWidget(title);
    auto* body = new QLabel(QStringLiteral("• ") + lines.join(QStringLiteral("\n• ")));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("font-size: 12px;"));
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setMaximumSize(400, 300);
    layout->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog->open();
}

// Here total counts the whole pick, images included, while probes holds just the clips to convert.
QCoro::Task<std::optional<NormalizeChoice>> ask(QWidget* context, std::vector<NormalizeProbe> probes, int total)
{
    if (promptSeam())
        co_return promptSeam()(probes, total);
    auto task = NormalizePromptDialog::show(context, probes, total);
    co_return co_await task;
}

// The positions in drop refer to the unfiltered pick: with four items and drop {1, 3}, items 0 and
// 2 remain, in their order.
std::vector<VideoFileItem> withoutIndices(const std::vector<VideoFileItem>& picked, const std::set<size_t>& drop)
{
    std::vector<VideoFileItem> kept;
    for (size_t i = 0; i < picked.size(); ++i)
        if (!drop.count(i))
            kept.push_back(picked[i]);
    return kept;
}

// Converts the clips in turn and returns the pick without the dropped ones. A failure is noted and
// the next clip follows; a cancellation ends the loop but keeps what is already converted. The
// failures passed in from probing join the new ones in a single summary.
QCoro::Task<std::vector<VideoFileItem>> runConversion(QPointer<QWidget> context, std::vector<VideoFileItem> picked,
                                                      std::vector<MediaNormalizeFlow::ConvertibleItem> convertible,
                                                      QStringList failures, std::set<size_t> dropped)
{
    auto controller = std::make_shared<NormalizeProgressController>();
    auto dialog = openProgress(context, controller);
    std::set<size_t> converted;
    for (size_t k = 0; k < convertible.size() && !controller->cancelToken->isCancelled(); ++k) {
        const auto& c = convertible[k];
        // The first argument is true when the duration is unknown; written as !(x > 0), the test
        // also catches NaN. Files are numbered from 1, so k = 0 of three shows as 1 of 3.
        controller->setFile(!(c.probe.durationSec > 0), int(k + 1), MediaNormalizeService::lastSegment(c.probe.path), int(convertible.size()));
        if (fileStartedSeam())
            fileStartedSeam()(*controller);
        auto task = convertOrCancel(c.probe, c.options, controller);
        const NormalizeResult r = co_await task;
        if (r.success && !r.outputPath.isEmpty()) {
            picked[c.index].path = r.outputPath;
            auto reprobe = MediaNormalizeFlow::reprobeDuration(&picked[c.index]);
            co_await reprobe;
            converted.insert(c.index);
        } else if (r.error == QLatin1String("cancelled")) {
            break;
        } else {
            failures << QStringLiteral("%1 (%2)").arg(MediaNormalizeService::lastSegment(c.probe.path), r.error.isEmpty() ? "unknown error" : r.error);
        }
    }
    auto close = closeProgress(dialog);
    co_await close;
    // Covers failed clips as well as those a cancellation left unconverted: if the second of three
    // is cancelled, the first stays and the other two are dropped.
    for (const auto& c : convertible)
        if (!converted.count(c.index))
            dropped.insert(c.index);
    if (!failures.isEmpty() && context)
        showFailureSummary(context, failures);
    co_return withoutIndices(picked, dropped);
}

// Reuses a standard copy, else (for camera files) a "Fast Convert" copy.
QCoro::Task<std::optional<QString>> earlierCopy(NormalizeProbe probe)
{
    auto standard = MediaNormalizeService::findValidCached(probe, std::nullopt);
    if (auto path = co_await standard)
        co_return path;
    // Quick import gives the fast options to these containers alone, so no fast copy is looked up
    // for other files.
    if (!probe.isMtsContainer())
        co_return std::nullopt;
    auto fast = MediaNormalizeService::findValidCached(probe, VideoFixOptions::fast());
    co_return co_await fast;
}

void logPrompt(const std::vector<NormalizeProbe>& probes, const std::optional<NormalizeChoice>& choice)
{
    Json reasons = Json::array();
    for (const auto& p : probes)
        reasons.push_back(p.reasonChip().toStdString());
    const Json data{{"convertibleCount", probes.size()},
                    {"reasons", reasons},
                    {"userChoice", choice ? normalizeChoiceName(*choice).toStdString() : "dismissed"}};
    SmartLogger::info(kImportTag, QStringLiteral("Convert prompt shown"), &data);
}

} // namespace

// Overwrites the duration just when a positive one is read: 12.3456 s becomes 12346 ms. On an
// exception or a zero the old value stays. The item is written after a wait, so the pointer must
// stay valid until the task completes.
QCoro::Task<void> MediaNormalizeFlow::reprobeDuration(VideoFileItem* item)
{
    try {
        auto task = FFmpegService::getVideoDuration(item->path);
        const double seconds = co_await task;
        if (seconds > 0)
            item->durationMs = std::llround(seconds * 1000);
    } catch (...) {
    }
}

QCoro::Task<std::optional<std::vector<VideoFileItem>>> MediaNormalizeFlow::processPicked(QWidget* contextWidget,
                                                                                         std::vector<VideoFileItem> picked)
{
    QPointer<QWidget> context(contextWidget);
    failureLines().clear();
    // Without a single clip there is nothing to probe, and the pick goes back unchanged.
    if (std::none_of(picked.begin(), picked.end(), [](const VideoFileItem& i) { return !i.isImage; }))
        co_return picked;

    std::vector<ConvertibleItem> convertible;
    QStringList failures;
    std::set<size_t> dropped;
    // The reference to the item stays valid across the waits because picked lives in the
    // coroutine's frame and is not resized in this loop.
    for (size_t i = 0; i < picked.size(); ++i) {
        VideoFileItem& item = picked[i];
        if (item.isImage)
            continue;
        auto probing = MediaNormalizeService::probe(item.path, true);
        const auto probe = co_await probing;
        logProbe(item, probe);
        // A clip without a probe result is neither converted nor dropped; it stays in the pick as
        // it came.
        if (!probe)
            continue;
        // A positive rate already set on the item is kept: at a probed 1200 fps, a fixFps of 0
        // becomes 30, while 25 stays 25.
        if (probe->fps > 1000) {
            item.needsFpsFix = true;
            if (!(item.fixFps > 0))
                item.fixFps = 30;
        }
        // Tested before needsConversion(), so a file without a picture never reaches the prompt or
        // the converter.
        if (probe->noVideoStream) {
            // Whatever the choice: a sound file is never imported as a video.
            failures << QStringLiteral("%1 (%2)").arg(MediaNormalizeService::lastSegment(item.path), kAudioOnly);
            dropped.insert(i);
            continue;
        }
        if (!probe->needsConversion())
            continue;
        // A reused copy replaces the path before the prompt is built, so the user is not asked
        // about this clip.
        auto lookup = earlierCopy(*probe);
        if (const auto copy = co_await lookup) {
            const Json data{{"src", MediaNormalizeService::lastSegment(item.path).toStdString()}, {"reason", probe->reasonChip().toStdString()}};
            SmartLogger::info(kImportTag, QStringLiteral("Using cached converted file"), &data);
            item.path = *copy;
            auto reprobe = reprobeDuration(&item);
            co_await reprobe;
            continue;
        }
        convertible.push_back(ConvertibleItem{i, *probe, std::nullopt});
    }

    if (convertible.empty()) {
        // Only the summary needs the screen; the pick is returned without it too.
        if (!failures.isEmpty() && context)
            showFailureSummary(context, failures);
        co_return withoutIndices(picked, dropped);
    }
    if (!context)
        co_return std::nullopt;
    std::vector<NormalizeProbe> probes;
    for (const auto& c : convertible)
        probes.push_back(c.probe);
    auto asking = ask(context, probes, int(picked.size()));
    const auto choice = co_await asking;
    logPrompt(probes, choice);
    // Closing the prompt counts as cancelling. The whole pick is given up, including clips that
    // needed no conversion.
    if (!choice || *choice == NormalizeChoice::cancel)
        co_return std::nullopt;
    // Leaves out the clips that need conversion and imports the rest, with files already dropped
    // for having no picture still listed in the summary.
    if (*choice == NormalizeChoice::skipConvertible) {
        for (const auto& c : convertible)
            dropped.insert(c.index);
        if (!failures.isEmpty() && context)
            showFailureSummary(context, failures);
        co_return withoutIndices(picked, dropped);
    }
    // Other clips keep empty options and so get the standard conversion, even under quick import.
    if (*choice == NormalizeChoice::quickImport)
        for (auto& c : convertible)
            if (c.probe.isMtsContainer())
                c.options = VideoFixOptions::fast();
    // The screen may have closed while the prompt was open.
    if (!context)
        co_return std::nullopt;
    auto batch = runConversion(context, picked, convertible, failures, dropped);
    co_return co_await batch;
}

// Returns false for an image, an unreadable file, a closed screen, a failure or a cancellation,
// and the item then keeps its path. The caller must keep the item alive until the task completes,
// since it is written after several waits.
QCoro::Task<bool> MediaNormalizeFlow::convertSingle(QWidget* contextWidget, VideoFixOptions options, VideoFileItem* item)
{
    QPointer<QWidget> context(contextWidget);
    if (item->isImage)
        co_return false;
    auto probing = MediaNormalizeService::probe(item->path);
    const auto probe = co_await probing;
    // A failed probe alone does not stop the conversion as long as the file exists.
    if (!probe || (probe->probeFailed && !QFileInfo::exists(item->path))) {
        if (context)
            Notice::show(context, QStringLiteral("File not found or unreadable."), 2000);
        co_return false;
    }
    // Looks for a copy made with these same options, so a copy made with others is not taken for
    // it.
    auto lookup = MediaNormalizeService::findValidCached(*probe, options);
    if (const auto copy = co_await lookup) {
        item->path = *copy;
        auto reprobe = reprobeDuration(item);
        co_await reprobe;
        if (context)
            Notice::show(context, QStringLiteral("Using existing converted version."), 2000);
        co_return true;
    }
    if (!context)
        co_return false;
    auto controller = std::make_shared<NormalizeProgressController>();
    controller->setFile(!(probe->durationSec > 0), 1, probe->displayName(), 1);
    auto dialog = openProgress(context, controller);
    if (fileStartedSeam())
        fileStartedSeam()(*controller);
    auto task = convertOrCancel(*probe, options, controller);
    const NormalizeResult r = co_await task;
    auto close = closeProgress(dialog);
    co_await close;
    // The item is updated even if the screen has closed by now; just the notice depends on it.
    if (r.success && !r.outputPath.isEmpty()) {
        item->path = r.outputPath;
        auto reprobe = reprobeDuration(item);
        co_await reprobe;
        if (context)
            Notice::show(context, QStringLiteral("Conversion complete."), 2000);
        co_return true;
    }
    // A cancellation was the user's own act and gets no message.
    if (context && r.error != QLatin1String("cancelled"))
        Notice::show(context, QStringLiteral("Conversion failed: ") + (r.error.isEmpty() ? "unknown error" : r.error), 3000);
    co_return false;
}

// Passing an empty function brings the real dialog back.
void MediaNormalizeFlow::setPromptForTesting(Prompt prompt)
{
    promptSeam() = std::move(prompt);
}

void MediaNormalizeFlow::setFileStartedForTesting(FileStarted observer)
{
    fileStartedSeam() = std::move(observer);
}

QStringList MediaNormalizeFlow::lastFailureLines()
{
    return failureLines();
}
