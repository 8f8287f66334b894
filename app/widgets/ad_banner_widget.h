#pragma once
// A banner advertisement slot of a given size. Advertisements are off, so the slot never
// loads one: it is 0 x 0 and stays hidden, so a layout gives it no spacing either and a
// list with slots looks exactly like the same list without them.

#include <QSize>
#include <QWidget>

class AdBannerWidget : public QWidget {
    Q_OBJECT
public:
    explicit AdBannerWidget(QSize bannerSize = QSize(320, 50), QWidget* parent = nullptr);
    QSize bannerSize() const { return bannerSize_; }
    bool hasAd() const { return false; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Stays hidden whatever a caller asks: an empty slot must take no room.
    void setVisible(bool visible) override;

private:
    QSize bannerSize_;
};
