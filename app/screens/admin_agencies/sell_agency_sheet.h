#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include "app/screens/admin_agencies/agency_sheet_parts.h"
#include "app/widgets/bottom_sheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

// Creates an agency login bound to one edition of the BRISQUEL kind, optionally a
// distributor. Closes with true once the backend confirmed the creation; a refusal keeps
// every field as typed so it can be corrected and sent again.
class SellAgencySheet : public BottomSheet {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    SellAgencySheet(QWidget* context, AgencySheetParts::Snack snack);
    // Shows the sheet; true after a confirmed creation.
    static QCoro::Task<bool> open(QWidget* context, AgencySheetParts::Snack snack);

    // The editions offered, the chosen key ("" for none) and the face shown
    // ("loading", "error", "none", "form").
    const Json& editions() const { return editions_; }
    QString chosenKey() const;
    QString face() const;
    void submit();

private:
    QCoro::Task<void> loadOptions();
    QCoro::Task<void> create();
    void buildForm(QWidget* page);
    void showEditions();

    AgencySheetParts::Snack snack_;
    Json editions_ = Json::array();
    bool submitting_ = false;
    QStackedWidget* faces_ = nullptr;
    QLabel* loadError_ = nullptr;
    QComboBox* app_ = nullptr;
    QLabel* appError_ = nullptr;
    AgencySheetParts::Field name_, email_, password_, phone_;
    QCheckBox* distributor_ = nullptr;
    QPushButton* create_ = nullptr;
};
