/*
 * Builds the settings panel for the on-screen clock and writes what the user picks into the stamp
 * settings held by the channel graphics. The panel keeps no copy of those settings: rebuild throws
 * the old controls away and makes new ones from graphics_->stamp. Switches, chips, colours and
 * formats go through stampChanged, which saves, applies and announces the change, and that
 * announcement brings rebuild round again. Sliders and the words field save and apply without
 * announcing, so the control in use survives. Pickers are coroutines that wait for a dialog or
 * sheet and must check the panel and the graphics again before writing.
 */
#include "app/screens/live_studio/graphics/live_stamp_panel.h"

#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/graphics/live_panel_parts.h"
#include "app/screens/live_studio/graphics/live_position_card.h"
#include "app/screens/live_studio/graphics/live_stamp_moment.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_poll_clock.h"
#include "app/widgets/color_picker_dialog.h"
#include "app/widgets/desk/zq_chips.h"
#include "app/widgets/desk/zq_color_row.h"
#include "app/widgets/desk/zq_field.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_tile.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QCalendarWidget>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
namespace live_stamp_panel_parts {

// A modal dialog around one editor with OK and Cancel; awaited, then deleted.
template <typename Editor, typename Read>
QCoro::Task<std::optional<decltype(std::declval<Read>()(std::declval<Editor*>()))>> runEditorDialog(
    QWidget* context, const QString& title, Editor* editor, Read read)
{
    using Result = decltype(read(editor));
    // Held by QPointer because the dialog is a child of the context widget and can be destroyed
    // with it during the wait below.
    QPointer<QDialog> dialog = new QDialog(context);
    dialog->setWindowTitle(title);
    auto* col = new QVBoxLayout(dialog);
    // The editor arrives without a parent; from here the dialog owns it and deletes it along with
    // itself.
    editor->setParent(dialog);
    col->addWidget(editor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    col->addWidget(buttons);
    dialog->open();
    // open() returns at once, so the wait happens here. The finished signal comes for OK and
    // Cancel alike, and its code tells them apart.
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    std::optional<Result> out;
    // The editor is read only after OK and while the dialog still exists; after Cancel the result
    // stays empty, which callers take as no change.
    if (result == QDialog::Accepted)
        out = read(editor);
    // The coroutine can resume from inside the dialog's own finished signal, so deletion is left
    // to the event loop instead of destroying the sender while it is still emitting.
    dialog->deleteLater();
    co_return out;
}

QCoro::Task<std::optional<QDate>> calendarDialog(QWidget* context, QDate initial, QDate first, QDate last)
{
    auto* calendar = new QCalendarWidget;
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    DialogStyle::themeCalendar(calendar);
    co_return co_await runEditorDialog(context, QObject::tr("Date"), calendar,
                                       [](QCalendarWidget* c) { return c->selectedDate(); });
}

QCoro::Task<std::optional<QTime>> timeDialog(QWidget* context, QTime initial)
{
    auto* edit = new QTimeEdit(initial);
    edit->setDisplayFormat(QStringLiteral("hh:mm AP"));
    co_return co_await runEditorDialog(context, QObject::tr("Time"), edit, [](QTimeEdit* e) { return e->time(); });
}

// Shows one tile per pattern, labelled with its sample, and answers the pattern behind the clicked
// tile. The parameters are taken by value so that they live in the coroutine for as long as the
// sheet is open.
QCoro::Task<std::optional<QString>> patternSheet(QWidget* context, QString title, LiveStampPanel::Patterns list,
                                                 QString current)
{
    // A named builder: g++ 12 destroys the captures of a lambda made inside co_await twice
    // (and the sheet keeps a reference to the builder while it is open).
    const std::function<QWidget*(ZqSheet*)> build = [list, current](ZqSheet* sheet) {
        auto* body = new QWidget;
        auto* col = new QVBoxLayout(body);
        for (const auto& [pattern, sample] : list) {
            auto* tile = new ZqTile(sample, body);
            tile->setSelected(pattern == current);
            if (pattern == current)
                tile->setIcon(ZqIcon::Glyph::check);
            // The pattern is copied into the handler under its own name, since it must outlive the
            // loop and a structured binding cannot be captured directly in C++17. close() hands it
            // over as the result that show() answers.
            QObject::connect(tile, &ZqTile::clicked, sheet, [sheet, p = pattern] { sheet->close(QVariant(p)); });
            col->addWidget(tile);
        }
        return body;
    };
    const std::optional<QVariant> chosen = co_await ZqSheet::show(context, title, build);
    if (!chosen)
        co_return std::nullopt;
    co_return chosen->toString();
}

// The keys are what stamp.type holds, and addShows and addClock compare them literally, so a key
// changed here must change there too. Only the captions are translated.
ZqChoiceItems stampTypes()
{
    return {{QStringLiteral("time"), LiveStampPanel::tr("Time")},
            {QStringLiteral("date"), LiveStampPanel::tr("Date")},
            {QStringLiteral("both"), LiveStampPanel::tr("Time + Date")},
            {QStringLiteral("all"), LiveStampPanel::tr("All")},
            {QStringLiteral("custom"), LiveStampPanel::tr("Text only")}};
}

} // namespace live_stamp_panel_parts
} // namespace

