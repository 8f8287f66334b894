// The reel engine client against a scripted image_reel_engine handler on the
// plug-ins' end of the messenger.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "app/models/image_reel_data.h"
#include "app/services/image_reel_engine.h"
#include "engine/method_channel.h"
#include "engine_qt/embedding.h"
#include "support/channel_client.h"
#include "support/fake_reel_engine.h"
#include "support/run_task.h"

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::encodableMap;
using testsupport::FakeReelEngine;
using testsupport::run;

namespace {

// Drives the reel engine client against a fake engine that answers from scripts. A test fills the
// scripts by method name, runs a client call to its end, then checks the result together with the
// arguments and call counts that the fake recorded. An export is started once and then polled for
// its status until the engine reports done or stays silent for too many polls. The map built here
// is one such status reply; without percent the key is absent, which differs from a percent of
// zero.
EncodableValue status(double percent, bool done, bool success = false, bool withPercent = true)
{
    EncodableMap m{{EncodableValue("done"), done}, {EncodableValue("success"), success},
                   {EncodableValue("error"), std::string()}};
    if (withPercent)
        m[EncodableValue("percent")] = percent;
    return m;
}

class ReelEngineClient : public ::testing::Test {
protected:
    // The hook runs after the export has been requested and before its result is awaited, so a
    // cancel made there comes before the outcome is known. The progress vector is written from the
    // callback and has to outlive the wait.
    ReelExportResult exportAndWait(std::vector<double>* progress, std::function<void(ReelExportHandle&)> during = {})
    {
        ReelExportHandle handle = ImageReelEngine::exportToMp4(
            images, 160, 90, 0.5, "/tmp/out.mp4", 2500000, [progress](double p) { progress->push_back(p); });
        if (during)
            during(handle);
        return run(handle.result());
    }
    // The returned reference points into the arguments the fake recorded, so read it before the
    // next call of the same method replaces them.
    const EncodableList& sentKeyframes(const std::string& method, std::size_t image = 0)
    {
        const auto& map = fake.lastArgs[method].get<EncodableMap>();
        const auto& perImage = map.at(EncodableValue("keyframesPerImage")).get<EncodableList>();
        return perImage.at(image).get<EncodableList>();
    }

