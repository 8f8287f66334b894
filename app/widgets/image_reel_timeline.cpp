/*
 * Draws an image reel as a scrolling timeline and turns pointer input into request signals. The
 * playhead stays at the widget's centre and time moves under it: pxPerSec_ and offset_ map seconds
 * to pixels through xOf(). thumbRect() and joinRect() serve both painting and hitTest(), so what
 * is seen is what is hit. The reel is a borrowed const pointer, so edits leave as signals, and a
 * resize in progress lives in a preview duration that durationFor() puts in place of the stored
 * one.
 */
#include "app/widgets/image_reel_timeline.h"

#include "app/utils/picture_reader.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

// Geometry of the body, below the header, in pixels.
constexpr int kHeaderHeight = 30;
// The strip runs from 28 to 92, so its middle is 60, and a join circle's centre, 46 + 28 / 2,
// falls on the same line. Change these values together.
constexpr double kRulerTop = 2, kRulerHeight = 22, kStripTop = 28, kThumbHeight = 64;
constexpr double kJoinTop = 46, kJoinSize = 28, kMarkerZone = 22;
constexpr int kLongPressMs = 500;
constexpr double kDragSlop = 6;

const QColor kPrimary(0x4f, 0x9d, 0xff);
const QColor kTertiary(0xff, 0xb7, 0x4d);
const QColor kError(0xe5, 0x39, 0x35);
const QColor kOutline(0x44, 0x44, 0x4a);
const QColor kTick(255, 255, 255, 110);

// Thumbnails decoded small on a worker thread, kept per path for the process.
struct Thumb {
    QImage image;
    // Tells a decode that is still running from one that ended without a picture: both have a null
    // image, but only the second gets the substitute glyph.
    bool done = false;
};

// Used from painting and from the watcher's finished handler, both on the GUI thread, so it has no
// lock. The worker only returns an image and does not touch the cache.
QHash<QString, Thumb>& thumbnails()
{
    static QHash<QString, Thumb> cache;
    return cache;
}

// Returns the cached entry, or starts a decode and returns an empty one for now. The reference
// points into the hash, so read it before anything else is inserted.
const Thumb& requestThumbnail(const QString& path, QWidget* requester)
{
    auto it = thumbnails().find(path);
    // A pending or failed entry also counts as found, so repaints neither start a second decode
    // nor retry a picture that could not be read.
    if (it != thumbnails().end())
        return *it;
    auto* watcher = new QFutureWatcher<QImage>();
    // The widget may be gone when the decode ends; the result is then still cached and only the
    // repaint is skipped.
    QPointer<QWidget> target(requester);
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher, [watcher, path, target] {
        thumbnails()[path] = Thumb{watcher->result(), true};
        if (target)
            target->update();
        watcher->deleteLater();
    });
    // The handler is connected before the future is set, so a quick decode cannot finish
    // unnoticed. The empty entry inserted next marks the path as requested.
    watcher->setFuture(QtConcurrent::run(decodePictureScaled, path, QSize(256, 128)));
    return *thumbnails().insert(path, Thumb{});
}

// Shortens only the labels listed here, to fit the small badge on a thumbnail; other presets keep
// their usual label.
const char* shortPresetLabel(ReelAnimationPreset preset)
{
    switch (preset) {
    case ReelAnimationPreset::panLeft: return "Pan L";
    case ReelAnimationPreset::panRight: return "Pan R";
    case ReelAnimationPreset::panUp: return "Pan U";
    case ReelAnimationPreset::panDown: return "Pan D";
    case ReelAnimationPreset::custom: return "Custom";
    default: return reelPresetLabel(preset);
    }
}

QString transitionGlyph(ReelTransition t)
{
    switch (t) {
    case ReelTransition::none: return QString::fromUtf8("\u2298");
    case ReelTransition::fade: return QString::fromUtf8("\u25D0");
    case ReelTransition::zoomIn: return QString::fromUtf8("\u2295");
    case ReelTransition::slideLeft: return QString::fromUtf8("\u2190");
    case ReelTransition::slideRight: return QString::fromUtf8("\u2192");
    case ReelTransition::slideUp: return QString::fromUtf8("\u2191");
    }
    return {};
}

