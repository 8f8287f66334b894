#pragma once

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class UserManagementPage;
class QWidget;
struct UsersFilter;

// The users spreadsheet export: the backend's workbook saved unchanged where the user
// chooses, or in the application's files folder (under a free name) when no place is
// chosen, then the sticky "Saved: <name>" notice with "Show". Files are written through
// QSaveFile: a failed write never leaves a torn workbook under the final name.
class UsersExport {
public:
    // The save dialog: the chosen path, or none when it was cancelled.
    using SaveDialog = std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& suggested)>;

    static QCoro::Task<void> run(UserManagementPage* page, QString search, UsersFilter request);
    // Writes `bytes` to `path` whole, or throws the failure.
    static void writeWhole(const QString& path, const QByteArray& bytes);
    static void revealInFileManager(const QString& path);

    static void setSaveDialogForTesting(SaveDialog dialog);
    // Tests: the session bus that the file manager is looked for on.
    static void setBusAddressForTesting(const QString& address);
};
