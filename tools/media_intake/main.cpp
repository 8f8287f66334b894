// Builds the media items of the given files exactly as the media picker does after its
// dialog, on the real frame extraction of the export plug-in, and prints them:
//   item <n> path=<used path> isImage=<0|1> durationMs=<ms> size=<bytes> thumbnail=<png|none>
// For each clip it then prints the import probe, why it needs converting and the
// command that would convert it:
//   probe <n> codec=... pixFmt=... <w>x<h> fps=... rotation=... audio=... vfr=<0|1> reason=<chip>
//   command <n> ffmpeg <arguments>
// With --convert the probe includes the frame-timing scan, and each clip that needs it
// is converted with progress lines; Ctrl+C cancels the conversion in progress:
//   converted <n> <copy path>      or      failed <n> <error>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/models/video_file_item.h"
#include "app/services/media_normalize_service.h"
#include "app/services/media_service.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"

namespace {

struct Options {
    QStringList files;
    QString outDir;
    bool convert = false;
};

std::atomic<bool> interrupted{false};
void onInterrupt(int)
{
    interrupted = true;
}

int usage()
{
    std::fprintf(stderr, "usage: media_intake FILES... --out DIR [--convert]\n");
    return 2;
}

void print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString writeThumbnail(const VideoFileItem& item, int index, const QString& outDir)
{
    if (!item.thumbnail)
        return QStringLiteral("none");
    const QString path = outDir + QStringLiteral("/thumb_%1.png").arg(index);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(*item.thumbnail) != item.thumbnail->size())
        return QStringLiteral("unwritable");
    return path;
}

QString describe(const NormalizeProbe& p)
{
    return QStringLiteral("codec=%1 pixFmt=%2 %3x%4 fps=%5 rotation=%6 audio=%7 vfr=%8 reason=%9")
        .arg(p.codec, p.pixFmt)
        .arg(p.width)
        .arg(p.height)
        .arg(p.fps, 0, 'f', 3)
        .arg(p.rotation)
        .arg(p.audioCodec.isEmpty() ? QStringLiteral("none") : p.audioCodec)
        .arg(p.isVfr ? 1 : 0)
        .arg(p.reasonChip().isEmpty() ? QStringLiteral("-") : p.reasonChip());
}

// The conversion of one clip; Ctrl+C cancels it.
QCoro::Task<void> convertClip(size_t index, NormalizeProbe probe)
{
    auto token = std::make_shared<NormalizeCancelToken>();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [token] {
        if (interrupted)
            token->cancel();
    });
    watch.start(100);
    int lastShown = -1;
    auto task = MediaNormalizeService::convert(probe, std::nullopt,
                                               [&lastShown, index](double f) {
                                                   const int percent = int(f * 100);
                                                   if (percent / 10 != lastShown / 10)
                                                       print(QStringLiteral("progress %1 %2%").arg(index).arg(percent));
                                                   lastShown = percent;
                                               },
                                               token);
    const NormalizeResult r = co_await task;
    if (r.success)
        print(QStringLiteral("converted %1 %2").arg(index).arg(r.outputPath));
    else
        print(QStringLiteral("failed %1 %2").arg(index).arg(r.error));
}

QCoro::Task<void> normalise(std::vector<VideoFileItem> items, bool convert)
{
    for (size_t i = 0; i < items.size() && !interrupted; ++i) {
        if (items[i].isImage)
            continue;
        auto probing = MediaNormalizeService::probe(items[i].path, !convert);
        const auto probe = co_await probing;
        if (!probe)
            continue;
        print(QStringLiteral("probe %1 %2").arg(i).arg(describe(*probe)));
        if (!probe->needsConversion() || probe->noVideoStream)
            continue;
        auto detecting = MediaNormalizeService::detectEncoder();
        const QString encoder = co_await detecting;
        print(QStringLiteral("command %1 ffmpeg %2")
                  .arg(i)
                  .arg(MediaNormalizeService::buildCommand(encoder, *probe, QStringLiteral("<copy>.part"), std::nullopt)
                           .join(QLatin1Char(' '))));
        if (convert) {
            auto converting = convertClip(i, *probe);
            co_await converting;
        }
    }
}

QCoro::Task<int> intake(Options options)
{
    std::vector<VideoFileItem> items;
    try {
        auto building = MediaService::itemsForPickedFiles(options.files);
        items = co_await building;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "media_intake: %s\n", e.what());
        co_return 1;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        print(QStringLiteral("item %1 path=%2 isImage=%3 durationMs=%4 size=%5 thumbnail=%6")
                  .arg(i)
                  .arg(item.path)
                  .arg(item.isImage ? 1 : 0)
                  .arg(item.durationMs)
                  .arg(item.fileSize)
                  .arg(writeThumbnail(item, int(i), options.outDir)));
    }
    auto normalising = normalise(items, options.convert);
    co_await normalising;
    co_return interrupted ? 130 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A command-line tool: no window is shown, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    engine_qt::Embedding embedding;
    FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));

    Options options;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            options.outDir = args[++i];
        else if (args[i] == QLatin1String("--convert"))
            options.convert = true;
        else if (args[i].startsWith(QLatin1String("--")))
            return usage();
        else
            options.files << QFileInfo(args[i]).absoluteFilePath();
    }
    if (options.files.isEmpty() || options.outDir.isEmpty())
        return usage();
    QDir().mkpath(options.outDir);
    std::signal(SIGINT, onInterrupt);

    int code = 1;
    QTimer::singleShot(0, [&] {
        QCoro::connect(intake(options), &app, [&](int c) {
            code = c;
            app.quit();
        });
    });
    app.exec();
    return code;
}
