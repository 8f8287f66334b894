/*
 * Builds the property column of one election table: data source, place and gap, rows, columns,
 * header and footer, each a section of tiles, sliders and switches. The controls show values read
 * from the draft at build time, while their handlers carry only a PcTablePanelCtx and cell ids and
 * look the table or cell up again when used. Edits of the table go through PcTables and edits of
 * cell style through LiveTextFill::restyleCells(), both as coroutines that are started and left to
 * run. Cells are texts of the scene tied to a table by tableId; cellR is -1 for the header, -2 for
 * the footer and zero or more in the grid. A control does not redraw itself for its new value in
 * general, so the column has to be built again after an edit.
 */
#include "app/screens/live_studio/canvas/pc_table_sections.h"

#include "app/config/zq_colors.h"
#include "app/models/live/election_board.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_table.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_cell_font_dialog.h"
#include "app/screens/live_studio/canvas/pc_tables.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_fill.h"
#include "app/screens/live_studio/texts/live_text_fill_section.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_dialog.h"

#include <qcoro/qcorotask.h>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using Glyph = ZqIcon::Glyph;
using Sections = PcTableSections;

// A QCoro task starts running when it is called, not when it is awaited, and goes on after its
// Task object is destroyed. Moving it into a local that dies here therefore detaches it; nobody
// learns when it ends, so a caller must not rely on the edit being finished on return.
void pcSectionsFire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// What every builder of the panel needs: the layout and the table's id; the table and
// the scene are found again at every action.
struct PcTablePanelCtx {
    // Guarded, because handlers and suspended coroutines hold copies of this struct that can
    // outlive the layout. Every helper below turns into a no-op or a null result once it is gone.
    QPointer<PcLayout> layout;
    QString tableId;

    LiveScene* scene() const { return layout ? layout->draft() : nullptr; }
    // The pointer leads into the draft, so use it at once and don't keep it in a lambda or across
    // a co_await, where the scene may have changed.
    LiveTable* table() const
    {
        LiveScene* s = scene();
        return s ? s->tableById(tableId) : nullptr;
    }
    LiveTextBoxes* boxes() const { return layout ? LiveTextBoxes::of(&layout->screen()) : nullptr; }
    void commit() const
    {
        if (layout)
            pcSectionsFire(layout->tables().tableCommit(tableId));
    }
    void apply() const
    {
        if (layout)
            pcSectionsFire(layout->tables().applyTableData(tableId));
    }
    void shape(int rows, int cols) const
    {
        if (layout)
            pcSectionsFire(layout->tables().tableShape(tableId, rows, cols));
    }
    // Redraws from the draft without a commit. The sliders use it for each step of a drag, after
    // writing the value straight into the draft, and leave the commit or restyle to the end of the
    // drag.
    void rebuild() const
    {
        if (layout)
            layout->rebuild();
    }
    // Runs `edit` over the cells named by `ids`. The edit is kept by the coroutine, so it must
    // capture by value.
    void restyle(const QStringList& ids, LiveTextFill::Edit edit) const
    {
        if (LiveTextBoxes* b = boxes())
            pcSectionsFire(LiveTextFill::restyleCells(*b, ids, std::move(edit)));
    }
    // A linear search by text id, not limited to tableId; pictureRows() depends on that for texts
    // looked up without a table.
    LiveText* cell(const QString& id) const
    {
        LiveScene* s = scene();
        if (!s)
            return nullptr;
        for (LiveText& t : s->texts) {
            if (t.id == id)
                return &t;
        }
        return nullptr;
    }
};

// Returns the container and hands its layout out through `row`, so callers can add widgets to the
// one and place the other.
QWidget* pcRow(QWidget* parent, QHBoxLayout** row)
{
    auto* w = new QWidget(parent);
    *row = new QHBoxLayout(w);
    (*row)->setContentsMargins(0, 0, 0, 0);
    (*row)->setSpacing(6);
    return w;
}

QLabel* pcTrailingLabel(const QString& text, int maxPx, QWidget* parent)
{
    auto* label = new QLabel(parent);
    ZqText::body(ZqColors::of(parent)).applyTo(label);
    // The text is shortened after the style is applied, because the width is measured with the
    // label's font. In the other order the cut would be made for the wrong font.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, maxPx));
    return label;
}

// Draws the colour on a transparent 18 px pixmap, so a translucent argb shows what lies behind the
// label.
QWidget* pcSwatch(std::uint32_t argb, QWidget* parent)
{
    auto* swatch = new QLabel(parent);
    QPixmap pix(18, 18);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(ZqColors::of(parent).border), 1));
    p.setBrush(QColor::fromRgba(argb));
    // The half pixel offset puts the middle of the 1 px pen on pixel centres: the outline from 0.5
    // to 17.5 covers exactly pixels 0 to 17 and stays sharp.
    p.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 4, 4);
    // The painter has to be finished before the pixmap is handed to the label.
    p.end();
    swatch->setPixmap(pix);
    swatch->setFixedSize(18, 18);
    return swatch;
}

// A menu of 48 px items, the current one ticked; `pick` gets the chosen index.
void pcOpenMenu(QWidget* at, const QStringList& labels, int current, std::function<void(int)> pick)
{
    // popup() returns at once, so the menu lives on the heap and deletes itself on closing. It is
    // also a child of `at`, so a rebuild that destroys the tile takes an open menu with it.
    auto* menu = new QMenu(at);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:48px;padding:0 24px 0 28px;}"));
    for (int i = 0; i < labels.size(); ++i) {
        QAction* a = menu->addAction(labels[i]);
        a->setCheckable(true);
        a->setChecked(i == current);
        // `at` is the context object: once the tile is gone, a late trigger no longer calls
        // `pick`.
        QObject::connect(a, &QAction::triggered, at, [pick, i] { pick(i); });
    }
    menu->popup(at->mapToGlobal(QPoint(0, at->height())));
}

ZqSection* pcSection(const QString& title, QWidget* parent)
{
    auto* s = new ZqSection(title, parent);
    // The name carries the translated title, so code that finds a section by object name depends
    // on the language in use. The buttons, steppers and pick tiles here are named the same way.
    s->setObjectName(QStringLiteral("pcTableSection_") + title);
    return s;
}

