/*
 * Builds the input widgets of an editor panel and converts colours to and from their text form.
 * The controls do not depend on each other's state: a caller passes a starting value and a
 * callback, and the widget calls back when the user changes or taps it. A colour travels as text,
 * read by parseRgba for the swatch and the picker's start, and written by colourText after a
 * choice. The sliders and the chip take their starting state before their signals are connected,
 * so building a panel does not call the owner back. Theme colours are read partly at construction
 * and partly at each paint.
 */
#include "app/screens/template_editor_screen/prop_controls.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/color_picker_dialog.h"

namespace PropControls {

namespace {

constexpr int kPropSliderSteps = 100; // slider positions per unit of a stepless slider

// Reads one colour channel and wraps it into 0 to 255: "300" gives 300 % 256 = 44. Digits that do
// not fit 64 bits fail the conversion and give nothing, which makes parseRgba reject the whole
// colour.
std::optional<int> propByteOf(const QString& digits)
{
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return int(v % 256);
}

// The swatch of a colour field: the colour over a checker for transparent ones.
class PropSwatch : public QWidget {
public:
    explicit PropSwatch(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }
    void setColour(std::optional<QColor> c)
    {
        // An empty value is kept as such; paintEvent then fills the swatch with the theme's
        // outline colour, so text that parseRgba cannot read still shows a swatch.
        colour_ = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors& t = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the 1 px border is centred on whole pixels and is
        // not cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(t.outline, 1));
        p.setBrush(colour_.value_or(t.outline));
        p.drawRoundedRect(r, 4, 4);
    }

private:
    std::optional<QColor> colour_;
};

// A clickable swatch with its label. It keeps the colour as text in value_, which is both what the
// owner receives and where the next pick starts.
class PropColourField : public QWidget {
public:
    PropColourField(const QString& label, const QString& value, std::function<void(const QString&)> picked, QWidget* parent)
        : QWidget(parent), value_(value), picked_(std::move(picked))
    {
        setObjectName(QStringLiteral("colour_") + label);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(8);
        swatch_ = new PropSwatch(this);
        swatch_->setColour(parseRgba(value));
        row->addWidget(swatch_);
        auto* text = new QLabel(label, this);
        QFont f = text->font();
        f.setPixelSize(11);
        text->setFont(f);
        row->addWidget(text, 1);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        runReported(pick(), this, "TemplateEditor");
    }

private:
    // Runs as a coroutine that is suspended while the dialog is open. The panel may delete this
    // field in that time, so a QPointer taken before the wait is tested before any member is
    // touched afterwards.
    QCoro::Task<void> pick()
    {
        QPointer<PropColourField> self(this);
        // Text that cannot be read opens the picker at white.
        const QColor start = parseRgba(value_).value_or(QColor(Qt::white));
        auto task = showColorPickerDialog(window(), start);
        const std::optional<QColor> chosen = co_await std::move(task);
        if (!self || !chosen)
            co_return;
        value_ = colourText(*chosen);
        // The swatch is set from the new text, not from the chosen colour, so it shows what the
        // text can hold. The alpha has two decimals there: 100 of 255 is written as 0.39 and reads
        // back as round(99.45) = 99.
        swatch_->setColour(parseRgba(value_));
        if (picked_)
            picked_(value_);
    }

