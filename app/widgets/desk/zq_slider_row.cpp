/*
 * Lays out and paints one slider row, and translates between the owner's doubles and the slider's
 * whole positions 0..steps(). valueAt() turns a position into a value; syncSlider() goes the other
 * way. A user's move travels from the track's mouse handlers through valueChanged to changed() and
 * changeEnd(), but value_ stays as it is until the owner calls setValue. The syncing_ flag keeps
 * the row's own slider updates from being reported as user changes.
 */
#include "app/widgets/desk/zq_slider_row.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <cmath>

#include "app/config/zq_colors.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_text.h"

namespace {

constexpr int kSliderLabelBox = 92;
constexpr int kSliderValueBox = 46;
constexpr int kSliderHeight = 24;
// Positions of a slider without divisions.
constexpr int kSliderFineSteps = 1000;

// The slider in the kit's look: 2 px track, accent active part and thumb (radius 6),
// a 12 px halo while held.
class ZqSliderTrack : public QSlider {
public:
    explicit ZqSliderTrack(QWidget* parent)
        : QSlider(Qt::Horizontal, parent)
    {
        setFixedHeight(kSliderHeight);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 12 px inset leaves room for the halo at both ends. The mouse handlers use the same
        // inset, and the three must agree or the thumb drifts from the pointer.
        const qreal left = 12;
        const qreal right = width() - 12;
        // An empty range puts the thumb at the left end instead of dividing by zero.
        const qreal span = maximum() > minimum() ? double(value() - minimum()) / (maximum() - minimum()) : 0.0;
        const qreal x = left + span * std::max(0.0, right - left);
        const qreal y = height() / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(ZqText::color(c.control));
        p.drawRoundedRect(QRectF(left, y - 1, std::max(0.0, right - left), 2), 1, 1);
        p.setBrush(ZqText::color(c.accent));
        p.drawRoundedRect(QRectF(left, y - 1, x - left, 2), 1, 1);
        if (isSliderDown()) {
            p.setBrush(ZqText::color(c.accent, 0.12));
            p.drawEllipse(QPointF(x, y), 12, 12);
        }
        p.setBrush(ZqText::color(c.accent));
        p.drawEllipse(QPointF(x, y), 6, 6);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // A press anywhere on the track takes the thumb there and holds it.
        const qreal left = 12;
        const qreal right = width() - 12;
        // On a 212 px wide track a press at x = 59 gives (59 - 12) / 188 = 0.25, position 250 of
        // 1000. A track with no usable width gives 0.
        const qreal f = right > left ? tolerantClamp((e->position().x() - left) / (right - left), 0.0, 1.0) : 0.0;
        // Must come before the position changes: valueChanged then finds the slider held, and the
        // row holds back changeEnd until the release.
        setSliderDown(true);
        setSliderPosition(minimum() + int(std::lround(f * (maximum() - minimum()))));
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!isSliderDown())
            return;
        const qreal left = 12;
        const qreal right = width() - 12;
        const qreal f = right > left ? tolerantClamp((e->position().x() - left) / (right - left), 0.0, 1.0) : 0.0;
        setSliderPosition(minimum() + int(std::lround(f * (maximum() - minimum()))));
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        // Emits sliderReleased, which the row turns into changeEnd, even when the press did not
        // move the thumb.
        if (isSliderDown())
            setSliderDown(false);
    }
};

} // namespace

ZqSliderRow::ZqSliderRow(const QString& label, double value, double min, double max, QWidget* parent)
    : QWidget(parent)
    , label_(label)
    , value_(value)
    , min_(min)
    , max_(max)
    , labelBox_(kSliderLabelBox)
    , slider_(new ZqSliderTrack(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kSliderHeight + 4);
    // With tracking on, valueChanged fires during the drag and not just at its end.
    slider_->setTracking(true);
    // Runs before the connections below, so the starting value is not reported.
    syncSlider();
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        if (syncing_)
            return;
        const double v = valueAt(position);
        emit changed(v);
        // A held slider gets its changeEnd from sliderReleased instead; sending it here too would
        // end the drag at every move.
        if (!slider_->isSliderDown())
            emit changeEnd(v);
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] { emit changeEnd(valueAt(slider_->value())); });
}

QSize ZqSliderRow::sizeHint() const
{
    return {280, kSliderHeight + 4};
}

