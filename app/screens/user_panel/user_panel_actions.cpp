/*
 * Carries out what the account menu offers, from signing out to backups and sharing, and two
 * checks made when the panel starts. The coroutines copy the guarded panel pointer into a local
 * before their first wait and test it afterwards; after a wait they use only locals and static
 * functions, as this object belongs to the panel and may be gone with it. Import and export run
 * their long part through one helper that shows a progress dialog and reports failures, so an
 * empty result simply ends them.
 */
#include "app/screens/user_panel/user_panel_actions.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "app/config/reseller_registry.h"
#include "app/models/project_model.h"
#include "app/screens/admin_panel_screen.h"
#include "app/widgets/navigator.h"
#include "app/screens/user_panel/busy_dialog.h"
#include "app/screens/user_panel/panel_file_dialogs.h"
#include "app/screens/user_panel/share_sheet.h"
#include "app/screens/user_panel/user_panel_hooks.h"
#include "app/screens/user_panel_screen.h"
#include "app/screens/welcome_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/utils/app_logger.h"
#include "app/services/auth_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/project_export_service.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/notice.h"

namespace {

using Json = nlohmann::ordered_json;

// Turns a caught exception into text for a notice. A ProjectPackageError already carries its own
// wording; anything else is worded by the network error handler. The pointer must not be null,
// which holds as it is called only after a catch.
QString panelActionFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ProjectPackageError& refusal) {
        return QString::fromUtf8(refusal.what());
    } catch (...) {
        return NetworkErrorHandler::friendly(std::current_exception());
    }
}

// Runs `task` under a progress dialog the user cannot dismiss (only cancel, when
// `onCancel` is given). Gives the result when it succeeded and the panel is still shown;
// otherwise none, after showing the failure.
template <typename T>
QCoro::Task<std::optional<T>> panelUnderBusyDialog(QPointer<UserPanelScreen> panel, QString text, QCoro::Task<T> task,
                                                   std::function<void()> onCancel = {})
{
    // The dialog is given the panel and may be destroyed with it during the wait; hence the
    // guarded pointer.
    QPointer<BusyDialog> busy = new BusyDialog(panel, text);
    if (onCancel)
        busy->allowCancel(std::move(onCancel));
    busy->open();
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        result = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (busy)
        busy->finish();
    // With the panel out of view both the result and the failure are dropped without a word.
    if (!panel || !Navigator::holderShown(panel))
        co_return std::nullopt;
    if (failure) {
        Notice::showError(panel, panelActionFailure(failure), 4000);
        co_return std::nullopt;
    }
    co_return result;
}

// A missing key and a JSON null count as empty, and so does text made only of spaces.
QString trimmedUserText(const Json& user, const char* key)
{
    const auto it = user.find(key);
    if (it == user.end() || it->is_null())
        return {};
    return UserRoles::textOf(*it).trimmed();
}

bool mustChangePasswordValue(const Json& user)
{
    const auto it = user.find("must_change_password");
    if (it == user.end())
        return false;
    // The flag counts when it is true, the integer 1 or the string "1". Values such as 2, 1.0 or
    // "true" do not count.
    return (it->is_boolean() && it->get<bool>()) || (it->is_number_integer() && it->get<long long>() == 1)
        || (it->is_string() && it->get_ref<const std::string&>() == "1");
}

} // namespace

UserPanelActions::UserPanelActions(UserPanelScreen* panel) : panel_(panel) {}

void UserPanelActions::startGuarded(QCoro::Task<void>&& task)
{
    AppErrorHooks::runGuarded(std::move(task));
}

// ---- signing out, switching ----

