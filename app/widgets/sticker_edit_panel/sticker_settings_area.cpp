/*
 * Builds the settings of one sticker and keeps its controls and the sticker's fields in step. The
 * constructor lays out three section headers and the controls of the open section only; opening
 * another section or changing the display mode asks the owner for a rebuild through
 * structureChanged. A control's handler fetches the sticker afresh through the hook, writes the
 * field, calls updateValues() and then reports changed. updateValues() is the way back from
 * sticker to controls, and it blocks slider signals so that showing a value never writes one. The
 * hooks are called without a check for emptiness, so each must be set.
 */
#include "app/widgets/sticker_edit_panel/sticker_settings_area.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/config/app_theme.h"
#include "app/data/animation_data.h"
#include "app/models/sticker_item.h"
#include "app/widgets/tap_area.h"

namespace {

// The range of the size slider as a fraction. Its 49 steps over 0.98 make each step 0.02.
constexpr double kStickerSizeMin = 0.02;
constexpr double kStickerSizeMax = 1.0;

// An id with no known preset is shown as it is, so the chip still tells which animation is stored.
QString stickerAnimationName(const QString& id)
{
    if (id == QLatin1String("none"))
        return QStringLiteral("None");
    const auto preset = getAnimationById(id);
    return preset ? preset->label : id;
}

} // namespace

StickerSettingsArea::Accents StickerSettingsArea::Accents::ofApp()
{
    const ThemeColors& c = AppTheme::current().colors;
    // The order is that of the fields in Accents: lit ground, lit ink, plain ground, plain ink.
    return {c.primary, c.onPrimary, c.surfaceContainerHigh, c.onSurface};
}

// Colours are written with name(), which carries no alpha, so accents appear opaque.
QString StickerSettingsArea::accentStyle(bool lit) const
{
    return lit ? QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; padding: 4px 8px; font-weight: bold; }")
                     .arg(accents_.lit.name(), accents_.litInk.name())
               : QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; padding: 4px 8px; }")
                     .arg(accents_.plain.name(), accents_.plainInk.name());
}

// A choice remembers whether it is lit, so that new accents restyle it as it stands.
void StickerSettingsArea::styleChoice(QPushButton* button, bool lit) const
{
    button->setProperty("selected", lit);
    button->setStyleSheet(accentStyle(lit));
}

// The new accents are stored first because accentStyle() reads them. The search covers all
// descendants, and a button that never went through styleChoice() has no "selected" property and
// is left alone. Later updates use the new accents too.
void StickerSettingsArea::setAccents(const Accents& accents)
{
    accents_ = accents;
    for (QPushButton* b : findChildren<QPushButton*>())
        if (const QVariant lit = b->property("selected"); lit.isValid())
            b->setStyleSheet(accentStyle(lit.toBool()));
}

