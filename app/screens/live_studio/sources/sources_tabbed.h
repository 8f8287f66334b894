#pragma once
// The body of the desk's Sources panel outside studio mode in its tabbed look: Audio,
// Graphics, Layout, "Boxes (n)" and, when the scene has texts, Text, each in its own
// panel (so each tab keeps its own scroll); and the two buttons of the panel's head that
// choose between this look and the plain list, kept with the studio preferences.

#include <QString>
#include <QWidget>

class LiveScene;
class LiveStudio;

class SourcesTabbed : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripH = 38;
    static constexpr int kTabIconPx = 15;

    SourcesTabbed(LiveStudio& screen, int sceneIndex, const LiveScene& scene, int boxCount, bool onAir,
                  QWidget* parent = nullptr);

    // The tab shown: the desk's choice when this scene has it, else the first.
    QString shownTab() const { return shown_; }

    // The "Tabs" and "List" buttons.
    static QWidget* viewToggle(LiveStudio& screen, QWidget* parent);

private:
    QString shown_;
};