// `at` is the top left corner of the box, or its bottom left with fromBottom. Only the size of the
// measured text is used, widened by 3 pixels at each side and 1 above and below.
void badge(QPainter& p, QPointF at, const QString& text, bool fromBottom)
{
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    const QRectF box = QFontMetricsF(f).boundingRect(text).adjusted(-3, -1, 3, 1);
    QRectF placed(at, box.size());
    if (fromBottom)
        placed.moveBottom(at.y());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(placed, 3, 3);
    p.setPen(Qt::white);
    p.drawText(placed, Qt::AlignCenter, text);
}

} // namespace

// What index means depends on kind: an image for the thumbnail controls, the boundary before image
// k for join, a position in keyframeTimes_ for keyframe, and -1 where nothing is addressed.
struct ImageReelTimeline::Hit {
    enum Kind { none, deleteBadge, moveLeft, moveRight, join, keyframe, resize, thumb, strip } kind = none;
    int index = -1;
};

ImageReelTimeline::ImageReelTimeline(double initialPxPerSec, QWidget* parent)
    : QWidget(parent), pxPerSec_(std::clamp(initialPxPerSec, kMinPxPerSec, kMaxPxPerSec))
{
    setObjectName("reelTimeline");
    setMouseTracking(true);
    setFixedHeight(kHeight);
    longPress_ = new QTimer(this);
    longPress_->setSingleShot(true);
    longPress_->setInterval(kLongPressMs);
    connect(longPress_, &QTimer::timeout, this, [this] {
        // Holding a thumbnail turns the press into a reorder. Clearing pressedThumb_ afterwards
        // marks the click as used up.
        if (pressedThumb_)
            beginMove(*pressedThumb_, pressAt_.x());
        pressedThumb_.reset();
    });
    // The header has to exist first, because refresh() writes to its labels and buttons.
    buildHeader();
    refresh();
}

void ImageReelTimeline::buildHeader()
{
    header_ = new QWidget(this);
    header_->setStyleSheet("QLabel { color: #ddd; font-size: 12px; }"
                           "QToolButton { color: #fff; background: #24242a; border-radius: 11px; min-width: 22px;"
                           " min-height: 22px; max-width: 22px; max-height: 22px; }"
                           "QToolButton:disabled { color: #555; }"
                           "QToolButton#zoomReset:disabled { color: #fff; }");
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(10, 4, 10, 0);
    total_ = new QLabel;
    row->addWidget(total_);
    row->addStretch();
    auto button = [&](const char* glyph, const char* tip, const char* name, double factor) {
        auto* b = new QToolButton;
        b->setText(QString::fromUtf8(glyph));
        b->setToolTip(tip);
        b->setObjectName(name);
        // The reset button passes -1, since its real factor depends on the zoom at the time of the
        // click: the default divided by the current scale. The factors 1.4 and 1 / 1.4 of the
        // other two undo each other.
        connect(b, &QToolButton::clicked, this, [this, factor] {
            zoomAtPlayhead(factor > 0 ? factor : kDefaultPxPerSec / pxPerSec_);
        });
        return b;
    };
    zoomOut_ = button("\u2212", "Zoom out  (Ctrl + wheel)", "zoomOut", 1 / 1.4);
    zoomLabel_ = new QLabel;
    zoomLabel_->setFixedWidth(64);
    zoomLabel_->setAlignment(Qt::AlignCenter);
    zoomIn_ = button("+", "Zoom in  (Ctrl + wheel)", "zoomIn", 1.4);
    zoomReset_ = button("\u27F2", "Reset zoom", "zoomReset", -1);
    row->addWidget(zoomOut_);
    row->addWidget(zoomLabel_);
    row->addWidget(zoomIn_);
    row->addWidget(zoomReset_);
    header_->setGeometry(0, 0, width(), kHeaderHeight);
}

void ImageReelTimeline::setReel(const ImageReelData* reel)
{
    // Only the pointer is kept, so the reel must stay alive while it is set here. After its images
    // or durations change, refresh() is needed to update the total, the height and the scroll
    // limit.
    reel_ = reel;
    refresh();
}

void ImageReelTimeline::setSelectedIndex(int index)
{
    selected_ = index;
    update();
}

void ImageReelTimeline::setPlaying(bool playing) { playing_ = playing; }

