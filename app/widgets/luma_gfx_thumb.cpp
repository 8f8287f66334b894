#include "app/widgets/luma_gfx_thumb.h"

#include <QPainter>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/services/gfx_file_cache_service.h"
#include "app/services/luma_gfx_thumb_service.h"

namespace {

constexpr int kCheck = 8;

void paintChecker(QPainter& p, const QRect& area)
{
    p.fillRect(area, QColor(0xB9, 0xBD, 0xC4));
    for (int y = 0; y * kCheck < area.height(); ++y)
        for (int x = 0; x * kCheck < area.width(); ++x)
            if ((x + y) % 2 == 1)
                p.fillRect(QRect(area.left() + x * kCheck, area.top() + y * kCheck, kCheck, kCheck)
                               .intersected(area),
                           QColor(0x6E, 0x76, 0x81));
}

} // namespace

LumaGfxThumb::LumaGfxThumb(qint64 templateId, QString gfxUrl, QWidget* parent)
    : QWidget(parent), templateId_(templateId), url_(std::move(gfxUrl))
{
    start();
}

void LumaGfxThumb::setState(State state)
{
    state_ = state;
    update();
    emit stateChanged();
}

void LumaGfxThumb::start()
{
    [](QPointer<LumaGfxThumb> self) -> QCoro::Task<void> {
        try {
            std::optional<QString> local = GfxFileCacheService::cachedPathSync(self->templateId_, self->url_);
            if (!local) {
                auto onProgress = [self](double f) {
                    if (self) {
                        self->progress_ = f;
                        self->update();
                    }
                };
                auto task = GfxFileCacheService::download(self->templateId_, self->url_, onProgress);
                local = co_await task;
                if (!self)
                    co_return;
            }
            if (!local) {
                self->setState(State::failed);
                co_return;
            }
            self->setState(State::making);
            auto make = LumaGfxThumbService::fromLocal(self->templateId_, *local);
            const std::optional<QString> picture = co_await make;
            if (!self)
                co_return;
            if (picture)
                self->picture_.load(*picture);
            self->picturePath_ = picture.value_or(QString());
            self->setState(self->picture_.isNull() ? State::failed : State::shown);
        } catch (...) {
            if (self)
                self->setState(State::failed);
        }
    }(this);
}

void LumaGfxThumb::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const ThemeColors& c = AppTheme::current().colors;
    paintChecker(p, rect());
    if (state_ == State::shown) {
        const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.drawImage(target, picture_);
        return;
    }
    if (state_ == State::failed) {
        p.setPen(c.error);
        p.drawText(rect(), Qt::AlignCenter, tr("No preview"));
        return;
    }
    const QRect track(8, height() - 12, width() - 16, 4);
    p.fillRect(track, c.surfaceVariant);
    if (state_ == State::downloading && progress_ > 0)
        p.fillRect(QRect(track.topLeft(), QSize(int(track.width() * progress_), track.height())), c.primary);
    p.setPen(c.onSurface);
    p.drawText(rect().adjusted(0, 0, 0, -14), Qt::AlignCenter,
               state_ == State::downloading ? tr("Downloading…") : tr("Preparing…"));
}
