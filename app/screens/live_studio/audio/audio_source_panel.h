#pragma once
// The properties tab's audio panel: the one channel picked in the mixer (the desk's open
// audio key: "mic", "mic2:<slot>", "file:<slot>", "own:<id>", "win:<i>") with its on-air
// and monitor switches, its gain or volume, and its input. A key that resolves to
// nothing (an empty slot, a missing audio, a box without a source, a number that is not
// an integer or out of range) shows the empty state.

#include "app/services/live/live_device.h"

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class LiveAudioDesk;
class LiveStudio;
class QMenu;
class QVBoxLayout;

class AudioSourcePanel : public QWidget {
    Q_OBJECT
public:
    AudioSourcePanel(LiveStudio& screen, QWidget* parent = nullptr);

    // What the key resolves to: the kind ("mic", "mic2", "file", "own", "win" or empty
    // for the empty state) and its slot or box number.
    struct Resolved {
        QString kind;
        int number = -1;
        QString sceneId{}; // the owning scene of an "own" audio
        QString audioId{};
    };
    Resolved resolve() const;
    void rebuild();

    // "Remove" in the device menu: no engine device takes this id.
    static constexpr int kRemoveDevice = -9;
    // The extra microphone's device menu for slot 0..2.
    static QMenu* deviceMenu(LiveAudioDesk& desk, int slot, QWidget* parent);
    // Opens that menu under `under` and asks the engine for the list again; the menu is
    // filled anew when the answer comes while it is still open, so the first menu of a
    // studio lists the microphones as well.
    static void openDeviceMenu(LiveAudioDesk& desk, int slot, QWidget* under);
    // The "Microphone input" sheet; a choice sets the main microphone's device.
    static QCoro::Task<void> pickMic(QPointer<LiveStudio> screen);
    // Whether the sheet marks entry `id`: the chosen one, or "Automatic" (-1) when no
    // entry has the chosen id.
    static bool micMarked(const std::vector<LiveDevice>& mics, int chosen, int id);

private:
    static void fillDeviceMenu(QMenu* menu, LiveAudioDesk& desk, int slot);
    static QCoro::Task<void> refillWhenListed(QPointer<LiveAudioDesk> desk, int slot, QPointer<QMenu> menu);
    void refresh();
    QString makeUp() const;
    void buildEmpty(QVBoxLayout* col);
    void buildMic(QVBoxLayout* col);
    void buildExtraMic(QVBoxLayout* col, int slot);
    void buildPresetFile(QVBoxLayout* col, int slot);
    void buildOwn(QVBoxLayout* col, const Resolved& r);
    void buildBox(QVBoxLayout* col, int box);
    LiveAudioDesk* audio() const;

    QPointer<LiveStudio> screen_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QString shownMakeUp_;
};
