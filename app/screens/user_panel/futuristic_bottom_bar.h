#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QAbstractButton;

// One tab of the bottom bar: outlined symbol, filled symbol and label.
struct PanelNavItem {
    QString outlined;
    QString filled;
    QString label;
};

// The bottom tab bar of the phone layout: five equal slots (Home, Projects, Create,
// Favourites, My Frames). Slot 2 is the round create button; the others are tabs whose
// selected look (a short primary bar above the filled, slightly larger symbol and a bold
// primary label) fades in and out. The whole slot is the tap target.
class FuturisticBottomBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCreateSlot = 2;
    static constexpr int kHeight = 68;

    explicit FuturisticBottomBar(QWidget* parent = nullptr);

    static const std::vector<PanelNavItem>& navItems();

    void setCurrentIndex(int index);
    int currentIndex() const { return current_; }
    QAbstractButton* slotButton(int index) const { return slots_.at(size_t(index)); }

signals:
    void tapped(int slot);

protected:
    void paintEvent(class QPaintEvent* event) override;

private:
    std::vector<QAbstractButton*> slots_;
    int current_ = 0;
};
