/*
 * Builds the page where news stories are written and put in order within a bulletin. Typed text
 * stays in long-lived boxes and picked files go straight into a draft; adding or updating gathers
 * both and copies the draft into the open bulletin. The page is not patched piece by piece: a
 * change alters the state and then calls rebuild, which makes a new body and puts the same boxes
 * back into it. Changes to the bulletins also call onChanged_, so the owner can store them.
 * Prompts, file picks and sends run as coroutines, which may resume after the page has changed or
 * gone.
 */
#include "app/screens/live_studio/data/live_bulletin_panel.h"

#include "app/config/live_palette.h"
#include "app/screens/live_studio/data/bulletin_prompter.h"
#include "app/screens/live_studio/data/data_name_prompt.h"
#include "app/utils/logged_task.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_pick_button.h"
#include "app/widgets/notice.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

// HexArgb keeps the alpha in the text, as Qt style sheets read it: 0x80FF0000 becomes #80ff0000.
// The default name format would drop the alpha and draw a translucent colour solid.
QString bulletinRgb(quint32 argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// An icon-only button has no text of its own, so the label still goes to the tooltip and the
// accessible name. The fixed size policy keeps layouts from stretching the button.
QPushButton* bulletinButton(const QString& label, bool filled, QWidget* parent, ZqIcon::Glyph glyph = ZqIcon::Glyph::none,
                            bool iconOnly = false)
{
    const LivePalette& pal = LivePalette::of(parent);
    auto* b = new QPushButton(iconOnly ? QString() : label, parent);
    b->setToolTip(label);
    b->setAccessibleName(label);
    if (glyph != ZqIcon::Glyph::none) {
        b->setIcon(ZqIcon(glyph).toIcon(16, QColor::fromRgba(filled ? pal.onAccent : pal.text)));
        b->setIconSize(QSize(16, 16));
    }
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setStyleSheet(filled ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:6px 12px;font-weight:600}")
                                  .arg(bulletinRgb(pal.accentFill), bulletinRgb(pal.onAccent))
                            : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:8px;padding:6px 12px}")
                                  .arg(bulletinRgb(pal.text), bulletinRgb(pal.lineStrong)));
    return b;
}

QLabel* bulletinHint(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:%1").arg(bulletinRgb(LivePalette::of(parent).textMuted)));
    return l;
}

// A slug as one flattened line, wrapped onto at most two lines; what does not fit ends
// in an ellipsis, so a long slug never pushes its row's buttons away.
class BulletinSlugText : public QLabel {
public:
    BulletinSlugText(const QString& text, QWidget* parent) : QLabel(parent), text_(text)
    {
        // Ignored lets the row's layout give the label whatever width is left; with a normal
        // policy the text's own width would claim space from the buttons beside it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTextFormat(Qt::PlainText);
        setToolTip(text);
        setAccessibleName(text);
        // The real width is not known yet, so the first wrap uses the same 160 px that sizeHint
        // reports. resizeEvent wraps again once the layout has set a width.
        setText(linesAt(160).join('\n'));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        // One or two lines, as linesAt stops after the second: with a line spacing of 15 px a
        // wrapped slug asks for 30. The max keeps the height of one line when there is nothing to
        // lay out.
        return int(std::max<qsizetype>(1, linesAt(w).size())) * fontMetrics().lineSpacing();
    }
    QSize sizeHint() const override { return {160, heightForWidth(160)}; }
    QSize minimumSizeHint() const override { return {40, fontMetrics().lineSpacing()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Wraps from text_, the full slug, and not from text(), which may already be cut; a wider
        // label so gets its lost words back. Setting the text only when it differs avoids a
        // needless new layout pass from inside a resize.
        const QString shown = linesAt(width()).join('\n');
        if (shown != text())
            setText(shown);
    }

private:
    QStringList linesAt(int width) const
    {
        width = std::max(1, width);
        QTextLayout layout(text_, font());
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // With one line already taken, this is the last one allowed. It gets the whole rest of
            // the slug rather than its own wrapped part, so that the elision sees what does not
            // fit and marks it.
            if (lines.size() == 1) {
                lines << fontMetrics().elidedText(text_.mid(line.textStart()), Qt::ElideRight, width);
                break;
            }
            lines << text_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }

    QString text_;
};

int bulletinFilled(const NewsStory::Slots& cells)
{
    int n = 0;
    for (const NewsStory::Slot& c : cells)
        n += c ? 1 : 0;
    return n;
}

} // namespace

// The panel edits the caller's bulletins in place, so they must outlive it. The text boxes are
// made in the initialiser list because applyLook, called early in the body, already sets their
// palettes.
BulletinPanel::BulletinPanel(Bulletins& bulletins, std::function<void()> onChanged, Pick onPick, QWidget* parent)
    : QWidget(parent)
    , bulletins_(bulletins)
    , onChanged_(std::move(onChanged))
    , onPick_(std::move(onPick))
    , slugBox_(new QPlainTextEdit(this))
    , locationBox_(new QLineEdit(this))
    , reporterBox_(new QLineEdit(this))
    , scriptBox_(new QPlainTextEdit(this))
    , commentBox_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("bulletinPanel"));
    setAutoFillBackground(true);
    applyLook();
    slugBox_->setPlaceholderText(tr("Type the slug"));
    slugBox_->setFixedHeight(90);
    locationBox_->setPlaceholderText(tr("Location"));
    reporterBox_->setPlaceholderText(tr("Reporter name"));
    scriptBox_->setPlaceholderText(tr("News script"));
    scriptBox_->setMinimumHeight(140);
    commentBox_->setPlaceholderText(tr("Comment"));
    for (int i = 0; i < 3; ++i) {
        visualNameBoxes_[i] = new QLineEdit(this);
        visualNameBoxes_[i]->setPlaceholderText(tr("Visual %1 name").arg(i + 1));
        byteNameBoxes_[i] = new QLineEdit(this);
        byteNameBoxes_[i]->setPlaceholderText(tr("Byte %1 name").arg(i + 1));
    }
    // Must exist before the first rebuild, which adds the page body to it.
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    rebuild();
}

