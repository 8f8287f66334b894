/*
 * Shows the sticker panel for the program scene and decides, on each change signal, whether that
 * panel can stay. Two text keys describe what is on show: one names the project, orientation and
 * scene, the other adds the selection and sticker ids. A change in the first builds a new panel,
 * while a change in the second alone only passes the selection on. The panel reaches the scene
 * through callbacks that look it up by id on each use.
 */
#include "app/screens/live_studio/graphics/live_sticker_inspector.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/graphics/live_panel_parts.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/live_sticker_panel/live_sticker_panel.h"

#include <QVBoxLayout>

LiveStickerInspector::LiveStickerInspector(LiveChannelGraphics* graphics, QWidget* parent)
    : QWidget(parent)
    , graphics_(graphics)
{
    setObjectName(QStringLiteral("liveStickerInspector"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    if (graphics_) {
        connect(graphics_, &LiveChannelGraphics::changed, this, &LiveStickerInspector::rebuildIfChanged);
        if (LiveStudio* screen = graphics_->screen())
            connect(screen, &LiveStudio::studioChanged, this, &LiveStickerInspector::rebuildIfChanged);
    }
    rebuild();
}

// With a selection the key reads like "p1|1|s1|0|a|b": project, portrait, scene, selected index
// (-1 for none), then the sticker ids in order. Adding, removing or reordering stickers changes
// it, but editing one in place does not, so edits cause no refresh here.
QString LiveStickerInspector::viewKey(bool withSelection) const
{
    if (!graphics_ || !graphics_->screen())
        return {};
    const LiveStudioState& s = graphics_->screen()->state();
    const LiveScene* program = s.activeScene();
    if (!program)
        return QStringLiteral("none");
    QString key = s.projectId + QLatin1Char('|') + QString::number(s.portrait()) + QLatin1Char('|') + program->id
                  + QLatin1Char('|') + (withSelection ? QString::number(s.selSticker.value_or(-1)) : QString());
    if (withSelection)
        for (const StickerItem& sticker : program->stickers)
            key += QLatin1Char('|') + sticker.id;
    return key;
}

void LiveStickerInspector::rebuildIfChanged()
{
    if (viewKey() == shownKey_)
        return;
    // The same scene keeps its panel (which finds the list anew), so the open section
    // stays across selections and edits.
    if (panel_ && viewKey(false) == shownListKey_ && graphics_ && graphics_->screen()) {
        panel_->setSelected(graphics_->screen()->state().selSticker);
        // Only the full key needs storing, as the list key was just found equal; without this
        // every later signal would set the selection again.
        shownKey_ = viewKey();
        return;
    }
    rebuild();
}

void LiveStickerInspector::rebuild()
{
    QVBoxLayout* col = LivePanelParts::swapBody(body_, this, column_);
    // The old panel was a child of the old body, so the pointer is cleared before the early
    // returns below can leave it dangling. A null panel also makes rebuildIfChanged take the full
    // path once a scene appears.
    panel_ = nullptr;
    shownKey_ = viewKey();
    shownListKey_ = viewKey(false);
    if (!graphics_ || !graphics_->screen())
        return;
    LiveStudio* screen = graphics_->screen();
    const LiveStudioState& s = screen->state();
    const LiveScene* program = s.activeScene();
    if (!program) {
        auto* empty = new ZqEmpty(ZqIcon::Glyph::layers, tr("Add a scene first"), body_);
        empty->setObjectName(QStringLiteral("liveStickerNoScene"));
        col->addWidget(empty);
        col->addStretch(1);
        return;
    }
    QPointer<LiveStudio> guard(screen);
    QPointer<LiveChannelGraphics> graphics(graphics_);
    const QString sceneId = program->id;
    const bool portrait = s.portrait();
    // The callbacks hold guarded pointers and the scene id by value, so they do nothing once the
    // screen or graphics object is gone.
    LiveStickerPanel::Inputs in;
    // Found anew on every use: the panel never keeps a pointer into the book.
    in.stickers = [guard, sceneId, portrait]() -> std::vector<StickerItem>* {
        // After an orientation switch this panel gets no list, so it cannot edit under the wrong
        // orientation before it is replaced.
        if (!guard || guard->state().portrait() != portrait)
            return nullptr;
        LiveScene* scene = guard->state().sceneById(sceneId);
        return scene ? &scene->stickers : nullptr;
    };
    in.canvasW = s.outW();
    in.canvasH = s.outH();
    in.selected = s.selSticker;
    in.onChanged = [graphics] {
        if (graphics)
            graphics->onStickersChanged();
    };
    in.onSelect = [guard, graphics](std::optional<int> index) {
        if (!guard)
            return;
        // The selection is stored before the signal, because rebuildIfChanged reads it from the
        // state. The list key is unchanged, so the panel is kept and not replaced while its own
        // callback is running.
        guard->state().selSticker = index;
        if (graphics)
            emit graphics->changed();
    };
    in.onPreview = [graphics](int) {
        if (!graphics)
            return;
        // The counter goes up before the push so that the push already sees the new value; the
        // sticker index is not used.
        ++graphics->stickerReplay;
        graphics->pushStickers();
    };
    panel_ = new LiveStickerPanel(std::move(in), body_);
    col->addWidget(panel_, 1);
}
