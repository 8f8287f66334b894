#pragma once
// One small tool of the rail (34 × 36): the icon over its label shrunk to one line, in
// the faint colour when disabled, the accent when active, green when green; a check
// badge over the top right corner with `tick`. A disabled tile takes no tap, right
// click or drag. With a drag text it can be dragged onto the stage: the tile shows at
// 40 % while its picture (85 %) travels, held where it was grabbed. The tip shows
// after 350 ms.

#include "app/widgets/desk/zq_icon.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>

class RailToolTile : public QWidget {
public:
    static constexpr int kW = 34;
    static constexpr int kH = 36;
    static constexpr int kTipMs = 350;
    // The drag data's type: only this program's widgets make it.
    static constexpr const char* kDragMime = "application/x-live-desk-tool";

    struct Look {
        bool enabled = true;
        bool active = false;
        bool green = false;
        bool tick = false;
    };

    RailToolTile(ZqIcon::Glyph icon, const QString& label, const QString& tip, Look look, QWidget* parent);

    QString label() const { return label_; }
    QString tip() const { return tip_; }
    const Look& look() const { return look_; }
    bool dragging() const { return dragging_; }
    // Drawn colour of icon and label (for the tests of the look rules).
    QColor inkColour() const;

    std::function<void()> onTap;
    std::function<void(const QPoint& global)> onSecondary;
    // "src:" + key; empty: not draggable.
    QString dragText;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void startDrag(const QPoint& grab);

    ZqIcon icon_;
    QString label_;
    QString tip_;
    Look look_;
    QTimer tipTimer_;
    QPoint pressAt_;
    bool pressed_ = false;
    bool dragging_ = false;
};