QWidget* pcCompactButton(const QString& label, Glyph glyph, std::function<void()> tap, QWidget* parent, bool danger = false)
{
    auto* b = new ZqButton(label, parent);
    b->setObjectName(QStringLiteral("pcTableButton_") + label);
    b->setIcon(glyph);
    b->setSmall(true);
    b->setDanger(danger);
    QObject::connect(b, &QAbstractButton::clicked, b, [tap = std::move(tap)] { tap(); });
    return b;
}

QLabel* pcCaption(const QString& text, QWidget* parent)
{
    return DeskKit::sectionLabel(text, parent);
}

// ---- Picture rows ----

void pcPictureRows(ZqSection* into, const PcTablePanelCtx& ctx, const QStringList& ids)
{
    const LiveText* first = ids.isEmpty() ? nullptr : ctx.cell(ids.first());
    if (!first)
        return;
    auto* tile = new ZqTile(QObject::tr("Picture"), into);
    tile->setObjectName(QStringLiteral("pcPictureRow"));
    tile->setIcon(Glyph::image);
    const bool has = first->fillImage && !first->fillImage->isEmpty();
    if (has) {
        auto* thumb = new QLabel(tile);
        thumb->setObjectName(QStringLiteral("pcPictureThumb"));
        thumb->setFixedSize(34, 22);
        QPixmap pic(*first->fillImage);
        QPixmap shown(34, 22);
        shown.fill(Qt::transparent);
        // A file that can't be loaded gives a null pixmap and leaves the thumbnail transparent,
        // while the rows for fit and removal still appear.
        if (!pic.isNull()) {
            QPainter p(&shown);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, 34, 22), 3, 3);
            p.setClipPath(clip);
            const QPixmap scaled = pic.scaled(34, 22, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            // Scaled to cover and centred, so the overhang is cut on both sides. A 200 x 100
            // picture becomes 44 x 22 and is drawn at x = (34 - 44) / 2 = -5.
            p.drawPixmap((34 - scaled.width()) / 2, (22 - scaled.height()) / 2, scaled);
        }
        thumb->setPixmap(shown);
        tile->setTrailing(thumb);
    } else {
        auto* pick = new QLabel(QObject::tr("Pick"), tile);
        ZqText::body(ZqColors::of(tile)).colored(QColor::fromRgba(ZqColors::of(tile).accent)).applyTo(pick);
        tile->setTrailing(pick);
    }
    QObject::connect(tile, &ZqTile::clicked, tile, [ctx, ids] {
        if (LiveTextBoxes* b = ctx.boxes())
            pcSectionsFire([](LiveTextBoxes* boxes, QStringList list) -> QCoro::Task<void> {
                auto picking = LiveTextFill::pickPicture(*boxes, list, {});
                co_await picking;
            }(b, ids));
    });
    into->addChild(tile);
    if (!has)
        return;
    const ZqChoiceItems fits{{QStringLiteral("cover"), QObject::tr("Fill")},
                             {QStringLiteral("fit"), QObject::tr("Fit")},
                             {QStringLiteral("tile"), QObject::tr("Tile")}};
    auto* fit = new ZqSegmented(fits, LiveTextFill::pictureFit(*first), into);
    fit->setObjectName(QStringLiteral("pcPictureFit"));
    QObject::connect(fit, &ZqSegmented::tapped, fit, [ctx, ids](const QVariant& v) {
        ctx.restyle(ids, LiveTextFill::fitEdit(v.toString()));
    });
    into->addChild(fit);
    into->addChild(pcCompactButton(QObject::tr("Remove picture"), Glyph::trash,
                                   [ctx, ids] { ctx.restyle(ids, LiveTextFill::removePictureEdit()); }, into));
}

// ---- Cell group style ----

void pcCellType(ZqSection* into, const PcTablePanelCtx& ctx, const QStringList& ids, const LiveText& first)
{
    const ZqChoiceItems kinds{{false, QObject::tr("Text")}, {true, QObject::tr("Image")}};
    auto* type = new ZqSegmented(kinds, first.imageBox, into);
    type->setObjectName(QStringLiteral("pcCellType"));
    QObject::connect(type, &ZqSegmented::tapped, type, [ctx, ids](const QVariant& v) {
        const bool image = v.toBool();
        QPointer<PcLayout> layout = ctx.layout;
        ctx.restyle(ids, [layout, image](LiveText& t) {
            // Cells that already have the chosen type are left alone; without this a tap on "Text"
            // would also clear the picture fill of cells that are text cells already.
            if (t.imageBox == image)
                return;
            if (image) {
                t.imageBox = true;
                LiveScene* scene = layout ? layout->draft() : nullptr;
                // The table is found again inside the edit, because it may run after the handler
                // has returned. If the layout or the table is gone, the cell still becomes an
                // image box and only the colour match is skipped.
                if (const LiveTable* table = scene ? scene->tableById(t.tableId) : nullptr)
                    PcTables::matchRowColour(*scene, *table, t);
                return;
            }
            t.imageBox = false;
            t.fillImage.reset();
            // With the picture removed, the mode "image" would point at nothing, so it falls back
            // to "none". Other modes, such as "solid", are kept.
            if (t.fillMode == QLatin1String("image"))
                t.fillMode = QStringLiteral("none");
            // all_of is true for an empty list as well, so both {} and {"", " "} become {"Text"},
            // and the new text cell has something to show. One line with content is enough to keep
            // the old lines.
            if (std::all_of(t.items.begin(), t.items.end(), [](const QString& l) { return l.trimmed().isEmpty(); }))
                t.items = QStringList{QStringLiteral("Text")};
        });
    });
    into->addChild(type);
}