// Tasks that wait on a dialog, a pick or a send hold their own copy of this flag. Once it is false
// they end without touching the panel.
BulletinPanel::~BulletinPanel()
{
    *alive_ = false;
}

// ---- Draft ----

void BulletinPanel::_loadDraft(const NewsStory& story, std::optional<QString> editingId)
{
    // Replaces the whole form: the draft, the id of the story being edited, each text box and any
    // slug rewrite in progress. Text typed before and not saved is lost.
    draft_ = story;
    editingId_ = std::move(editingId);
    slugBox_->clear();
    rewriteIndex_.reset();
    locationBox_->setText(story.location);
    reporterBox_->setText(story.reporterName);
    scriptBox_->setPlainText(story.script);
    commentBox_->setText(story.comment);
    for (int i = 0; i < 3; ++i) {
        visualNameBoxes_[i]->setText(story.visualNames[i]);
        byteNameBoxes_[i]->setText(story.byteNames[i]);
    }
    // Comes after the boxes are filled, because the badges on the group headers read the box texts
    // while the page is built.
    rebuild();
}

void BulletinPanel::_clearDraft()
{
    _loadDraft(NewsStory());
}

void BulletinPanel::_addSlug()
{
    const QString text = slugBox_->toPlainText().trimmed();
    // Text that flattens to nothing is not a slug. The return leaves the box and a running rewrite
    // as they are, so an emptied box cannot blank an existing slug.
    if (NewsStory::flatten(text).isEmpty())
        return;
    // Without a valid rewrite index the text is appended, unless a slug with the same flattened
    // form is already there; then the box is just cleared, as if it had been added. Slugs are
    // stored as typed and flattened for the comparison alone.
    if (!rewriteIndex_ || *rewriteIndex_ < 0 || *rewriteIndex_ >= draft_.slugs.size()) {
        for (const QString& s : std::as_const(draft_.slugs))
            if (NewsStory::flatten(s) == NewsStory::flatten(text)) {
                slugBox_->clear();
                rewriteIndex_.reset();
                return;
            }
        draft_.slugs << text;
    } else {
        draft_.slugs[*rewriteIndex_] = text;
    }
    slugBox_->clear();
    rewriteIndex_.reset();
}

void BulletinPanel::_harvest()
{
    // A slug typed but not yet added with its button still counts as part of the story. Picked
    // files need no gathering here, since their callbacks write to draft_ directly; the other
    // boxes are copied over below.
    _addSlug();
    draft_.location = locationBox_->text();
    draft_.reporterName = reporterBox_->text();
    draft_.script = scriptBox_->toPlainText();
    draft_.comment = commentBox_->text();
    for (int i = 0; i < 3; ++i) {
        draft_.visualNames[i] = visualNameBoxes_[i]->text();
        draft_.byteNames[i] = byteNameBoxes_[i]->text();
    }
}

void BulletinPanel::_addOrUpdate()
{
    Bulletin* open = bulletins_.open();
    if (!open)
        return;
    _harvest();
    // Tested after the harvest, because until then draft_ lacks what is only in the boxes. An
    // empty draft changes no bulletin and is not reported as a change.
    if (draft_.isEmpty()) {
        _toast(tr("Write something first."));
        rebuild();
        return;
    }
    // Stays false for a new story, and also when the edited story is no longer in the open
    // bulletin. In both cases the draft is appended, so the written text is kept.
    bool replaced = false;
    if (editingId_)
        for (NewsStory& s : open->stories)
            if (s.id == *editingId_) {
                s = draft_;
                replaced = true;
                break;
            }
    if (!replaced)
        open->stories.push_back(draft_);
    // The bulletin already holds its copy of the draft here, so the owner stores the finished
    // story before the form is emptied.
    if (onChanged_)
        onChanged_();
    _clearDraft();
    _toast(replaced ? tr("Story updated") : tr("Story added"));
}

// ---- Bulletins ----

void BulletinPanel::_openBulletin(const QString& id)
{
    // Which bulletin is open is part of the stored data, so switching counts as a change. The
    // draft is dropped with it: an edit id from the bulletin left behind would match nothing in
    // the new one.
    bulletins_.openId = id;
    if (onChanged_)
        onChanged_();
    _clearDraft();
}

QCoro::Task<void> BulletinPanel::_newBulletin()
{
    auto asking = DataNamePrompt::ask(this, alive_, tr("New bulletin"), QString());
    const std::optional<QString> name = co_await asking;
    if (!name)
        co_return;
    // The new bulletin goes to the end of the list and is opened by its id; opening also reports
    // the change and rebuilds, so neither is repeated here.
    bulletins_.items.emplace_back(*name);
    _openBulletin(bulletins_.items.back().id);
}

QCoro::Task<void> BulletinPanel::_renameBulletin()
{
    Bulletin* open = bulletins_.open();
    if (!open)
        co_return;
    // The id is kept across the wait, not the pointer: items may grow or shrink while the prompt
    // is open, which can leave a pointer into them dangling. After the wait the bulletin is looked
    // up again, and if it has gone nothing is renamed.
    const QString id = open->id;
    auto asking = DataNamePrompt::ask(this, alive_, tr("Rename bulletin"), open->name);
    const std::optional<QString> name = co_await asking;
    if (!name)
        co_return;
    for (Bulletin& b : bulletins_.items)
        if (b.id == id)
            b.name = *name;
    rebuild();
    if (onChanged_)
        onChanged_();
}