namespace lsp2 = live_stamp_panel_parts;

const QList<quint32>& LiveStampPanel::textSwatches()
{
    static const QList<quint32> list{0xFFFFFFFF, 0xFF000000, 0xFFFFEB3B, 0xFFE53935, 0xFF1E88E5, 0xFF43A047};
    return list;
}

const QList<quint32>& LiveStampPanel::boxSwatches()
{
    // Values are ARGB with the alpha in the top byte: 0x80000000 is black at alpha 128 of 255,
    // about half transparent, while the others are opaque.
    static const QList<quint32> list{0xFFF50000, 0xFF000000, 0x80000000, 0xFFFFFFFF, 0xFF0D47A1, 0xFF1B5E20};
    return list;
}

LiveStampPanel::LiveStampPanel(LiveChannelGraphics* graphics, QWidget* parent)
    : QWidget(parent)
    , graphics_(graphics)
{
    setObjectName(QStringLiteral("liveStampPanel"));
    // The pick functions call through these members, so another dialog can be put in without
    // touching what happens to its answer. Emptying one makes the matching pick function return
    // without doing anything.
    pickColor = [](QWidget* context, QColor initial) { return showColorPickerDialog(context, initial); };
    pickFont = [](QWidget* context, QString family) { return showFontPickerSheet(context, family); };
    pickDate = lsp2::calendarDialog;
    pickTime = lsp2::timeDialog;
    pickPattern = lsp2::patternSheet;
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    if (graphics_)
        connect(graphics_, &LiveChannelGraphics::changed, this, &LiveStampPanel::rebuild);
    rebuild();
}

// Gives the sample text for a stored pattern. A pattern that is not in the list shows the first
// entry's sample, though the stored pattern itself stays unchanged; an empty list gives an empty
// string.
QString LiveStampPanel::sampleOf(const Patterns& list, const QString& current)
{
    for (const auto& [pattern, sample] : list)
        if (pattern == current)
            return sample;
    return list.isEmpty() ? QString() : list.first().second;
}

void LiveStampPanel::rebuild()
{
    QVBoxLayout* col = LivePanelParts::swapBody(body_, this, column_);
    // The add functions use graphics_ and its screen without testing them, so they rely on this
    // return. The old body has already been swapped out by then, which leaves the panel empty.
    if (!graphics_ || !graphics_->screen())
        return;
    addHeader(col);
    addShows(col);
    addClock(col);
    addStyle(col);
    addPosition(col);
    col->addStretch(1);
}

