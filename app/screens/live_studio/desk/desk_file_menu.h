#pragma once
// The desk's "File" menu: "New scene", "Save as template" (with an edited scene), a
// divider, the scene and project package entries, "Script over the desk", a divider, "Undo" (Ctrl+Z) and "Redo" (Ctrl+Y), enabled only while the edited scene has
// a draft and its stack is not empty. The keys themselves come through the desk's key
// handler; the menu only shows them, so a key never undoes twice.

#include <QMenu>

class LiveStudioDesk;
class QAction;

class DeskFileMenu : public QMenu {
    Q_OBJECT
public:
    explicit DeskFileMenu(LiveStudioDesk& desk, QWidget* parent = nullptr);

    // Sets each entry's enablement from the desk's state now (also before every showing).
    void refresh();

    QAction* newScene() const { return newScene_; }
    QAction* saveAsTemplate() const { return saveAsTemplate_; }
    QAction* exportScene() const { return exportScene_; }
    QAction* importScene() const { return importScene_; }
    QAction* exportProject() const { return exportProject_; }
    QAction* importProject() const { return importProject_; }
    // Lays the teleprompter script over the desk (when one is set) or takes it away.
    QAction* scriptOver() const { return scriptOver_; }
    QAction* undo() const { return undo_; }
    QAction* redo() const { return redo_; }

private:
    LiveStudioDesk& desk_;
    QAction* newScene_ = nullptr;
    QAction* saveAsTemplate_ = nullptr;
    QAction* exportScene_ = nullptr;
    QAction* importScene_ = nullptr;
    QAction* exportProject_ = nullptr;
    QAction* importProject_ = nullptr;
    QAction* scriptOver_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
};
