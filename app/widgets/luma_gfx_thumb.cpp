/*
 * Draws a thumbnail of a graphics template and fetches what it needs only once it is painted. The
 * first paint calls start, which takes the cached file or downloads it, has a picture made from it
 * and moves state_ along; paintEvent then draws a ring, the picture or an icon to match. setSource
 * raises generation_, so work begun for an earlier source drops its results. On failure a
 * CachedImage child shows the given picture instead.
 */
#include "app/widgets/luma_gfx_thumb.h"

#include <QPainter>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/services/gfx_file_cache_service.h"
#include "app/services/luma_gfx_thumb_service.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/checker_painter.h"
#include "app/widgets/material_icon.h"

LumaGfxThumb::LumaGfxThumb(qint64 templateId, QString gfxUrl, QString pictureUrl, QWidget* parent)
    : QWidget(parent), templateId_(templateId), url_(std::move(gfxUrl)), pictureUrl_(std::move(pictureUrl))
{
}

QString LumaGfxThumb::percentText(double fraction)
{
    // Rounds to whole percents: 0.456 gives "46%".
    return QStringLiteral("%1%").arg(qRound(fraction * 100));
}

void LumaGfxThumb::setSource(qint64 templateId, const QString& gfxUrl, const QString& pictureUrl)
{
    // A new picture address alone does not restart the work; it only matters once the thumbnail
    // has failed.
    const bool restart = templateId != templateId_ || gfxUrl != url_;
    pictureUrl_ = pictureUrl;
    if (!restart) {
        if (state_ == State::failed)
            showFallback();
        return;
    }
    templateId_ = templateId;
    url_ = gfxUrl;
    // Tasks still running hold the old number and stop at their next check.
    ++generation_;
    started_ = false;
    progress_ = 0;
    picturePath_.clear();
    picture_ = QImage();
    if (fallback_)
        fallback_->deleteLater();
    state_ = State::idle;
    update();
}

void LumaGfxThumb::setState(State state)
{
    state_ = state;
    if (state == State::failed)
        showFallback();
    update();
    emit stateChanged();
}

void LumaGfxThumb::showFallback()
{
    // A fallback that already shows this address is kept, so repeated failures do not load it
    // again.
    if (pictureUrl_.isEmpty() || (fallback_ && fallback_->url() == pictureUrl_))
        return;
    if (fallback_)
        fallback_->deleteLater();
    fallback_ = new CachedImage(pictureUrl_, CachedImage::Fit::cover, this);
    fallback_->setGeometry(rect());
    fallback_->show();
}

void LumaGfxThumb::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The fallback is in no layout, so its size has to follow by hand.
    if (fallback_)
        fallback_->setGeometry(rect());
}

void LumaGfxThumb::start()
{
    // Set before anything else, so paints during the download do not start a second one.
    started_ = true;
    if (url_.isEmpty()) {
        setState(State::failed);
        return;
    }
    // The lambda captures nothing: parameters are copied into the coroutine and survive its waits,
    // while captures would die with the lambda at the end of this statement.
    [](QPointer<LumaGfxThumb> self, quint64 generation) -> QCoro::Task<void> {
        // Checked after each wait, since the widget may have been deleted or given another source
        // meanwhile.
        const auto current = [&] { return self && self->generation_ == generation; };
        try {
            std::optional<QString> local = GfxFileCacheService::cachedPathSync(self->templateId_, self->url_);
            if (!local) {
                self->setState(State::downloading);
                auto onProgress = [self, generation](double f) {
                    if (self && self->generation_ == generation) {
                        self->progress_ = f;
                        self->update();
                    }
                };
                auto task = GfxFileCacheService::download(self->templateId_, self->url_, onProgress);
                local = co_await task;
                if (!current())
                    co_return;
            }
            if (!local) {
                self->setState(State::failed);
                co_return;
            }
            self->setState(State::making);
            auto make = LumaGfxThumbService::fromLocal(self->templateId_, *local);
            const std::optional<QString> picture = co_await make;
            if (!current())
                co_return;
            if (picture)
                self->picture_.load(*picture);
            // A missing or unreadable picture leaves picture_ null, which ends in the failed
            // state.
            self->picturePath_ = picture.value_or(QString());
            self->setState(self->picture_.isNull() ? State::failed : State::shown);
        } catch (...) {
            if (current())
                self->setState(State::failed);
        }
    }(this, generation_);
}

void LumaGfxThumb::paintEvent(QPaintEvent*)
{
    // Painted means seen: only now is the graphics file worth fetching.
    if (!started_)
        start();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeColors& c = AppTheme::current().colors;
    // Drawn first, so transparent parts of the picture show the checker.
    CheckerPainter::catalogueThumbnail().paint(p, size());
    if (state_ == State::shown) {
        // Fits the whole picture and centres it: 1920x1080 in a 160x160 widget becomes 160x90,
        // placed 35 down.
        const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.drawImage(target, picture_);
        return;
    }
    if (state_ == State::failed) {
        // With a picture address the fallback child covers this area, so the icon is drawn only
        // without one.
        if (pictureUrl_.isEmpty()) {
            QFont font(MaterialIcon::family());
            // A third of the shorter side but at least 16 pixels: 120x60 gives 20.
            font.setPixelSize(qMax(16, qMin(width(), height()) / 3));
            p.setFont(font);
            p.setPen(QColor(0x9E, 0x9E, 0x9E, 140));
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("broken_image"));
        }
        return;
    }
    // The ring's centre sits 8 pixels above the middle, which leaves room for the percent text
    // below.
    const QRectF ring(width() / 2.0 - 14, height() / 2.0 - 22, 28, 28);
    p.setPen(QPen(c.surfaceVariant, 3));
    p.drawEllipse(ring);
    p.setPen(QPen(c.primary, 3));
    if (state_ == State::downloading && progress_ > 0) {
        // Qt counts angles in sixteenths of a degree: 90 * 16 is the top and a negative span runs
        // clockwise. A progress of 0.25 draws -1440, a quarter turn.
        p.drawArc(ring, 90 * 16, -int(360 * 16 * qBound(0.0, progress_, 1.0)));
        p.setPen(c.onSurface);
        p.drawText(QRectF(0, ring.bottom() + 2, width(), 16), Qt::AlignHCenter | Qt::AlignTop, percentText(progress_));
    } else {
        // Without a known progress a fixed quarter arc stands in.
        p.drawArc(ring, 90 * 16, -90 * 16);
    }
}