QCoro::Task<void> UserPanelActions::logout()
{
    QPointer<UserPanelScreen> panel = panel_;
    auto asking = ConfirmDialog::ask(panel, QStringLiteral("Logout"), QStringLiteral("Are you sure you want to logout?"),
                                     QStringLiteral("Cancel"), QStringLiteral("Logout"));
    if (!co_await asking)
        co_return;
    // The watcher polls under the account's type: it must not outlive the session.
    if (auto& stop = UserPanelHooks::current().stopReportWatcher)
        stop();
    auto leaving = AuthService::instance().logout();
    co_await leaving;
    if (!panel || !Navigator::isShown(panel))
        co_return;
    if (Navigator* nav = Navigator::of(panel))
        nav->pushAndRemoveAll(new WelcomeScreen());
}

void UserPanelActions::switchToAdminPanel()
{
    if (!panel_)
        return;
    if (Navigator* nav = Navigator::of(panel_))
        nav->replace(panel_, new AdminPanelScreen());
}

// ---- projects ----

bool UserPanelActions::isPackagePath(const QString& path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".ntd")) || lower.endsWith(QLatin1String(".tke")) || lower.endsWith(QLatin1String(".twk"));
}

QString UserPanelActions::importedMessage(int count, const QStringList& droppedPaths)
{
    const QString done = QStringLiteral("Imported %1 project%2 successfully").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
    if (droppedPaths.isEmpty())
        return done;
    constexpr qsizetype kNamed = 3;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QStringList names;
    // Both kinds of slash split a path, whatever system the backup came from. A repeated name is
    // listed once, and a path ending in a slash has no name to list; both still count in `n`.
    for (const QString& path : droppedPaths)
        if (const QString name = path.section(separators, -1); !name.isEmpty() && !names.contains(name))
            names << name;
    // Each name shown stands for one path; "more" counts the paths not named, so the
    // names and the count add up even when several paths share a name.
    const qsizetype n = droppedPaths.size();
    // Five paths with the names a, b, c, d and once more a give three names shown and "and 2
    // more".
    const qsizetype shown = std::min(kNamed, names.size());
    QString named = names.mid(0, shown).join(QStringLiteral(", "));
    if (n > shown)
        named += QStringLiteral(" and %1 more").arg(n - shown);
    // The names go in last, so a "%1" inside a file name is not taken for a place to fill.
    return done + QStringLiteral("\nLeft out %1 file path%2 that led outside the backup: %3")
                      .arg(n)
                      .arg(n == 1 ? QString() : QStringLiteral("s"))
                      .arg(named);
}

QCoro::Task<void> UserPanelActions::importProject()
{
    QPointer<UserPanelScreen> panel = panel_;
    if (!panel)
        co_return;
    const QString path = PanelFileDialogs::openFile(panel);
    // An empty path means the user gave up. The panel is tested again because it may have gone
    // while the dialog was up.
    if (path.isEmpty() || !panel)
        co_return;
    if (!isPackagePath(path)) {
        Notice::showError(panel, QStringLiteral("Please select a .ntd project file"), 4000);
        co_return;
    }
    // The import and the dialog's cancel action share this flag, so it lives until the later of
    // them lets go; it is atomic so that the two may run on different threads.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto importing = panelUnderBusyDialog(panel, QStringLiteral("Importing projects..."),
                                          ProjectExportService::importProjects(path, cancelled),
                                          [cancelled] { cancelled->store(true); });
    const auto imported = co_await importing;
    if (!imported)
        co_return;
    panel->showReloadedProjects();
    // What was left out takes longer to read.
    Notice::showSuccess(panel, importedMessage(int(imported->projects.size()), imported->droppedPaths),
                 imported->droppedPaths.isEmpty() ? 4000 : 10000);
}

QString UserPanelActions::copyPackage(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    // QSaveFile writes beside the target and renames only on commit.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // A failed read has to end the loop itself, since the end of the file may then never be
        // reached.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        if (out.write(chunk) != chunk.size()) {
            // A short write, on a full disk for example, marks the copy as cancelled. The commit
            // below then fails and the target keeps its old content.
            out.cancelWriting();
            break;
        }
    }
    // Tested before the commit, which would otherwise put a shortened copy in place.
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return in.errorString();
    }
    if (!out.commit())
        return out.errorString();
    return {};
}