void ImageReelTimeline::setKeyframeTimes(std::vector<double> seconds)
{
    keyframeTimes_ = std::move(seconds);
    update();
}

void ImageReelTimeline::setPlayhead(double seconds)
{
    playhead_ = seconds;
    // While the user drags the strip it stays under the hand.
    if (!userScrolling_ && !reorderIndex_ && !resizeIndex_)
        scrollTo(seconds * pxPerSec_, false);
    update();
}

void ImageReelTimeline::refresh()
{
    const bool empty = !reel_ || reel_->images.empty();
    setFixedHeight(empty ? kEmptyHeight : kHeight);
    header_->setVisible(!empty);
    total_->setText("Total " + reelTimeText(totalSec()));
    zoomLabel_->setText(QString::number(pxPerSec_, 'f', 0) + " px/s");
    // The 0.01 margin absorbs rounding, so a scale that has reached its limit disables the button.
    zoomOut_->setEnabled(pxPerSec_ > kMinPxPerSec + 0.01);
    zoomIn_->setEnabled(pxPerSec_ < kMaxPxPerSec - 0.01);
    zoomReset_->setEnabled(std::abs(pxPerSec_ - kDefaultPxPerSec) >= 0.5);
    // The reel may have become shorter or the scale smaller, so the old offset can lie past the
    // new end.
    offset_ = std::clamp(offset_, 0.0, maxScrollOffset());
    update();
}

// ---- time and geometry ---------------------------------------------------------------

double ImageReelTimeline::durationFor(int index) const
{
    // While an image's edge is dragged its preview length wins. Thumbnails, joins, ruler and total
    // all read lengths through here, so they follow the drag before the reel changes. The index
    // must be valid and the reel set.
    if (resizeIndex_ == index && resizeDurationSec_)
        return *resizeDurationSec_;
    return reel_->images[std::size_t(index)].durationSec;
}

double ImageReelTimeline::totalSec() const
{
    double sum = 0;
    // The null check sits in the loop condition, so a missing reel simply totals 0.
    for (int i = 0; reel_ && i < int(reel_->images.size()); ++i)
        sum += durationFor(i);
    return sum;
}

// The limit is the whole length, not length minus width, because the end of the reel must be able
// to reach the centre.
double ImageReelTimeline::maxScrollOffset() const { return std::max(0.0, totalSec() * pxPerSec_); }

// With a width of 800, 100 px/s and an offset of 200, second 2 lies at 400 + 200 - 200 = 400,
// under the playhead, and second 3 at 500.
double ImageReelTimeline::xOf(double seconds) const { return width() / 2.0 + seconds * pxPerSec_ - offset_; }

double ImageReelTimeline::bodyTop() const { return kHeaderHeight; }

QRectF ImageReelTimeline::thumbRect(int index) const
{
    double start = 0;
    for (int i = 0; i < index; ++i)
        start += durationFor(i);
    // A very short image is still drawn 8 pixels wide, but the next one starts at its true time,
    // so the two may overlap.
    return {xOf(start), bodyTop() + kStripTop, std::max(8.0, durationFor(index) * pxPerSec_), kThumbHeight};
}

QRectF ImageReelTimeline::joinRect(int boundary) const
{
    double start = 0;
    for (int i = 0; i < boundary; ++i)
        start += durationFor(i);
    // Boundary k lies where image k starts, so valid values run from 1 to the image count minus 1.
    return {xOf(start) - kJoinSize / 2, bodyTop() + kJoinTop, kJoinSize, kJoinSize};
}

double ImageReelTimeline::minorTickSec(double pxPerSec)
{
    // Takes the smallest step that leaves at least 14 pixels between ticks. At 60 px/s, 0.1 s
    // gives 6 pixels and 0.25 s gives 15, so 0.25 is chosen.
    for (double step : {0.1, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0, 60.0, 120.0, 300.0})
        if (step * pxPerSec >= 14.0)
            return step;
    return 600.0;
}

QString ImageReelTimeline::rulerLabel(double t, double minorTickSec)
{
    // From a minute on the label is minutes and seconds, so 75 reads "1:15". Below that, the tick
    // step decides between whole seconds and one decimal.
    if (t >= 60) {
        const long s = std::lround(t);
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
    }
    if (minorTickSec >= 1)
        return QString::number(long(t)) + "s";
    return QString::number(t, 'f', 1) + "s";
}

