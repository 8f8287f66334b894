/*
 * Shows the converted copies recorded in the index as a column of cards and lets the user delete
 * one or all of them. load() reads the index and draws the list, then checkAll() probes the files;
 * each finished check goes into thumbs_ or broken_ and redraws through rebuild(), which builds the
 * column from the members alone. The list coroutines can outlive the widget, so they hold a
 * QPointer and test it after a wait before they touch members. A serial number per load lets late
 * results of a replaced list drop out. Deletion asks first, then goes through the disk, the index
 * and the members in that order.
 */
#include "app/screens/converted_videos_screen.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

#include "app/services/ffmpeg_service.h"
#include "app/services/media_normalize_service.h"
#include "app/services/media_service.h"
#include "app/widgets/reported_task.h"
#include "app/utils/task_race.h"
#include "app/widgets/glyph_icons.h"

namespace {

// One function shared by all screens. While it is empty, confirm() opens the real dialog.
ConvertedVideosScreen::Confirm& confirmSeam()
{
    static ConvertedVideosScreen::Confirm confirm;
    return confirm;
}

QLabel* thumbnailBox(const std::optional<QByteArray>& png, QWidget* parent)
{
    auto* box = new QLabel(parent);
    box->setFixedSize(64, 64);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(QStringLiteral("background: rgba(127,127,127,0.15); border-radius: 8px;"));
    QPixmap picture;
    // A missing picture and bytes that do not decode both end at the film mark.
    if (png && picture.loadFromData(*png)) {
        // Cropped to fill the square.
        const QPixmap filled = picture.scaled(64, 64, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // The scaled picture covers the square with one side exactly 64, and the middle is cut
        // out: 320x160 becomes 128x64 and loses 32 columns on each side.
        box->setPixmap(filled.copy((filled.width() - 64) / 2, (filled.height() - 64) / 2, 64, 64));
    } else {
        // The placeholder ink, not the faint line colour: a film mark the user can make out.
        box->setPixmap(GlyphIcons::pixmap(GlyphIcons::Film, 28, box->palette().color(QPalette::PlaceholderText)));
    }
    return box;
}

} // namespace

ConvertedVideosScreen::ConvertedVideosScreen(QWidget* parent)
    : SettingsPage(QStringLiteral("Converted Videos"), QStringLiteral("convertedVideos"), 720, parent)
{
    // If the title sits in another kind of layout, bar is null and the buttons are created but not
    // placed in it.
    auto* bar = qobject_cast<QHBoxLayout*>(titleLabel()->parentWidget()->layout());
    auto* refresh = new QToolButton(titleLabel()->parentWidget());
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this] { runReported(load(), this, "[ConvertedVideos]"); });
    deleteAllButton_ = new QToolButton(titleLabel()->parentWidget());
    deleteAllButton_->setIcon(GlyphIcons::icon(GlyphIcons::Cross, palette().color(QPalette::WindowText)));
    deleteAllButton_->setToolTip(QStringLiteral("Delete all"));
    deleteAllButton_->setAutoRaise(true);
    // Stays hidden until rebuild() finds entries to delete.
    deleteAllButton_->hide();
    connect(deleteAllButton_, &QToolButton::clicked, this, [this] { runReported(deleteAll(), this, "[ConvertedVideos]"); });
    if (bar) {
        bar->addWidget(refresh);
        bar->addWidget(deleteAllButton_);
    }
    // Without focus the screen would get no key presses, and F5 would not reach keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    // deleteAllButton_ must exist by now, as rebuild() uses it without a null test, here and again
    // from load().
    rebuild();
    runReported(load(), this, "[ConvertedVideos]");
}

void ConvertedVideosScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        runReported(load(), this, "[ConvertedVideos]");
        return;
    }
    SettingsPage::keyPressEvent(event);
}

