/*
 * Gives a studio screen a single owner for its bulletins, a direct child found again by its object
 * name. Attaching registers a load hook that decodes the scene book's value and a save hook that
 * hands back the current bulletins; a second attach returns the first owner.
 */
#include "app/screens/live_studio/data/live_bulletin_book.h"

#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"

LiveBulletinBook::LiveBulletinBook(LiveStudio* screen)
    : QObject(screen)
    , screen_(screen)
{
    setObjectName(QStringLiteral("liveBulletinBook"));
}

LiveBulletinBook* LiveBulletinBook::attach(LiveStudio* screen)
{
    if (!screen)
        return nullptr;
    if (LiveBulletinBook* existing = of(screen))
        return existing;
    auto* book = new LiveBulletinBook(screen);
    // The hooks sit in the screen's table and could be called after this object is gone; the
    // guarded pointer then makes load do nothing and save give a default Json.
    QPointer<LiveBulletinBook> self(book);
    SceneBookMember& member = screen->hooks().bookOwners.bulletins;
    member.load = [self](const Json& value) {
        if (!self)
            return;
        self->bulletins_ = Bulletins::decode(value);
        emit self->replaced();
    };
    member.save = [self]() -> Json { return self ? self->bulletins_.toJson() : Json(); };
    // A book read before the owner came keeps its bulletins as they were stored.
    if (!screen->state().projectId.isEmpty())
        book->bulletins_ = Bulletins::decode(screen->state().book.bulletins);
    return book;
}

LiveBulletinBook* LiveBulletinBook::of(const LiveStudio* screen)
{
    return screen ? screen->findChild<LiveBulletinBook*>(QStringLiteral("liveBulletinBook"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void LiveBulletinBook::save()
{
    if (screen_)
        screen_->saveScenes();
}