void ImageReelTimeline::scrollTo(double offset, bool seek)
{
    offset = std::clamp(offset, 0.0, maxScrollOffset());
    // Moves under half a pixel are not worth a repaint when following playback. They are not lost,
    // since the next call compares with the same old offset_. A user's seek goes through
    // regardless.
    if (std::abs(offset - offset_) < 0.5 && !seek)
        return;
    offset_ = offset;
    update();
    if (seek && totalSec() > 0)
        emit seekRequested(std::clamp(offset_ / pxPerSec_, 0.0, totalSec()));
}

void ImageReelTimeline::zoomAtPlayhead(double factor)
{
    const double next = std::clamp(pxPerSec_ * factor, kMinPxPerSec, kMaxPxPerSec);
    if (next == pxPerSec_)
        return;
    // The time under the playhead is kept fixed. An offset of 200 at 100 px/s is second 2, so at
    // 140 px/s the offset becomes 280.
    const double anchor = offset_ / pxPerSec_;
    pxPerSec_ = next;
    offset_ = std::clamp(anchor * next, 0.0, maxScrollOffset());
    refresh();
}

// ---- gestures ------------------------------------------------------------------------

void ImageReelTimeline::beginResize(int index)
{
    resizeIndex_ = index;
    // Starts from the stored length, so a press without movement asks for the same duration again.
    resizeDurationSec_ = reel_->images[std::size_t(index)].durationSec;
    refresh();
}

void ImageReelTimeline::resizeBy(double dx)
{
    if (!resizeIndex_)
        return;
    // Works in pixels and limits the result to 0.5 to 30 seconds. A 2 s image at 100 px/s pulled
    // 30 pixels to the right becomes 230 / 100 = 2.3 s.
    const double w = std::clamp(durationFor(*resizeIndex_) * pxPerSec_ + dx, 0.5 * pxPerSec_, 30 * pxPerSec_);
    resizeDurationSec_ = w / pxPerSec_;
    refresh();
}

void ImageReelTimeline::endResize()
{
    if (!resizeIndex_)
        return;
    // Both values are taken before the preview is cleared, and it is cleared before the signal, so
    // a receiver that updates the reel and refreshes this widget sees the stored length again.
    const int index = *resizeIndex_;
    const double seconds = resizeDurationSec_.value_or(reel_->images[std::size_t(index)].durationSec);
    resizeIndex_.reset();
    resizeDurationSec_.reset();
    emit resizeRequested(index, seconds);
    refresh();
}

void ImageReelTimeline::beginMove(int index, double x)
{
    reorderIndex_ = index;
    reorderStartX_ = x;
    reorderShift_ = 0;
    update();
    emit selectRequested(index);
}

void ImageReelTimeline::moveTo(double x)
{
    if (!reorderIndex_ || !reel_)
        return;
    const int k = *reorderIndex_;
    const int n = int(reel_->images.size());
    // Distance since the last swap, because reorderShift_ holds the widths already passed. With
    // 100 pixel neighbours and a press at 300, x = 351 gives 51, over half, and swaps; the shift
    // becomes 100 and dx would be -49, so going back below 350 swaps back.
    const double dx = x - reorderStartX_ - reorderShift_;
    // Both widths are read before any signal, as a receiver may reorder the images at once. At
    // either end the image's own width fills in, and the index checks below prevent a swap there.
    const double prev = durationFor(k > 0 ? k - 1 : k) * pxPerSec_;
    const double next = durationFor(k < n - 1 ? k + 1 : k) * pxPerSec_;
    if (dx > next / 2 && k < n - 1) {
        emit reorderRequested(k, k + 1);
        // The dragged image is followed to its new place, which relies on the receiver carrying
        // out the swap. One move event swaps at most one position.
        reorderIndex_ = k + 1;
        reorderShift_ += next;
    } else if (dx < -prev / 2 && k >= 1) {
        emit reorderRequested(k, k - 1);
        reorderIndex_ = k - 1;
        reorderShift_ -= prev;
    }
    update();
}

void ImageReelTimeline::endMove()
{
    // Nothing is emitted here, because each swap was already requested during the drag.
    reorderIndex_.reset();
    reorderShift_ = 0;
    update();
}

// ---- painting ------------------------------------------------------------------------

