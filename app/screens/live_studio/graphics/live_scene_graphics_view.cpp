/*
 * Shows a scene's graphics or stickers in one of four forms, chosen by Kind: the scene's list with
 * delete buttons, the dock's switches, the dock's stickers and the presets page. Signals from the
 * studio, the channel graphics and the ads end in rebuildIfChanged, which compares a text key of
 * the shown state with the last one and rebuilds only on a difference. A rebuild swaps the body,
 * so the build methods can parent to body_. Their handlers keep ids, keys and indexes rather than
 * scene pointers, and pass the edits to LiveSceneGraphics or ScenePresets.
 */
#include "app/screens/live_studio/graphics/live_scene_graphics_view.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/inspector_router.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/graphics/live_panel_parts.h"
#include "app/screens/live_studio/graphics/live_scene_graphics.h"
#include "app/screens/live_studio/graphics/live_studio_ads.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/graphics/scene_presets.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_sticker_panel/live_sticker_panel.h"
#include "app/widgets/tap_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
namespace live_scene_graphics_view_parts {

// Both tickers, and any key not named here, get the text glyph.
ZqIcon::Glyph glyphOf(const QString& key)
{
    if (key == QLatin1String("logo"))
        return ZqIcon::Glyph::image;
    if (key == QLatin1String("clock"))
        return ZqIcon::Glyph::settings;
    if (key == QLatin1String("ads"))
        return ZqIcon::Glyph::inbox;
    return ZqIcon::Glyph::text;
}

// What one dock row needs. The trailing control may be made without a parent, as dockRow gives it
// one; null leaves the row without a control.
struct DockRow {
    QString objectName;
    ZqIcon::Glyph glyph = ZqIcon::Glyph::none;
    QString name;
    bool selected = false;
    bool dimmed = false;
    QWidget* trailing = nullptr;
    std::function<void()> onTap;
};

// One 34 px row of the dock: icon, name (bold when selected, faded when dimmed), the
// trailing control; the selected row has a tinted background.
QWidget* dockRow(DockRow r, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    // Moves the tap handler out of `r`, so r.onTap must not be used below this line; the other
    // fields still hold their values.
    auto* row = new TapArea(std::move(r.onTap), parent);
    QWidget* content = row->content();
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(8, 0, 6, 0);
    line->setSpacing(8);
    // Faded, yet still read (4.5:1) on the dock: a dimmed row is off, not out of reach.
    const qreal alpha = r.dimmed ? 0.6 : 1.0;
    QPixmap icon(16, 16);
    // A new pixmap has undefined content, so it is cleared before the glyph is painted on it.
    icon.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the pixmap is handed to the label.
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        ZqIcon(r.glyph).paint(p, QRectF(0, 0, 16, 16), 14, ZqText::color(r.selected ? c.accent : c.textMuted, alpha));
    }
    auto* iconLabel = new QLabel(content);
    iconLabel->setPixmap(icon);
    line->addWidget(iconLabel);
    auto* name = new QLabel(r.name, content);
    name->setObjectName(QStringLiteral("dockRowName"));
    // Keeps a name with angle brackets from being read as markup.
    name->setTextFormat(Qt::PlainText);
    // A dimmed row (a graphic that is off) still reads: the muted ink, not a see-through one.
    name->setStyleSheet(QStringLiteral("color:%1;font-size:12px;font-weight:%2;")
                            .arg(ZqText::color(r.dimmed ? c.textMuted : c.text).name(QColor::HexArgb), r.selected ? "700" : "400"));
    line->addWidget(name, 1);
    if (r.trailing) {
        // From here the row owns the control, which goes when the row goes.
        r.trailing->setParent(content);
        line->addWidget(r.trailing);
    }
    // The style sheet below selects the row by this name, so it must be the same text.
    row->setObjectName(r.objectName);
    row->setFixedHeight(LiveSceneGraphicsView::kRowHeight);
    // Needed for a style sheet to paint the background of a QWidget subclass.
    row->setAttribute(Qt::WA_StyledBackground);
    // The selector names the row itself, so the tint does not spread to its children. A colon
    // would start a pseudo-state in a selector, so it is escaped: "gfx:logo" is written
    // "gfx\:logo".
    if (r.selected)
        row->setStyleSheet(QStringLiteral("TapArea#%1{background:%2;border-radius:6px;}")
                               .arg(QString(r.objectName).replace(QLatin1Char(':'), QStringLiteral("\\:")),
                                    ZqText::color(c.accent, 0.16).name(QColor::HexArgb)));
    return row;
}

