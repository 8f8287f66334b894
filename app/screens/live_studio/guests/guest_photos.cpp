#include "app/screens/live_studio/guests/guest_photos.h"

#include "app/models/live/live_scene.h"
#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/guests/guest_card_button.h"
#include "app/screens/live_studio/guests/guest_glyphs.h"
#include "app/screens/live_studio/guests/guest_photo_panel.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_backgrounds.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/video_call_service.h"
#include "app/utils/logged_task.h"

#include <qcoro/qcorotask.h>

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWidgetAction>

namespace {
namespace guest_photo_parts {

// One entry of the photo menu: an 18 px drawing and a 13 pt text, the whole row a target.
class PhotoMenuRow : public QWidget {
public:
    PhotoMenuRow(GuestGlyphs::Kind kind, const QColor& iconColor, const QString& text, QWidgetAction* action,
                 QWidget* parent)
        : QWidget(parent), action_(action)
    {
        setObjectName(QStringLiteral("guestPhotoMenuRow"));
        setAttribute(Qt::WA_Hover);
        // A plain QWidget subclass ignores a style sheet background without this, and the hover
        // colour would not appear.
        setAttribute(Qt::WA_StyledBackground);
        setMinimumHeight(34);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 16, 6);
        row->setSpacing(10);
        auto* icon = new QLabel(this);
        icon->setPixmap(GuestGlyphs::icon(kind, 18, iconColor).pixmap(18, 18));
        icon->setFixedSize(18, 18);
        row->addWidget(icon);
        auto* label = new QLabel(this);
        // Set before the text, so the label never tries to read it as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        QFont font = label->font();
        font.setPointSizeF(13);
        label->setFont(font);
        row->addWidget(label, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Releasing outside the row does nothing, so a press can be called off by dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            action_->trigger();
    }
    // The selector names the row, so the tint isn't also applied to the icon and the label inside
    // it.
    void enterEvent(QEnterEvent*) override { setStyleSheet(QStringLiteral("#guestPhotoMenuRow{background:rgba(127,127,127,40);}")); }
    void leaveEvent(QEvent*) override { setStyleSheet({}); }

private:
    QWidgetAction* action_;
};

} // namespace guest_photo_parts
} // namespace

namespace gpp = guest_photo_parts;

GuestPhotos::GuestPhotos(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    // The lookup in of() goes by this exact name; the two strings must change together.
    setObjectName(QStringLiteral("liveGuestPhotos"));
}

GuestPhotos* GuestPhotos::attach(LiveStudio* screen)
{
    return screen_part::attach<GuestPhotos>(screen);
}

GuestPhotos* GuestPhotos::of(const LiveStudio* screen)
{
    return screen_part::find<GuestPhotos>(screen, QStringLiteral("liveGuestPhotos"));
}

// Fills the studio's hooks so that other parts reach guest photos without knowing this class. Each
// hook holds a weak pointer and gives an empty key, an empty list, -1 or nothing at all once this
// object is gone.
void GuestPhotos::install()
{
    QPointer<GuestPhotos> self(this);
    StudioHooks& h = screen_->hooks();
    h.guestPhotoKey = [self](int window, const LiveSource& source) {
        return self ? GuestPhotoPanel::key(*self->screen_, window, source) : QString();
    };
    // The panel object is a temporary; the widgets it builds outlive it because they belong to the
    // given parent.
    h.guestPhotoSections = [self](int window, const LiveSource& source, QWidget* parent) {
        std::vector<QWidget*> sections;
        if (self)
            for (QWidget* section : GuestPhotoPanel(*self->screen_, parent).sections(window, source))
                sections.push_back(section);
        return sections;
    };
    // The desk's builds follow every change of selection, panel and scene.
    if (!h.desk.reconcilePhotoFraming)
        h.desk.reconcilePhotoFraming = [self] {
            if (self)
                self->reconcilePhotoFraming();
        };
    // A handler that is already set stays in place, so installing doesn't replace it.
    if (!h.scenes.guestPhotoAction)
        h.scenes.guestPhotoAction = [self](const QString& id, const QString& action) {
            // The hook is given an id as a box stores it, while the methods here work by slot, so
            // it is resolved first. An unknown id is dropped.
            const VcGuest* g = VideoCallService::instance().findGuest(id);
            if (self && g)
                runLogged(self->onGuestPhotoAction(g->slot, action), "[LiveStudio] guest photo");
        };
    // A plain int can't say "none", so a missing guest or a guest without a box becomes -1.
    if (!h.scenes.guestWindowIndex)
        h.scenes.guestWindowIndex = [self](const QString& id) {
            const VcGuest* g = VideoCallService::instance().findGuest(id);
            return self && g ? self->guestWindowIndex(g->slot).value_or(-1) : -1;
        };
}

