#pragma once
// Full-screen typing: a bar (leave, delete, add a box, the side list), the stage above
// and the text editing panel of the selected box below (4 to 6 of the height), with the
// side list of text boxes over the right edge while it is open. Also the properties
// card's title-bar button that turns full-screen typing on and off.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class LiveTextBoxes;
class LiveTextSideList;
class QLabel;
class QVBoxLayout;
class TemplateInput;
class TextEditPanel;
class ZqButton;

class LiveTextFullScreenView : public QWidget {
    Q_OBJECT
public:
    explicit LiveTextFullScreenView(LiveTextBoxes* boxes, QWidget* parent = nullptr);
    ~LiveTextFullScreenView() override;

    // The square "Full screen typing" button of the properties card's title bar.
    static QWidget* titleBarActions(LiveTextBoxes* boxes, QWidget* parent = nullptr);

    void rebuild();
    TextEditPanel* panel() const { return panel_; }
    LiveTextSideList* sideList() const { return side_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSideList();
    void rebuildEditor();

    QPointer<LiveTextBoxes> boxes_;
    ZqButton* delete_ = nullptr;
    ZqButton* add_ = nullptr;
    ZqButton* list_ = nullptr;
    QWidget* stage_ = nullptr;
    QWidget* editor_ = nullptr;
    QVBoxLayout* editorBox_ = nullptr;
    TextEditPanel* panel_ = nullptr;
    std::shared_ptr<TemplateInput> panelInput_;
    QString panelKey_;
    LiveTextSideList* side_ = nullptr;
};