QCoro::Task<void> BulletinPanel::_deleteBulletin()
{
    Bulletin* open = bulletins_.open();
    if (!open)
        co_return;
    // The coroutine can outlast the panel, so it keeps its own share of the flag and tests it
    // before using any member after the wait.
    auto alive = alive_;
    const QString id = open->id;
    const int n = int(open->stories.size());
    const QString message = n == 0   ? tr("This bulletin will be removed.")
                            : n == 1 ? tr("This bulletin and its 1 story will be removed.")
                                     : tr("This bulletin and its %1 stories will be removed.").arg(n);
    auto asking = LiveDialog::confirm(this, tr("Delete %1?").arg(open->name), message, tr("Delete"));
    const bool yes = co_await asking;
    if (!*alive || !yes)
        co_return;
    std::erase_if(bulletins_.items, [&id](const Bulletin& b) { return b.id == id; });
    // The first bulletin left becomes the open one: deleting B from A, B, C opens A. The emptiness
    // test must come first, since front() on an empty list is undefined; with nothing left, no
    // bulletin is open.
    bulletins_.openId = bulletins_.items.empty() ? std::nullopt : std::optional<QString>(bulletins_.items.front().id);
    if (onChanged_)
        onChanged_();
    // The draft may be an edit of a story that went with the bulletin, so the form starts afresh.
    // This also rebuilds the page for the bulletin now open.
    _clearDraft();
}

// ---- Run order ----

void BulletinPanel::_move(int from, int to)
{
    Bulletin* open = bulletins_.open();
    // Both indexes must name existing stories. After the erase the list is one shorter, so the
    // largest allowed `to` equals its new size and inserts at the end.
    if (!open || from < 0 || from >= int(open->stories.size()) || to < 0 || to >= int(open->stories.size()))
        return;
    // `to` is the final place of the story, not a gap between rows. Moving 0 to 2 in A, B, C
    // leaves B, C after the erase and gives B, C, A after the insert. The copy is needed because
    // the erase destroys the element.
    NewsStory moved = open->stories[from];
    open->stories.erase(open->stories.begin() + from);
    open->stories.insert(open->stories.begin() + to, std::move(moved));
    if (onChanged_)
        onChanged_();
    rebuild();
}

void BulletinPanel::_editStory(const QString& storyId)
{
    const Bulletin* open = bulletins_.open();
    if (!open)
        return;
    for (const NewsStory& s : open->stories)
        if (s.id == storyId) {
            // A copy through the stored form: the run order is untouched until saved.
            _loadDraft(NewsStory::fromJson(s.toJson()), s.id);
            return;
        }
}

// The id is taken by value so that the coroutine owns it. A reference could point into a button's
// callback, which is gone once the page is rebuilt during the wait.
QCoro::Task<void> BulletinPanel::_deleteStory(QString storyId)
{
    Bulletin* open = bulletins_.open();
    if (!open)
        co_return;
    QString slug;
    for (const NewsStory& s : open->stories)
        if (s.id == storyId)
            slug = s.slug();
    auto alive = alive_;
    auto asking = LiveDialog::confirm(this, tr("Delete story?"), slug.isEmpty() ? tr("This story will be removed.") : slug, tr("Delete"));
    const bool yes = co_await asking;
    if (!*alive || !yes)
        co_return;
    // Looked up anew, since the earlier pointer may no longer hold after the wait. If another
    // bulletin has been opened meanwhile, the id matches nothing there and no story is removed.
    if (Bulletin* again = bulletins_.open())
        std::erase_if(again->stories, [&storyId](const NewsStory& s) { return s.id == storyId; });
    // A form still editing the deleted story would append it again on the next save, because
    // _addOrUpdate adds a draft whose id it cannot find.
    if (editingId_ == storyId)
        _clearDraft();
    if (onChanged_)
        onChanged_();
    rebuild();
}

QCoro::Task<void> BulletinPanel::_toPrompter(std::vector<NewsStory> stories)
{
    // The stories were passed by value, so the send works on its own copies and does not depend on
    // the panel. If the panel has gone by the end, only the message is left out.
    auto alive = alive_;
    auto sending = BulletinPrompter::send(std::move(stories));
    const int appended = co_await sending;
    if (*alive)
        _toast(BulletinPrompter::sentMessage(appended));
}

void BulletinPanel::_toast(const QString& message)
{
    Notice::show(this, message, 2000);
}

QList<std::pair<QString, bool>> BulletinPanel::tagsOf(const NewsStory& story)
{
    // The three visuals, three bytes and the script are always listed with an on or off flag, so
    // these marks line up from row to row. The picture count and the voice over appear only when
    // present. A story with visual 1, a script and two pictures gives v1 on, v2 to b3 off, S on,
    // then "2 img".
    QList<std::pair<QString, bool>> tags;
    for (int i = 0; i < 3; ++i)
        tags.append({QStringLiteral("v%1").arg(i + 1), story.visuals[i].has_value()});
    for (int i = 0; i < 3; ++i)
        tags.append({QStringLiteral("b%1").arg(i + 1), story.bytes[i].has_value()});
    tags.append({QStringLiteral("S"), !story.script.trimmed().isEmpty()});
    if (!story.gallery.isEmpty())
        tags.append({QStringLiteral("%1 img").arg(story.gallery.size()), true});
    if (story.voiceOver)
        tags.append({QStringLiteral("VO"), true});
    return tags;
}

