#pragma once
// The desk's Sources panel: a head with "Sources", the edited scene's name, "ON AIR" while
// that scene is on air, and the add button (in studio mode labelled by the dock tab and
// adding for it, hidden on the graphics and frame tabs; outside it "Add sources", which
// opens the layout maker, beside the view toggle), then the body for the mode and view.
// Every build makes the edited scene the one whose sources are shown.

#include <QPointer>
#include <QString>
#include <QWidget>

class LiveStreamScreen;
class QVBoxLayout;

class SourcesView : public QWidget {
    Q_OBJECT
public:
    SourcesView(LiveStreamScreen& screen, QWidget* parent = nullptr);

    void refresh();
    // The add button's label for the mode and dock tab; empty when it is hidden.
    static QString addLabel(bool studioMode, const QString& dockTab);
    void add();

private:
    QString key() const;
    void rebuild();

    LiveStreamScreen& screen_;
    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    QString key_;
};
