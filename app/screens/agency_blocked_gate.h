#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <vector>

class QDialog;
class QPushButton;

// Wraps one child (the root view's navigator): while the session service says that the
// signed-in user's agency is blocked, a non-dismissible dark barrier with a centred
// notice and "Logout" covers the child; "Logout" signs out and opens "/login" with
// every other route removed. Client-side only: the backend enforces the block.
//
// Dialogs are windows of their own above the barrier, so while the gate blocks it hides
// every open dialog and every one opened later, and remembers them: they come back when
// the block lifts, and "Logout" rejects them (an awaiting caller resumes; nothing is
// deleted here) before it signs out.
class AgencyBlockedGate : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNoticeWidth = 380;
    explicit AgencyBlockedGate(QWidget* child, QWidget* parent = nullptr);

    ~AgencyBlockedGate() override;

    bool isBlocking() const;
    QWidget* child() const { return child_; }
    // The barrier over the window while blocking, and its one control.
    QWidget* barrier() const { return barrier_; }
    QPushButton* logoutButton() const { return logout_; }
    // The dialogs the gate holds hidden while it blocks.
    std::vector<QDialog*> heldDialogs() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The notice's colours: the theme's own, again whenever the theme changes.
    void restyle();
    void update(bool blocked);
    void logout();
    void holdOpenDialogs();
    void hold(QDialog* dialog);
    static void enableHeld(QDialog* dialog);
    void releaseDialogs();
    void rejectHeldDialogs();
    void closeOpenSheets();
    void dismissHeld();

    QWidget* child_;
    QPointer<QFrame> barrier_;
    QFrame* card_ = nullptr;
    QWidget* title_ = nullptr;
    QWidget* text_ = nullptr;
    QPushButton* logout_ = nullptr;
    std::vector<QPointer<QDialog>> held_;
    bool watchingDialogs_ = false;
    bool blocking_ = false;
};