void LiveStampPanel::addHeader(QVBoxLayout* col)
{
    const LiveStampSettings& s = graphics_->stamp;
    // The stamp counts as shown only with both flags set; setShown keeps to the same rule.
    const bool shown = s.on && s.visible;
    auto* section = new ZqSection(QString(), body_);
    auto* header = new ZqSwitchRow(tr("Show time"), shown, section);
    header->setObjectName(QStringLiteral("liveStampShow"));
    header->setIcon(ZqIcon::Glyph::eye);
    connect(header, &ZqSwitchRow::toggled, this, &LiveStampPanel::setShown);
    section->setTrailing(new ZqTag(shown ? tr("ON") : tr("OFF"), shown ? ZqTone::red : ZqTone::neutral, section));
    section->addChild(header);
    // Studio mode gets the position card here, and the other mode gets the per-scene switch in its
    // place.
    if (graphics_->screen()->state().studioPc()) {
        section->addChild(new LivePositionCard(graphics_, QStringLiteral("stamp"), true, section));
    } else {
        auto* perScene = new ZqSwitchRow(tr("Position per scene"), s.perScene, section);
        perScene->setObjectName(QStringLiteral("liveStampPerScene"));
        perScene->setIcon(ZqIcon::Glyph::layers);
        connect(perScene, &ZqSwitchRow::toggled, this, &LiveStampPanel::setPerScene);
        section->addChild(perScene);
    }
    col->addWidget(section);
}

void LiveStampPanel::addShows(QVBoxLayout* col)
{
    LiveStampSettings& s = graphics_->stamp;
    auto* section = new ZqSection(tr("Shows"), body_);
    auto* chips = new ZqChips(lsp2::stampTypes(), section);
    chips->setObjectName(QStringLiteral("liveStampType"));
    // Reads the current type each time it is asked instead of capturing it, so the marked chip
    // follows the settings.
    chips->setIsOn([this](const QVariant& v) { return graphics_ && graphics_->stamp.type == v.toString(); });
    connect(chips, &ZqChips::tapped, this, [this](const QVariant& v) {
        if (!graphics_)
            return;
        graphics_->stamp.type = v.toString();
        stampChanged();
    });
    section->addChild(chips);
    // The swap interval is offered only for the types "both" and "all". It runs from 1 to 20 and
    // is labelled in seconds.
    if (s.type == QLatin1String("both") || s.type == QLatin1String("all"))
        section->addChild(slider(section, tr("Swap every"), s.altSec, 1, 20,
                                 [this](double v) { graphics_->stamp.altSec = v; }, false, QStringLiteral("s")));
    // "custom" and "all" get the words field, so "all" has the slider and the field, while "time"
    // and "date" have neither.
    if (s.type == QLatin1String("custom") || s.type == QLatin1String("all")) {
        auto* words = new ZqField(1, section);
        words->setObjectName(QStringLiteral("liveStampWords"));
        words->setHint(tr("Your words (e.g. LIVE)"));
        words->setText(s.customText);
        connect(words, &ZqField::edited, this, [this](const QString& text) {
            if (!graphics_)
                return;
            // Saves and applies on each edit but does not emit changed: the rebuild that follows
            // it would replace this field while the user is typing in it.
            graphics_->stamp.customText = text;
            graphics_->saveStamp();
            graphics_->applyStamp();
        });
        section->addChild(words);
    }
    col->addWidget(section);
}

