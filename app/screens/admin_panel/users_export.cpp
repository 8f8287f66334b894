/*
 * Runs the users export as one coroutine: fetch the workbook, settle on a path, write the bytes,
 * report the outcome on the page. The page can be destroyed at either wait, so run() holds it
 * through a QPointer and tests that after each one. Two function-local statics hold the save
 * dialog and the bus address that tests install; they are shared by the whole process and stay
 * until set again.
 */
#include "app/screens/admin_panel/users_export.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>

#include "app/screens/admin_panel/user_list_rules.h"
#include "app/screens/admin_panel/user_management_page.h"
#include "app/services/admin_reply.h"
#include "app/services/bytes_result.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_forms.h"
#include "app/services/network_failure.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/action_notice.h"
#include "app/widgets/notice.h"
#include "platform/url_launcher.h"

namespace {
// While the function held here is null, run() opens the real dialog.
UsersExport::SaveDialog& exportSaveSeam()
{
    static UsersExport::SaveDialog seam;
    return seam;
}

QString& exportBusAddress()
{
    static QString address;
    return address;
}

// The real save dialog, awaited without a nested event loop.
QCoro::Task<std::optional<QString>> exportAskPath(QWidget* parent, QString suggested)
{
    // The dialog is a child of the page and dies with it, so it is tracked by a QPointer across
    // the wait.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QStringLiteral("Save users export"));
    dialog->setObjectName(QStringLiteral("usersSaveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("Workbook (*.xlsx)"));
    dialog->setDefaultSuffix(QStringLiteral("xlsx"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->selectFile(suggested);
    dialog->setModal(true);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    std::optional<QString> chosen;
    if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().constFirst();
    dialog->deleteLater();
    co_return chosen;
}
} // namespace

void UsersExport::setSaveDialogForTesting(SaveDialog dialog)
{
    exportSaveSeam() = std::move(dialog);
}

void UsersExport::setBusAddressForTesting(const QString& address)
{
    exportBusAddress() = address;
}

void UsersExport::writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // fromErrno must not be handed 0: when Qt left no errno, EIO stands in for it.
        const int error = file.error() == QFileDevice::PermissionsError ? EACCES : (errno ? errno : EIO);
        throw NetworkFailure::fromErrno(error, QStringLiteral("write"), path);
    }
    // A short write counts as a failure and skips commit(), the step that puts the temporary file
    // under the final name.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        // Read before cancelWriting(), whose own file calls could change errno.
        const int error = errno ? errno : EIO;
        file.cancelWriting();
        throw NetworkFailure::fromErrno(error, QStringLiteral("write"), path);
    }
}

void UsersExport::revealInFileManager(const QString& path)
{
    platform::revealInFileManager(path, exportBusAddress());
}

// `search` and `request` are taken by value, so they live in the coroutine frame and outlast the
// waits.
QCoro::Task<void> UsersExport::run(UserManagementPage* page, QString search, UsersFilter request)
{
    QPointer<UserManagementPage> self = page;
    auto fetching = AuthService::instance().downloadUsersExcel(search, request);
    const BytesResult result = co_await fetching;
    // A panel closed during the download saves nothing.
    if (!self)
        co_return;
    if (!result.bytes) {
        // A missing and an empty error text both read "unknown".
        Notice::show(self, QStringLiteral("Export failed: ") + (result.error && !result.error->isEmpty() ? *result.error : QStringLiteral("unknown")));
        co_return;
    }
    const QString name = UserListRules::exportFileName(QDateTime::currentDateTime());
    std::optional<QString> chosen;
    // The installed dialog answers at once, without suspending.
    if (exportSaveSeam()) {
        chosen = exportSaveSeam()(self, QStringLiteral("Save users export"), name);
    } else {
        auto asking = exportAskPath(self, QDir(AppDirs::files()).filePath(name));
        chosen = co_await asking;
    }
    if (!self)
        co_return;
    // A chosen name was confirmed by the dialog's overwrite question; the fallback
    // folder never replaces an earlier export.
    const QString path = chosen && !chosen->isEmpty() ? *chosen : UserListRules::freePath(AppDirs::files(), name);
    try {
        writeWhole(path, *result.bytes);
    } catch (...) {
        Notice::showError(self, AdminReply::failureText(std::current_exception()));
        co_return;
    }
    if (Notice* old = Notice::current(self))
        old->close();
    const QString shown = path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    // The action captures a copy of the path, since it can be clicked long after this coroutine
    // has ended.
    ActionNotice::show(self, QStringLiteral("Saved: ") + shown, QStringLiteral("Show"),
                       [path] { UsersExport::revealInFileManager(path); });
}
