/*
 * Puts a sound track into each rendered step and writes the finished video from the segments.
 * addToStep() collects sources through gatherSources(), has them mixed into one file and lets
 * muxIntoStep() swap the step file for a version with sound; a step without sources may get a
 * quiet track instead. renderThumbnailSegment() builds the cover along the same lines, but treats
 * a failure as "no cover" and not as a failed export. copySegment() and joinSegments() come last
 * and write to a temporary name first, so the final path receives only a complete file.
 */
#include "app/services/export_step_audio.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <nlohmann/json.hpp>
#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "app/models/project_model.h"
#include "app/services/export_cmd_builder.h"
#include "app/services/export_render_settings.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/frame_forge_service.h"
#include "app/services/smart_logger.h"

using Json = nlohmann::ordered_json;

namespace {

// Shortest decimal form with at least one digit after the point: 2.0, 7.35.
QString stepAudioNumber(double v)
{
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 comes out as 0.3.
    // QString::number ignores the locale, so the separator is a point, as ffmpeg expects.
    QString s = QString::number(v, 'g', 15);
    // A number in exponent form, such as 1e-05, stays as it is, since ".0" after the exponent
    // would spoil it.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s;
}

bool stepAudioFileReady(const QString& path)
{
    // An empty file counts as missing, so a tool that created its output but wrote nothing into it
    // is treated as failed.
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

void stepAudioLog(const ExportStepAudio::Context& ctx, const QString& line)
{
    if (ctx.log)
        ctx.log(line);
}

bool stepAudioCancelled(const ExportStepAudio::Context& ctx)
{
    // The callback is optional; without one the run counts as not cancelled.
    return ctx.cancelled && ctx.cancelled();
}

// The kept segments of a clip item: its composite's segments, else two or more trims.
std::vector<StudioSegment> keptSegmentsOf(const VideoFileItem& item)
{
    // An empty result tells gatherSources() to use the clip directly, with splitData as its trim.
    // A single trim segment therefore also ends up there.
    std::vector<StudioSegment> out;
    if (item.studioData && !item.studioData->fgSegments.empty())
        return item.studioData->effectiveSegments();
    if (item.trimSegments && item.trimSegments->size() >= 2)
        for (const VideoSplitData& t : *item.trimSegments)
            out.push_back(StudioSegment{t.startSec, t.endSec});
    return out;
}

} // namespace

QString ExportStepAudio::segmentFilter(const std::vector<StudioSegment>& segments)
{
    // Segments 1 to 2.5 and 4 to 5 give "[0:a]atrim=start=1.0:end=2.5,asetpts=PTS-STARTPTS[a0];",
    // the same for 4.0 to 5.0 as [a1], then "[a0][a1]concat=n=2:v=0:a=1[out]". asetpts restarts
    // each piece at zero, without which the gaps between the pieces would remain in their
    // timestamps. The list must not be empty, as concat needs inputs.
    QString filter;
    for (size_t k = 0; k < segments.size(); ++k)
        filter += QStringLiteral("[0:a]atrim=start=%1:end=%2,asetpts=PTS-STARTPTS[a%3];")
                      .arg(stepAudioNumber(segments[k].s), stepAudioNumber(segments[k].e))
                      .arg(k);
    for (size_t k = 0; k < segments.size(); ++k)
        filter += QStringLiteral("[a%1]").arg(k);
    filter += QStringLiteral("concat=n=%1:v=0:a=1[out]").arg(segments.size());
    return filter;
}

// The cut keeps the clip's own channels: the mixer puts a mono track on both sides at
// its level, where ffmpeg's stereo upmix would lower it by 3 dB.
QStringList ExportStepAudio::segmentCutArgs(const QString& clip, const std::vector<StudioSegment>& segments,
                                            const QString& wav)
{
    // Mapping only [out] keeps the clip's picture out of the WAV, and "-y" overwrites an existing
    // file where ffmpeg would otherwise ask.
    return {QStringLiteral("-y"), QStringLiteral("-i"), clip, QStringLiteral("-filter_complex"), segmentFilter(segments),
            QStringLiteral("-map"), QStringLiteral("[out]"), QStringLiteral("-ar"), QStringLiteral("48000"),
            QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), wav};
}

