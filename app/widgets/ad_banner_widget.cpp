#include "app/widgets/ad_banner_widget.h"

AdBannerWidget::AdBannerWidget(QSize bannerSize, QWidget* parent) : QWidget(parent), bannerSize_(bannerSize)
{
    setObjectName(QStringLiteral("adBanner"));
    setFixedSize(sizeHint());
}

QSize AdBannerWidget::sizeHint() const { return hasAd() ? bannerSize_ : QSize(0, 0); }
