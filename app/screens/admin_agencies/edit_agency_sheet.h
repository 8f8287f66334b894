#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include "app/screens/admin_agencies/agency_sheet_parts.h"
#include "app/widgets/bottom_sheet.h"

class QCheckBox;
class QPushButton;

// Changes an agency's name, phone and distributor right; all three are always sent.
// Closes with true once the backend confirmed the save.
class EditAgencySheet : public BottomSheet {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    EditAgencySheet(QWidget* context, Json agency, AgencySheetParts::Snack snack);
    static QCoro::Task<bool> open(QWidget* context, Json agency, AgencySheetParts::Snack snack);
    void submit();

private:
    QCoro::Task<void> save();

    Json agency_;
    AgencySheetParts::Snack snack_;
    bool saving_ = false;
    AgencySheetParts::Field name_, phone_;
    QCheckBox* distributor_ = nullptr;
    QPushButton* save_ = nullptr;
};
