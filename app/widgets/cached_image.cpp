/*
 * Takes a picture's address to a local file and paints the picture, or an error face when there is
 * none. resolve asks the asset lookup for a cached path and otherwise starts download, whose
 * coroutine reports back through a callback. What shows is not stored: state() derives it from
 * `localPath_`, `loading_` and whether the file decodes. After a change to these, placeViews must
 * run to match the child views and repaint. `generation_` ties a download to the request that
 * started it.
 */
#include "app/widgets/cached_image.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/services/asset_lookup.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/skeleton_loader.h"

namespace {
// The arguments are taken by value because the coroutine can outlive the call. `done` captures the
// bare widget, so it runs only while `view` is alive. With an empty address or no fetch function
// nothing is awaited, and `done` runs before the call returns.
QCoro::Task<void> fetchInto(QPointer<CachedImage> view, QString url, quint64 generation,
                            std::function<void(std::optional<QString>, quint64)> done)
{
    std::optional<QString> path;
    try {
        const AssetLookup& assets = AssetLookup::current();
        if (!assets.fetch || url.isEmpty())
            throw std::runtime_error("no download for this address");
        auto task = assets.fetch(url, AssetLookup::Kind::thumbnail);
        path = co_await std::move(task);
    } catch (const std::exception&) {
        path.reset(); // the asset cache logs the failure
    }
    if (view)
        done(path, generation);
}
} // namespace

CachedImage::CachedImage(QString url, Fit fit, QWidget* parent)
    : QWidget(parent), url_(std::move(url)), fit_(fit)
{
    skeleton_ = new SkeletonLoader(new SkeletonBox(0, 0, kPlaceholderRadius), this);
    resolve();
}

// A side left unbounded follows the other: a width of 100 alone gives 100 x 100, a height of 80
// alone gives 60 x 80 (three quarters), and neither gives 80 x 80.
QSize CachedImage::placeholderSize(int maxWidth, int maxHeight)
{
    const bool w = maxWidth >= 0;
    const bool h = maxHeight >= 0;
    const int width = w ? maxWidth : (h ? int(0.75 * maxHeight) : 80);
    const int height = h ? maxHeight : (w ? maxWidth : 80);
    return {width, height};
}

QPixmap CachedImage::decode(const QString& path)
{
    const QString key = QStringLiteral("cached-image:") + path;
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage img = reader.read();
    // A failure is not put in the cache, so an unreadable file is tried again at the next call.
    if (img.isNull())
        return {};
    pm = QPixmap::fromImage(img);
    QPixmapCache::insert(key, pm);
    return pm;
}

CachedImage::State CachedImage::state() const
{
    // A file that is there but does not decode counts as failed, and so can be retried too.
    if (localPath_)
        return decode(*localPath_).isNull() ? State::failed : State::shown;
    return loading_ ? State::loading : State::failed;
}

void CachedImage::setUrl(const QString& url)
{
    if (url == url_)
        return;
    url_ = url;
    retryCount_ = 0;
    resolve();
}

void CachedImage::setLoadingView(QWidget* view)
{
    delete loadingView_;
    loadingView_ = view;
    if (view)
        view->setParent(this);
    // setParent hides a widget; this shows the new view again if the state calls for it.
    placeViews();
}

void CachedImage::setErrorView(QWidget* view)
{
    delete errorView_;
    errorView_ = view;
    if (view)
        view->setParent(this);
    placeViews();
}

void CachedImage::resolve()
{
    // Makes the result of a download still running stale before the new request starts.
    ++generation_;
    localPath_.reset();
    loading_ = true;
    const AssetLookup& assets = AssetLookup::current();
    if (!url_.isEmpty() && assets.cachedPath)
        localPath_ = assets.cachedPath(url_, AssetLookup::Kind::thumbnail);
    if (localPath_)
        loading_ = false;
    else
        download();
    placeViews();
    emit stateChanged();
}

void CachedImage::download()
{
    // A download that ends after the view got another address is dropped.
    fetchInto(QPointer<CachedImage>(this), url_, generation_, [this](std::optional<QString> path, quint64 gen) {
        if (gen != generation_)
            return;
        localPath_ = path;
        loading_ = false;
        placeViews();
        emit stateChanged();
    });
}

void CachedImage::placeViews()
{
    const State s = state();
    QWidget* loadingShown = loadingView_ ? loadingView_ : skeleton_;
    if (loadingView_)
        skeleton_->hide();
    const QSize box = placeholderSize(width(), height());
    for (QWidget* v : {loadingShown, errorView_}) {
        if (!v)
            continue;
        v->setGeometry(QRect(QPoint(0, 0), box));
    }
    loadingShown->setVisible(s == State::loading);
    if (errorView_)
        errorView_->setVisible(s == State::failed);
    update();
}

void CachedImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeViews();
}

void CachedImage::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left click on a failed picture with a retry left is used. It goes straight to
    // download() without asking for a cached path.
    if (state() != State::failed || retryCount_ >= kRetries || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    ++retryCount_;
    ++generation_;
    localPath_.reset();
    // Set before download(), which can report a failure at once; set after it, this would
    // overwrite the result and leave the view loading.
    loading_ = true;
    download();
    placeViews();
    emit stateChanged();
}

void CachedImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const State s = state();
    if (s == State::shown) {
        const QPixmap pm = decode(*localPath_);
        QSize target = pm.size();
        if (fit_ == Fit::fill)
            target = size();
        else
            target.scale(size(), fit_ == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        // Centres the picture, with a negative offset where it overhangs. A 200 x 100 picture in a
        // 100 x 100 view is drawn 200 x 100 from x = -50 with cover, and 100 x 50 from y = 25 with
        // contain.
        const QRect r(QPoint((width() - target.width()) / 2, (height() - target.height()) / 2), target);
        p.drawPixmap(r, pm);
        return;
    }
    if (s == State::loading || errorView_)
        return;
    // The error face: a muted box with a refresh arrow and "Tap to retry" while a retry
    // is left, a broken picture after.
    const ThemeColors& c = AppTheme::current().colors;
    const QRect box(QPoint(0, 0), placeholderSize(width(), height()));
    p.fillRect(box, c.outlineVariant);
    const bool retry = retryCount_ < kRetries;
    // The strongest ink of the theme: the retry offer's words are small.
    const QColor ink = c.onSurface;
    // With a retry left the column is 20 + 2 + 12 = 34 px high, so it starts 17 px above the
    // middle; otherwise it is the 20 px icon alone.
    const int textH = retry ? kRetryTextPx + 4 : 0;
    const int columnH = kErrorIconPx + (retry ? kRetryGapPx + textH : 0);
    const QPoint at(box.center().x() - kErrorIconPx / 2, box.center().y() - columnH / 2);
    const QPixmap icon = retry ? BrowseIcons::line(BrowseIcons::Line::refresh, kErrorIconPx, ink)
                               : BrowseIcons::brokenImage(kErrorIconPx, ink);
    p.drawPixmap(QRect(at, QSize(kErrorIconPx, kErrorIconPx)), icon);
    if (retry) {
        QFont f = font();
        f.setPixelSize(kRetryTextPx);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRect(box.left(), at.y() + kErrorIconPx + kRetryGapPx, box.width(), textH), Qt::AlignHCenter | Qt::AlignTop,
                   tr("Tap to retry"));
    }
}
