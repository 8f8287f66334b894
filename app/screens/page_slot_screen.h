#pragma once

#include <QWidget>

// A page of the account menu whose own content lives elsewhere and is not here yet: its
// title bar with the back arrow (unless embedded in another screen) and one plain
// sentence that says what the page is for.
class PageSlotScreen : public QWidget {
    Q_OBJECT
public:
    PageSlotScreen(const QString& title, const QString& objectName, const QString& purpose, bool withTitleBar = true,
                   QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString purpose() const { return purpose_; }

private:
    QString title_;
    QString purpose_;
};
