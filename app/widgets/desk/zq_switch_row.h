#pragma once

#include <QWidget>

#include "app/widgets/desk/zq_icon.h"

class ZqSwitch;

// A row of icon, label and switch, at least 26 px high, tappable as a whole: a tap asks
// for the opposite value through toggled(). Disabled (no one to call), the row and its
// switch ignore taps and the switch is drawn at 40 %.
class ZqSwitchRow : public QWidget {
    Q_OBJECT
public:
    ZqSwitchRow(const QString& label, bool value, QWidget* parent = nullptr);

    void setValue(bool value);
    bool value() const { return value_; }
    void setIcon(const ZqIcon& icon);
    const ZqIcon& icon() const { return icon_; }
    ZqSwitch* switchView() const { return switch_; }

    QSize sizeHint() const override;

signals:
    void toggled(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString label_;
    bool value_;
    ZqIcon icon_;
    ZqSwitch* switch_;
};