// Builds the badge of a group header. Text is read from the boxes, as draft_ does not get it
// before the harvest; files and slugs come from draft_. An empty result means no badge. A location
// and a reporter photo give "location · photo".
QString BulletinPanel::summaryOf(const QString& key) const
{
    auto words = [](const QList<std::pair<const char*, bool>>& list) {
        QStringList out;
        for (const auto& [word, on] : list)
            if (on)
                out << QLatin1String(word);
        return out.join(QStringLiteral(" \u00B7 "));
    };
    if (key == QLatin1String("slug")) {
        const int n = int(draft_.slugs.size());
        return n == 0 ? QString() : n == 1 ? tr("1 slug") : tr("%1 slugs").arg(n);
    }
    if (key == QLatin1String("story"))
        return words({{"location", !locationBox_->text().trimmed().isEmpty()},
                      {"reporter", !reporterBox_->text().trimmed().isEmpty()},
                      {"photo", draft_.reporterPhoto.has_value()}});
    if (key == QLatin1String("pictures"))
        return draft_.gallery.isEmpty() ? QString() : QString::number(draft_.gallery.size());
    if (key == QLatin1String("visuals") || key == QLatin1String("bytes")) {
        // Counts the filled slots of the three, so two picked visuals read "2 of 3" and none gives
        // no badge.
        const int k = bulletinFilled(key == QLatin1String("visuals") ? draft_.visuals : draft_.bytes);
        return k == 0 ? QString() : tr("%1 of 3").arg(k);
    }
    if (key == QLatin1String("script"))
        return words({{"script", !scriptBox_->toPlainText().trimmed().isEmpty()},
                      {"comment", !commentBox_->text().trimmed().isEmpty()},
                      {"VO", draft_.voiceOver.has_value()}});
    return {};
}

// Waits for the file picker and hands a chosen path to `put`, then rebuilds to show it. A
// cancelled pick leaves the draft alone, and without a picker callback nothing happens. The alive
// test must come before `put`, because the callbacks passed in write to this panel's draft.
QCoro::Task<void> BulletinPanel::pickInto(LiveVarType type, std::function<void(const QString&)> put)
{
    if (!onPick_)
        co_return;
    auto alive = alive_;
    auto picking = onPick_(type);
    const std::optional<QString> path = co_await picking;
    if (!*alive || !path)
        co_return;
    put(*path);
    rebuild();
}

// ---- Layout ----

void BulletinPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only crossing the threshold changes the arrangement. Rebuilding at each resize step would
    // throw away the whole page, its scroll positions included, many times during one drag of the
    // window edge.
    const bool wide = event->size().width() >= kSideBySideFrom;
    if (wide != wide_) {
        wide_ = wide;
        rebuild();
    }
}

void BulletinPanel::applyLook()
{
    // The studio's palette, light or dark, for every word and box of the form: the page is
    // shown over the studio, not in the app's own theme.
    const LivePalette& pal = LivePalette::of(this);
    // Remembered so that rebuild can tell when the palette has switched between light and dark and
    // the look has to be applied again.
    lookDark_ = pal.isDark();
    QPalette p = pal.inkPalette(palette());
    p.setColor(QPalette::Base, QColor::fromRgba(pal.field));
    setPalette(p);
    // The boxes take their colours from the palette alone: a style sheet on them would
    // draw the hint in its own faded ink.
    p.setColor(QPalette::Highlight, QColor::fromRgba(pal.accentFill));
    p.setColor(QPalette::HighlightedText, QColor::fromRgba(pal.onAccent));
    setStyleSheet(QStringLiteral("QLabel{color:%1}").arg(bulletinRgb(pal.text)));
    for (QWidget* box : std::initializer_list<QWidget*>{slugBox_, locationBox_, reporterBox_, scriptBox_, commentBox_})
        box->setPalette(p);
}

void BulletinPanel::rebuild()
{
    if (lookDark_ != LivePalette::of(this).isDark())
        applyLook();
    // The text boxes outlive every rebuild: lifted out before the old page goes.
    for (QWidget* box : std::initializer_list<QWidget*>{slugBox_, locationBox_, reporterBox_, scriptBox_, commentBox_}) {
        // Taking a box back under the panel saves it from being deleted with the old body. It must
        // also be hidden explicitly, or a box that no open group uses would lie loose over the
        // page. Each section that places a box therefore has to call show on it.
        box->setParent(this);
        box->hide();
    }
    for (int i = 0; i < 3; ++i)
        for (QWidget* box : {static_cast<QWidget*>(visualNameBoxes_[i]), static_cast<QWidget*>(byteNameBoxes_[i])}) {
            box->setParent(this);
            box->hide();
        }
    if (body_) {
        // A rebuild often starts in the click handler of a button inside this very body, so
        // deleting at once would destroy the sender during its own signal. Hiding it takes it out
        // of view and out of the column's layout until the event loop deletes it.
        body_->hide();
        body_->deleteLater();
    }
    // Set before the parts are built, since the bar, the form and the run order use body_ as their
    // parent.
    body_ = new QWidget(this);
    auto* v = new QVBoxLayout(body_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bulletinBar());
    auto* line = new QFrame(body_);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1").arg(bulletinRgb(LivePalette::of(this).divider)));
    v->addWidget(line);
    runOrderShown_ = wide_;
    if (wide_) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        // The form and the run order share the width 45 to 55. In a narrow panel this page holds
        // the form alone.
        row->addWidget(storyForm(), 45);
        auto* split = new QFrame(body_);
        split->setFixedWidth(1);
        split->setStyleSheet(line->styleSheet());
        row->addWidget(split);
        row->addWidget(runOrder(), 55);
        v->addLayout(row, 1);
    } else {
        v->addWidget(storyForm(), 1);
    }
    column_->addWidget(body_);
    // A child made after its parent is already on screen stays hidden until it is shown
    // explicitly.
    body_->show();
}

