/*
 * Ties the studio to the guests of the video call. On attaching, the class fills studio hooks, and
 * the rest of the studio reaches it through them: building the program's payload calls
 * normalizeGuestSources(), and a later step of the same push calls pushGuestBoxSizes(). In the
 * other direction, changes of the call are passed on as the studio's change signal, which redraws
 * the strip. The strip's fold state is kept here and is set both by the user's toggle and by the
 * preview's height. Work that waits for a page or a link holds a guarded pointer to this object
 * and checks it after the wait.
 */
#include "app/screens/live_studio/guests/live_guests.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/guests/guest_photos.h"
#include "app/screens/live_studio/guests/guest_strip.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_guest_designation_row.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_link_sync.h"
#include "app/screens/live_studio/texts/live_text_source.h"
#include "app/screens/video_call_screen/video_call_screen.h"
#include "app/services/live/live_guest_calls.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/video_call_service.h"
#include "app/utils/logged_task.h"
#include "app/widgets/navigator.h"

#include <qcoro/qcorotask.h>

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {
namespace live_guests_parts {

// The slot a guest box names; the call's guests come before its phone-camera slots.
const VcGuest* slotOf(const LiveSource& source)
{
    return source.path ? VideoCallService::instance().findGuest(*source.path) : nullptr;
}

} // namespace live_guests_parts
} // namespace

namespace lgp = live_guests_parts;

LiveGuests::LiveGuests(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    // of() searches for this same name, so the two must change together.
    setObjectName(QStringLiteral("liveGuests"));
    openCallPage = [](QWidget* context) -> QCoro::Task<void> {
        Navigator* nav = Navigator::of(context);
        // With no navigator around the widget the task ends at once, and openVideoCall() goes on
        // as if the page had been closed.
        if (!nav)
            co_return;
        auto showing = nav->pushForResult(new VideoCallScreen);
        co_await showing;
    };
}

LiveGuests* LiveGuests::attach(LiveStudio* screen)
{
    return screen_part::attach<LiveGuests>(screen);
}

LiveGuests* LiveGuests::of(const LiveStudio* screen)
{
    return screen_part::find<LiveGuests>(screen, QStringLiteral("liveGuests"));
}

bool LiveGuests::isGuestBox(const LiveSource& source)
{
    return source.type == LiveSourceType::guest || source.type == LiveSourceType::ipcam;
}

void LiveGuests::install()
{
    QPointer<LiveGuests> self(this);
    // The call keeps this callback for good; it does nothing once the studio is gone.
    screen_->hooks().installGuestBoxCallback = [self] {
        VideoCallService::instance().onGuestAttached = [self](const VcGuest& guest) {
            if (self)
                self->pushGuestBoxNow(guest);
        };
    };
    // The screen's opening steps ran before this part joined it.
    screen_->hooks().installGuestBoxCallback();
    connect(&VideoCallService::instance(), &VideoCallService::changed, this, &LiveGuests::notifyChanged);
    installSceneHooks();
    installTextLinks();
}

// Texts linked to a guest box say who the call has in it, and follow every change of the
// call's guests (a name learnt, a designation typed, another guest on the slot).
void LiveGuests::installTextLinks()
{
    // The text boxes must be attached before this part, as the screen's constructor does. If the
    // caller brings its own text steps there may be none, and no links are set up.
    LiveTextBoxes* texts = LiveTextBoxes::of(screen_);
    LiveTextLinkSync* links = texts ? texts->links() : nullptr;
    if (!links)
        return;
    if (!links->guestInBox)
        links->guestInBox = &LiveGuests::guestInBox;
    links->watchCalls(&VideoCallService::instance(), SIGNAL(changed()));
}

std::optional<LiveTextGuest> LiveGuests::guestInBox(const LiveScene& scene, int window)
{
    // The index may be stale and a box may be empty; both give no guest.
    if (window < 0 || window >= int(scene.windows.size()) || !scene.windows[size_t(window)])
        return std::nullopt;
    const LiveSource& source = *scene.windows[size_t(window)];
    const VcGuest* guest = isGuestBox(source) ? lgp::slotOf(source) : nullptr;
    if (!guest)
        return std::nullopt;
    return LiveTextGuest{guest->name, guest->designation};
}