void ImageReelTimeline::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    header_->setGeometry(0, 0, width(), kHeaderHeight);
    // Puts the playhead's time back under the centre, unless the user is holding the strip.
    if (!userScrolling_)
        offset_ = std::clamp(playhead_ * pxPerSec_, 0.0, maxScrollOffset());
}

void ImageReelTimeline::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(14, 14, 16));
    if (!reel_ || reel_->images.empty()) {
        p.setPen(QColor(255, 255, 255, 140));
        p.drawText(rect(), Qt::AlignCenter, "No images added");
        return;
    }
    paintRuler(p);
    for (int i = 0; i < int(reel_->images.size()); ++i)
        paintThumb(p, i);
    // Joins straddle the edges of two thumbnails, so they are painted after all of them, and the
    // playhead goes over everything.
    paintJoins(p);
    paintPlayhead(p);
}

void ImageReelTimeline::paintRuler(QPainter& p)
{
    const double total = totalSec();
    const double step = minorTickSec(pxPerSec_);
    const double top = bodyTop() + kRulerTop, base = top + kRulerHeight;
    p.setPen(QPen(kTick, 1));
    p.drawLine(QPointF(xOf(0), base - 0.5), QPointF(xOf(total), base - 0.5));
    QFont f = p.font();
    f.setPixelSize(9);
    p.setFont(f);
    // The small addition saves the last tick from rounding: 0.3 / 0.1 comes out just under 3, and
    // floor alone would give 2.
    const long ticks = long(std::floor(total / step + 1e-9));
    for (long i = 0; i <= ticks; ++i) {
        // Multiplied from the index rather than summed, so errors do not build up along a long
        // ruler.
        const double x = xOf(double(i) * step) + 0.5;
        // The 40 pixel margin keeps a label whose tick has just left the view on the left but
        // whose text still reaches into it.
        if (x < -40 || x > width() + 40)
            continue;
        const bool major = i % 5 == 0;
        p.drawLine(QPointF(x, base - (major ? 10 : 5)), QPointF(x, base));
        if (major)
            p.drawText(QPointF(x + 2.5, top + 9), rulerLabel(double(i) * step, step));
    }
    for (double t : keyframeTimes_) {
        // Times outside the reel are skipped with the same tolerance as in hitTest(), so a marker
        // that is not drawn cannot be clicked.
        if (t < 0 || t > total + 0.001)
            continue;
        const QPointF c(xOf(t), base - 7.5);
        p.setBrush(kTertiary);
        p.setPen(QPen(QColor(20, 20, 20), 1.5));
        p.drawPolygon(QPolygonF({c + QPointF(0, -7), c + QPointF(7, 0), c + QPointF(0, 7), c + QPointF(-7, 0)}));
    }
    p.setBrush(Qt::NoBrush);
}

