#include "app/startup_sequence.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

#include "app/models/project_model.h"
#include "app/services/theme_notifier.h"
#include "app/services/api_cache_service.h"
#include "app/services/api_service.h"
#include "app/utils/app_dirs.h"
#include "app/services/app_error_hooks.h"
#include "app/services/app_trust_overrides.h"
#include "app/widgets/crash_report_service.h"
#include "app/services/export_storage_service.h"
#include "app/services/reseller_config_service.h"
#include "app/services/settings_service.h"
#include "app/services/smart_logger.h"
#include "app/services/storage_migration_service.h"
#include "app/widgets/audio_edit_panel/audio_edit_panel.h"

StartupSequence StartupSequence::standard(std::function<void()> showRootView)
{
    StartupSequence s;
    s.showRootView = std::move(showRootView);
    auto add = [&s](const char* name, bool background, std::function<QCoro::Task<void>()> action) {
        s.steps.push_back(Step{QString::fromLatin1(name), background, std::move(action)});
    };
    // The toolkit is bound by the runner, which creates the application object before
    // it loads this module.
    add("bind toolkit", false, {});
    add("storage migration", false, [] { return StorageMigrationService::run(); });
    add("data root", false, [] { return AppDirs::init(); });
    add("trust overrides", false, []() -> QCoro::Task<void> {
        AppTrustOverrides::install();
        co_return;
    });
    // From here on uncaught errors become crash reports in the data root's crash folder
    // (the default record covers what came before).
    add("crash recorder", false, []() -> QCoro::Task<void> {
        CrashReportService::installRecorder();
        co_return;
    });
    add("crash folder pruning", true, [] { return CrashReportService::pruneLocalLogs(); });
    add("catalogue cache sign-out", false, []() -> QCoro::Task<void> {
        ApiCacheService::installSignOutHook();
        co_return;
    });
    add("theme mode", false, [] { return ThemeNotifier::instance().load(); });
    add("cached edition configuration", false, []() -> QCoro::Task<void> {
        // The logo clamp asks the edition service, which also knows the type the
        // server's configuration names, not only the build's key.
        ProjectModel::setBrandEditionCheck([] { return ResellerConfigService::instance().isBrisquel(); });
        co_await ResellerConfigService::instance().loadCached();
    });
    add("public edition configuration", true, []() -> QCoro::Task<void> {
        co_await ResellerConfigService::instance().loadPublicInfo();
    });
    // Local clips play through the toolkit's media classes, which need no set-up here.
    add("video player", false, {});
    add("session log version", false, []() -> QCoro::Task<void> {
        SmartLogger::appVersion = ApiService::appVersion();
        co_return;
    });
    add("debug setting", false, []() -> QCoro::Task<void> {
        SmartLogger::enabled = co_await SettingsService::getDebugMode();
    });
    add("session log", false, [] { return SmartLogger::init(); });
    add("export folder sweep", true, []() -> QCoro::Task<void> {
        // Boosted voice-over copies of the last run are scratch files too.
        AudioEditPanel::removeBoostCopies();
        co_await ExportStorageService::sweepOnStart();
    });
    // Build errors of the screens reach the framework hook through AppErrorHooks::guardBuild.
    add("framework error hook", false, {});
    add("platform error hook", false, []() -> QCoro::Task<void> {
        AppErrorHooks::installPlatformHook();
        co_return;
    });
    return s;
}

QCoro::Task<void> StartupSequence::run() const
{
    for (const Step& step : steps) {
        if (!step.action)
            continue;
        if (step.background) {
            AppErrorHooks::runGuarded(step.action());
            continue;
        }
        try {
            co_await step.action();
        } catch (const std::exception& e) {
            qWarning().noquote() << "Start-up step" << step.name << "failed:" << e.what();
        } catch (...) {
            qWarning().noquote() << "Start-up step" << step.name << "failed";
        }
    }
    if (showRootView)
        showRootView();
}
