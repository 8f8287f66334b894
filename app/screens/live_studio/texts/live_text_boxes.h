#pragma once
// The operator's side of the stage scene's text boxes: adding, selecting and deleting
// them, the bridge between a box and the shared text editing panel (its editor model,
// typing, panel edits, lines deleted, auto size), binding a box to a variable, and the
// settings column's plate and line-mode actions. The views in this folder draw it.

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class LiveStudio;
class LiveTextLinkSync;
class LiveTextRenderer;
class LiveVariableFeed;
class TemplateInput;
struct LiveText;

class LiveTextBoxes : public QObject {
    Q_OBJECT
public:
    ~LiveTextBoxes() override;
    static constexpr int kSideListWidth = 210;
    static constexpr int kSettingsWidth = 240;
    static constexpr int kLabelChars = 22;
    static constexpr int kMaxVarIndex = 200;

    // Creates the text boxes (with the renderer and the variable feed) as children of the
    // screen; the existing one when there is one.
    static LiveTextBoxes* attach(LiveStudio* screen);
    static LiveTextBoxes* of(const LiveStudio* screen);

    LiveStudio* screen() const;
    LiveTextRenderer* renderer() const;
    LiveVariableFeed* feed() const;
    // The sync of the boxes linked to guests (a child of this object).
    LiveTextLinkSync* links() const { return links_; }

    // ---- Seams ----
    // The variable picker: the chosen name, "" for none, nothing when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, std::optional<QString> current)> pickVariable;
    std::function<QCoro::Task<std::optional<QColor>>(QWidget* context, QColor initial)> pickColor;
    // Opens the data desk ("Open Characters").
    std::function<void()> openVariables;
    // Records a layout step after a desk edit; without one the book is saved and the
    // program scene pushed.
    std::function<void()> checkpoint;
    void layoutCheckpoint();
    // A draft of the stage scene is being edited on the desk's layout.
    std::function<bool()> hasDraft;

    // ---- Boxes of the stage scene ----
    QCoro::Task<void> addLiveText();
    void deleteLiveText(int index);
    void selectLiveText(int index);
    LiveText* activeText() const;
    LiveText* stageText(const QString& id) const;
    int stagePlace(const QString& id) const;   // 0-based; -1 when not on the stage
    bool canAdd() const;

    // ---- The panel bridge ----
    std::shared_ptr<TemplateInput> inputForLiveText(const QString& id);
    bool hasInput(const QString& id) const { return inputs_.count(id) > 0; }
    // Forgets the box's editor model, so the next panel builds it afresh.
    void dropInput(const QString& id);
    QString panelKey(const QString& id) const;
    void onLiveTextPanelChanged(const QString& id);
    void onLiveTextDraftChanged(const QString& id, const QString& text, std::optional<int> item);
    void onLiveTextItemDeleted(const QString& id, int line);
    void setAutoSize(const QString& id);
    QCoro::Task<void> pickTextVariable(QWidget* context, QString id);
    // The bound variable's name, or none when the box is bound to no existing variable.
    std::optional<QString> boundVariableName(const QString& id) const;

    // ---- The settings column ----
    void setPlateOff(const QString& id);
    void setPlateSwatch(const QString& id, std::uint32_t argb);
    QCoro::Task<void> pickPlateColor(QWidget* context, QString id);
    void dragPlateAlpha(const QString& id, double alpha);
    void releasePlateAlpha(const QString& id);
    void setLineMode(const QString& id, bool multiline);
    LiveText* textSettingsFor() const;

    // ---- View state ----
    // The desk's own switch of full-screen typing; without it the boxes keep the flag.
    std::function<void()> toggleTyping;
    // Forgets every editor model, so the panels show what the boxes hold now.
    void clearInputs();
    bool fullScreenTyping = false;
    bool textListOpen = false;
    std::optional<QString> textSettingsId;
    void toggleFullScreenTyping();
    void setTextListOpen(bool open);

    // The side list's words for a box at its 0-based place.
    static QString sideListLabel(const LiveText& text, int place);
    // The plate's opacity: alpha × 100 / 255 to the nearest whole number, then "%".
    static QString plateOpacityLabel(std::int64_t plateColor);
    // The picture a box's line leaves in the files folder, when the id is safe to name a
    // file there; empty otherwise.
    static QString linePicturePath(const QString& filesFolder, const QString& id, int line);

signals:
    void changed();

private:
    LiveTextBoxes(LiveStudio* screen, LiveTextRenderer* renderer, LiveVariableFeed* feed);
    bool shown() const;
    void refresh();
    void renderNow(const QString& id);
    void installSteps();

    QPointer<LiveStudio> screen_;
    QPointer<LiveTextRenderer> renderer_;
    QPointer<LiveVariableFeed> feed_;
    LiveTextLinkSync* links_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::map<QString, std::shared_ptr<TemplateInput>> inputs_;
    // The font size (px) last put into a box's editor model, by its build or a fit.
    QHash<QString, double> modelSize_;
};