void ImageReelTimeline::paintThumb(QPainter& p, int i)
{
    const ReelImage& image = reel_->images[std::size_t(i)];
    const QRectF box = thumbRect(i);
    // Leaving early also delays loading: a thumbnail is first requested when its box comes within
    // 20 pixels of the view.
    if (box.right() < -20 || box.left() > width() + 20)
        return;
    const bool moving = reorderIndex_ == i, selected = i == selected_;
    if (moving) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 120));
        p.drawRoundedRect(box.translated(2, 3), 6, 6);
    }
    QPainterPath clip;
    clip.addRoundedRect(box, 6, 6);
    p.save();
    p.setClipPath(clip);
    p.fillRect(box, QColor(40, 40, 46));
    const Thumb& thumb = requestThumbnail(image.path, this);
    if (!thumb.image.isNull()) {
        // The picture fills the box and the clip cuts off the rest. A 200 x 100 picture in a 64 x
        // 64 box is drawn 128 x 64, losing 32 pixels on each side.
        const QSizeF cover = QSizeF(thumb.image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center().x() - cover.width() / 2, box.center().y() - cover.height() / 2,
                           cover.width(), cover.height()),
                    thumb.image);
    } else if (thumb.done) {
        p.setPen(QColor(255, 255, 255, 90));
        p.drawText(box, Qt::AlignCenter, QString::fromUtf8("\u2342"));
    }
    const double w = box.width();
    // Badges appear only where they have room: the length from 40 pixels, the preset name from 56.
    if (w >= 40)
        badge(p, QPointF(box.left() + 4, box.bottom() - 4), QString::number(durationFor(i), 'f', 1) + "s", true);
    if (w >= 56)
        badge(p, QPointF(box.left() + 4, box.top() + 4), shortPresetLabel(image.preset), false);
    p.restore();
    p.setBrush(Qt::NoBrush);
    // The colour of a move wins over that of the selection, since beginMove() also asks for the
    // image to be selected.
    p.setPen(moving ? QPen(kTertiary, 2) : selected ? QPen(kPrimary, 2) : QPen(kOutline, 1));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    // The resize handle's bar over the right edge.
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? kPrimary : QColor(255, 255, 255, 90));
    p.drawRoundedRect(QRectF(box.right() - 5 - 1.5, box.center().y() - 12, 3, 24), 2, 2);
    if (!selected)
        return;
    // hitTest() uses a slightly larger 20 x 20 square in the same corner, so a near miss still
    // counts.
    const QRectF del(box.right() - 18, box.top() + 2, 16, 16);
    p.setBrush(kError);
    p.drawEllipse(del);
    p.setPen(QPen(Qt::white, 1.6));
    p.drawLine(del.center() + QPointF(-3.5, -3.5), del.center() + QPointF(3.5, 3.5));
    p.drawLine(del.center() + QPointF(3.5, -3.5), del.center() + QPointF(-3.5, 3.5));
    const int n = int(reel_->images.size());
    // The same conditions and bar geometry are repeated in hitTest(); change both together, or
    // clicks will miss the arrows.
    if (n < 2 || w < 70)
        return;
    // The move bar: ‹ position/count ›.
    const QRectF bar(box.center().x() - 31, box.bottom() - 4 - 18, 62, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 170));
    p.drawRoundedRect(bar, 9, 9);
    auto arrow = [&](QPointF c, bool enabled, const char* glyph) {
        p.setBrush(enabled ? QColor(255, 255, 255, 60) : QColor(255, 255, 255, 20));
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, 8, 8);
        p.setPen(enabled ? Qt::white : QColor(255, 255, 255, 70));
        p.drawText(QRectF(c.x() - 8, c.y() - 8, 16, 16), Qt::AlignCenter, QString::fromUtf8(glyph));
    };
    arrow(QPointF(bar.left() + 9, bar.center().y()), i > 0, "\u2039");
    arrow(QPointF(bar.right() - 9, bar.center().y()), i < n - 1, "\u203A");
    p.setPen(Qt::white);
    p.drawText(bar, Qt::AlignCenter, QStringLiteral("%1/%2").arg(i + 1).arg(n));
}

void ImageReelTimeline::paintJoins(QPainter& p)
{
    QFont f = p.font();
    f.setPixelSize(13);
    p.setFont(f);
    for (int k = 1; k < int(reel_->images.size()); ++k) {
        const QRectF r = joinRect(k);
        // A transition belongs to the image it leads into, so the first image's value is not shown
        // here.
        const ReelTransition t = reel_->images[std::size_t(k)].transitionIn;
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(t == ReelTransition::none ? QColor(30, 30, 34) : kPrimary);
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        p.setPen(t == ReelTransition::none ? QColor(255, 255, 255, 120) : QColor(Qt::white));
        p.drawText(r, Qt::AlignCenter, t == ReelTransition::none ? QStringLiteral("+") : transitionGlyph(t));
    }
}

void ImageReelTimeline::paintPlayhead(QPainter& p)
{
    if (totalSec() <= 0)
        return;
    // Drawn at the centre whatever the offset, matching xOf(), where the time offset_ / pxPerSec_
    // falls on the same x.
    const double cx = width() / 2.0, top = bodyTop();
    p.fillRect(QRectF(cx - 1, top + 16, 2, height() - top - 16), kPrimary);
    QPainterPath tab;
    tab.moveTo(cx - 10, top + 2);
    tab.arcTo(QRectF(cx - 10, top, 4, 4), 180, -90);
    tab.lineTo(cx + 8, top);
    tab.arcTo(QRectF(cx + 6, top, 4, 4), 90, -90);
    tab.lineTo(cx + 10, top + 12);
    tab.lineTo(cx + 5, top + 12);
    tab.lineTo(cx, top + 18);
    tab.lineTo(cx - 5, top + 12);
    tab.lineTo(cx - 10, top + 12);
    tab.closeSubpath();
    p.setPen(QPen(QColor(0, 0, 0, 120), 0.8));
    p.setBrush(kPrimary);
    p.drawPath(tab);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(cx - 3, top + 4), QPointF(cx - 3, top + 9));
    p.drawLine(QPointF(cx + 3, top + 4), QPointF(cx + 3, top + 9));
}

