#pragma once
// The "Page" section of the source panel for a web page box: the address and its
// "Change", "Reload", the service player or the full page, the page size and the
// "Interact" switch. "Reload" and "Interact" reach the program engine's page of the same
// box index, so they are offered only while the edited scene is the program scene.
//
// Steps that wait (the address and size dialogs, the size sheet) keep the scene id and
// box index they started with and change nothing when that box is gone afterwards.

#include <qcoro/qcorofwd.h>

#include <QString>

class LiveSource;
class LiveStudio;
class QWidget;

class WebPageSection {
public:
    WebPageSection(LiveStudio& screen, QWidget* parent) : screen_(screen), parent_(parent) {}

    QWidget* section(int win, const LiveSource& source) const;

    // ---- What the section's controls do to box `win` of the scene `sceneId` ----
    static QCoro::Task<void> changeUrl(LiveStudio& screen, QString sceneId, int win);
    static QCoro::Task<void> chooseSize(LiveStudio& screen, QString sceneId, int win, QString key);
    static void setRaw(LiveStudio& screen, const QString& sceneId, int win, bool raw);
    // Saves the scene book and pushes the active scene.
    static void apply(LiveStudio& screen);

private:
    QWidget* sizeTile(int win, const LiveSource& source, QWidget* parent) const;

    LiveStudio& screen_;
    QWidget* parent_;
};
