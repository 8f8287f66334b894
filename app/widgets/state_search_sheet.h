#pragma once

#include <qcoro/qcorofwd.h>

#include <vector>

#include "app/widgets/bottom_sheet.h"

class QLabel;
class QLineEdit;
class QListWidget;
struct IndianState;

// The sheet of StatePickerField: "Select State" over the states in alphabetical order,
// searched by name only.
class StateSearchSheet : public BottomSheet {
    Q_OBJECT
public:
    explicit StateSearchSheet(QWidget* context);

    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }
    QLabel* noMatches() const { return empty_; }
    std::vector<const IndianState*> filtered() const;

    // Opens the sheet; the chosen state, or null when it was closed without one.
    static QCoro::Task<const IndianState*> pick(QWidget* context);

private:
    void refill();

    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
};
