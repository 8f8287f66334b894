// The channel graphics drawn by the real program engine, started as the studio starts
// it: a ticker, the clock and the logo placed by the stored settings, compared with a
// stored picture; a second studio over the same settings gives the same picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cstdlib>
#include <memory>

#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "engine_qt/embedding.h"
#include "live_fakes.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "program_on_fake_sources.h"
#include "support/channel_client.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::run;

namespace {

constexpr int kGraphicsW = 1280;
constexpr int kGraphicsH = 720;
// The ticker's bar: 60 high, 40 above the bottom edge; its words move, so the
// comparison leaves the bar out and checks its colour and words apart.
constexpr int kBarTop = kGraphicsH - 40 - 60;
constexpr int kBarBottom = kGraphicsH - 40;
constexpr QRgb kBarColour = 0xFF0D47A1;

QImage graphicsPicture(const std::optional<QByteArray>& bytes)
{
    if (!bytes || bytes->size() < 8)
        return {};
    const auto* b = reinterpret_cast<const uchar*>(bytes->constData());
    const auto word = [&](int at) { return int(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24)); };
    const int w = word(0);
    const int h = word(4);
    if (w <= 0 || h <= 0 || bytes->size() != 8 + qsizetype(w) * h * 4)
        return {};
    return QImage(b + 8, w, h, w * 4, QImage::Format_RGBA8888).convertToFormat(QImage::Format_RGB32);
}

// Mean channel difference and the share of pixels off by more than a quarter, outside
// the ticker's bar.
std::pair<double, double> graphicsDistance(const QImage& a, const QImage& b)
{
    double sum = 0;
    qint64 far = 0;
    qint64 n = 0;
    for (int y = 0; y < a.height(); ++y) {
        if (y >= kBarTop && y < kBarBottom)
            continue;
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            sum += d / 3.0;
            far += d / 3 > 64;
            ++n;
        }
    }
    return {sum / double(n), double(far) / double(n)};
}

bool nearColour(QRgb p, QRgb want)
{
    return std::abs(qRed(p) - qRed(want)) < 12 && std::abs(qGreen(p) - qGreen(want)) < 12
        && std::abs(qBlue(p) - qBlue(want)) < 12;
}

// Light pixels along the middle of the bar: the ticker's words.
int barWordPixels(const QImage& shot)
{
    int light = 0;
    for (int x = 0; x < shot.width(); ++x)
        light += qRed(shot.pixel(x, (kBarTop + kBarBottom) / 2)) > 200;
    return light;
}

class LiveGraphicsGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugins = enginefixtures::registerProgramOnFakeSources(embedding);
        ASSERT_TRUE(plugins.program);
        LiveStreamService::forgetLayers();
    }
    void TearDown() override
    {
        screen.reset();
        run(LiveStreamService::stopLive());
        LiveStreamService::layerTap = nullptr;
        embedding.shutdown();
    }

    // A studio on the project, its preview started as the studio starts it, and the
    // program picture once two grabs in a row agree and the graphics show.
    QImage studioPicture(const QString& projectId)
    {
        screen = std::make_unique<LiveStreamScreen>(projectId, nullptr, StudioHooks());
        LiveChannelGraphics* g = LiveChannelGraphics::attach(screen.get());
        g->ensureFont = [](QString) -> QCoro::Task<void> { co_return; };
        g->fontSource = [](const QString&) {
            return LiveFontSource{QStringLiteral("file:/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"), true};
        };
        EXPECT_TRUE(testsupport::spinUntil([&] { return screen->opened(); }, 60000));
        // The settings are read by now: start again so the start message carries the logo.
        run(screen->restartPreview());
        EXPECT_TRUE(screen->state().previewOn);
        QImage shot;
        QImage last;
        const bool settled = testsupport::spinUntil(
            [&] {
                shot = graphicsPicture(run(LiveStreamService::grabPreview()));
                if (shot.size() != QSize(kGraphicsW, kGraphicsH))
                    return false;
                const bool graphicsShow = nearColour(shot.pixel(kGraphicsW / 2, kBarTop + 2), kBarColour)
                    && qGreen(shot.pixel(int(kGraphicsW * 0.85), int(kGraphicsH * 0.15))) > 150
                    && barWordPixels(shot) > 10;
                const bool same = !last.isNull() && graphicsDistance(shot, last).first < 0.01;
                last = shot;
                return graphicsShow && same;
            },
            60000);
        EXPECT_TRUE(settled) << "the graphics never settled on the program picture";
        screen.reset();
        run(LiveStreamService::stopLive());
        return shot;
    }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    tarnwicklive::LiveStreamPlugin::Registered plugins;
    std::unique_ptr<LiveStreamScreen> screen;
};

} // namespace

