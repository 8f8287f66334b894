#include "app/screens/admin_screen_openers.h"

#include "app/screens/admin_log_detail_screen.h"
#include "app/screens/template_editor_screen/template_editor_screen.h"
#include "app/screens/user_templates_screen.h"
#include "app/widgets/navigator.h"

#include <qcoro/qcorotask.h>

#include <QVariant>

namespace {
AdminScreenOpeners::Set& adminOpenerStubs()
{
    static AdminScreenOpeners::Set stubs;
    return stubs;
}

// A page pushed onto the opener's navigator; true only when it closed with true. Without
// a navigator nothing can be shown, so the page is dropped and nothing counts as changed.
QCoro::Task<bool> pushAdminPage(QWidget* from, QWidget* page)
{
    // The opener is often a panel inside a page (the admin panel's content area): its
    // navigator is the one of the page that holds it.
    Navigator* nav = from ? Navigator::of(Navigator::pageOf(from)) : nullptr;
    if (!nav) {
        delete page;
        co_return false;
    }
    auto opened = nav->pushForResult(page);
    const QVariant result = co_await opened;
    co_return result.isValid() && result.toBool();
}
} // namespace

void AdminScreenOpeners::setForTesting(Set set)
{
    adminOpenerStubs() = std::move(set);
}

void AdminScreenOpeners::resetForTesting()
{
    adminOpenerStubs() = Set{};
}

QCoro::Task<bool> AdminScreenOpeners::openTemplateEditor(QWidget* from, TemplateEditorArgs args)
{
    if (adminOpenerStubs().templateEditor) {
        auto stub = adminOpenerStubs().templateEditor(from, args);
        co_return co_await stub;
    }
    auto opened = pushAdminPage(from, new TemplateEditorScreen(args));
    co_return co_await opened;
}

QCoro::Task<bool> AdminScreenOpeners::openGfxChroma(QWidget* from, AdminGfxChromaScreen::Args args)
{
    if (adminOpenerStubs().gfxChroma) {
        auto stub = adminOpenerStubs().gfxChroma(from, args);
        co_return co_await stub;
    }
    auto opened = pushAdminPage(from, new AdminGfxChromaScreen(args));
    co_return co_await opened;
}

QCoro::Task<bool> AdminScreenOpeners::openGfxMp4Convert(QWidget* from, AdminGfxMp4ConvertScreen::Args args)
{
    if (adminOpenerStubs().gfxMp4Convert) {
        auto stub = adminOpenerStubs().gfxMp4Convert(from, args);
        co_return co_await stub;
    }
    auto opened = pushAdminPage(from, new AdminGfxMp4ConvertScreen(args));
    co_return co_await opened;
}

QCoro::Task<bool> AdminScreenOpeners::openUserTemplates(QWidget* from, qint64 userId, QString userName)
{
    if (adminOpenerStubs().userTemplates) {
        auto stub = adminOpenerStubs().userTemplates(from, userId, userName);
        co_return co_await stub;
    }
    auto opened = pushAdminPage(from, new UserTemplatesScreen(userId, userName));
    co_return co_await opened;
}

QCoro::Task<bool> AdminScreenOpeners::openLogDetail(QWidget* from, int logId)
{
    if (adminOpenerStubs().logDetail) {
        auto stub = adminOpenerStubs().logDetail(from, logId);
        co_return co_await stub;
    }
    auto opened = pushAdminPage(from, new AdminLogDetailScreen(logId));
    co_return co_await opened;
}