// openSection is kept as a reference, so the caller's string must outlive this widget. That is
// also how the open section survives a rebuild: the next area reads the same string. The sticker
// hook is already called during construction.
StickerSettingsArea::StickerSettingsArea(Hooks hooks, QString& openSection, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)), openSection_(openSection)
{
    setObjectName(QStringLiteral("stickerSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Settings"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("stickerSettingsClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { hooks_.close(); });
    titleRow->addWidget(close);
    column->addLayout(titleRow);

    // Each header call fills in its summary label, open or not, so updateValues() can rely on all
    // three. The controls of a closed section are never made: its slider pointers stay null and
    // its lists empty.
    column->addWidget(sectionHeader(QStringLiteral("pos"), QStringLiteral("⤢"), QStringLiteral("Position & Size"), &sizeSummary_));
    if (openSection_ == QLatin1String("pos"))
        column->addWidget(positionSection());
    column->addWidget(sectionHeader(QStringLiteral("display"), QStringLiteral("◷"), QStringLiteral("Display"), &displaySummary_));
    if (openSection_ == QLatin1String("display"))
        column->addWidget(displaySection());
    column->addWidget(sectionHeader(QStringLiteral("anim"), QStringLiteral("✦"), QStringLiteral("Animation"), &animSummary_));
    if (openSection_ == QLatin1String("anim"))
        column->addWidget(animationSection());
    // This has to come last: it needs the summary labels, and it gives the new sliders and grid
    // cells their first values and styles.
    updateValues();
}

// Returns the tappable wrapper around the header row and hands the summary label back through the
// pointer, for updateValues() to fill.
QWidget* StickerSettingsArea::sectionHeader(const QString& key, const QString& icon, const QString& title, QLabel** summary)
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("stickerSectionRow_") + key);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border-radius: 8px; }")
                              .arg(header->objectName(), AppTheme::current().colors.surfaceContainer.name()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(new QLabel(icon, header));
    row->addWidget(new QLabel(title, header), 1);
    *summary = new QLabel(header);
    (*summary)->setObjectName(QStringLiteral("stickerSummary_") + key);
    row->addWidget(*summary);
    row->addWidget(new QLabel(openSection_ == key ? QStringLiteral("▴") : QStringLiteral("▾"), header));
    auto* tap = new TapArea(header,
                            [this, key] {
                                // Tapping the open section clears the key, tapping another
                                // replaces it, so two are never open: from "pos", a tap on "anim"
                                // gives "anim" and a second tap gives an empty key. The key is
                                // written before the hook because the rebuilt area reads it to
                                // choose what to build.
                                openSection_ = openSection_ == key ? QString() : key;
                                hooks_.structureChanged();
                            },
                            this);
    tap->setObjectName(QStringLiteral("stickerSection_") + key);
    return tap;
}

// Cells get no style here; updateValues() lights them once the constructor is done.
QWidget* StickerSettingsArea::positionSection()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 4);
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    const char* labels[3][3] = {{"TL", "TC", "TR"}, {"ML", "MC", "MR"}, {"BL", "BC", "BR"}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            auto* cell = new QPushButton(QString::fromLatin1(labels[r][c]), box);
            cell->setObjectName(QStringLiteral("stickerGrid_") + QString::fromLatin1(labels[r][c]));
            cell->setFixedSize(44, 44);
            connect(cell, &QPushButton::clicked, this, [this, r, c] {
                if (StickerItem* s = hooks_.sticker()) {
                    // The column sets the horizontal position and the row the vertical one. The
                    // values shown are refreshed before changed() is called, as Hooks promises its
                    // listener.
                    s->posX = StickerTiming::kGridStops[c];
                    s->posY = StickerTiming::kGridStops[r];
                    updateValues();
                    hooks_.changed();
                }
            });
            grid->addWidget(cell, r, c);
            // Cells are stored row by row, and updateValues() depends on it: entry 5 is row 5 / 3
            // = 1, column 5 % 3 = 2, the "MR" cell.
            gridCells_.push_back(cell);
        }
    }
    auto* gridRow = new QHBoxLayout;
    gridRow->addStretch(1);
    gridRow->addLayout(grid);
    gridRow->addStretch(1);
    column->addLayout(gridRow);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Size"), box));
    sizeSlider_ = new QSlider(Qt::Horizontal, box);
    sizeSlider_->setObjectName(QStringLiteral("stickerSizeSlider"));
    sizeSlider_->setRange(0, kSizeDivisions);
    connect(sizeSlider_, &QSlider::valueChanged, this, [this](int step) {
        StickerItem* s = hooks_.sticker();
        if (!s)
            return;
        // Stop 0 gives 0.02, stop 24 gives 0.02 + 0.98 * 24 / 49 = 0.5 and stop 49 gives 1.0.
        s->scale = kStickerSizeMin + (kStickerSizeMax - kStickerSizeMin) * step / kSizeDivisions;
        updateValues();
        hooks_.changed();
    });
    sizeRow->addWidget(sizeSlider_, 1);
    column->addLayout(sizeRow);
    return box;
}

