#pragma once

#include <QWidget>

#include "app/widgets/desk/zq_choice_item.h"

class QVariantAnimation;

// A strip of equal segments (22 px high) of which the one whose value equals value() is
// selected; the selection slides over in 120 ms. A click on any segment, the selected
// one too, reports its value through tapped(); nothing changes until the owner calls
// setValue. Disabled (no one to call) it ignores clicks and is not dimmed.
class ZqSegmented : public QWidget {
    Q_OBJECT
public:
    ZqSegmented(const ZqChoiceItems& items, const QVariant& value, QWidget* parent = nullptr);

    void setValue(const QVariant& value);
    QVariant value() const { return value_; }
    // The selected segment, or -1 when the value matches none.
    int selectedIndex() const;
    int segmentCount() const { return int(items_.size()); }
    // Where segment `index` (0 .. segmentCount() - 1) is drawn.
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ZqChoiceItems items_;
    QVariant value_;
    qreal shownAt_;
    QVariantAnimation* slide_;
};
