/*
 * Builds the desk's green screen panel for the selected box and sends each edit on to BoxChroma or
 * BoxBackgrounds. The key sums up the state that the panel shows, and the build step makes the
 * widgets afresh from the source found at that moment. Click and slider handlers hold a guarded
 * screen pointer and the box index, never the source, and look up their target when they fire.
 * Slider positions, their readouts and the changes they send share one index into a table of
 * ranges.
 */
#include "app/screens/live_studio/sources/chroma_panel.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_backgrounds.h"
#include "app/screens/live_studio/sources/box_chroma.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/chroma_key_tile.h"
#include "app/screens/live_studio/sources/source_link_button.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace {
namespace chroma_panel_parts {

// One slider's object name, label, icon and range. The position in the table is the contract:
// sliderValue and sliderChange switch on the same index, so a row moved here without them would
// show and edit another setting. The label is only marked for translation; keySliders translates
// it when it builds the row.
struct SliderSpec {
    const char* name;
    const char* label;
    ZqIcon::Glyph icon;
    double min;
    double max;
};

// Strength, softness, spill, clean background, solid subject.
constexpr SliderSpec kSliders[] = {
    {"chromaStrength", QT_TRANSLATE_NOOP("ChromaPanel", "Strength"), ZqIcon::Glyph::palette, 0.05, 0.6},
    {"chromaSoftness", QT_TRANSLATE_NOOP("ChromaPanel", "Edge softness"), ZqIcon::Glyph::layers, 0, 0.3},
    {"chromaSpill", QT_TRANSLATE_NOOP("ChromaPanel", "Colour spill"), ZqIcon::Glyph::undo, 0, 1},
    {"chromaClipBlack", QT_TRANSLATE_NOOP("ChromaPanel", "Clean background"), ZqIcon::Glyph::trash, 0, 0.5},
    {"chromaClipWhite", QT_TRANSLATE_NOOP("ChromaPanel", "Solid subject"), ZqIcon::Glyph::person, 0.5, 1},
};

// Reads the setting behind slider `i`; 4 and anything outside the table fall to the solid subject
// value.
double sliderValue(const LiveSource& s, int i)
{
    switch (i) {
    case 0:
        return s.chromaStrength();
    case 1:
        return s.chromaSoftness();
    case 2:
        return s.chromaSpill();
    case 3:
        return s.chromaClipBlack();
    default:
        return s.chromaClipWhite();
    }
}

// The write side of sliderValue: fills in just the one field that slider `i` stands for, so index
// 2 with 0.4 gives a change holding only a spill of 0.4.
BoxChroma::Change sliderChange(int i, double v)
{
    BoxChroma::Change c;
    switch (i) {
    case 0:
        c.strength = v;
        break;
    case 1:
        c.softness = v;
        break;
    case 2:
        c.spill = v;
        break;
    case 3:
        c.clipBlack = v;
        break;
    default:
        c.clipWhite = v;
        break;
    }
    return c;
}

// Keeps the low 32 bits as alpha, red, green and blue, so 0xFF00FF00 becomes opaque green.
QColor argbColour(std::int64_t argb)
{
    return QColor::fromRgba(static_cast<QRgb>(static_cast<std::uint32_t>(argb)));
}

// Fills `size` completely and crops the overhang evenly. A 1920x1080 picture for 64x48 is scaled
// to 85x48, then cut from x = 10. A file that cannot be loaded gives a null pixmap.
QPixmap coverPicture(const QString& path, QSize size)
{
    const QPixmap full(path);
    if (full.isNull())
        return {};
    const QPixmap scaled = full.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                       size.height());
}

} // namespace chroma_panel_parts
} // namespace

namespace cpp_ = chroma_panel_parts;

ChromaPanel::ChromaPanel(LiveStudio& screen, QWidget* parent) : KeyedPanel(screen, parent)
{
    setObjectName(QStringLiteral("mChroma"));
    setContentsMargins(8, 8, 8, 8);
    refresh();
}

