/*
 * Carries out the user's choices about the logo and the overlay images. A typical action waits for
 * a picker, an editor or a file copy, writes the result into the logo state held by the graphics
 * object, then publishes and saves it. A picture goes straight from pickLogo into that state,
 * while a clip first passes through openStudio. mirrorLogo, changed and sendOverlayValues use the
 * graphics without checking it, so a caller must have passed there() since its last wait. A new
 * logo reaches the engine through a preview restart, overlay values through direct calls.
 */
#include "app/screens/live_studio/graphics/live_logo_actions.h"

#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/logged_task.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/unified_picker_sheet.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <utility>

namespace {
namespace live_logo_actions_parts {

QCoro::Task<std::vector<VideoFileItem>> pickWithSheet(QWidget* context, PickerMode mode, bool multiple)
{
    std::vector<VideoFileItem> picked;
    // The callback writes into this coroutine's own local, which stays alive because the frame
    // waits here. If the sheet closes without calling back, the list stays empty, and the callers
    // take that as no choice.
    co_await UnifiedPickerSheet::open(context, mode, multiple,
                                      [&picked](std::vector<VideoFileItem> items) { picked = std::move(items); });
    co_return picked;
}

// The picked items that name a file, in the order picked.
std::vector<VideoFileItem> withPaths(std::vector<VideoFileItem> items)
{
    std::erase_if(items, [](const VideoFileItem& item) { return item.path.isEmpty(); });
    return items;
}

} // namespace live_logo_actions_parts
} // namespace

namespace llap = live_logo_actions_parts;

LiveLogoActions::LiveLogoActions(LiveChannelGraphics* graphics)
    : QObject(graphics)
    , graphics_(graphics)
{
    // of() finds the existing object by this name, so both strings must stay the same, or each
    // call would make another child.
    setObjectName(QStringLiteral("liveLogoActions"));
    pickMedia = llap::pickWithSheet;
    editStudio = [](QWidget* context, StudioEditorOpener::Request request) {
        return StudioEditorOpener::open(context, std::move(request));
    };
}

LiveLogoActions* LiveLogoActions::of(LiveChannelGraphics* graphics)
{
    // A null graphics gives null, so callers such as the logo panel have to test the result.
    if (!graphics)
        return nullptr;
    if (auto* existing = graphics->findChild<LiveLogoActions*>(QStringLiteral("liveLogoActions"), Qt::FindDirectChildrenOnly))
        return existing;
    return new LiveLogoActions(graphics);
}

// graphics_ is a QPointer and turns null when the graphics is destroyed; the screen can also be
// missing on its own. Both are needed before any state is touched.
bool LiveLogoActions::there() const
{
    return graphics_ && graphics_->screen();
}

// This is also false when there is no studio, so a false result alone does not mean that the state
// can be used.
bool LiveLogoActions::live() const
{
    return there() && graphics_->screen()->state().onAir;
}

// The studio state holds its own copy of these three logo fields. Call this after changing them
// and before changed(), so that listeners do not see the old copy.
void LiveLogoActions::mirrorLogo()
{
    LiveStudioState& s = graphics_->screen()->state();
    s.logoPath = graphics_->logo.logoPath;
    s.logoIsVideo = graphics_->logo.logoIsVideo;
    s.logoChroma = graphics_->logo.logoChroma;
}

// The signal makes LiveLogoPanel rebuild itself at once, so all fields of a change must be set
// before this call.
void LiveLogoActions::changed()
{
    graphics_->publishState();
    emit graphics_->changed();
}

QCoro::Task<void> LiveLogoActions::restartPreviewForLogo()
{
    if (!there())
        co_return;
    LiveStudio* screen = graphics_->screen();
    if (!screen->state().previewOn || screen->state().onAir)
        co_return;
    auto restarting = screen->restartPreview();
    co_await restarting;
}

// ---- Logo ----

StudioData LiveLogoActions::clipComposite(const VideoFileItem& clip)
{
    StudioData data;
    data.fgPath = clip.path;
    data.fgIsImage = false;
    // Dividing by 1000.0 keeps the fraction: 2500 ms becomes 2.5 s.
    data.fgDurationSec = double(clip.durationMs) / 1000.0;
    // The standard key: on, green 0xFF00FF00, similarity 0.3, softness 0.05, spill 0.5,
    // clip black 0 and white 1, no matte preview.
    data.chroma = StudioChroma{};
    return data;
}

