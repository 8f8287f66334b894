/*
 * Builds the narrow column of tool tiles: Frame on top, then the pinned tools two to a row and a
 * closing More tile. Each studioChanged signal runs build(), which compares stateKey() with the
 * last key and replaces the whole page when they differ. A tap first passes lockedTap() and then
 * goes to the SourcePicker, whose coroutine is let go through fireRailTask(); the Screen tool
 * opens a menu of two choices instead. rows_ mirrors the current page for rows() and tile().
 */
#include "app/screens/live_studio/sources/tool_rail.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/rail_tool_tile.h"
#include "app/screens/live_studio/sources/source_picker.h"

#include <QFrame>
#include <QGridLayout>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {
namespace tool_rail_parts {

using Glyph = ZqIcon::Glyph;

// A QCoro coroutine starts running when it is called, and destroying its Task does not cancel it.
// Ending the task here therefore leaves the tool to run on its own, with nothing waiting for its
// result.
void fireRailTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

} // namespace tool_rail_parts
} // namespace

namespace trp = tool_rail_parts;

// The list is built at the first call, so its texts keep the language active at that time. It
// lives until the program ends, which keeps the pointers from tool() valid. Its order has no
// effect on the rail, which follows pinnedTools.
const std::vector<RailTool>& ToolRail::catalogue()
{
    using G = trp::Glyph;
    static const std::vector<RailTool> tools{
        {QStringLiteral("media"), G::listNumbered, QObject::tr("Playlist"), QObject::tr("Add a playlist (pick several videos)")},
        {QStringLiteral("text"), G::text, QObject::tr("Text"), QObject::tr("Add a text")},
        {QStringLiteral("camera"), G::camera, QObject::tr("Camera"), QObject::tr("Add a camera")},
        {QStringLiteral("screen"), G::layers, QObject::tr("Screen"), QObject::tr("Add a screen or an app window")},
        {QStringLiteral("window"), G::copy, QObject::tr("Window"), QObject::tr("Add an app window")},
        {QStringLiteral("web"), G::send, QObject::tr("Web"), QObject::tr("Add a web page")},
        {QStringLiteral("studio"), G::place, QObject::tr("3D"), QObject::tr("Add a 3D studio")},
        {QStringLiteral("preset"), G::inbox, QObject::tr("Preset"), QObject::tr("Add a preset video")},
        {QStringLiteral("video"), G::play, QObject::tr("Video"), QObject::tr("Add one video (no playlist)")},
        {QStringLiteral("image"), G::image, QObject::tr("Image"), QObject::tr("Add a picture")},
        {QStringLiteral("network"), G::send, QObject::tr("Network"), QObject::tr("Add a network camera")},
        {QStringLiteral("ipcam"), G::camera, QObject::tr("IP Cam"), QObject::tr("Add a phone as a camera")},
        {QStringLiteral("capture"), G::inbox, QObject::tr("Capture"), QObject::tr("Add a capture card")},
        {QStringLiteral("dynamic"), G::settings, QObject::tr("Dynamic"), QObject::tr("Add a dynamic source")},
        {QStringLiteral("election"), G::listNumbered, QObject::tr("Election"), QObject::tr("Add an election table")},
        {QStringLiteral("logo"), G::image, QObject::tr("Logo"), QObject::tr("Logo")},
        {QStringLiteral("clock"), G::sort, QObject::tr("Clock"), QObject::tr("Clock")},
        {QStringLiteral("scroll0"), G::text, QObject::tr("Scroll 1"), QObject::tr("Scroll 1")},
        {QStringLiteral("scroll1"), G::text, QObject::tr("Scroll 2"), QObject::tr("Scroll 2")},
        {QStringLiteral("ads"), G::send, QObject::tr("Ads"), QObject::tr("Advertisement")},
        {QStringLiteral("sticker"), G::addImage, QObject::tr("Sticker"), QObject::tr("Sticker")},
        {QStringLiteral("shape"), G::palette, QObject::tr("Shape"), QObject::tr("Add a shape")},
    };
    return tools;
}

const RailTool* ToolRail::tool(const QString& key)
{
    for (const RailTool& t : catalogue())
        if (t.key == key)
            return &t;
    return nullptr;
}

