/*
 * Lists the stored frames that fit the project's canvas and ends by handing the navigator one of
 * them as JSON text, or an empty value when closed. The first show triggers _reload, which filters
 * the store into frames_, and rebuild then derives the rows, the header totals and the empty page
 * from frames_ alone. Row signals lead to choose, _editAndUse or _delete. The last two wait for an
 * answer, so they check that the page still exists before touching it, and they reload the list
 * when stored frames may have changed.
 */
#include "app/screens/live_studio/frames/live_templates_screen.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/frames/frames_page_bar.h"
#include "app/screens/live_studio/frames/live_template_row.h"
#include "app/screens/studio_editor/frame_media_picker.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/navigator.h"

namespace {

// Returns a reference to one object shared by the whole process, so the setter and ltsEdit see the
// same function. While it is empty, the real frame studio is used.
LiveTemplatesScreen::Editor& ltsEditorSeam()
{
    static LiveTemplatesScreen::Editor seam;
    return seam;
}

LiveTemplatesScreen::Confirm& ltsConfirmSeam()
{
    static LiveTemplatesScreen::Confirm seam;
    return seam;
}

// The entry is taken by value because a coroutine keeps its value parameters across a wait, while
// a reference could outlive what it points to. Both routes answer with a frame map, or with
// nothing when no frame was made.
QCoro::Task<std::optional<Json>> ltsEdit(QWidget* context, LiveFrameEntry entry, int w, int h)
{
    if (ltsEditorSeam())
        co_return co_await ltsEditorSeam()(context, std::move(entry), w, h);
    std::optional<KeyedFrame> frame =
        co_await FrameMediaPicker::openStoredFrameStudio(context, std::move(entry), w, h);
    if (!frame)
        co_return std::nullopt;
    co_return FrameMediaPicker::frameResultMap(*frame);
}

QCoro::Task<bool> ltsConfirm(QWidget* context, QString message)
{
    // A function set here replaces the whole dialog, and its answer is returned unchanged.
    if (ltsConfirmSeam())
        co_return co_await ltsConfirmSeam()(context, std::move(message));
    LiveDialog::ConfirmOptions options;
    options.cancelLabel = QStringLiteral("Keep it");
    options.confirmColor = ZqColors::of(context).red;
    co_return co_await LiveDialog::confirm(context, QStringLiteral("Delete this template?"), message,
                                           QStringLiteral("Delete"), options);
}

} // namespace

// The setting outlasts any single page; passing an empty function brings back the real studio.
void LiveTemplatesScreen::setEditorForTesting(Editor editor) { ltsEditorSeam() = std::move(editor); }
void LiveTemplatesScreen::setConfirmForTesting(Confirm confirm) { ltsConfirmSeam() = std::move(confirm); }

// Only builds the widgets. No stored frame is read here; the labels stay without text until the
// first show runs rebuild.
LiveTemplatesScreen::LiveTemplatesScreen(ProjectTypeConfig projectType, QWidget* parent)
    : QWidget(parent), projectType_(projectType)
{
    setObjectName(QStringLiteral("liveTemplatesScreen"));
    setAutoFillBackground(true);
    const ZqColors& c = ZqColors::of(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ZqText::color(c.bg));
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new FramesPageBar(QStringLiteral("My templates"), QStringLiteral("templatesClose"), this);
    connect(bar, &FramesPageBar::closeClicked, this, &LiveTemplatesScreen::closeEmpty);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget(scroll);
    auto* body = new QVBoxLayout(column);
    body->setContentsMargins(16, 12, 16, 16);

    list_ = new QWidget(column);
    auto* listBox = new QVBoxLayout(list_);
    listBox->setContentsMargins(0, 0, 0, 0);
    listBox->setSpacing(10);
    auto* header = new QHBoxLayout;
    count_ = new QLabel(list_);
    count_->setObjectName(QStringLiteral("templatesCount"));
    count_->setFont(ZqText::font(13, QFont::DemiBold));
    size_ = new QLabel(list_);
    size_->setObjectName(QStringLiteral("templatesSize"));
    for (QLabel* l : {count_, size_})
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(c.textMuted).name(QColor::HexArgb)));
    header->addWidget(count_);
    header->addStretch(1);
    header->addWidget(size_);
    listBox->addLayout(header);
    // Rows have a layout of their own, so rebuild can replace them without touching the header
    // above.
    rowsBox_ = new QVBoxLayout;
    rowsBox_->setSpacing(10);
    listBox->addLayout(rowsBox_);
    body->addWidget(list_);

    empty_ = new ZqEmpty(ZqIcon(MaterialIcon::icon(QStringLiteral("bookmarks"), 40, Qt::black)),
                         QStringLiteral("No templates yet\nMake one with \"New template\". Every template you save "
                                        "shows up here, ready to use again."),
                         column, kEmptyIconPx);
    empty_->setObjectName(QStringLiteral("templatesEmpty"));
    empty_->label()->setWordWrap(true);
    // Between two stretches the empty page sits in the middle; the list, above them,
    // stays at the top.
    body->addStretch(1);
    body->addWidget(empty_);
    body->addStretch(1);
    scroll->setWidget(column);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
}

