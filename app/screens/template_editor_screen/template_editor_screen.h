#pragma once

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/screens/template_editor_screen/template_editor_state.h"

namespace EditorIcons {
enum class Kind;
}
class LayerList;
class PageCanvasLink;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QScrollArea;
class QToolButton;
class TemplateCanvas;

// The designer of templates, user templates and agency frames: an app bar (name, canvas
// size, Save/Update), a toolbar, the canvas and a panel with the template settings, the
// selected box's properties and the layer list. Wide (over 900 px): toolbar on the left,
// panel on the right; narrow: toolbar on top, panel below. Pushed as a page whose result
// is true after a successful save.
class TemplateEditorScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideAbove = 900;

    explicit TemplateEditorScreen(TemplateEditorArgs args, QWidget* parent = nullptr);
    ~TemplateEditorScreen() override;

    TemplateEditorState& state() { return state_; }
    const TemplateEditorArgs& args() const { return args_; }
    bool isWide() const { return wide_; }
    // The page canvas the editor sends to (a no-op one until set).
    PageCanvasLink& page() { return *page_; }
    // The plain (header-less) network access of the editor: stored pictures.
    QNetworkAccessManager* network() const { return net_; }
    void setPageCanvas(std::unique_ptr<PageCanvasLink> page);

    TemplateCanvas* canvas() const { return canvas_; }
    QPushButton* saveButton() const { return saveButton_; }
    QLineEdit* nameField() const { return nameField_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    QToolButton* toolButton(const QString& label) const;
    QWidget* toolbar() const { return toolbar_; }
    QScrollArea* panel() const { return panel_; }
    // The current panel content, whose object name is its key.
    QWidget* panelContent() const { return panelContent_; }
    LayerList* layerList() const { return layerList_; }
    // The question asked before a template with left-out boxes is saved, while shown.
    QWidget* leftOutConfirmation() const { return confirm_; }

    // Picks a still graphics file (PNG, turned into WebP) for the template.
    void pickGfx();
    // Whether editors start their page canvas (tests without a browser turn it off).
    static void setPageCanvasAutoStartForTesting(bool on);

    void addElement(EditorElementType type);
    void duplicateSelected();
    void deleteSelected();
    void moveLayer(int delta);
    // Validates, asks about left-out boxes, sends the save call of the mode and reports.
    QCoro::Task<void> saveTemplate();
    // Redraws everything from the state (and rebuilds the panel when its key changed).
    void changed();
    void showSnack(const QString& message, bool success = true);

signals:
    // A save succeeded; the page closes with true.
    void saved();

protected:
    // The panel's template settings and the selected box's properties. These give a
    // short summary; the full settings and property editors replace them.
    virtual QWidget* buildTemplateSettings();
    virtual QWidget* buildElementProperties(EditorElement& element);

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildToolbar();
    QToolButton* toolBtn(EditorIcons::Kind icon, const QString& label, const QColor& colour);
    QWidget* buildPanelContent();
    QWidget* sectionHeader(const QString& text, EditorIcons::Kind icon);
    void applyLayout();
    void refreshAppBar();
    void refreshToolbar();
    void rebuildPanelIfNeeded();
    void askAboutLeftOutBoxes();
    QCoro::Task<void> sendSave();
    QCoro::Task<void> loadCategoriesForPicker();
    void loadStoredPictures();
    void close(bool saved);

    TemplateEditorArgs args_;
    TemplateEditorState state_;
    std::unique_ptr<PageCanvasLink> page_;
    QNetworkAccessManager* net_ = nullptr;
    bool wide_ = true;
    bool confirmedLeftOut_ = false;
    bool noticeShown_ = false;
    QLineEdit* nameField_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QWidget* saveSpinner_ = nullptr;
    QBoxLayout* body_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QBoxLayout* toolbarLayout_ = nullptr;
    std::vector<QToolButton*> tools_;
    std::vector<QWidget*> dividers_;
    TemplateCanvas* canvas_ = nullptr;
    QScrollArea* panel_ = nullptr;
    QWidget* panelContent_ = nullptr;
    LayerList* layerList_ = nullptr;
    QWidget* confirm_ = nullptr;
};