// Judges the name by its text first, then by where it resolves. The unresolved path is returned,
// so deleting a link removes the link and not the file it points to. Any ".." is refused, even
// inside a plain name such as "clip..mp4".
std::optional<QString> ConvertedVideosScreen::copyPath(const QString& folder, const QString& filename)
{
    if (filename.isEmpty() || filename == QLatin1String(".") || filename.contains(QLatin1String(".."))
        || filename.contains(QLatin1Char('/')) || filename.contains(QLatin1Char('\\')) || filename.contains(QChar(0)))
        return std::nullopt;
    // The canonical path is empty for a folder that does not exist, so no name has a path then. It
    // must be canonical because the resolved file's folder is compared with it below.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    const QString path = root + QLatin1Char('/') + filename;
    // A link inside the folder must not lead out of it.
    const QString resolved = QFileInfo(path).exists() ? QFileInfo(path).canonicalFilePath() : path;
    if (QFileInfo(resolved).absolutePath() != root)
        return std::nullopt;
    return path;
}

QString ConvertedVideosScreen::stripHashSuffix(const QString& name)
{
    // Cuts an underscore and exactly eight lowercase hex digits before the extension:
    // "holiday_1a2b3c4d.mp4" becomes "holiday.mp4", while "holiday_1A2B3C4D.mp4" stays as it is.
    static const QRegularExpression hashed(QStringLiteral("^(.*)_[0-9a-f]{8}$"));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts no extension, so ".name" is all stem.
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    const auto m = hashed.match(stem);
    return m.hasMatch() ? m.captured(1) + ext : name;
}

QString ConvertedVideosScreen::formatBytes(qint64 bytes)
{
    // Units are steps of 1024: 1536 gives "1.5 KB" and 1610612736 gives "1.50 GB". The last return
    // is for what lies between the KB and GB limits.
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
    if (bytes >= 1073741824)
        return QString::number(double(bytes) / 1073741824, 'f', 2) + QStringLiteral(" GB");
    return QString::number(double(bytes) / 1048576, 'f', 1) + QStringLiteral(" MB");
}

