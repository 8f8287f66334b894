#pragma once

#include <QWidget>

class QFrame;

// Wraps one child (the root view's navigator): while the session service says that the
// signed-in user's agency is blocked, a non-dismissible dark barrier with a centred
// notice and "Logout" covers the child; "Logout" signs out and opens "/login" with
// every other route removed. Client-side only: the backend enforces the block.
class AgencyBlockedGate : public QWidget {
    Q_OBJECT
public:
    explicit AgencyBlockedGate(QWidget* child, QWidget* parent = nullptr);

    bool isBlocking() const;
    QWidget* child() const { return child_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update(bool blocked);
    void logout();

    QWidget* child_;
    QFrame* barrier_;
};