void LiveStampPanel::addClock(QVBoxLayout* col)
{
    const LiveStampSettings& s = graphics_->stamp;
    auto* section = new ZqSection(tr("Clock"), body_);
    auto* mode = new ZqSegmented({{true, tr("Live time")}, {false, tr("Set time")}}, s.live, section);
    mode->setObjectName(QStringLiteral("liveStampMode"));
    connect(mode, &ZqSegmented::tapped, this, [this](const QVariant& v) { setLiveTime(v.toBool()); });
    section->addChild(mode);
    // The moment tile appears only for a set time; a running clock has no moment to edit.
    if (!s.live) {
        auto* moment = new ZqTile(LiveStampMoment::label(s.customEpochMs), section);
        moment->setObjectName(QStringLiteral("liveStampMoment"));
        moment->setIcon(ZqIcon::Glyph::edit);
        connect(moment, &ZqTile::clicked, this, [this] {
            // The task starts at once and runs on after this handle goes out of scope, so the
            // click handler need not wait for the dialogs.
            auto picking = pickStampDateTime();
            Q_UNUSED(picking);
        });
        section->addChild(moment);
    }
    const auto formatTile = [this, section](bool date) {
        const LiveStampSettings& st = graphics_->stamp;
        auto* tile = new ZqTile(date ? sampleOf(LiveStampSettings::datePatterns(), st.dateFormat)
                                     : sampleOf(LiveStampSettings::timePatterns(), st.timeFormat),
                                section);
        tile->setObjectName(date ? QStringLiteral("liveStampDateFormat") : QStringLiteral("liveStampTimeFormat"));
        tile->setSubtitle(date ? tr("Date format") : tr("Time format"));
        tile->setIcon(ZqIcon::Glyph::settings);
        connect(tile, &ZqTile::clicked, this, [this, date] {
            auto picking = pickFormat(date);
            Q_UNUSED(picking);
        });
        section->addChild(tile);
    };
    // Each format tile is left out only for the types that do not use it: "time" gets the time
    // tile, "date" the date tile, "both" and "all" get the two, and "custom" gets none.
    if (s.type != QLatin1String("custom") && s.type != QLatin1String("time"))
        formatTile(true);
    if (s.type != QLatin1String("custom") && s.type != QLatin1String("date"))
        formatTile(false);
    col->addWidget(section);
}

void LiveStampPanel::addStyle(QVBoxLayout* col)
{
    const LiveStampSettings& s = graphics_->stamp;
    auto* section = new ZqSection(tr("Style"), body_);
    auto* font = new ZqTile(s.font, section);
    font->setObjectName(QStringLiteral("liveStampFont"));
    font->setSubtitle(tr("Font"));
    font->setIcon(ZqIcon::Glyph::text);
    connect(font, &ZqTile::clicked, this, [this] {
        auto picking = pickStampFont();
        Q_UNUSED(picking);
    });
    section->addChild(font);
    auto* bold = new ZqSwitchRow(tr("Bold"), s.bold, section);
    connect(bold, &ZqSwitchRow::toggled, this, [this](bool on) {
        graphics_->stamp.bold = on;
        stampChanged();
    });
    section->addChild(bold);
    for (const bool box : {false, true}) {
        // The same code serves both colours, with false for the text and true for the box. The
        // unsigned ARGB value is widened to 64 bits, so an opaque colour stays positive:
        // 0xFFF50000 is stored as 4294246400.
        auto* row = LivePanelParts::colorRow(
            section, box ? QStringLiteral("liveStampBoxColour") : QStringLiteral("liveStampTextColour"),
            box ? tr("Box colour") : tr("Text colour"), box ? boxSwatches() : textSwatches(), box ? s.rect : s.color,
            [this, box](quint32 argb) {
                (box ? graphics_->stamp.rect : graphics_->stamp.color) = std::int64_t(argb);
                stampChanged();
            },
            [this, box] {
                auto picking = pickStampColor(box);
                Q_UNUSED(picking);
            });
        section->addChild(row);
    }
    section->addChild(slider(section, tr("Text size"), s.size, 12, 96, [this](double v) { graphics_->stamp.size = v; }));
    col->addWidget(section);
}

