// asset_font_probe fetch <url> [gfx]     download into the asset cache, printing progress
// asset_font_probe open <container>     write the playable copy and print its path
// asset_font_probe font <file> [text]   register a font; print the Qt and Pango family
//                                        and the width of the text in both at 48 px
#include <QApplication>
#include <QFontMetricsF>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

#include "app/services/asset_cache_service.h"
#include "app/services/font_service.h"
#include "app/utils/pango_text_probe.h"

namespace {

// Qt and Pango measure at this same size, which is what makes the two printed widths comparable.
constexpr int kPixelSize = 48;

// `args` is taken by value so that the coroutine frame owns it across each co_await. The result
// becomes the exit code: 0 done, 1 failed, 2 wrong usage.
QCoro::Task<int> runCommand(QStringList args)
{
    const QString command = args.value(0);
    try {
        if (command == QLatin1String("fetch") && args.size() >= 2) {
            const CacheType type = args.value(2) == QLatin1String("gfx") ? CacheType::gfx : CacheType::thumbnail;
            // The callback gets a fraction, so 0.5 prints as " 50.0 %". The carriage return
            // redraws the same line on standard error, apart from the path on standard output.
            const QString path = co_await AssetCacheService::getFileWithProgress(
                args[1], [](double f) { std::fprintf(stderr, "\r%5.1f %%", f * 100.0); }, type);
            std::printf("\n%s\n", qPrintable(path));
            co_return 0;
        }
        if (command == QLatin1String("open") && args.size() >= 2) {
            const QString copy = co_await AssetCacheService::decryptGfxToTemp(args[1]);
            std::printf("%s\n", qPrintable(copy));
            co_return 0;
        }
        if (command == QLatin1String("font") && args.size() >= 2) {
            const QString text = args.value(2, QStringLiteral("The quick brown fox"));
            // The file's path serves as the registration key as well, so the lookup below must use
            // the same string.
            if (!FontService::registerFontFile(args[1], args[1])) {
                std::fprintf(stderr, "not a usable font: %s\n", qPrintable(args[1]));
                co_return 1;
            }
            const FontFace face = *FontService::face(args[1]);
            QFont font(face.qtFamily);
            // A size in pixels does not depend on the screen's DPI, unlike one in points.
            font.setPixelSize(kPixelSize);
            const double qtWidth = QFontMetricsF(font).horizontalAdvance(text);
            const PangoTextRun pango = pangoTextRun(face.qtFamily, text, kPixelSize);
            std::printf("qt family: %s (weight %d%s)\npango family: %s\nqt width: %.1f px\npango width: %.1f px\n",
                        qPrintable(face.qtFamily), face.weight, face.italic ? ", italic" : "", qPrintable(pango.family),
                        qtWidth, pango.width);
            co_return 0;
        }
    } catch (const std::exception& e) {
        // The leading newline ends a progress line that may still be open.
        std::fprintf(stderr, "\nfailed: %s\n", e.what());
        co_return 1;
    }
    std::fprintf(stderr, "usage: asset_font_probe fetch <url> [gfx] | open <container> | font <file> [text]\n");
    co_return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    // The timer fires once exec() is running. An exit() called before that would have no effect on
    // the loop.
    QTimer::singleShot(0, [args] {
        // The inner lambda captures nothing and takes `args` as a parameter, because a coroutine's
        // captures die with the temporary lambda while its parameters live in the frame.
        [](QStringList args) -> QCoro::Task<void> {
            const int code = co_await runCommand(args);
            QCoreApplication::exit(code);
        }(args);
    });
    return app.exec();
}
