#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <memory>
#include <optional>

#include "app/screens/admin_agencies/agency_sheet_parts.h"
#include "app/widgets/bottom_sheet.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

// Links an agency to the user who referred it: searches users by name or e-mail on
// every change of at least two characters (only the newest search's reply counts),
// picks one, or clears the link.
class SetReferSheet : public BottomSheet {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    struct Result {
        std::optional<qint64> userId;
        bool clear = false;
    };

    SetReferSheet(QWidget* context, const QString& agencyName, const Json& referer, std::shared_ptr<std::optional<Result>> out);

    // The whole flow for one agency record: the sheet, then the link request with its
    // message. True when the backend confirmed a change (the directory then reloads).
    static QCoro::Task<bool> openFor(QWidget* context, Json agency, AgencySheetParts::Snack snack);
    // The avatar letter: the trimmed name's first character in upper case, or "?".
    static QString initial(const QString& name);

    QLineEdit* searchField() const { return search_; }
    const Json& results() const { return results_; }
    bool isSearching() const { return searching_; }
    // The line shown where results would be ("" while results or the spinner show).
    QString placeholderText() const;
    void pick(int row);
    void clearLink();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> search(QString text);
    void redrawResults();

    std::shared_ptr<std::optional<Result>> out_;
    Json results_ = Json::array();
    bool searching_ = false;
    int requests_ = 0;
    QLineEdit* search_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* placeholder_ = nullptr;
};
