#pragma once
// The desk's text inspector for the stage scene's text boxes: outside studio mode a strip
// of chips to pick a box; then the type tab (the shared text editing panel with the desk's
// toolbar actions) or the box tab (fill in studio mode, plate, lines, position nudges,
// source in studio mode or data outside it, delete). Which tab shows is one flag for the
// whole run. Outside studio mode the editing controls are inert while on air.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class LiveTextBoxes;
class LiveTextLinkSync;
class QVBoxLayout;
class TemplateInput;
class TextEditPanel;
struct LiveStudioState;
struct LiveText;

class LiveDeskTextPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr std::uint32_t kPlateSwatches[] = {0xFF000000, 0xFFFFFFFF, 0xFFC62828, 0xFF1565C0, 0xFF2E7D32};
    static constexpr int kStripHeight = 28;
    static constexpr int kChipLabelWidth = 78;
    static constexpr double kNudgeStep = 0.005;
    static constexpr int kTypeTabMinHeight = 440;

    LiveDeskTextPanel(LiveTextBoxes* boxes, LiveTextLinkSync* links, QWidget* parent = nullptr);
    ~LiveDeskTextPanel() override;

    // ---- Seams of the shapes part ----
    std::function<void()> addShape;
    std::function<QWidget*(const QString& textId, QWidget* parent)> shapePanel;

    // The box tab is open: one flag for every box and the whole run.
    static bool& boxTab();
    // On air outside studio mode; never in studio mode.
    static bool frozen(const LiveStudioState& state);
    // A chip's words: the box's lines on one line, else "Box <place from 1>".
    static QString chipLabel(const LiveText& text, int place);

    // The plate on with the colour's red, green and blue under the plate's own alpha
    // (0 becomes 255), or off with none; then an immediate render.
    static void setPlate(LiveTextBoxes& boxes, const QString& id, std::optional<std::uint32_t> argb);
    // The custom plate colour, alpha included.
    static QCoro::Task<void> pickTextPlateColor(LiveTextBoxes& boxes, QWidget* context, QString id);
    // Moves the box by a step (kept within 0..0.98), moves it on the program picture when
    // the stage is on air there, and saves the book.
    static void nudgeText(LiveTextBoxes& boxes, const QString& id, double dx, double dy);

    void rebuild();
    TextEditPanel* typePanel() const { return typePanel_; }

private:
    void rebuildStrip();
    void rebuildBody();
    QWidget* buildEmpty(const QString& message, bool withAdds);
    QWidget* buildTypeTab(LiveText& text);
    QWidget* buildToolbarActions(const LiveText& text);
    QWidget* buildBackRow();
    QWidget* buildBoxTab(LiveText& text);
    QWidget* buildPlateSection(const LiveText& text);
    QWidget* buildLinesSection(const LiveText& text);
    QWidget* buildPositionSection(const LiveText& text);
    QWidget* buildDataSection(const LiveText& text);
    QString bodyKey() const;
    void dropTypePanel();

    QPointer<LiveTextBoxes> boxes_;
    QPointer<LiveTextLinkSync> links_;
    QVBoxLayout* strip_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QString bodyKey_;
    TextEditPanel* typePanel_ = nullptr;
    std::shared_ptr<TemplateInput> typeInput_;
    bool dragging_ = false;
    bool rebuildQueued_ = false;
};