// Edits a group of cells as one: the controls start from the first cell's values, and a change is
// written to every id. A group that is empty or whose first cell is missing adds nothing, not even
// the caption. The bands pass typeChoice = false, since their format decides what kind of cells
// they have.
void pcCellGroupStyle(ZqSection* into, const PcTablePanelCtx& ctx, const QString& title, const QStringList& ids,
                      bool typeChoice = true)
{
    const LiveText* firstCell = ids.isEmpty() ? nullptr : ctx.cell(ids.first());
    if (!firstCell)
        return;
    // A copy, so the values shown don't depend on the scene's list of texts staying in place while
    // the controls are made.
    const LiveText first = *firstCell;
    into->addChild(pcCaption(title.toUpper(), into));
    if (typeChoice)
        pcCellType(into, ctx, ids, first);
    // An image cell has no use for fill, ink, font and size, so the picture rows replace all of
    // them.
    if (first.imageBox) {
        pcPictureRows(into, ctx, ids);
        return;
    }
    auto* fill = new ZqTile(QObject::tr("Fill"), into);
    fill->setObjectName(QStringLiteral("pcCellFill"));
    fill->setIcon(Glyph::palette);
    {
        QHBoxLayout* row = nullptr;
        QWidget* trailing = pcRow(fill, &row);
        // Only a solid fill has one colour to show; gradients and pictures are told by the label
        // alone.
        if (first.fillMode == QLatin1String("solid"))
            row->addWidget(pcSwatch(std::uint32_t(first.fillColor), trailing));
        row->addWidget(pcTrailingLabel(Sections::fillLabel(first), 120, trailing));
        auto* chevron = new QLabel(trailing);
        chevron->setPixmap(ZqIcon(Glyph::chevronRight).toIcon(14, QColor::fromRgba(ZqColors::of(fill).textMuted)).pixmap(14, 14));
        row->addWidget(chevron);
        fill->setTrailing(trailing);
    }
    QObject::connect(fill, &ZqTile::clicked, fill, [ctx, ids, title, fill] {
        LiveTextFillSection::openFillDialog(ctx.boxes(), title + QObject::tr(" fill"), ids, fill->window());
    });
    into->addChild(fill);

    auto* ink = new ZqTile(QObject::tr("Text colour"), into);
    ink->setObjectName(QStringLiteral("pcCellInk"));
    ink->setIcon(Glyph::text);
    ink->setTrailing(pcSwatch(std::uint32_t(first.color), ink));
    QObject::connect(ink, &ZqTile::clicked, ink, [ctx, ids, colour = first.color, ink] {
        LiveTextBoxes* boxes = ctx.boxes();
        // pickColor is a callable that may be unset, in which case the tap does nothing.
        if (!boxes || !boxes->pickColor)
            return;
        QPointer<QWidget> at(ink->window());
        pcSectionsFire([](PcTablePanelCtx c, QStringList list, QColor initial, QPointer<QWidget> context,
                          LiveTextBoxes* b) -> QCoro::Task<void> {
            // The boxes may be destroyed while the picker is open, so they are held through a
            // QPointer and tested after the co_await. A dismissed picker returns no colour and
            // changes nothing.
            QPointer<LiveTextBoxes> guard(b);
            auto picking = b->pickColor(context, initial);
            const std::optional<QColor> chosen = co_await picking;
            if (!chosen || !guard)
                co_return;
            // Widened from an unsigned 32 bit value, so the number stays positive: opaque white is
            // stored as 4294967295, not -1. The casts to 32 bits at the swatch and the picker
            // reverse this.
            const std::int64_t argb = std::int64_t(chosen->rgba());
            c.restyle(list, [argb](LiveText& t) { t.color = argb; });
        }(ctx, ids, QColor::fromRgba(quint32(colour)), at, boxes));
    });
    into->addChild(ink);

    auto* font = new ZqTile(QObject::tr("Font"), into);
    font->setObjectName(QStringLiteral("pcCellFont"));
    font->setIcon(Glyph::text);
    // Shows only the first entry of a comma separated family list, "A,B" as "A"; the dialog still
    // gets the full string as its current choice.
    font->setTrailing(pcTrailingLabel(first.fontFamily.section(QLatin1Char(','), 0, 0), 120, font));
    QObject::connect(font, &ZqTile::clicked, font, [ctx, ids, family = first.fontFamily, font] {
        QPointer<QWidget> at(font->window());
        pcSectionsFire([](PcTablePanelCtx c, QStringList list, QString current, QPointer<QWidget> context) -> QCoro::Task<void> {
            auto choosing = PcCellFontDialog::choose(context, current);
            const std::optional<QString> chosen = co_await choosing;
            // Both outcomes of the wait are checked: the dialog may be cancelled, and the layout
            // may have gone while it was open.
            if (!chosen || !c.layout)
                co_return;
            const QString f = *chosen;
            c.restyle(list, [f](LiveText& t) { t.fontFamily = f; });
        }(ctx, ids, family, at));
    });
    into->addChild(font);

    auto* autoSize = new ZqSwitchRow(QObject::tr("Auto text size"), first.autoSize, into);
    autoSize->setObjectName(QStringLiteral("pcCellAutoSize"));
    QObject::connect(autoSize, &ZqSwitchRow::toggled, autoSize, [ctx, ids](bool on) {
        ctx.restyle(ids, [on](LiveText& t) { t.autoSize = on; });
    });
    into->addChild(autoSize);
    // The size slider is offered only while automatic sizing is off for the first cell; flipping
    // the switch above needs a rebuild to show or hide it.
    if (!first.autoSize) {
        const int outH = ctx.layout ? ctx.layout->state().outH() : 1080;
        auto* size = new ZqSliderRow(QObject::tr("Text size"), first.sizeFrac, 0.01, 0.3, into);
        size->setObjectName(QStringLiteral("pcCellSize"));
        // The size is stored as a fraction of the output height and shown in pixels: 0.05 at a
        // height of 1080 reads 54. The text is clamped like the slider, so label and handle agree
        // for stored values outside 0.01 to 0.3.
        size->setValueText(QString::number(Sections::sizePx(tolerantClamp(first.sizeFrac, 0.01, 0.3), outH)));
        QObject::connect(size, &ZqSliderRow::changed, size, [ctx, ids, size, outH](double v) {
            // During the drag the value goes straight into the draft cells for an immediate
            // preview; a cell deleted meanwhile is skipped. changeEnd then sends the final value
            // through restyle().
            for (const QString& id : ids) {
                if (LiveText* t = ctx.cell(id))
                    t->sizeFrac = v;
            }
            size->setValueText(QString::number(Sections::sizePx(v, outH)));
            ctx.rebuild();
        });
        QObject::connect(size, &ZqSliderRow::changeEnd, size, [ctx, ids](double v) {
            ctx.restyle(ids, [v](LiveText& t) { t.sizeFrac = v; });
        });
        into->addChild(size);
    }
    const ZqChoiceItems aligns{{0, QObject::tr("Left")}, {1, QObject::tr("Centre")}, {2, QObject::tr("Right")}};
    auto* align = new ZqSegmented(aligns, tolerantClamp(first.align, 0, 2), into);
    align->setObjectName(QStringLiteral("pcCellAlign"));
    QObject::connect(align, &ZqSegmented::tapped, align, [ctx, ids](const QVariant& v) {
        const int a = v.toInt();
        ctx.restyle(ids, [a](LiveText& t) { t.align = a; });
    });
    into->addChild(align);
}

