/*
 * Builds the panel that edits the date and time stamp and writes each choice straight into the
 * project, or into the current step for the stamp's visibility. Most handlers follow one order:
 * write the model, call refresh to rebuild the controls from it, then call changed to tell the
 * owner. The custom text field sits between the two rebuilt areas and outlives them, so typing is
 * not interrupted. Date, time, colour and font choices run as coroutines that wait for a picker
 * and touch the panel again only if it still exists. A one-second timer keeps the live texts and
 * the rebuild mark up to date.
 */
#include "app/screens/editor_screen/timestamp_edit_panel.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/models/project_model.h"
#include "app/models/step_data.h"
#include "app/screens/editor_screen/overlay_math.h"
#include "app/services/timestamp_renderer.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/themed_style.h"

namespace {

// Makes a chip whose checked state mirrors the model, not the click. A checkable button flips
// itself when clicked, so the handler first puts it back to `on` and then runs the action; a real
// change shows up when the action rebuilds the panel. This also lets chips made with `on` false,
// such as Reset, work as plain buttons that never stay checked.
QPushButton* stampChip(QWidget* parent, const QString& name, const QString& label, bool on, std::function<void()> action)
{
    auto* chip = new QPushButton(label, parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    chip->setChecked(on);
    // The theme draws a checked chip filled and the others outlined; a plain button is
    // filled whether checked or not, and the chosen one could not be told apart.
    chip->setProperty("variant", "chip");
    chip->setStyleSheet(QStringLiteral("QPushButton { border-radius: 12px; padding: 3px 10px; }"));
    QObject::connect(chip, &QPushButton::clicked, chip, [chip, on, action] {
        chip->setChecked(on);
        action();
    });
    return chip;
}

// The slider's value over its handle while it is held, as "<seconds>s".
void showAlternationValue(QSlider* slider, double seconds)
{
    // The style needs a filled-in option to say where the handle is, and QSlider's own way of
    // filling one is protected, so the fields are copied by hand.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QToolTip::showText(slider->mapToGlobal(QPoint(handle.center().x(), handle.top() - 28)),
                       QString::number(seconds, 'f', 1) + QStringLiteral("s"), slider);
}

QIcon stampSwatch(std::uint32_t argb)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(QColor::fromRgba(argb));
    QPainter p(&pixmap);
    p.setPen(Qt::gray);
    // A one-pixel outline is drawn a pixel beyond the rectangle's width and height, so 17 by 17
    // fills the 18 by 18 pixmap. The grey edge keeps a swatch visible when its colour is
    // transparent or matches the button.
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

// The pattern is what the project stores, and the sample is only shown. The samples are fixed text
// for one moment, so a new entry needs its sample written by hand. The patterns are for
// formatStampPattern: `EEE`, for one, is not a weekday in QDateTime's own patterns.
const std::vector<TimestampEditPanel::Format>& TimestampEditPanel::dateFormats()
{
    static const std::vector<Format> formats = {
        {"dd/MM/yyyy", "18/06/2026"}, {"dd-MM-yyyy", "18-06-2026"},     {"MM/dd/yyyy", "06/18/2026"},
        {"dd MMM yyyy", "18 Jun 2026"}, {"MMM dd, yyyy", "Jun 18, 2026"}, {"dd MMMM yyyy", "18 June 2026"},
        {"EEE, dd MMM", "Thu, 18 Jun"},
    };
    return formats;
}

const std::vector<TimestampEditPanel::Format>& TimestampEditPanel::timeFormats()
{
    static const std::vector<Format> formats = {{"hh:mm a", "04:30 PM"}, {"HH:mm", "16:30"}};
    return formats;
}

// A pattern missing from the list shows the first entry's sample, while the stored pattern stays
// as it is and no menu entry is checked. The list must not be empty, since front() is then
// undefined.
QString TimestampEditPanel::sampleFor(const std::vector<Format>& formats, const QString& pattern)
{
    for (const Format& f : formats)
        if (pattern == QLatin1String(f.pattern))
            return QString::fromLatin1(f.sample);
    return QString::fromLatin1(formats.front().sample);
}

TimestampEditPanel::TimestampEditPanel(OverlayPanelContext context, std::function<void(const QString&)> onCorner,
                                       std::function<bool()> rebuilding, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), onCorner_(std::move(onCorner)), rebuilding_(std::move(rebuilding))
{
    setObjectName(QStringLiteral("timestampEditPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("🕒"), this));
    auto* title = new QLabel(QStringLiteral("<b>Date &amp; Time</b>"), this);
    header->addWidget(title);
    ring_ = new QLabel(QStringLiteral("◌"), this);
    ring_->setObjectName(QStringLiteral("timestampRebuildRing"));
    ring_->setToolTip(QStringLiteral("Making the stamp pictures"));
    header->addWidget(ring_);
    header->addStretch(1);
    header->addWidget(overlayCloseButton(this, QStringLiteral("timestampPanelClose"), context_.onClose));
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    auto* topHolder = new QWidget(page);
    top_ = new QVBoxLayout(topHolder);
    top_->setContentsMargins(0, 0, 0, 0);
    pageColumn->addWidget(topHolder);
    // The text field is made once, outside top_ and rest_, because rebuilding it would lose the
    // focus and the caret. The refresh method only shows or hides it and swaps its placeholder; it
    // does not reload the text.
    customTextLabel_ = new QLabel(QStringLiteral("Custom text"), page);
    customTextLabel_->setObjectName(QStringLiteral("timestampCustomTextLabel"));
    ThemedStyle::set(customTextLabel_, QStringLiteral("color: @onSurfaceVariant; font-size: 11px;"));
    pageColumn->addWidget(customTextLabel_);
    customText_ = new QLineEdit(project().timestampCustomText, page);
    customText_->setObjectName(QStringLiteral("timestampCustomText"));
    customText_->setToolTip(QStringLiteral("Custom text"));
    // textEdited fires for the user's typing and not for setText, so filling the field from code
    // would not count as a change.
    connect(customText_, &QLineEdit::textEdited, this, [this](const QString& text) {
        project().timestampCustomText = text;
        changed();
    });
    pageColumn->addWidget(customText_);
    auto* restHolder = new QWidget(page);
    rest_ = new QVBoxLayout(restHolder);
    rest_->setContentsMargins(0, 0, 0, 0);
    pageColumn->addWidget(restHolder);
    pageColumn->addStretch(1);
    scroll->setWidget(page);
    column->addWidget(scroll, 1);

    // Texts drawn from the present time ("Set:" without a stored moment) follow the clock.
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    // The button is looked up by name on each tick because it exists only with the custom source
    // and is replaced by every refresh; a kept pointer would go stale. The ring is polled here
    // too, so it can lag behind the rebuilding by up to a second.
    connect(clock_, &QTimer::timeout, this, [this] {
        if (auto* set = findChild<QPushButton*>(QStringLiteral("timestampSetButton")))
            set->setText(setButtonText());
        ring_->setVisible(rebuilding_ && rebuilding_());
    });
    clock_->start();
    refresh();
}

void TimestampEditPanel::changed()
{
    if (context_.onChanged)
        context_.onChanged();
}

// The moment the pickers start from and the "Set:" button shows. It is the stored one only when
// the source is custom and a moment has been stored; otherwise it is the present time.
QDateTime TimestampEditPanel::baseTime() const
{
    const ProjectModel& p = project();
    if (p.timestampSource == QLatin1String("custom") && p.timestampCustomEpochMs)
        return QDateTime::fromMSecsSinceEpoch(*p.timestampCustomEpochMs).toLocalTime();
    return QDateTime::currentDateTime();
}

QString TimestampEditPanel::setButtonText() const
{
    // Read once for both parts, so that the date and the time cannot come from either side of
    // midnight.
    const QDateTime base = baseTime();
    return QStringLiteral("Set: ") + formatStampPattern(base, QStringLiteral("dd MMM yyyy")) + QStringLiteral("  ")
           + formatStampPattern(base, QStringLiteral("hh:mm a"));
}

// Brings the controls in line with the model, so the model must be written first. It does not call
// changed, which leaves reporting an edit to the caller. It often runs inside the click of a
// widget it is about to replace, so the old widgets must not be deleted on the spot.
void TimestampEditPanel::refresh()
{
    ring_->setVisible(rebuilding_ && rebuilding_());
    clearLayoutLater(top_);
    top_->addWidget(buildTop(top_->parentWidget()));
    const QString type = project().timestampType;
    const bool custom = type == QLatin1String("custom");
    const bool showsText = custom || type == QLatin1String("all");
    customTextLabel_->setVisible(showsText);
    customText_->setVisible(showsText);
    customText_->setPlaceholderText(custom ? QStringLiteral("e.g. LIVE") : QStringLiteral("e.g. LIVE — shown with time & date"));
    clearLayoutLater(rest_);
    rest_->addWidget(buildRest(rest_->parentWidget()));
}

QWidget* TimestampEditPanel::buildTop(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 4);
    const std::pair<QString, QString> types[] = {{QStringLiteral("time"), QStringLiteral("Time")},
                                                 {QStringLiteral("date"), QStringLiteral("Date")},
                                                 {QStringLiteral("both"), QStringLiteral("Both")},
                                                 {QStringLiteral("custom"), QStringLiteral("Text")},
                                                 {QStringLiteral("all"), QStringLiteral("All")}};
    for (const auto& [value, label] : types)
        row->addWidget(stampChip(box, QStringLiteral("timestampType_") + value, label, project().timestampType == value,
                                 [this, value] { setType(value); }));
    row->addStretch(1);
    auto* show = new QCheckBox(QStringLiteral("Show"), box);
    show->setObjectName(QStringLiteral("timestampShow"));
    show->setChecked(context_.step().timestampVisible);
    // Visibility belongs to the step, while the stamp's look and place belong to the project. The
    // step is fetched again on each toggle, and the connection comes after setChecked so that
    // building the box reports no change.
    connect(show, &QCheckBox::toggled, this, [this](bool on) {
        context_.step().timestampVisible = on;
        changed();
    });
    row->addWidget(show);
    return box;
}

QWidget* TimestampEditPanel::buildRest(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // This reference serves the building only. The handlers below call project() again when they
    // run, so they do not depend on it.
    ProjectModel& p = project();
    const QString type = p.timestampType;
    // The type decides which rows exist: "time" and "date" get one format button, "both" and "all"
    // get two, and "custom" gets none. The alternation slider is for "both" alone.
    const bool hasDate = type == QLatin1String("date") || type == QLatin1String("both") || type == QLatin1String("all");
    const bool hasTime = type == QLatin1String("time") || type == QLatin1String("both") || type == QLatin1String("all");

    auto* formats = new QHBoxLayout;
    // The member pointer says which project field a format button edits, so one helper serves both
    // date and time.
    auto menu = [&](const QString& label, const std::vector<Format>& list, QString ProjectModel::*field, const QString& name) {
        auto* cell = new QVBoxLayout;
        auto* caption = new QLabel(label, box);
        ThemedStyle::set(caption, QStringLiteral("color: @onSurfaceVariant; font-size: 11px;"));
        cell->addWidget(caption);
        // The button shows the stored pattern's sample; its menu lists every entry with
        // its pattern, the stored one checked.
        auto* button = new QPushButton(sampleFor(list, p.*field) + QStringLiteral("  ▾"), box);
        button->setObjectName(name);
        button->setProperty("variant", "outlined");
        button->setToolTip(label + QStringLiteral(" format"));
        auto* menu = new QMenu(button);
        menu->setObjectName(name + QStringLiteral("Menu"));
        menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 38px; max-height: 38px; padding: 0 24px; }"));
        for (const Format& entry : list) {
            const QString pattern = QString::fromLatin1(entry.pattern);
            QAction* action = menu->addAction(QString::fromLatin1(entry.sample) + QStringLiteral("   (") + pattern + QStringLiteral(")"));
            action->setCheckable(true);
            action->setChecked(p.*field == pattern);
            connect(action, &QAction::triggered, this, [this, field, pattern] {
                project().*field = pattern;
                refresh();
                changed();
            });
        }
        // popup returns at once, unlike exec, so no click handler is still waiting in a nested
        // event loop when a chosen entry replaces this button and its menu.
        connect(button, &QPushButton::clicked, this, [button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
        cell->addWidget(button);
        formats->addLayout(cell, 1);
    };
    if (hasDate)
        menu(QStringLiteral("Date"), dateFormats(), &ProjectModel::timestampDateFormat, QStringLiteral("timestampDateFormat"));
    if (hasTime)
        menu(QStringLiteral("Time"), timeFormats(), &ProjectModel::timestampTimeFormat, QStringLiteral("timestampTimeFormat"));
    column->addLayout(formats);

    if (type == QLatin1String("both")) {
        auto* label = new QLabel(QStringLiteral("Alternate every %1s").arg(p.timestampAlternateSec, 0, 'f', 1), box);
        label->setObjectName(QStringLiteral("timestampAlternateLabel"));
        column->addWidget(label);
        // The slider has whole positions 0 to 18 for 1 to 10 seconds, so each step is half a
        // second: position 3 stands for 2.5.
        const SliderScale scale{1, 10, 18};
        auto* slider = new QSlider(Qt::Horizontal, box);
        slider->setObjectName(QStringLiteral("timestampAlternate"));
        slider->setRange(0, scale.divisions);
        // Only the slider's position is clamped. A stored value outside 1 to 10 stays in the
        // project and in the label until the slider is moved, as the handler is connected after
        // this call.
        slider->setValue(scale.toStep(std::clamp(p.timestampAlternateSec, 1.0, 10.0)));
        // Updates the label by hand instead of calling refresh, which would replace the slider in
        // the middle of a drag.
        connect(slider, &QSlider::valueChanged, this, [this, label, scale, slider](int step) {
            project().timestampAlternateSec = scale.fromStep(step);
            label->setText(QStringLiteral("Alternate every %1s").arg(project().timestampAlternateSec, 0, 'f', 1));
            if (slider->isSliderDown())
                showAlternationValue(slider, project().timestampAlternateSec);
            changed();
        });
        // Pressing the handle does not change the value, so the bubble needs its own trigger to
        // appear before the first movement.
        connect(slider, &QSlider::sliderPressed, this,
                [slider, scale] { showAlternationValue(slider, scale.fromStep(slider->value())); });
        connect(slider, &QSlider::sliderReleased, slider, [] { QToolTip::hideText(); });
        column->addWidget(slider);
    }

    column->addWidget(new QLabel(QStringLiteral("Time source"), box));
    auto* source = new QHBoxLayout;
    const bool custom = p.timestampSource == QLatin1String("custom");
    // The stored moment is kept, but baseTime ignores it under this source, so a later pick starts
    // from the present time.
    source->addWidget(stampChip(box, QStringLiteral("timestampSourceCurrent"), QStringLiteral("Current (live)"), !custom, [this] {
        project().timestampSource = QStringLiteral("current");
        refresh();
        changed();
    }));
    // The source is not switched here but at the end of the picking. If the date is cancelled,
    // nothing is written and this chip stays unchecked.
    source->addWidget(stampChip(box, QStringLiteral("timestampSourceCustom"), QStringLiteral("Custom"), custom,
                                [this] { pickCustomDateTime(); }));
    if (custom) {
        auto* set = new QPushButton(box);
        set->setIcon(QIcon());
        set->setObjectName(QStringLiteral("timestampSetButton"));
        set->setText(setButtonText());
        connect(set, &QPushButton::clicked, this, [this] { pickCustomDateTime(); });
        source->addWidget(set);
    }
    source->addStretch(1);
    column->addLayout(source);

    auto* position = new QHBoxLayout;
    position->addWidget(new QLabel(QStringLiteral("Pos"), box));
    // These chips are made unchecked because they are actions, not a state. The panel does not
    // work out the position itself: it passes the corner on and neither refreshes nor reports a
    // change. Reset sends the same corner as the BL chip.
    for (const QString& corner : {QStringLiteral("tl"), QStringLiteral("tr"), QStringLiteral("bl"), QStringLiteral("br")})
        position->addWidget(stampChip(box, QStringLiteral("timestampCorner_") + corner, corner.toUpper(), false, [this, corner] {
            if (onCorner_)
                onCorner_(corner);
        }));
    position->addWidget(stampChip(box, QStringLiteral("timestampReset"), QStringLiteral("Reset"), false, [this] {
        if (onCorner_)
            onCorner_(QStringLiteral("bl"));
    }));
    auto* pad = new QGridLayout;
    pad->setSpacing(0);
    // Each row holds the name, the mark, the grid row and column, then the shift in x and y. The
    // arrows form a cross round an empty middle cell, and y grows downwards, so up is negative.
    const std::tuple<QString, QString, int, int, double, double> arrows[] = {
        {QStringLiteral("up"), QStringLiteral("▲"), 0, 1, 0, -0.01},
        {QStringLiteral("left"), QStringLiteral("◀"), 1, 0, -0.01, 0},
        {QStringLiteral("right"), QStringLiteral("▶"), 1, 2, 0.01, 0},
        {QStringLiteral("down"), QStringLiteral("▼"), 2, 1, 0, 0.01},
    };
    for (const auto& [name, mark, r, c, dx, dy] : arrows) {
        auto* arrow = new QToolButton(box);
        arrow->setObjectName(QStringLiteral("timestampNudge_") + name);
        arrow->setText(mark);
        arrow->setAutoRaise(true);
        connect(arrow, &QToolButton::clicked, this, [this, dx = dx, dy = dy] { nudge(dx, dy); });
        pad->addWidget(arrow, r, c);
    }
    position->addStretch(1);
    position->addLayout(pad);
    column->addLayout(position);

    auto* rule = new QFrame(box);
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    auto* style = new QHBoxLayout;
    auto colourChip = [&](const QString& name, const QString& label, std::uint32_t argb, bool boxColour) {
        auto* chip = new QToolButton(box);
        chip->setObjectName(name);
        chip->setText(label);
        chip->setIcon(stampSwatch(argb));
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        connect(chip, &QToolButton::clicked, this, [this, boxColour] { pickColour(boxColour); });
        style->addWidget(chip);
    };
    colourChip(QStringLiteral("timestampBoxColour"), QStringLiteral("Box"), p.timestampRectColor, true);
    colourChip(QStringLiteral("timestampTextColour"), QStringLiteral("Text"), p.timestampTextColor, false);
    auto* font = new QPushButton(box);
    font->setObjectName(QStringLiteral("timestampFont"));
    // The name is cut to 84 pixels before the arrow is added, so the arrow always shows; the
    // tooltip has the full name.
    font->setText(font->fontMetrics().elidedText(p.timestampFontFamily, Qt::ElideRight, 84) + QStringLiteral(" ▾"));
    font->setToolTip(p.timestampFontFamily);
    connect(font, &QPushButton::clicked, this, [this] { pickFont(); });
    style->addWidget(font);
    style->addWidget(stampChip(box, QStringLiteral("timestampBold"), QStringLiteral("Bold"), p.timestampBold, [this] {
        project().timestampBold = !project().timestampBold;
        refresh();
        changed();
    }));
    auto* minus = new QToolButton(box);
    minus->setObjectName(QStringLiteral("timestampSizeMinus"));
    minus->setText(QStringLiteral("−"));
    connect(minus, &QToolButton::clicked, this, [this] { stepSize(-1); });
    style->addWidget(minus);
    // The stored size is a floating-point number, so the label shows it rounded to a whole one.
    auto* size = new QLabel(QString::number(std::lround(p.timestampFontSize)), box);
    size->setObjectName(QStringLiteral("timestampSize"));
    style->addWidget(size);
    auto* plus = new QToolButton(box);
    plus->setObjectName(QStringLiteral("timestampSizePlus"));
    plus->setText(QStringLiteral("+"));
    connect(plus, &QToolButton::clicked, this, [this] { stepSize(+1); });
    style->addWidget(plus);
    style->addStretch(1);
    column->addLayout(style);
    return box;
}

void TimestampEditPanel::setType(const QString& type)
{
    project().timestampType = type;
    refresh();
    changed();
}

// Positions are kept from 0.02 to 0.98 on both axes. From 0.975 a step right ends at 0.98, and
// further presses leave it there, though they still report a change.
void TimestampEditPanel::nudge(double dx, double dy)
{
    ProjectModel& p = project();
    p.timestampPosX = std::clamp(p.timestampPosX + dx, 0.02, 0.98);
    p.timestampPosY = std::clamp(p.timestampPosY + dy, 0.02, 0.98);
    refresh();
    changed();
}

// The direction is -1 or +1 and each press moves the size by 2, held from 10 to 120. From 119 a
// plus gives 120, and the next minus gives 118.
void TimestampEditPanel::stepSize(int direction)
{
    ProjectModel& p = project();
    p.timestampFontSize = std::clamp(p.timestampFontSize + 2.0 * direction, 10.0, 120.0);
    refresh();
    changed();
}

void TimestampEditPanel::pickCustomDateTime()
{
    // The lambda captures nothing and takes the panel as a parameter, because parameters are
    // copied into the coroutine and live across its waits, while captures would die with the
    // lambda object when this method returns.
    auto run = [](QPointer<TimestampEditPanel> self) -> QCoro::Task<void> {
        const QDateTime base = self->baseTime();
        auto askDate = OverlayPanelSeams::current().pickDate(self, base.date(), QDate(2000, 1, 1), QDate(2100, 1, 1));
        const std::optional<QDate> date = co_await askDate;
        // The panel can be destroyed while a picker is open, so `self` is tested after every wait
        // before it is used.
        if (!date || !self)
            co_return;
        auto askTime = OverlayPanelSeams::current().pickTime(self, QTime(base.time().hour(), base.time().minute()));
        const std::optional<QTime> time = co_await askTime;
        if (!self)
            co_return;
        // Cancelling the time still keeps the chosen date, with the hour and minute of the
        // starting moment. Seconds are dropped either way: a start at 16:30:45 gives 16:30:00.
        const QTime chosen = time ? QTime(time->hour(), time->minute()) : QTime(base.time().hour(), base.time().minute());
        ProjectModel& p = self->project();
        // The source and the moment are written together after both pickers, so a cancelled date
        // leaves the project as it was. The moment is read as local time and stored as
        // milliseconds since the epoch, which baseTime turns back.
        p.timestampSource = QStringLiteral("custom");
        p.timestampCustomEpochMs = QDateTime(*date, chosen, Qt::LocalTime).toMSecsSinceEpoch();
        self->refresh();
        self->changed();
    };
    runReported(run(QPointer<TimestampEditPanel>(this)), this, "[Editor]");
}

void TimestampEditPanel::pickColour(bool box)
{
    // `box` chooses between the box colour and the text colour, both when reading the start value
    // and when storing the result. fromRgba and rgba both carry the alpha, so a half-transparent
    // box colour is offered and saved as such.
    auto run = [](QPointer<TimestampEditPanel> self, bool box) -> QCoro::Task<void> {
        const std::uint32_t current = box ? self->project().timestampRectColor : self->project().timestampTextColor;
        auto ask = OverlayPanelSeams::current().pickColor(self, QColor::fromRgba(current));
        const std::optional<QColor> chosen = co_await ask;
        if (!chosen || !self)
            co_return;
        (box ? self->project().timestampRectColor : self->project().timestampTextColor) = chosen->rgba();
        self->refresh();
        self->changed();
    };
    runReported(run(QPointer<TimestampEditPanel>(this), box), this, "[Editor]");
}

void TimestampEditPanel::pickFont()
{
    auto run = [](QPointer<TimestampEditPanel> self) -> QCoro::Task<void> {
        const QString current = self->project().timestampFontFamily;
        auto ask = OverlayPanelSeams::current().pickFont(self, current);
        const std::optional<QString> family = co_await ask;
        // The order of the tests matters, since the family may be read only once it is known to be
        // there. Choosing the present font again ends here, without a rebuild or a reported
        // change.
        if (!family || !self || *family == current)
            co_return;
        self->project().timestampFontFamily = *family;
        self->refresh();
        self->changed();
    };
    runReported(run(QPointer<TimestampEditPanel>(this)), this, "[Editor]");
}