QStringList ExportStepAudio::quietTrackArgs(double seconds, const QString& output)
{
    // anullsrc never ends by itself, so "-t" sets the length, to the millisecond. "ipod" is
    // ffmpeg's name for the M4A container.
    return {QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=44100"), QStringLiteral("-t"),
            QString::number(seconds, 'f', 3), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
            QStringLiteral("128k"), QStringLiteral("-f"), QStringLiteral("ipod"), output};
}

QStringList ExportStepAudio::muxArgs(const QString& video, const QString& audio, const QString& output)
{
    // Both streams are copied without encoding again, so the audio must already be in a codec that
    // MP4 can hold. "-shortest" ends the file with the shorter of the two streams.
    return {QStringLiteral("-y"), QStringLiteral("-i"), video, QStringLiteral("-i"), audio, QStringLiteral("-c:v"),
            QStringLiteral("copy"), QStringLiteral("-c:a"), QStringLiteral("copy"), QStringLiteral("-shortest"),
            QStringLiteral("-f"), QStringLiteral("mp4"), output};
}

QStringList ExportStepAudio::concatArgs(const QString& listFile, const QString& output)
{
    // "-safe 0" lets the list hold absolute paths. Copying streams works only if the segments
    // agree in their streams and codecs, which is why silent segments get a quiet track. The
    // format is named because the output ends in ".part", from which ffmpeg cannot tell it.
    // "+faststart" moves the index to the front, so playback can begin before the whole file is
    // loaded.
    return {QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"),
            QStringLiteral("0"), QStringLiteral("-i"), listFile, QStringLiteral("-c"), QStringLiteral("copy"),
            QStringLiteral("-movflags"), QStringLiteral("+faststart"), QStringLiteral("-f"), QStringLiteral("mp4"), output};
}

QString ExportStepAudio::concatListContent(const QStringList& paths)
{
    // The order of the lines is the order in which the segments play.
    QStringList lines;
    for (const QString& p : paths)
        lines << QStringLiteral("file '%1'").arg(FFmpegService::safePath(p));
    return lines.join(QLatin1Char('\n'));
}

Json ExportStepAudio::sourcesJson(const std::vector<Source>& sources)
{
    // Starting from an explicit array makes an empty source list come out as [] and not as null.
    // "muted" is constantly false because gatherSources() has already left out muted inputs.
    Json list = Json::array();
    for (const Source& s : sources)
        list.push_back({{"path", s.path.toStdString()},
                        {"volume", s.volume},
                        {"startOffsetSec", s.startOffsetSec},
                        {"trimStartSec", s.trimStartSec},
                        {"trimEndSec", s.trimEndSec},
                        {"loop", s.loop},
                        {"muted", false},
                        {"type", s.type}});
    return list;
}

QCoro::Task<bool> ExportStepAudio::hasAudioStream(QString path)
{
    // ffprobe prints the index of each audio stream on a line of its own, so a clip with sound
    // gives something like "1" and a clip without gives nothing. An error or a crash is answered
    // as "no sound".
    QProcess probe;
    probe.start(FFmpegService::ffprobePath(),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a"),
                 QStringLiteral("-show_entries"), QStringLiteral("stream=index"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path});
    if (!probe.waitForStarted(10000))
        co_return false;
    // A short probe may already have ended while its start was awaited; only one that still runs
    // is waited for.
    if (probe.state() != QProcess::NotRunning)
        co_await qCoro(probe).waitForFinished(30000);
    co_return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0
        && !probe.readAllStandardOutput().trimmed().isEmpty();
}