void ChromaPanel::install(LiveStudio& screen)
{
    QPointer<LiveStudio> guard(&screen);
    auto previous = screen.hooks().desk.fillSlot;
    // Wraps the filler that was there before, so panels form a chain: this one answers its own
    // slot and passes other names down. Dropping `previous` would leave the slots installed
    // earlier empty. Once the screen is gone, its own slot is passed down too.
    screen.hooks().desk.fillSlot = [previous, guard](const QString& slot, QWidget* parent) -> QWidget* {
        if (guard && slot == QLatin1String("mChroma"))
            return new ChromaPanel(*guard, parent);
        return previous ? previous(slot, parent) : nullptr;
    };
}

void ChromaPanel::open(LiveStudio& screen)
{
    // Set before the rebuild, so the new choice is already in the state when the layout is made
    // again.
    screen.state().inspector = StudioInspector::chroma;
    screen.pcLayout().rebuild();
}

QString ChromaPanel::readout(double value, double min, double max)
{
    // Guards the division below against an empty range; written as a negation, it also catches a
    // bound that is not a number.
    if (!(max > min))
        return QStringLiteral("0%");
    // std::round takes halves away from zero.
    const double percent = std::clamp(std::round((value - min) / (max - min) * 100), 0.0, 100.0);
    return QString::number(static_cast<int>(percent)) + QLatin1Char('%');
}

// `change` gets false for each step of a move and true once the move ends, so the receiver can
// tell a passing value from the final one. Both connections use the row as context and end with
// it.
ZqSliderRow* ChromaPanel::chromaSlider(const ZqIcon& icon, const QString& label,
                                       std::function<void(double, bool)> change, double value, double min, double max,
                                       QWidget* parent)
{
    auto* row = new ZqSliderRow(label, value, min, max, parent);
    row->setIcon(icon);
    row->setValueText(readout(value, min, max));
    QPointer<ZqSliderRow> guard(row);
    // Updates the percentage on the row itself, so the readout follows the handle without the
    // panel being built again.
    QObject::connect(row, &ZqSliderRow::changed, row, [guard, change, min, max](double v) {
        if (guard)
            guard->setValueText(readout(v, min, max));
        change(v, false);
    });
    QObject::connect(row, &ZqSliderRow::changeEnd, row, [change](double v) { change(v, true); });
    return row;
}

// Writes `win` only when a source is found, so callers start it at -1. The pointer leads into the
// studio state and is meant for use at once; handlers that run later must keep the index instead.
const LiveSource* ChromaPanel::selected(int* win) const
{
    LiveStudioState& s = screen_.state();
    const LiveSource* source = s.selWindow ? BoxSources::editedBox(s, *s.selWindow) : nullptr;
    if (source)
        *win = *s.selWindow;
    return source;
}

// Stands for what build would show. Anything new that build reads belongs in here too, or two
// different looks would share one key. Without a source the key is a fixed word, as the empty
// panel depends on nothing else.
QString ChromaPanel::key() const
{
    const LiveStudioState& s = screen_.state();
    int win = -1;
    const LiveSource* source = selected(&win);
    if (!source)
        return QStringLiteral("none");
    const BoxBackgrounds* bg = BoxBackgrounds::of(&screen_);
    // The picture path is filled in last, so a "%1" inside a file name is not taken for a
    // placeholder by a later argument.
    QString k = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|")
                    .arg(win)
                    .arg(static_cast<int>(source->type))
                    .arg(source->chromaAllowed())
                    .arg(source->chromaOn())
                    .arg(source->chromaColor())
                    .arg(s.canvas.pickingChroma)
                    .arg(s.previewOn)
                    .arg(bg ? bg->windowBgPicture(win).value_or(QString()) : QString());
    // Twelve significant digits instead of the default six, so that a very small slider step still
    // changes the key. The count must match the slider table.
    for (int i = 0; i < 5; ++i)
        k += QString::number(cpp_::sliderValue(*source, i), 'g', 12) + QLatin1Char(',');
    return k;
}

