#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QStringList>

class UserPanelScreen;

// The actions of the account menu and the panel's start-up steps. Each asynchronous one
// checks that the panel is still shown before it touches it again.
class UserPanelActions {
public:
    explicit UserPanelActions(UserPanelScreen* panel);

    QCoro::Task<void> logout();
    void switchToAdminPanel();
    QCoro::Task<void> importProject();
    QCoro::Task<void> exportProjects();
    void shareAppLink();
    QCoro::Task<void> loadRefererCount();
    void checkLocaleSetup();

    // Whether the profile check opens the profile-completion dialog for this user map.
    static bool profileNeedsCompletion(const nlohmann::ordered_json* user, bool brandEdition);
    // The referral count of a "referral/my_referers" reply; none when the reply leaves
    // the count as it was (a refusal, a count that is not a whole number).
    static std::optional<int> refererCountOf(const nlohmann::ordered_json& reply);
    // True for ".ntd", ".tke" and ".twk" in any case.
    static bool isPackagePath(const QString& path);
    // Copies the package to `target` through a temporary file in the target's folder,
    // renamed on success: a failed copy leaves nothing and an older file as it was.
    // Answers the failure's text, empty on success.
    static QString copyPackage(const QString& source, const QString& target);
    // "Imported 1 project successfully", "Imported 2 projects successfully"; when the
    // import left out paths that led outside the package, a second line says so and
    // names their files.
    static QString importedMessage(int count, const QStringList& droppedPaths = {});

private:
    void startGuarded(QCoro::Task<void>&& task);
    QPointer<UserPanelScreen> panel_;
};
