// The watermark renderer (sizes from text and picture, the three text styles, both
// side-by-side layouts against stored pictures), the stored last design and the
// reporter name overlay.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/watermark_prefs.h"
#include "app/utils/app_dirs.h"
#include "app/services/watermark_prefs_service.h"
#include "app/services/watermark_render_service.h"
#include "app/widgets/reporter_watermark.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/golden_image.h"

namespace {

QByteArray pngOf(int w, int h, QColor fill)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(fill);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

WatermarkRenderParams textParams(int style, QString text = QStringLiteral("News 24"))
{
    WatermarkRenderParams p;
    p.type = 2;
    p.text = std::move(text);
    p.textStyle = style;
    p.fontSize = 40;
    p.maxWidth = 1080;
    p.maxHeight = 1920;
    return p;
}

double differenceFromGolden(const QString& name, const QImage& actual)
{
    return testsupport::goldenImageDifference("tests/app/effects/golden", name, actual);
}

} // namespace

TEST(WatermarkRender, CanvasSizesFromPictureAndText)
{
    WatermarkRenderParams pic;
    pic.type = 0;
    pic.imageBytes = pngOf(400, 200, Qt::red);
    pic.imageWidth = 400;
    pic.imageHeight = 200;
    pic.maxWidth = 1080;
    pic.maxHeight = 1920;
    EXPECT_EQ(WatermarkRenderService::canvasSize(pic), QSize(1080, 540));
    // A very tall picture stops at the largest height and is drawn narrower, centred.
    pic.imageBytes = pngOf(100, 4000, Qt::red);
    pic.imageWidth = 100;
    pic.imageHeight = 4000;
    const QImage tall = WatermarkRenderService::renderImage(pic);
    EXPECT_EQ(tall.size(), QSize(1080, 1920));
    EXPECT_EQ(qAlpha(tall.pixel(10, 960)), 0);
    EXPECT_EQ(QColor(tall.pixel(540, 960)), QColor(Qt::red));

    // A multi-line text takes the whole width; a one-line chip its content + 12.
    WatermarkRenderParams multi = textParams(0, QStringLiteral("First line\nSecond line"));
    multi.textMultiline = true;
    const QSize twoLines = WatermarkRenderService::canvasSize(multi);
    EXPECT_EQ(twoLines.width(), 1080);
    const QSize oneLine = WatermarkRenderService::canvasSize(textParams(0, QStringLiteral("First line")));
    EXPECT_LT(oneLine.width(), 1080);
    EXPECT_GT(twoLines.height(), oneLine.height() * 3 / 2);

    // Both, side by side, with no text still keeps room for an "M".
    WatermarkRenderParams both = textParams(0, QString());
    both.type = 1;
    both.imageScale = 0.2;
    both.imageBytes = pngOf(100, 100, Qt::blue);
    both.imageWidth = both.imageHeight = 100;
    EXPECT_GT(WatermarkRenderService::canvasSize(both).width(), 216 + 4);
}

TEST(WatermarkRender, OutlineColourFollowsTheTextLuminance)
{
    for (const auto& [textColour, outline] : {std::pair{0xFFFFFFFFu, QColor(Qt::black)}, std::pair{0xFF101010u, QColor(Qt::white)}}) {
        WatermarkRenderParams p = textParams(2, QStringLiteral("HHHH"));
        p.fontSize = 80;
        p.textColor = textColour;
        const QImage img = WatermarkRenderService::renderImage(p).convertToFormat(QImage::Format_ARGB32);
        int outlinePixels = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) == 255 && QColor(img.pixel(x, y)) == outline)
                    ++outlinePixels;
        EXPECT_GT(outlinePixels, 50) << std::hex << textColour;
    }
    // A style outside 0..2 gives a transparent picture of the measured size.
    const QImage none = WatermarkRenderService::renderImage(textParams(7));
    EXPECT_GT(none.width(), 10);
    bool anyInk = false;
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x)
            anyInk |= qAlpha(none.pixel(x, y)) != 0;
    EXPECT_FALSE(anyInk);
}

TEST(WatermarkRender, StylesAndLayoutsMatchStoredPictures)
{
    struct Case {
        const char* name;
        WatermarkRenderParams p;
    };
    std::vector<Case> cases;
    for (int style = 0; style < 3; ++style) {
        WatermarkRenderParams p = textParams(style);
        p.textColor = style == 2 ? 0xFFFFFFFFu : 0xFFFFEB3Bu;
        cases.push_back({style == 0 ? "style_chip" : style == 1 ? "style_shadow" : "style_outline", p});
    }
    for (const int layout : {2, 3}) {
        WatermarkRenderParams p = textParams(0);
        p.type = 1;
        p.photoLayout = layout;
        p.imageScale = 0.15;
        p.imageBytes = pngOf(120, 60, QColor(0x21, 0x96, 0xF3));
        p.imageWidth = 120;
        p.imageHeight = 60;
        cases.push_back({layout == 2 ? "layout_left" : "layout_right", p});
    }
    for (const Case& c : cases)
        EXPECT_LT(differenceFromGolden(QString::fromLatin1(c.name), WatermarkRenderService::renderImage(c.p)), 6.0)
            << c.name;
}

TEST(WatermarkRender, WritesThePngAndReportsFailures)
{
    testsupport::IsolatedHome home;
    const QString out = home.path("wm.png");
    const QSize size = testsupport::run(WatermarkRenderService::render(textParams(1), out));
    EXPECT_EQ(QImage(out).size(), size);
    WatermarkRenderParams broken;
    broken.type = 0;
    broken.imageBytes = QByteArray("not a picture");
    EXPECT_THROW(testsupport::run(WatermarkRenderService::render(broken, home.path("x.png"))), std::runtime_error);
    EXPECT_THROW(testsupport::run(WatermarkRenderService::render(textParams(0), home.path("no/such/dir/x.png"))),
                 std::runtime_error);
}

