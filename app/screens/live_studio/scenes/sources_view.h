#pragma once
// The desk's Sources panel: a head with "Sources", the edited scene's name, "ON AIR" while
// that scene is on air, and the add button (in studio mode labelled by the dock tab and
// adding for it, hidden on the graphics and frame tabs; outside it "Add sources", which
// opens the layout maker, beside the view toggle), then the body for the mode and view:
// outside studio mode, in the list view, one scrolling panel of the scene's layout,
// graphics, audio, boxes and texts. Every build makes the edited scene the one whose
// sources are shown.

#include "app/screens/live_studio/scenes/keyed_panel.h"

#include <QString>

class SourcesView : public KeyedPanel {
    Q_OBJECT
public:
    SourcesView(LiveStudio& screen, QWidget* parent = nullptr);

    // The add button's label for the mode and dock tab; empty when it is hidden.
    static QString addLabel(bool studioMode, const QString& dockTab);
    void add();

protected:
    QString key() const override;
    void build(QWidget* content, QVBoxLayout* column) override;
    void beforeRefresh() override;

private:
    QWidget* sectionList(QWidget* parent);
};
