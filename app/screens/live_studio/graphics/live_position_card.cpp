/*
 * Switches a channel graphic between the global position and one that the edited scene keeps in
 * its layerPos. A tap goes to choose, which finds the canvas's draft scene, and on to setLayerOwn,
 * which writes or erases the entry and then updates the canvas and the listeners. The card stores
 * no choice of its own: the control's first mark comes from ownPosition when the card is built.
 */
#include "app/screens/live_studio/graphics/live_position_card.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
namespace live_position_card_parts {

// The fields depend on the graphic: the logo has a centre and a scale, the stamp a point, a ticker
// only its height.
Json globalPosition(const LiveChannelGraphics& g, const QString& key)
{
    if (key == QLatin1String("logo"))
        return Json{{"cx", g.logo.logoGlobalPos.cx}, {"cy", g.logo.logoGlobalPos.cy}, {"scale", g.logo.logoGlobalPos.scale}};
    if (key == QLatin1String("stamp"))
        return Json{{"x", g.stamp.posX}, {"y", g.stamp.posY}};
    // Any key other than "scroll2" that gets this far, "scroll" included, means the first ticker.
    const int index = key == QLatin1String("scroll2") ? 1 : 0;
    // The ticker at scrollIdx has its position in scrollGlobalPosY, the other one in its stored
    // settings. With scrollIdx 0, "scroll" reads the field and "scroll2" reads scrolls[1], where a
    // missing posY counts as 0.
    if (index == g.scrollIdx)
        return Json{{"posY", g.scrollGlobalPosY}};
    return Json{{"posY", jsonread::real(g.scrolls[std::size_t(index)], "posY", 0.0)}};
}

} // namespace live_position_card_parts
} // namespace

namespace lpc = live_position_card_parts;

LivePositionCard::LivePositionCard(LiveChannelGraphics* graphics, const QString& layerKey, bool inlineForm,
                                   QWidget* parent)
    : QWidget(parent)
    , graphics_(graphics)
    , key_(layerKey)
{
    setObjectName(QStringLiteral("livePositionCard"));
    auto* control = new ZqSegmented({{false, tr("Global")}, {true, tr("This scene")}}, ownPosition(), this);
    control->setObjectName(QStringLiteral("livePositionChoice"));
    // The segments carry bools, false for global and true for the scene's own, so the tapped value
    // is the `own` argument as it stands.
    connect(control, &ZqSegmented::tapped, this, [this](const QVariant& v) { choose(v.toBool()); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (inlineForm) {
        row->addWidget(new QLabel(tr("Position"), this));
        row->addWidget(control, 1);
        return;
    }
    auto* section = new ZqSection(tr("Position"), this);
    section->addChild(control);
    row->addWidget(section);
}

bool LivePositionCard::ownPosition() const
{
    // Without graphics or a screen the position counts as global.
    if (!graphics_ || !graphics_->screen())
        return false;
    const LiveScene* scene = graphics_->screen()->canvas().draft();
    return LiveChannelGraphics::ownLayerPos(scene, key_);
}

void LivePositionCard::choose(bool own)
{
    if (!graphics_ || !graphics_->screen())
        return;
    StudioCanvas& layout = graphics_->screen()->canvas();
    LiveScene* scene = layout.draft();
    // No draft means that no scene is being edited. The tap then only asks for layout mode; the
    // position stays as it was and has to be chosen again.
    if (!scene) {
        layout.enterLayoutMode();
        return;
    }
    setLayerOwn(*graphics_, *scene, key_, own);
}

// Needs graphics with a screen, since the canvas is reached through it unchecked; choose makes
// sure of that before it calls.
void LivePositionCard::setLayerOwn(LiveChannelGraphics& graphics, LiveScene& scene, const QString& layerKey, bool own)
{
    // Setting and erasing by key below both need an object, whatever layerPos held before.
    if (!scene.layerPos.is_object())
        scene.layerPos = Json::object();
    // Starting from a copy of the global position keeps the graphic where it is at the moment of
    // the switch. Later moves of the global position do not change this copy.
    if (own)
        scene.layerPos[layerKey.toStdString()] = lpc::globalPosition(graphics, layerKey);
    else
        scene.layerPos.erase(layerKey.toStdString());
    // These steps read the changed layerPos, so they come after the edit. The signal goes last, so
    // listeners find positions, preview and scene already up to date.
    graphics.applyLayerPositions(true);
    graphics.pcPvPresetRefresh();
    graphics.screen()->canvas().editCommit(scene);
    emit graphics.changed();
}