void ChromaPanel::build(QWidget* content, QVBoxLayout* column)
{
    int win = -1;
    const LiveSource* source = selected(&win);
    // Two cases end here with a message alone: no source in the selected box, or a source that
    // does not allow keying. The checks run in this order because `source` may be null.
    if (!source || !source->chromaAllowed()) {
        auto* empty = source ? new ZqEmpty(ZqIcon::Glyph::palette,
                                           tr("Green screen works with one video in the box. Remove the other videos to use it."),
                                           content)
                             : new ZqEmpty(ZqIcon::Glyph::place, tr("Select a source on the preview first."), content);
        empty->setObjectName(source ? QStringLiteral("mChromaMultiClip") : QStringLiteral("mChromaEmpty"));
        column->addWidget(empty);
        column->addStretch(1);
        return;
    }
    column->setSpacing(4);
    column->addWidget(keySwitch(win, *source, content));
    // Colour and sliders appear only while the key is on; the background section below stays in
    // both cases.
    if (source->chromaOn()) {
        auto* colour = new ZqSection(tr("Key colour"), content);
        colour->setObjectName(QStringLiteral("mChromaColour"));
        colour->addChild(keyColourRow(win, *source, colour));
        column->addWidget(colour);
        column->addWidget(keySliders(win, *source, content));
    }
    column->addWidget(chromaBackground(win, *source, content));
    column->addStretch(1);
}

// The toggle sends a change with only `enabled` filled in, so it carries no colour or slider value
// from the time the row was built.
QWidget* ChromaPanel::keySwitch(int win, const LiveSource& source, QWidget* parent) const
{
    auto* section = new ZqSection(QString(), parent);
    section->setObjectName(QStringLiteral("mChromaSwitch"));
    auto* row = new ZqSwitchRow(tr("Remove green screen"), source.chromaOn(), section);
    row->setObjectName(QStringLiteral("chromaOn"));
    row->setIcon(ZqIcon::Glyph::palette);
    QPointer<LiveStudio> screen(&screen_);
    QObject::connect(row, &ZqSwitchRow::toggled, row, [screen, win](bool on) {
        if (BoxChroma* chroma = BoxChroma::of(screen)) {
            BoxChroma::Change c;
            c.enabled = on;
            chroma->setChroma(win, c);
        }
    });
    section->addChild(row);
    return section;
}

// Exactly one state is highlighted: while picking, the pick tile alone; otherwise the preset that
// equals the stored colour, or the pick tile when the colour matches neither preset.
QWidget* ChromaPanel::keyColourRow(int win, const LiveSource& source, QWidget* parent) const
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("mKeyColourRow"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(6);
    QPointer<LiveStudio> screen(&screen_);
    const std::int64_t colour = source.chromaColor();
    const bool picking = screen_.state().canvas.pickingChroma;
    const bool custom = colour != BoxChroma::kGreen && colour != BoxChroma::kBlue;
    // Captures by reference, which is fine as it is only called within this function; the click
    // handler inside outlives it and therefore copies what it needs.
    const auto preset = [&](const char* name, const QString& label, std::int64_t value) {
        auto* tile = new ChromaKeyTile(label, cpp_::argbColour(value), ZqIcon(), box);
        tile->setObjectName(QString::fromLatin1(name));
        tile->setSelected(colour == value && !picking);
        QObject::connect(tile, &QAbstractButton::clicked, tile, [screen, win, value] {
            if (BoxChroma* chroma = BoxChroma::of(screen)) {
                BoxChroma::Change c;
                c.color = value;
                chroma->setChroma(win, c);
            }
        });
        row->addWidget(tile, 1);
    };
    preset("keyGreen", tr("Green"), BoxChroma::kGreen);
    preset("keyBlue", tr("Blue"), BoxChroma::kBlue);
    // A custom colour is shown as the tile's dot. With a preset colour the tile has no dot and
    // shows the eyedropper, lit while picking.
    auto* pick = new ChromaKeyTile(picking ? tr("Tap preview") : tr("Pick"),
                                   custom ? std::optional<QColor>(cpp_::argbColour(colour)) : std::nullopt,
                                   ZqIcon::Glyph::eyedropper, box);
    pick->setObjectName(QStringLiteral("keyPick"));
    pick->setIconLit(picking);
    pick->setSelected(custom || picking);
    // Picking is done by tapping the preview, so it is offered only while the preview is on.
    pick->setEnabled(screen_.state().previewOn);
    // Only switches picking mode on; no colour is sent from here.
    QObject::connect(pick, &QAbstractButton::clicked, pick, [screen] {
        if (BoxChroma* chroma = BoxChroma::of(screen))
            chroma->setPicking(true);
    });
    row->addWidget(pick, 1);
    return box;
}

