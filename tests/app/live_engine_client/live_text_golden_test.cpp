// A text box built as the studio builds it, drawn by the real program engine: its plate
// and its gradient fill compared with a stored picture of the program output.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cstdlib>
#include <string>

#include "app/models/live/live_scene.h"
#include "app/models/live/live_text.h"
#include "app/services/font_service.h"
#include "app/services/live/live_text_build.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "program_on_fake_sources.h"
#include "live_fakes.h"
#include "support/channel_client.h"
#include "support/test_paths.h"

using engine::EncodableValue;
using testsupport::encodableMap;

namespace {

constexpr int kGoldenW = 640;
constexpr int kGoldenH = 360;

QImage liveGoldenPicture(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 8)
        return {};
    const auto word = [&](int at) {
        return int(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t(bytes[at + 3]) << 24));
    };
    const int w = word(0);
    const int h = word(4);
    if (w <= 0 || h <= 0 || bytes.size() != 8 + size_t(w) * h * 4)
        return {};
    QImage rgba(bytes.data() + 8, w, h, w * 4, QImage::Format_RGBA8888);
    return rgba.convertToFormat(QImage::Format_RGB32);
}

// The mean channel difference over the picture and the share of pixels off by more
// than a quarter of the range.
std::pair<double, double> liveGoldenDistance(const QImage& a, const QImage& b)
{
    double sum = 0;
    qint64 far = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            sum += d / 3.0;
            far += d / 3 > 64;
        }
    const double n = double(a.width()) * a.height();
    return {sum / n, far / n};
}

} // namespace

TEST(LiveTextGolden, ABuiltTextWithPlateAndGradientOnTheProgramPicture)
{
    LiveText t(QStringLiteral("golden"), {QStringLiteral("Storm <live> & rain")}, QStringLiteral("none"));
    t.x = 0.1;
    t.y = 0.3;
    t.boxW = 0.8;
    t.boxH = 0.2;
    t.autoSize = true;
    t.color = 0xFFFFFFFF;
    t.plateEnabled = true;
    t.plateColor = 0x80101010;
    t.plateRadius = 0.2;
    t.fillMode = QStringLiteral("gradient");
    t.fillColor = 0xFFD32F2F;
    t.fillColor2 = 0xFF1E40AF;
    t.fillAngle = 0;
    t.fillRadius = 0.1;
    const LiveFontSource font{QStringLiteral("file:/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"), true};
    ASSERT_TRUE(LiveTextBuild::build(t, font, kGoldenW, kGoldenH));
    LiveScene scene(QStringLiteral("g"), QStringLiteral("Golden"));
    scene.texts = {t};
    const std::string payload = scene.toNativePayload(false, std::nullopt, nullptr).dump();

    engine_qt::Embedding embedding;
    const auto plugins = enginefixtures::registerProgramOnFakeSources(embedding);
    ASSERT_TRUE(plugins.program);
    testsupport::ChannelClient program{embedding.messenger(), tarnwick::kLiveStreamChannel};
    const auto started = program.call("startPreview", encodableMap({{"width", int32_t(kGoldenW)}, {"height", int32_t(kGoldenH)}}));
    ASSERT_TRUE(started.ok) << started.code << ": " << started.message;
    program.call("setScene", encodableMap({{"scene", payload}}));

    // The item's pictures are made on the engine's own queue: wait until two grabs in a
    // row show the plate and agree.
    QImage shot;
    QImage last;
    const bool settled = testsupport::spinUntil([&] {
        const auto grab = program.call("grabPreview");
        const auto* bytes = grab.value.getIf<std::vector<uint8_t>>();
        shot = bytes ? liveGoldenPicture(*bytes) : QImage();
        if (shot.isNull())
            return false;
        const bool plateShows = qRed(shot.pixel(int(kGoldenW * 0.12), int(kGoldenH * 0.31))) > 60;
        const bool same = !last.isNull() && shot == last;
        last = shot;
        return plateShows && same;
    });
    program.call("stopLive");
    embedding.shutdown();
    const QString outDir = QString::fromStdString((testsupport::buildDir() / "test-output" / "live_texts").string());
    QDir().mkpath(outDir);
    if (!shot.isNull())
        shot.save(outDir + QStringLiteral("/text_plate_gradient.png"));
    ASSERT_TRUE(settled) << "the text never settled on the program picture; last in " << outDir.toStdString();
    const QString goldenPath
        = QString::fromStdString((testsupport::sourceDir() / "tests/fixtures/live_texts/text_plate_gradient.png").string());
    const QImage golden = QImage(goldenPath).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << "no stored picture at " << goldenPath.toStdString();
    ASSERT_EQ(golden.size(), shot.size());
    const auto [mean, far] = liveGoldenDistance(shot, golden);
    EXPECT_LT(mean, 2.0) << "picture in " << outDir.toStdString();
    EXPECT_LT(far, 0.005) << "picture in " << outDir.toStdString();

    // What the picture must show whatever the stored one says: red on the left of the
    // box, blue on the right (the gradient runs left to right), and a background outside.
    const QRgb left = shot.pixel(int(kGoldenW * 0.12), int(kGoldenH * 0.31));
    const QRgb right = shot.pixel(int(kGoldenW * 0.88), int(kGoldenH * 0.31));
    EXPECT_GT(qRed(left), qBlue(left) + 40);
    EXPECT_GT(qBlue(right), qRed(right) + 40);
    EXPECT_EQ(shot.pixel(5, 5), shot.pixel(kGoldenW - 5, kGoldenH - 5));
}
