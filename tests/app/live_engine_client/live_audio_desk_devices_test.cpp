// The audio desk's microphones on the real engine: the list without any sound server,
// and on a private PulseAudio server, where a stored microphone keeps naming the same
// device after another one went away. Each case runs in a process of its own (it points
// the process at its own sound servers).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "app/models/live/live_preset_set.h"
#include "app/services/live/audio_levels.h"
#include "app/services/live/live_stream_service.h"
#include "app/widgets/desk/pc_meter.h"
#include "engine_qt/embedding.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "support/private_pulse_server.h"
#include "support/event_wait.h"
#include "support/run_task.h"
#include "support/spawned_process.h"

using testsupport::run;

namespace {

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
    // The servers and the engine are gone by then: nothing writes into the folder any more.
    void TearDown() override
    {
        embedding.shutdown();
        if (!folder_.isEmpty())
            QDir(folder_).removeRecursively();
    }
    // The case's own folder for its sockets, logs and recordings; removed when it ends.
    std::string deviceFolder(const char* name)
    {
        const std::string folder = ::testing::TempDir() + "audio_desk_" + name + "_" + std::to_string(getpid());
        folder_ = QString::fromStdString(folder);
        QDir().mkpath(folder_);
        return folder;
    }
    engine_qt::Embedding embedding;
    tarnwicklive::LiveStreamPlugin::Registered plugins;
    void registerEngine()
    {
        plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
            embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
        ASSERT_TRUE(plugins.program);
    }
    // A sine source of `frequency` Hz on the case's private server, the engine on that server
    // and its small preview running, as the desk starts them.
    bool previewWithASine(const char* frequency, bool asDefaultSource)
    {
        if (!testsupport::SpawnedProcess::run({"pactl", "load-module", "module-sine-source", "source_name=sine",
                                               std::string("frequency=") + frequency}))
            return false;
        if (asDefaultSource && !testsupport::SpawnedProcess::run({"pactl", "set-default-source", "sine"}))
            return false;
        registerEngine();
        if (!plugins.program)
            return false;
        run(LiveStreamService::setLiveSoundEngine(QStringLiteral("pulse"), QStringLiteral("auto"), 20));
        return run(LiveStreamService::startPreview(previewOptions));
    }
    const LiveStreamService::StartOptions previewOptions = [] {
        LiveStreamService::StartOptions o;
        o.width = 320;
        o.height = 180;
        return o;
    }();

private:
    QString folder_;
};

} // namespace

TEST_F(LiveAudioDeskDevices, WithoutASoundServerOnlyAutomatic)
{
    if (audioDeskHasSoundCard())
        GTEST_SKIP() << "this machine has a sound card";
    audioDeskNoServers(deviceFolder("none"));
    registerEngine();
    const std::vector<LiveDevice> mics = run(LiveStreamService::availableMics());
    EXPECT_EQ(mics, (std::vector<LiveDevice>{{-1, QStringLiteral("Automatic")}}));
}

TEST_F(LiveAudioDeskDevices, AStoredMicrophoneKeepsItsDeviceWhenAnotherGoes)
{
    if (access("/usr/bin/pulseaudio", X_OK) != 0)
        GTEST_SKIP() << "pulseaudio is not installed";
    const std::string folder = deviceFolder("pulse");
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

namespace {

// The loudest sample of the file's sound in dB, as ffmpeg's volumedetect reports it.
std::optional<double> audioDeskMaxVolume(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"),
                                            path, QStringLiteral("-vn"), QStringLiteral("-af"), QStringLiteral("volumedetect"),
                                            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return std::nullopt;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("max_volume: (-?[0-9.]+|-inf) dB")).match(QString::fromUtf8(ffmpeg.readAllStandardError()));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1) == QLatin1String("-inf") ? -1000.0 : m.captured(1).toDouble();
}

// Frames the engine has sent since it went live.
qint64 audioDeskFramesSent()
{
    const std::optional<nlohmann::json> status = run(LiveStreamService::status());
    return status && status->contains("framesSent") && (*status)["framesSent"].is_number()
               ? (*status)["framesSent"].get<qint64>()
               : -1;
}

} // namespace

