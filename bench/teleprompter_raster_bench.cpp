// The teleprompter's tallest script (run by hand): lays out, rasterises and sends a
// 1536-column script of about 65,536 rows to the real teleprompter plug-in, as the
// teleprompter screen does, and prints the time of each step and this process's peak
// memory over its level before the raster, in raster-sized buffers.
//
//   teleprompter_raster_bench [rows=65536]
#include <QApplication>
#include <QElapsedTimer>
#include <QPicture>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "app/screens/teleprompter_pc_screen/tp_script_pics.h"
#include "app/screens/teleprompter_pc_screen/tp_script_raster.h"
#include "app/services/teleprompter_pc_service.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"

namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Numbered lines of news copy until the laid-out raster reaches `rows`.
QString scriptOfRows(const TpLook& look, int rows)
{
    QString text;
    int lines = 0;
    for (;;) {
        const TpLaidScript laid = TpScriptRaster::layOut(text, look, nullptr);
        if (laid.height >= rows)
            return text;
        const int more = std::max(1, int((rows - laid.height) / (look.fontSize * look.lineHeight)));
        for (int i = 0; i < more; ++i)
            text += QStringLiteral("%1. The river rose again overnight [PAUSE]\n").arg(++lines);
    }
}

QCoro::Task<void> runBench(int rows)
{
    TpLook look;
    look.fontFamily = QStringLiteral("Noto Sans");
    const QString text = scriptOfRows(look, rows);
    const long baseKiB = peakRssKiB();

    QElapsedTimer clock;
    clock.start();
    QPicture picture;
    const TpLaidScript laid = TpScriptRaster::layOut(text, look, &picture);
    const qint64 layoutMs = clock.restart();
    std::optional<std::vector<uint8_t>> rgba = TpScriptRaster::rasterRgba(picture, laid.width, laid.height);
    const qint64 rasterMs = clock.restart();
    std::optional<TpScriptPics> pics = TpScriptPics::make(picture, laid.width, laid.height);
    const qint64 tilesMs = clock.restart();
    if (!rgba || !pics) {
        std::fprintf(stderr, "the raster could not be made\n");
        QCoreApplication::exit(1);
        co_return;
    }
    const bool sent = co_await TeleprompterPcService::setScript(laid.width, laid.height, std::move(*rgba), false);
    const qint64 sendMs = clock.restart();

    const double rasterMiB = double(laid.width) * laid.height * 4 / (1024.0 * 1024.0);
    const double peakMiB = (peakRssKiB() - baseKiB) / 1024.0;
    std::printf("raster %d x %d (%.0f MiB), sent: %s\n", laid.width, laid.height, rasterMiB, sent ? "yes" : "no");
    std::printf("layout %lld ms, raster %lld ms, tiles %lld ms (%lld tiles), send %lld ms\n", (long long)layoutMs,
                (long long)rasterMs, (long long)tilesMs, (long long)pics->tiles.size(), (long long)sendMs);
    std::printf("peak memory over the level before: %.0f MiB = %.2f raster-sized buffers\n", peakMiB,
                peakMiB / rasterMiB);
    QCoreApplication::exit(sent ? 0 : 1);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 65536;
    engine_qt::Embedding embedding;
    TeleprompterPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("TeleprompterPlugin"));
    QCoro::Task<void> bench = runBench(rows);
    return app.exec();
}
