// Builds the media items of the given files exactly as the media picker does after its
// dialog, on the real frame extraction of the export plug-in, and prints them:
//   item <n> path=<used path> isImage=<0|1> durationMs=<ms> size=<bytes> thumbnail=<png|none>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <vector>

#include "app/models/video_file_item.h"
#include "app/services/media_service.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"

namespace {

struct Options {
    QStringList files;
    QString outDir;
};

int usage()
{
    std::fprintf(stderr, "usage: media_intake FILES... --out DIR\n");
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
    co_return 0;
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
        else if (args[i].startsWith(QLatin1String("--")))
            return usage();
        else
            options.files << QFileInfo(args[i]).absoluteFilePath();
    }
    if (options.files.isEmpty() || options.outDir.isEmpty())
        return usage();
    QDir().mkpath(options.outDir);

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
