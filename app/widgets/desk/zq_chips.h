#pragma once

#include <QWidget>

#include <functional>

#include "app/widgets/desk/zq_choice_item.h"

class FlowLayout;

// Chips (22 px high) that wrap 4 px apart. A chip is on when the owner's isOn says so,
// so one or several may be on; a click reports the chip's value through tapped().
class ZqChips : public QWidget {
    Q_OBJECT
public:
    explicit ZqChips(const ZqChoiceItems& items, QWidget* parent = nullptr);

    // Asked for each chip at every redraw.
    void setIsOn(std::function<bool(const QVariant&)> isOn);
    bool isOn(const QVariant& value) const { return isOn_ && isOn_(value); }
    QList<QWidget*> chips() const;

signals:
    void tapped(const QVariant& value);

private:
    ZqChoiceItems items_;
    std::function<bool(const QVariant&)> isOn_;
    FlowLayout* flow_;
};