QString ConvertedVideosScreen::formatDuration(double seconds)
{
    // Rounded before the split, so 59.6 gives "1:00" and not "0:60". Hours are not split off: 3725
    // seconds gives "62:05".
    const qint64 s = std::llround(seconds);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString ConvertedVideosScreen::formatDate(qint64 epochMs)
{
    // The time is shown in the local time zone.
    return QDateTime::fromMSecsSinceEpoch(epochMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Starts the list over; it may be called while an earlier load or its checks still run. Raising
// loadSerial_ makes this load the current one, and whatever holds an older number stops at its
// next test.
QCoro::Task<void> ConvertedVideosScreen::load()
{
    QPointer<ConvertedVideosScreen> self(this);
    const int serial = ++loadSerial_;
    loading_ = true;
    rebuild();
    const QString dir = MediaNormalizeService::getStorageDir();
    auto loading = MediaNormalizeIndex::loadAll();
    auto entries = co_await loading;
    // An overtaken load leaves loading_ alone, because the newer load has set it and will clear
    // it.
    if (!self || serial != loadSerial_)
        co_return;
    std::sort(entries.begin(), entries.end(),
              [](const ConvertedEntry& a, const ConvertedEntry& b) { return a.convertedAtMs > b.convertedAtMs; });
    dirPath_ = dir;
    entries_ = entries;
    // Results are keyed by file name, so those of the previous load would otherwise show on the
    // new rows before their checks are done.
    thumbs_.clear();
    broken_.clear();
    checksDone_ = 0;
    loading_ = false;
    // The rows appear now with placeholder pictures; the checks fill them in afterwards.
    rebuild();
    auto checks = checkAll(entries, serial);
    co_await checks;
}

// The list is taken by value because entries_ can shrink through a deletion or be replaced by a
// refresh while the checks run.
QCoro::Task<void> ConvertedVideosScreen::checkAll(std::vector<ConvertedEntry> entries, int serial)
{
    QPointer<ConvertedVideosScreen> self(this);
    // A few at a time: each check is an ffprobe and a frame decode.
    auto run = forEachBounded(int(entries.size()), kChecksInFlight, [self, entries, serial](int i) -> QCoro::Task<void> {
        // After a refresh the remaining items return at once, so the old run ends without probing
        // more files.
        if (!self || serial != self->loadSerial_)
            co_return;
        auto one = self->checkOne(entries[size_t(i)], serial);
        co_await one;
    });
    co_await run;
}

QCoro::Task<void> ConvertedVideosScreen::checkOne(ConvertedEntry entry, int serial)
{
    QPointer<ConvertedVideosScreen> self(this);
    const auto path = copyPath(dirPath_, entry.filename);
    bool playable = false;
    // The cheap tests come first: a name without a path, a missing file or an empty one counts as
    // broken without a probe.
    if (path && QFileInfo(*path).isFile() && QFileInfo(*path).size() > 0) {
        auto duration = FFmpegService::getVideoDuration(*path);
        // co_await binds tighter than the comparison, so it is the awaited duration that is
        // compared with 0.
        playable = co_await duration > 0;
    }
    std::optional<QByteArray> thumb;
    if (playable) {
        auto extract = MediaService::extractThumbnail(*path, false);
        thumb = co_await extract;
    }
    if (!self || serial != loadSerial_)
        co_return;
    // Every playable file gets an entry, whatever the extraction gave, so hasThumbnail() tells
    // that the file was found playable, not that there is a picture.
    if (playable)
        thumbs_[entry.filename] = thumb;
    else
        broken_.insert(entry.filename);
    ++checksDone_;
    rebuild();
}

QCoro::Task<bool> ConvertedVideosScreen::confirm(QString title, QString text, QString action)
{
    if (confirmSeam())
        co_return confirmSeam()(title, text);
    // The box belongs to the window and can be destroyed with it while open; the QPointer then
    // turns null and the answer is no.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, window());
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* go = box->addButton(action, QMessageBox::DestructiveRole);
    go->setProperty("variant", "text");
    go->setStyleSheet(QStringLiteral("color: #d32f2f; font-weight: 600;"));
    // open() returns at once, unlike exec(), so the answer is awaited through the finished signal
    // without a nested event loop.
    box->open();
    co_await qCoro(box.data(), &QDialog::finished);
    const bool yes = box && box->clickedButton() == go;
    delete box.data();
    co_return yes;
}

// The name is taken by value so that it lives in the coroutine through the waits, whatever becomes
// of the row whose button passed it.
QCoro::Task<void> ConvertedVideosScreen::deleteOne(QString filename)
{
    QPointer<ConvertedVideosScreen> self(this);
    auto asking = confirm(QStringLiteral("Delete this video?"), filename, QStringLiteral("Delete"));
    if (!co_await asking || !self)
        co_return;
    // An entry whose name yields no path skips the disk but still leaves the index and the list.
    if (const auto path = copyPath(dirPath_, filename))
        QFile::remove(*path);
    auto removing = MediaNormalizeIndex::remove(filename);
    co_await removing;
    if (!self)
        co_return;
    // Edited in place rather than reloaded, so the other rows keep their check results.
    std::erase_if(entries_, [&](const ConvertedEntry& e) { return e.filename == filename; });
    thumbs_.remove(filename);
    broken_.remove(filename);
    rebuild();
}

QCoro::Task<void> ConvertedVideosScreen::deleteAll()
{
    QPointer<ConvertedVideosScreen> self(this);
    if (entries_.empty())
        co_return;
    const int n = int(entries_.size());
    auto asking = confirm(QStringLiteral("Delete all converted videos?"),
                          QStringLiteral("This will permanently delete %1 converted file%2 from disk.")
                              .arg(n)
                              .arg(n == 1 ? QString() : QStringLiteral("s")),
                          QStringLiteral("Delete All"));
    if (!co_await asking || !self)
        co_return;
    // Goes by the list, so other files in the folder stay. Nothing is awaited inside the loop, so
    // entries_ cannot change under it.
    for (const auto& e : entries_)
        if (const auto path = copyPath(dirPath_, e.filename))
            QFile::remove(*path);
    auto clearing = MediaNormalizeIndex::clear();
    co_await clearing;
    if (!self)
        co_return;
    entries_.clear();
    thumbs_.clear();
    broken_.clear();
    rebuild();
}

QWidget* ConvertedVideosScreen::row(const ConvertedEntry& e)
{
    const bool broken = broken_.contains(e.filename);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("convertedRow"));
    // The selector by object name keeps the border off the labels inside the card.
    card->setStyleSheet(broken ? QStringLiteral("#convertedRow { border: 1px solid #d32f2f; border-radius: 10px; }")
                               : QStringLiteral("#convertedRow { border: 1px solid rgba(127,127,127,0.25); border-radius: 10px; }"));
    auto* h = new QHBoxLayout(card);
    // A file not yet checked or found broken has no entry, and the empty value leads to the film
    // mark.
    h->addWidget(thumbnailBox(thumbs_.value(e.filename), card));
    auto* texts = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(card);
    // Keeps a file name that contains markup from being rendered as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setText(fontMetrics().elidedText(stripHashSuffix(e.filename), Qt::ElideRight, 380));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    titleRow->addWidget(title);
    if (!e.reason.isEmpty()) {
        auto* chip = new QLabel(e.reason, card);
        chip->setStyleSheet(QStringLiteral("background: rgba(255,160,0,0.18); color: #c77700; border-radius: 6px;"
                                           "padding: 1px 6px; font-size: 11px;"));
        titleRow->addWidget(chip);
    }
    titleRow->addStretch();
    texts->addLayout(titleRow);
    texts->addWidget(smallText(QStringLiteral("%1 • %2 • %3x%4")
                                   .arg(formatBytes(e.convertedSize), formatDuration(e.durationSec))
                                   .arg(e.width)
                                   .arg(e.height),
                               card));
    texts->addWidget(smallText(formatDate(e.convertedAtMs), card));
    if (broken) {
        auto* mark = new QLabel(QStringLiteral("File missing or corrupted"), card);
        mark->setStyleSheet(QStringLiteral("color: #d32f2f; font-size: 12px;"));
        texts->addWidget(mark);
    }
    h->addLayout(texts, 1);
    auto* remove = new QToolButton(card);
    remove->setIcon(GlyphIcons::icon(GlyphIcons::Cross, palette().color(QPalette::WindowText)));
    remove->setToolTip(QStringLiteral("Delete"));
    remove->setAutoRaise(true);
    // The name is copied into the handler because e refers into entries_, which a refresh
    // replaces.
    connect(remove, &QToolButton::clicked, this,
            [this, name = e.filename] { runReported(deleteOne(name), this, "[ConvertedVideos]"); });
    h->addWidget(remove);
    return card;
}

// Draws the whole column anew from the members, so every change to them must be followed by a
// call. loading_ is tested before the empty list, so "No converted videos yet" does not show while
// the index is still being read.
void ConvertedVideosScreen::rebuild()
{
    setLoading(loading_);
    deleteAllButton_->setVisible(!entries_.empty());
    clearColumn();
    if (loading_)
        return;
    if (entries_.empty()) {
        QWidget* empty = emptyState(GlyphIcons::pixmap(GlyphIcons::Film, 64, palette().color(QPalette::PlaceholderText)),
                                    QStringLiteral("No converted videos yet"),
                                    QStringLiteral("Files needing format conversion will appear here\nafter you import them in a project."));
        column()->addWidget(empty);
        return;
    }
    for (const auto& e : entries_)
        column()->addWidget(row(e));
    column()->addStretch();
}

void ConvertedVideosScreen::setConfirmForTesting(Confirm confirm)
{
    // Setting an empty function brings the real dialog back.
    confirmSeam() = std::move(confirm);
}
