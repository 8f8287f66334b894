#pragma once

#include <QString>

#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// The labelled text fields of a creation sheet, each with its error line under it and
// an optional note, added to the sheet's form column in order.
class SheetFormFields {
public:
    SheetFormFields(QWidget* page, QVBoxLayout* column) : page_(page), column_(column) {}

    QLineEdit* add(const QString& label, const QString& help, const QString& name);
    // The error shown under `field` ("" when none).
    QString errorOf(const QLineEdit* field) const;
    // Shows each field's message (an empty one hides its line); true when all are empty.
    bool show(const std::vector<std::pair<QLineEdit*, QString>>& checks);

private:
    QWidget* page_;
    QVBoxLayout* column_;
    std::vector<std::pair<QLineEdit*, QLabel*>> errors_;
};
