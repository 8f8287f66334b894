#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;

// A notice at the bottom of a window with one action and a close button. It stays
// until the user closes it, presses the action (which closes it too) or leaves the page
// that showed it. A newer one over the same window replaces it.
class ActionNotice : public QFrame {
    Q_OBJECT
public:
    static ActionNotice* show(QWidget* host, const QString& text, const QString& actionLabel,
                              std::function<void()> action);
    // The action notice currently over the window of `host`, or null.
    static ActionNotice* current(QWidget* host);

    QString text() const;
    QPushButton* actionButton() const { return action_; }
    QPushButton* closeButton() const { return close_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ActionNotice(QWidget* window);
    void place();

    QLabel* label_ = nullptr;
    QPushButton* action_ = nullptr;
    QPushButton* close_ = nullptr;
    QPointer<QWidget> host_;
};
