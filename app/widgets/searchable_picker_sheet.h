#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>
#include <vector>

#include "app/widgets/bottom_sheet.h"

class QLabel;
class QLineEdit;
class QListWidget;
struct CountryEntry;
struct IndianState;
struct LanguageEntry;

// One row of a picker: what the search looks in (lower-cased) and what the row shows.
struct PickerRow {
    QString searchKey;
    QString label;
};
PickerRow pickerRowOf(const CountryEntry& country);
PickerRow pickerRowOf(const IndianState& state);
PickerRow pickerRowOf(const LanguageEntry& language);
PickerRow pickerRowOf(const QString& text);

// A bottom sheet with a title, a search field and the rows whose search key contains the
// trimmed, lower-cased query, in the given order ("No matches" when none does).
class SearchablePickerSheet : public BottomSheet {
    Q_OBJECT
public:
    SearchablePickerSheet(QWidget* context, const QString& title, std::vector<PickerRow> rows);

    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }
    QLabel* noMatches() const { return empty_; }
    // Indexes (into the given rows) of the rows shown now.
    std::vector<int> shownRows() const;

    // Opens the sheet and completes with the index of the chosen row, or nothing.
    static QCoro::Task<std::optional<int>> pick(QWidget* context, QString title, std::vector<PickerRow> rows);

    template <typename Row>
    static std::vector<PickerRow> rowsOf(const Row* begin, const Row* end)
    {
        std::vector<PickerRow> out;
        for (const Row* r = begin; r != end; ++r)
            out.push_back(pickerRowOf(*r));
        return out;
    }

private:
    void filter();

    std::vector<PickerRow> rows_;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
};
