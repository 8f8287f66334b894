#pragma once
// One guest's card on the portrait layout's guest strip: the guest's picture (an engine
// texture) while it is on, else its photo or an icon for how it stands, the connecting
// badge, the photo button at the top left, mute, reconnect and link buttons at the top
// right and a name pill at the bottom. A tap anywhere else opens the video call. Names
// come from outside: plain text, cut with an ellipsis.

#include "app/services/vc_guest.h"

#include <QImage>
#include <QWidget>

class LiveStudio;

class GuestCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 78;

    GuestCard(LiveStudio& screen, const VcGuest& guest, double width, QWidget* parent);

    // What the card shows for a slot.
    static bool showsVideo(const VcGuest& guest);
    static bool showsPhoto(const VcGuest& guest);
    static bool showsBadge(const VcGuest& guest);
    static bool offersReconnect(const VcGuest& guest);
    static QString shownName(const VcGuest& guest);

    const QString& slot() const { return guest_.slot; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildCentre();
    void buildButtons();
    void buildNamePill();
    void place();

    LiveStudio& screen_;
    VcGuest guest_;
    QImage photo_;
    QWidget* centre_ = nullptr;
    QWidget* badge_ = nullptr;
    QWidget* photoBtn_ = nullptr;
    QWidget* buttons_ = nullptr;
    QWidget* pill_ = nullptr;
};
