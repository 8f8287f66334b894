#pragma once

#include <QWidget>

#include <optional>

class QVariantAnimation;

// The kit's on/off switch, 28 x 16. A click asks for the opposite value through
// toggled(); the switch keeps showing its value until the owner calls setValue. A
// disabled switch (no one to call) is drawn at 40 % and ignores clicks.
class ZqSwitch : public QWidget {
    Q_OBJECT
public:
    explicit ZqSwitch(bool value = false, QWidget* parent = nullptr);

    bool value() const { return value_; }
    // Moves the knob to its new end in 150 ms.
    void setValue(bool value);
    qreal paintOpacity() const { return isEnabled() ? 1.0 : 0.4; }
    // The off-state track: the kit's control colour on a light panel (relative
    // luminance 0.3 or more), a fixed slate on a dark one.
    static quint32 offTrack(quint32 panelArgb, quint32 controlArgb);
    // A screen with a fixed mark colour draws the on track in it instead of the accent.
    void setOnColor(std::optional<quint32> argb);
    std::optional<quint32> onColor() const { return onColor_; }

    QSize sizeHint() const override { return {28, 16}; }

signals:
    void toggled(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool value_;
    qreal knob_;
    std::optional<quint32> onColor_;
    QVariantAnimation* slide_;
};