// The parent may be null: a sticker row passes none and lets dockRow take the button in.
QToolButton* removeButton(QWidget* parent, std::function<void()> action)
{
    QToolButton* button = DeskKit::iconBtn(ZqIcon::Glyph::trash, QObject::tr("Remove from this scene"), std::move(action),
                                           parent, 24, 14);
    button->setObjectName(QStringLiteral("graphicRemove"));
    return button;
}

} // namespace live_scene_graphics_view_parts
} // namespace

namespace lsgv = live_scene_graphics_view_parts;

LiveSceneGraphicsView::LiveSceneGraphicsView(LiveStudio& screen, Kind kind, std::optional<QString> sceneId,
                                             QWidget* parent)
    : QWidget(parent)
    , screen_(&screen)
    , kind_(kind)
    , sceneId_(std::move(sceneId))
{
    // Indexed by the number of the kind, so the order here must follow the order of Kind, and a
    // new kind needs a name here.
    static const char* names[] = {"pcSceneGraphicsList", "pcGraphicSwitches", "pcStickerList", "pcGraphics"};
    setObjectName(QString::fromLatin1(names[int(kind)]));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // Several sources may report the same change. Each leads to the key comparison, so once the
    // first has caused a rebuild the others find the key equal and stop.
    connect(&screen, &LiveStudio::studioChanged, this, &LiveSceneGraphicsView::rebuildIfChanged);
    if (LiveChannelGraphics* graphics = LiveChannelGraphics::of(&screen))
        connect(graphics, &LiveChannelGraphics::changed, this, &LiveSceneGraphicsView::rebuildIfChanged);
    // Ads come and go in their own panel: the switches follow what it leaves.
    if (LiveStudioAds* ads = LiveStudioAds::of(&screen))
        connect(ads, &LiveStudioAds::changed, this, &LiveSceneGraphicsView::rebuildIfChanged);
    // The first fill is unconditional, as there is no earlier key to compare with.
    rebuild();
}

// With an id the view stays on that scene, edited or not; without one it follows the edited scene.
// The pointer is looked up at each call and not stored, and it is null when the id no longer
// exists.
const LiveScene* LiveSceneGraphicsView::scene() const
{
    if (!screen_)
        return nullptr;
    LiveStudioState& s = screen_->state();
    if (sceneId_)
        return s.sceneById(*sceneId_);
    return s.editScene();
}

// Compares addresses: the view is editable only when the canvas's draft is the very scene object
// shown, and not when there is no scene.
bool LiveSceneGraphicsView::editable() const
{
    const LiveScene* shown = scene();
    return shown && screen_ && screen_->canvas().draft() == shown;
}

// Joins the state the body depends on into one text. A value that the body shows but this key
// lacks would not cause a rebuild when it changes, so whatever a build method newly reads needs a
// part here.
QString LiveSceneGraphicsView::viewKey() const
{
    if (!screen_)
        return {};
    const LiveStudioState& s = screen_->state();
    const LiveScene* shown = scene();
    // "-" stands for no scene, and -1 further down for no selected sticker, which no real index
    // can equal.
    QStringList parts{QString::number(int(kind_)), shown ? shown->id : QStringLiteral("-"),
                      QString::number(s.studioPc()), QString::number(s.onAir), QString::number(s.stageIdx()),
                      QString::number(s.scenes().active), QString::number(editable()),
                      QString::number(int(s.inspector)), QString::number(s.desk.scrollTab),
                      QString::number(s.selSticker.value_or(-1))};
    if (shown) {
        parts << QString::fromStdString(shown->layerPos.dump()) << shown->presetOff.join(QLatin1Char(','))
              << QString::number(shown->adsOff);
        // One part per sticker, so adding or removing one changes the key even if the names are
        // alike.
        for (const StickerItem& sticker : shown->stickers)
            parts << LiveStickerPanel::nameOf(sticker, 0);
    }
    const ScenePresets presets(*screen_);
    // Two digits per graphic, content first and master switch second: "10" is a graphic that has
    // content but is switched off.
    for (const QString& key : LiveSceneGraphics::switchKeys())
        parts << QString::number(presets.ready(key)) + QString::number(presets.masterOn(key));
    // A control character separates the parts, so that neighbours such as "1", "23" and "12", "3"
    // do not give the same key.
    return parts.join(QLatin1Char('\x1f'));
}

// An equal key leaves the present widgets in place, along with whatever the user is doing with
// them.
void LiveSceneGraphicsView::rebuildIfChanged()
{
    if (viewKey() != shownKey_)
        rebuild();
}

