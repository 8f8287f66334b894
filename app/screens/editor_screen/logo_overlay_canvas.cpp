/*
 * Draws the logo, the scrolling ticker, the exclusive band and the timestamp over a preview, and
 * lets the logo and the stamp be dragged. setInputs is the entry point: it stores the inputs,
 * starts or stops the animations and the clock, then places the drag handles, and painting reads
 * the result. Geometry goes through box(), the template fitted into the widget, and k(), the
 * overlay pixels per template pixel. A drag lives in logoDrag_ or stampDrag_, as a centre in
 * pixels from the box's corner, and overrides the project's position until release. The project is
 * not written here; new positions leave through the callbacks as fractions of the box.
 */
#include "app/screens/editor_screen/logo_overlay_canvas.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/overlay_math.h"
#include "app/models/global_logo_state.h"
#include "app/services/text_renderer.h"
#include "app/services/timestamp_renderer.h"

namespace {

// A pointer target over the preview: reports presses, moves (as deltas) and releases.
class OverlayHandle : public QWidget {
public:
    // Each callback may be empty and is tested before the call; the stamp's handle, for one, sets
    // no onPress.
    std::function<void()> onPress;
    std::function<void(QPointF)> onMove;
    std::function<void(bool moved)> onRelease;

    explicit OverlayHandle(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        last_ = e->globalPosition();
        moved_ = false;
        if (onPress)
            onPress();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Measured in global coordinates because the handle itself is moved under the pointer
        // during a drag, which would falsify deltas taken from local positions.
        const QPointF delta = e->globalPosition() - last_;
        last_ = e->globalPosition();
        // One non-zero delta marks the whole gesture as a drag until the next press; logoRelease
        // uses this to tell a tap from a drag.
        if (delta.manhattanLength() > 0)
            moved_ = true;
        if (onMove)
            onMove(delta);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (onRelease)
            onRelease(moved_);
    }

private:
    QPointF last_;
    bool moved_ = false;
};

QFont overlayFont(const QString& family, double pixelSize, int weight, bool italic)
{
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    // Qt needs a pixel size above zero, so a very small preview still gets a 1 pixel font.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    return font;
}

// One description for both the ticker and the band, so that measuring and painting share their
// code. The units differ: fontSize is multiplied by k when used, while imageHeight arrives already
// multiplied and must not be scaled again.
struct OverlayBarStyle {
    QString text;
    QString family;
    double fontSize = 20; // template pixels
    int weight = 600;
    bool italic = false;
    std::uint32_t textColour = 0xFFFFFFFFu;
    // Colours are ARGB with alpha in the top byte, so the default 0 paints a fully transparent
    // bar.
    std::uint32_t fill = 0;
    double opacity = 1;
    std::optional<QString> imagePath;
    QString imagePosition;
    double imageHeight = 0; // overlay pixels
};

// The content length L: the text on one line plus, when the picture's file exists, its
// height and the gap (a position other than start or end draws nothing but counts).
double overlayContentLength(const OverlayBarStyle& s, double k)
{
    // Measured at the template font size and scaled afterwards, so the length keeps its proportion
    // to the bar at every preview size.
    double length = TextRenderer::lineWidth(s.text, s.family, s.fontSize, s.weight) * k;
    if (s.imagePath && !s.imagePath->isEmpty() && QFileInfo::exists(*s.imagePath))
        length += s.imageHeight + 8 * k;
    return length;
}

void overlayPaintBar(QPainter& p, const QRectF& bar, const OverlayBarStyle& s, double k, double phase, bool leftToRight)
{
    // The opacity and the clip set below must not reach whatever is painted next with the same
    // painter, hence the save and restore pair.
    p.save();
    p.setOpacity(std::clamp(s.opacity, 0.0, 1.0));
    p.fillRect(bar, QColor::fromRgba(s.fill));
    // The content starts and ends its run outside the bar, so without the clip it would show
    // beside it.
    p.setClipRect(bar);
    const double length = overlayContentLength(s, k);
    double x = bar.left() + LogoOverlayCanvas::BarMotion::xAt(phase, bar.width(), length, leftToRight);
    const double gap = 8 * k;
    QImage image;
    const bool drawImage = s.imagePath && QFileInfo::exists(*s.imagePath)
                           && (s.imagePosition == QLatin1String("start") || s.imagePosition == QLatin1String("end"));
    if (drawImage)
        image = QImage(*s.imagePath).scaledToHeight(std::max(1, int(std::lround(s.imageHeight))), Qt::SmoothTransformation);
    // Captures x by reference and moves it on by the picture's width, so the order of the calls
    // below is the layout: picture, gap, text for "start", and text, gap, picture for "end".
    auto paintImage = [&] {
        p.drawImage(QPointF(x, bar.center().y() - image.height() / 2.0), image);
        x += image.width();
    };
    if (drawImage && s.imagePosition == QLatin1String("start")) {
        paintImage();
        x += gap;
    }
    p.setFont(overlayFont(s.family, s.fontSize * k, s.weight, s.italic));
    p.setPen(QColor::fromRgba(s.textColour));
    const double textWidth = TextRenderer::lineWidth(s.text, s.family, s.fontSize, s.weight) * k;
    // Qt clips text to this rectangle. The font's pixel size is rounded and can draw slightly
    // wider than the scaled measure, so 4 * k of slack is added; x still advances by the measured
    // width alone.
    p.drawText(QRectF(x, bar.top(), textWidth + 4 * k, bar.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s.text);
    x += textWidth;
    if (drawImage && s.imagePosition == QLatin1String("end")) {
        x += gap;
        paintImage();
    }
    p.restore();
}

// Opacity is left at 1 here; only the band has a setting for it. The picture takes 80% of the
// bar's height: with scrollHeight 60 and k 0.5 the bar is 30 pixels high and the picture 24.
OverlayBarStyle overlayTickerStyle(const ProjectModel& p, double k)
{
    OverlayBarStyle s;
    s.text = p.scrollText.value_or(QString());
    s.family = p.scrollFontFamily;
    s.fontSize = p.scrollFontSize;
    s.weight = p.scrollBold ? 700 : 600;
    s.italic = p.scrollItalic;
    s.textColour = p.scrollTextColor;
    s.fill = p.scrollBgColor;
    s.imagePath = p.scrollImagePath;
    s.imagePosition = p.scrollImagePosition;
    s.imageHeight = p.scrollHeight * k * 0.8;
    return s;
}

OverlayBarStyle overlayBandStyle(const ProjectModel& p, double k)
{
    OverlayBarStyle s;
    s.text = p.exclusiveText.value_or(QString());
    s.family = p.exclusiveFontFamily;
    s.fontSize = p.exclusiveFontSize;
    s.weight = p.exclusiveBold ? 700 : 600;
    s.italic = p.exclusiveItalic;
    s.textColour = p.exclusiveTextColor;
    s.fill = p.exclusiveBgColor;
    s.opacity = p.exclusiveOpacity;
    s.imagePath = p.exclusiveImagePath;
    s.imagePosition = p.exclusiveImagePosition;
    // 1.6 times the font size is the bar height that bandBar() computes, so the two factors must
    // change together for the picture to stay at 80% of the bar.
    s.imageHeight = 1.6 * p.exclusiveFontSize * k * 0.8;
    return s;
}

} // namespace

// Maps phase 0 to 1 onto a run that starts just outside one edge and ends just outside the other,
// so the loop's jump is not visible. With width 300 and length 100, left to right goes from -100
// to 300 and right to left from 300 to -100.
double LogoOverlayCanvas::BarMotion::xAt(double t, double width, double length, bool leftToRight)
{
    return leftToRight ? -length + t * (width + length) : width - t * (width + length);
}

LogoOverlayCanvas::LogoOverlayCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("logoOverlayCanvas"));
    // Mouse events pass through to what lies below. Qt applies this to child widgets too, which is
    // why the handles are created as children of the parent instead.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