// ---- "Apply to" ----

QWidget* pcApplyTo(const QString& allLabel, const QString& itemLabel, int count, int current,
                   std::function<void(int)> choose, QWidget* parent)
{
    auto* tile = new ZqTile(QObject::tr("Apply to"), parent);
    tile->setObjectName(QStringLiteral("pcApplyTo_") + allLabel);
    tile->setToolTip(QObject::tr("Apply to"));
    tile->setIcon(Glyph::place);
    QHBoxLayout* row = nullptr;
    QWidget* trailing = pcRow(tile, &row);
    const QString shown = current < 0 ? allLabel : itemLabel + QLatin1Char(' ') + QString::number(current + 1);
    auto* label = pcTrailingLabel(shown, 150, trailing);
    label->setObjectName(QStringLiteral("pcApplyToValue"));
    row->addWidget(label);
    auto* arrow = new QLabel(trailing);
    arrow->setPixmap(ZqIcon(Glyph::chevronDown).toIcon(14, QColor::fromRgba(ZqColors::of(tile).textMuted)).pixmap(14, 14));
    row->addWidget(arrow);
    tile->setTrailing(trailing);
    QObject::connect(tile, &ZqTile::clicked, tile, [tile, allLabel, itemLabel, count, current, choose] {
        QStringList labels{allLabel};
        for (int i = 0; i < count; ++i)
            labels << itemLabel + QLatin1Char(' ') + QString::number(i + 1);
        // Entry 0 of the menu is "all", which shifts the others by one: index 2 ticks entry 3, and
        // a tap on entry 3 gives back 2, a tap on entry 0 gives -1.
        pcOpenMenu(tile, labels, current + 1, [choose](int i) { choose(i - 1); });
    });
    return tile;
}

// ---- Band data rows ----

void pcBandDataRows(ZqSection* into, const PcTablePanelCtx& ctx, const LiveTable& table, bool header, bool second)
{
    LiveScene* scene = ctx.scene();
    if (!scene)
        return;
    const bool bound = table.dataSrc == QLatin1String("election");
    const std::optional<QString> field = second ? (header ? table.headField2 : table.footField2)
                                                : (header ? table.headField : table.footField);
    if (bound) {
        into->addChild(Sections::pickTile(QObject::tr("Data"), Glyph::layers, field, Sections::boardFields(),
                                          [ctx, header, second](std::optional<QString> v) {
                                              LiveTable* t = ctx.table();
                                              if (!t)
                                                  return;
                                              (second ? (header ? t->headField2 : t->footField2)
                                                      : (header ? t->headField : t->footField)) = v;
                                              // Applies the table's data again rather than just
                                              // committing, so the cell follows its new field.
                                              ctx.apply();
                                          },
                                          into));
    }
    const int band = header ? -1 : -2;
    const LiveText* cell = nullptr;
    for (const LiveText& t : scene->texts) {
        if (t.tableId == table.id && t.cellR == band && t.cellC == (second ? 1 : 0))
            cell = &t;
    }
    // A cell fed by a field gets no typing row, because its text comes from the board. The row is
    // also left out when the band has no such cell.
    if ((bound && field && !field->isEmpty()) || !cell)
        return;
    // The tile leaves blank lines out to stay on one line, but the prompt starts from all lines,
    // so opening and confirming it doesn't drop them.
    QStringList lines;
    for (const QString& l : cell->items) {
        if (!l.trimmed().isEmpty())
            lines << l;
    }
    auto* text = new ZqTile(QObject::tr("Text"), into);
    text->setObjectName(QStringLiteral("pcBandText"));
    text->setIcon(Glyph::edit);
    text->setTrailing(pcTrailingLabel(lines.join(QStringLiteral(" · ")), 160, text));
    // The id is copied, since the prompt outlasts any pointer into the scene; restyle() finds the
    // cell by it afterwards.
    const QString id = cell->id;
    const QString title = (header ? QObject::tr("Header") : QObject::tr("Footer")) + QLatin1Char(' ')
                          + (second ? QObject::tr("subtitle") : QObject::tr("text"));
    const QString initial = cell->items.join(QLatin1Char('\n'));
    QObject::connect(text, &ZqTile::clicked, text, [ctx, id, title, initial, text] {
        QPointer<QWidget> at(text->window());
        // The prompt opens once the tap's frame has been drawn.
        QTimer::singleShot(0, text, [ctx, id, title, initial, at] {
            pcSectionsFire([](PcTablePanelCtx c, QString cellId, QString head, QString start,
                              QPointer<QWidget> context) -> QCoro::Task<void> {
                // The window may have been destroyed between the tap and this later turn, and the
                // prompt needs it as its parent.
                if (!context)
                    co_return;
                auto asking = LiveDialog::prompt(context, head, start);
                const std::optional<QString> typed = co_await asking;
                if (!typed || !c.layout)
                    co_return;
                // Blank input becomes a single empty line rather than an empty list. Other input
                // is split as typed, so "A\n\nB" gives three lines with the middle one empty.
                const QStringList lines = typed->trimmed().isEmpty() ? QStringList{QString()} : typed->split(QLatin1Char('\n'));
                c.restyle({cellId}, [lines](LiveText& t) {
                    // The typed lines replace a variable, so its name and index are cleared in the
                    // same edit; otherwise the cell would hold both its own text and a reference
                    // to a variable.
                    t.variable.reset();
                    t.varIndex.reset();
                    t.items = lines;
                });
            }(ctx, id, title, initial, at));
        });
    });
    into->addChild(text);
}