// Makes the label under body_, so it may be called only after rebuild has swapped the body.
QWidget* LiveSceneGraphicsView::centredText(const QString& text)
{
    auto* label = DeskKit::sectionLabel(text, body_);
    label->setObjectName(QStringLiteral("graphicsEmpty"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumHeight(48);
    return label;
}

void LiveSceneGraphicsView::rebuild()
{
    QVBoxLayout* col = LivePanelParts::swapBody(body_, this, column_);
    // Dock rows lie closer together than the spacing swapBody sets.
    col->setSpacing(2);
    // Stored before the early returns below, so an empty view is remembered as well and is not
    // rebuilt at each signal.
    shownKey_ = viewKey();
    if (!screen_)
        return;
    // The presets page comes before the scene check because part of it does not need a scene. It
    // also adds its own stretch.
    if (kind_ == Kind::presets) {
        buildPresets(col);
        return;
    }
    const LiveScene* shown = scene();
    if (!shown) {
        col->addWidget(centredText(tr("No scene")));
        return;
    }
    if (kind_ == Kind::sceneList)
        buildSceneList(col, *shown);
    else if (kind_ == Kind::switches)
        buildSwitches(col, *shown);
    else
        buildStickers(col, *shown);
    col->addStretch(1);
}

void LiveSceneGraphicsView::buildSceneList(QVBoxLayout* col, const LiveScene& scene)
{
    LiveStudio& screen = *screen_;
    const LiveSceneGraphics graphics(screen);
    // The graphics in the scene are gathered first, so that an empty result can show the hint in
    // place of the tiles.
    QStringList kept;
    for (const QString& key : LiveSceneGraphics::listKeys())
        if (graphics.graphicIn(scene, key))
            kept << key;
    if (kept.isEmpty()) {
        col->addWidget(centredText(tr("No graphics in this scene. Add them from the tools on the left.")));
        return;
    }
    // One answer for the whole list. The values it rests on, studio mode, on air, stage and
    // program scene, are parts of viewKey, so the buttons follow them through a rebuild.
    const bool locked = graphics.removeLocked();
    QPointer<LiveStudio> guard(&screen);
    // The handlers get a copy of the id, since the scene reference is good only during the build.
    const QString sceneId = scene.id;
    for (const QString& key : kept) {
        auto* tile = new ZqTile(LiveSceneGraphics::graphicName(key), body_);
        tile->setObjectName(QStringLiteral("graphicTile.") + key);
        tile->setIcon(lsgv::glyphOf(key));
        const QString own = LiveSceneGraphics::ownPositionKey(key);
        // The subtitle marks a graphic that this scene places for itself. layerPos may be
        // something other than an object, so that is checked before the key is looked up.
        if (!own.isEmpty() && scene.layerPos.is_object() && scene.layerPos.contains(own.toStdString()))
            tile->setSubtitle(tr("Scene position"));
        QToolButton* remove = lsgv::removeButton(tile, [guard, sceneId, key] {
            if (guard)
                LiveSceneGraphics(*guard).removeGraphic(sceneId, key);
        });
        remove->setEnabled(!locked);
        tile->setTrailing(remove);
        connect(tile, &ZqTile::clicked, this, [guard, key] {
            if (guard)
                LiveSceneGraphics(*guard).openGraphic(key);
        });
        col->addWidget(tile);
    }
}

void LiveSceneGraphicsView::buildSwitches(QVBoxLayout* col, const LiveScene& scene)
{
    LiveStudio& screen = *screen_;
    const LiveSceneGraphics graphics(screen);
    const bool canEdit = editable();
    // The desk frame tells which graphic's panel is open; without a frame it is worked out from
    // the inspector and the ticker tab in the state.
    const std::optional<QString> open =
        screen.deskFrame() ? screen.deskFrame()->pcInspectorGraphic()
                      : InspectorRouter::inspectorGraphic(screen.state().inspector, screen.state().desk.scrollTab);
    const bool gone = InspectorRouter::graphicGone(screen.state());
    QPointer<LiveStudio> guard(&screen);
    const QString sceneId = scene.id;
    for (const QString& key : LiveSceneGraphics::switchKeys()) {
        const bool in = graphics.graphicIn(scene, key);
        // The state goes in before the signal is connected, so building the row cannot set off an
        // edit. The switch has no parent until dockRow gives it one.
        auto* toggle = new ZqSwitch(in);
        toggle->setObjectName(QStringLiteral("gfxSwitch"));
        // Switching on goes to addGraphic, which checks for a draft itself. Switching off needs
        // the shown scene to be the draft; otherwise it asks for layout mode and removes nothing.
        // canEdit dates from the build, but editable() is part of viewKey, so a change of it
        // renews the handler.
        connect(toggle, &ZqSwitch::toggled, this, [guard, sceneId, key, canEdit](bool on) {
            if (!guard)
                return;
            LiveSceneGraphics g(*guard);
            if (on)
                g.addGraphic(key);
            else if (canEdit)
                g.removeGraphic(sceneId, key);
            else
                guard->canvas().enterLayoutMode();
        });
        lsgv::DockRow row;
        row.objectName = QStringLiteral("gfx:") + key;
        row.glyph = lsgv::glyphOf(key);
        row.name = LiveSceneGraphics::graphicName(key);
        // With no graphic open the optional is empty and equals no key, so no row is marked.
        row.selected = open == key && !gone;
        row.dimmed = !in;
        row.trailing = toggle;
        row.onTap = [guard, key] {
            if (guard)
                LiveSceneGraphics(*guard).openGraphic(key);
        };
        col->addWidget(lsgv::dockRow(std::move(row), body_));
    }
}

void LiveSceneGraphicsView::buildStickers(QVBoxLayout* col, const LiveScene& scene)
{
    if (scene.stickers.empty()) {
        col->addWidget(centredText(tr("No stickers in this scene. Press + to add a sticker.")));
        return;
    }
    const bool canEdit = editable();
    const std::optional<int> selected = screen_->state().selSticker;
    QPointer<LiveStudio> guard(screen_);
    const QString sceneId = scene.id;
    // The handlers keep the row's index, which goes stale once a sticker before it is removed. The
    // removal changes viewKey, and the rebuild then makes rows with the new indexes.
    for (int i = 0; i < int(scene.stickers.size()); ++i) {
        lsgv::DockRow row;
        row.objectName = QStringLiteral("sticker:%1").arg(i);
        const StickerItem& sticker = scene.stickers[std::size_t(i)];
        row.glyph = sticker.type == QLatin1String("image") ? ZqIcon::Glyph::image : ZqIcon::Glyph::text;
        row.name = LiveStickerPanel::nameOf(sticker, i);
        // An empty selection equals no index, so no row is marked then.
        row.selected = selected == i;
        // removeSticker gets canEdit as it was at the build and asks for layout mode when it is
        // false.
        row.trailing = lsgv::removeButton(nullptr, [guard, sceneId, i, canEdit] {
            if (guard)
                LiveSceneGraphics(*guard).removeSticker(sceneId, i, canEdit);
        });
        row.onTap = [guard, i] {
            if (guard)
                LiveSceneGraphics(*guard).openSticker(i);
        };
        col->addWidget(lsgv::dockRow(std::move(row), body_));
    }
}

void LiveSceneGraphicsView::buildPresets(QVBoxLayout* col)
{
    LiveStudio& screen = *screen_;
    QPointer<LiveStudio> guard(&screen);
    // Without an edited scene the graphics section is left out, and the sections below it are
    // still built.
    if (const LiveScene* edited = screen.state().editScene()) {
        // The master graphics section: one switch per graphic for the edited scene.
        auto* section = new ZqSection(tr("Graphics"), body_);
        const ScenePresets presets(screen);
        const QString sceneId = edited->id;
        for (const QString& key : LiveSceneGraphics::listKeys()) {
            // Shown as on only if both the scene and the master switch allow the graphic. A
            // graphic with no content keeps its row but cannot be switched.
            auto* row = new ZqSwitchRow(LiveSceneGraphics::graphicName(key),
                                        ScenePresets::sceneOn(*edited, key) && presets.masterOn(key), section);
            row->setObjectName(QStringLiteral("presetGraphic.") + key);
            row->setEnabled(presets.ready(key));
            // Goes straight to ScenePresets with the scene's id, so unlike the dock's switches it
            // neither asks for layout mode nor opens the graphic's panel.
            connect(row, &ZqSwitchRow::toggled, this, [guard, sceneId, key](bool on) {
                if (guard)
                    ScenePresets(*guard).setScene(sceneId, key, on);
            });
            section->addChild(row);
        }
        col->addWidget(section);
    }
    // The audio sections come from a hook that may be empty; they are built under body_, so they
    // go with it at the next rebuild.
    if (screen.hooks().presetAudioSections)
        col->addWidget(screen.hooks().presetAudioSections(body_));
    auto* more = new ZqSection(tr("More"), body_);
    auto* sticker = new ZqTile(tr("Sticker"), more);
    sticker->setObjectName(QStringLiteral("presetsSticker"));
    sticker->setIcon(ZqIcon::Glyph::image);
    // The desk frame is looked up at the click, since it may have come or gone after the build.
    connect(sticker, &ZqTile::clicked, this, [guard] {
        if (guard && guard->deskFrame())
            guard->deskFrame()->zqOpenTool(StudioInspector::sticker);
    });
    more->addChild(sticker);
    col->addWidget(more);
    col->addStretch(1);
}
