#pragma once

#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// What the directory's sheets share: the heading, section labels, labelled fields with
// their check message under them, the distributor switch and the save button with its
// busy face. Messages go through the directory's short message.
namespace AgencySheetParts {

using Snack = std::function<void(const QString& text, bool error)>;

struct Field {
    QLineEdit* input = nullptr;
    QLabel* error = nullptr;
    // Shows `message` under the field, or hides the line when it is empty; answers
    // whether the field passed.
    bool check(const QString& message) const;
};

QWidget* heading(const QString& icon, const QString& title, QWidget* parent);
QLabel* sectionLabel(const QString& text, QWidget* parent);
Field field(const QString& label, const QString& objectName, QVBoxLayout* column, QWidget* parent);
// The switch with its subtitle, which follows the switch.
QCheckBox* distributorSwitch(const QString& offText, const QString& onText, QVBoxLayout* column, QWidget* parent);
QPushButton* submitButton(const QString& text, const QString& objectName, QWidget* parent);
void setBusy(QPushButton* button, bool busy, const QString& idleText, const QString& busyText);

} // namespace AgencySheetParts