TEST_F(LiveGraphicsGolden, TickerClockAndLogoFromTheSettingsAndAgainAfterARestart)
{
    const QString logoPath = home.path("pics/logo.png");
    QDir().mkpath(QFileInfo(logoPath).absolutePath());
    QImage logo(200, 120, QImage::Format_ARGB32);
    logo.fill(QColor(0xFF1B5E20));
    for (int y = 50; y < 70; ++y)
        for (int x = 0; x < 200; ++x)
            logo.setPixel(x, y, 0xFFFFFFFF);
    ASSERT_TRUE(logo.save(logoPath));
    // A plain green logo would be keyed out by a chroma key: the key stays off.
    run(SettingsService::setLiveLogo(QString::fromStdString(
        Json{{"path", logoPath.toStdString()}, {"cx", 0.85}, {"cy", 0.15}, {"scale", 0.15}, {"visible", true}}.dump())));
    run(SettingsService::setLiveScroll(QString::fromStdString(
        Json{{"text", "Storm warning for the coast tonight"}, {"bg", 0xFF0D47A1}, {"height", 60.0}, {"posY", 40.0},
             {"fontSize", 30.0}, {"speed", 120.0}}
            .dump())));
    run(SettingsService::setLiveStamp(QString::fromStdString(
        Json{{"type", "custom"}, {"customText", "NEWS 24"}, {"posX", 0.12}, {"posY", 0.1}, {"size", 36.0},
             {"rect", 0xFFB71C1C}}
            .dump())));
    SceneBook book;
    book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("Studio"))}, 0);
    const LiveProject project = run(LiveProjectService::create(QStringLiteral("Golden graphics"), book.encode()));

    const QImage first = studioPicture(project.id);
    const QImage second = studioPicture(project.id);
    const QString outDir = QString::fromStdString((testsupport::buildDir() / "test-output" / "live_graphics").string());
    QDir().mkpath(outDir);
    first.save(outDir + QStringLiteral("/channel_graphics.png"));
    second.save(outDir + QStringLiteral("/channel_graphics_restarted.png"));
    ASSERT_EQ(first.size(), QSize(kGraphicsW, kGraphicsH));
    ASSERT_EQ(second.size(), QSize(kGraphicsW, kGraphicsH));

    const QString goldenPath = QString::fromStdString(
        (testsupport::sourceDir() / "tests/fixtures/live_graphics/channel_graphics_1280x720.png").string());
    const QImage golden = QImage(goldenPath).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << "no stored picture at " << goldenPath.toStdString();
    for (const QImage* shot : {&first, &second}) {
        const auto [mean, far] = graphicsDistance(*shot, golden);
        EXPECT_LT(mean, 2.0) << "pictures in " << outDir.toStdString();
        EXPECT_LT(far, 0.005) << "pictures in " << outDir.toStdString();
    }
    const auto [mean, far] = graphicsDistance(first, second);
    EXPECT_LT(mean, 0.5) << "the restarted studio draws the same graphics";

    // What the picture must show whatever the stored one says: the clock's red plate near
    // the top left, the logo's green near the top right, the bar's colour and its words.
    const QRgb plate = first.pixel(int(kGraphicsW * 0.12), int(kGraphicsH * 0.1) - 20);
    EXPECT_GT(qRed(plate), qGreen(plate) + 60);
    const QRgb green = first.pixel(int(kGraphicsW * 0.85) - 60, int(kGraphicsH * 0.15) - 30);
    EXPECT_GT(qGreen(green), qRed(green) + 40);
    EXPECT_GT(barWordPixels(first), 10) << "the ticker's words in its bar";
    EXPECT_TRUE(nearColour(first.pixel(5, kBarTop + 2), kBarColour));
}