QWidget* BulletinPanel::bulletinBar()
{
    const LivePalette& pal = LivePalette::of(this);
    auto* bar = new QWidget(body_);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 10, 12, 10);
    h->addWidget(new QLabel(tr("Bulletin"), bar));
    const Bulletin* open = bulletins_.open();
    std::vector<ZqPickButton::Entry> entries;
    // The entry shows the name with its story count, while the id is what comes back on a pick, so
    // two bulletins of the same name stay distinct.
    for (const Bulletin& b : bulletins_.items)
        entries.push_back({QStringLiteral("%1    %2").arg(b.name).arg(b.stories.size()), b.id});
    QPointer<BulletinPanel> self(this);
    auto* picker = new ZqPickButton(pal, open ? open->name : tr("None"), open != nullptr, entries, tr("No bulletins yet"),
                                    [self](const QString& id) {
                                        if (self)
                                            self->_openBulletin(id);
                                    },
                                    bar);
    picker->setObjectName(QStringLiteral("bulletinPicker"));
    picker->setToolTip(tr("Pick a bulletin"));
    h->addWidget(picker);
    QPushButton* add = bulletinButton(tr("New"), true, bar, ZqIcon::Glyph::add);
    connect(add, &QPushButton::clicked, this, [this] { runLogged(_newBulletin(), "Bulletins"); });
    h->addWidget(add);
    if (open) {
        QPushButton* rename = bulletinButton(tr("Rename"), false, bar, ZqIcon::Glyph::edit);
        connect(rename, &QPushButton::clicked, this, [this] { runLogged(_renameBulletin(), "Bulletins"); });
        QPushButton* del = bulletinButton(tr("Delete"), false, bar, ZqIcon::Glyph::trash);
        connect(del, &QPushButton::clicked, this, [this] { runLogged(_deleteBulletin(), "Bulletins"); });
        QPushButton* send = bulletinButton(tr("To teleprompter"), false, bar, ZqIcon::Glyph::send);
        send->setObjectName(QStringLiteral("toPrompter"));
        // The open bulletin is fetched at the click and not captured from the build, where a
        // pointer into items could go stale. The call copies the stories for the task.
        connect(send, &QPushButton::clicked, this, [this] {
            if (const Bulletin* b = bulletins_.open())
                runLogged(_toPrompter(b->stories), "Bulletins");
        });
        h->addWidget(rename);
        h->addWidget(del);
        h->addWidget(send);
    }
    h->addStretch(1);
    if (open) {
        const int n = int(open->stories.size());
        h->addWidget(new QLabel(n == 1 ? tr("1 story") : tr("%1 stories").arg(n), bar));
    }
    return bar;
}

// Builds one collapsible card. openGroup_ holds a single key, so opening one group closes the one
// before. The key also forms the object names and selects the badge in summaryOf. The card gets
// its parent when the caller adds it to a layout.
QWidget* BulletinPanel::group(const QString& key, const QString& title, const std::function<QWidget*()>& body)
{
    const LivePalette& pal = LivePalette::of(this);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("group_") + key);
    const bool open = openGroup_ == key;
    // The selector names this one card. QLabel derives from QFrame, so a bare QFrame rule would
    // put the border and background on the labels inside as well.
    if (open)
        card->setStyleSheet(QStringLiteral("QFrame#group_%1{background:%2;border:1px solid %3;border-radius:10px}")
                                .arg(key, bulletinRgb(pal.panel), bulletinRgb(pal.line)));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(10, 6, 10, 8);
    auto* head = new QPushButton(card);
    head->setObjectName(QStringLiteral("head_") + key);
    head->setFlat(true);
    head->setCursor(Qt::PointingHandCursor);
    const QString summary = summaryOf(key);
    head->setIcon(ZqIcon(open ? ZqIcon::Glyph::chevronDown : ZqIcon::Glyph::chevronRight).toIcon(16, QColor::fromRgba(pal.text)));
    head->setText(title);
    head->setStyleSheet(QStringLiteral("QPushButton{text-align:left;font-weight:700;color:%1;border:none;padding:4px}").arg(bulletinRgb(pal.text)));
    if (!summary.isEmpty()) {
        // The badge rides on the header: a tap on it is a tap on the header.
        auto* line = new QHBoxLayout(head);
        line->setContentsMargins(0, 0, 6, 0);
        line->addStretch(1);
        auto* badge = new QLabel(summary, head);
        badge->setObjectName(QStringLiteral("badge_") + key);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:8px;padding:1px 8px;font-size:11px;font-weight:600}")
                                 .arg(bulletinRgb(pal.accentFill), bulletinRgb(pal.onAccent)));
        line->addWidget(badge);
    }
    // Clicking the open header closes it, leaving no group open. The rebuild loses no typed text,
    // because the boxes are kept and not made anew.
    connect(head, &QPushButton::clicked, this, [this, key] {
        openGroup_ = openGroup_ == key ? QString() : key;
        rebuild();
    });
    v->addWidget(head);
    // Only the open group builds its body: the text boxes live in one body at a time.
    if (open)
        v->addWidget(body());
    return card;
}

QWidget* BulletinPanel::slugSection()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(slugBox_);
    // Undoes the hide that rebuild gave each box; adding the box to a layout does not make it
    // visible again.
    slugBox_->show();
    auto* row = new QHBoxLayout;
    if (rewriteIndex_)
        row->addWidget(new QLabel(tr("Rewriting slug %1").arg(*rewriteIndex_ + 1), w));
    row->addStretch(1);
    QPushButton* clear = bulletinButton(tr("Clear text"), false, w, ZqIcon::Glyph::close);
    // Also ends a rewrite: the slug being rewritten stays in the list as it was, and the button
    // below goes back from Update to Add.
    connect(clear, &QPushButton::clicked, this, [this] {
        slugBox_->clear();
        rewriteIndex_.reset();
        rebuild();
    });
    QPushButton* add = bulletinButton(rewriteIndex_ ? tr("Update") : tr("Add"), true, w,
                                      rewriteIndex_ ? ZqIcon::Glyph::check : ZqIcon::Glyph::add);
    add->setObjectName(QStringLiteral("addSlug"));
    connect(add, &QPushButton::clicked, this, [this] {
        _addSlug();
        rebuild();
    });
    row->addWidget(clear);
    row->addWidget(add);
    v->addLayout(row);
    if (draft_.slugs.isEmpty()) {
        auto* none = new QLabel(tr("No slugs yet"), w);
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(48);
        v->addWidget(none);
    }
    if (!draft_.slugs.isEmpty())
        v->addWidget(slugList());
    return w;
}

