/*
 * Loads one picture over HTTP and paints it, or paints an icon tile for as long as there is none.
 * The constructor starts the fetch, finished() turns the reply into a pixmap and sets the state,
 * and paintEvent() chooses what to draw from that state alone. Each widget fetches once.
 */
#include "app/widgets/network_picture.h"

#include "app/config/app_theme.h"
#include "app/widgets/material_icon.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace {
QNetworkAccessManager& networkPictureAccess()
{
    // Shared by every picture, made at first use and left undeleted, so it is not torn down among
    // the static objects at exit.
    static QNetworkAccessManager* access = new QNetworkAccessManager();
    return *access;
}
} // namespace

NetworkPicture::NetworkPicture(const QString& url, Fit fit, const QString& placeholderIcon, QWidget* parent)
    : QWidget(parent)
    , url_(url)
    , fit_(fit)
    , icon_(placeholderIcon)
{
    fetch();
}

NetworkPicture::~NetworkPicture()
{
    // Aborting a running reply emits its finished signal, which still reaches finished() here and
    // schedules the reply's deletion.
    if (reply_)
        reply_->abort();
}

void NetworkPicture::setPlaceholderColours(const QString& tile, const QString& icon)
{
    tileColour_ = tile;
    iconColour_ = icon;
    update();
}

void NetworkPicture::fetch()
{
    const QUrl address(url_);
    // Only backend addresses are fetched: never a local file or another scheme.
    if (url_.isEmpty() || !address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
        // No signal is sent for these early ends: this runs inside the constructor, before anyone
        // could connect.
        state_ = url_.isEmpty() ? State::none : State::failed;
        return;
    }
    state_ = State::loading;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    reply_ = networkPictureAccess().get(request);
    connect(reply_, &QNetworkReply::finished, this, &NetworkPicture::finished);
}

void NetworkPicture::finished()
{
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    // Deleted later because this slot runs inside the reply's own signal; its data can still be
    // read below.
    reply->deleteLater();
    QPixmap picture;
    if (reply->error() == QNetworkReply::NoError && picture.loadFromData(reply->readAll()) && !picture.isNull()) {
        picture_ = picture;
        state_ = State::shown;
    } else {
        state_ = State::failed;
    }
    update();
    emit stateChanged();
}

void NetworkPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(rect(), radius_, radius_);
    painter.setClipPath(clip);
    if (state_ != State::shown) {
        // The colours are the light theme's; read at each paint, so the tile follows a
        // change of theme, and the icon stays one a user can make out on it.
        const QColor tile = AppTheme::ink(QColor(tileColour_));
        painter.fillRect(rect(), tile);
        QFont font(MaterialIcon::family());
        // Half the shorter side but at least 12 pixels: an 80 x 40 tile gets 20, a 20 x 16 tile
        // gets 12 instead of 8.
        font.setPixelSize(qMax(12, qMin(width(), height()) / 2));
        painter.setFont(font);
        painter.setPen(AppTheme::readableOn(AppTheme::ink(QColor(iconColour_)), tile, 3.0));
        painter.drawText(rect(), Qt::AlignCenter, state_ == State::failed && !failedIcon_.isEmpty() ? failedIcon_ : icon_);
        return;
    }
    // In a 100 x 100 widget a 200 x 100 picture keeps that size under cover and starts at x = -50,
    // with the clip cutting both sides; under contain it becomes 100 x 50 and starts at y = 25.
    const QSize scaled = picture_.size().scaled(size(), fit_ == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawPixmap(target, picture_);
}