// ---- Sections ----

QWidget* pcDataSection(const PcTablePanelCtx& ctx, const LiveTable& table, QWidget* parent)
{
    ZqSection* s = pcSection(QObject::tr("Data"), parent);
    // Every source other than "election" counts as unbound, and then only the source choice is
    // shown.
    const bool bound = table.dataSrc == QLatin1String("election");
    const ZqChoiceItems sources{{QStringLiteral("none"), QObject::tr("None")},
                                {QStringLiteral("election"), QObject::tr("Election")}};
    auto* source = new ZqSegmented(sources, bound ? QStringLiteral("election") : QStringLiteral("none"), s);
    source->setObjectName(QStringLiteral("pcTableSource"));
    QObject::connect(source, &ZqSegmented::tapped, source, [ctx](const QVariant& v) {
        LiveTable* t = ctx.table();
        if (!t)
            return;
        if (v.toString() == QLatin1String("election"))
            t->dataSrc = QStringLiteral("election");
        else
            t->dataSrc.reset();
        ctx.apply();
    });
    s->addChild(source);
    if (!bound)
        return s;
    // The first option has an empty key, which pickTile() reports as no value. So elState is unset
    // when the table follows the state open on the desk, and holds an id when one state is fixed.
    Sections::Options states{{QString(), QObject::tr("Open on the Election desk")}};
    // Without a feed the list has just that first option. The states are read once here, so a
    // later change of the board shows up only after a rebuild.
    if (LiveVariableFeed* feed = ctx.layout ? LiveVariableFeed::of(&ctx.layout->screen()) : nullptr) {
        for (const ElectionState& st : feed->board().states)
            states.emplace_back(st.id, st.name.trimmed().isEmpty() ? QObject::tr("State") : st.name);
    }
    s->addChild(Sections::pickTile(QObject::tr("State"), Glyph::inbox, table.elState, states,
                                   [ctx](std::optional<QString> v) {
                                       if (LiveTable* t = ctx.table()) {
                                           t->elState = v;
                                           ctx.apply();
                                       }
                                   },
                                   s));
    s->addChild(pcCompactButton(QObject::tr("Rows = parties"), Glyph::listNumbered, [ctx] {
        if (ctx.layout)
            pcSectionsFire(ctx.layout->tables().rowsFromBoard(ctx.tableId));
    }, s));
    return s;
}

// One slider for x, y, width and height; the pointer to member tells the handler which field of
// the freshly found table to write. The value is a fraction from 0 to 1 and is shown in percent,
// 0.42 as "42%".
QWidget* pcPlaceSlider(const PcTablePanelCtx& ctx, const QString& label, double value, double LiveTable::*field,
                       QWidget* parent)
{
    auto* row = new ZqSliderRow(label, value, 0, 1, parent);
    row->setObjectName(QStringLiteral("pcTablePlace_") + label);
    row->setValueText(QString::number(std::lround(value * 100)) + QLatin1Char('%'));
    QObject::connect(row, &ZqSliderRow::changed, row, [ctx, field, row](double v) {
        if (LiveTable* t = ctx.table()) {
            t->*field = v;
            row->setValueText(QString::number(std::lround(v * 100)) + QLatin1Char('%'));
            ctx.rebuild();
        }
    });
    // The drag has already written the last value into the draft, so its end only has to commit
    // and ignores the argument.
    QObject::connect(row, &ZqSliderRow::changeEnd, row, [ctx](double) { ctx.commit(); });
    return row;
}

QWidget* pcTableSection(const PcTablePanelCtx& ctx, const LiveTable& table, QWidget* parent)
{
    ZqSection* s = pcSection(QObject::tr("Table"), parent);
    auto* gap = new ZqSliderRow(QObject::tr("Gap"), tolerantClamp(table.gap, 0.0, 0.03), 0, 0.03, s);
    gap->setObjectName(QStringLiteral("pcTableGap"));
    // The gap is shown in thousandths, which turns the range 0 to 0.03 into 0 to 30: a gap of
    // 0.012 reads 12.
    gap->setValueText(QString::number(std::lround(table.gap * 1000)));
    QObject::connect(gap, &ZqSliderRow::changed, gap, [ctx, gap](double v) {
        if (LiveTable* t = ctx.table()) {
            t->gap = v;
            gap->setValueText(QString::number(std::lround(v * 1000)));
            ctx.rebuild();
        }
    });
    QObject::connect(gap, &ZqSliderRow::changeEnd, gap, [ctx](double) { ctx.commit(); });
    s->addChild(gap);
    s->addChild(pcPlaceSlider(ctx, QObject::tr("X"), table.x, &LiveTable::x, s));
    s->addChild(pcPlaceSlider(ctx, QObject::tr("Y"), table.y, &LiveTable::y, s));
    s->addChild(pcPlaceSlider(ctx, QObject::tr("Width"), table.w, &LiveTable::w, s));
    s->addChild(pcPlaceSlider(ctx, QObject::tr("Height"), table.h, &LiveTable::h, s));
    s->addChild(pcCompactButton(QObject::tr("Delete table"), Glyph::trash, [ctx] {
        if (ctx.layout)
            ctx.layout->tables().deleteTable(ctx.tableId);
    }, s, true));
    return s;
}