// ---- Photos ----

QCoro::Task<void> GuestPhotos::pickGuestPhoto(QString slot)
{
    // The screen may close while the picker or the copy is pending. The slot is taken by value for
    // the same reason: the coroutine needs its own copy across the waits.
    QPointer<GuestPhotos> self(this);
    BoxBackgrounds* backgrounds = BoxBackgrounds::of(screen_);
    if (!backgrounds || !backgrounds->pickImage)
        co_return;
    auto picking = backgrounds->pickImage(screen_);
    const std::optional<QString> picked = co_await picking;
    // A cancelled picker or an empty path ends here and leaves the present photo alone. The weak
    // pointer is tested first, before anything touches a member.
    if (!self || !picked || picked->isEmpty())
        co_return;
    auto copying = BoxBackgrounds::stableBackground(*picked);
    const QString path = co_await copying;
    // Tested again, since the second wait gives the object another chance to disappear.
    if (!self)
        co_return;
    VideoCallService::instance().setGuestPhoto(slot, path);
    pushAfterPhotoChange();
}

QCoro::Task<void> GuestPhotos::onGuestPhotoAction(QString slot, QString action)
{
    // Runs one menu word; a word that matches none of the branches does nothing.
    QPointer<GuestPhotos> self(this);
    VideoCallService& call = VideoCallService::instance();
    if (action == QLatin1String("pick")) {
        auto picking = pickGuestPhoto(slot);
        co_await picking;
    } else if (action == QLatin1String("adjust")) {
        startAdjust(slot);
    } else if (action == QLatin1String("always")) {
        const VcGuest* g = call.guestBySlot(slot);
        // Flips the setting as it is now, not as it was when the menu opened. A guest that can't
        // be found counts as off, so true is passed.
        call.setGuestPhotoAlways(slot, !(g && g->photoAlways));
        if (self)
            pushAfterPhotoChange();
    } else if (action == QLatin1String("remove")) {
        // The framing ends first, so the program stops forcing a photo that is about to go.
        endPhotoFraming();
        emit screen_->studioChanged();
        call.setGuestPhoto(slot, std::nullopt);
        if (self)
            pushAfterPhotoChange();
    }
}

// Selects the guest's box, opens the source inspector and starts framing. Nothing happens if the
// guest has no box in the edited scene.
void GuestPhotos::startAdjust(const QString& slot)
{
    const std::optional<int> win = guestWindowIndex(slot);
    if (!win)
        return;
    LiveStudioState& s = screen_->state();
    // Selection and inspector must match the framed window before the signal goes out, because
    // reconcilePhotoFraming ends the framing as soon as either differs.
    s.selWindow = *win;
    s.inspector = StudioInspector::source;
    s.portraitScenesTab = false;
    s.canvas.bgTarget = true;
    framingWin_ = *win;
    emit screen_->studioChanged();
    // Off air the box is only selected and framed in the studio; the stream hears nothing.
    if (!s.editingProgram())
        return;
    // The last argument is true whatever the guest's own setting, so the photo is on while it is
    // lined up.
    if (const LiveSource* source = BoxSources::editedBox(s, *win))
        runLogged(LiveStreamService::updateWindowBg(*win, source->bgOffX, source->bgOffY, source->bgScale, std::nullopt, true),
                  "[LiveStudio] guest photo framing");
}

