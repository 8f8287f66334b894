/*
 * Draws the sources view of one scene: a head bar, a small map with a cell per box and per text, a
 * hint, and the line fields of the text being edited. install() hooks the view into the desk's
 * slots; a view then refreshes itself through KeyedPanel, with key() describing the state that
 * build() draws from. Taps change nothing here: they open the BoxSourceMenu or go to SrcTextLines.
 * The line fields belong to SrcTextLines and are only borrowed, so build() detaches them before it
 * lays out new content.
 */
#include "app/screens/live_studio/sources/portrait_sources_view.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/scene_layout.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_source_menu.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/dock_row.h"
#include "app/screens/live_studio/sources/source_map_cell.h"
#include "app/screens/live_studio/sources/sources_scene_map.h"
#include "app/screens/live_studio/sources/src_line_field.h"
#include "app/screens/live_studio/sources/src_text_lines.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/video_call_service.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Blank lines are skipped, but the line found is returned untrimmed: {" ", "Hello", "Bye"} gives
// "Hello". An empty result means the text shows nothing, and the map cell reads "Empty" then.
QString firstLine(const LiveText& text)
{
    for (const QString& line : text.items)
        if (!line.trimmed().isEmpty())
            return line;
    return {};
}

// Same rule for blank lines as firstLine(), so a chip's tooltip and the map cell agree on when a
// text is empty.
QStringList shownLines(const LiveText& text)
{
    QStringList out;
    for (const QString& line : text.items)
        if (!line.trimmed().isEmpty())
            out << line;
    return out;
}

// A left arrow in the text colour (the desk's icon set has none).
QIcon backArrow(const QColor& ink)
{
    QPixmap pixmap(QSize(32, 32));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The shaft runs from x 25 to x 8 at mid-height and the head opens from the same tip, 7 px
    // back and 7 px up and down, so all points must move together if the size changes.
    p.drawLine(QPointF(25, 16), QPointF(8, 16));
    p.drawPolyline(QPolygonF({QPointF(15, 9), QPointF(8, 16), QPointF(15, 23)}));
    return QIcon(pixmap);
}

QScrollArea* plainScroll(QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    // The contents take the width of the area, and with the horizontal bar off there is no way to
    // scroll to anything wider, so rows put in here have to wrap, shrink or elide.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

} // namespace

PortraitSourcesView::PortraitSourcesView(LiveStudio& screen, QWidget* parent) : KeyedPanel(screen, parent)
{
    setObjectName(QStringLiteral("portraitSourcesView"));
    // The first fill is done here and not left to the base constructor, since overrides of this
    // class are not reached while the base is still being built.
    refresh();
}

void PortraitSourcesView::install(LiveStudio& screen)
{
    // Comes first because the view's text cells, chips and fields all go through the SrcTextLines
    // of the screen.
    SrcTextLines::attach(&screen);
    QPointer<LiveStudio> guard(&screen);
    DeskHooks& desk = screen.hooks().desk;
    // An answer that is already in place is kept. The guard makes the hook say "not open" once the
    // screen is gone.
    if (!desk.sourcesOpen)
        desk.sourcesOpen = [guard] { return guard && BoxSourceMenu::sourcesOpen(guard->state()); };
    // The earlier handler is captured before the hook is replaced and gets every slot this one
    // does not know, so panels installed before stay reachable. Dropping it would leave their
    // slots empty.
    auto previousSlot = desk.fillSlot;
    desk.fillSlot = [guard, previousSlot](const QString& slot, QWidget* parent) -> QWidget* {
        if (guard && slot == QLatin1String("sourcesView"))
            return new PortraitSourcesView(*guard, parent);
        return previousSlot ? previousSlot(slot, parent) : nullptr;
    };
}

QString PortraitSourcesView::srcShort(const std::optional<LiveSource>& source)
{
    if (!source)
        return tr("Empty");
    if (source->type != LiveSourceType::guest)
        return BoxSources::srcLabel(*source);
    // A guest source stores its invite in path. The guest is looked up each time, so a changed
    // name shows at the next build, and an invite nobody matches reads "Guest".
    const VcGuest* guest = VideoCallService::instance().guestByInvite(source->path.value_or(QString()));
    if (!guest)
        return tr("Guest");
    // The label stands in for a guest who has no name.
    return guest->name.isEmpty() ? guest->label : guest->name;
}

