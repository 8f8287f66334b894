/*
 * Shows the library of saved image reels in a modal dialog and returns one answer: make a new
 * reel, use one or edit one. The body is thrown away and rebuilt from the loading flag and the
 * last listing, with a loading text, an empty hint or the rows. Deleting and renaming ask first,
 * change the store and then list everything again, so the rows are not patched by hand. These
 * steps are coroutines started from button clicks through one reporting helper, which receives
 * their failures. The dialog can close while a listing or a scan is waiting, so those two hold a
 * guarded pointer and stop once it is gone.
 */
#include "app/widgets/saved_reels_sheet.h"

#include "app/services/saved_reels_service.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/notice.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <functional>

namespace {

// Shared by the sheet and its two questions. A stylesheet set on a dialog reaches its children, so
// a button turns red just by taking the object name "danger".
constexpr const char* kDialogStyle =
    "QDialog { background: #1a1a1e; } QLabel { color: #fff; }"
    "QPushButton { color: #fff; background: #2a2a30; border-radius: 5px; padding: 6px 12px; }"
    "QPushButton#danger { color: #ff5252; } QToolButton { color: #fff; border: none; padding: 4px; }"
    "QLineEdit { background: #101013; color: #fff; border: 1px solid #444; padding: 5px; }";

// A yes/no question; only the red action confirms.
bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& action)
{
    // Lives on the stack; exec() runs its own event loop and returns only when the dialog is
    // closed. The labels and buttons are created without a parent and get one from the layout.
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setStyleSheet(kDialogStyle);
    auto* layout = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(title);
    heading->setStyleSheet("font-size: 16px; font-weight: bold;");
    auto* body = new QLabel(text);
    body->setWordWrap(true);
    body->setMinimumWidth(320);
    layout->addWidget(heading);
    layout->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton("Cancel");
    auto* yes = new QPushButton(action);
    yes->setObjectName("danger");
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
    row->addWidget(cancel);
    row->addWidget(yes);
    layout->addLayout(row);
    // Escape and the window's close button reject, so they count as a no just like Cancel.
    return dialog.exec() == QDialog::Accepted;
}

// No value when the dialog is cancelled. On Save the trimmed text is returned even if it is empty;
// rename() sorts that case out.
std::optional<QString> askName(QWidget* parent, const QString& current)
{
    QDialog dialog(parent);
    dialog.setWindowTitle("Rename reel");
    dialog.setStyleSheet(kDialogStyle);
    auto* layout = new QVBoxLayout(&dialog);
    auto* heading = new QLabel("Rename reel");
    heading->setStyleSheet("font-size: 16px; font-weight: bold;");
    auto* field = new QLineEdit(current);
    field->setPlaceholderText("Reel name");
    layout->addWidget(heading);
    layout->addWidget(field);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton("Cancel");
    auto* save = new QPushButton("Save");
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(field, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    row->addWidget(cancel);
    row->addWidget(save);
    layout->addLayout(row);
    field->setFocus();
    // With the old name selected, typing replaces it at once.
    field->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return field->text().trimmed();
}

// A square of 48 pixels on a grey ground: the picture scaled to cover it, or a mark in its place.
QPixmap thumbnailFor(const SavedReelEntry& entry)
{
    QPixmap square(48, 48);
    square.fill(QColor(60, 60, 66));
    QPainter p(&square);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap picture = entry.thumbnailPath.isEmpty() ? QPixmap() : QPixmap(entry.thumbnailPath);
    if (!picture.isNull()) {
        const QPixmap cover = picture.scaled(48, 48, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Centres the overhang outside the square: a picture of 200 by 100 becomes 96 by 48 and is
        // drawn from x = -24, which cuts 24 pixels off each side.
        p.drawPixmap((48 - cover.width()) / 2, (48 - cover.height()) / 2, cover);
    } else {
        p.setPen(QColor(200, 200, 200));
        QFont f = p.font();
        f.setPixelSize(22);
        p.setFont(f);
        // A film strip when there is no thumbnail, a broken picture when it does not load.
        p.drawText(square.rect(), Qt::AlignCenter,
                   QString::fromUtf8(entry.thumbnailPath.isEmpty() ? "\xF0\x9F\x8E\x9E" : "\u2716"));
    }
    return square;
}

// A reel row: a click anywhere but its buttons uses the reel.
class ReelRow : public QFrame {
public:
    // May stay empty, in which case a click on the row does nothing.
    std::function<void()> onUse;
    explicit ReelRow(QWidget* parent = nullptr) : QFrame(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setStyleSheet("ReelRow:hover { background: #24242a; border-radius: 6px; }");
    }

protected:
    // The labels let mouse events pass up to the row, while the tool buttons keep theirs, so
    // pressing edit or the menu does not also use the reel.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && onUse)
            onUse();
    }
};

} // namespace