    QString value_;
    std::function<void(const QString&)> picked_;
    PropSwatch* swatch_;
};

QLabel* propSmallLabel(const QString& text, int px, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    l->setFont(f);
    return l;
}

} // namespace

std::optional<QColor> parseRgba(const QString& text)
{
    // The pattern is not anchored and does not ask for the closing bracket. The fourth group is
    // optional, so "rgb(1,2,3" matches as well.
    static const QRegularExpression re(QStringLiteral("rgba?\\(([0-9]+),\\s*([0-9]+),\\s*([0-9]+)(?:,\\s*([0-9.]+))?"));
    const QRegularExpressionMatch m = re.match(text);
    if (m.hasMatch()) {
        const auto r = propByteOf(m.captured(1)), g = propByteOf(m.captured(2)), b = propByteOf(m.captured(3));
        if (!r || !g || !b)
            return std::nullopt;
        int a = 255;
        if (m.capturedLength(4) > 0) {
            bool ok = false;
            const double f = m.captured(4).toDouble(&ok);
            if (!ok || !std::isfinite(f))
                return std::nullopt;
            a = int(qint64(std::round(f * 255)) % 256);
        }
        return QColor(*r, *g, *b, a);
    }
    // Needs the hash and six more characters, so "#fff" gives nothing. Characters after the sixth
    // digit are ignored.
    if (text.startsWith(QLatin1Char('#')) && text.size() > 6) {
        int v[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            // Takes the pairs at 1, 3 and 5: "#FF8000" gives FF = 255, 80 = 128 and 00 = 0.
            v[i] = text.mid(1 + 2 * i, 2).toInt(&ok, 16);
            if (!ok)
                return std::nullopt;
        }
        return QColor(v[0], v[1], v[2]);
    }
    return std::nullopt;
}

QString colourText(const QColor& c)
{
    // The float channels run from 0 to 1 and go back to whole numbers from 0 to 255. Only the
    // alpha stays a fraction, in the form parseRgba expects.
    auto channel = [](double f) { return QString::number(qint64(std::round(f * 255))); };
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(channel(c.redF()), channel(c.greenF()), channel(c.blueF()), QString::number(c.alphaF(), 'f', 2));
}

QWidget* colorPickerField(const QString& label, const QString& value, std::function<void(const QString&)> picked,
                          QWidget* parent)
{
    return new PropColourField(label, value, std::move(picked), parent);
}

QWidget* valueSlider(const QString& label, double value, double min, double max, double perUnit,
                     std::function<QString(double)> shownText, std::function<void(double)> changed, QWidget* parent)
{
    // QSlider counts in whole numbers, so values are multiplied by perUnit on the way in and
    // divided by it on the way out. With min 0.5, max 2 and perUnit 100 the slider runs from 50 to
    // 200, and 1.25 sits at 125. The caller must give min <= max, as std::clamp requires, and a
    // perUnit other than 0.
    const ThemeColors& c = AppTheme::current().colors;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("slider_") + label);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setRange(int(std::round(min * perUnit)), int(std::round(max * perUnit)));
    slider->setValue(int(std::round(std::clamp(value, min, max) * perUnit)));
    slider->setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 3px; background: %1; border-radius: 1px; }"
                                         "QSlider::handle:horizontal { width: 12px; margin: -5px 0; border-radius: 6px;"
                                         " background: %2; }")
                              .arg(c.outlineVariant.name(), c.primary.name()));
    layout->addWidget(slider, 1);
    // shownText is called without a check, so it must not be empty, while changed may be. This
    // call has to come before the connect below, which moves shownText into the handler.
    auto* shown = propSmallLabel(shownText(value), 10, row);
    shown->setObjectName(QStringLiteral("sliderValue"));
    shown->setMinimumWidth(24);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(c.primary.name()));
    layout->addWidget(shown);
    // Connected after setValue, so the starting position is not reported as a change. The row is
    // the context object, so the connection ends with it.
    QObject::connect(slider, &QSlider::valueChanged, row,
                     [shown, perUnit, shownText = std::move(shownText), changed = std::move(changed)](int pos) {
                         const double v = double(pos) / perUnit;
                         shown->setText(shownText(v));
                         if (changed)
                             changed(v);
                     });
    return row;
}