QCoro::Task<std::vector<ExportStepAudio::Source>> ExportStepAudio::gatherSources(Context ctx)
{
    std::vector<Source> sources;
    // ctx is a copy that lives as long as the coroutine, but the step behind its pointer is not:
    // the caller must keep it alive until the task has finished.
    const StepData& step = *ctx.step;
    int wavIndex = 0;
    // Clip sound is used only without a voice-over and outside live frame mode; music is added in
    // either case.
    if (!ctx.hasVoiceOver && !ctx.liveFrameMode) {
        for (const TemplateInput& input : step.template_.json.videoInputs()) {
            if (input.audioMuted || input.videoFiles.empty())
                continue;
            // t is the position within the step. It restarts at 0 for each input, so inputs sound
            // together while the files of one input follow each other.
            double t = 0;
            for (const VideoFileItem& item : input.videoFiles) {
                const double len = item.effectiveDurationSec();
                // Images and absent files add no sound but still take up their time, so later
                // clips stay in line with the picture.
                if (item.isImage || !mediaSourcePresent(item.path)) {
                    t += len;
                    continue;
                }
                // A clip without a sound stream adds nothing to the mix.
                auto probing = hasAudioStream(item.path);
                if (!co_await probing) {
                    t += len;
                    continue;
                }
                const std::vector<StudioSegment> kept = keptSegmentsOf(item);
                // One continuous span needs no cutting: the mixer gets the clip itself with its
                // split points, or 0 to len without them.
                if (kept.empty()) {
                    sources.push_back({item.path, item.gain(), t, item.splitData ? item.splitData->startSec : 0.0,
                                       item.splitData ? item.splitData->endSec : len, false, 0});
                    t += len;
                    continue;
                }
                // wavIndex runs on across all inputs of the step, so two inputs cannot write to
                // the same WAV.
                const QString wav = ctx.exportDir + QStringLiteral("/step_%1_fgaudio_%2.wav").arg(ctx.index).arg(wavIndex++);
                auto cut = FFmpegService::run(segmentCutArgs(item.path, kept, wav), ctx.group);
                const FFmpegService::RunResult cutResult = co_await cut;
                if (cutResult.ok && QFileInfo::exists(wav)) {
                    // The WAV already begins at the first kept segment, so the clip's own trim
                    // points must not be applied to it again.
                    sources.push_back({wav, item.gain(), t, 0.0, 0.0, false, 0});
                } else {
                    stepAudioLog(ctx, QStringLiteral("fg audio concat failed — per-segment fallback"));
                    // Each kept segment becomes a source of its own, placed where the one before
                    // it ends. With t = 10 and durations of 1.5 and 1 seconds the offsets are 10
                    // and 11.5.
                    double offset = t;
                    for (const StudioSegment& seg : kept) {
                        sources.push_back({item.path, item.gain(), offset, seg.s, seg.e, false, 0});
                        offset += seg.duration();
                    }
                }
                // The position moves on by the clip's effective duration, whether the cut or the
                // fallback supplied the sound.
                t += len;
            }
        }
    }
    // Music starts with the step and is the only source marked to loop.
    if (step.bgMusicPath && mediaSourcePresent(*step.bgMusicPath))
        sources.push_back({*step.bgMusicPath, step.bgMusicVolume, 0.0, step.bgSplitData ? step.bgSplitData->startSec : 0.0,
                           step.bgSplitData ? step.bgSplitData->endSec : 0.0, true, 1});
    // Type 2 marks the voice-over. When ctx.hasVoiceOver is set, the clip loop above was skipped,
    // so at most music plays beside it.
    if (ctx.hasVoiceOver && step.voiceOverPath)
        sources.push_back({*step.voiceOverPath, step.voiceOverVolume, 0.0,
                           step.voSplitData ? step.voSplitData->startSec : 0.0,
                           step.voSplitData ? step.voSplitData->endSec : 0.0, false, 2});
    co_return sources;
}

QCoro::Task<bool> ExportStepAudio::muxIntoStep(QString stepFile, QString audio, QString muxedFile, quint64 group,
                                               int stepIndex)
{
    // The default index of -1, used for the cover, keeps these console lines out.
    if (stepIndex >= 0)
        qInfo().noquote() << QStringLiteral("TWK-MUX step=%1 starting video+audio mux").arg(stepIndex);
    auto mux = FFmpegService::run(muxArgs(stepFile, audio, muxedFile), group);
    const FFmpegService::RunResult result = co_await mux;
    // The exit result alone is not enough: the muxed file must also exist and have content before
    // it may replace the step.
    const bool muxed = result.ok && stepAudioFileReady(muxedFile);
    if (stepIndex >= 0)
        qInfo().noquote() << QStringLiteral("TWK-MUX step=%1 result=%2").arg(stepIndex).arg(muxed ? "OK" : "FAIL");
    // The audio file is left in place here, so the caller decides what becomes of it.
    if (!muxed)
        co_return false;
    // The sound is now inside the muxed file. The swap uses std::rename because QFile::rename
    // refuses a target that already exists.
    QFile::remove(audio);
    // rename(2) replaces the step file in one move; a failure here is the run's crash.
    if (std::rename(QFile::encodeName(muxedFile).constData(), QFile::encodeName(stepFile).constData()) != 0)
        throw std::runtime_error("cannot replace " + stepFile.toStdString() + " by its mux");
    co_return true;
}

