#pragma once

#include <QAbstractButton>
#include <QIcon>

#include <functional>

// A tappable box showing the current choice of a picker sheet: icon, small label over the
// value (or the dimmed placeholder), a drop-down arrow; a red 1.5 px border in error.
class PickerField : public QAbstractButton {
    Q_OBJECT
public:
    PickerField(const QString& label, const QIcon& icon, const QString& placeholder, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const { return value_; }
    bool hasValue() const { return !value_.isEmpty(); }
    QString placeholder() const { return placeholder_; }
    void setError(bool error);
    bool hasError() const { return error_; }
    // With no action the field does not respond.
    void setTapAction(std::function<void()> action);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    QString placeholder_;
    QString value_;
    bool error_ = false;
    std::function<void()> action_;
};
