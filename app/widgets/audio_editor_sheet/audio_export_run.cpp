/*
 * Runs one export as a coroutine: it picks an unused name, lets ffmpeg write beside it and moves
 * the result into place afterwards. The parameters are taken by value so that they outlive the
 * suspension at co_await. The returned path stays empty unless ok is true.
 */
#include "app/widgets/audio_editor_sheet/audio_export_run.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/utils/app_dirs.h"

QString AudioExportRun::outputFolder() { return AppDirs::files(); }

QCoro::Task<AudioExportRun::Outcome> AudioExportRun::run(QString inputPath, AudioExportCommand::Plan plan,
                                                          FFmpegService::Group group, FFmpegService::Progress onProgress)
{
    const QString folder = outputFolder();
    // A folder that cannot be made fails the ffmpeg run below like any unwritable output.
    QDir().mkpath(folder);
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    QString output;
    // Steps the stamp past finished files: if edited_audio_1000.m4a exists, 1001 is tried next.
    do
        output = folder + QStringLiteral("/edited_audio_%1.m4a").arg(ms++);
    while (QFileInfo::exists(output));
    const QString partial = output + QStringLiteral(".part");
    const QString input = FFmpegService::ffmpegInputPath(QFileInfo(inputPath).absoluteFilePath());
    const QStringList args = AudioExportCommand::arguments(input, partial, plan);
    const qint64 totalMs = std::llround(AudioExportCommand::outputLength(plan) * 1000);
    auto writing = FFmpegService::run(args, group, std::move(onProgress), totalMs);
    const FFmpegService::RunResult result = co_await writing;
    Outcome outcome;
    // Evaluated left to right, so the rename is tried only after a successful run that wrote
    // something; a failed rename also ends in the branch that removes the partial file.
    if (result.ok && QFileInfo(partial).size() > 0 && QFile::rename(partial, output)) {
        outcome.ok = true;
        outcome.path = output;
    } else {
        QFile::remove(partial);
        qWarning().noquote() << "[AudioEditor] export failed";
    }
    co_return outcome;
}