QWidget* miniSlider(const QString& label, std::function<void(double)> changed, double value, double min, double max,
                    QWidget* parent)
{
    // Only the shown number is rounded. At position 1234 the label reads 12 while changed gets
    // 12.34.
    QWidget* row = valueSlider(label, value, min, max, kPropSliderSteps,
                               [](double v) { return QString::number(qint64(std::round(v))); }, std::move(changed), parent);
    auto* name = propSmallLabel(label, 10, row);
    name->setFixedWidth(50);
    // The cast relies on valueSlider giving its row a QHBoxLayout. Index 0 puts the name before
    // the slider and the value.
    static_cast<QHBoxLayout*>(row->layout())->insertWidget(0, name);
    return row;
}

// ---- switch row ----

ToggleRow::ToggleRow(EditorIcons::Kind icon, const QString& label, bool on, std::function<void()> tapped, QWidget* parent)
    : QWidget(parent), icon_(icon), tapped_(std::move(tapped)), slide_(new QVariantAnimation(this)), on_(on),
      knob_(on ? 1 : 0)
{
    setObjectName(QStringLiteral("toggle_") + label);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(28);
    auto* row = new QHBoxLayout(this);
    // The switch is painted, not laid out, so the margin keeps the label off it: 36 px of track
    // and a gap of 8.
    row->setContentsMargins(0, 2, 44, 2); // room for the drawn switch
    row->setSpacing(8);
    iconLabel_ = new QLabel(this);
    row->addWidget(iconLabel_);
    text_ = propSmallLabel(label, 12, this);
    row->addWidget(text_, 1);
    slide_->setDuration(150);
    // Each animation step moves the knob and repaints. The constructor sets knob_ straight to its
    // end position, so a new row appears without sliding.
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        knob_ = v.toDouble();
        update();
    });
    // Has to follow the creation of both labels, as it colours them.
    restyle();
}

void ToggleRow::setOn(bool on)
{
    // Being told the same state again must not restart a slide that is under way.
    if (on == on_)
        return;
    on_ = on;
    slide_->stop();
    // Starts from where the knob is now, not from the opposite end. Switched off while the knob is
    // at 0.4 on its way right, it slides from 0.4 back to 0 without a jump.
    slide_->setStartValue(knob_);
    slide_->setEndValue(on ? 1.0 : 0.0);
    slide_->start();
    restyle();
}

void ToggleRow::restyle()
{
    // The icon and text keep these colours until the next call, whereas paintEvent reads the theme
    // each time.
    const ThemeColors& c = AppTheme::current().colors;
    const QColor colour = on_ ? c.primary : c.onSurfaceVariant;
    iconLabel_->setPixmap(EditorIcons::pixmap(icon_, 16, colour));
    text_->setStyleSheet(QStringLiteral("color: %1; font-weight: 500;").arg((on_ ? c.primary : c.onSurface).name()));
}

void ToggleRow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // The state is not changed here. The switch moves only when the owner calls setOn, so an owner
    // can also refuse the tap.
    if (tapped_)
        tapped_();
}

void ToggleRow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    const ThemeColors& c = AppTheme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is 36 x 20, flush with the right edge and centred in height.
    const QRectF track(width() - 36, (height() - 20) / 2.0, 36, 20);
    p.setPen(on_ ? Qt::NoPen : QPen(c.outline, 1));
    p.setBrush(on_ ? c.primary : c.surfaceContainerHigh);
    p.drawRoundedRect(track, 10, 10);
    // The 16 px knob travels 36 - 20 = 16 px: its left side goes from 2 to 18 and its right side
    // ends at 34, which leaves 2 px free at both ends. The colours follow on_ and change at once,
    // while the place follows knob_.
    const double x = track.left() + 2 + knob_ * (track.width() - 20);
    p.setPen(Qt::NoPen);
    p.setBrush(on_ ? c.onPrimary : c.outline);
    p.drawEllipse(QRectF(x, track.top() + 2, 16, 16));
}

// ---- style button ----

StyleButton::StyleButton(EditorIcons::Kind icon, bool active, std::function<void()> tapped, QWidget* parent)
    : QWidget(parent), icon_(icon), active_(active), tapped_(std::move(tapped))
{
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
}

void StyleButton::setActive(bool active)
{
    active_ = active;
    update();
}

void StyleButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (tapped_)
        tapped_();
}

void StyleButton::paintEvent(QPaintEvent*)
{
    const ThemeColors& c = AppTheme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(active_ ? c.primary : c.surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    // Centres the 18 px icon in the 32 px button: (32 - 18) / 2 = 7.
    p.drawPixmap(7, 7, EditorIcons::pixmap(icon_, 18, active_ ? c.onPrimary : c.onSurfaceVariant));
}

// ---- chip ----

QWidget* toggleChip(const QString& label, bool selected, std::function<void(bool)> changed, QWidget* parent)
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* chip = new QPushButton(label, parent);
    chip->setObjectName(QStringLiteral("chip_") + label);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("QPushButton { font-size: 11px; padding: 3px 10px; border: 1px solid %1;"
                                       " border-radius: 8px; background: transparent; }"
                                       "QPushButton:checked { background: %2; color: %3; border-color: %2; }")
                            .arg(c.outline.name(), c.secondaryContainer.name(), c.onSecondaryContainer.name()));
    // Connected after setChecked, so the starting state is not reported. The toggled signal also
    // fires when code calls setChecked later, so a change made by the owner comes back through
    // this callback.
    QObject::connect(chip, &QPushButton::toggled, chip, [changed = std::move(changed)](bool on) {
        if (changed)
            changed(on);
    });
    return chip;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(11);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().colors.onSurfaceVariant.name()));
    return l;
}

// ---- file tile ----

namespace {

// A bordered row whose label is cut to the room it has. The whole label stays in full_, and each
// resize cuts it afresh.
class PropFileTile : public QWidget {
public:
    PropFileTile(const QColor& colour, EditorIcons::Kind icon, const QString& label, std::function<void()> tapped,
                 QWidget* parent)
        : QWidget(parent), tapped_(std::move(tapped))
    {
        const ThemeColors& c = AppTheme::current().colors;
        setObjectName(QStringLiteral("fileTile"));
        // A plain QWidget subclass does not draw the border of its style sheet without this
        // attribute. The #fileTile selector keeps that border off the child labels.
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("#fileTile { border: 1px solid %1; border-radius: 8px; }").arg(c.outlineVariant.name()));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        auto* i = new QLabel(this);
        // The tile's own colour as the theme in force shows it, at a tone that stands out
        // from the panel (the deep purple read 2.5:1 on the dark one).
        i->setPixmap(EditorIcons::pixmap(icon, 18, AppTheme::readableOn(AppTheme::ink(colour), AppTheme::textGround(c), 3.5)));
        row->addWidget(i);
        text_ = propSmallLabel(QString(), 12, this);
        text_->setObjectName(QStringLiteral("fileTileLabel"));
        // An explicit minimum lets the label shrink below the width of its text. Otherwise a long
        // label would set the least width of the whole tile.
        text_->setMinimumWidth(20);
        // Keeps the uncut label readable from outside once the shown text has an ellipsis.
        text_->setProperty("fullText", label);
        row->addWidget(text_, 1);
        auto* up = new QLabel(this);
        up->setPixmap(EditorIcons::pixmap(EditorIcons::Kind::upload, 16, c.outline));
        row->addWidget(up);
        full_ = label;
        text_->setText(label);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (tapped_)
            tapped_();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Cuts from full_ and not from the shown text, so letters come back when the tile grows.
        // The floor of 20 matches the label's minimum width.
        text_->setText(text_->fontMetrics().elidedText(full_, Qt::ElideRight, std::max(20, text_->width())));
    }

private:
    std::function<void()> tapped_;
    QLabel* text_;
    QString full_;
};

} // namespace

QWidget* fileTile(const QColor& colour, EditorIcons::Kind icon, const QString& label, std::function<void()> tapped,
                  QWidget* parent)
{
    return new PropFileTile(colour, icon, label, std::move(tapped), parent);
}

} // namespace PropControls