// Each row's buttons remember the index the row had when it was built. That holds because each
// action here that changes the list or the rewrite ends in a rebuild, which numbers the rows
// afresh.
QWidget* BulletinPanel::slugList()
{
    const LivePalette& pal = LivePalette::of(this);
    auto* rows = new QWidget;
    auto* v = new QVBoxLayout(rows);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    for (int i = 0; i < draft_.slugs.size(); ++i) {
        auto* row = new QFrame(rows);
        row->setObjectName(QStringLiteral("slugRow%1").arg(i));
        // Comparing the optional with a number is false when it is empty, so without a rewrite no
        // row is tinted.
        if (rewriteIndex_ == i) {
            QColor tint = QColor::fromRgba(pal.accent);
            tint.setAlphaF(0.14);
            row->setStyleSheet(QStringLiteral("QFrame#slugRow%1{background:%2;border:1px solid %3;border-radius:6px}")
                                   .arg(i)
                                   .arg(tint.name(QColor::HexArgb), bulletinRgb(pal.accent)));
        }
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 2, 2, 2);
        auto* number = new QLabel(QStringLiteral("%1.").arg(i + 1), row);
        number->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->addWidget(number, 0, Qt::AlignTop);
        auto* text = new BulletinSlugText(NewsStory::flatten(draft_.slugs[i]), row);
        text->setObjectName(QStringLiteral("slugText%1").arg(i));
        line->addWidget(text, 1);
        // Up on the first row and down on the last stay without effect, as the user expects.
        for (const int step : {-1, 1}) {
            QPushButton* move = bulletinButton(step < 0 ? tr("Move up") : tr("Move down"), false, row,
                                               step < 0 ? ZqIcon::Glyph::chevronUp : ZqIcon::Glyph::chevronDown, true);
            move->setObjectName(QStringLiteral("%1%2").arg(step < 0 ? QStringLiteral("slugUp") : QStringLiteral("slugDown")).arg(i));
            connect(move, &QPushButton::clicked, this, [this, i, step] {
                const int to = i + step;
                // The first test covers a click from a row whose slug has gone, the others the two
                // ends of the list, where the step would leave it.
                if (i >= draft_.slugs.size() || to < 0 || to >= draft_.slugs.size())
                    return;
                draft_.slugs.swapItemsAt(i, to);
                // The rewrite mark follows its slug and not its place. With slug 1 being
                // rewritten, moving row 1 up swaps it with 0 and the index becomes 0; moving row 0
                // down swaps the same pair and ends the same way. Otherwise Update would overwrite
                // the neighbour.
                if (rewriteIndex_ == i)
                    rewriteIndex_ = to;
                else if (rewriteIndex_ == to)
                    rewriteIndex_ = i;
                rebuild();
            });
            line->addWidget(move);
        }
        QPushButton* edit = bulletinButton(tr("Rewrite"), false, row, ZqIcon::Glyph::edit, true);
        edit->setObjectName(QStringLiteral("slugEdit%1").arg(i));
        connect(edit, &QPushButton::clicked, this, [this, i] {
            rewriteIndex_ = i;
            slugBox_->setPlainText(draft_.slugs[i]);
            rebuild();
        });
        QPushButton* del = bulletinButton(tr("Remove"), false, row, ZqIcon::Glyph::trash, true);
        del->setObjectName(QStringLiteral("slugRemove%1").arg(i));
        connect(del, &QPushButton::clicked, this, [this, i] {
            if (i >= draft_.slugs.size())
                return;
            draft_.slugs.removeAt(i);
            if (rewriteIndex_ == i) {
                slugBox_->clear();
                rewriteIndex_.reset();
            }
            rebuild();
        });
        line->addWidget(edit);
        line->addWidget(del);
        v->addWidget(row);
    }
    // The list is held to 190 px so that a long run of slugs leaves the story form in view.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("slugList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(rows);
    scroll->setMaximumHeight(kSlugListHeight);
    // A short list is held open to its full height and a long one scrolls: rows that need 84 px
    // get a minimum of 84, rows that need 400 get 190.
    scroll->setMinimumHeight(std::min(kSlugListHeight, rows->sizeHint().height()));
    return scroll;
}

QWidget* BulletinPanel::filePick(LiveVarType type, const std::optional<QString>& current,
                                 std::function<void(std::optional<QString>)> set)
{
    const LivePalette& pal = LivePalette::of(this);
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    // An empty path counts as nothing picked, so it shows the hint text and gets no clear button.
    const bool picked = current && !current->isEmpty();
    auto* name = new QLabel(w);
    name->setObjectName(QStringLiteral("pickedName"));
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (picked) {
        // The part after the last separator of either kind: the path may come from a phone.
        const QString file = current->mid(std::max(current->lastIndexOf('/'), current->lastIndexOf('\\')) + 1);
        // With C:\clips\a.mp4 the last separator is at 8, so the name starts at 9 and reads a.mp4.
        // Without a separator both searches give -1 and the whole path is shown. The tooltip keeps
        // the full path.
        name->setText(file);
        name->setToolTip(*current);
    } else {
        name->setText(tr("Nothing picked"));
        name->setStyleSheet(QStringLiteral("color:%1").arg(bulletinRgb(pal.textMuted)));
    }
    h->addWidget(name, 1);
    const ZqIcon::Glyph kind = type == LiveVarType::image      ? ZqIcon::Glyph::image
                               : type == LiveVarType::video    ? ZqIcon::Glyph::film
                               : type == LiveVarType::audioVideo ? ZqIcon::Glyph::note
                                                                 : ZqIcon::Glyph::file;
    QPushButton* pick = bulletinButton(picked ? tr("Change") : tr("Pick"), false, w, kind, true);
    pick->setObjectName(QStringLiteral("pickFile"));
    // No rebuild is called here because pickInto does it once a path has arrived. The clear button
    // below sets its value at once and must rebuild for itself.
    connect(pick, &QPushButton::clicked, this, [this, type, set] {
        runLogged(pickInto(type, [set](const QString& path) { set(path); }), "Bulletins");
    });
    h->addWidget(pick);
    if (picked) {
        QPushButton* clear = bulletinButton(tr("Clear"), false, w, ZqIcon::Glyph::close, true);
        clear->setObjectName(QStringLiteral("clearFile"));
        connect(clear, &QPushButton::clicked, this, [this, set] {
            set(std::nullopt);
            rebuild();
        });
        h->addWidget(clear);
    }
    return w;
}