QCoro::Task<void> LiveLogoActions::pickLogo(QWidget* context)
{
    if (!there() || live())
        co_return;
    // The object may be deleted during any of the waits below. Only this guarded pointer shows
    // that, so members are reached through self from here on.
    QPointer<LiveLogoActions> self(this);
    auto picking = pickMedia(context, PickerMode::media, false);
    const std::vector<VideoFileItem> picked = llap::withPaths(co_await picking);
    if (!self || !self->there() || picked.empty())
        co_return;
    const VideoFileItem item = picked.front();
    // A clip needs a composite before it can be a logo. openStudio stores, saves and restarts by
    // itself, so nothing may follow here.
    if (!item.isImage) {
        auto editing = self->openStudio(context, clipComposite(item));
        co_await editing;
        co_return;
    }
    auto copying = LiveChannelGraphics::stableLogo(item.path);
    const QString copy = co_await copying;
    if (!self || !self->there())
        co_return;
    LiveLogoState& l = self->graphics_->logo;
    l.logoPath = copy;
    l.logoIsVideo = false;
    // A picture has no composite. Dropping the one of an earlier clip also makes openGreenShade
    // return early instead of opening that old clip.
    l.logoStudio.reset();
    l.logoChroma = false;
    self->mirrorLogo();
    self->changed();
    auto saving = self->graphics_->saveLogo(true);
    co_await saving;
    // Testing self is enough here, since restartPreviewForLogo checks the studio itself.
    if (!self)
        co_return;
    auto restarting = self->restartPreviewForLogo();
    co_await restarting;
}

QCoro::Task<void> LiveLogoActions::openStudio(QWidget* context, StudioData composite)
{
    if (!there())
        co_return;
    QPointer<LiveLogoActions> self(this);
    StudioEditorOpener::Request request;
    request.data = std::move(composite);
    request.canvasWidth = kStudioSide;
    request.canvasHeight = kStudioSide;
    // The logo editor offers no split, delete-part or save-part tools.
    request.logoMode = true;
    auto editing = editStudio(context, std::move(request));
    std::optional<StudioData> edited = co_await editing;
    // Besides a cancel, a composite whose foreground was emptied in the editor also leaves the
    // current logo as it is.
    if (!self || !self->there() || !edited || edited->fgPath.isEmpty())
        co_return;
    auto copying = LiveChannelGraphics::stableLogo(edited->fgPath);
    const QString copy = co_await copying;
    if (!self || !self->there())
        co_return;
    // The path is replaced before the composite is stored, so logoStudio and logoPath name the
    // same copied file and a later edit opens that copy.
    edited->fgPath = copy;
    LiveLogoState& l = self->graphics_->logo;
    l.logoStudio = *edited;
    l.logoPath = copy;
    l.logoIsVideo = true;
    l.logoChroma = edited->chroma.enabled;
    // The key fields repeat the composite's chroma values and must be refreshed with it. The
    // colour needs 64 signed bits: 0xFF00FF00 is 4278255360, above the 32-bit signed maximum of
    // 2147483647.
    l.logoKeyColor = std::int64_t(edited->chroma.color);
    l.logoKeyThreshold = edited->chroma.similarity;
    l.logoKeySoftness = edited->chroma.softness;
    l.logoKeySpill = edited->chroma.spill;
    l.logoKeyClipBlack = edited->chroma.clipBlack;
    l.logoKeyClipWhite = edited->chroma.clipWhite;
    self->mirrorLogo();
    self->changed();
    auto saving = self->graphics_->saveLogo(true);
    co_await saving;
    // applyLogoForScene is called on the graphics directly, so unlike in pickLogo the studio must
    // be checked here as well.
    if (!self || !self->there())
        co_return;
    self->graphics_->applyLogoForScene();
    auto restarting = self->restartPreviewForLogo();
    co_await restarting;
}

QCoro::Task<void> LiveLogoActions::openGreenShade(QWidget* context)
{
    if (!there() || live() || !graphics_->logo.logoStudio)
        co_return;
    auto editing = openStudio(context, graphics_->logo.logoStudio->copy());
    co_await editing;
}

void LiveLogoActions::setLogoVisible(bool visible)
{
    if (!there())
        return;
    graphics_->logo.logoVisible = visible;
    changed();
    // Saving and telling the engine are started without waiting, so the panel already shows the
    // new state before either has finished.
    runLogged(graphics_->saveLogo(), "[LiveLogoActions] saveLogo");
    runLogged(LiveStreamService::setLogoVisible(visible), "[LiveLogoActions] setLogoVisible");
}

void LiveLogoActions::setLogoPerScene(bool perScene)
{
    if (!there())
        return;
    LiveLogoState& l = graphics_->logo;
    // Switching on makes the position now applied the one for scenes without their own. With the
    // logo at cx 0.5, those scenes keep 0.5 instead of falling back to an older global value. This
    // must come before the positions are applied again.
    if (perScene)
        l.logoGlobalPos = l.logoPos;
    l.logoPerScene = perScene;
    graphics_->applyLayerPositions(true);
    changed();
    runLogged(graphics_->saveLogo(), "[LiveLogoActions] saveLogo");
}

// ---- Overlay library ----