LogoOverlayCanvas::~LogoOverlayCanvas()
{
    // The handles belong to the parent widget and their callbacks capture this, so they must go
    // with the canvas and not outlive it.
    delete logoHandle_.data();
    delete stampHandle_.data();
}

void LogoOverlayCanvas::setInputs(Inputs inputs)
{
    inputs_ = std::move(inputs);
    // Switching editing off in mid-drag drops the drag without calling onLogoDrop. While editing
    // stays on the drag survives, so new inputs may arrive from within onLogoDrag.
    if (!inputs_.logoEditing && dragging_)
        dragCancel();
    // The animations have to exist before updatePeriods, which skips a bar that has none.
    initScrollAnimation();
    initExclusiveAnimation();
    syncTsTicker();
    updatePeriods();
    placeHandles();
    update();
}

// ---------------------------------------------------------------- geometry

QRectF LogoOverlayCanvas::box() const
{
    // The lower limit of 1 avoids a division by zero while the template size is unset. A 1080 x
    // 1920 template in a 400 x 400 widget gets scale 0.2083, so a box of 225 x 400 that starts
    // 87.5 pixels from the left.
    const double wt = std::max(1, inputs_.templateWidth);
    const double ht = std::max(1, inputs_.templateHeight);
    const double scale = std::min(width() / wt, height() / ht);
    const QSizeF size(wt * scale, ht * scale);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

// The box keeps the template's proportions, so this one factor serves for widths as well as
// heights.
double LogoOverlayCanvas::k() const { return box().height() / std::max(1, inputs_.templateHeight); }

double LogoOverlayCanvas::tickerLength() const
{
    return inputs_.project ? overlayContentLength(overlayTickerStyle(*inputs_.project, k()), k()) : 0;
}

double LogoOverlayCanvas::bandLength() const
{
    return inputs_.project ? overlayContentLength(overlayBandStyle(*inputs_.project, k()), k()) : 0;
}

// Needs a project. scrollPosY is the distance from the template's bottom to the bar's lower edge:
// with k 0.5, a box bottom at 500, scrollPosY 40 and scrollHeight 60, the bar spans 450 to 480.
QRectF LogoOverlayCanvas::tickerBar() const
{
    const ProjectModel& p = *inputs_.project;
    const QRectF b = box();
    const double h = p.scrollHeight * k();
    return QRectF(b.left(), b.bottom() - p.scrollPosY * k() - h, b.width(), h);
}

// Needs a project. The height follows from the font size, not from a setting of its own: size 20
// at k 0.5 gives 16 pixels.
QRectF LogoOverlayCanvas::bandBar() const
{
    const ProjectModel& p = *inputs_.project;
    const QRectF b = box();
    const double ht = std::max(1, inputs_.templateHeight);
    const double h = 1.6 * p.exclusiveFontSize * k();
    const double lift = b.height() * p.exclusivePosYFor(ht) / ht;
    return QRectF(b.left(), b.bottom() - lift - h, b.width(), h);
}

double LogoOverlayCanvas::tickerPhase() const { return tickerAnim_ ? tickerAnim_->currentValue().toDouble() : 0; }

// ---------------------------------------------------------------- animations

namespace {
QVariantAnimation* overlayNewBar(QObject* parent, QWidget* view)
{
    auto* anim = new QVariantAnimation(parent);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    // Only a starting value; overlaySetPeriod replaces it once the width and the text length are
    // known. The loop count of -1 repeats without end.
    anim->setDuration(10000);
    anim->setLoopCount(-1);
    QObject::connect(anim, &QVariantAnimation::valueChanged, view, [view] { view->update(); });
    anim->start();
    return anim;
}

void overlaySyncBar(QVariantAnimation*& anim, bool hasText, QObject* parent, QWidget* view, double& period)
{
    if (!hasText) {
        delete anim;
        anim = nullptr;
        // A new animation starts with the 10 s duration again, so the remembered period must be
        // cleared too. If an old 8 s were kept, a new text that also needs 8 s would count as
        // unchanged and run at 10 s.
        period = 0;
        return;
    }
    if (!anim)
        anim = overlayNewBar(parent, view);
    else if (anim->state() != QAbstractAnimation::Running)
        anim->start();
}

// A new period replaces the running one only when it differs by more than 0.3 s; the
// bar goes on from the phase it is at.
void overlaySetPeriod(QVariantAnimation* anim, double& period, double next)
{
    if (!anim || !OverlayMath::periodNeedsReplacing(period, next))
        return;
    // Read before setDuration, because the value depends on the current time relative to the
    // duration. At phase 0.25 a new period of 8 s sets the duration to 8000 ms and the time to
    // 2000 ms, so the text does not jump back to its start.
    const double phase = anim->currentValue().toDouble();
    period = next;
    const int ms = int(std::lround(next * 1000));
    anim->setDuration(ms);
    anim->setCurrentTime(int(std::lround(phase * ms)));
}
} // namespace

void LogoOverlayCanvas::initScrollAnimation()
{
    const bool text = inputs_.project && inputs_.project->scrollText && !inputs_.project->scrollText->isEmpty();
    overlaySyncBar(tickerAnim_, text, this, this, tickerPeriod_);
}

void LogoOverlayCanvas::initExclusiveAnimation()
{
    const bool text = inputs_.project && inputs_.project->exclusiveText && !inputs_.project->exclusiveText->isEmpty();
    overlaySyncBar(bandAnim_, text, this, this, bandPeriod_);
}

void LogoOverlayCanvas::updatePeriods()
{
    // Without a width there is no run to time; resizeEvent calls this again when the widget gets
    // its size.
    if (!inputs_.project || box().width() <= 0)
        return;
    const double w = box().width();
    overlaySetPeriod(tickerAnim_, tickerPeriod_, OverlayMath::barPeriodSec(w, tickerLength(), k(), inputs_.project->scrollSpeed));
    overlaySetPeriod(bandAnim_, bandPeriod_, OverlayMath::barPeriodSec(w, bandLength(), k(), inputs_.project->exclusiveSpeed));
}

// The stamp's text is worked out at paint time, so the clock only asks for repaints. At two per
// second a change of second shows about half a second late at most.
void LogoOverlayCanvas::syncTsTicker()
{
    const bool shown = inputs_.project && inputs_.project->timestampEnabled && inputs_.timestampOnStep;
    if (shown && !clock_) {
        clock_ = new QTimer(this);
        clock_->setInterval(500);
        connect(clock_, &QTimer::timeout, this, [this] {
            if (isVisible())
                update();
        });
        clock_->start();
    } else if (!shown && clock_) {
        delete clock_;
        clock_ = nullptr;
    }
}

bool LogoOverlayCanvas::clockRunning() const { return clock_ && clock_->isActive(); }

// ---------------------------------------------------------------- the stamp

QStringList LogoOverlayCanvas::stampEntries(qint64 nowMs) const
{
    const ProjectModel& p = *inputs_.project;
    // A custom moment is used only when its epoch value is set; otherwise the stamp follows nowMs.
    const QDateTime moment = p.timestampSource == QLatin1String("custom") && p.timestampCustomEpochMs
                                 ? QDateTime::fromMSecsSinceEpoch(*p.timestampCustomEpochMs)
                                 : QDateTime::fromMSecsSinceEpoch(nowMs);
    const QString date = formatStampPattern(moment, p.timestampDateFormat);
    const QString time = formatStampPattern(moment, p.timestampTimeFormat);
    const QString custom = p.timestampCustomText.trimmed();
    const QString type = p.timestampType;
    // The placeholder keeps the list from being empty, which stampShown relies on when it takes
    // the remainder by its size.
    if (type == QLatin1String("custom"))
        return {custom.isEmpty() ? QStringLiteral("Text") : custom};
    if (type == QLatin1String("all")) {
        QStringList entries{time, date};
        if (!custom.isEmpty())
            entries << custom;
        return entries;
    }
    if (type == QLatin1String("time"))
        return {time};
    if (type == QLatin1String("date"))
        return {date};
    // An unknown type ends here as well and shows time and date in turn.
    return {time, date};
}

QString LogoOverlayCanvas::stampShown(qint64 nowMs) const
{
    const QStringList entries = stampEntries(nowMs);
    const ProjectModel& p = *inputs_.project;
    // A value of zero or less means 3 seconds, and the minimum of 1 ms keeps the divisor above
    // zero. With two entries and 3 s, nowMs 7000 gives 7000 / 3000 = 2, remainder 0, so the first
    // entry. The turn follows nowMs even when the stamp shows a fixed custom moment.
    const qint64 period = std::max<qint64>(1, std::llround((p.timestampAlternateSec > 0 ? p.timestampAlternateSec : 3) * 1000));
    return entries.at(int((nowMs / period) % entries.size()));
}

QRectF LogoOverlayCanvas::stampBox(qint64 nowMs) const
{
    const ProjectModel& p = *inputs_.project;
    const int weight = p.timestampBold ? 700 : 400;
    // Sized for the widest entry, so the box does not change its width each time the entries
    // alternate. Font size 40 at k 0.5 gives f = 20: half of it as padding on each side and a
    // height of 34.
    double widest = 0;
    for (const QString& entry : stampEntries(nowMs))
        widest = std::max(widest, TextRenderer::lineWidth(entry, p.timestampFontFamily, p.timestampFontSize, weight));
    const double f = p.timestampFontSize * k();
    const QSizeF size(widest * k() + f, 1.7 * f);
    const QRectF b = box();
    const QPointF centre = stampDrag_ ? *stampDrag_ + b.topLeft()
                                      : QPointF(b.left() + b.width() * p.timestampPosX, b.top() + b.height() * p.timestampPosY);
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

// ---------------------------------------------------------------- the logo

QRectF LogoOverlayCanvas::logoRect() const
{
    const ProjectModel& p = *inputs_.project;
    const GlobalLogoState& logo = GlobalLogoState::instance();
    const QRectF b = box();
    // The scale is a fraction of the box width, and the height follows from the logo's own
    // proportions: a 225 pixel box at scale 0.2 gives 45, and 22.5 high at a ratio of 0.5.
    const double w = b.width() * p.logoScale();
    const double h = w * logo.heightPerWidth();
    const QPointF centre = logoDrag_ ? *logoDrag_ + b.topLeft() : QPointF(b.left() + b.width() * p.logoPosX(), b.top() + b.height() * p.logoPosY());
    return QRectF(centre - QPointF(w / 2, h / 2), QSizeF(w, h));
}

// Takes a centre in pixels from the box's corner and returns fractions of the box, so the box must
// not be empty. Normally the centre stays 2% inside the edges and the logo may hang over; in the
// brand edition the margin is half the logo, which keeps all of it inside. A logo 30% wide is then
// held between 0.15 and 0.85.
QPointF LogoOverlayCanvas::clampLogoCentre(QPointF centre) const
{
    const QRectF b = box();
    const QRectF r = logoRect();
    double mx = 0.02, my = 0.02;
    if (ProjectModel::isBrandEdition()) {
        mx = r.width() / 2 / b.width();
        my = r.height() / 2 / b.height();
    }
    // A logo larger than the box would make the lower limit exceed the upper, for which std::clamp
    // is undefined, so it is centred on that axis.
    auto axis = [](double v, double m) { return m > 1 - m ? 0.5 : std::clamp(v, m, 1 - m); };
    return {axis(centre.x() / b.width(), mx), axis(centre.y() / b.height(), my)};
}

void LogoOverlayCanvas::logoPress()
{
    if (!inputs_.logoEditing)
        return;
    dragging_ = true;
    // Starts from where the logo is drawn, not from the pointer, so it does not jump when grabbed
    // off centre.
    logoDrag_ = logoRect().center() - box().topLeft();
    update();
}

void LogoOverlayCanvas::logoMove(QPointF delta)
{
    if (!dragging_ || !logoDrag_)
        return;
    const QPointF f = clampLogoCentre(*logoDrag_ + delta);
    // The clamped centre is stored, so movement past the limit is not saved up and the logo turns
    // back as soon as the pointer does.
    logoDrag_ = QPointF(f.x() * box().width(), f.y() * box().height());
    placeHandles();
    update();
    if (inputs_.onLogoDrag)
        inputs_.onLogoDrag(f.x(), f.y());
}

void LogoOverlayCanvas::logoRelease(bool moved)
{
    // Outside editing the handle serves only for taps. In editing, a release after a plain press
    // also reports a drop, at the clamped current position.
    if (!inputs_.logoEditing) {
        if (!moved && inputs_.onLogoTap)
            inputs_.onLogoTap();
        return;
    }
    if (!dragging_ || !logoDrag_)
        return;
    const QPointF f = clampLogoCentre(*logoDrag_);
    // The drag is cleared before the callback, so code run from onLogoDrop sees the canvas out of
    // its drag state.
    dragging_ = false;
    logoDrag_.reset();
    update();
    if (inputs_.onLogoDrop)
        inputs_.onLogoDrop(f.x(), f.y());
}

void LogoOverlayCanvas::stampMove(QPointF delta)
{
    if (!inputs_.timestampEditing)
        return;
    const QRectF b = box();
    // No press handler prepares this drag; the first move starts it from the project's position.
    const QPointF from = stampDrag_ ? *stampDrag_ : QPointF(b.width() * inputs_.project->timestampPosX, b.height() * inputs_.project->timestampPosY);
    const QPointF to = from + delta;
    // The margin is a fixed 2% whatever the stamp's size: in a box 225 pixels wide the centre
    // stays between 4.5 and 220.5.
    const double fx = std::clamp(to.x() / b.width(), 0.02, 0.98);
    const double fy = std::clamp(to.y() / b.height(), 0.02, 0.98);
    stampDrag_ = QPointF(fx * b.width(), fy * b.height());
    placeHandles();
    update();
    if (inputs_.onTimestampMove)
        inputs_.onTimestampMove(fx, fy);
}

void LogoOverlayCanvas::stampRelease()
{
    // A press without a move leaves no drag position, so a mere click on the stamp reports
    // nothing.
    if (!stampDrag_)
        return;
    const QRectF b = box();
    const double fx = std::clamp(stampDrag_->x() / b.width(), 0.02, 0.98);
    const double fy = std::clamp(stampDrag_->y() / b.height(), 0.02, 0.98);
    stampDrag_.reset();
    update();
    if (inputs_.onTimestampDrop)
        inputs_.onTimestampDrop(fx, fy);
}

void LogoOverlayCanvas::dragCancel()
{
    dragging_ = false;
    logoDrag_.reset();
    stampDrag_.reset();
    placeHandles();
    update();
}

// ---------------------------------------------------------------- handles

void LogoOverlayCanvas::placeHandles()
{
    QWidget* host = parentWidget();
    if (!host || !inputs_.project)
        return;
    const GlobalLogoState& logo = GlobalLogoState::instance();
    // Does not depend on logoEditing, because the handle must also be there to report taps outside
    // editing.
    const bool logoShown = logo.logoPath && !logo.logoPath->isEmpty() && inputs_.showLogo;
    if (logoShown && !logoHandle_) {
        auto* handle = new OverlayHandle(host);
        handle->setObjectName(QStringLiteral("overlayLogoHandle"));
        handle->onPress = [this] { logoPress(); };
        handle->onMove = [this](QPointF d) { logoMove(d); };
        handle->onRelease = [this](bool moved) { logoRelease(moved); };
        logoHandle_ = handle;
    }
    if (logoHandle_) {
        logoHandle_->setVisible(logoShown && isVisible());
        // logoRect is in canvas coordinates while the handle lives in the parent, hence the shift
        // by pos().
        if (logoShown)
            logoHandle_->setGeometry(logoRect().translated(pos()).toAlignedRect());
        logoHandle_->raise();
    }
    // Unlike the logo, the stamp has a handle only while it is being edited, since it has no tap
    // action.
    const bool stampShown = inputs_.timestampEditing && inputs_.project->timestampEnabled && inputs_.timestampOnStep;
    if (stampShown && !stampHandle_) {
        auto* handle = new OverlayHandle(host);
        handle->setObjectName(QStringLiteral("overlayStampHandle"));
        handle->onMove = [this](QPointF d) { stampMove(d); };
        handle->onRelease = [this](bool) { stampRelease(); };
        stampHandle_ = handle;
    }
    if (stampHandle_) {
        stampHandle_->setVisible(stampShown && isVisible());
        if (stampShown)
            stampHandle_->setGeometry(stampBox(QDateTime::currentMSecsSinceEpoch()).translated(pos()).toAlignedRect());
        // Raised after the logo's handle, so the stamp gets the pointer where the two overlap.
        stampHandle_->raise();
    }
}

void LogoOverlayCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The box scales with the widget, so both the run lengths and the handle positions are out of
    // date after a resize.
    updatePeriods();
    placeHandles();
}

void LogoOverlayCanvas::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Handles are placed in the parent's coordinates and do not follow when only the canvas moves.
    placeHandles();
}

