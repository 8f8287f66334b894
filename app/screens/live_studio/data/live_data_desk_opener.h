#pragma once
// How the studio opens its phone-facing pages: the data desk (from a text's "Open
// Characters") and the server room. Each opening plugs the characters server into the
// studio's variables and election board first, then pushes the page over the studio, which
// rebuilds once the page is closed. Lives as a child of the studio screen, beside the
// bulletins' owner and the variable feed it attaches.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>

class CharactersServer;
class LiveDataDeskScreen;
class LiveServerRoomScreen;
class LiveStudio;

class LiveDataDeskOpener : public QObject {
    Q_OBJECT
public:
    // Attaches the bulletins' owner and the variable feed when missing, and offers the
    // desk to the texts' "Open Characters". Attach before the project loads.
    static LiveDataDeskOpener* attach(LiveStudio* screen);
    static LiveDataDeskOpener* of(const LiveStudio* screen);

    // The server phones talk to; the application's one by default.
    void setServer(CharactersServer* server);
    CharactersServer* server() const;

    // The studio closes: the server's six hooks are cleared, so a phone's request after
    // the close finds no studio, and the server stops without being waited for.
    void releaseServer();

    QCoro::Task<void> openDataDesk(int tab = 0);
    QCoro::Task<void> openServerRoom();

    // The page shown now, while it is open.
    LiveDataDeskScreen* dataDesk() const;

signals:
    // A page was pushed (the desk or the server room).
    void pageOpened(QWidget* page);

private:
    explicit LiveDataDeskOpener(LiveStudio* screen);
    LiveDataDeskScreen* makeDesk(int tab);
    LiveServerRoomScreen* makeServerRoom();
    QCoro::Task<void> wire();
    void rebuildStudio();

    QPointer<LiveStudio> screen_;
    // Held as their bases so includers need not see the two classes.
    QPointer<QObject> server_;
    QPointer<QWidget> desk_;
};