int ZqSliderRow::steps() const
{
    return divisions_ > 0 ? divisions_ : kSliderFineSteps;
}

double ZqSliderRow::valueAt(int position) const
{
    if (max_ <= min_)
        return min_;
    // With 20..70 in 10 divisions, position 3 is 20 + 50 * 3 / 10 = 35.
    return min_ + (max_ - min_) * double(position) / steps();
}

double ZqSliderRow::shownValue() const
{
    // value_ keeps what the owner gave, so a value of 150 shown as 100 appears in full once the
    // range reaches 200.
    return tolerantClamp(value_, min_, max_);
}

void ZqSliderRow::syncSlider()
{
    // Set before setRange, since shrinking the range can already move the slider and fire
    // valueChanged.
    syncing_ = true;
    slider_->setRange(0, steps());
    // 1000 fine steps give a step of 10 and a page of 100; with 5 divisions both quotients are 0
    // and are raised to 1.
    slider_->setSingleStep(std::max(1, steps() / 100));
    slider_->setPageStep(std::max(1, steps() / 10));
    const double f = max_ > min_ ? (shownValue() - min_) / (max_ - min_) : 0.0;
    // Rounds to the nearest position: 37 in 20..70 with 10 divisions is 3.4, so the thumb stands
    // at 3, while value_ remains 37.
    slider_->setValue(int(std::lround(f * steps())));
    syncing_ = false;
}

void ZqSliderRow::setValue(double value)
{
    value_ = value;
    // During a drag the thumb follows the pointer, so an owner echoing changed() back cannot pull
    // it away. By the time changeEnd is emitted the slider is no longer held, and a setValue made
    // there moves it.
    if (!slider_->isSliderDown())
        syncSlider();
}

void ZqSliderRow::setRange(double min, double max)
{
    min_ = min;
    max_ = max;
    syncSlider();
}

void ZqSliderRow::setDivisions(int divisions)
{
    // Zero or less means no divisions, which selects the fine steps.
    divisions_ = std::max(0, divisions);
    syncSlider();
}

void ZqSliderRow::setValueText(const QString& text)
{
    valueText_ = text;
    update();
}

void ZqSliderRow::setIcon(const ZqIcon& icon)
{
    icon_ = icon;
    // An icon shifts the label by 20 px, so the slider has to move and shrink with it.
    placeSlider();
    update();
}

void ZqSliderRow::alignLabels(const QList<ZqSliderRow*>& rows)
{
    int box = kSliderLabelBox;
    for (const ZqSliderRow* row : rows) {
        const QFontMetrics metrics(ZqText::label(ZqColors::of(row)).font);
        // The advance is rounded; eliding measures the unrounded width, so two pixels spare.
        box = std::max(box, metrics.horizontalAdvance(row->label_) + 4 + 2);
    }
    // A second pass, because the widest label is known only after all rows are measured.
    for (ZqSliderRow* row : rows) {
        row->labelBox_ = box;
        row->placeSlider();
        row->update();
    }
}

void ZqSliderRow::placeSlider()
{
    // Must match the offsets in paintEvent. At 280 px with an icon the slider starts at 112 and is
    // 280 - 112 - 46 = 122 wide.
    const int left = (icon_.isNull() ? 0 : 14 + 6) + labelBox_;
    slider_->setGeometry(left, (height() - kSliderHeight) / 2, std::max(0, width() - left - kSliderValueBox), kSliderHeight);
}

void ZqSliderRow::resizeEvent(QResizeEvent*)
{
    placeSlider();
}

void ZqSliderRow::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    int left = 0;
    if (!icon_.isNull()) {
        icon_.paint(p, QRectF(0, 0, 14, height()), 14, ZqText::color(c.textMuted));
        left = 14 + 6;
    }
    const ZqTextStyle label = ZqText::label(c);
    p.setFont(label.font);
    p.setPen(label.color);
    p.drawText(QRect(left, 0, labelBox_ - 4, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(label.font).elidedText(label_, Qt::ElideRight, labelBox_ - 4));
    const ZqTextStyle value = ZqText::value(c);
    p.setFont(value.font);
    p.setPen(value.color);
    p.drawText(QRect(width() - kSliderValueBox, 0, kSliderValueBox, height()), Qt::AlignVCenter | Qt::AlignRight,
               QFontMetrics(value.font).elidedText(valueText_, Qt::ElideRight, kSliderValueBox));
}
