#pragma once

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;

// Opens "Select Language" over `context`; the chosen subset key, or nothing when the
// dialog is closed another way (close button, Esc, a click outside).
QCoro::Task<std::optional<QString>> showSubsetPicker(QWidget* context);

// The language dialog: a search field over the subsets, each row showing its label
// and a sample sentence in its own script; "No matches" when nothing fits.
class SubsetPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit SubsetPickerDialog(QWidget* parent = nullptr);

    std::optional<QString> chosenKey() const { return chosen_; }
    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }
    QLabel* noMatches() const { return noMatches_; }
    // Keys of the rows shown, in order.
    QStringList shownKeys() const;

private:
    void refill();

    std::optional<QString> chosen_;
    QLineEdit* search_;
    QListWidget* list_;
    QLabel* noMatches_;
};