// Finds the first guest box of the edited scene that belongs to the slot. With window 0 empty and
// the guest in windows 1 and 2, the result is 1.
std::optional<int> GuestPhotos::guestWindowIndex(const QString& slot) const
{
    const VcGuest* g = VideoCallService::instance().guestBySlot(slot);
    const LiveScene* scene = screen_->state().editScene();
    if (!g || !scene)
        return std::nullopt;
    for (std::size_t i = 0; i < scene->windows.size(); ++i) {
        const std::optional<LiveSource>& box = scene->windows[i];
        if (!box || box->type != LiveSourceType::guest || !box->path)
            continue;
        // A box may name its guest by slot or by invite id. The empty check keeps a guest without
        // an invite id from matching a box with an empty path.
        if (*box->path == g->slot || (!g->inviteId.isEmpty() && *box->path == g->inviteId))
            return int(i);
    }
    return std::nullopt;
}

// Signals the studio at once and starts the push without waiting for it, so a return from here
// doesn't mean the stream has the new photo.
void GuestPhotos::pushAfterPhotoChange()
{
    emit screen_->studioChanged();
    runLogged(screen_->pushActiveScene(), "[LiveStudio] guest photo push");
}

// ---- Framing ----

void GuestPhotos::setFraming(int win, bool on)
{
    LiveStudioState& s = screen_->state();
    // Starting on another window simply replaces the framed one. Switching off here sends nothing
    // to the stream, unlike endPhotoFraming, so the caller does that itself.
    framingWin_ = on ? std::optional<int>(win) : std::nullopt;
    if (on) {
        s.selWindow = win;
        s.canvas.bgTarget = true;
    }
    emit screen_->studioChanged();
}

// Leaves framing and puts the always flag on the stream back to the guest's own setting. Calling
// it when nothing is framed has no effect, so callers needn't check first.
void GuestPhotos::endPhotoFraming()
{
    if (!framingWin_)
        return;
    // Cleared before anything else, so a repeated call finds nothing left to end.
    const int win = *std::exchange(framingWin_, std::nullopt);
    LiveStudioState& s = screen_->state();
    // The box may have been emptied or the scene changed meanwhile; then neutral values go out
    // below: no offset, scale 1 and always off.
    const LiveSource* source = BoxSources::editedBox(s, win);
    const VcGuest* slot = source && source->type == LiveSourceType::guest && source->path
                              ? VideoCallService::instance().findGuest(*source->path)
                              : nullptr;
    // Framing has already ended in the studio by now; only the message to the stream depends on
    // the stage being live.
    if (!s.stageLive())
        return;
    runLogged(LiveStreamService::updateWindowBg(win, source ? source->bgOffX : 0, source ? source->bgOffY : 0,
                                                source ? source->bgScale : 1, std::nullopt, slot && slot->photoAlways),
              "[LiveStudio] guest photo framing");
}

// Ends framing once the user has moved on: with window 2 framed, selecting window 1 or leaving the
// source inspector is enough.
void GuestPhotos::reconcilePhotoFraming()
{
    const LiveStudioState& s = screen_->state();
    if (framingWin_ && (s.inspector != StudioInspector::source || s.selWindow != framingWin_))
        endPhotoFraming();
}

// Sends the box's current offsets and scale to the stream. Callers have to store new values in the
// box before calling, as they are read from there and not passed in.
void GuestPhotos::applyLive(int win, bool programWhenBuilt, std::optional<int> fit, std::optional<bool> always)
{
    // The caller's flag from build time decides, so controls built for a scene off air stay silent
    // here.
    if (!programWhenBuilt)
        return;
    const LiveSource* source = BoxSources::editedBox(screen_->state(), win);
    if (!source)
        return;
    runLogged(LiveStreamService::updateWindowBg(win, source->bgOffX, source->bgOffY, source->bgScale, fit, always),
              "[LiveStudio] guest photo framing");
}

// ---- The card's photo button ----