ToolRail::ToolRail(LiveStudio& screen, QWidget* parent) : QScrollArea(parent), screen_(screen)
{
    setObjectName(QStringLiteral("liveToolRail"));
    setFixedWidth(kW);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    connect(&screen_, &LiveStudio::studioChanged, this, [this] { build(); });
    build();
}

// Joins what the look of the tiles depends on: pinned tools, edit lock, whether the stage scene
// has a frame, and whether the frame is the selection. Text and camera pinned, unlocked, with a
// frame that is selected, give text,camera|0|1|1. A new input to a tile belongs here too, or
// build() would skip its changes.
QString ToolRail::stateKey() const
{
    const LiveStudioState& s = screen_.state();
    const LiveScene* stage = s.stageScene();
    return QStringLiteral("%1|%2|%3|%4")
        .arg(s.desk.pinnedTools.join(QLatin1Char(',')))
        .arg(s.editLocked() ? 1 : 0)
        .arg(stage && stage->framePath && !stage->framePath->isEmpty() ? 1 : 0)
        .arg(s.desk.frameSelected && !s.selWindow && !s.selText ? 1 : 0);
}

void ToolRail::build()
{
    const QString key = stateKey();
    // Most of what changes in the studio does not touch the rail, so an equal key keeps the page.
    // The first call has no page yet and goes on.
    if (key == key_ && widget())
        return;
    key_ = key;
    const bool enabled = !screen_.state().editLocked();
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(4);
    // The tiles listed here belong to the page about to be replaced.
    rows_.clear();
    const auto addRows = [&](const std::vector<RailToolTile*>& tiles) {
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(4);
        for (std::size_t i = 0; i < tiles.size(); i += 2) {
            // Takes the tiles in pairs: 5 tiles give three rows, the last with a null second
            // entry. Code that walks rows_ has to skip that null.
            std::vector<RailToolTile*> row{tiles[i], i + 1 < tiles.size() ? tiles[i + 1] : nullptr};
            grid->addWidget(row[0], int(i / 2), 0);
            // For a lone tile, a spacer of tile size holds the second column open, so the tile
            // keeps its place at the left.
            if (row[1])
                grid->addWidget(row[1], int(i / 2), 1);
            else
                grid->addItem(new QSpacerItem(RailToolTile::kW, RailToolTile::kH), int(i / 2), 1);
            rows_.push_back(row);
        }
        column->addLayout(grid);
    };
    addRows({frameTile(page)});
    auto* rule = new QFrame(page);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(ZqColors::of(this).border).name()));
    column->addWidget(rule);
    std::vector<RailToolTile*> pinned;
    // Keys missing from the catalogue are passed over. The More tile follows in any case, so the
    // grid has at least one tile.
    for (const QString& k : screen_.state().desk.pinnedTools)
        if (const RailTool* t = tool(k))
            pinned.push_back(pinnedTile(*t, enabled, page));
    pinned.push_back(moreTile(enabled, page));
    addRows(pinned);
    column->addStretch(1);
    // A tap that rebuilds the desk runs inside the old tile's own event: it goes later.
    if (QWidget* old = takeWidget()) {
        // takeWidget() hands the old page over, so it has to be deleted here. It must come before
        // setWidget(), which would delete a page still in place at once.
        old->hide();
        old->deleteLater();
    }
    setWidget(page);
}

// Returns true when the tap is used up: under the edit lock it enters layout mode in place of the
// tool's own action, and the caller must stop there.
bool ToolRail::lockedTap()
{
    if (!screen_.state().editLocked())
        return false;
    screen_.pcLayout().enterLayoutMode();
    return true;
}

RailToolTile* ToolRail::frameTile(QWidget* parent)
{
    const LiveStudioState& s = screen_.state();
    const LiveScene* stage = s.stageScene();
    RailToolTile::Look look;
    look.enabled = !s.editLocked();
    // This test and the one for active repeat those in stateKey() and have to change together with
    // them.
    look.green = look.tick = stage && stage->framePath && !stage->framePath->isEmpty();
    look.active = s.desk.frameSelected && !s.selWindow && !s.selText;
    auto* tile = new RailToolTile(trp::Glyph::layers, tr("Frame"), tr("Frame"), look, parent);
    QPointer<ToolRail> self(this);
    tile->onTap = [self] {
        if (!self || self->lockedTap())
            return;
        if (SourcePicker* picker = SourcePicker::of(&self->screen_))
            trp::fireRailTask(picker->overlayTool());
    };
    return tile;
}

