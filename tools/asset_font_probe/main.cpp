// asset_font_probe fetch <url> [gfx]     download into the asset cache, printing progress
// asset_font_probe open <container>     write the playable copy and print its path
// asset_font_probe font <file> [text]   register a font; print the Qt and Pango family
//                                        and the width of the text in both at 48 px
#include <QApplication>
#include <QFontMetricsF>
#include <QTimer>

#include <pango/pangocairo.h>
#include <qcoro/qcorotask.h>

#include <cstdio>

#include "app/services/asset_cache_service.h"
#include "app/services/font_service.h"

namespace {

constexpr int kPixelSize = 48;

// The family Pango really drew `text` with, and the width in pixels.
std::pair<QString, double> pangoRun(const QString& family, const QString& text)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.toUtf8().constData());
    pango_font_description_set_absolute_size(desc, kPixelSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    const QByteArray utf8 = text.toUtf8();
    pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    QString used;
    if (PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0); line && line->runs) {
        auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
        PangoFontDescription* real = pango_font_describe(run->item->analysis.font);
        used = QString::fromUtf8(pango_font_description_get_family(real));
        pango_font_description_free(real);
    }
    pango_font_description_free(desc);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return {used, double(logical.width) / PANGO_SCALE};
}

QCoro::Task<int> runCommand(QStringList args)
{
    const QString command = args.value(0);
    try {
        if (command == QLatin1String("fetch") && args.size() >= 2) {
            const CacheType type = args.value(2) == QLatin1String("gfx") ? CacheType::gfx : CacheType::thumbnail;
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
            if (!FontService::registerFontFile(args[1], args[1])) {
                std::fprintf(stderr, "not a usable font: %s\n", qPrintable(args[1]));
                co_return 1;
            }
            const FontFace face = *FontService::face(args[1]);
            QFont font(face.qtFamily);
            font.setPixelSize(kPixelSize);
            const double qtWidth = QFontMetricsF(font).horizontalAdvance(text);
            const auto [pangoFamily, pangoWidth] = pangoRun(face.qtFamily, text);
            std::printf("qt family: %s (weight %d%s)\npango family: %s\nqt width: %.1f px\npango width: %.1f px\n",
                        qPrintable(face.qtFamily), face.weight, face.italic ? ", italic" : "", qPrintable(pangoFamily),
                        qtWidth, pangoWidth);
            co_return 0;
        }
    } catch (const std::exception& e) {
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
    QTimer::singleShot(0, [args] {
        [](QStringList args) -> QCoro::Task<void> {
            const int code = co_await runCommand(args);
            QCoreApplication::exit(code);
        }(args);
    });
    return app.exec();
}