QWidget* BulletinPanel::storyGroup()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    // The shared boxes move into this section's widget when added to its layout, and rebuild takes
    // them out again before that widget is deleted.
    v->addWidget(locationBox_);
    v->addWidget(reporterBox_);
    locationBox_->show();
    reporterBox_->show();
    v->addWidget(new QLabel(tr("Reporter image"), w));
    v->addWidget(filePick(LiveVarType::image, draft_.reporterPhoto, [this](std::optional<QString> p) { draft_.reporterPhoto = p; }));
    return w;
}

QWidget* BulletinPanel::galleryField()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("The stills that run while the anchor reads"), w), 1);
    QPushButton* add = bulletinButton(tr("Add image"), false, w);
    // Each pick is added at the end, and the same file may be added twice. The task is started
    // from the click, and the path reaches the gallery only after the picker returns and the panel
    // is known to be alive.
    connect(add, &QPushButton::clicked, this, [this] {
        runLogged(pickInto(LiveVarType::image, [this](const QString& path) { draft_.gallery << path; }), "Bulletins");
    });
    top->addWidget(add);
    v->addLayout(top);
    if (draft_.gallery.isEmpty())
        v->addWidget(bulletinHint(tr("No pictures"), w));
    for (int i = 0; i < draft_.gallery.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("%1. %2").arg(i + 1).arg(QFileInfo(draft_.gallery[i]).fileName()), w), 1);
        QPushButton* del = bulletinButton(tr("Remove"), false, w, ZqIcon::Glyph::close, true);
        // The bounds test covers a row built for a longer gallery. Removing shifts the later
        // pictures down, so the rebuild is needed to give their buttons the right indexes.
        connect(del, &QPushButton::clicked, this, [this, i] {
            if (i < draft_.gallery.size())
                draft_.gallery.removeAt(i);
            rebuild();
        });
        row->addWidget(del);
        v->addLayout(row);
    }
    return w;
}

// One builder serves both groups; `bytes` selects the name boxes and the slots.
QWidget* BulletinPanel::mediaRows(const QString& word, bool bytes)
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        QLineEdit* nameBox = bytes ? byteNameBoxes_[i] : visualNameBoxes_[i];
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("%1 %2").arg(word).arg(i + 1), w));
        row->addWidget(nameBox, 1);
        nameBox->show();
        NewsStory::Slots& cells = bytes ? draft_.bytes : draft_.visuals;
        // The setter chooses the slots again from the flag and the row number, so it writes to the
        // draft as it is when the pick ends and holds no local reference from this build.
        row->addWidget(filePick(LiveVarType::video, cells[i], [this, bytes, i](std::optional<QString> p) {
                           (bytes ? draft_.bytes : draft_.visuals)[i] = p;
                       }),
                       1);
        v->addLayout(row);
    }
    return w;
}

QWidget* BulletinPanel::scriptGroup()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(scriptBox_);
    v->addWidget(commentBox_);
    scriptBox_->show();
    commentBox_->show();
    v->addWidget(new QLabel(tr("Voice over"), w));
    v->addWidget(filePick(LiveVarType::audioVideo, draft_.voiceOver, [this](std::optional<QString> p) { draft_.voiceOver = p; }));
    return w;
}

QWidget* BulletinPanel::storyForm()
{
    auto* form = new QWidget(body_);
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(0, 0, 0, 0);
    // With no bulletin there is nowhere to put a story, so the groups and footer give way to a
    // button that makes one. The text boxes remain hidden children of the panel and keep their
    // content.
    if (!bulletins_.open()) {
        v->addStretch(1);
        v->addWidget(bulletinHint(tr("No bulletin yet"), form));
        QPushButton* add = bulletinButton(tr("New bulletin"), true, form, ZqIcon::Glyph::add);
        connect(add, &QPushButton::clicked, this, [this] { runLogged(_newBulletin(), "Bulletins"); });
        v->addWidget(add, 0, Qt::AlignCenter);
        v->addStretch(1);
        return form;
    }
    auto* scroll = new QScrollArea(form);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* groups = new QWidget;
    auto* g = new QVBoxLayout(groups);
    g->setContentsMargins(12, 10, 12, 10);
    g->setSpacing(8);
    // The keys must match those in summaryOf; an unknown key gives an empty summary and so no
    // badge. The section builders are passed as functions because group calls just the one whose
    // card is open.
    g->addWidget(group(QStringLiteral("slug"), tr("Slug"), [this] { return slugSection(); }));
    g->addWidget(group(QStringLiteral("story"), tr("Story"), [this] { return storyGroup(); }));
    g->addWidget(group(QStringLiteral("pictures"), tr("Pictures"), [this] { return galleryField(); }));
    g->addWidget(group(QStringLiteral("visuals"), tr("Visuals"), [this] { return mediaRows(tr("Visual"), false); }));
    g->addWidget(group(QStringLiteral("bytes"), tr("Bytes"), [this] { return mediaRows(tr("Byte"), true); }));
    g->addWidget(group(QStringLiteral("script"), tr("Script"), [this] { return scriptGroup(); }));
    g->addStretch(1);
    scroll->setWidget(groups);
    v->addWidget(scroll, 1);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 8, 12, 8);
    if (editingId_)
        footer->addWidget(new QLabel(tr("Editing a story in the run order"), form));
    footer->addStretch(1);
    QPushButton* clear = bulletinButton(tr("Clear"), false, form, ZqIcon::Glyph::close);
    // Also leaves the editing of a stored story: the form empties, while the story in the run
    // order stays as last saved.
    connect(clear, &QPushButton::clicked, this, [this] { _clearDraft(); });
    QPushButton* save = bulletinButton(editingId_ ? tr("Save changes") : tr("Add news"), true, form,
                                        editingId_ ? ZqIcon::Glyph::check : ZqIcon::Glyph::add);
    save->setObjectName(QStringLiteral("addNews"));
    connect(save, &QPushButton::clicked, this, [this] { _addOrUpdate(); });
    footer->addWidget(clear);
    footer->addWidget(save);
    v->addLayout(footer);
    return form;
}

