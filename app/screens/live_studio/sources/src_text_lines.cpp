/*
 * Keeps the line fields of the one text open for editing in the sources view and writes their
 * commits into the scene. Opening a text makes a field for each filled line; a commit updates the
 * line, any variable behind it and the fields' stored text, then rebuilds the layout. Fields
 * outlive a rebuild because they belong to this part until a view adopts them. The field list and
 * the line list grow and clear together, and the open text's id is set only while fields exist.
 */
#include "app/screens/live_studio/sources/src_text_lines.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/screen_part.h"
#include "app/screens/live_studio/sources/src_line_field.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {
// The constructor sets this name and of() searches by it, so both must use the same constant.
const QString kSrcTextLinesName = QStringLiteral("srcTextLines");

bool blankLine(const QString& line)
{
    return line.trimmed().isEmpty();
}
} // namespace

SrcTextLines::SrcTextLines(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    setObjectName(kSrcTextLinesName);
}

// A field already destroyed along with a view reads as null here, and deleting null does nothing.
SrcTextLines::~SrcTextLines()
{
    // Fields not shown in a view have no parent: they go with this part.
    for (QPointer<SrcLineField>& field : fields_)
        delete field.data();
}

SrcTextLines* SrcTextLines::attach(LiveStudio* screen)
{
    return screen_part::attach<SrcTextLines>(screen);
}

SrcTextLines* SrcTextLines::of(const LiveStudio* screen)
{
    return screen_part::find<SrcTextLines>(screen, kSrcTextLinesName);
}

// Fills only the hooks nobody has set yet, so handlers installed earlier win. The dispose hook is
// chained instead: this part clears its fields, then the previous handler runs.
void SrcTextLines::install()
{
    QPointer<SrcTextLines> self(this);
    ScenePanelHooks& h = screen_->hooks().scenes;
    if (!h.selectSrcText)
        h.selectSrcText = [self](const QString&, const QString& textId) {
            if (self)
                self->selectSrcText(textId);
        };
    if (!h.commitSrcTextLine)
        h.commitSrcTextLine = [self](const QString&, const QString& textId, int line, const QString& value) {
            if (self)
                self->commitLine(textId, line, value);
        };
    if (!h.addSrcTextLine)
        h.addSrcTextLine = [self](const QString&, const QString& textId) {
            if (self)
                self->addSrcTextLine(textId);
        };
    if (!h.reopenSrcText)
        h.reopenSrcText = [self](const QString& textId, bool always) {
            if (self)
                self->reopenSrcText(textId, always);
        };
    auto previous = screen_->hooks().disposeSourceTexts;
    screen_->hooks().disposeSourceTexts = [self, previous] {
        if (self)
            self->disposeSrcTextFields();
        if (previous)
            previous();
    };
}

QList<SrcLineField*> SrcTextLines::fields() const
{
    QList<SrcLineField*> out;
    for (const QPointer<SrcLineField>& f : fields_)
        if (f)
            out << f.data();
    return out;
}

// Searches every scene, not just the current one. The pointer goes into the scene's own list, so
// it must not be kept across a change of that list.
LiveText* SrcTextLines::find(const QString& textId) const
{
    for (LiveScene& scene : screen_->state().scenes().scenes)
        for (LiveText& text : scene.texts)
            if (text.id == textId)
                return &text;
    return nullptr;
}

int SrcTextLines::lineOf(int field) const
{
    return field < int(lines_.size()) ? lines_[std::size_t(field)] : field;
}

QString SrcTextLines::storedLine(const LiveText& text, int field) const
{
    const int line = lineOf(field);
    return line < int(text.items.size()) ? text.items[line] : QString();
}

// The commit handler remembers the field's position, so the index is taken before the field is
// appended, and fields must not be removed singly. The field starts hidden and without a parent.
SrcLineField* SrcTextLines::makeField(const LiveText& text, int line, int number)
{
    auto* field = new SrcLineField(text.multiline, line < int(text.items.size()) ? text.items[line] : QString(), number);
    field->hide();
    const int index = int(fields_.size());
    const QString textId = text.id;
    QPointer<SrcTextLines> self(this);
    field->onCommit = [self, textId, index] {
        if (self)
            self->commitSrcTextLine(textId, index);
    };
    fields_.emplace_back(field);
    lines_.push_back(line);
    return field;
}

void SrcTextLines::selectSrcText(const QString& textId, bool reveal)
{
    if (reveal)
        revealSrcTextSection();
    // Opening the text that is already open keeps its fields and whatever is typed in them.
    if (textId == textId_)
        return;
    LiveText* text = find(textId);
    if (!text)
        return;
    disposeSrcTextFields();
    for (int i = 0; i < int(text->items.size()); ++i)
        if (!blankLine(text->items[i]))
            makeField(*text, i, int(fields_.size()) + 1);
    // A text with no filled line still gets one field, on its first blank line, or on an empty
    // line added to the scene when it has none.
    if (fields_.empty()) {
        int line = 0;
        while (line < int(text->items.size()) && !blankLine(text->items[line]))
            ++line;
        if (text->items.isEmpty()) {
            text->items << QString();
            line = 0;
        }
        makeField(*text, line, 1);
    }
    // Set after the fields are made, since disposing the old ones cleared it.
    textId_ = textId;
    screen_->pcLayout().rebuild();
}