QWidget* pcRowsSection(const PcTablePanelCtx& ctx, const LiveScene& scene, const LiveTable& table, QWidget* parent)
{
    ZqSection* s = pcSection(QObject::tr("Rows"), parent);
    // The number of rows is the length of rowH and the number of columns that of colW; there is no
    // separate count to keep in step.
    const int rows = static_cast<int>(table.rowH.size());
    const int cols = static_cast<int>(table.colW.size());
    s->addChild(Sections::stepper(QObject::tr("Rows"), rows, 1, PcTables::kMaxRows,
                                  [ctx, cols](int v) { ctx.shape(v, cols); }, s));
    s->addChild(pcCompactButton(QObject::tr("Equal heights"), Glyph::sort, [ctx] {
        if (LiveTable* t = ctx.table()) {
            // The header and footer heights are set to the same 1 as the rows, so all bands of the
            // table end up with equal values.
            std::fill(t->rowH.begin(), t->rowH.end(), 1.0);
            t->headH = 1;
            t->footH = 1;
            ctx.commit();
        }
    }, s));
    CanvasEditState& edit = ctx.layout->edit();
    // The stored choice is checked against the present row count and written back: with row index
    // 4 stored and 3 rows left it becomes -1, "all rows". The signature of the panel contains this
    // value, so a new choice leads to new sections.
    edit.tableRow = Sections::applyIndex(edit.tableRow, rows);
    const int row = edit.tableRow;
    s->addChild(pcApplyTo(QObject::tr("All rows"), QObject::tr("Row"), rows, row, [ctx](int i) {
        if (ctx.layout) {
            // A choice of row is editor state, not part of the table, so it is followed by a
            // rebuild and no commit.
            ctx.layout->edit().tableRow = i;
            ctx.rebuild();
        }
    }, s));
    Sections::CellPick pick;
    // `pick.row` stays unset for "all rows", which makes cells() return the whole grid.
    if (row >= 0)
        pick.row = row;
    pcCellGroupStyle(s, ctx, row < 0 ? QObject::tr("Rows") : QObject::tr("Row %1").arg(row + 1),
                     Sections::cells(scene, table, pick));
    return s;
}

QWidget* pcColumnsSection(const PcTablePanelCtx& ctx, const LiveScene& scene, const LiveTable& table, QWidget* parent)
{
    ZqSection* s = pcSection(QObject::tr("Columns"), parent);
    const int rows = static_cast<int>(table.rowH.size());
    const int cols = static_cast<int>(table.colW.size());
    s->addChild(Sections::stepper(QObject::tr("Columns"), cols, 1, PcTables::kMaxColumns,
                                  [ctx, rows](int v) { ctx.shape(rows, v); }, s));
    s->addChild(pcCompactButton(QObject::tr("Equal widths"), Glyph::sort, [ctx] {
        if (LiveTable* t = ctx.table()) {
            std::fill(t->colW.begin(), t->colW.end(), 1.0);
            ctx.commit();
        }
    }, s));
    if (table.dataSrc == QLatin1String("election")) {
        Sections::Options fields{{QString(), QObject::tr("None")}};
        // Both iterators come from the same static list, as partyFields() returns a reference; if
        // it returned by value, they would belong to two different lists.
        fields.insert(fields.end(), Sections::partyFields().begin(), Sections::partyFields().end());
        for (int c = 0; c < cols; ++c) {
            const auto at = static_cast<std::size_t>(c);
            // colField may be shorter than the number of columns; columns past its end count as
            // having no field.
            const std::optional<QString> current = at < table.colField.size() ? table.colField[at] : std::nullopt;
            s->addChild(Sections::pickTile(QObject::tr("Column %1").arg(c + 1), Glyph::layers, current, fields,
                                           [ctx, at](std::optional<QString> v) {
                                               LiveTable* t = ctx.table();
                                               if (!t)
                                                   return;
                                               // The list grows only when a field is set. With one
                                               // entry stored, a pick for column 3 (index 2) makes
                                               // it three long, and the entry between stays unset.
                                               if (t->colField.size() <= at)
                                                   t->colField.resize(at + 1);
                                               t->colField[at] = v;
                                               ctx.apply();
                                           },
                                           s));
        }
    }
    CanvasEditState& edit = ctx.layout->edit();
    // As with the rows, a column that no longer exists falls back to "all columns" before it is
    // used.
    edit.tableCol = Sections::applyIndex(edit.tableCol, cols);
    const int col = edit.tableCol;
    s->addChild(pcApplyTo(QObject::tr("All columns"), QObject::tr("Column"), cols, col, [ctx](int i) {
        if (ctx.layout) {
            ctx.layout->edit().tableCol = i;
            ctx.rebuild();
        }
    }, s));
    Sections::CellPick pick;
    if (col >= 0)
        pick.col = col;
    pcCellGroupStyle(s, ctx, col < 0 ? QObject::tr("Columns") : QObject::tr("Column %1").arg(col + 1),
                     Sections::cells(scene, table, pick));
    return s;
}

