#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QSet>
#include <QWidget>

#include <vector>

#include "app/screens/admin_agencies/agency_sheet_parts.h"
#include "app/utils/latest_only.h"

class ListState;
class QLineEdit;
class QPushButton;
class CardColumn;
class QVBoxLayout;

// The administrator's directory of agency accounts (the panel's "Agency Users" tab):
// a server-side search on Enter, the agencies as cards with distributors folding their
// sub-agencies under them, and per card a menu of the agency's actions. The tab body is
// made when the tab is chosen and deleted when another is, so its state lives as long
// as the tab stays chosen.
class AdminAgenciesScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // One drawn card: a top-level agency with its count of sub-agencies and whether they
    // show, or a sub-agency drawn under its distributor.
    struct Row {
        Json agency;
        bool sub = false;
        int subCount = 0;
        bool open = false;
    };
    // The cards for `agencies` in the backend's order at both levels. `id` and
    // `parent_agency_id` are read by the same integer rule ("12" and 12 meet; a missing
    // id is -1). Only two levels are drawn: a sub-agency of a sub-agency gets no card.
    static std::vector<Row> groupedRows(const Json& agencies, const QString& query, const QSet<qint64>& expanded);
    static qint64 agencyId(const Json& agency);

    explicit AdminAgenciesScreen(QWidget* parent = nullptr);

    // Loads the list for the submitted query; completes when the load has ended.
    QCoro::Task<void> load();
    // The screen's short message, red for a failure; nothing once the screen has gone.
    void snack(const QString& text, bool error = false);

    bool isLoading() const { return loading_; }
    const Json& agencies() const { return agencies_; }
    const QSet<qint64>& expanded() const { return expanded_; }
    QString query() const { return query_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* sellButton() const { return sell_; }
    // Test and tool handles: the card of an agency id, the action menu of a record, the
    // expander of a distributor.
    QWidget* cardOf(qint64 id) const;
    QCoro::Task<void> openActions(Json agency);
    void toggleExpanded(qint64 id);
    QCoro::Task<void> openFrameLimit(Json agency);
    QCoro::Task<void> openSetRefer(Json agency);
    void openReporters(const Json& agency);
    QCoro::Task<void> openAgencyLogo(Json agency);
    QCoro::Task<void> openEdit(Json agency);
    QCoro::Task<void> openSellSheet();

private:
    void submitSearch();
    void redraw();
    QWidget* agencyCard(const Row& row);
    void runAction(const QString& entry, const Json& agency);
    void setFrameLimitInPlace(qint64 id, int limit);
    // A sheet may answer after the tab has gone: it speaks through the tab only while the
    // tab is still there.
    AgencySheetParts::Snack snackWhileHere();
    // Reloads the list once a sheet says it changed something, if the tab is still there.
    QCoro::Task<void> reloadAfter(QCoro::Task<bool> sheet);

    Json agencies_ = Json::array();
    bool loading_ = true;
    QString query_;
    QSet<qint64> expanded_;
    LatestOnly loads_;
    QLineEdit* search_ = nullptr;
    ListState* state_ = nullptr;
    CardColumn* scroll_ = nullptr;
    QPushButton* sell_ = nullptr;
};