QCoro::Task<ExportStepAudio::Result> ExportStepAudio::addToStep(Context ctx)
{
    // Messages count steps from 1 and file names from 0: index 0 is "step 1" to the user and
    // step_0_muxed.mp4 on disk.
    const int n = ctx.index + 1;
    const QString muxed = ctx.exportDir + QStringLiteral("/step_%1_muxed.mp4").arg(ctx.index);
    auto gathering = gatherSources(ctx);
    const std::vector<Source> sources = co_await gathering;
    // Cancellation is tested after each awaited stage and before its result is judged, so a run
    // stopped by the user is not reported as a failure.
    if (stepAudioCancelled(ctx))
        co_return Result{Outcome::cancelled, {}};
    if (!sources.empty()) {
        const QString mix = ctx.exportDir + QStringLiteral("/step_%1_audio.m4a").arg(ctx.index);
        stepAudioLog(ctx, QStringLiteral("C++ AudioMixer: %1 sources, %2s").arg(sources.size()).arg(ctx.lengthSec));
        SmartLogger::flushNow();
        auto mixing = FrameForgeService::mixAudio(sourcesJson(sources), mix, ctx.lengthSec);
        const bool mixed = co_await mixing;
        stepAudioLog(ctx, QStringLiteral("C++ AudioMixer returned: ") + (mixed ? QStringLiteral("OK") : QStringLiteral("FAILED")));
        SmartLogger::flushNow();
        if (stepAudioCancelled(ctx))
            co_return Result{Outcome::cancelled, {}};
        // A failed mix ends the step with an error; it does not fall through to the quiet track,
        // which is only for steps that have no sources.
        if (!mixed || !stepAudioFileReady(mix)) {
            stepAudioLog(ctx, QStringLiteral("C++ audio mix failed"));
            co_return Result{Outcome::failed,
                             QStringLiteral("The sound of step %1 could not be mixed. Tap bug icon for logs.").arg(n)};
        }
        stepAudioLog(ctx, QStringLiteral("Muxing video + audio..."));
        auto muxing = muxIntoStep(ctx.stepFile, mix, muxed, ctx.group, ctx.index);
        const bool ok = co_await muxing;
        if (stepAudioCancelled(ctx))
            co_return Result{Outcome::cancelled, {}};
        if (!ok) {
            stepAudioLog(ctx, QStringLiteral("Mux failed"));
            co_return Result{Outcome::failed,
                             QStringLiteral("The sound of step %1 could not be added to its video. Tap bug icon for logs.").arg(n)};
        }
        stepAudioLog(ctx, QStringLiteral("Audio muxed OK"));
        co_return Result{Outcome::withSound, {}};
    }
    // A lone step may stay without a sound track. With two or more, the join copies streams and
    // needs the same ones in each segment.
    if (ctx.stepCount < 2)
        co_return Result{Outcome::noSound, {}};
    stepAudioLog(ctx, QStringLiteral("Silent step — adding a quiet track so the join keeps sound"));
    const QString silence = ctx.exportDir + QStringLiteral("/step_%1_silence.m4a").arg(ctx.index);
    // The quiet track gets the length of the step, so "-shortest" in the mux has no reason to cut
    // the picture.
    auto quiet = FFmpegService::run(quietTrackArgs(ctx.lengthSec, silence), ctx.group);
    const FFmpegService::RunResult quietResult = co_await quiet;
    if (stepAudioCancelled(ctx))
        co_return Result{Outcome::cancelled, {}};
    if (!quietResult.ok || !stepAudioFileReady(silence)) {
        stepAudioLog(ctx, QStringLiteral("Quiet track could not be built"));
        co_return Result{Outcome::failed,
                         QStringLiteral("The quiet sound track of step %1 could not be made. Tap bug icon for logs.").arg(n)};
    }
    auto muxing = muxIntoStep(ctx.stepFile, silence, muxed, ctx.group, ctx.index);
    const bool ok = co_await muxing;
    if (stepAudioCancelled(ctx))
        co_return Result{Outcome::cancelled, {}};
    if (!ok) {
        // muxIntoStep() removes the audio file only after a good mux, so the failed case cleans up
        // here.
        QFile::remove(silence);
        stepAudioLog(ctx, QStringLiteral("Quiet track could not be added"));
        co_return Result{Outcome::failed,
                         QStringLiteral("The quiet sound track of step %1 could not be added. Tap bug icon for logs.").arg(n)};
    }
    // withSound means that the step has a sound track, even though this one is silent.
    co_return Result{Outcome::withSound, {}};
}