void LiveGuests::installSceneHooks()
{
    // Most hooks are filled only when empty, so a caller's own step stands. They capture a guarded
    // pointer where they need this object, because the hooks belong to the studio and can be
    // called after this part is gone.
    QPointer<LiveGuests> self(this);
    StudioHooks& h = screen_->hooks();
    if (!h.pushGuestBoxSizes)
        h.pushGuestBoxSizes = [self] {
            if (self)
                self->pushGuestBoxSizes();
        };
    if (!h.normalizeGuestSources)
        h.normalizeGuestSources = [self](LiveScene& scene) { return self ? self->normalizeGuestSources(scene) : scene; };
    if (!h.desk.portraitPreviewShown)
        h.desk.portraitPreviewShown = [self](QWidget* preview) {
            if (self)
                self->watchPreview(preview);
        };
    // This hook is chained, not skipped when taken: the desk has many slots with different owners.
    // The strip's slot is answered here, and other names go to the earlier handler, or to nullptr
    // if there was none.
    auto previousSlot = h.desk.fillSlot;
    QPointer<LiveStudio> guard(screen_);
    h.desk.fillSlot = [previousSlot, guard](const QString& slot, QWidget* parent) -> QWidget* {
        if (guard && slot == QLatin1String("liveGuestStrip"))
            return new GuestStrip(*guard, parent);
        return previousSlot ? previousSlot(slot, parent) : nullptr;
    };
    ScenePanelHooks& scenes = h.scenes;
    if (!scenes.guests)
        scenes.guests = [] {
            std::vector<ScenePanelHooks::Guest> rows;
            for (const VcGuest& g : VideoCallService::instance().guests) {
                ScenePanelHooks::Guest row;
                // A slot without an invite is listed by its slot id, so its row still has
                // something to be looked up by.
                row.inviteId = g.inviteId.isEmpty() ? g.slot : g.inviteId;
                row.name = g.name;
                row.label = g.label;
                row.photoPath = g.photo;
                row.connected = g.isOn();
                row.stage = g.connectStage();
                rows.push_back(row);
            }
            return rows;
        };
    if (!scenes.openVideoCall)
        scenes.openVideoCall = [self](const QString&) {
            if (self)
                runLogged(self->openVideoCall(), "[LiveStudio] video call");
        };
    // Each guest card's designation: what texts linked to the guest's box show.
    if (!scenes.guestDesignationRow)
        scenes.guestDesignationRow = [](const QString& id, QWidget* parent) -> QWidget* {
            const VcGuest* g = VideoCallService::instance().findGuest(id);
            if (!g)
                return nullptr;
            return new LiveGuestDesignationRow(g->slot, g->designation, [](const QString& slot, const QString& words) {
                VideoCallService::instance().setDesignation(slot, words);
            }, parent);
        };
    if (!scenes.copyGuestBoxLink)
        scenes.copyGuestBoxLink = [self](const QString& id) {
            // The card may know the guest by another id, while copyGuestBoxLink() looks up by slot
            // id, hence the translation first.
            const VcGuest* g = VideoCallService::instance().findGuest(id);
            if (self && g)
                runLogged(self->copyGuestBoxLink(g->slot), "[LiveStudio] guest link");
        };
}

void LiveGuests::notifyChanged()
{
    // The strip, the cards and the photo panel show the call: they follow every change.
    emit screen_->studioChanged();
}

// ---- Guest boxes ----

void LiveGuests::pushGuestBoxSizes()
{
    LiveStudioState& s = screen_->state();
    // Forgetting the scene id here makes the first push after the preview returns count as a new
    // scene, even if the program scene is the same.
    if (!s.previewOn) {
        guestBoxSceneId_.reset();
        return;
    }
    const LiveScene* program = s.activeScene();
    if (!program)
        return;
    // Sizes noted for the previous program scene must not stand for this one, so they are dropped
    // once per change of scene, before the new sizes go out.
    if (guestBoxSceneId_ != program->id) {
        guestBoxSceneId_ = program->id;
        LiveGuestCalls::forgetGuestBoxes();
    }
    const std::vector<SceneRect> rects = program->effectiveRects(s.portrait());
    // The two lists can differ in length; the shorter one bounds the loop, so both can be indexed
    // by i.
    const std::size_t n = std::min(program->windows.size(), rects.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<LiveSource>& box = program->windows[i];
        if (!box || !isGuestBox(*box))
            continue;
        const VcGuest* slot = lgp::slotOf(*box);
        if (!slot)
            continue;
        // std::lround takes halves away from zero.
        const int w = int(std::lround(rects[i].w * s.outW()));
        const int h = int(std::lround(rects[i].h * s.outH()));
        LiveGuestCalls::pushGuestBox(slot->slot, w, h);
    }
}

// The guest is not needed: the boxes that show it are found by going through the program scene
// again.
void LiveGuests::pushGuestBoxNow(const VcGuest&)
{
    pushGuestBoxSizes();
}