// The real engine on a private PulseAudio server whose default source is a sine: the
// "Mic 1" meter lights, a recording made on air carries the tone, and one made with the
// microphone switched off air (the call the desk's switch sends) is silent.
TEST_F(LiveAudioDeskDevices, TheMicrophoneIsHeardOnAirAndSilentWhenMuted)
{
    if (access("/usr/bin/pulseaudio", X_OK) != 0)
        GTEST_SKIP() << "pulseaudio is not installed";
    const std::string folder = deviceFolder("sine");
    audioDeskNoServers(folder);
    testsupport::PrivatePulseServer pulse(folder);
    ASSERT_TRUE(pulse.ready()) << "the private PulseAudio server did not come up";
    ASSERT_TRUE(previewWithASine("440", true));

    // The meter holds the level poll while it is shown.
    PcMeter meter(QStringLiteral("mic"), true);
    meter.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return AudioLevels::instance().levelOf(QStringLiteral("mic")) > 0.01; }, 20000))
        << "the Mic 1 meter stays dark";

    std::map<bool, std::optional<double>> loudest;
    for (const bool muted : {false, true}) {
        // A stop ends the preview too: the second recording starts it again.
        if (muted) {
            ASSERT_TRUE(run(LiveStreamService::startPreview(previewOptions)));
            // The desk mutes a running microphone: wait until the new preview hears it.
            ASSERT_TRUE(testsupport::waitUntil([] { return AudioLevels::instance().levelOf(QStringLiteral("mic")) > 0.01; }, 20000));
        }
        run(LiveStreamService::setMicMuted(muted));
        const QString path = QString::fromStdString(folder) + (muted ? "/muted.part.mp4" : "/on_air.part.mp4");
        ASSERT_TRUE(run(LiveStreamService::goLive({}, {}, 600, true, path))) << "recording " << muted;
        run(LiveStreamService::armRecording());
        // Three seconds: a mute that gives way once the recording runs (the microphone's
        // settings sent again after the start) lets the tone in after its first blocks.
        ASSERT_TRUE(testsupport::waitUntil([] { return audioDeskFramesSent() >= 90; }, 30000))
            << run(LiveStreamService::status()).value_or(nlohmann::json()).dump();
        run(LiveStreamService::stopLive());
        loudest[muted] = audioDeskMaxVolume(path);
    }
    ASSERT_TRUE(loudest[false] && loudest[true]);
    EXPECT_GT(*loudest[false], -30.0) << "on air the tone is recorded";
    EXPECT_LT(*loudest[true], -80.0) << "muted, the recording is silent";
}

// A second microphone on a sine source, sent as the desk sends it: its "Mic 2" meter lights.
TEST_F(LiveAudioDeskDevices, ASecondMicrophoneLightsItsMeter)
{
    if (access("/usr/bin/pulseaudio", X_OK) != 0)
        GTEST_SKIP() << "pulseaudio is not installed";
    const std::string folder = deviceFolder("mic2");
    audioDeskNoServers(folder);
    testsupport::PrivatePulseServer pulse(folder);
    ASSERT_TRUE(pulse.ready()) << "the private PulseAudio server did not come up";
    ASSERT_TRUE(previewWithASine("660", false));
    const std::vector<LiveDevice> mics = run(LiveStreamService::availableMics());
    const int sine = audioDeskIdOf(mics, "Sine source at 660 Hz");
    ASSERT_GE(sine, 0);

    PcMeter meter(QStringLiteral("mic2"), true);
    meter.show();
    // First set off air (the slot filled in the presets), then on air (added to the scene).
    EXPECT_TRUE(run(LiveStreamService::setExtraMic(0, sine, false, false, 1.0)));
    EXPECT_TRUE(run(LiveStreamService::setExtraMic(0, sine, true, false, 1.0)));
    EXPECT_TRUE(testsupport::waitUntil([&] { return AudioLevels::instance().levelOf(QStringLiteral("mic2")) > 0.01; }, 20000))
        << "the Mic 2 meter stays dark";
}
