#pragma once

#include <QAbstractButton>

#include "app/widgets/desk/zq_icon.h"

// A 26 px action cell of an action grid: icon and label centred. Active: accent icon,
// label and border on a faint accent fill. Disabled (no one to call): 40 %, no clicks.
class ZqActionTile : public QAbstractButton {
    Q_OBJECT
public:
    ZqActionTile(const ZqIcon& icon, const QString& label, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    qreal paintOpacity() const { return isEnabled() ? 1.0 : 0.4; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZqIcon icon_;
    bool active_ = false;
};
