#pragma once

#include "app/screens/admin_releases/mobile_version_dialog.h"
#include "app/utils/latest_only.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <functional>
#include <vector>

class EditionChips;
class ListState;
class QPushButton;
class Spinner;

// Which mobile app version is current for each edition and whether users must update:
// the list by edition, deletion, and the publish of a new entry (no file; the store
// link belongs to the edition and is sent empty).
class AdminMobileVersionsScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using DialogHook = std::function<void(MobileVersionDialog*)>;
    static void setDialogHookForTesting(DialogHook hook);

    explicit AdminMobileVersionsScreen(QWidget* parent = nullptr);

    QCoro::Task<void> loadAll();
    QCoro::Task<void> load();
    QCoro::Task<void> openEditor();
    QCoro::Task<void> publish(MobileVersionDraft draft);
    QCoro::Task<void> deleteEntry(Json entry);
    QString nextVersionFor(const QString& platform, const QString& editionKey) const;

    EditionChips* chips() const { return chips_; }
    ListState* listState() const { return state_; }
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    const std::vector<Json>& versions() const { return versions_; }
    QWidget* cardList() const { return cards_; }

private:
    void render();
    void renderHeader();
    QWidget* entryCard(const Json& entry, QWidget* parent);

    LatestOnly latest_;
    std::vector<Json> versions_;
    bool loading_ = true;
    bool saving_ = false;
    EditionChips* chips_ = nullptr;
    ListState* state_ = nullptr;
    QWidget* cards_ = nullptr;
    QPushButton* publishButton_ = nullptr;
    Spinner* ring_ = nullptr;
};