// Builds the header or the footer section from the same code. Its first group always styles the
// cell in column 0; the format decides whether the cell in column 1 is treated as a subtitle, as a
// picture, or not offered.
QWidget* pcBandSection(const PcTablePanelCtx& ctx, const LiveScene& scene, const LiveTable& table, bool header,
                       QWidget* parent)
{
    const QString name = header ? QObject::tr("Header") : QObject::tr("Footer");
    ZqSection* s = pcSection(name, parent);
    const bool on = header ? table.header : table.footer;
    const int rows = static_cast<int>(table.rowH.size());
    const int cols = static_cast<int>(table.colW.size());
    auto* show = new ZqSwitchRow(header ? QObject::tr("Show header") : QObject::tr("Show footer"), on, s);
    show->setObjectName(header ? QStringLiteral("pcShowHeader") : QStringLiteral("pcShowFooter"));
    QObject::connect(show, &ZqSwitchRow::toggled, show, [ctx, header, rows, cols](bool v) {
        if (LiveTable* t = ctx.table()) {
            (header ? t->header : t->footer) = v;
            // The counts are unchanged; the call goes through shape() because the band's cells
            // depend on the switch as well as on the grid size. The format choice below does the
            // same.
            ctx.shape(rows, cols);
        }
    });
    s->addChild(show);
    // A hidden band shows only its switch, so the format and style appear with the rebuild after
    // it is turned on.
    if (!on)
        return s;
    const QString format = header ? table.headFmt : table.footFmt;
    // Initialised on the first call and shared by header and footer, so the translated names stay
    // those of the language in use at that moment. No key is empty, so a pick from this list
    // always carries a value.
    static const Sections::Options formats{{QStringLiteral("text"), QObject::tr("Text")},
                                           {QStringLiteral("twoLine"), QObject::tr("Title + Sub")},
                                           {QStringLiteral("textImage"), QObject::tr("Text + Image")},
                                           {QStringLiteral("imageText"), QObject::tr("Image + Text")}};
    s->addChild(Sections::pickTile(QObject::tr("Format"), Glyph::layers, format, formats,
                                   [ctx, header, rows, cols](std::optional<QString> v) {
                                       LiveTable* t = ctx.table();
                                       if (!t || !v)
                                           return;
                                       (header ? t->headFmt : t->footFmt) = *v;
                                       ctx.shape(rows, cols);
                                   },
                                   s));
    const bool twoLine = format == QLatin1String("twoLine");
    if (twoLine)
        s->addChild(pcCaption(QObject::tr("TITLE"), s));
    pcBandDataRows(s, ctx, table, header, false);
    Sections::CellPick pick;
    pick.header = header;
    pick.footer = !header;
    pcCellGroupStyle(s, ctx, twoLine ? name + QObject::tr(" title") : name, Sections::cells(scene, table, pick), false);
    // The id list for column 1 of the band, used for the subtitle in "twoLine" and for the picture
    // in the two image formats.
    const QStringList second = Sections::bandPicture(scene, table, header ? -1 : -2);
    if (twoLine) {
        s->addChild(pcCaption(QObject::tr("SUBTITLE"), s));
        pcBandDataRows(s, ctx, table, header, true);
        pcCellGroupStyle(s, ctx, name + QObject::tr(" subtitle"), second, false);
    } else if (format == QLatin1String("textImage") || format == QLatin1String("imageText")) {
        pcPictureRows(s, ctx, second);
    }
    return s;
}

} // namespace

// ---- Shared pieces ----

QStringList PcTableSections::cells(const LiveScene& scene, const LiveTable& table, const CellPick& pick)
{
    QStringList ids;
    for (const LiveText& t : scene.texts) {
        if (t.tableId != table.id)
            continue;
        if (pick.header || pick.footer) {
            if (t.cellC == 0 && ((pick.header && t.cellR == -1) || (pick.footer && t.cellR == -2)))
                ids << t.id;
            continue;
        }
        // The test for a negative row keeps header and footer cells out of "all rows" and of every
        // column, so styling the grid never touches the bands.
        if (t.cellR < 0 || (pick.row && t.cellR != *pick.row) || (pick.col && t.cellC != *pick.col))
            continue;
        ids << t.id;
    }
    return ids;
}

// Gives the cell in column 1 of a band, which cells() leaves out. `band` is -1 or -2, and the
// result is empty if the format made no such cell.
QStringList PcTableSections::bandPicture(const LiveScene& scene, const LiveTable& table, int band)
{
    QStringList ids;
    for (const LiveText& t : scene.texts) {
        if (t.tableId == table.id && t.cellR == band && t.cellC == 1)
            ids << t.id;
    }
    return ids;
}

// Turns any index outside 0 to count - 1 into -1, the value for "all". With count = 3, 2 stays 2,
// while 3 and -5 become -1.
int PcTableSections::applyIndex(int stored, int count)
{
    return stored >= 0 && stored < count ? stored : -1;
}

QString PcTableSections::fillLabel(const LiveText& cell)
{
    QStringList parts;
    if (cell.fillMode == QLatin1String("solid"))
        parts << QObject::tr("Colour");
    else if (cell.fillMode == QLatin1String("gradient"))
        parts << QObject::tr("Gradient");
    // A picture is named beside the colour or gradient, not instead of it, so a cell with both
    // reads "Gradient + Picture". A tiled picture is called a pattern.
    if (cell.fillImage && !cell.fillImage->isEmpty())
        parts << (cell.fillImageTile ? QObject::tr("Pattern") : QObject::tr("Picture"));
    return parts.isEmpty() ? QObject::tr("None") : parts.join(QStringLiteral(" + "));
}

int PcTableSections::sizePx(double sizeFrac, int outH)
{
    return static_cast<int>(std::lround(sizeFrac * outH));
}

// The buttons carry the value of build time: each calls `step` with value - 1 or value + 1, and
// the number shown doesn't change by itself. The caller has to cause a rebuild, or a second tap
// would send the same number again.
QWidget* PcTableSections::stepper(const QString& label, int value, int min, int max, std::function<void(int)> step,
                                  QWidget* parent)
{
    QHBoxLayout* row = nullptr;
    QWidget* w = pcRow(parent, &row);
    w->setObjectName(QStringLiteral("pcStepper_") + label);
    auto* name = new QLabel(w);
    ZqText::label(ZqColors::of(parent)).applyTo(name);
    name->setText(label);
    row->addWidget(name, 1);
    DeskKit::Action fewer;
    DeskKit::Action more;
    // At a limit the action stays an empty function, which iconBtn() receives in place of a
    // callback. With value 1 and min 1 there is nothing for "Fewer" to call, so `step` never gets
    // a number beyond the range.
    if (value - 1 >= min)
        fewer = [step, value] { step(value - 1); };
    if (value + 1 <= max)
        more = [step, value] { step(value + 1); };
    QToolButton* minus = DeskKit::iconBtn(Glyph::remove, QObject::tr("Fewer"), fewer, w, 28, 18);
    minus->setObjectName(QStringLiteral("pcStepFewer"));
    row->addWidget(minus);
    auto* shown = new QLabel(w);
    ZqText::label(ZqColors::of(parent)).applyTo(shown);
    QFont bold = shown->font();
    bold.setBold(true);
    shown->setFont(bold);
    shown->setText(QString::number(value));
    shown->setAlignment(Qt::AlignCenter);
    shown->setFixedWidth(34);
    row->addWidget(shown);
    QToolButton* plus = DeskKit::iconBtn(Glyph::add, QObject::tr("More"), more, w, 28, 18);
    plus->setObjectName(QStringLiteral("pcStepMore"));
    row->addWidget(plus);
    return w;
}

