#pragma once
// The desk's key handler: an application event filter, so a focused button or scroll
// area cannot take a key first. It keeps `ctrlHeld` (a Ctrl release with the hand tool
// off also ends a hand drag); for key-down and key-repeat, while the desk is shown in
// the active window and no text field has the focus, it offers the key to the layout
// keys, then to the view keys (in the stage layout: Ctrl+0 fits, Ctrl+= and Ctrl+- zoom
// by 1.25, V and H pick the pointer or the hand tool; never with Alt or Meta), then a
// plain Escape clears the selection while there is one, then the studio's hotkeys.

#include <QObject>

class LiveStudioDesk;
class QKeyEvent;

class DeskKeys : public QObject {
    Q_OBJECT
public:
    static constexpr double kZoomStep = 1.25;

    explicit DeskKeys(LiveStudioDesk& desk);
    ~DeskKeys() override;

    // Whether the key was taken.
    bool onHotkey(QKeyEvent* event);
    bool viewKey(QKeyEvent* event);
    // A text field has the keyboard focus.
    static bool typingFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LiveStudioDesk& desk_;
};
