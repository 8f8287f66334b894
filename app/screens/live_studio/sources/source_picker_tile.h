#pragma once
// One tile of the "Add source" dialog: the icon over a one-line label and an optional
// muted hint. A tile the dialog dims stays an enabled widget (a disabled one would get
// no right click and no tooltip): it only ignores taps. Its tooltip, after 500 ms, is
// the label or "label · hint".

#include "app/widgets/desk/zq_icon.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class SourcePickerTile : public QWidget {
public:
    static constexpr int kW = 82;
    static constexpr int kH = 56;
    static constexpr int kTipMs = 500;

    SourcePickerTile(const QString& label, const QString& hint, ZqIcon::Glyph icon, bool dimmed, QWidget* parent);

    bool dimmed() const { return dimmed_; }
    QString label() const { return label_; }
    QString hint() const { return hint_; }
    QString tipText() const;

    std::function<void()> onTap;
    // A right click, with the pointer's global position.
    std::function<void(const QPoint&)> onSecondary;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString label_;
    QString hint_;
    ZqIcon icon_;
    bool dimmed_;
    QTimer tip_;
};