void LiveStampPanel::addPosition(QVBoxLayout* col)
{
    auto* section = new ZqSection(tr("Position"), body_);
    // Positions are fractions from 0 to 1 shown as percentages, so 0.25 reads "25%". The sliders
    // write the applied position, not stamp.posX and posY, which setPerScene fills from it.
    section->addChild(slider(section, tr("Left / right"), graphics_->stampAppliedX, 0, 1,
                             [this](double v) { graphics_->stampAppliedX = v; }, true));
    section->addChild(slider(section, tr("Up / down"), graphics_->stampAppliedY, 0, 1,
                             [this](double v) { graphics_->stampAppliedY = v; }, true));
    col->addWidget(section);
}

QWidget* LiveStampPanel::slider(QWidget* parent, const QString& label, double value, double min, double max,
                                std::function<void(double)> set, bool pct, const QString& unit)
{
    auto* row = new ZqSliderRow(label, value, min, max, parent);
    // Only the label is rounded; the setter gets the value as it came. With pct, 0.256 reads
    // "26%"; without it, 7.4 with unit "s" reads "7s".
    const auto valueText = [pct, unit](double v) {
        return pct ? QString::number(std::lround(v * 100)) + u'%' : QString::number(std::lround(v)) + unit;
    };
    row->setValueText(valueText(row->shownValue()));
    // While dragging, the value is applied but not saved. The setter and the label function are
    // captured by copy because the signal fires long after slider() has returned.
    connect(row, &ZqSliderRow::changed, this, [this, row, set, valueText](double v) {
        if (!graphics_)
            return;
        set(v);
        row->setValueText(valueText(v));
        graphics_->applyStamp();
    });
    // Release saves the final value. Neither handler emits changed, since the rebuild would
    // replace the row being handled.
    connect(row, &ZqSliderRow::changeEnd, this, [this] {
        if (!graphics_)
            return;
        graphics_->saveStamp();
        graphics_->applyStamp();
    });
    return row;
}

// ---- What the controls do ----

void LiveStampPanel::setShown(bool shown)
{
    if (!graphics_)
        return;
    LiveStampSettings& s = graphics_->stamp;
    // Hiding clears both flags. Showing a stamp that is on but hidden needs only visible, while
    // one that is off needs both raised before the header counts it as shown.
    if (s.on) {
        s.visible = shown;
        if (!shown)
            s.on = false;
    } else {
        s.on = true;
        s.visible = true;
    }
    stampChanged();
}

void LiveStampPanel::setLiveTime(bool live)
{
    if (!graphics_)
        return;
    LiveStampSettings& s = graphics_->stamp;
    s.live = live;
    // The current time is filled in only when no moment was ever set, so an earlier pick survives
    // a switch to live time and back.
    if (!live && !s.customEpochMs)
        s.customEpochMs = LivePollClock::now();
    stampChanged();
}

void LiveStampPanel::setPerScene(bool perScene)
{
    if (!graphics_)
        return;
    // Turning the switch on copies the applied position into posX and posY before the layer
    // positions are applied again. Turning it off leaves those two as they are here.
    if (perScene) {
        graphics_->stamp.posX = graphics_->stampAppliedX;
        graphics_->stamp.posY = graphics_->stampAppliedY;
    }
    graphics_->stamp.perScene = perScene;
    // This applies layer positions instead of the stamp, which is why the save and the signal are
    // written out here and stampChanged is not used.
    graphics_->applyLayerPositions(true);
    graphics_->saveStamp();
    emit graphics_->changed();
}

void LiveStampPanel::stampChanged()
{
    if (!graphics_)
        return;
    graphics_->saveStamp();
    graphics_->applyStamp();
    // Emitted last because the panel's rebuild runs from it: the new controls must read finished
    // settings, and the control that started the change may be replaced. Callers should not touch
    // a control after stampChanged.
    emit graphics_->changed();
}

