#pragma once

#include <QLabel>

// Places `notice` (a child of a window) centred near the window's bottom edge, at most
// 560 wide.
void placeNoticeAtBottom(QWidget* notice);

// A short notice at the bottom of a window (the snack bar of the screens): shown for
// a few seconds, then gone. Several notices on one window replace each other.
class Notice : public QLabel {
    Q_OBJECT
public:
    // Shows `text` over the window of `host` for `ms` milliseconds; returns the notice.
    static Notice* show(QWidget* host, const QString& text, int ms = 4000);
    // The same on a red background, for a failure.
    static Notice* showError(QWidget* host, const QString& text, int ms = 4000);
    // The same on a green background, for a confirmed success.
    static Notice* showSuccess(QWidget* host, const QString& text, int ms = 4000);
    // The same on the theme's primary colour, for a success on screens whose snacks
    // take the theme's colours (primary for success, error for failure).
    static Notice* showPrimary(QWidget* host, const QString& text, int ms = 4000);
    bool isSuccess() const { return success_; }
    using QLabel::show;
    bool isError() const { return error_; }
    // The notice currently shown over the window of `host`, or null.
    static Notice* current(QWidget* host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Notice(QWidget* window);
    void place();
    bool error_ = false;
    bool success_ = false;
};
