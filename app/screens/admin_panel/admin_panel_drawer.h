#pragma once

#include <QWidget>

class AdminPanelNav;

// The narrow window's drawer: a dimmed backdrop over the panel with the tab list's card
// at the left. A tap beside the card or Escape closes it.
class AdminPanelDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 304;
    explicit AdminPanelDrawer(QWidget* panel);

    AdminPanelNav* nav() const { return nav_; }
    void open();
    bool isOpen() const { return isVisible(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(class QMouseEvent* event) override;
    void keyPressEvent(class QKeyEvent* event) override;
    void paintEvent(class QPaintEvent* event) override;

private:
    void place();
    AdminPanelNav* nav_;
};