// ---- pointer -------------------------------------------------------------------------

ImageReelTimeline::Hit ImageReelTimeline::hitTest(QPointF at) const
{
    // The first match wins, so the tests run from what lies on top to what lies beneath: controls
    // of the selected image, joins, keyframes, resize edges, thumbnails, then the bare strip.
    if (!reel_ || reel_->images.empty() || at.y() < bodyTop())
        return {};
    const int n = int(reel_->images.size());
    // The selection is set from outside without a check and may be -1 or past the end, so it is
    // tested before it is used as an index.
    if (selected_ >= 0 && selected_ < n) {
        const QRectF box = thumbRect(selected_);
        if (QRectF(box.right() - 20, box.top(), 20, 20).contains(at))
            return {Hit::deleteBadge, selected_};
        if (n >= 2 && box.width() >= 70) {
            const QRectF bar(box.center().x() - 31, box.bottom() - 22, 62, 18);
            if (QRectF(bar.left(), bar.top(), 18, 18).contains(at))
                return {Hit::moveLeft, selected_};
            if (QRectF(bar.right() - 18, bar.top(), 18, 18).contains(at))
                return {Hit::moveRight, selected_};
        }
    }
    for (int k = 1; k < n; ++k)
        if (QLineF(joinRect(k).center(), at).length() <= kJoinSize / 2)
            return {Hit::join, k};
    const double total = totalSec();
    for (int j = 0; j < int(keyframeTimes_.size()); ++j) {
        const double t = keyframeTimes_[std::size_t(j)];
        if (t >= 0 && t <= total + 0.001
            && QRectF(xOf(t) - kMarkerZone / 2, bodyTop(), kMarkerZone, kMarkerZone).contains(at))
            return {Hit::keyframe, j};
    }
    for (int i = 0; i < n; ++i) {
        const QRectF box = thumbRect(i);
        if (at.y() < box.top() || at.y() > box.bottom())
            continue;
        // The grip reaches 12 pixels inside the right edge and 2 beyond it. All edges are tried
        // before any thumbnail, otherwise the next image would claim those 2 pixels.
        if (at.x() >= box.right() - 12 && at.x() <= box.right() + 2)
            return {Hit::resize, i};
    }
    for (int i = 0; i < n; ++i)
        if (thumbRect(i).contains(at))
            return {Hit::thumb, i};
    return {Hit::strip, -1};
}

void ImageReelTimeline::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    const Hit hit = hitTest(at);
    pressAt_ = at;
    // A later drag measures from this offset and pressAt_, not from the previous event.
    pressOffset_ = offset_;
    switch (hit.kind) {
    case Hit::deleteBadge: emit deleteRequested(hit.index); return;
    case Hit::moveLeft: emit moveSelectedRequested(-1); return;
    case Hit::moveRight: emit moveSelectedRequested(+1); return;
    case Hit::join: openJoinMenu(hit.index, event->globalPosition().toPoint()); return;
    case Hit::keyframe: openKeyframeMenu(hit.index, event->globalPosition().toPoint()); return;
    case Hit::resize:
        lastResizeX_ = at.x();
        beginResize(hit.index);
        return;
    case Hit::thumb:
        // Still undecided: release makes it a click, holding makes it a reorder, and moving makes
        // it a scroll.
        pressedThumb_ = hit.index;
        longPress_->start();
        return;
    case Hit::strip:
    case Hit::none: break;
    }
}

