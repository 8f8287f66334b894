#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>

// A button of the standard live dialogs: at least 72 x 42, radius 11, a 13 px heavy
// label on one line. Primary: filled and bordered in its colour (the kit's red unless
// given) with a white label; quiet: the raised panel colour with the kit's border.
// Without a tap callback it is drawn at 45 % and ignores clicks.
class LiveDialogButton : public QAbstractButton {
    Q_OBJECT
public:
    LiveDialogButton(const QString& label, std::function<void()> onTap, bool primary,
                     std::optional<quint32> color = std::nullopt, QWidget* parent = nullptr);

    bool isPrimary() const { return primary_; }
    qreal paintOpacity() const { return isEnabled() ? 1.0 : 0.45; }
    QColor fillColor() const;
    QColor labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> onTap_;
    bool primary_;
    std::optional<quint32> color_;
};