// Works on two scenes at once: `scene` is changed in place but gets slot ids only, while the
// returned copy also gets the photo fields. Writing those to `scene` would put them in the book. A
// box whose slot is unknown keeps its path and is sent without a photo.
LiveScene LiveGuests::normalizeGuestSources(LiveScene& scene) const
{
    const LiveStudioState& s = screen_->state();
    const LiveScene* edited = s.editScene();
    // The framed index counts boxes of the edited scene. With box 2 framed in one scene while
    // another is on program, box 2 of the program must not be forced to show its photo.
    const bool isEdited = edited && edited->id == scene.id;
    const GuestPhotos* photos = GuestPhotos::of(screen_);
    const std::optional<int> framing = photos ? photos->framingWin() : std::nullopt;
    LiveScene engine = scene;
    for (std::size_t i = 0; i < scene.windows.size(); ++i) {
        std::optional<LiveSource>& box = scene.windows[i];
        if (!box || !isGuestBox(*box))
            continue;
        const VcGuest* slot = lgp::slotOf(*box);
        // A box made with an invite or peer id follows its slot from now on.
        if (slot && box->path != slot->slot)
            box->path = slot->slot;
        LiveSource& sent = *engine.windows[i];
        sent.path = box->path;
        sent.guestPhotoPath = slot && slot->photo && !slot->photo->isEmpty() ? slot->photo : std::nullopt;
        const bool framed = isEdited && framing && *framing == int(i);
        sent.guestPhotoAlways = (slot && slot->photoAlways) || framed;
    }
    return engine;
}

// ---- The video-call page ----

QCoro::Task<void> LiveGuests::openVideoCall()
{
    QPointer<LiveGuests> self(this);
    if (const auto& rule = screen_->hooks().applyMicStreamRule)
        rule();
    if (openCallPage) {
        auto showing = openCallPage(screen_);
        co_await showing;
    }
    // The studio may have closed while the page was up; from here on members are used again.
    if (!self)
        co_return;
    LiveStudioState& s = screen_->state();
    s.cameraOn = true;
    emit screen_->studioChanged();
    // The call may have switched the camera off: it comes back on, then follows the project.
    if (LiveStreamService::cameraOn != std::optional<bool>(true))
        runLogged(LiveStreamService::setCameraEnabled(true), "[LiveStudio] camera");
    const auto& uses = screen_->hooks().projectUsesCamera;
    s.cameraOn = !(uses && uses());
    if (const auto& sync = screen_->hooks().syncCameraNeed)
        sync();
}

// ---- Links ----

QCoro::Task<void> LiveGuests::copyGuestBoxLink(QString slot)
{
    QPointer<LiveGuests> self(this);
    const VcGuest* g = VideoCallService::instance().guestBySlot(slot);
    if (!g)
        co_return;
    if (!g->hasLink()) {
        auto creating = LiveGuestCalls::createLink(slot);
        const std::optional<QString> failure = co_await creating;
        if (!self)
            co_return;
        if (failure) {
            screen_->toast(*failure);
            co_return;
        }
        // The guest list may have changed during the wait, so the earlier pointer is not reused.
        // If the slot has gone, g is null and the last message is shown.
        g = VideoCallService::instance().guestBySlot(slot);
    }
    if (g && !g->link.isEmpty()) {
        QGuiApplication::clipboard()->setText(g->link);
        screen_->toast(tr("Link copied. Paste it wherever you want to send it."));
        co_return;
    }
    screen_->toast(tr("Could not make a link for this box. Try again."));
}

// ---- The guest strip ----

bool LiveGuests::stripShown() const
{
    return LiveGuestCalls::hasRoom() && !VideoCallService::instance().guests.empty();
}

// autoFolded_ is left alone, so the next resize does not undo the user's choice.
void LiveGuests::toggleStrip()
{
    folded_ = !folded_;
    emit screen_->studioChanged();
}

// autoFolded_ holds the last decision made from the height, folded_ what is shown. At 180 px the
// decision turns to fold and the strip folds. If the user opens it and the preview shrinks to 170,
// the decision is still fold, so it stays open. At 200 the decision turns to open, which it
// already is. Exactly 190 counts as open.
void LiveGuests::autoFoldGuestStrip(double height)
{
    if (!stripShown())
        return;
    const bool fold = height < kFoldBelowPx;
    // The user's own toggle stands until the decision changes.
    if (fold == autoFolded_)
        return;
    autoFolded_ = fold;
    if (fold == folded_)
        return;
    // The call comes from inside the preview's resize event. Changing the strip's height there
    // would start a new layout in the middle of the current one, so it waits for the event loop.
    QPointer<LiveGuests> self(this);
    QTimer::singleShot(0, this, [self, fold] {
        if (!self)
            return;
        self->folded_ = fold;
        emit self->screen_->studioChanged();
    });
}

void LiveGuests::watchPreview(QWidget* preview)
{
    // One preview is followed at a time. preview_ turns null by itself when its widget is
    // destroyed, so a rebuilt preview is taken as new; passing null stops the watching.
    if (preview_ == preview)
        return;
    if (preview_)
        preview_->removeEventFilter(this);
    preview_ = preview;
    if (preview)
        preview->installEventFilter(this);
}

bool LiveGuests::eventFilter(QObject* watched, QEvent* event)
{
    // Sizes given to a hidden preview say nothing about the room on screen and are ignored. The
    // event is only observed and still reaches the preview.
    if (watched == preview_ && event->type() == QEvent::Resize && preview_->isVisible())
        autoFoldGuestStrip(preview_->height());
    return QObject::eventFilter(watched, event);
}
