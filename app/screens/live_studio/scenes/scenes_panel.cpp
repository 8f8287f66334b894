/*
 * Draws the scenes as a grid of tiles and builds that grid again when a text key of what it shows
 * has changed. refresh works out the column count from the width, builds the key and calls rebuild
 * if it differs from the last one. Taps on a tile write into the LiveStudioState shared with the
 * rest of the desk and then call refresh, which also runs on studioChanged and on a resize. The
 * column count has to be set before the key is built, since it is part of it.
 */
#include "app/screens/live_studio/scenes/scenes_panel.h"

#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/scenes/scene_tile.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_icon.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {
namespace scenes_panel_parts {

// Empty window slots are passed over, so the icon comes from the first filled one; a scene with
// none gives the "none" glyph.
int firstSourceGlyph(const LiveScene& scene)
{
    for (const auto& w : scene.windows)
        if (w)
            return static_cast<int>(DeskKit::thumbIcon(&*w));
    return static_cast<int>(ZqIcon::Glyph::none);
}

} // namespace scenes_panel_parts
} // namespace

namespace spp = scenes_panel_parts;

ScenesPanel::ScenesPanel(LiveStudio& screen, QWidget* parent) : QWidget(parent), screen_(screen), guard_(&screen)
{
    setObjectName(QStringLiteral("scenesPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    body_ = new QWidget(scroll);
    grid_ = new QGridLayout(body_);
    grid_->setContentsMargins(8, 8, 8, 8);
    grid_->setSpacing(8);
    scroll->setWidget(body_);
    column->addWidget(scroll);
    // Connected and run last, because refresh fills grid_ and parents the tiles to body_.
    connect(&screen, &LiveStudio::studioChanged, this, &ScenesPanel::refresh);
    refresh();
}

// What a tile draws has to be in this key: a value left out could change while the old tile stays
// up. The separator is a control character, so "ab", "c" and "a", "bc" give different keys.
QString ScenesPanel::key() const
{
    const LiveStudioState& s = screen_.state();
    QStringList parts{QString::number(columns_), QString::number(s.desk.studioMode), QString::number(s.stageIdx()),
                      s.sourcesSceneId.value_or(QString())};
    const auto& list = s.scenes().scenes;
    for (int i = 0; i < int(list.size()); ++i) {
        const LiveScene& scene = list[std::size_t(i)];
        parts << scene.id << scene.name << scene.thumbPath.value_or(QString())
              << QString::number(spp::firstSourceGlyph(scene)) << QString::number(s.sceneOnAir(i));
    }
    return parts.join(QLatin1Char('\x1f'));
}

void ScenesPanel::refresh()
{
    // Counted on the room a vertical scroll bar leaves, so the last column never overflows.
    const int room = width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // 16 is the two side margins. The 8 added back is the gap the last column doesn't have, so
    // each column counts as 148 + 8. A room of 640 gives 632 / 156 = 4 columns, which take 4 * 148
    // + 3 * 8 + 16 = 632. The floor of 1 covers a panel with no width yet and keeps rebuild from
    // dividing by zero.
    const int fit = std::max(1, (room - 16 + 8) / (SceneTile::kWidth + 8));
    columns_ = fit;
    const QString k = key();
    if (k == key_)
        return;
    key_ = k;
    rebuild();
}

// Empties the grid and fills it from the state, in scene order, row by row.
void ScenesPanel::rebuild()
{
    while (QLayoutItem* item = grid_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            // Deleted later, not here: a tap on a tile reaches this loop through refresh, while
            // that tile is still sending its signal. Taking it off body_ first keeps it out of
            // tiles() until then.
            w->deleteLater();
        }
        delete item;
    }
    const LiveStudioState& s = screen_.state();
    const auto& list = s.scenes().scenes;
    // "Add scene" chooses the new scene's layout first; an empty book always offers it.
    const bool offerAdd = (s.desk.studioMode || list.empty()) && screen_.hooks().desk.addSceneWithLayout;
    if (list.empty()) {
        grid_->addWidget(DeskKit::sectionLabel(tr("No scenes yet"), body_), 0, 0);
        if (offerAdd)
            grid_->addWidget(addSceneButton(), 1, 0, Qt::AlignLeft | Qt::AlignTop);
        // The free height goes below the label and button, which stay at the top.
        grid_->setRowStretch(2, 1);
        return;
    }
    for (int i = 0; i < int(list.size()); ++i) {
        const LiveScene& scene = list[std::size_t(i)];
        SceneTile::Look look;
        look.id = scene.id;
        look.name = scene.name;
        look.thumbPath = scene.thumbPath.value_or(QString());
        look.iconGlyph = spp::firstSourceGlyph(scene);
        look.onAir = s.sceneOnAir(i);
        look.selected = i == s.stageIdx();
        look.sourcesOpen = s.sourcesSceneId && *s.sourcesSceneId == scene.id;
        auto* tile = new SceneTile(look, body_);
        // The index holds for this build; a change in the order of the scenes changes the key and
        // makes new tiles. The sources button carries the id instead, as the state keeps the open
        // scene by id.
        connect(tile, &SceneTile::tapped, this, [this, i] { tapScene(i); });
        const QString id = scene.id;
        connect(tile, &SceneTile::sourcesToggled, this, [this, id] { toggleSources(id); });
        // With 4 columns, scene 5 goes to row 1, column 1.
        grid_->addWidget(tile, i / columns_, i % columns_, Qt::AlignLeft | Qt::AlignTop);
    }
    int cells = int(list.size());
    if (offerAdd) {
        // The button takes the next free cell: after 4 scenes in 4 columns that is row 1, column
        // 0.
        grid_->addWidget(addSceneButton(), cells / columns_, cells % columns_, Qt::AlignLeft | Qt::AlignTop);
        ++cells;
    }
    // A stretch left from a build with another column count would take the free room
    // from the cells beside it; only the column after the last cell stretches.
    for (int c = 0; c < grid_->columnCount(); ++c)
        grid_->setColumnStretch(c, 0);
    for (int r = 0; r < grid_->rowCount(); ++r)
        grid_->setRowStretch(r, 0);
    // The row below the last filled one: 5 cells in 4 columns fill rows 0 and 1, so row 2
    // stretches.
    grid_->setRowStretch((cells - 1) / columns_ + 1, 1);
    grid_->setColumnStretch(columns_, 1);
}

QWidget* ScenesPanel::addSceneButton()
{
    auto* add = new ZqButton(tr("Add scene"), body_);
    add->setObjectName(QStringLiteral("scenesAddScene"));
    add->setIcon(ZqIcon(ZqIcon::Glyph::add));
    // Never cut to its icon: the cell is as wide as the whole caption.
    add->setMinimumWidth(add->sizeHint().width());
    // The hook is read again at the click, so one that was replaced or emptied after the build is
    // respected.
    connect(add, &QAbstractButton::clicked, this, [this] {
        if (const auto& adding = screen_.hooks().desk.addSceneWithLayout)
            adding();
    });
    return add;
}

QList<SceneTile*> ScenesPanel::tiles() const
{
    return body_->findChildren<SceneTile*>(Qt::FindDirectChildrenOnly);
}

void ScenesPanel::tapScene(int index)
{
    LiveStudioState& s = screen_.state();
    if (index < 0 || index >= int(s.scenes().scenes.size()))
        return;
    // The window and text selections are dropped because they are indexes into the scene that was
    // edited before.
    if (s.desk.studioMode) {
        s.editIdx = index;
        s.selWindow.reset();
        s.selText.reset();
        if (StudioDesk* desk = screen_.deskFrame())
            desk->requestBuild();
        refresh();
        return;
    }
    // The result is not awaited, so the tiles are refreshed right after the call is made.
    auto selecting = screen_.selectScene(index);
    Q_UNUSED(selecting);
    refresh();
}

// The state holds one id, so opening a scene's sources closes another's, and a second press on the
// same scene closes them.
void ScenesPanel::toggleSources(const QString& sceneId)
{
    LiveStudioState& s = screen_.state();
    if (s.sourcesSceneId && *s.sourcesSceneId == sceneId)
        s.sourcesSceneId.reset();
    else
        s.sourcesSceneId = sceneId;
    if (StudioDesk* desk = screen_.deskFrame())
        desk->requestBuild();
    refresh();
}

void ScenesPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize that leaves the column count as it was gives the same key and keeps the tiles.
    refresh();
}