// Without a sticker the three mode buttons still appear, all unlit, and no timing rows follow.
QWidget* StickerSettingsArea::displaySection()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 4);
    const StickerItem* s = hooks_.sticker();
    auto* modes = new QHBoxLayout;
    const std::pair<const char*, const char*> choices[] = {{"default", "Always"}, {"once", "One-time"}, {"loop", "Loop"}};
    for (const auto& [mode, label] : choices) {
        auto* b = new QPushButton(QString::fromLatin1(label), box);
        b->setObjectName(QStringLiteral("stickerMode_") + QString::fromLatin1(mode));
        const bool on = s && s->displayMode == QLatin1String(mode);
        styleChoice(b, on);
        connect(b, &QPushButton::clicked, this, [this, m = QString::fromLatin1(mode)] {
            if (StickerItem* st = hooks_.sticker()) {
                st->displayMode = m; // the timing values stay for a later switch back
                hooks_.changed();
                // A mode has its own set of sliders and the lit button is chosen only while
                // building, so updateValues() would not be enough here.
                hooks_.structureChanged();
            }
        });
        modes->addWidget(b, 1);
    }
    column->addLayout(modes);
    if (s) {
        for (const StickerTimingSlider& spec : StickerTiming::displaySliders(*s, hooks_.stepSec(), hooks_.rules))
            addTimingRow(box, column, spec);
        // The caption belongs to the sliders. Under the step rules "default" has none, so caption_
        // stays null and refreshTimingRows() skips it.
        if (!timingRows_.empty()) {
            caption_ = new QLabel(box);
            caption_->setObjectName(QStringLiteral("stickerTimingCaption"));
            column->addWidget(caption_);
        }
    }
    return box;
}

// Chip labels and styles are set only here, so a newly picked animation shows after a rebuild.
QWidget* StickerSettingsArea::animationSection()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 4);
    const StickerItem* s = hooks_.sticker();
    if (!s)
        return box;
    auto* chips = new QHBoxLayout;
    for (bool in : {true, false}) {
        const QString id = in ? s->inAnimation : s->outAnimation;
        auto* chip = new QPushButton((in ? QStringLiteral("In: ") : QStringLiteral("Out: ")) + stickerAnimationName(id), box);
        chip->setObjectName(in ? QStringLiteral("stickerAnimIn") : QStringLiteral("stickerAnimOut"));
        styleChoice(chip, id != QLatin1String("none"));
        connect(chip, &QPushButton::clicked, this, [this, in] { hooks_.pickAnimation(in); });
        chips->addWidget(chip, 1);
    }
    column->addLayout(chips);
    using F = StickerTimingSlider::Field;
    // A length is offered only for an animation that is set. Four divisions over 0.1 to 2.0 give
    // the stops 0.1, 0.575, 1.05, 1.525 and 2.0.
    if (s->inAnimation != QLatin1String("none"))
        addTimingRow(box, column, {QStringLiteral("In dur"), F::inAnimDuration, 0.1, 2.0, 4});
    if (s->outAnimation != QLatin1String("none"))
        addTimingRow(box, column, {QStringLiteral("Out dur"), F::outAnimDuration, 0.1, 2.0, 4});
    return box;
}

// The slider starts at 0 whatever the sticker holds; refreshTimingRows() moves it to the stored
// value before the constructor ends.
void StickerSettingsArea::addTimingRow(QWidget* parent, QVBoxLayout* column, const StickerTimingSlider& spec)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(spec.label, parent);
    label->setFixedWidth(44);
    row->addWidget(label);
    TimingRow t{spec, new QSlider(Qt::Horizontal, parent), new QLabel(parent)};
    // Spaces are removed from the label for the name: "In dur" gives "stickerTiming_Indur", and
    // its value label "stickerTiming_IndurValue".
    t.slider->setObjectName(QStringLiteral("stickerTiming_") + QString(spec.label).remove(QLatin1Char(' ')));
    t.value->setObjectName(t.slider->objectName() + QStringLiteral("Value"));
    t.slider->setRange(0, spec.divisions);
    // The size before the push_back below is this row's place in the list. The handler keeps that
    // index rather than a reference, since adding rows can move the vector's storage.
    const size_t index = timingRows_.size();
    connect(t.slider, &QSlider::valueChanged, this, [this, index](int stop) {
        StickerItem* s = hooks_.sticker();
        if (!s || index >= timingRows_.size())
            return;
        // The row's current spec is read, not the one the slider was made with, because
        // refreshTimingRows() replaces it when the range changes.
        const StickerTimingSlider& spec = timingRows_[index].spec;
        StickerTiming::apply(*s, spec.field, StickerTiming::stopValue(spec, stop), hooks_.stepSec(), hooks_.rules);
        updateValues();
        hooks_.changed();
    });
    row->addWidget(t.slider, 1);
    t.value->setFixedWidth(40);
    row->addWidget(t.value);
    column->addLayout(row);
    timingRows_.push_back(t);
}