// Shows the open bulletin's stories in order, with a hint in place of the list when there is no
// bulletin or no story. The rows are a snapshot, so changes to the stories must be followed by a
// rebuild.
QWidget* BulletinPanel::runOrder()
{
    const LivePalette& pal = LivePalette::of(this);
    const Bulletin* open = bulletins_.open();
    if (!open)
        return bulletinHint(tr("Make a bulletin to start a run order."), body_);
    if (open->stories.empty())
        return bulletinHint(tr("No stories yet. Fill the form and press Add news."), body_);
    auto* scroll = new QScrollArea(body_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(8, 8, 8, 8);
    const int count = int(open->stories.size());
    for (int i = 0; i < count; ++i) {
        const NewsStory& s = open->stories[i];
        auto* row = new QFrame(list);
        row->setObjectName(QStringLiteral("story_") + s.id);
        // Marks the story loaded in the form. The accent is mixed in at an alpha of 20 out of 255,
        // so the row's text stays readable over it.
        if (editingId_ == s.id)
            row->setStyleSheet(QStringLiteral("QFrame#%1{background:rgba(%2,%3,%4,20);border-radius:8px}")
                                   .arg(row->objectName())
                                   .arg(qRed(pal.accent))
                                   .arg(qGreen(pal.accent))
                                   .arg(qBlue(pal.accent)));
        auto* rv = new QVBoxLayout(row);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("%1.").arg(i + 1), row));
        // Shows the first slug and how many more there are: three slugs read as the first followed
        // by +2.
        QString title = s.slugs.isEmpty() ? tr("(no slug)") : s.slugs.first();
        if (s.slugs.size() > 1)
            title += QStringLiteral("  +%1").arg(s.slugs.size() - 1);
        auto* t = new QLabel(title, row);
        t->setWordWrap(true);
        if (s.slugs.isEmpty())
            t->setStyleSheet(QStringLiteral("color:%1").arg(bulletinRgb(pal.textMuted)));
        top->addWidget(t, 1);
        // The callbacks need their own copy, as `s` refers into the stories, where a move, an
        // erase or an append can shift or free the element.
        const QString id = s.id;
        // Captures by reference and is used only within this pass of the loop, where row and top
        // are alive. The action is moved into the connection, which then owns it.
        auto icon = [&](ZqIcon::Glyph glyph, const QString& tip, std::function<void()> act, bool enabled) {
            auto* b = new QToolButton(row);
            b->setIcon(ZqIcon(glyph).toIcon(16, QColor::fromRgba(pal.text)));
            b->setAutoRaise(true);
            b->setToolTip(tip);
            b->setEnabled(enabled);
            connect(b, &QToolButton::clicked, this, std::move(act));
            top->addWidget(b);
        };
        // The arrows that would leave the list are disabled at both ends, and _move checks the
        // range again. The plain index is enough here, because each move rebuilds the rows.
        icon(ZqIcon::Glyph::arrowUp, tr("Up"), [this, i] { _move(i, i - 1); }, i > 0);
        icon(ZqIcon::Glyph::arrowDown, tr("Down"), [this, i] { _move(i, i + 1); }, i < count - 1);
        icon(ZqIcon::Glyph::edit, tr("Edit"), [this, id] { _editStory(id); }, true);
        // Finds the story again by id at the click, so edits since the row was built are sent too.
        // The braces make a list holding a copy of this one story.
        icon(ZqIcon::Glyph::send, tr("Send to the teleprompter"), [this, id] {
            if (const Bulletin* b = bulletins_.open())
                for (const NewsStory& st : b->stories)
                    if (st.id == id)
                        runLogged(_toPrompter({st}), "Bulletins");
        }, true);
        icon(ZqIcon::Glyph::trash, tr("Delete"), [this, id] { runLogged(_deleteStory(id), "Bulletins"); }, true);
        rv->addLayout(top);
        QStringList where;
        if (!s.location.trimmed().isEmpty())
            where << QStringLiteral("\u2316 ") + s.location.trimmed();
        if (!s.reporterName.trimmed().isEmpty())
            where << QStringLiteral("\u263A ") + s.reporterName.trimmed();
        if (!where.isEmpty())
            rv->addWidget(new QLabel(where.join(QStringLiteral("    ")), row));
        // Filled parts are bold in the accent colour and missing ones faint. The colours are
        // inline HTML, so the label below is set to rich text explicitly and does not have to
        // guess the format.
        QStringList tags;
        for (const auto& [tag, on] : tagsOf(s))
            tags << (on ? QStringLiteral("<b style='color:%1'>%2</b>").arg(bulletinRgb(pal.accent), tag)
                        : QStringLiteral("<span style='color:%1'>%2</span>").arg(bulletinRgb(pal.textFaint), tag));
        auto* tagLine = new QLabel(tags.join(QStringLiteral("&nbsp;&nbsp;")), row);
        tagLine->setTextFormat(Qt::RichText);
        rv->addWidget(tagLine);
        v->addWidget(row);
    }
    v->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}