QWidget* ChromaPanel::keySliders(int win, const LiveSource& source, QWidget* parent) const
{
    auto* section = new ZqSection(tr("Key"), parent);
    section->setObjectName(QStringLiteral("mChromaKey"));
    QPointer<LiveStudio> screen(&screen_);
    auto* reset = new SourceLinkButton(std::nullopt, tr("Reset"), [screen, win] {
        if (BoxChroma* chroma = BoxChroma::of(screen))
            chroma->resetKey(win);
    }, section);
    reset->setObjectName(QStringLiteral("chromaReset"));
    section->setTrailing(reset);
    QList<ZqSliderRow*> rows;
    for (int i = 0; i < 5; ++i) {
        const cpp_::SliderSpec& spec = cpp_::kSliders[i];
        // Copies the index, since the handler runs long after the loop has ended. `released` tells
        // setChroma whether the slider was let go.
        auto change = [screen, win, i](double v, bool released) {
            if (BoxChroma* chroma = BoxChroma::of(screen))
                chroma->setChroma(win, cpp_::sliderChange(i, v), released);
        };
        ZqSliderRow* row = chromaSlider(spec.icon, tr(spec.label), change, cpp_::sliderValue(source, i), spec.min,
                                        spec.max, section);
        row->setObjectName(QString::fromLatin1(spec.name));
        section->addChild(row);
        rows << row;
    }
    // Comes after the loop because it takes the complete list of rows.
    ZqSliderRow::alignLabels(rows);
    return section;
}

QWidget* ChromaPanel::chromaBackground(int win, const LiveSource& source, QWidget* parent) const
{
    const ZqColors& c = DeskKit::colors(parent);
    auto* section = new ZqSection(tr("Background"), parent);
    section->setObjectName(QStringLiteral("mChromaBackground"));
    QPointer<LiveStudio> screen(&screen_);
    // An unset path and an empty one both count as no picture, which also decides between the two
    // button texts below.
    const bool has = source.bgPath && !source.bgPath->isEmpty();
    if (has) {
        auto* line = new QWidget(section);
        line->setObjectName(QStringLiteral("chromaBgRow"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(10);
        auto* picture = new QLabel(line);
        picture->setObjectName(QStringLiteral("chromaBgPicture"));
        picture->setFixedSize(64, 48);
        // If the file cannot be loaded the label stays blank but keeps its fixed 64x48 size and
        // background colour, so the row does not shift and the remove button stays in reach.
        picture->setPixmap(cpp_::coverPicture(*source.bgPath, QSize(64, 48)));
        picture->setStyleSheet(QStringLiteral("border-radius:6px;background:%1;").arg(DeskKit::css(c.well)));
        row->addWidget(picture);
        auto* label = new QLabel(tr("Background image"), line);
        ZqText::label(c).applyTo(label);
        row->addWidget(label, 1);
        auto* remove = new QPushButton(line);
        remove->setObjectName(QStringLiteral("chromaBgRemove"));
        remove->setFlat(true);
        remove->setToolTip(tr("Remove image"));
        remove->setIcon(ZqIcon(ZqIcon::Glyph::close).toIcon(16, ZqText::color(c.textMuted)));
        remove->setCursor(Qt::PointingHandCursor);
        QObject::connect(remove, &QPushButton::clicked, remove, [screen, win] {
            if (BoxBackgrounds* bg = BoxBackgrounds::of(screen))
                bg->clearSourceBg(win);
        });
        row->addWidget(remove);
        section->addChild(line);
    }
    auto* choose = new ZqButton(has ? tr("Change image") : tr("Add image"), section);
    choose->setObjectName(QStringLiteral("chromaBgChoose"));
    choose->setIcon(ZqIcon::Glyph::image);
    QObject::connect(choose, &QAbstractButton::clicked, choose, [screen, win] {
        if (BoxBackgrounds* bg = BoxBackgrounds::of(screen))
            auto started = bg->pickSourceBg(win);
    });
    section->addChild(choose);
    return section;
}