QToolButton* GuestPhotos::guestPhotoBtn(const VcGuest& guest, QWidget* parent)
{
    const bool hasPhoto = guest.photo && !guest.photo->isEmpty();
    // The always setting counts only with a photo to show; without one the button stays white and
    // offers to add one.
    const bool always = hasPhoto && guest.photoAlways;
    const QColor color = always ? QColor::fromRgba(DeskKit::colors(parent).accent) : QColor(Qt::white);
    const QString tip = always ? tr("Photo is always on") : hasPhoto ? tr("Guest photo") : tr("Add a photo for this box");
    QPointer<GuestPhotos> self(this);
    const QString slot = guest.slot;
    // The action is left empty because the menu needs the finished button for its place and
    // parent; the click is connected below instead.
    auto* button = new GuestCardButton(hasPhoto ? GuestGlyphs::Kind::photo : GuestGlyphs::Kind::addPhoto, color, tip, {},
                                       parent);
    button->setObjectName(QStringLiteral("guestPhotoBtn"));
    QPointer<GuestCardButton> at(button);
    QObject::connect(button, &QToolButton::clicked, button, [self, slot, at] {
        if (!self || !at)
            return;
        QMenu* menu = self->photoMenu(slot, at);
        // Every click builds a new menu, so each one has to delete itself on closing or they would
        // pile up under the button.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Opens at the button's lower left corner and returns at once, without blocking the event
        // loop.
        menu->popup(at->mapToGlobal(QPoint(0, at->height())));
    });
    return button;
}

// Builds the menu from the guest's present state, so the entries fit the photo as it is on
// opening. The caller shows it and sees to its deletion.
QMenu* GuestPhotos::photoMenu(const QString& slot, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("guestPhotoMenu"));
    const VcGuest* g = VideoCallService::instance().guestBySlot(slot);
    const bool hasPhoto = g && g->photo && !g->photo->isEmpty();
    const ZqColors& c = DeskKit::colors(parent);
    const QColor text = QColor::fromRgba(c.text);
    // Its own colours: a menu opened from a dark card must not take the card's look.
    menu->setStyleSheet(QStringLiteral("QMenu{background:%1;border:1px solid %2;border-radius:8px;padding:4px 0;}"
                                       "QLabel{color:%3;background:transparent;}")
                            .arg(DeskKit::css(c.panel), DeskKit::css(c.border), DeskKit::css(c.text)));
    QPointer<GuestPhotos> self(this);
    // This helper may capture by reference since it runs only inside this method; the handler it
    // connects runs later and so takes copies.
    auto entry = [&](const char* word, GuestGlyphs::Kind kind, const QColor& iconColor, const QString& label) {
        auto* action = new QWidgetAction(menu);
        action->setObjectName(QString::fromLatin1(word));
        action->setText(label);
        // The action takes ownership of the row, and the row calls back into the action when it is
        // clicked.
        action->setDefaultWidget(new gpp::PhotoMenuRow(kind, iconColor, label, action, menu));
        const QString what = QString::fromLatin1(word);
        // The menu closes before the action runs.
        QObject::connect(action, &QAction::triggered, menu, [self, slot, what, menu] {
            // Closing a menu set to delete on close only schedules the deletion, so this handler
            // and its captures last until it returns.
            menu->close();
            if (self)
                runLogged(self->onGuestPhotoAction(slot, what), "[LiveStudio] guest photo");
        });
        menu->addAction(action);
    };
    entry("pick", GuestGlyphs::Kind::addPhoto, text, hasPhoto ? tr("Change photo") : tr("Add photo"));
    // Adjusting needs a box to show the photo in, so the entry is left out when the edited scene
    // has none for this guest.
    if (hasPhoto && guestWindowIndex(slot))
        entry("adjust", GuestGlyphs::Kind::photo, text, tr("Fit photo to the box"));
    if (hasPhoto) {
        // The guest can't be null here, as hasPhoto is true only when it was found.
        const bool always = g->photoAlways;
        entry("always", always ? GuestGlyphs::Kind::check : GuestGlyphs::Kind::checkEmpty,
              always ? QColor::fromRgba(c.accent) : text, tr("Always show photo"));
        entry("remove", GuestGlyphs::Kind::trash, text, tr("Remove photo"));
    }
    return menu;
}
