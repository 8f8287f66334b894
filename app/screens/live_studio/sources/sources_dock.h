#pragma once
// The studio-mode body of the desk's Sources panel for one scene: a 104 px rail of seven
// tabs (Layers, Graphics, Stickers, Media, Text, Audio, Frame) and, beside it, what the
// current tab lists. Items are edited only on the scene being edited on the desk; the
// dock asks the canvas to select, delete and reorder, it keeps nothing of its own beyond
// the desk state's dock fields.
//
// The dock follows the selection: before each build of the desk it notes the tab and
// row of what is selected, switches to that tab after the frame (the Layers tab stays,
// it lists everything) and scrolls the row into view once a list holds it.

#include "app/screens/live_studio/sources/sources_dock_rows.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class LiveScene;
class LiveStudio;
class QAbstractScrollArea;
class QVBoxLayout;

class SourcesDock : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRailW = 104;
    // The tab keys in rail order.
    static const QStringList& tabs();

    // `tabBody` gives the body of the graphics and stickers tabs (their owners build them).
    SourcesDock(LiveStudio& screen, const LiveScene& scene,
                std::function<QWidget*(const QString& tab, QWidget* parent)> tabBody, QWidget* parent = nullptr);

    bool editable() const { return editable_; }
    QString tab() const { return tab_; }

    // Fills the Sources panel's body (this dock in studio mode, the tabbed view outside
    // it), its view toggle and add button, and follows the selection before every build.
    static void install(LiveStudio& screen);

    // Before a build of the dock for the edited scene: a new scene starts on the graphics
    // tab, then the selection is followed.
    static void prepare(LiveStudio& screen);
    static void followSelection(LiveStudio& screen, const LiveScene& scene);
    // Brings the pending row into view once `keys` (a list's rows, in order) hold it;
    // the layers list calls it with its own keys.
    static void scrollToSel(LiveStudio& screen, const QStringList& keys, QAbstractScrollArea* list);
    // What the panel's add button does for a dock tab.
    static void addForTab(LiveStudio& screen, const QString& tab);

    // ---- What the rows do (public for the desk's keys and tests) ----
    void pick(const SourcesDockRow& row, Qt::KeyboardModifiers keys);
    void remove(const SourcesDockRow& row);
    void move(const std::vector<SourcesDockRow>& rows, int from, int to);

private:
    QWidget* rail();
    QWidget* body(const LiveScene& scene, const std::function<QWidget*(const QString&, QWidget*)>& tabBody);
    QWidget* audioList(const LiveScene& scene);
    QWidget* rowList(const LiveScene& scene, bool media);
    QWidget* note(const QString& text);

    LiveStudio& screen_;
    QString sceneId_;
    QString tab_;
    bool editable_ = false;
};