QCoro::Task<void> UserPanelActions::exportProjects()
{
    QPointer<UserPanelScreen> panel = panel_;
    if (!panel)
        co_return;
    // The backup is written first and the place chosen after it, so giving up in the save dialog
    // costs only the copy.
    auto exporting = panelUnderBusyDialog(panel, QStringLiteral("Exporting projects..."), ProjectExportService::exportAllProjects());
    const std::optional<QString> written = co_await exporting;
    if (!written)
        co_return;
    QString target = PanelFileDialogs::saveFile(panel, QStringLiteral("Save Projects Backup"), QFileInfo(*written).fileName());
    if (target.isEmpty() || !panel)
        co_return;
    if (!target.toLower().endsWith(QLatin1String(".ntd")))
        target += QStringLiteral(".ntd");
    // Runs without a wait, so the panel tested above is still there for the notices below.
    const QString error = copyPackage(*written, target);
    if (!error.isEmpty()) {
        AppLogger::warn(QStringLiteral("UserPanel"), QStringLiteral("backup copy failed: %1").arg(error));
        Notice::showError(panel, QStringLiteral("The backup could not be saved there: %1").arg(error), 4000);
        co_return;
    }
    Notice::showSuccess(panel, QStringLiteral("Projects saved to ") + target, 3000);
}

// ---- sharing ----

void UserPanelActions::shareAppLink()
{
    if (!panel_)
        return;
    const QString name = ShareSheet::appName();
    ShareSheet::open(panel_, ShareSheet::appShareText(name, ShareSheet::appLink()), name);
}

// ---- start-up steps ----

std::optional<int> UserPanelActions::refererCountOf(const Json& reply)
{
    // Success has to be the boolean true; a status of 1 or "true" is a refusal here.
    const auto status = reply.find("status");
    if (status == reply.end() || !status->is_boolean() || !status->get<bool>())
        return std::nullopt;
    const auto count = reply.find("count");
    // {"status": true} alone gives 0, whereas a count of "3" as text gives none.
    if (count == reply.end() || count->is_null())
        return 0;
    if (!count->is_number_integer())
        return std::nullopt;
    return int(count->get<long long>());
}

QCoro::Task<void> UserPanelActions::loadRefererCount()
{
    QPointer<UserPanelScreen> panel = panel_;
    std::optional<int> count;
    // A failed request is logged and goes no further, so the menus keep the count they had.
    try {
        auto asking = AuthService::instance().getMyReferers();
        count = refererCountOf(co_await asking);
    } catch (const std::exception& e) {
        AppLogger::info(QStringLiteral("UserPanel"), QStringLiteral("referral count not loaded: %1").arg(QString::fromUtf8(e.what())));
    }
    if (count && panel && Navigator::isShown(panel))
        panel->setRefererCount(*count);
}

bool UserPanelActions::profileNeedsCompletion(const Json* user, bool brandEdition)
{
    if (!user || !user->is_object() || brandEdition || mustChangePasswordValue(*user))
        return false;
    // One blank field is enough: a profile complete except for a channel name of two spaces still
    // needs completion.
    for (const char* key : {"country", "profession", "post_platforms", "channel_name"})
        if (trimmedUserText(*user, key).isEmpty())
            return true;
    return false;
}

void UserPanelActions::checkLocaleSetup()
{
    if (!panel_ || !Navigator::isShown(panel_))
        return;
    const auto user = AuthService::instance().user();
    // Called without a test, unlike openProfileDialog, so a replaced set of hooks must fill this
    // one.
    const bool brand = UserPanelHooks::current().brandEdition();
    if (!profileNeedsCompletion(user.get(), brand))
        return;
    if (auto& open = UserPanelHooks::current().openProfileDialog)
        open(panel_);
}
