#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
struct IndianState;

// A form field for one Indian state: an outlined box with its label, the state's name or
// "Select state", an optional error line and a light orange fill when highlighted.
// Tapping it opens StateSearchSheet; a chosen state goes to the field's action (the
// caller stores it and sets it back with setState).
class StatePickerField : public QWidget {
    Q_OBJECT
public:
    StatePickerField(const QString& label, std::function<void(const IndianState*)> onChanged, QWidget* parent = nullptr);

    void setState(const IndianState* state);
    const IndianState* state() const { return state_; }
    void setHighlighted(bool highlighted);
    void setErrorText(const QString& error);
    QAbstractButton* box() const { return box_; }
    QLabel* errorLabel() const { return error_; }

private:
    void open();

    const IndianState* state_ = nullptr;
    std::function<void(const IndianState*)> onChanged_;
    QAbstractButton* box_ = nullptr;
    QLabel* error_ = nullptr;
};