// The sheet's state and its steps. The loading flag and the entries decide what rebuildBody()
// draws, so a change to either has to be followed by a call to it.
struct SavedReelsSheet::Impl {
    SavedReelsSheet* q;
    // Without a value until the first listing arrives; readers treat that as an empty list. The
    // previous list stays here while a new one is loading.
    std::optional<std::vector<SavedReelEntry>> entries;
    bool loading = true;
    // Set only by choose(), so it stays without a value when the sheet is dismissed.
    std::optional<SavedReelsSheetResult> result;
    QVBoxLayout* bodyLayout = nullptr;
    QWidget* body = nullptr;
    bool banner = false;

    // Stores the answer before closing, because the caller reads it as soon as exec() returns.
    void choose(SavedReelsSheetResult r)
    {
        result = std::move(r);
        q->accept();
    }
    void rebuildBody();
    QWidget* buildRow(const SavedReelEntry& entry);
    QWidget* buildBanner(int count);
    QCoro::Task<void> refresh();
    // This and rename() take the entry by value: the refresh at their end deletes the row and the
    // menu handler that held the original.
    QCoro::Task<void> remove(SavedReelEntry entry);
    QCoro::Task<void> rename(SavedReelEntry entry);
    QCoro::Task<void> clearAll();
    QCoro::Task<void> clearUnused();
};

// Store steps from buttons: a failure is shown, and the list stays as it was.
static void runReporting(QCoro::Task<void> task, QPointer<SavedReelsSheet> sheet)
{
    runReported(std::move(task), QPointer<QWidget>(sheet.data()), "[SavedReels]");
}

