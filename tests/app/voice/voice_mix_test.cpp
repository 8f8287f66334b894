// The mix of an exported project: a one-step photo project with music at 0.3 and a
// voice-over recorded through the real recorder (a private PulseAudio server playing a
// 1 kHz tone) boosted to 1.4125, exported by the export_project tool. Each source is
// band-passed out of the export and compared with its own file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <nlohmann/json.hpp>

#include "app/services/voice_recorder_service.h"
#include "private_pulse.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "voice_fixtures.h"

using testsupport::run;

namespace {

using Json = nlohmann::ordered_json;

QString bandPass(int hz)
{
    const QString one = QStringLiteral("bandpass=f=%1:width_type=q:w=8").arg(hz);
    return one + QLatin1Char(',') + one;
}

QString recordTake(const QString& folder)
{
    voicetest::PrivatePulse pulse(folder + QStringLiteral("/pulse"));
    if (!pulse.ready())
        return {};
    const QString sine = folder + QStringLiteral("/voice.wav");
    if (!voicetest::sineWav(sine, 1000, 30) || !pulse.play(sine))
        return {};
    std::optional<AudioInputDevice> mic;
    for (const AudioInputDevice& d : run(VoiceRecorderService::listInputDevices()))
        if (d.label == QLatin1String(voicetest::kMicLabel))
            mic = d;
    run(VoiceRecorderService::startRecording(128000, mic, VoiceRecorderService::generateOutputPath(), 44100, false));
    testsupport::waitUntil([] { return run(VoiceRecorderService::getAmplitude()) > 0.5; }, 5000);
    // Recorded in real time: 2.5 s hold the 1.5 s the levels are measured over.
    testsupport::spin(2500);
    return run(VoiceRecorderService::stopRecording()).value_or(QString());
}

TEST(VoiceMix, MusicAndBoostedVoiceOverReachTheExportAtTheirLevels)
{
    testsupport::IsolatedHome home;
    testsupport::FakeBackend backend;
    testsupport::FakeResponse ok;
    ok.body = R"({"status":true,"active":true})";
    backend.on("POST", "/v19/index.php/diagnostic/export_log", ok);
    backend.on("GET", "/v19/index.php/auth/device_check", ok);
    ASSERT_TRUE(backend.start());

    const QString take = recordTake(home.path("rec"));
    ASSERT_FALSE(take.isEmpty());
    const QString media = home.path("media");
    QDir().mkpath(media);
    const QString music = media + QStringLiteral("/music.m4a");
    ASSERT_TRUE(voicetest::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-ac", "2", "-c:a", "aac", "-b:a", "192k", music}));
    const QString photo = media + QStringLiteral("/photo.png");
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(QColor(30, 120, 160));
    ASSERT_TRUE(image.save(photo));

    const QString folder = home.path("project");
    QDir().mkpath(folder + QStringLiteral("/texts"));
    const Json templ = {{"id", 7}, {"name", "Plain"}, {"json", {{"width", 1280}, {"height", 720},
                        {"input", {{{"type", "video"}, {"postions", {{"w", 1280}, {"h", 720}, {"x", 0}, {"y", 0}}}}}}}}};
    const Json item = {{"id", "p"}, {"filePath", photo.toStdString()}, {"name", "photo.png"}, {"durationMs", 2500}, {"isImage", true}};
    const Json project = {{"id", "news1"}, {"name", "Mix"},
                          {"steps", {{{"templateSource", templ},
                                      {"bgMusicPath", music.toStdString()}, {"bgMusicVolume", 0.3},
                                      {"voiceOverPath", take.toStdString()}, {"voiceOverVolume", 1.4125},
                                      {"inputStates", {{"0", {{"videoFiles", {item}}}}}}}}}};
    QFile f(folder + QStringLiteral("/project.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(QByteArray::fromStdString(project.dump())) > 0);
    f.close();

    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNWICK_BACKEND_URL"), QString::fromStdString(backend.baseUrl()));
    tool.setProcessEnvironment(env);
    tool.start(QString::fromStdString(testsupport::builtProgram(EXPORT_PROJECT_TOOL)), {folder});
    ASSERT_TRUE(tool.waitForFinished(240000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    ASSERT_EQ(tool.exitCode(), 0) << out.toStdString() << tool.readAllStandardError().toStdString();
    const QString exported = out.split(QLatin1Char('\n')).last();
    ASSERT_TRUE(QFile::exists(exported)) << exported.toStdString();

    // Each side of the mix against the source's first channel: the mono take sounds on
    // both sides at its own level (no -3 dB spread), only its volume applied.
    const double musicGain = voicetest::rmsDb(exported, 0.5, 2.0, bandPass(440)) - voicetest::rmsDb(music, 0.5, 2.0, bandPass(440));
    const double voiceGain = voicetest::rmsDb(exported, 0.5, 2.0, bandPass(1000)) - voicetest::rmsDb(take, 0.5, 2.0, bandPass(1000));
    EXPECT_NEAR(musicGain, -10.5, 1.0);
    EXPECT_NEAR(voiceGain, 3.0, 1.0);
}

} // namespace