void SrcTextLines::reopenSrcText(const QString& textId, bool always)
{
    if (!always && textId != textId_)
        return;
    // Disposing clears the open id; without that, selectSrcText() would return early and keep the
    // old fields.
    disposeSrcTextFields();
    selectSrcText(textId);
}

void SrcTextLines::commitSrcTextLine(const QString& textId, int field)
{
    if (field < 0 || field >= int(fields_.size()) || !fields_[std::size_t(field)])
        return;
    commitLine(textId, lineOf(field), fields_[std::size_t(field)]->text());
}

void SrcTextLines::commitLine(const QString& textId, int line, const QString& value)
{
    LiveText* text = find(textId);
    if (!text || line < 0)
        return;
    while (text->items.size() <= line)
        text->items << QString();
    text->items[line] = value;
    // Moves the fields' baseline to the new value, so a field with the same text stops showing as
    // changed.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] && textId == textId_ && lineOf(int(i)) == line)
            fields_[i]->setStored(value);
    LiveVariable* variable = text->variable ? screen_->state().book.variables.byName(*text->variable) : nullptr;
    if (!variable) {
        screen_->pcLayout().rebuild();
        if (LiveTextRenderer* renderer = LiveTextRenderer::of(screen_))
            renderer->scheduleLiveTextRender(textId, 0);
        else
            screen_->saveScenes();
        return;
    }
    // A text bound to a single value writes there whichever line was edited; otherwise the line
    // number picks the value. The variable's list is padded just as the text's was.
    const int k = text->varIndex.value_or(line);
    while (variable->values.size() <= k)
        variable->values << QString();
    variable->values[k] = value;
    const QString name = variable->name;
    if (LiveVariableFeed* feed = LiveVariableFeed::of(screen_))
        feed->pushVariableToBoxes(name, textId);
    else
        screen_->saveScenes();
    screen_->pcLayout().rebuild();
}

void SrcTextLines::addSrcTextLine(const QString& textId)
{
    // Selecting fails quietly when the text is not found, so the id is checked again before a line
    // is added.
    if (textId != textId_) {
        selectSrcText(textId);
        if (textId != textId_)
            return;
    }
    LiveText* text = find(textId);
    if (!text)
        return;
    text->items << QString();
    // Made directly because selectSrcText() skips blank lines; if the text is reopened before this
    // line is filled, its field is gone.
    makeField(*text, int(text->items.size()) - 1, int(fields_.size()) + 1);
    screen_->pcLayout().rebuild();
}

void SrcTextLines::disposeSrcTextFields()
{
    // Deletion waits for the event loop, so a field whose own signal is still running is not
    // destroyed under it.
    for (QPointer<SrcLineField>& field : fields_)
        if (field)
            field->deleteLater();
    fields_.clear();
    lines_.clear();
    textId_.clear();
}

void SrcTextLines::revealSrcTextSection()
{
    LiveStudioState& s = screen_->state();
    if (s.desk.sourcesView == QLatin1String("tabs") && s.desk.sourcesTab != QLatin1String("text")) {
        s.desk.sourcesTab = QStringLiteral("text");
        screen_->pcLayout().rebuild();
    }
    QPointer<LiveStudio> screen(screen_);
    // Deferred by one turn of the event loop so the search runs after the current call and its
    // rebuild have finished.
    QTimer::singleShot(0, screen_, [screen] {
        if (!screen || !screen->isVisible())
            return;
        QWidget* row = nullptr;
        // Of several visible rows, the last one found is used.
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("srcTextRow")))
            if (w->isVisible())
                row = w;
        QScrollArea* area = nullptr;
        for (QWidget* up = row ? row->parentWidget() : nullptr; up && !area; up = up->parentWidget())
            area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget())
            return;
        // The row comes to sit a tenth of the view from the top.
        QScrollBar* bar = area->verticalScrollBar();
        // Measured within the scrolled content, so the present scroll position does not affect it.
        // With the row at 500 and a view 400 high, the target is 460, limited to the bar's range.
        const int top = row->mapTo(area->widget(), QPoint(0, 0)).y();
        const int target = std::clamp(top - area->viewport()->height() / 10, 0, bar->maximum());
        // Without a start value the glide begins at the bar's current position; as the bar's
        // child, it cannot outlive it.
        auto* glide = new QPropertyAnimation(bar, "value", bar);
        glide->setDuration(280);
        glide->setEasingCurve(QEasingCurve::OutCubic);
        glide->setEndValue(target);
        glide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