QCoro::Task<void> LiveLogoActions::pickOverlay(QWidget* context)
{
    if (!there())
        co_return;
    QPointer<LiveLogoActions> self(this);
    auto picking = pickMedia(context, PickerMode::imageOnly, true);
    const std::vector<VideoFileItem> picked = llap::withPaths(co_await picking);
    if (!self || !self->there() || picked.empty())
        co_return;
    for (const VideoFileItem& item : picked) {
        auto copying = LiveChannelGraphics::stableOverlay(item.path);
        const QString copy = co_await copying;
        // Each copy is a wait of its own, so the check is repeated for every item before the
        // library grows.
        if (!self || !self->there())
            co_return;
        LiveOverlayItem overlay;
        overlay.path = copy;
        self->graphics_->logo.overlays.push_back(std::move(overlay));
    }
    self->changed();
    const LiveLogoState& l = self->graphics_->logo;
    // With no overlay active, the last one picked becomes active: after picking three, the third
    // is selected. selectOverlay saves by itself, so only the other branch has to. An overlay that
    // is already active stays.
    if (!l.overlayPath && !l.overlays.empty()) {
        auto selecting = self->selectOverlay(l.overlays.back().path);
        co_await selecting;
    } else {
        runLogged(self->graphics_->saveLogo(true), "[LiveLogoActions] saveLogo");
    }
}

QCoro::Task<void> LiveLogoActions::selectOverlay(QString path)
{
    if (!there())
        co_return;
    // The working values still belong to the overlay active until now. They go back into its item
    // first, because the lines below overwrite them and its latest zoom or position would be lost.
    graphics_->syncActiveOverlay();
    LiveLogoState& l = graphics_->logo;
    const auto found = std::find_if(l.overlays.begin(), l.overlays.end(),
                                    [&](const LiveOverlayItem& i) { return i.path == path; });
    if (found == l.overlays.end())
        co_return;
    LiveOverlayItem* item = &*found;
    // The aspect is taken from the file again at each selection and replaces the stored one, while
    // the position, scale, zoom and pan come from the item.
    const double aspect = LiveChannelGraphics::overlayAspectOf(path);
    item->aspect = aspect;
    l.overlayPath = path;
    l.overlayAspect = aspect;
    l.overlayCx = item->cx;
    l.overlayCy = item->cy;
    l.overlayScale = item->scale;
    l.overlayZoom = item->zoom;
    l.overlayPanX = item->panx;
    l.overlayPanY = item->pany;
    changed();
    runLogged(graphics_->saveLogo(true), "[LiveLogoActions] saveLogo");
    if (graphics_->screen()->state().previewOn) {
        // The image is sent before its values, so that the values are meant for the new overlay.
        // Without a preview only the state and the stored value change.
        runLogged(LiveStreamService::setOverlay(path), "[LiveLogoActions] setOverlay");
        sendOverlayValues();
    }
}

void LiveLogoActions::removeOverlayAt(const QString& path)
{
    if (!there())
        return;
    LiveLogoState& l = graphics_->logo;
    // Every item with this path goes, duplicates included. The working values stay, but without an
    // active path they belong to no item.
    std::erase_if(l.overlays, [&](const LiveOverlayItem& i) { return i.path == path; });
    if (l.overlayPath == path)
        l.overlayPath.reset();
    changed();
    runLogged(graphics_->saveLogo(true), "[LiveLogoActions] saveLogo");
    // The copied file stays: a scene's sticker may still show it.
    if (!l.overlayPath)
        runLogged(LiveStreamService::setOverlay(std::nullopt), "[LiveLogoActions] setOverlay");
}

void LiveLogoActions::setOverlayVisible(bool visible)
{
    if (!there())
        return;
    graphics_->logo.overlayVisible = visible;
    changed();
    runLogged(graphics_->saveLogo(), "[LiveLogoActions] saveLogo");
    runLogged(LiveStreamService::setOverlayVisible(visible), "[LiveLogoActions] setOverlayVisible");
}

// Sends the working values, not those of the library item, and leaves out the aspect. Callers set
// the working values first.
void LiveLogoActions::sendOverlayValues()
{
    const LiveLogoState& l = graphics_->logo;
    runLogged(LiveStreamService::updateOverlay(l.overlayCx, l.overlayCy, l.overlayScale, l.overlayZoom, l.overlayPanX,
                                               l.overlayPanY),
              "[LiveLogoActions] updateOverlay");
}

void LiveLogoActions::slideOverlayZoom(double zoom)
{
    if (!there())
        return;
    // A zoom of 5.2 becomes 4.0 and one of 0.5 becomes 1.0. changed() is left to endOverlayZoom,
    // since it would publish the state and rebuild the logo panel at every slider step.
    graphics_->logo.overlayZoom = tolerantClamp(zoom, 1.0, 4.0);
    sendOverlayValues();
}

void LiveLogoActions::endOverlayZoom()
{
    if (!there())
        return;
    changed();
    runLogged(graphics_->saveLogo(), "[LiveLogoActions] saveLogo");
}
