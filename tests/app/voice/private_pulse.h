#pragma once
// A private PulseAudio server for one test: a null sink "tsink" and a microphone
// "Test Microphone" remapped from the sink's monitor (Qt leaves monitor sources out of
// its device list). It listens on a unix socket inside the test's folder, this process
// is pointed at it through PULSE_SERVER and XDG_RUNTIME_DIR, and it is stopped by its pid.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <memory>

#include "support/event_wait.h"

namespace voicetest {

inline constexpr const char* kMicLabel = "Test Microphone";

class PrivatePulse {
public:
    explicit PrivatePulse(const QString& folder) : folder_(folder)
    {
        const QString runtime = folder + QStringLiteral("/pulse-runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        socket_ = runtime + QStringLiteral("/native");
        ::setenv("XDG_RUNTIME_DIR", runtime.toUtf8().constData(), 1);
        ::setenv("PULSE_SERVER", (QStringLiteral("unix:") + socket_).toUtf8().constData(), 1);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), folder);
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.setStandardOutputFile(folder + QStringLiteral("/pulse.log"));
        server_.start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                       QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=no"),
                       QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket_,
                       QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=tsink rate=44100 norewinds=1"),
                       QStringLiteral("-L"),
                       QStringLiteral("module-remap-source source_name=tmic master=tsink.monitor "
                                      "source_properties=\"device.description='Test Microphone'\"")});
        ready_ = server_.waitForStarted(10000) && testsupport::waitUntil([this] { return answers(); }, 15000);
        // A first listener wakes the remapped microphone, which otherwise starts a
        // second or so late; the test's takes then begin when they are started.
        keeper_.setStandardOutputFile(QProcess::nullDevice());
        keeper_.start(QStringLiteral("parec"), {QStringLiteral("--device=tmic"), QStringLiteral("--latency-msec=40")});
        ready_ = ready_ && keeper_.waitForStarted(5000);
        // The null sink renders in blocks of the latency its listeners ask for, but its
        // first block was armed before anyone listened and lasts two seconds: nothing
        // reaches a new microphone stream until it ends. Suspended and resumed once the
        // keeper listens, the sink starts over at the keeper's latency.
        ready_ = ready_ && testsupport::waitUntil([this] { return keeperListens(); }, 10000) &&
                 pactl({QStringLiteral("suspend-sink"), QStringLiteral("tsink"), QStringLiteral("1")}) &&
                 pactl({QStringLiteral("suspend-sink"), QStringLiteral("tsink"), QStringLiteral("0")});
    }

    ~PrivatePulse()
    {
        stopPlaying();
        stopRecording();
        stopChild(keeper_);
        if (server_.state() != QProcess::NotRunning) {
            ::kill(pid_t(server_.processId()), SIGTERM);
            if (!server_.waitForFinished(5000)) {
                ::kill(pid_t(server_.processId()), SIGKILL);
                server_.waitForFinished(2000);
            }
        }
    }

    bool ready() const { return ready_; }

    // Plays a sound file into the null sink (heard by the microphone) in the background.
    // With a normal buffer: at 20 ms the player underran on a busy machine, and the gaps
    // shifted the tone the microphone heard by up to 30 Hz.
    bool play(const QString& file)
    {
        stopPlaying();
        player_ = std::make_unique<QProcess>();
        player_->start(QStringLiteral("paplay"), {QStringLiteral("--device=tsink"), QStringLiteral("--latency-msec=250"), file});
        return player_->waitForStarted(5000);
    }

    void stopPlaying()
    {
        if (player_ && player_->state() != QProcess::NotRunning) {
            ::kill(pid_t(player_->processId()), SIGTERM);
            player_->waitForFinished(3000);
        }
        player_.reset();
    }

    // Records what the null sink plays (its monitor, 44.1 kHz stereo s16) into `file`
    // until stopRecording; true once the recorder listens.
    bool record(const QString& file)
    {
        stopRecording();
        recorder_ = std::make_unique<QProcess>();
        recorder_->setStandardOutputFile(file);
        recorder_->start(QStringLiteral("parec"), {QStringLiteral("--device=tsink.monitor"), QStringLiteral("--format=s16le"),
                                                   QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                                                   QStringLiteral("--raw"), QStringLiteral("--latency-msec=20")});
        return recorder_->waitForStarted(5000) && testsupport::waitUntil([] { return parecListening() >= 2; }, 10000);
    }

    void stopRecording()
    {
        if (recorder_)
            stopChild(*recorder_);
        recorder_.reset();
    }

private:
    // Recorders connected to the server (the keeper is one).
    static int parecListening()
    {
        QProcess info;
        info.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")});
        return info.waitForFinished(3000) && info.exitCode() == 0
                   ? int(info.readAllStandardOutput().count("application.name = \"parec\""))
                   : 0;
    }

    static void stopChild(QProcess& child)
    {
        if (child.state() != QProcess::NotRunning) {
            ::kill(pid_t(child.processId()), SIGTERM);
            child.waitForFinished(3000);
        }
    }

    bool answers()
    {
        QProcess info;
        info.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
        return info.waitForFinished(3000) && info.exitCode() == 0 && info.readAllStandardOutput().contains("tmic");
    }

    bool keeperListens()
    {
        QProcess info;
        info.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")});
        return info.waitForFinished(3000) && info.exitCode() == 0 &&
               info.readAllStandardOutput().contains("application.name = \"parec\"");
    }

    static bool pactl(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), args);
        return p.waitForFinished(3000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString folder_;
    QString socket_;
    QProcess server_;
    QProcess keeper_;
    std::unique_ptr<QProcess> player_;
    std::unique_ptr<QProcess> recorder_;
    bool ready_ = false;
};

} // namespace voicetest
