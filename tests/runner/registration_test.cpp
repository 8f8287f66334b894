// The runner registers the toolkit's services first, then the native plug-ins in
// their fixed order; each native channel answers once registered.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include "engine/method_channel.h"
#include "engine_qt/embedding.h"
#include "plugin_registration.h"

namespace {

TEST(Registration, PublishedServicesFirstThenTheFiveNativePlugins)
{
    engine_qt::Embedding embedding;
    runner::registerPlugins(embedding.pluginRegistry());
    runner::registerNativePlugins(embedding.pluginRegistry());
    const auto names = embedding.registeredPluginNames();
    ASSERT_EQ(names.size(), 14u);
    const std::vector<std::string> own(names.begin() + 9, names.end());
    EXPECT_EQ(own, (std::vector<std::string>{"FrameForgePlugin", "ImageReelEnginePlugin", "LiveStreamPlugin",
                                             "EditorCanvasPlugin", "TeleprompterPlugin"}));

    // Every channel of the native library has a handler: a call gets an answer
    // (ping for frame_forge, not implemented for the ones still to come), and the
    // live plug-in serves both the program and the preview channel.
    for (const char* ch : {"com.orv.pellorin.tarnwickapp/frame_forge", "com.orv.pellorin.tarnwickapp/editor_canvas",
                           "com.orv.pellorin.tarnwickapp/image_reel_engine", "com.orv.pellorin.tarnwickapp/teleprompter",
                           "com.orv.pellorin.tarnwickapp/live_stream",
                           "com.orv.pellorin.tarnwickapp/live_stream_preview"}) {
        bool answered = false;
        std::string text;
        engine::MethodChannel channel(embedding.messenger(), ch);
        channel.invokeMethod("ping", {},
                             std::make_unique<engine::MethodResultFunctions>(
                                 [&](const engine::EncodableValue& v) {
                                     answered = true;
                                     if (auto* s = v.getIf<std::string>())
                                         text = *s;
                                 },
                                 [&](const std::string&, const std::string&, const engine::EncodableValue&) { answered = true; },
                                 [&] { answered = true; }));
        QElapsedTimer t;
        t.start();
        QTimer wake; // the loop below sleeps until an event or this tick
        wake.start(10);
        while (!answered && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        EXPECT_TRUE(answered) << ch;
        if (std::string(ch).find("frame_forge") != std::string::npos) {
            EXPECT_EQ(text, "frame_forge_plugin_ok");
        }
    }
}

} // namespace
