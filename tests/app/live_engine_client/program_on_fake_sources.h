#pragma once
// The program engine registered on an embedding, with its cameras and devices from the
// fakes (this machine has none) and a longer wait for its compose thread, which starts
// GL many times slower in sanitised builds.

#include <memory>

#include "engine_qt/embedding.h"
#include "live_fakes.h"
#include "native/live/plugin/live_stream_plugin.h"

namespace enginefixtures {

inline tarnwicklive::LiveStreamPlugin::Registered registerProgramOnFakeSources(engine_qt::Embedding& embedding)
{
    auto plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
        embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
    if (plugins.program) {
        plugins.program->engine().setSourceFactory(std::make_shared<livetest::FakeSourceFactory>());
        plugins.program->engine().startWaitPolls = 3000;
    }
    return plugins;
}

} // namespace enginefixtures
