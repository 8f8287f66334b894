// Reads a live scene list from the command line:
//   live_scene SCENES.json                       -> the list as saved, "skipped=..." and "failed=..."
//   live_scene SCENES.json --engine [--portrait] [--ads W H ADS.json]
//                                                -> the engine scene map of the active scene
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <optional>

#include "app/models/live/live_ads_config.h"
#include "app/models/live/live_scene.h"
#include "app/services/live/live_studio_service.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: live_scene SCENES.json [--engine [--portrait] [--ads W H ADS.json]]\n");
    return 2;
}

int fail(const QString& line)
{
    std::fprintf(stderr, "live_scene: %s\n", line.toUtf8().constData());
    return 1;
}

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

std::optional<QByteArray> readWhole(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": cannot open: ") + file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

struct LiveSceneToolArgs {
    QString scenes;
    bool engine = false;
    bool portrait = false;
    std::optional<int> adsW;
    std::optional<int> adsH;
    QString adsFile;
};

std::optional<LiveSceneToolArgs> parseArgs(int argc, char** argv)
{
    LiveSceneToolArgs a;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--engine")) {
            a.engine = true;
        } else if (arg == QLatin1String("--portrait")) {
            a.portrait = true;
        } else if (arg == QLatin1String("--ads") && i + 3 < argc) {
            bool okW = false;
            bool okH = false;
            const int w = QString::fromLocal8Bit(argv[i + 1]).toInt(&okW);
            const int h = QString::fromLocal8Bit(argv[i + 2]).toInt(&okH);
            if (!okW || !okH || w <= 0 || h <= 0)
                return std::nullopt;
            a.adsW = w;
            a.adsH = h;
            a.adsFile = QString::fromLocal8Bit(argv[i + 3]);
            i += 3;
        } else if (arg.startsWith(QLatin1String("-")) || !a.scenes.isEmpty()) {
            return std::nullopt;
        } else {
            a.scenes = arg;
        }
    }
    if (a.scenes.isEmpty() || ((a.portrait || a.adsW) && !a.engine))
        return std::nullopt;
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<LiveSceneToolArgs> args = parseArgs(argc, argv);
    if (!args)
        return usage();
    QString error;
    const std::optional<QByteArray> text = readWhole(args->scenes, &error);
    if (!text)
        return fail(error);
    const LiveScenes::Decoded decoded = LiveScenes::decode(QString::fromUtf8(*text));
    if (decoded.failed)
        return fail(args->scenes + QStringLiteral(": not a scene list: ") + decoded.error);

    if (!args->engine) {
        say(QString::fromStdString(decoded.list.toJson().dump()));
        QStringList skipped;
        for (int i : decoded.skipped)
            skipped << QString::number(i);
        say(QStringLiteral("skipped=") + skipped.join(QLatin1Char(',')));
        say(QStringLiteral("failed=false"));
        return 0;
    }

    if (decoded.list.scenes.empty())
        return fail(args->scenes + QStringLiteral(": no scene to encode"));
    std::optional<Json> adsMap;
    if (args->adsW) {
        const std::optional<QByteArray> adsText = readWhole(args->adsFile, &error);
        if (!adsText)
            return fail(error);
        try {
            const Json doc = jsonread::parseDocument(adsText->toStdString());
            const LiveAdsConfig ads = LiveAdsConfig::fromJson(doc);
            const LiveScene& scene = decoded.list.scenes[static_cast<std::size_t>(decoded.list.active)];
            adsMap = ads.toEngine(*args->adsH, *args->adsW, scene.hiddenAds, scene.adsOff);
        } catch (const JsonReadError& e) {
            return fail(args->adsFile + QStringLiteral(": not advertisement settings: ") + QString::fromUtf8(e.what()));
        }
    }
    const LiveScene& scene = decoded.list.scenes[static_cast<std::size_t>(decoded.list.active)];
    say(scene.encodeNative(adsMap, args->portrait, &LiveStudioService::link()));
    return 0;
}