// isHidden looks at the widget's own flag, so after a rebuild this is right even while the page
// itself is not on screen.
bool LiveTemplatesScreen::emptyShown() const { return !empty_->isHidden(); }
QString LiveTemplatesScreen::headerCount() const { return count_->text(); }
QString LiveTemplatesScreen::headerSize() const { return size_->text(); }
QList<LiveTemplateRow*> LiveTemplatesScreen::rows() const { return list_->findChildren<LiveTemplateRow*>(); }

void LiveTemplatesScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page can be shown more than once, and only the first show loads. Later refreshes come from
    // _editAndUse and _delete.
    if (loaded_)
        return;
    loaded_ = true;
    _reload();
}

// An entry without a usable canvas size fits every project; otherwise both sides must be equal. A
// 1080x1920 project keeps 1080x1920 and 0x0 entries and drops 1920x1080.
bool LiveTemplatesScreen::matches(const LiveFrameEntry& entry) const
{
    return entry.canvasW <= 0 || entry.canvasH <= 0 ||
           (entry.canvasW == projectType_.width && entry.canvasH == projectType_.height);
}

// The entry being asked about is counted too, so a listed frame with its own clip gives 1.
int LiveTemplatesScreen::sharedBy(const QString& video) const
{
    return int(std::count_if(frames_.begin(), frames_.end(), [&](const LiveFrameEntry& e) { return e.video == video; }));
}

void LiveTemplatesScreen::_reload()
{
    frames_.clear();
    for (LiveFrameEntry& entry : LiveFrameStore::list())
        if (matches(entry))
            frames_.push_back(std::move(entry));
    rebuild();
}

void LiveTemplatesScreen::rebuild()
{
    // rows() returns a separate list, so deleting inside the loop is fine, and a deleted widget
    // also leaves its layout.
    for (LiveTemplateRow* row : rows())
        delete row;
    // A square canvas counts as landscape and gets the wide thumbnail.
    const bool portrait = projectType_.height > projectType_.width;
    QSet<QString> clips;
    qint64 total = 0;
    for (const LiveFrameEntry& entry : frames_) {
        // Frames can share a clip, so each clip is added once: two frames on one 10 MB clip and a
        // third on a 4 MB clip total 14 MB, not 24.
        if (!clips.contains(entry.video)) {
            clips.insert(entry.video);
            total += LiveFrameStore::sizeBytes(entry.video);
        }
        auto* row = new LiveTemplateRow(entry, sharedBy(entry.video), portrait, list_);
        // The handlers hold their own copy of the entry, because _reload clears frames_ and a
        // reference into it would dangle.
        connect(row, &LiveTemplateRow::reuseClicked, this, [this, entry] { choose(entry); });
        connect(row, &LiveTemplateRow::editClicked, this, [this, entry] { _editAndUse(entry); });
        connect(row, &LiveTemplateRow::deleteClicked, this, [this, entry] { _delete(entry); });
        rowsBox_->addWidget(row);
    }
    const int n = int(frames_.size());
    count_->setText(QString::number(n) + (n == 1 ? QStringLiteral(" template") : QStringLiteral(" templates")));
    size_->setText(LiveFrameStore::formatSize(total) + QStringLiteral(" on this phone"));
    // Exactly one of the two is visible, whatever the list holds.
    empty_->setVisible(frames_.empty());
    list_->setVisible(!frames_.empty());
}

// Answers in the same JSON text form as _editAndUse, so the receiver reads both alike. Without a
// navigator nothing happens.
void LiveTemplatesScreen::choose(const LiveFrameEntry& entry)
{
    if (Navigator* nav = Navigator::of(this))
        nav->popWithResult(this, QString::fromStdString(FrameMediaPicker::entryResultMap(entry).dump()));
}

void LiveTemplatesScreen::closeEmpty()
{
    // An invalid QVariant tells the receiver that nothing was chosen, unlike the string a choice
    // gives.
    if (Navigator* nav = Navigator::of(this))
        nav->popWithResult(this, QVariant());
}

QCoro::Task<void> LiveTemplatesScreen::_editAndUse(LiveFrameEntry entry)
{
    // Becomes null if the page is destroyed during the wait; it must be tested before any member
    // is used.
    QPointer<LiveTemplatesScreen> self(this);
    std::optional<Json> result = co_await ltsEdit(this, std::move(entry), projectType_.width, projectType_.height);
    if (!self)
        co_return;
    if (!result) {
        // The studio can have changed or removed stored frames meanwhile.
        _reload();
        co_return;
    }
    if (Navigator* nav = Navigator::of(this))
        nav->popWithResult(this, QString::fromStdString(result->dump()));
}

QCoro::Task<void> LiveTemplatesScreen::_delete(LiveFrameEntry entry)
{
    QPointer<LiveTemplatesScreen> self(this);
    // Worked out before the question, since it picks which of the two messages the operator sees.
    const bool shared = sharedBy(entry.video) > 1;
    const bool yes = co_await ltsConfirm(this, shared ? kSharedDelete : kOwnDelete);
    // Declining leaves both the store and the list as they were.
    if (!self || !yes)
        co_return;
    LiveFrameStore::deleteEntry(entry);
    // Reading everything again also corrects the remaining rows: if two frames shared the clip,
    // the one left loses its "shared by 2" note.
    _reload();
}