Json ExportStepAudio::thumbnailJobMap(const ThumbnailJob& job, const QString& output)
{
    // The project, its exportThumbnail and the settings must all be set; they are dereferenced
    // without a check.
    const VideoFileItem& thumb = *job.project->exportThumbnail;
    const ExportRenderSettings& s = *job.settings;
    // Takes a pointer to one of the crop fields and reads it, or gives 0 when the picture has no
    // crop data.
    const auto crop = [&](int CropData::*field) { return thumb.cropData ? thumb.cropData.value().*field : 0; };
    // The picture is described as a video file that lasts the whole segment, so the cover can go
    // through the same renderer as a step.
    Json file = {{"path", thumb.path.toStdString()},
                 {"isImage", true},
                 {"durationSec", job.seconds},
                 {"cropX", crop(&CropData::x)},
                 {"cropY", crop(&CropData::y)},
                 {"cropW", crop(&CropData::width)},
                 {"cropH", crop(&CropData::height)},
                 {"cropIsRawSpace", thumb.cropIsRawSpace},
                 {"scaleMode", cropModeName(thumb.cropMode).toStdString()},
                 {"rotation", 0}};
    Json m = Json::object();
    m["outputPath"] = output.toStdString();
    m["canvasWidth"] = job.width;
    m["canvasHeight"] = job.height;
    m["fps"] = s.fps;
    m["durationSec"] = job.seconds;
    m["videoBitrate"] = ExportCmdBuilder::bitrateToBps(s.quality.getVideoBitrate(job.width, job.height));
    m["perfMode"] = s.perfModeInt;
    m["hwAccel"] = s.hwAccelInt;
    m["videoEncoder"] = s.videoEncoder.toStdString();
    m["studioZeroCopy"] = s.studioZeroCopy;
    // One input at 0,0 with the size of the canvas fills the frame. Json::array is written out so
    // that a list of one entry stays a list.
    m["videoInputs"] = Json::array(
        {{{"posX", 0}, {"posY", 0}, {"width", job.width}, {"height", job.height}, {"files", Json::array({file})}}});
    // Text, graphics, logo and stickers are passed as empty or disabled, so the cover shows the
    // picture alone.
    m["textInputs"] = Json::array();
    m["gfxClipPath"] = "";
    m["logoClipPath"] = "";
    m["logoStudio"] = {{"enabled", false}};
    m["templateStickerInputs"] = Json::array();
    m["stickerInputs"] = Json::array();
    return m;
}