// The display sliders' ranges follow the other field (a later delay leaves less stay).
void StickerSettingsArea::refreshTimingRows()
{
    const StickerItem* s = hooks_.sticker();
    if (!s)
        return;
    // In a 5 s step set to "once", moving the delay from 0 to 2 shrinks the Stay range from 0.5..5
    // to 0.5..3, and its divisions from 9 to 5.
    const auto display = StickerTiming::displaySliders(*s, hooks_.stepSec(), hooks_.rules);
    for (TimingRow& row : timingRows_) {
        // Rows are matched by field. The animation lengths are never among the display sliders, so
        // those rows keep the spec they were built with.
        for (const StickerTimingSlider& fresh : display)
            if (fresh.field == row.spec.field)
                row.spec = fresh;
        const double v = StickerTiming::fieldValue(*s, row.spec.field);
        row.value->setText(QString::number(v, 'f', 1) + QStringLiteral("s"));
        // The number beside a dragged slider has already been updated; its range and handle are
        // left alone so they do not shift under the pointer.
        if (row.slider->isSliderDown())
            continue;
        // Both setRange() and setValue() can emit valueChanged, whose handler writes to the
        // sticker. A stored delay of 1.3 sits at the 1.5 stop in half-second steps; unblocked,
        // merely showing it would change it to 1.5.
        const QSignalBlocker quiet(row.slider);
        row.slider->setRange(0, row.spec.divisions);
        // A range of one value (the cycle after the longest stay) has nothing to move.
        const bool fixed = row.spec.max <= row.spec.min;
        row.slider->setValue(fixed ? row.spec.divisions : StickerTiming::stopFor(row.spec, v));
        row.slider->setEnabled(!fixed);
    }
    if (caption_)
        caption_->setText(StickerTiming::caption(*s, hooks_.stepSec(), hooks_.rules));
}

// With no sticker everything keeps what it last showed. Controls of closed sections do not exist,
// hence the null check on the slider and a loop that may run zero times.
void StickerSettingsArea::updateValues()
{
    const StickerItem* s = hooks_.sticker();
    if (!s)
        return;
    sizeSummary_->setText(StickerTiming::sizeSummary(*s));
    displaySummary_->setText(StickerTiming::displaySummary(s->displayMode));
    animSummary_->setText(StickerTiming::animationSummary(*s));
    for (int i = 0; i < int(gridCells_.size()); ++i) {
        const bool lit = StickerTiming::gridCellLit(*s, i / 3, i % 3);
        styleChoice(gridCells_[size_t(i)], lit);
    }
    if (sizeSlider_ && !sizeSlider_->isSliderDown()) {
        const QSignalBlocker quiet(sizeSlider_);
        // Only the handle is clamped. A scale of 1.4 puts it at the right end while the sticker
        // keeps 1.4 and the summary says 140%.
        const double clamped = std::clamp(s->scale, kStickerSizeMin, kStickerSizeMax);
        sizeSlider_->setValue(int(std::lround((clamped - kStickerSizeMin) / (kStickerSizeMax - kStickerSizeMin) * kSizeDivisions)));
    }
    refreshTimingRows();
}
