#pragma once
// The studio's teleprompter switch and its floating panel: while the switch is on and the
// script setting is not blank, the panel floats over the desk with the script and follows
// the studio going on and off air; its close button turns the switch off. Lives as a
// child of the studio screen.

#include <QObject>
#include <QPointer>

#include <functional>

class LiveStudio;
class QTimer;
class TeleprompterOverlay;

class StudioTeleprompter : public QObject {
    Q_OBJECT
public:
    static StudioTeleprompter* attach(LiveStudio* screen);
    static StudioTeleprompter* of(const LiveStudio* screen);

    bool on() const { return on_; }
    void setOn(bool on);
    void toggle() { setOn(!on_); }
    // Opens the studio's script editor (the panel's "Edit"); it starts as the script sheet
    // (editInSheet); none: the button does nothing.
    std::function<void()> editScript;
    // The script sheet over the studio with the stored script: Save or Clear stores its
    // answer as the script and redraws the panel; Cancel keeps the script as it was.
    void editInSheet();

    // The panel while it is shown.
    TeleprompterOverlay* overlay() const;
    // Reads the script again and shows, updates or hides the panel.
    void refresh();

private:
    explicit StudioTeleprompter(LiveStudio* screen);
    void show(const QString& script);
    void hide();
    void followAir();

    QPointer<LiveStudio> screen_;
    QPointer<QObject> overlay_;
    QTimer* airWatch_ = nullptr;
    bool on_ = false;
    int generation_ = 0;
};
