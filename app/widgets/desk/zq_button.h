#pragma once

#include <QAbstractButton>

#include "app/widgets/desk/zq_icon.h"

// The kit's button: 28 px high (24 when small), radius 5, icon 14 px and label 11.5 px
// semi-bold on one line. Primary: red fill, white label (it wins over danger); danger:
// red text and border on the panel; otherwise text on the panel with the kit's border.
// Disabled (no one to call) it keeps its colours at 45 % and ignores clicks.
class ZqButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ZqButton(const QString& label, QWidget* parent = nullptr);

    void setIcon(const ZqIcon& icon);
    void setPrimary(bool primary);
    void setDanger(bool danger);
    void setSmall(bool small);

    bool isPrimary() const { return primary_; }
    const ZqIcon& zqIcon() const { return icon_; }
    qreal paintOpacity() const { return isEnabled() ? 1.0 : 0.45; }
    // Fill, label and border as drawn now.
    QColor fillColor() const;
    QColor labelColor() const;
    QColor borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZqIcon icon_;
    bool primary_ = false;
    bool danger_ = false;
    bool small_ = false;
};
