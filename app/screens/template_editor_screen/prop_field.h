#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

// A property input of the template editor's side panel that hands its text to its owner
// only when editing ends: on Enter and again on the focus loss that follows (owners
// accept the same text twice), and on any other focus loss. While it has focus an
// owner's refresh leaves the typed text alone.
class PropField : public QWidget {
    Q_OBJECT
public:
    using Commit = std::function<void(const QString&)>;

    PropField(const QString& label, const QString& value, Commit commit, bool isText, double fontSize = 12,
              QWidget* parent = nullptr);

    // The owner's current value: taken unless the input has focus, and only when it
    // differs from the value given before.
    void setValue(const QString& value);
    QLineEdit* input() const { return input_; }
    QString label() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(bool hasFocus);

    QLabel* label_;
    QLineEdit* input_;
    Commit commit_;
    QString value_;
    bool hadFocus_ = false;
};
