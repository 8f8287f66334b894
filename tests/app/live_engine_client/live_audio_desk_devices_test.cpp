// The audio desk's microphones on the real engine: the list without any sound server,
// and on a private PulseAudio server, where a stored microphone keeps naming the same
// device after another one went away. Each case runs in a process of its own (it points
// the process at its own sound servers).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "app/models/live/live_preset_set.h"
#include "app/services/live/live_stream_service.h"
#include "engine_qt/embedding.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "support/private_pulse_server.h"
#include "support/run_task.h"
#include "support/spawned_process.h"

using testsupport::run;

namespace {

std::string audioDeskDeviceFolder(const char* name)
{
    const std::string folder = ::testing::TempDir() + "audio_desk_" + name + "_" + std::to_string(getpid());
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

void audioDeskNoServers(const std::string& folder)
{
    ::setenv("PULSE_SERVER", ("unix:" + folder + "/no-such-socket").c_str(), 1);
    ::setenv("JACK_DEFAULT_SERVER", ("tarnwick_none_" + std::to_string(getpid())).c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
}

bool audioDeskHasSoundCard()
{
    QFile cards(QStringLiteral("/proc/asound/cards"));
    return cards.open(QIODevice::ReadOnly) && !cards.readAll().contains("no soundcards");
}

int audioDeskIdOf(const std::vector<LiveDevice>& list, const char* label)
{
    for (const LiveDevice& d : list)
        if (d.label == QLatin1String(label))
            return d.id;
    return -3;
}

class LiveAudioDeskDevices : public ::testing::Test {
protected:
    void TearDown() override { embedding.shutdown(); }
    engine_qt::Embedding embedding;
    tarnwicklive::LiveStreamPlugin::Registered plugins;
    void registerEngine()
    {
        plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
            embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
        ASSERT_TRUE(plugins.program);
    }
};

} // namespace

TEST_F(LiveAudioDeskDevices, WithoutASoundServerOnlyAutomatic)
{
    if (audioDeskHasSoundCard())
        GTEST_SKIP() << "this machine has a sound card";
    audioDeskNoServers(audioDeskDeviceFolder("none"));
    registerEngine();
    const std::vector<LiveDevice> mics = run(LiveStreamService::availableMics());
    EXPECT_EQ(mics, (std::vector<LiveDevice>{{-1, QStringLiteral("Automatic")}}));
}

TEST_F(LiveAudioDeskDevices, AStoredMicrophoneKeepsItsDeviceWhenAnotherGoes)
{
    if (access("/usr/bin/pulseaudio", X_OK) != 0)
        GTEST_SKIP() << "pulseaudio is not installed";
    const std::string folder = audioDeskDeviceFolder("pulse");
    audioDeskNoServers(folder);
    testsupport::PrivatePulseServer pulse(folder);
    ASSERT_TRUE(pulse.ready()) << "the private PulseAudio server did not come up";
    registerEngine();

    const std::vector<LiveDevice> before = run(LiveStreamService::availableMics());
    const int one = audioDeskIdOf(before, "MicOne");
    const int two = audioDeskIdOf(before, "MicTwo");
    ASSERT_GT(one, 0);
    ASSERT_GT(two, 0);

    // Choosing the second: the main microphone's detail line reads its name.
    run(LiveStreamService::setMicSource(two));
    const QString name = run(LiveStreamService::currentMic());
    LivePresetSet presets;
    EXPECT_EQ(presets.presetDetail(QStringLiteral("mic1"), name, 0), QStringLiteral("MicTwo"));

    // Stored as an extra microphone, then the first source goes (the second moves up
    // in the enumeration): the stored id still names the second one.
    presets.pcPresetAudioLoad(Json{{"mics", Json::array({Json{{"device", two}, {"label", "MicTwo"}}})}});
    ASSERT_TRUE(testsupport::SpawnedProcess::run({"pactl", "unload-module", "1"}));   // modules load from 0 with -n
    std::vector<LiveDevice> after;
    for (int i = 0; i < 50 && audioDeskIdOf(after, "MicTwo") == -3; ++i)
        after = run(LiveStreamService::availableMics());
    EXPECT_EQ(audioDeskIdOf(after, "MicOne"), -3) << "the first source is gone";
    ASSERT_TRUE(presets.extraMics[0]);
    EXPECT_EQ(audioDeskIdOf(after, "MicTwo"), presets.extraMics[0]->device);
}
