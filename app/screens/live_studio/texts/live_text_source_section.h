#pragma once
// The "Source" section of a text box in studio mode: where its words come from (nothing,
// a variable with its "Line" choice, or the guest of one of the scene's boxes with the
// name or designation), and the variable pick used while a draft scene exists.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

class LiveTextBoxes;
class LiveTextLinkSync;
class QMenu;
struct LiveScene;

class LiveTextSourceSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMenuEntryHeight = 48;
    static constexpr int kLineTileWidth = 170;

    LiveTextSourceSection(LiveTextBoxes* boxes, LiveTextLinkSync* links, QString textId, bool frozen,
                          QWidget* parent = nullptr);

    // "Box <i+1> · Empty", "· <guest name>" ("Guest" without a name) or "· <source kind>".
    static QString boxName(const LiveScene& scene, int index, const LiveTextLinkSync* links);
    // The boxes a text of the scene may link to.
    static int offeredBoxes(const LiveScene& scene);

    // The menus as they would open now (tests read them; the tiles open them).
    QMenu* lineMenu() const { return lineMenu_; }
    QMenu* boxMenu() const { return boxMenu_; }

    void chooseMode(const QString& mode);
    void chooseLine(std::optional<int> index);
    void chooseBox(int window);
    void chooseField(const QString& field);

    // Binds the text to a picked variable inside the draft scene; a dismissed picker
    // changes nothing.
    static QCoro::Task<void> pickDraftTextVar(LiveTextBoxes& boxes, QWidget* context, QString id);

private:
    void sourceApplied();
    void openVariablePicker();
    void build();

    QPointer<LiveTextBoxes> boxes_;
    QPointer<LiveTextLinkSync> links_;
    QString id_;
    bool frozen_;
    QMenu* lineMenu_ = nullptr;
    QMenu* boxMenu_ = nullptr;
};