QCoro::Task<std::optional<QString>> ExportStepAudio::renderThumbnailSegment(ThumbnailJob job)
{
    // The lambdas refer to job, which is held by value in the coroutine and so outlives each
    // suspension.
    const auto log = [&](const QString& line) {
        if (job.log)
            job.log(line);
    };
    const auto cancelled = [&] { return job.cancelled && job.cancelled(); };
    const VideoFileItem& thumb = *job.project->exportThumbnail;
    const QString segment = job.exportDir + QStringLiteral("/step_thumb.mp4");
    log(QStringLiteral("=== THUMBNAIL (%1s): %2 ===").arg(job.seconds).arg(thumb.path));
    // Exceptions stop here and become an empty result, so a broken cover cannot end the export.
    try {
        // The progress callback does nothing, so the cover does not show up in the progress of the
        // steps.
        auto render = FrameForgeService::exportStepCpp([](double) {}, thumbnailJobMap(job, segment));
        const std::optional<Json> answer = co_await render;
        if (!answer || !stepAudioFileReady(segment)) {
            log(QStringLiteral("Thumbnail render failed — export continues without it"));
            co_return std::nullopt;
        }
        if (cancelled())
            co_return std::nullopt;
    } catch (const std::exception& e) {
        log(QStringLiteral("Thumbnail render error: %1 — export continues without it").arg(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
    // The cover needs a sound track for the same reason as a silent step: the join copies streams
    // and expects them in each segment.
    const QString silence = job.exportDir + QStringLiteral("/step_thumb_silence.m4a");
    auto quiet = FFmpegService::run(quietTrackArgs(job.seconds, silence), job.group);
    const FFmpegService::RunResult quietResult = co_await quiet;
    if (cancelled())
        co_return std::nullopt;
    if (!quietResult.ok || !stepAudioFileReady(silence)) {
        log(QStringLiteral("Thumbnail quiet track could not be built — thumbnail skipped"));
        co_return std::nullopt;
    }
    // muxIntoStep() throws when the segment cannot be replaced; for the cover that only means it
    // is skipped.
    try {
        auto muxing = muxIntoStep(segment, silence, job.exportDir + QStringLiteral("/step_thumb_muxed.mp4"), job.group);
        const bool ok = co_await muxing;
        if (cancelled())
            co_return std::nullopt;
        if (!ok) {
            log(QStringLiteral("Thumbnail quiet track could not be added — thumbnail skipped"));
            co_return std::nullopt;
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("Thumbnail segment finalize error: %1 — thumbnail skipped").arg(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
    log(QStringLiteral("Thumbnail OK (%1 bytes)").arg(QFileInfo(segment).size()));
    // The path is the one rendered to above, but the file there is now the version with the quiet
    // track.
    co_return segment;
}

QString ExportStepAudio::temporaryNameFor(const QString& finalPath)
{
    // "/a/out.mp4" becomes "/a/.out.mp4.part". Staying in the same folder keeps the later rename
    // on one file system, where it is a single move and not a copy.
    const QFileInfo info(finalPath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
}

std::optional<QString> ExportStepAudio::copySegment(const QString& segment, const QString& finalPath)
{
    const QString part = temporaryNameFor(finalPath);
    // QFile::copy does not overwrite, so a part file left by an earlier run would make the copy
    // fail.
    QFile::remove(part);
    QFile source(segment);
    if (!source.copy(part)) {
        QFile::remove(part);
        return QStringLiteral("cannot copy %1 to %2: %3").arg(segment, part, source.errorString());
    }
    // The rename replaces an existing final file in one move. If it fails, that file is still the
    // old one and only the part file is dropped.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        QFile::remove(part);
        return QStringLiteral("cannot rename %1 to %2").arg(part, finalPath);
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> ExportStepAudio::joinSegments(QStringList segments, QString listFile,
                                                                  QString finalPath, quint64 group)
{
    QFile list(listFile);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return QStringLiteral("cannot write %1: %2").arg(listFile, list.errorString());
    list.write(concatListContent(segments).toUtf8());
    // Closing writes out the buffered list before ffmpeg opens it.
    list.close();
    const QString part = temporaryNameFor(finalPath);
    auto join = FFmpegService::run(concatArgs(listFile, part), group);
    const FFmpegService::RunResult result = co_await join;
    // A part file that is missing or empty counts as failure even if ffmpeg reported success; the
    // fallback text below covers the case where it gave no error.
    if (!result.ok || !stepAudioFileReady(part)) {
        QFile::remove(part);
        co_return result.error.isEmpty() ? QStringLiteral("the joined file is missing") : result.error;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        QFile::remove(part);
        co_return QStringLiteral("cannot rename %1 to %2").arg(part, finalPath);
    }
    co_return std::nullopt;
}