// ---------------------------------------------------------------- drawing

void LogoOverlayCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFrame(painter, QDateTime::currentMSecsSinceEpoch());
}

// The time is a parameter, so a frame can be drawn for a given moment. Paint order is stacking
// order: logo, ticker, band, and the stamp on top.
void LogoOverlayCanvas::paintFrame(QPainter& painter, qint64 nowMs)
{
    if (!inputs_.project)
        return;
    const ProjectModel& p = *inputs_.project;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double kk = k();
    const GlobalLogoState& logo = GlobalLogoState::instance();
    // The logo is painted here only in editing. During a drag its picture is left out and a tinted
    // frame shows the place; a logo that is not an image gets just the frame.
    if (logo.logoPath && !logo.logoPath->isEmpty() && inputs_.showLogo && inputs_.logoEditing) {
        const QRectF r = logoRect();
        if (!dragging_ && logo.logoIsImage) {
            const QImage image(*logo.logoPath);
            if (!image.isNull())
                painter.drawImage(r, image);
            else
                painter.drawText(r, Qt::AlignCenter, QStringLiteral("🖼"));
        }
        QPainterPath frame;
        frame.addRoundedRect(r, 4, 4);
        if (dragging_) {
            painter.fillPath(frame, QColor(0x4F, 0xC3, 0xF7, 38));
            painter.setPen(QPen(QColor(0x4F, 0xC3, 0xF7), 2));
        } else {
            painter.setPen(QPen(QColor(255, 255, 255, 138), 1));
        }
        painter.drawPath(frame);
    }
    if (p.scrollText && !p.scrollText->isEmpty() && inputs_.tickerOnStep)
        overlayPaintBar(painter, tickerBar(), overlayTickerStyle(p, kk), kk, tickerPhase(), p.scrollMovesLeftToRight());
    // The animation is tested because its value is read directly; the ticker needs no such test,
    // as tickerPhase returns 0 without one.
    if (p.exclusiveText && !p.exclusiveText->isEmpty() && inputs_.bandOnStep && bandAnim_)
        overlayPaintBar(painter, bandBar(), overlayBandStyle(p, kk), kk, bandAnim_->currentValue().toDouble(),
                        p.exclusiveMovesLeftToRight());
    if (p.timestampEnabled && inputs_.timestampOnStep) {
        const QRectF r = stampBox(nowMs);
        painter.fillRect(r, QColor::fromRgba(p.timestampRectColor));
        if (inputs_.timestampEditing) {
            painter.setPen(QPen(QColor::fromRgba(0xFF00E5FFu), 2));
            painter.drawRect(r);
        }
        // Family, size and weight must match those measured in stampBox, or the text no longer
        // fits its rectangle.
        painter.setFont(overlayFont(p.timestampFontFamily, p.timestampFontSize * kk, p.timestampBold ? 700 : 400, false));
        painter.setPen(QColor::fromRgba(p.timestampTextColor));
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, stampShown(nowMs));
    }
}
