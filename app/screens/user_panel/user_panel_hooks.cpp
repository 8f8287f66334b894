#include "app/screens/user_panel/user_panel_hooks.h"

#include <qcoro/qcorotask.h>

#include "app/screens/locale_setup_dialog.h"
#include "app/screens/page_slot_screen.h"
#include "app/screens/terms_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/services/reseller_config_service.h"

namespace {

QWidget* panelLegalPage(AccountEntry entry)
{
    if (entry == AccountEntry::terms)
        return new TermsScreen();
    const QString label = AccountMenu::label(entry);
    return new PageSlotScreen(label, QStringLiteral("legalPage"),
                              QStringLiteral("The text of this page is published by the administrators."));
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
    hooks.startReportWatcher = [] {};
    hooks.stopReportWatcher = [] {};
    hooks.legalPage = panelLegalPage;
    hooks.brandEdition = [] { return ResellerConfigService::instance().isBrisquel(); };
    hooks.openProfileDialog = [](QWidget* context) {
        AppErrorHooks::runGuarded([](QWidget* ctx) -> QCoro::Task<void> {
            auto shown = LocaleSetupDialog::show(ctx, true);
            co_await shown;
        }(context));
    };
}
