#pragma once
// A banner advertisement slot of a given size. Advertisements are off in this build, so
// the slot never loads one and takes no room; close() hides it for good.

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

private:
    QSize bannerSize_;
};
