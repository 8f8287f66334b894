#pragma once

#include "app/screens/admin_releases/release_dialog.h"
#include "app/utils/cancel_token.h"
#include "app/utils/latest_only.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class EditionChips;
class ListState;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Spinner;

// The desktop installers each edition is offered: the list by edition, deletion, and
// the publish of a new release by download address or by an installer sent straight
// to cloud storage through a one-time address (streamed from disk, its SHA-256 sent
// with the entry so the app's update check can verify it). A publish shows its
// progress and can be cancelled; leaving the screen cancels it too.
class AdminReleasesScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // Runs with the open dialog (a test fills it in place of the user).
    using DialogHook = std::function<void(ReleaseDialog*)>;
    static void setDialogHookForTesting(DialogHook hook);

    explicit AdminReleasesScreen(QWidget* parent = nullptr);
    ~AdminReleasesScreen() override;

    QCoro::Task<void> loadAll();
    QCoro::Task<void> loadReleases();
    QCoro::Task<void> uploadRelease();
    QCoro::Task<void> publish(ReleaseDraft draft);
    QCoro::Task<void> deleteRelease(Json release);
    void cancelUpload();
    QString nextVersionFor(const QString& platform, const QString& editionKey) const;

    EditionChips* chips() const { return chips_; }
    ListState* listState() const { return state_; }
    bool loading() const { return loading_; }
    bool uploading() const { return uploading_; }
    QString statusText() const { return status_; }
    QPushButton* uploadButton() const { return uploadButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    const std::vector<Json>& releases() const { return releases_; }
    QString rememberedUrl() const { return rememberedUrl_; }
    QWidget* cardList() const { return cards_; }

private:
    void render();
    void renderHeader();
    void setStatus(const QString& text);
    QWidget* releaseCard(const Json& release, QWidget* parent);
    void snack(const QString& text, bool error);
    QCoro::Task<std::optional<QString>> sendToCloud(const ReleaseDraft& draft, QString* cloudKey);

    LatestOnly latest_;
    std::vector<Json> releases_;
    bool loading_ = true;
    bool uploading_ = false;
    bool publishFailed_ = false;
    QString status_;
    QString rememberedUrl_;
    std::shared_ptr<CancelToken> cancel_;
    EditionChips* chips_ = nullptr;
    ListState* state_ = nullptr;
    QWidget* cards_ = nullptr;
    QPushButton* uploadButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    Spinner* ring_ = nullptr;
};