SavedReelsSheet::SavedReelsSheet(QWidget* parent) : QDialog(parent), d(std::make_unique<Impl>())
{
    // Set before anything else, as the steps and the handlers reach the dialog through it.
    d->q = this;
    setWindowTitle("Image Reels");
    setStyleSheet(kDialogStyle);
    setFixedWidth(380);
    auto* layout = new QVBoxLayout(this);
    auto* headingRow = new QHBoxLayout;
    auto* heading = new QLabel("Image Reels");
    heading->setStyleSheet("font-size: 17px; font-weight: bold;");
    auto* close = new QToolButton;
    close->setText(QString::fromUtf8("\u2715"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    headingRow->addWidget(heading);
    headingRow->addStretch();
    headingRow->addWidget(close);
    layout->addLayout(headingRow);
    auto* newReel = new QPushButton(QString::fromUtf8("\uFF0B  New reel"));
    newReel->setStyleSheet("text-align: left; padding: 10px; background: #2962ff;");
    // The answer's three fields are the wish for a new reel, the reel to use and the reel to edit;
    // each button fills just one of them.
    connect(newReel, &QPushButton::clicked, this, [this] { d->choose(SavedReelsSheetResult{true, {}, {}}); });
    layout->addWidget(newReel);
    d->body = new QWidget;
    d->bodyLayout = new QVBoxLayout(d->body);
    d->bodyLayout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(d->body);
    // The loading flag starts out true, so this draws the loading text. The body and its layout
    // must exist by now, as refresh() redraws them straight away.
    d->rebuildBody();
    refresh();
}

// Defined here because destroying the unique_ptr needs the complete Impl, which only this file
// has.
SavedReelsSheet::~SavedReelsSheet() = default;

QString SavedReelsSheet::formatDuration(double seconds)
{
    // Negative, infinite and not-a-number durations are shown as "0.0s".
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    const QString oneDecimal = QString::number(seconds, 'f', 1);
    // Compares the rounded text, not the raw value: 59.94 stays "59.9s", but 59.96 would read
    // "60.0s" and so becomes "1m 0s" instead.
    if (oneDecimal.toDouble() < 60)
        return oneDecimal + "s";
    const long whole = std::lround(seconds);
    return QStringLiteral("%1m %2s").arg(whole / 60).arg(whole % 60);
}

// Hides QDialog's own integer result(), so a caller with a SavedReelsSheet gets the chosen answer
// and not the dialog code.
std::optional<SavedReelsSheetResult> SavedReelsSheet::result() const { return d->result; }
bool SavedReelsSheet::isLoading() const { return d->loading; }
bool SavedReelsSheet::showsBanner() const { return d->banner; }
void SavedReelsSheet::refresh() { runReporting(d->refresh(), this); }

QWidget* SavedReelsSheet::Impl::buildBanner(int count)
{
    auto* box = new QFrame;
    box->setStyleSheet("QFrame { background: #3a2e00; border-radius: 6px; }");
    auto* layout = new QVBoxLayout(box);
    auto* text = new QLabel(QString::fromUtf8("\u26A0 ") + QString::number(count)
                            + QString::fromUtf8(" reels saved \u2014 clean up to save space."));
    text->setWordWrap(true);
    text->setStyleSheet("color: #ffca28;");
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    auto* unused = new QPushButton("Clear unused");
    auto* all = new QPushButton("Clear all");
    all->setObjectName("danger");
    // The call starts clearUnused() at once and it runs to its first wait; the helper then takes
    // over the task.
    connect(unused, &QPushButton::clicked, q, [this] { runReporting(clearUnused(), q); });
    connect(all, &QPushButton::clicked, q, [this] { runReporting(clearAll(), q); });
    row->addWidget(unused);
    row->addWidget(all);
    layout->addLayout(row);
    return box;
}

QWidget* SavedReelsSheet::Impl::buildRow(const SavedReelEntry& entry)
{
    auto* row = new ReelRow;
    // Each handler in this row holds its own copy of the entry, since the list that rebuildBody()
    // loops over is a local that is gone by the time of a click.
    row->onUse = [this, entry] { choose(SavedReelsSheetResult{false, entry, {}}); };
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* thumb = new QLabel;
    thumb->setPixmap(thumbnailFor(entry));
    thumb->setFixedSize(48, 48);
    layout->addWidget(thumb);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel;
    name->setText(name->fontMetrics().elidedText(entry.name, Qt::ElideRight, 200));
    auto* detail = new QLabel(QString::number(entry.imageCount) + QString::fromUtf8(" images \u00B7 ")
                              + SavedReelsSheet::formatDuration(entry.durationSec));
    detail->setStyleSheet("color: #aaa; font-size: 11px;");
    texts->addWidget(name);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    auto* edit = new QToolButton;
    edit->setText(QString::fromUtf8("\u270E"));
    edit->setToolTip("Edit reel");
    connect(edit, &QToolButton::clicked, q, [this, entry] { choose(SavedReelsSheetResult{false, {}, entry}); });
    auto* more = new QToolButton;
    more->setText(QString::fromUtf8("\u22EE"));
    // A plain click opens the menu; the button has no action of its own.
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    menu->addAction("Rename", q, [this, entry] { runReporting(rename(entry), q); });
    menu->addAction("Delete", q, [this, entry] { runReporting(remove(entry), q); });
    more->setMenu(menu);
    layout->addWidget(edit);
    layout->addWidget(more);
    return row;
}

void SavedReelsSheet::Impl::rebuildBody()
{
    while (QLayoutItem* item = bodyLayout->takeAt(0)) {
        // Items without a widget give null here, which delete accepts. Deleting a row takes its
        // labels, buttons and menu along.
        delete item->widget();
        delete item;
    }
    // Cleared ahead of the early returns, so showsBanner() is false while loading and for an empty
    // list.
    banner = false;
    if (loading) {
        auto* spinner = new QLabel("Loading…");
        spinner->setAlignment(Qt::AlignCenter);
        bodyLayout->addWidget(spinner);
        return;
    }
    const std::vector<SavedReelEntry> list = entries.value_or(std::vector<SavedReelEntry>{});
    if (list.empty()) {
        auto* hint = new QLabel("No saved reels yet.\nCreate one to reuse later.");
        hint->setAlignment(Qt::AlignCenter);
        hint->setStyleSheet("color: #aaa; padding: 24px;");
        bodyLayout->addWidget(hint);
        return;
    }
    if (int(list.size()) >= kBannerFrom) {
        banner = true;
        bodyLayout->addWidget(buildBanner(int(list.size())));
    }
    auto* caption = new QLabel("RECENT");
    caption->setStyleSheet("color: #888; font-size: 11px; font-weight: bold; letter-spacing: 2px;");
    bodyLayout->addWidget(caption);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(360);
    scroll->viewport()->setStyleSheet("background: #1a1a1e;");
    auto* rows = new QWidget;
    rows->setObjectName("reelRows");
    rows->setStyleSheet("QWidget#reelRows { background: #1a1a1e; }");
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    for (const SavedReelEntry& entry : list)
        rowsLayout->addWidget(buildRow(entry));
    rowsLayout->addStretch();
    scroll->setWidget(rows);
    // Allows 58 pixels a row up to the maximum height set above: three reels ask for 174, while
    // seven would need 406 and get 360 with a scroll bar.
    scroll->setMinimumHeight(std::min(360, int(list.size()) * 58));
    bodyLayout->addWidget(scroll);
}

QCoro::Task<void> SavedReelsSheet::Impl::refresh()
{
    // The sheet owns this Impl, so once it is gone no member may be touched either. The pointer is
    // a local of the coroutine and can still be tested after the wait.
    QPointer<SavedReelsSheet> guard(q);
    loading = true;
    rebuildBody();
    auto listing = SavedReelsService::list();
    auto list = co_await listing;
    if (!guard)
        co_return;
    entries = std::move(list);
    loading = false;
    rebuildBody();
    // The loading text and the list differ in height, so the dialog is fitted again after each
    // listing.
    q->adjustSize();
}

QCoro::Task<void> SavedReelsSheet::Impl::remove(SavedReelEntry entry)
{
    // Blocks until answered, and a no leaves before the store is touched. If the deletion throws,
    // the refresh is skipped and the exception travels with the task to the reporting helper.
    if (!confirm(q, "Delete reel?", "\"" + entry.name + "\" will be permanently removed from the library.", "Delete"))
        co_return;
    auto deleting = SavedReelsService::remove(entry.id);
    co_await deleting;
    co_await refresh();
}

QCoro::Task<void> SavedReelsSheet::Impl::rename(SavedReelEntry entry)
{
    const auto answer = askName(q, entry.name);
    // Cancelled, blank and unchanged names all end here without a store call or a reload. Spaces
    // were trimmed before, so " Trip " for a reel called "Trip" counts as unchanged.
    if (!answer || answer->isEmpty() || *answer == entry.name)
        co_return;
    auto renaming = SavedReelsService::rename(entry.id, *answer);
    co_await renaming;
    co_await refresh();
}

QCoro::Task<void> SavedReelsSheet::Impl::clearAll()
{
    // Counted from the last listing, for the question only; deleteAll() is given no list. Before
    // the first listing the count is 0 and nothing is asked.
    const int n = entries ? int(entries->size()) : 0;
    if (n == 0)
        co_return;
    if (!confirm(q, "Clear all reels?",
                 "Every saved reel will be permanently deleted, including any currently linked to projects. "
                 "Linked videos will need to be re-added.",
                 QStringLiteral("Delete all (%1)").arg(n)))
        co_return;
    auto deleting = SavedReelsService::deleteAll();
    co_await deleting;
    co_await refresh();
}

QCoro::Task<void> SavedReelsSheet::Impl::clearUnused()
{
    // The scan for used reels is a wait during which the sheet can be closed, so each path after
    // it tests this pointer before using the sheet.
    QPointer<SavedReelsSheet> guard(q);
    std::set<QString> used;
    try {
        // Has to succeed before anything is offered for deletion, as a reel counts as unused only
        // by its absence from this set.
        auto scan = SavedReelsService::findUsedReelIds();
        used = co_await scan;
    } catch (const std::exception&) {
        // A project that could not be read might use any reel: delete nothing.
        if (guard)
            Notice::show(q, "Some projects could not be read, so no reel was deleted.", 3000);
        co_return;
    }
    if (!guard)
        co_return;
    // The listed reels that the scan did not find in use: with a, b and c on the sheet and b and d
    // in use, it holds a and c, and the question names 2.
    std::set<QString> shownUnused;
    for (const SavedReelEntry& e : entries.value_or(std::vector<SavedReelEntry>{}))
        if (!used.count(e.id))
            shownUnused.insert(e.id);
    const int n = int(shownUnused.size());
    if (n == 0) {
        Notice::show(q, QString::fromUtf8("No unused reels \u2014 every reel is linked to a project."), 2000);
        co_return;
    }
    if (!confirm(q, "Clear unused reels?",
                 QStringLiteral("%1 reel(s) are not linked to any project and will be permanently deleted. Reels "
                                "still in use by a project will be kept.")
                     .arg(n),
                 QStringLiteral("Delete %1").arg(n)))
        co_return;
    // Only the reels counted in the question go; a reel saved meanwhile stays.
    auto deleting = SavedReelsService::deleteUnused(used, shownUnused);
    co_await deleting;
    // The sheet may have closed during the deletion; the reels are deleted by then and only the
    // redraw is dropped.
    if (guard)
        co_await refresh();
}

// Blocks until the sheet closes and returns the answer by value, as the sheet itself is a local.
// No value means that it was dismissed without a choice.
std::optional<SavedReelsSheetResult> showSavedReelsSheet(QWidget* parent)
{
    SavedReelsSheet sheet(parent);
    sheet.exec();
    return sheet.result();
}
