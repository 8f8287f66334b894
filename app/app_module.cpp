// Entry of the application module: the runner loads this library from its data folder
// and calls tarnwick_app_main to get the root view of the main window.
//
// The entry answers at once with a host widget; the start-up body then runs on the
// event loop inside the guarded zone (folders, theme, edition configuration, session
// log, error hooks) and finally puts the root view into the host.
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <clocale>
#include <cstdio>
#include <memory>

#include "app/services/video_call_quit_guard.h"
#include "app/services/video_call_service.h"
#include "app/config/app_theme.h"
#include "app/models/live/elements/scene_code.h"
#include "app/screens/cloud_tts/cloud_tts_screen.h"
#include "app/screens/tts/tts_screen.h"
#include "app/screens/live_hotkeys_screen.h"
#include "app/screens/live_studio/output/studio_hotkeys.h"
#include "app/screens/tarnwick_app.h"
#include "app/services/app_error_hooks.h"
#include "app/services/frame_forge_service.h"
#include "app/services/live/live_svg.h"
#include "app/utils/process_environment.h"
#include "app/startup_sequence.h"
#include "app/widgets/audio_edit_panel/audio_panel_seams.h"
#include "engine/method_channel.h"
#include "engine_qt/app_module.h"
#include "engine_qt/embedding.h"

namespace {

constexpr const char* kFrameForgeChannel = "com.orv.pellorin.tarnwickapp/frame_forge";

// Asks the native library for its ping; the answer ("frame_forge_plugin_ok" when the
// plug-in is registered) goes to the console.
void pingNativeLibrary(engine_qt::Embedding* embedding)
{
    auto report = [](const QString& text) {
        std::printf("[App] frame_forge ping: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    };
    if (!embedding) {
        report(QStringLiteral("not available"));
        return;
    }
    auto channel = std::make_shared<engine::MethodChannel>(embedding->messenger(), kFrameForgeChannel);
    channel->invokeMethod(
        "ping", {},
        std::make_unique<engine::MethodResultFunctions>(
            [report, channel](const engine::EncodableValue& v) {
                const auto* s = v.getIf<std::string>();
                report(s ? QString::fromStdString(*s) : QStringLiteral("unexpected answer"));
            },
            [report](const std::string& code, const std::string& message, const engine::EncodableValue&) {
                report(QString::fromStdString(code + " " + message));
            },
            [report]() { report(QStringLiteral("not available")); }));
}

QCoro::Task<void> runStartup(std::shared_ptr<StartupSequence> sequence)
{
    co_await sequence->run();
}

} // namespace

extern "C" __attribute__((visibility("default"))) QWidget*
tarnwick_app_main(const engine_qt::AppLaunchContext* context)
{
    // Whatever started the toolkit, numbers in text keep the decimal point (the host's
    // application object set the user's numeric locale for the whole process).
    std::setlocale(LC_NUMERIC, "C");
    ProcessEnvironment::prepare();
    pingNativeLibrary(context ? context->embedding : nullptr);
    FrameForgeService::installHardwareDetector();
    StudioHotkeys::setPageFactory([](LiveHotkeysConfig& config, std::vector<LiveScene*> scenes,
                                     std::function<void()> changed) -> QWidget* {
        return new LiveHotkeysScreen(config, std::move(scenes), std::move(changed));
    });
    // Vector art in scene markup is kept only when the vector reader takes it.
    SceneCode::setVectorCheck([](const QString& svg) { return LiveSvg::parse(svg) != nullptr; });
    AudioPanelSeams::current().openCloudTts = [](QWidget* context, CloudTtsProvider provider) {
        return CloudTtsScreen::open(context, provider);
    };
    AudioPanelSeams::current().openSystemTts = [](QWidget* context) { return TtsScreen::open(context); };

    // Quitting during a call closes the room first.
    if (context && context->window)
        new VideoCallQuitGuard(context->window, VideoCallService::instance());

    // The host fills the window with the theme's surface until the root view is in.
    auto* host = new QWidget();
    host->setObjectName(QStringLiteral("appHost"));
    host->setAutoFillBackground(true);
    host->setPalette(AppTheme::current().palette);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);

    QPointer<QWidget> guard(host);
    auto showRoot = [guard] {
        if (!guard)
            return;
        AppErrorHooks::guardBuild(QStringLiteral("building the root view"), [&] {
            auto* root = new TarnwickApp(guard);
            guard->layout()->addWidget(root);
            root->show();
        });
    };
    // The guarded zone: every error that escapes the start-up body becomes a crash record.
    auto sequence = std::make_shared<StartupSequence>(StartupSequence::standard(showRoot));
    AppErrorHooks::runGuarded(runStartup(sequence));
    return host;
}