RailToolTile* ToolRail::pinnedTile(const RailTool& t, bool enabled, QWidget* parent)
{
    RailToolTile::Look look;
    look.enabled = enabled;
    auto* tile = new RailToolTile(t.icon, t.label, t.tip, look, parent);
    QPointer<ToolRail> self(this);
    const QString key = t.key;
    // The tile can be held as a plain pointer, since this callback is stored in the tile itself;
    // the rail is checked through self.
    tile->onTap = [self, key, tile] {
        if (!self || self->lockedTap())
            return;
        if (key == QLatin1String("screen")) {
            self->screenMenu(tile);
            return;
        }
        if (SourcePicker* picker = SourcePicker::of(&self->screen_))
            trp::fireRailTask(picker->runTool(key));
    };
    // Does not go through lockedTap(), so the edit lock does not keep the pin menu from being
    // asked for.
    tile->onSecondary = [self, key](const QPoint& at) {
        if (self)
            if (SourcePicker* picker = SourcePicker::of(&self->screen_))
                picker->pinMenu(key, at);
    };
    // The drag text carries the tool key, as in src:camera, and is left unset under the lock. The
    // lock is part of stateKey(), so a change of it makes new tiles.
    if (enabled)
        tile->dragText = QStringLiteral("src:") + key;
    return tile;
}

RailToolTile* ToolRail::moreTile(bool enabled, QWidget* parent)
{
    RailToolTile::Look look;
    look.enabled = enabled;
    auto* tile = new RailToolTile(trp::Glyph::add, tr("More"), tr("More sources"), look, parent);
    QPointer<ToolRail> self(this);
    tile->onTap = [self] {
        if (!self || self->lockedTap())
            return;
        if (SourcePicker* picker = SourcePicker::of(&self->screen_))
            trp::fireRailTask(picker->addSource());
    };
    return tile;
}

// Opens at the tile's top right corner and returns at once, as popup() does not wait. The menu
// deletes itself on closing, and its destroyed signal resets menu_. A choice calls runTool()
// directly, so the screen entry does not come back through the tile's onTap.
void ToolRail::screenMenu(RailToolTile* tile)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("liveRailScreenMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ToolRail> self(this);
    // The icons take the menu's own ink: the menu keeps the application's look in either
    // appearance of the desk.
    menu->ensurePolished();
    const QColor ink = menu->palette().color(QPalette::Active, QPalette::Text);
    for (const auto& [key, label] : {std::pair{QStringLiteral("screen"), tr("Entire screen")},
                                     std::pair{QStringLiteral("window"), tr("App window")}}) {
        // Each entry wears the icon its own tool has in the catalogue.
        const RailTool* kind = tool(key);
        const QIcon icon = kind ? ZqIcon(kind->icon).toIcon(16, ink) : QIcon();
        // Copies the string into the action, because the loop's list is gone by the time the
        // action fires.
        menu->addAction(icon, label, this, [self, key = key] {
            if (self)
                if (SourcePicker* picker = SourcePicker::of(&self->screen_))
                    trp::fireRailTask(picker->runTool(key));
        });
    }
    menu_ = menu;
    connect(menu, &QObject::destroyed, this, [self] {
        if (self)
            self->menu_ = nullptr;
    });
    menu->popup(tile->mapToGlobal(QPoint(tile->width(), 0)));
}

// The copy holds plain pointers to tiles that the next rebuild deletes, so use it at once and do
// not store it.
std::vector<std::vector<RailToolTile*>> ToolRail::rows() const
{
    return rows_;
}

// Compares the label shown, which is translated, and not the tool key. The first match wins, and
// the null of a half-filled row is skipped.
RailToolTile* ToolRail::tile(const QString& label) const
{
    for (const auto& row : rows_)
        for (RailToolTile* t : row)
            if (t && t->label() == label)
                return t;
    return nullptr;
}
