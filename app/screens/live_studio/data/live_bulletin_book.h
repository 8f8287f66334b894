#pragma once
// The bulletins of the open live project, owned beside the studio screen: read from the
// scene book's "bulletins" member at every load and written back at every save. The
// bulletin panel changes them in place and then saves the book.

#include "app/models/live/bulletins.h"

#include <QObject>
#include <QPointer>

class LiveStudio;

class LiveBulletinBook : public QObject {
    Q_OBJECT
public:
    // Creates the owner as a child of the screen and hooks it into the scene book.
    // Attach before the project loads, right after the screen is made.
    static LiveBulletinBook* attach(LiveStudio* screen);
    static LiveBulletinBook* of(const LiveStudio* screen);

    Bulletins& bulletins() { return bulletins_; }
    // The studio's scene-book save, run after every change of bulletins or stories.
    void save();

signals:
    // A load replaced the bulletins.
    void replaced();

private:
    explicit LiveBulletinBook(LiveStudio* screen);

    QPointer<LiveStudio> screen_;
    Bulletins bulletins_;
};