// ---- the stored design ----

namespace {

void writePrefsText(const std::string& text)
{
    QDir().mkpath(AppDirs::files());
    QFile f(WatermarkPrefsService::prefsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(text));
}

} // namespace

TEST(WatermarkPrefs, LoadsStrictlyTypedFilesAndDropsMissingPictures)
{
    testsupport::IsolatedHome home;
    EXPECT_FALSE(testsupport::run(WatermarkPrefsService::load())); // no file, no copy

    WatermarkPrefs p;
    p.type = 1;
    p.text = QStringLiteral("Evening desk");
    p.textColor = 0xFF112233u;
    p.pngPath = home.path("gone.png");
    p.imagePath = home.path("kept.jpg");
    QFile(*p.imagePath).open(QIODevice::WriteOnly);
    ASSERT_TRUE(testsupport::run(WatermarkPrefsService::save(p)));
    const auto back = testsupport::run(WatermarkPrefsService::load());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p.copyWith(p.imagePath, std::nullopt));

    struct Case {
        const char* json;
        bool readable;
    };
    for (const Case c : {Case{R"({"behavior": 1.0})", false}, Case{R"({"text": 5})", false},
                         Case{R"({"textMultiline": 1})", false}, Case{R"({"textColor": 4294967295})", true},
                         Case{R"({"posX": 1})", true}, Case{"[1, 2]", false}}) {
        writePrefsText(c.json);
        QFile::remove(WatermarkPrefsService::prefsFile() + QStringLiteral(".bak"));
        EXPECT_EQ(testsupport::run(WatermarkPrefsService::load()).has_value(), c.readable) << c.json;
    }
}

TEST(WatermarkPrefs, ExtensionsAndTheSafeStore)
{
    struct Case {
        const char* path;
        const char* ext;
    };
    for (const Case c : {Case{"photo.JPG", ".jpg"}, Case{"a/b.jpeg", ".jpeg"}, Case{"x.backup", ""}, Case{"name.", ""},
                         Case{"noext", ""}})
        EXPECT_EQ(WatermarkPrefsService::extensionOf(QString::fromLatin1(c.path)), QString::fromLatin1(c.ext)) << c.path;

    testsupport::IsolatedHome home;
    const QString picked = home.path("Photo.PNG");
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(picked, "PNG"));
    const auto kept = testsupport::run(WatermarkPrefsService::copyImageToSafeStore(picked));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->startsWith(WatermarkPrefsService::safeDirPath() + QStringLiteral("/source_")));
    EXPECT_TRUE(kept->endsWith(QStringLiteral(".png")));
    // Already kept: unchanged, nothing copied; a sibling folder with a longer name is outside.
    const int files = int(QDir(WatermarkPrefsService::safeDirPath()).entryList(QDir::Files).size());
    EXPECT_EQ(testsupport::run(WatermarkPrefsService::copyImageToSafeStore(*kept)), kept);
    EXPECT_EQ(int(QDir(WatermarkPrefsService::safeDirPath()).entryList(QDir::Files).size()), files);
    const QString sibling = WatermarkPrefsService::safeDirPath() + QStringLiteral("2/p.png");
    QDir().mkpath(WatermarkPrefsService::safeDirPath() + QStringLiteral("2"));
    ASSERT_TRUE(QFile::copy(picked, sibling));
    EXPECT_FALSE(WatermarkPrefsService::inSafeStore(sibling));
    EXPECT_NE(testsupport::run(WatermarkPrefsService::copyImageToSafeStore(sibling)), sibling);
    EXPECT_FALSE(testsupport::run(WatermarkPrefsService::copyImageToSafeStore(home.path("missing.png"))));

    // Fresh render names are created exclusively and never repeat.
    const QString a = testsupport::run(WatermarkPrefsService::newPngPath());
    const QString b = testsupport::run(WatermarkPrefsService::newPngPath());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(WatermarkPrefsService::discardRender(a));
    EXPECT_FALSE(WatermarkPrefsService::discardRender(*kept)); // a kept picture stays
}

// ---- the reporter name overlay ----

TEST(ReporterWatermarkTiles, GridStartsOutsideAndStepsByTheText)
{
    const auto t = ReporterWatermark::tilingFor(QSizeF(1000, 600), QSizeF(200, 16));
    EXPECT_DOUBLE_EQ(t.y0, -600);
    EXPECT_DOUBLE_EQ(t.stepY, 81);
    EXPECT_DOUBLE_EQ(t.x0, -1000);
    EXPECT_DOUBLE_EQ(t.stepX, 255);

    // An empty text paints nothing; a text paints faint white.
    QWidget host;
    host.resize(400, 240);
    host.show();
    auto* mark = new ReporterWatermark(QString(), &host);
    mark->resize(host.size());
    const auto inkOf = [&] {
        QImage img(host.size(), QImage::Format_ARGB32);
        img.fill(Qt::black);
        mark->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ink += qRed(img.pixel(x, y)) > 0;
        return ink;
    };
    EXPECT_EQ(inkOf(), 0);
    mark->setText(QStringLiteral("Brisquel  •  reporter@example.org"));
    const int ink = inkOf();
    EXPECT_GT(ink, 500);

    // A click on the covered player reaches the player.
    struct Player : QWidget {
        int clicks = 0;
        using QWidget::QWidget;
        void mousePressEvent(QMouseEvent*) override { ++clicks; }
    };
    auto* player = new Player(&host);
    player->resize(host.size());
    player->show();
    mark->raise();
    EXPECT_EQ(host.childAt(200, 120), player);
}
