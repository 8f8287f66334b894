/*
 * Holds one set of replaceable functions through which the panel reaches its neighbours, and fills
 * it with the application's own. The set is created and filled on first use, so no caller finds it
 * empty unless a test emptied it; installDefaults writes the defaults over the same object.
 */
#include "app/screens/user_panel/user_panel_hooks.h"

#include <qcoro/qcorotask.h>

#include "app/screens/about_screen.h"
#include "app/screens/legal_page_screen.h"
#include "app/screens/locale_setup_dialog.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/report_status_watcher.h"
#include "app/services/reseller_config_service.h"

namespace {

QWidget* panelLegalPage(AccountEntry entry)
{
    switch (entry) {
    case AccountEntry::aboutUs: return new AboutScreen();
    case AccountEntry::privacyPolicy: return new PrivacyPolicyScreen();
    case AccountEntry::copyright: return new CopyrightScreen();
    case AccountEntry::refundPolicy: return new RefundPolicyScreen();
    case AccountEntry::terms: return new TermsScreen();
    // Entries that are no legal page give null, and the panel then opens nothing.
    default: return nullptr;
    }
}

} // namespace

UserPanelHooks& UserPanelHooks::current()
{
    static UserPanelHooks hooks = [] {
        UserPanelHooks fresh;
        fresh.fillDefaults();
        return fresh;
    }();
    return hooks;
}

void UserPanelHooks::installDefaults()
{
    current().fillDefaults();
}

void UserPanelHooks::fillDefaults()
{
    UserPanelHooks& hooks = *this;
    hooks.startReportWatcher = [] { ReportStatusWatcher::instance().start(); };
    hooks.stopReportWatcher = [] { ReportStatusWatcher::instance().stop(); };
    hooks.legalPage = panelLegalPage;
    hooks.brandEdition = [] { return ResellerConfigService::instance().isBrisquel(); };
    hooks.openProfileDialog = [](QWidget* context) {
        // The widget is passed as a parameter because a coroutine keeps its parameters, while a
        // capture would die with this temporary lambda at the first wait.
        AppErrorHooks::runGuarded([](QWidget* ctx) -> QCoro::Task<void> {
            auto shown = LocaleSetupDialog::show(ctx, true);
            co_await shown;
        }(context));
    };
}
