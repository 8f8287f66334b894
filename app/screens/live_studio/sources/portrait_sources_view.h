#pragma once
// The sources view of the portrait layout, in place of its lower half: for the scene whose
// sources are open, a head bar (back to the scenes, "Sources", the scene's name), a map of
// the scene on which a box opens the box source menu and a text box chooses its lines, a
// hint, and the Text row with one number chip per text box and the line fields of the
// text box being edited. The view writes nothing itself.

#include "app/screens/live_studio/scenes/keyed_panel.h"

#include <QString>

#include <optional>

class LiveScene;
class LiveSource;
class LiveStudio;
class SourceMapCell;

class PortraitSourcesView : public KeyedPanel {
    Q_OBJECT
public:
    explicit PortraitSourcesView(LiveStudio& screen, QWidget* parent = nullptr);

    // "Empty", the source's label, or for a guest box the guest's name (its slot's label
    // without a name, "Guest" when no guest has that box).
    static QString srcShort(const std::optional<LiveSource>& source);

    // Puts this view in the portrait layout's "sourcesView" slot and answers the desk's
    // question whether it is open.
    static void install(LiveStudio& screen);

protected:
    QString key() const override;
    void build(QWidget* content, QVBoxLayout* column) override;

private:
    QWidget* headBar(const LiveScene& scene, QWidget* parent);
    QWidget* sceneMap(int sceneIndex, const LiveScene& scene, bool onAir, QWidget* parent);
    QWidget* textRows(const LiveScene& scene, QWidget* parent);
    SourceMapCell* boxCell(int sceneIndex, int box, bool onAir, QWidget* parent);
};
