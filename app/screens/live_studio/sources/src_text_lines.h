#pragma once
// The editing of one text box's lines, shared by the portrait sources view and the desk's
// Text section: which text box is being edited, one field per line worth editing (blank
// lines are hidden unless the box has nothing else), committing a line (through the
// text's live variable when it is bound to one) and adding a line. The fields belong to
// this part, not to the view that shows them, so a view built again takes the same
// editors with their focus and unsaved text; they are made again only when another text
// box is chosen, which drops what was not committed.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class LiveStudio;
class SrcLineField;
struct LiveText;
namespace screen_part {
template <class Part, class Screen>
Part* attach(Screen* screen);
}

class SrcTextLines : public QObject {
    Q_OBJECT
public:
    ~SrcTextLines() override;
    static SrcTextLines* attach(LiveStudio* screen);
    static SrcTextLines* of(const LiveStudio* screen);

    const QString& textId() const { return textId_; }
    const std::vector<int>& lines() const { return lines_; }
    // The fields, in order (for the view to place them).
    QList<SrcLineField*> fields() const;

    void selectSrcText(const QString& textId, bool reveal = false);
    // Forgets the open text and opens `textId` again from its stored lines, when it is the
    // open one or `always`.
    void reopenSrcText(const QString& textId, bool always = false);
    void commitSrcTextLine(const QString& textId, int field);
    // Stores `value` as line `line` of the text box and puts it on screen.
    void commitLine(const QString& textId, int line, const QString& value);
    void addSrcTextLine(const QString& textId);
    void disposeSrcTextFields();
    void revealSrcTextSection();
    // The stored line of field `field` (empty past the text's end), for the field's mark.
    QString storedLine(const LiveText& text, int field) const;

private:
    explicit SrcTextLines(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    LiveText* find(const QString& textId) const;
    SrcLineField* makeField(const LiveText& text, int line, int number);
    int lineOf(int field) const;

    LiveStudio* screen_;
    QString textId_;
    std::vector<QPointer<SrcLineField>> fields_;
    std::vector<int> lines_;
};