QCoro::Task<void> LiveStampPanel::pickStampColor(bool box)
{
    if (!graphics_ || !pickColor)
        co_return;
    // The panel may be destroyed during the wait. Afterwards self has to be tested first, since
    // graphics_ is a member and can be read only while the panel exists.
    QPointer<LiveStampPanel> self(this);
    const std::int64_t current = box ? graphics_->stamp.rect : graphics_->stamp.color;
    // fromRgba keeps the alpha, so 0x80000000 opens as half-transparent black; the plain QColor
    // constructor would ignore it. The panel is the context because a rebuild could replace the
    // clicked row during the wait.
    auto picking = pickColor(this, QColor::fromRgba(quint32(current)));
    const std::optional<QColor> picked = co_await picking;
    if (!self || !graphics_ || !picked)
        co_return;
    (box ? graphics_->stamp.rect : graphics_->stamp.color) = std::int64_t(picked->rgba());
    stampChanged();
}

QCoro::Task<void> LiveStampPanel::pickStampFont()
{
    if (!graphics_ || !pickFont)
        co_return;
    QPointer<LiveStampPanel> self(this);
    auto picking = pickFont(this, graphics_->stamp.font);
    const std::optional<FontPickResult> picked = co_await picking;
    // An empty family is treated like a cancelled pick, so the stored font never becomes blank
    // through this path.
    if (!self || !graphics_ || !picked || picked->family.isEmpty())
        co_return;
    graphics_->stamp.font = picked->family;
    // Bold changes only when the pick says something about weight; otherwise the user's switch
    // stays as it was.
    if (picked->isBold)
        graphics_->stamp.bold = *picked->isBold;
    stampChanged();
}

QCoro::Task<void> LiveStampPanel::pickStampDateTime()
{
    if (!graphics_ || !pickDate || !pickTime)
        co_return;
    QPointer<LiveStampPanel> self(this);
    const std::optional<std::int64_t> set = graphics_->stamp.customEpochMs;
    // The dialogs start from the stored moment, or from now when there is none, read in local
    // time.
    const QDateTime seed = QDateTime::fromMSecsSinceEpoch(set ? *set : LivePollClock::now(), Qt::LocalTime);
    const int year = seed.date().year();
    // The range ends on 1 January at both sides: a seed in 2030 allows 1 January 2025 to 1 January
    // 2035, so the rest of 2035 cannot be chosen.
    auto dating = pickDate(this, seed.date(), QDate(year - 5, 1, 1), QDate(year + 5, 1, 1));
    const std::optional<QDate> date = co_await dating;
    if (!self || !graphics_ || !date || !date->isValid())
        co_return;
    // Seconds are dropped, so 14:35:42 is offered as 14:35. Cancelling either dialog stores
    // nothing, since the settings are written only after both have answered.
    auto timing = pickTime(this, QTime(seed.time().hour(), seed.time().minute()));
    const std::optional<QTime> time = co_await timing;
    if (!self || !graphics_ || !time || !time->isValid())
        co_return;
    // Goes through localMs so that a wall time skipped or repeated by a clock change still gives
    // one defined instant.
    graphics_->stamp.customEpochMs = LiveStampMoment::localMs(*date, QTime(time->hour(), time->minute()));
    // A picked moment also ends live mode, whatever the mode was when the dialogs opened.
    graphics_->stamp.live = false;
    stampChanged();
}

// Serves both format tiles; the flag selects the list, the title and the field to write. What
// comes back and is stored is the pattern, not the sample the user saw, and a dismissed sheet
// leaves the format alone.
QCoro::Task<void> LiveStampPanel::pickFormat(bool date)
{
    if (!graphics_ || !pickPattern)
        co_return;
    QPointer<LiveStampPanel> self(this);
    const Patterns& list = date ? LiveStampSettings::datePatterns() : LiveStampSettings::timePatterns();
    auto picking = pickPattern(this, date ? tr("Date format") : tr("Time format"), list,
                               date ? graphics_->stamp.dateFormat : graphics_->stamp.timeFormat);
    const std::optional<QString> chosen = co_await picking;
    if (!self || !graphics_ || !chosen)
        co_return;
    (date ? graphics_->stamp.dateFormat : graphics_->stamp.timeFormat) = *chosen;
    stampChanged();
}