void ImageReelTimeline::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (!(event->buttons() & Qt::LeftButton)) {
        setCursor(hitTest(at).kind == Hit::resize ? Qt::SizeHorCursor
                  : hitTest(at).kind == Hit::join || hitTest(at).kind == Hit::keyframe ? Qt::PointingHandCursor
                                                                                       : Qt::ArrowCursor);
        return;
    }
    if (resizeIndex_) {
        // resizeBy() adds to the current width, so it needs the step since the last event, not the
        // distance from the press.
        resizeBy(at.x() - lastResizeX_);
        lastResizeX_ = at.x();
        return;
    }
    if (reorderIndex_) {
        moveTo(at.x());
        return;
    }
    // Under 6 pixels of sideways movement the press may still become a click or a long press.
    if (pressedThumb_ && std::abs(at.x() - pressAt_.x()) < kDragSlop)
        return;
    // A drag of the strip: scrolls, seeks, and pauses a playing preview once.
    longPress_->stop();
    pressedThumb_.reset();
    // A scroll has to begin below the header, but once begun it continues wherever the pointer
    // goes.
    if (!userScrolling_ && at.y() >= bodyTop()) {
        userScrolling_ = true;
        if (playing_)
            emit userScrub();
    }
    if (userScrolling_)
        scrollTo(pressOffset_ - (at.x() - pressAt_.x()), true);
}

void ImageReelTimeline::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    longPress_->stop();
    // At most one outcome applies. pressedThumb_ is still set only if neither the long press nor a
    // scroll took over, which is what makes this a click.
    if (resizeIndex_)
        endResize();
    else if (reorderIndex_)
        endMove();
    else if (pressedThumb_)
        emit selectRequested(*pressedThumb_);
    pressedThumb_.reset();
    userScrolling_ = false;
}

void ImageReelTimeline::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const int dy = event->angleDelta().y();
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        zoomAtPlayhead(dy > 0 ? 1.15 : 1 / 1.15);
        return;
    }
    if (dy != 0)
        scrollTo(offset_ - dy, true);
}

bool ImageReelTimeline::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const Hit hit = hitTest(help->pos());
    if (hit.kind == Hit::join) {
        // A join hit is reported only for an existing reel and a valid boundary, so neither is
        // checked again.
        const ReelTransition t = reel_->images[std::size_t(hit.index)].transitionIn;
        QToolTip::showText(help->globalPos(), t == ReelTransition::none
                                                  ? QStringLiteral("Add transition")
                                                  : QStringLiteral("Transition: ") + reelTransitionLabel(t));
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void ImageReelTimeline::openJoinMenu(int boundary, QPoint at)
{
    const ReelTransition current = reel_->images[std::size_t(boundary)].transitionIn;
    QMenu menu(this);
    menu.setObjectName("joinMenu");
    menu.setStyleSheet("QMenu { background: #1f1f24; color: #fff; } QMenu::item { padding: 9px 18px; }"
                       "QMenu::item:selected { background: #2f2f38; } QMenu::separator { background: #444; height: 1px; }");
    for (ReelTransition t : kReelTransitions) {
        QAction* a = menu.addAction(transitionGlyph(t) + "   " + reelTransitionLabel(t));
        // The value travels with the action and is cast back once the user has chosen.
        a->setData(int(t));
        if (t == current) {
            QFont bold = a->font();
            bold.setWeight(QFont::DemiBold);
            a->setFont(bold);
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
    menu.addSeparator();
    QAction* all = menu.addAction(QString::fromUtf8("\u2398   Apply this to all transitions"));
    QPointer<ImageReelTimeline> guard(this);
    QAction* chosen = menu.exec(at);
    if (!guard || !chosen)
        return;
    // This action carries no data and is recognised by its pointer. It spreads the transition this
    // join had when the menu opened.
    if (chosen == all)
        emit transitionToAllRequested(current);
    else
        emit transitionRequested(boundary, ReelTransition(chosen->data().toInt()));
}

void ImageReelTimeline::openKeyframeMenu(int keyframe, QPoint at)
{
    QMenu menu(this);
    menu.setStyleSheet("QMenu { background: #1f1f24; color: #fff; } QMenu::item { padding: 9px 18px; }"
                       "QMenu::item:selected { background: #2f2f38; }");
    QAction* remove = menu.addAction(QString::fromUtf8("\U0001F5D1  Delete keyframe"));
    QPointer<ImageReelTimeline> guard(this);
    // Closing the menu without a choice returns null, which does not equal the action, so nothing
    // is deleted.
    if (menu.exec(at) == remove && guard)
        emit deleteKeyframeRequested(keyframe);
}