    // The fake is built on the embedding, so the embedding has to be declared first; it is then
    // also destroyed last.
    engine_qt::Embedding embedding;
    FakeReelEngine fake{embedding};
    std::vector<ReelImage> images{ReelImage("/a.png", 4.0)};
};

TEST_F(ReelEngineClient, StartSendsEffectiveKeyframesAndReadsTheReply)
{
    images[0].preset = ReelAnimationPreset::zoomIn;
    images[0].keyframes.assign(5, ReelKeyframe{0.2, 0.1, 0.1, 2.0});
    images.emplace_back("/b.png", 3.0);
    // The texture id arrives as a double and still has to be read as the integer 7.
    fake.scripts["start"] = {{encodableMap({{"textureId", 7.0}, {"totalDurationSec", 7.0}})}};
    const ReelPreviewStart started = run(ImageReelEngine::startPreview(images, 160, 90, 0.5));
    EXPECT_EQ(started.textureId, 7);
    EXPECT_EQ(started.totalDurationSec, 7.0);
    // Five keyframes are stored, but the zoomIn preset sends its own two; the second picture sends
    // its single default one.
    EXPECT_EQ(sentKeyframes("start", 0).size(), 2u);
    EXPECT_EQ(sentKeyframes("start", 1).size(), 1u);

    images[0].preset = ReelAnimationPreset::custom;
    run(ImageReelEngine::startPreview(images, 160, 90, 0.5));
    EXPECT_EQ(sentKeyframes("start", 0).size(), 5u);

    // A null reply is not an empty success: without a texture id there is nothing to show, so the
    // client throws.
    fake.scripts["start"] = {{EncodableValue()}};
    try {
        run(ImageReelEngine::startPreview(images, 160, 90, 0.5));
        ADD_FAILURE() << "a null start must fail";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Image Reel engine start returned null");
    }
    fake.scripts["start"] = {{{}, "ENGINE_FAILED"}};
    EXPECT_ANY_THROW(run(ImageReelEngine::startPreview(images, 160, 90, 0.5)));
}

TEST_F(ReelEngineClient, QueryStateReadsMissingValuesAsIdle)
{
    // Nothing is scripted yet, and the client answers with the default state instead of failing.
    EXPECT_EQ(run(ImageReelEngine::queryState()), ImageReelEngineState{});
    fake.scripts["queryState"] = {{encodableMap({{"currentTimeSec", 2.5}, {"currentImageIndex", int32_t(1)}})}};
    const ImageReelEngineState s = run(ImageReelEngine::queryState());
    EXPECT_EQ(s.currentTimeSec, 2.5);
    EXPECT_EQ(s.currentImageIndex, 1);
    EXPECT_FALSE(s.isPlaying);
}

TEST_F(ReelEngineClient, ExportPollsUntilDoneReadingPercentAsAFraction)
{
    // Neither a status without a percent nor a null reply ends the polling; together these first
    // two polls add a single 0.0 to the progress.
    fake.scripts["getExportStatus"] = {{status(0, false, false, false)}, {EncodableValue()},
                                       {status(0.4, false)}, {status(1.0, true, true)}};
    std::vector<double> progress;
    const ReelExportResult r = exportAndWait(&progress);
    EXPECT_TRUE(r.success);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(progress, (std::vector<double>{0.0, 0.4, 1.0}));
    const auto& args = fake.lastArgs["exportStart"].get<EncodableMap>();
    // The frame rate is not passed by the caller above; the client adds 30 itself, as a 32-bit
    // integer.
    EXPECT_EQ(args.at(EncodableValue("fps")), EncodableValue(int32_t(30)));
    EXPECT_EQ(args.at(EncodableValue("outputPath")), EncodableValue("/tmp/out.mp4"));
}

TEST_F(ReelEngineClient, CancelIsSentUntilTheRunEnds)
{
    fake.scripts["getExportStatus"] = {{status(0.2, false)}, {status(0.2, false)}, {status(0.2, true)}};
    std::vector<double> progress;
    // Two cancel calls do not mean two messages: the request goes out once per status poll until
    // the engine reports done, hence the equal counts at the end. Done without success then reads
    // as cancelled, with no error text.
    const ReelExportResult r = exportAndWait(&progress, [](ReelExportHandle& h) {
        h.cancel();
        h.cancel();
    });
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(fake.count("cancelExport"), fake.count("getExportStatus"));
}

TEST_F(ReelEngineClient, CancelAfterTheLastFrameIsASuccess)
{
    // The engine had already finished when the cancel came, so its success outweighs the request.
    fake.scripts["getExportStatus"] = {{status(1.0, true, true)}};
    std::vector<double> progress;
    const ReelExportResult r = exportAndWait(&progress, [](ReelExportHandle& h) { h.cancel(); });
    EXPECT_TRUE(r.success);
    EXPECT_FALSE(r.cancelled);
}

TEST_F(ReelEngineClient, ExportFailuresEndInAResult)
{
    std::vector<double> progress;
    // The engine's BUSY code has to reach the user as a readable message in the result, not as an
    // exception.
    fake.scripts["exportStart"] = {{{}, "BUSY"}};
    ReelExportResult busy = exportAndWait(&progress);
    EXPECT_FALSE(busy.success);
    EXPECT_TRUE(busy.error.contains("Another export already running"));

    // An engine that stops answering after the start gives up within the poll bound. The
    // bound is a count of polls, so a short period shows it as the app's own does.
    fake.scripts["exportStart"] = {{EncodableValue()}};
    fake.scripts["getExportStatus"] = {{EncodableValue(), "", true}};
    ImageReelEngine::setExportPollMs(2);
    ReelExportResult silent = exportAndWait(&progress);
    // The poll period is set on the class, not on one export, so it is put back for the tests that
    // follow.
    ImageReelEngine::setExportPollMs(0);
    EXPECT_FALSE(silent.success);
    EXPECT_FALSE(silent.cancelled);
    EXPECT_FALSE(silent.error.isEmpty());
    EXPECT_EQ(fake.count("getExportStatus"), ImageReelEngine::kExportMaxFailedPolls);
}

} // namespace
