#pragma once

#include "app/utils/latest_only.h"
#include "app/widgets/confirm_dialog.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <vector>

class BusyLayer;
class ListState;
class QLabel;
class QPushButton;
class QScrollArea;

// The accounts whose users asked for their deletion: how long each has cooled off, and
// restoring or finally deleting them, one at a time or every eligible one at once.
class AdminDeletionRequestsScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    explicit AdminDeletionRequestsScreen(QWidget* parent = nullptr);

    // Only the JSON true counts; day counts lose their fractions.
    static bool isEligible(const Json& request);
    static int days(const Json& request, const char* key);
    QString countText() const;

    QCoro::Task<void> load();
    QCoro::Task<void> restore(Json request);
    QCoro::Task<void> finalize(Json request);
    QCoro::Task<void> finalizeAll();

    const std::vector<Json>& requests() const { return requests_; }
    int cooloffDays() const { return cooloffDays_; }
    bool busy() const { return busy_; }
    bool loading() const { return loading_; }
    ListState* listState() const { return state_; }
    BusyLayer* busyLayer() const { return busyLayer_; }
    QPushButton* finalizeAllButton() const { return finalizeAll_; }
    QString infoText() const;
    QWidget* listContent() const;

private:
    void render();
    QWidget* requestCard(const Json& request, QWidget* parent);
    QCoro::Task<void> act(QString path, Json body, QString title, QString text, QString confirmLabel,
                          ConfirmDialog::Tone tone);
    void snack(const QString& text, bool success);
    int eligibleCount() const;

    LatestOnly latest_;
    bool loading_ = true;
    bool loaded_ = false;
    bool busy_ = false;
    int cooloffDays_ = 7;
    std::vector<Json> requests_;
    QLabel* count_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* finalizeAll_ = nullptr;
    QLabel* info_ = nullptr;
    ListState* state_ = nullptr;
    QScrollArea* list_ = nullptr;
    BusyLayer* busyLayer_ = nullptr;
};
