#pragma once
// One box of the box menu's "Select" list, 32 px high: a tick (the selected box) or an
// outlined square, "Source N" in semi-bold, a small lock when the box is locked, and the
// source's label in the muted tone at the right. Releasing a click on it triggers its
// action and closes the menu, as a plain entry does; the keys reach it through the menu.

#include "app/screens/live_studio/canvas/pc_box_menu.h"

#include <QWidget>

class QAction;

class PcBoxMenuRow : public QWidget {
public:
    PcBoxMenuRow(QAction* action, const PcBoxMenuEntry& entry, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    static constexpr int kHeight = 32;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QAction* action_;
    PcBoxMenuEntry entry_;
    bool hovered_ = false;
};
