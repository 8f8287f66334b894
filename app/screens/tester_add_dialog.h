#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QPointer>

#include <vector>

class AdminTestersScreen;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

// Finds the account to give test access: a search by name, email, phone or user
// number; a tap on a found account asks and adds it, and a taken account closes the
// dialog with true.
class TesterAddDialog : public QDialog {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    TesterAddDialog(AdminTestersScreen* screen);

    QCoro::Task<void> runSearch();
    QCoro::Task<void> pick(int index);

    QLineEdit* searchField() const { return field_; }
    const std::vector<Json>& found() const { return found_; }
    bool searching() const { return searching_; }
    QString messageText() const;
    QWidget* resultsContent() const;

private:
    void render();

    QPointer<AdminTestersScreen> screen_;
    std::vector<Json> found_;
    bool searching_ = false;
    bool searched_ = false;
    QLineEdit* field_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* results_ = nullptr;
    QVBoxLayout* resultRows_ = nullptr;
};