QString PortraitSourcesView::key() const
{
    const LiveStudioState& s = screen_.state();
    const QString id = s.sourcesSceneId.value_or(QString());
    const int index = s.sceneIndex(id);
    const SrcTextLines* lines = SrcTextLines::of(&screen_);
    // The index is part of the key even when it is negative, so a scene that goes away changes the
    // key, and the view can drop its content.
    QStringList parts{id, QString::number(index), QString::number(s.portrait())};
    if (index >= 0) {
        parts << QString::fromStdString(s.scenes().scenes[std::size_t(index)].toJson().dump())
              << QString::number(s.sceneOnAir(index));
        // Guest names are drawn by srcShort() but looked up in the call service, not in the scene,
        // so the scene's JSON alone would miss a renamed guest.
        for (const VcGuest& g : VideoCallService::instance().guests)
            parts << g.slot + g.name + g.label;
    }
    if (lines)
        parts << lines->textId() << QString::number(lines->fields().size());
    // A control character joins the parts because ordinary text hardly contains it: "a" and "bc"
    // stay different from "ab" and "c".
    return parts.join(QLatin1Char('\x1f'));
}

void PortraitSourcesView::build(QWidget* content, QVBoxLayout* column)
{
    const LiveStudioState& s = screen_.state();
    const int index = s.sourcesSceneId ? s.sceneIndex(*s.sourcesSceneId) : -1;
    SrcTextLines* lines = SrcTextLines::of(&screen_);
    // Fields this build does not show leave the old content, so they outlive it.
    if (lines)
        for (SrcLineField* field : lines->fields()) {
            field->hide();
            // Qt deletes children with their parent, so a field left inside the old content would
            // be destroyed with it while SrcTextLines still lists it. textRows() gives the fields
            // a parent again if a text is being edited.
            field->setParent(nullptr);
        }
    // Tested only after the fields were detached, so they survive a build without a scene too.
    if (index < 0)
        return;
    const LiveScene& scene = s.scenes().scenes[std::size_t(index)];
    const bool onAir = s.sceneOnAir(index);
    column->setSpacing(0);
    column->addWidget(headBar(scene, content));
    QScrollArea* area = plainScroll(content);
    area->setObjectName(QStringLiteral("srcViewScroll"));
    // Made without a parent, since setWidget() below hands it to the scroll area, which then owns
    // it.
    auto* inner = new QWidget;
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(10, 10, 10, 14);
    rows->setSpacing(0);
    rows->addWidget(sceneMap(index, scene, onAir, inner));
    rows->addSpacing(8);
    auto* hint = new QLabel(onAir ? tr("On air — tap a text to edit it.") : tr("Tap a box to change what plays in it."), inner);
    hint->setObjectName(QStringLiteral("srcViewHint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(DeskKit::css(ZqColors::of(this).textMuted)));
    rows->addWidget(hint);
    // A scene without texts has no such section, and textRows() returns null for it.
    if (QWidget* texts = textRows(scene, inner))
        rows->addWidget(texts);
    // Takes the spare height, so the rows stay at the top when the panel is taller than they are.
    rows->addStretch(1);
    area->setWidget(inner);
    column->addWidget(area, 1);
}

QWidget* PortraitSourcesView::headBar(const LiveScene& scene, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    QPointer<LiveStudio> screen(&screen_);
    QToolButton* back = DeskKit::iconBtn(ZqIcon(backArrow(QColor::fromRgba(ZqColors::of(this).text))), tr("Back to scenes"), [screen] {
        if (screen)
            BoxSourceMenu::closeSources(*screen);
    }, parent);
    back->setObjectName(QStringLiteral("srcViewBack"));
    row->addWidget(back);
    auto* title = new QLabel(tr("Sources"), parent);
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 13px; color: %1;").arg(DeskKit::css(ZqColors::of(this).text)));
    row->addWidget(title);
    row->addStretch(1);
    auto* name = DeskKit::sectionLabel(QString(), parent);
    name->setObjectName(QStringLiteral("srcViewSceneName"));
    // Set before the text, so a scene name that contains markup is shown as typed. The name is cut
    // for 180 px and the tooltip carries it in full.
    name->setTextFormat(Qt::PlainText);
    name->setText(name->fontMetrics().elidedText(scene.name, Qt::ElideRight, 180));
    name->setToolTip(scene.name);
    row->addWidget(name);
    return DeskKit::bar(row, parent);
}

SourceMapCell* PortraitSourcesView::boxCell(int sceneIndex, int box, bool onAir, QWidget* parent)
{
    const LiveScene& scene = screen_.state().scenes().scenes[std::size_t(sceneIndex)];
    // A layout can have more rectangles than the scene has stored windows; such a box counts as
    // empty and does not read past the list.
    const std::optional<LiveSource> source = box < int(scene.windows.size()) ? scene.windows[std::size_t(box)] : std::nullopt;
    const QString label = srcShort(source);
    auto* cell = new SourceMapCell(SourceMapCell::Kind::box, DockRow::sourceIcon(source ? &*source : nullptr), label,
                                   !source, parent);
    cell->setProperty("box", box);
    // On air the cell is faded and returned before onTap is set, so a tap cannot open the source
    // menu. Texts stay editable, which is why sceneMap() has no such test for them.
    if (onAir) {
        cell->setToolTip(tr("Box %1 — %2. On air.").arg(box + 1).arg(label));
        cell->setFaded(true);
        return cell;
    }
    cell->setToolTip(tr("Box %1 — %2. Tap to change.").arg(box + 1).arg(label));
    QPointer<LiveStudio> screen(&screen_);
    // The view may be rebuilt and the cell deleted before the tap is handled, so the cell is
    // guarded like the screen.
    QPointer<SourceMapCell> at(cell);
    // The id is kept and the index looked up at the tap, because scenes can be moved or removed
    // meanwhile and an old index would then point at another scene.
    const QString sceneId = scene.id;
    cell->onTap = [screen, at, sceneId, box] {
        if (!screen || !at)
            return;
        const int index = screen->state().sceneIndex(sceneId);
        if (index < 0)
            return;
        QMenu* menu = BoxSourceMenu::menu(*screen, index, box, at);
        // Opens at the left edge of the cell, halfway down, and returns at once without waiting
        // for a choice.
        menu->popup(at->mapToGlobal(QPoint(0, at->height() / 2)));
    };
    return cell;
}

QWidget* PortraitSourcesView::sceneMap(int sceneIndex, const LiveScene& scene, bool onAir, QWidget* parent)
{
    const bool portrait = screen_.state().portrait();
    auto* map = new SourcesSceneMap(portrait, parent);
    // A scene's own rectangles take the place of those of its layout. The position in this list is
    // the box number used for the windows, so the order must not be changed here.
    const std::vector<SceneRect>& rects = scene.customRects ? *scene.customRects : layoutRects(scene.layout, portrait);
    for (int box = 0; box < int(rects.size()); ++box) {
        const SceneRect& r = rects[std::size_t(box)];
        map->addCell(boxCell(sceneIndex, box, onAir, map), QRectF(r.x, r.y, r.w, r.h));
    }
    const SrcTextLines* lines = SrcTextLines::of(&screen_);
    QPointer<LiveStudio> screen(&screen_);
    // Text cells are created after the box cells, and Qt stacks later children above earlier ones,
    // so a text lying over a box can still be tapped.
    for (const LiveText& text : scene.texts) {
        const QString first = firstLine(text);
        auto* cell = new SourceMapCell(SourceMapCell::Kind::text, QStringLiteral("title"), first.isEmpty() ? tr("Empty") : first,
                                       first.isEmpty(), map);
        cell->setEditing(lines && lines->textId() == text.id);
        cell->setToolTip(tr("Text — %1. Tap to edit.").arg(first.isEmpty() ? tr("Empty") : first));
        // Copied for the handler, as the text itself belongs to the scene and may be gone by the
        // time of the tap.
        const QString textId = text.id;
        cell->onTap = [screen, textId] {
            if (SrcTextLines* l = screen ? SrcTextLines::of(screen) : nullptr)
                l->selectSrcText(textId, true);
        };
        map->addCell(cell, QRectF(text.x, text.y, text.boxW, text.boxH));
    }
    return map;
}

QWidget* PortraitSourcesView::textRows(const LiveScene& scene, QWidget* parent)
{
    if (scene.texts.empty())
        return nullptr;
    const ZqColors& c = ZqColors::of(this);
    SrcTextLines* lines = SrcTextLines::of(&screen_);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 14, 0, 0);
    column->setSpacing(0);
    auto* head = new QWidget(box);
    head->setObjectName(QStringLiteral("srcTextRow"));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(DeskKit::sectionLabel(tr("Text"), head));
    row->addSpacing(4);
    QPointer<LiveStudio> screen(&screen_);
    // Points into the scene's texts, so it holds only as long as nothing changes that list, which
    // nothing in this method does. It stays null when the selected id belongs to no text of this
    // scene.
    const LiveText* edited = nullptr;
    for (int i = 0; i < int(scene.texts.size()); ++i) {
        const LiveText& text = scene.texts[std::size_t(i)];
        const bool selected = lines && lines->textId() == text.id;
        if (selected)
            edited = &text;
        auto* chip = new QToolButton(head);
        chip->setObjectName(QStringLiteral("srcTextNumber"));
        chip->setFixedSize(26, 26);
        // Chips count from 1 in scene order, so the third text reads "3".
        chip->setText(QString::number(i + 1));
        const QStringList shown = shownLines(text);
        chip->setToolTip(shown.isEmpty() ? tr("Empty") : shown.join(QStringLiteral(" · ")));
        chip->setProperty("selected", selected);
        chip->setStyleSheet(QStringLiteral("QToolButton { font-weight: 700; border-radius: 6px; border: 1px solid %1; "
                                           "background: %2; color: %3; }")
                                .arg(DeskKit::css(selected ? c.accent : c.border), DeskKit::css(selected ? c.accent : c.control),
                                     selected ? QStringLiteral("white") : DeskKit::css(c.text)));
        const QString textId = text.id;
        connect(chip, &QToolButton::clicked, this, [screen, textId] {
            if (SrcTextLines* l = screen ? SrcTextLines::of(screen) : nullptr)
                l->selectSrcText(textId);
        });
        row->addWidget(chip);
    }
    row->addStretch(1);
    column->addWidget(head);
    column->addSpacing(8);
    // With no text of this scene selected, the row of chips is the whole section.
    if (!edited || !lines)
        return box;
    QScrollArea* area = plainScroll(box);
    area->setObjectName(QStringLiteral("srcTextFields"));
    // Must match the 240 in the minimum height below: a larger minimum would override this limit.
    area->setMaximumHeight(240);
    auto* inner = new QWidget;
    auto* fields = new QVBoxLayout(inner);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(6);
    int i = 0;
    for (SrcLineField* field : lines->fields()) {
        field->setStored(lines->storedLine(*edited, i++));
        fields->addWidget(field);
        // Needed because build() hid every field explicitly, and a widget hidden that way does not
        // reappear just because its new parent is shown.
        field->show();
    }
    auto* add = new QToolButton(inner);
    add->setObjectName(QStringLiteral("srcAddLine"));
    add->setText(tr("Add line"));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setAutoRaise(true);
    add->setIcon(ZqIcon(ZqIcon::Glyph::add).toIcon(14, QColor::fromRgba(c.accent)));
    add->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 600; border: none; }").arg(DeskKit::css(c.accent)));
    // The id is copied, since the edited pointer means nothing after this method returns.
    const QString textId = edited->id;
    connect(add, &QToolButton::clicked, this, [screen, textId] {
        if (SrcTextLines* l = screen ? SrcTextLines::of(screen) : nullptr)
            l->addSrcTextLine(textId);
    });
    // Sits in the scrolled part below the last field, so its height counts towards the size hint
    // used next.
    fields->addWidget(add, 0, Qt::AlignLeft);
    area->setWidget(inner);
    // The box is as tall as its fields, up to 240 px, then scrolls.
    area->setMinimumHeight(std::min(240, inner->sizeHint().height()));
    column->addWidget(area);
    return box;
}