// A tile that shows the label of the current key and opens a menu of all options. An unset value
// is compared as an empty key, so it matches an option with an empty key if the list has one; a
// key that isn't listed reads "None" and ticks nothing.
QWidget* PcTableSections::pickTile(const QString& title, ZqIcon::Glyph glyph, const std::optional<QString>& current,
                                   const Options& options, std::function<void(std::optional<QString>)> pick,
                                   QWidget* parent)
{
    auto* tile = new ZqTile(title, parent);
    tile->setObjectName(QStringLiteral("pcPick_") + title);
    tile->setToolTip(title);
    tile->setIcon(glyph);
    const QString now = current.value_or(QString());
    int index = -1;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i].first == now)
            index = static_cast<int>(i);
    }
    QHBoxLayout* row = nullptr;
    QWidget* trailing = pcRow(tile, &row);
    auto* label = pcTrailingLabel(index >= 0 ? options[static_cast<std::size_t>(index)].second : QObject::tr("None"), 150,
                                  trailing);
    label->setObjectName(QStringLiteral("pcPickValue"));
    row->addWidget(label);
    auto* arrow = new QLabel(trailing);
    arrow->setPixmap(ZqIcon(Glyph::chevronDown).toIcon(14, QColor::fromRgba(ZqColors::of(tile).textMuted)).pixmap(14, 14));
    row->addWidget(arrow);
    tile->setTrailing(trailing);
    // The options are captured by value, here and again for the menu callback. The caller's list
    // may be a local, and the menu stays open after this handler has returned.
    QObject::connect(tile, &ZqTile::clicked, tile, [tile, options, index, pick] {
        QStringList labels;
        for (const auto& o : options)
            labels << o.second;
        pcOpenMenu(tile, labels, index, [options, pick](int i) {
            const QString& v = options[static_cast<std::size_t>(i)].first;
            // An empty key is passed on as no value, so callers can store the result directly in
            // an optional field and never keep an empty string there.
            pick(v.isEmpty() ? std::nullopt : std::optional<QString>(v));
        });
    });
    return tile;
}

// The keys are what colField stores for a column, the second strings are only shown. A changed key
// would no longer match tables that already hold the old one. There is no "None" here; the columns
// section puts it in front.
const PcTableSections::Options& PcTableSections::partyFields()
{
    static const Options fields{{QStringLiteral("name"), QObject::tr("Party name")},
                                {QStringLiteral("short"), QObject::tr("Short name")},
                                {QStringLiteral("logo"), QObject::tr("Logo")},
                                {QStringLiteral("won"), QObject::tr("Won")},
                                {QStringLiteral("lead"), QObject::tr("Leading")},
                                {QStringLiteral("total"), QObject::tr("Total seats")},
                                {QStringLiteral("change"), QObject::tr("Gain / loss")}};
    return fields;
}

// The fields of the whole board for header and footer texts, as opposed to the fields of a party.
// This list brings its own "None", whose empty key clears the field when picked.
const PcTableSections::Options& PcTableSections::boardFields()
{
    // The lambda runs once, on the first call, and the finished list is then shared by reference.
    static const Options fields = [] {
        Options out{{QString(), QObject::tr("None")}};
        out.insert(out.end(), {{QStringLiteral("state_name"), QObject::tr("State name")},
                               {QStringLiteral("seats"), QObject::tr("Total seats")},
                               {QStringLiteral("majority"), QObject::tr("Majority mark")},
                               {QStringLiteral("declared"), QObject::tr("Declared")},
                               {QStringLiteral("accounted"), QObject::tr("On board")},
                               {QStringLiteral("awaited"), QObject::tr("Awaited")},
                               {QStringLiteral("declared_of_seats"), QObject::tr("Declared / Total seats")},
                               {QStringLiteral("accounted_of_seats"), QObject::tr("On board / Total seats")}});
        return out;
    }();
    return fields;
}

QWidget* PcTableSections::pictureRows(PcLayout& layout, const QString& textId, QWidget* parent)
{
    // No table is needed here: the picture rows find the text by its own id and reach the boxes
    // through the layout, so the table id is left unset.
    const PcTablePanelCtx ctx{&layout, QString()};
    // Checked before the section is made, so the caller gets null rather than an empty section for
    // a text that is gone.
    if (!ctx.cell(textId))
        return nullptr;
    auto* rows = new ZqSection(QString(), parent);
    rows->setObjectName(QStringLiteral("pcImagePictureRows"));
    pcPictureRows(rows, ctx, {textId});
    return rows;
}

// Returns null when there is no draft or no such table, and PcTablePanel then shows its hint. The
// returned column is a child of `parent` until the scroll area takes it over.
QWidget* PcTableSections::build(PcLayout& layout, const QString& tableId, QWidget* parent)
{
    LiveScene* scene = layout.draft();
    LiveTable* found = scene ? scene->tableById(tableId) : nullptr;
    if (!found)
        return nullptr;
    // The sections read from this copy, while their handlers never capture it and go through ctx
    // instead. A handler that kept the copy would write to a table that is no longer part of the
    // draft.
    const LiveTable table = *found;
    const PcTablePanelCtx ctx{&layout, tableId};
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("pcTableSections"));
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(pcDataSection(ctx, table, column));
    l->addWidget(pcTableSection(ctx, table, column));
    // The rows and columns sections also correct the stored row and column choice in the edit
    // state, so building is not a pure read of the layout.
    l->addWidget(pcRowsSection(ctx, *scene, table, column));
    l->addWidget(pcColumnsSection(ctx, *scene, table, column));
    l->addWidget(pcBandSection(ctx, *scene, table, true, column));
    l->addWidget(pcBandSection(ctx, *scene, table, false, column));
    // Takes up the spare height, so short sections stay at the top instead of being spread over
    // the panel.
    l->addStretch(1);
    return column;
}
