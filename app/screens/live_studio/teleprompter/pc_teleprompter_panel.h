#pragma once
// The desk's floating "Teleprompter" panel: a drag bar with a "Close panel" button, the
// PC teleprompter page in its body and a resize corner. It stays inside the desk while it
// is moved, resized or the desk shrinks. Closing it deletes the page, which closes its
// output; a leave of the studio that the studio held is passed on to the page.

#include <QFrame>
#include <QPointer>

class LiveStudio;
class TeleprompterPcScreen;

class PcTeleprompterPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 360;
    static constexpr int kMinHeight = 280;

    // Opens the panel over the studio's desk, or raises the one that is open.
    static PcTeleprompterPanel* open(LiveStudio* screen);
    static PcTeleprompterPanel* of(const LiveStudio* screen);

    TeleprompterPcScreen* page() const;
    void closePanel();
    // Moves and sizes the panel within the desk.
    void place(QRect wanted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PcTeleprompterPanel(LiveStudio* screen, QWidget* desk);
    QWidget* buildBar();
    QWidget* buildCorner();

    QPointer<LiveStudio> screen_;
    // Held as its base so includers need not see the page's class.
    QPointer<QWidget> page_;
    QWidget* bar_ = nullptr;
    QWidget* corner_ = nullptr;
    QPoint pressAt_;
    QRect pressGeometry_;
    int leaveGuard_ = 0;
};
