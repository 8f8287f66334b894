/*
 * Shows the live recordings still held in the app and the ones already saved, and lets the user
 * play, save or delete them. The work runs in coroutines launched by startTask(): _reload()
 * gathers files and index entries into the members, and render() turns those members into a
 * spinner, an empty page or a list of tiles. Deleting and saving end in another _reload(), so the
 * list follows the disk instead of being edited in place. savingPath_ ties the parts together: it
 * allows one save at a time, shields that save's files from cleanup and decides which tile carries
 * the progress bar.
 */
#include "app/screens/live_recordings_screen.h"

#include "app/services/ffmpeg_service.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimeZone>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <string>
#include <utility>

#include "app/config/live_palette.h"
#include "app/screens/live_studio/phone/phone_kit.h"
#include "app/services/app_error_hooks.h"
#include "app/services/live/live_recording_files.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_error_dialog.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"
#include "app/widgets/video_popup.h"

namespace {

// Handed out by reference so that the setter and _save() work on the same object. It starts empty,
// and _save() then falls back to LiveRecordingFiles::saveToUserPlace.
LiveRecordingsScreen::SaveFunction& recordingsSaveOverride()
{
    static LiveRecordingsScreen::SaveFunction fn;
    return fn;
}

// A missing key and a value of another type both give the fallback. The is_string() test has to
// come before get(), which throws on a type mismatch.
QString recordingsEntryText(const LiveRecordingsScreen::Json& entry, const char* key, const QString& missing = {})
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : missing;
}

// Accepts whole and fractional numbers, cutting the fraction off. A missing or non-numeric size
// becomes 0, which the tile shows as "0 KB".
qint64 recordingsEntrySize(const LiveRecordingsScreen::Json& entry)
{
    const auto it = entry.find("size");
    if (it == entry.end() || !it->is_number())
        return 0;
    return it->is_number_float() ? qint64(it->get<double>()) : it->get<qint64>();
}

// A kit glyph as a plain picture, for widgets that take a QIcon.
QIcon recordingsGlyph(ZqIcon::Glyph glyph, quint32 argb, int size = 18)
{
    // Drawn at twice the size and marked with ratio 2, so the painting below keeps using logical
    // units: size 18 gives 36 by 36 real pixels and stays sharp on dense displays.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    ZqIcon(glyph).paint(p, QRectF(0, 0, size, size), size, QColor::fromRgba(argb));
    return QIcon(pixmap);
}

// A push button serves as a plain picture here, so focus, mouse events and the button frame are
// all switched off. The box is 8 larger than the glyph: size 22 gives a 30 by 30 widget.
QWidget* recordingsGlyphView(ZqIcon::Glyph glyph, quint32 argb, int size)
{
    auto* view = new QPushButton;
    view->setIcon(recordingsGlyph(glyph, argb, size));
    view->setIconSize(QSize(size, size));
    view->setFlat(true);
    view->setFocusPolicy(Qt::NoFocus);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    view->setFixedSize(size + 8, size + 8);
    return view;
}

// Builds the small round button used for refresh, play and delete. The name becomes the object
// name, and the caller decides when the button is enabled.
QPushButton* recordingsIconButton(ZqIcon::Glyph glyph, const QString& tip, const QString& name, quint32 argb,
                                  std::function<void()> onTap)
{
    auto* b = new QPushButton;
    b->setObjectName(name);
    b->setToolTip(tip);
    QIcon icon = recordingsGlyph(glyph, argb);
    // Dimmed while a save runs, so a button that does nothing looks it.
    const quint32 faint = (argb & 0x00FFFFFFu) | 0x59000000u;
    // Without a pixmap of its own for the disabled state, QIcon would derive a greyed one from the
    // style. The faint colour keeps the red, green and blue and sets alpha to 0x59, 89 of 255 or
    // about 35 percent.
    icon.addPixmap(recordingsGlyph(glyph, faint).pixmap(QSize(18, 18), 2.0), QIcon::Disabled);
    b->setIcon(icon);
    b->setIconSize(QSize(18, 18));
    b->setFixedSize(32, 32);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;border-radius:16px;}"
                                    "QPushButton:hover{background:rgba(127,127,127,40);}"
                                    "QPushButton:disabled{background:transparent;}"));
    // The button is both sender and context, so the connection and the stored function go away
    // with it when render() throws old tiles out.
    QObject::connect(b, &QPushButton::clicked, b, [fn = std::move(onTap)] { fn(); });
    return b;
}

} // namespace

// The function is shared by every instance of the screen and stays until it is replaced. Passing
// an empty one brings the normal save back.
void LiveRecordingsScreen::setSaveFunctionForTesting(SaveFunction fn)
{
    recordingsSaveOverride() = std::move(fn);
}

// Builds the fixed frame once; later changes only touch the contents of list_ and the current
// page. The pages must be added in the order spinner, empty, list, because render() selects them
// by the indexes 0, 1 and 2.
LiveRecordingsScreen::LiveRecordingsScreen(std::optional<QString> activePath, QWidget* parent)
    : QWidget(parent), activePath_(std::move(activePath))
{
    setObjectName(QStringLiteral("liveRecordingsScreen"));
    PhoneKit::stylePage(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = PhoneKit::header(QStringLiteral("●"), QStringLiteral("Recordings"), [this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->pop();
        else
            window()->close();
    });
    const LivePalette& p = LivePalette::of(this);
    refresh_ = recordingsIconButton(ZqIcon::Glyph::settings, QStringLiteral("Refresh"), QStringLiteral("refresh"),
                                    p.text, [this] { startTask(_reload()); });
    // The refresh button shows a text character, so the glyph given to the helper is cleared
    // again. Its dimmed pixmap goes too, which is why the style sheet below adds a separate colour
    // for the disabled text.
    refresh_->setText(QStringLiteral("⟳"));
    refresh_->setIcon({});
    refresh_->setStyleSheet(refresh_->styleSheet() +
                            QStringLiteral("QPushButton{color:%1;font-size:20px;}QPushButton:disabled{color:%2;}")
                                .arg(PhoneKit::css(p.text), PhoneKit::css(p.textFaint)));
    // addStretch() belongs to the box layouts and not to QLayout, hence the cast. It is unchecked
    // and relies on PhoneKit::header() using a QHBoxLayout.
    static_cast<QHBoxLayout*>(header->layout())->addStretch(1);
    header->layout()->addWidget(refresh_);
    column->addWidget(header);

    auto* body = new QWidget;
    states_ = new QStackedLayout(body);
    states_->addWidget(Spinner::centredPage(body));

    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("recordingsEmpty"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(recordingsGlyphView(ZqIcon::Glyph::camera, p.textFaint, 56), 0, Qt::AlignHCenter);
    emptyColumn->addWidget(PhoneKit::text(QStringLiteral("No recordings yet"), p.textMuted, 15, true), 0,
                           Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    states_->addWidget(empty);

    QScrollArea* scroll = PhoneKit::scroll();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("recordingsList"));
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(20, 8, 20, 20);
    list_->setSpacing(8);
    scroll->setWidget(content);
    states_->addWidget(scroll);
    column->addWidget(body, 1);

    // Has to come last: the coroutine runs up to its first wait inside this call, and the render()
    // in it already uses refresh_ and states_.
    startTask(_reload());
}

// Takes over a coroutine that nobody awaits, for callers such as the constructor and click
// handlers that cannot wait themselves. Control comes back here before the task has necessarily
// ended.
void LiveRecordingsScreen::startTask(QCoro::Task<void>&& task)
{
    AppErrorHooks::runGuarded(std::move(task));
}

// The longer ending is tested first because a ".part.mp4" name also ends in ".mp4".
// "live_1700000000000.part.mp4" loses 9 characters and becomes "live_1700000000000"; a name with
// another ending is returned whole.
QString LiveRecordingsScreen::_nameOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (name.endsWith(QStringLiteral(".part.mp4"), Qt::CaseInsensitive))
        return name.left(name.size() - 9);
    if (name.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive))
        return name.left(name.size() - 4);
    return name;
}

// Reads the digits after "live_" as milliseconds since 1970: live_1700000000000 is 14 November
// 2023, 22:13:20 UTC, converted to the system time zone. Fewer than 12 digits give no date, and of
// a longer run the first 14 count. The pattern is searched in the entire path.
std::optional<QDateTime> LiveRecordingsScreen::_dateOf(const QString& path)
{
    static const QRegularExpression stamp(QStringLiteral("live_(\\d{12,14})"));
    const QRegularExpressionMatch m = stamp.match(path);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 ms = m.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone());
}

QString LiveRecordingsScreen::_when(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return {};
    const QDate d = date->date();
    const QTime t = date->time();
    // Hours 0 and 12 both leave remainder 0 and must read 12: 0:05 becomes 12:05 AM, 12:05 becomes
    // 12:05 PM and 13:07 becomes 1:07 PM.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    // Each arg() fills the lowest marker still left, so the calls must stay in the order day,
    // month, year, hour, minute, half of the day.
    return QStringLiteral("%1/%2/%3  %4:%5 %6")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year())
        .arg(hour12)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString LiveRecordingsScreen::_length(double seconds)
{
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // lengths.
    if (!(seconds >= 0.5))
        return QString();
    // Rounding comes before the split so that it carries over: 3599.6 becomes 3600 and shows as
    // 1:00:00, while 65.4 shows as 1:05.
    const qint64 total = qint64(seconds + 0.5);
    const qint64 h = total / 3600, m = (total / 60) % 60, s = total % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

// Returns the length with its leading separator, or nothing while it is unknown. The first call
// for a file stores 0 and starts a probe; without that placeholder each render() would start
// another one. The probe renders again once it has an answer. The recording still being written is
// not probed, and neither is a path with no file behind it.
QString LiveRecordingsScreen::lengthPart(const QString& path)
{
    const auto known = lengths_.find(path);
    if (known != lengths_.end()) {
        const QString shown = _length(known->second);
        return shown.isEmpty() ? shown : QStringLiteral("  \u00B7  ") + shown;
    }
    if (!path.isEmpty() && path != activePath_ && QFileInfo(path).isFile()) {
        lengths_[path] = 0; // asked once
        startTask(probeLength(path));
    }
    return QString();
}

// The path is taken by value because the caller's string may belong to unsaved_, which a reload
// can replace while the probe is waiting.
QCoro::Task<void> LiveRecordingsScreen::probeLength(QString path)
{
    QPointer<LiveRecordingsScreen> self = this;
    auto probing = FFmpegService::getVideoDuration(path);
    const double seconds = co_await probing;
    // An unusable length leaves the 0 in lengths_, so the file is not probed again by this screen
    // and its tile simply shows no length.
    if (!self || seconds < 0.5)
        co_return;
    self->lengths_[path] = seconds;
    // During a reload this only shows the spinner again; the render() that ends the reload then
    // picks the stored length up.
    self->render();
}

// Units are powers of 1024, and only gigabytes keep decimals: 1610612736 gives "1.50 GB", 5242880
// gives "5 MB" and 500 bytes round down to "0 KB".
QString LiveRecordingsScreen::_size(qint64 bytes)
{
    if (bytes >= 1073741824)
        return QString::number(double(bytes) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 0) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" KB");
}

// The recording being written and the one being saved, by final path: a save finishes a
// part file by writing the final file beside it, which grows from zero bytes.
QStringList LiveRecordingsScreen::keptOutOfCleanup() const
{
    QStringList keep;
    if (activePath_)
        keep << LiveRecordingFiles::finalPathFor(*activePath_);
    if (savingPath_)
        keep << LiveRecordingFiles::finalPathFor(*savingPath_);
    return keep;
}

// Gathers everything into locals across several waits and assigns the members in one go at the
// end, so render() never sees a half-filled list. Migration and sweep run before the listing, so
// that the listing reflects what they changed.
QCoro::Task<void> LiveRecordingsScreen::_reload()
{
    QPointer<LiveRecordingsScreen> self(this);
    // Reloads can overlap, and the newest one wins. If a second call raises the counter from 1 to
    // 2, the first finds 1 != 2 after its waits and drops its results; the spinner stays until the
    // second finishes.
    const int generation = ++reloads_;
    loading_ = true;
    render();
    QStringList keep = keptOutOfCleanup();

    auto migrating = LiveRecordingFiles::migrateLegacy();
    co_await migrating;
    // A save can begin or end during any of these waits, so the protected paths are worked out
    // again after each. Once the screen is gone, the last list remains in use.
    if (self)
        keep = keptOutOfCleanup();
    auto sweeping = LiveRecordingFiles::sweep(keep);
    co_await sweeping;
    if (self)
        keep = keptOutOfCleanup();
    auto listing = LiveRecordingFiles::unsaved(activePath_.value_or(QString()));
    const QStringList files = co_await listing;
    if (self)
        keep = keptOutOfCleanup();
    const QString saving = self ? savingPath_.value_or(QString()) : QString();
    QList<UnsavedFile> listed;
    for (const QString& path : files) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        // The recording being saved keeps its tile (and its progress); what its save
        // writes beside it is neither listed nor cleaned up.
        const bool beingSaved = keep.contains(LiveRecordingFiles::finalPathFor(path));
        if (beingSaved && path != saving)
            continue;
        // Loading also cleans up: a file of at most kEmptyBytes is removed from disk, not just
        // hidden. The one being saved is exempt whatever its size, since deleting it would pull
        // the source from under the save.
        if (info.size() <= kEmptyBytes && !beingSaved) {
            QFile::remove(path);
            continue;
        }
        listed.push_back({path, info.size()});
    }
    auto reading = LiveRecordingFiles::saved();
    Json entries = co_await reading;
    auto measuring = LiveRecordingFiles::folderBytes();
    const qint64 bytes = co_await measuring;

    if (!self || generation != reloads_)
        co_return;
    unsaved_ = std::move(listed);
    // Entries of recordings still inside the app (a recording a full disk cut short) are
    // the "Not saved" tiles' business: the files themselves are listed there.
    saved_ = Json::array();
    // An index that is not an array counts as empty. An entry without "where" reads as an empty
    // string, so it passes this filter and is listed.
    if (entries.is_array())
        for (Json& e : entries)
            if (recordingsEntryText(e, "where") != QLatin1String("app"))
                saved_.push_back(std::move(e));
    folderBytes_ = bytes;
    loading_ = false;
    render();
}

// The name is taken by value because callers pass a temporary, which would be gone while the
// dialog is still waiting for an answer.
QCoro::Task<bool> LiveRecordingsScreen::_confirmDelete(QString name)
{
    LiveDialog::ConfirmOptions options;
    options.cancelLabel = QStringLiteral("Cancel");
    options.confirmColor = kDeleteColor;
    auto asking = LiveDialog::confirm(this, QStringLiteral("Delete recording?"),
                                      QLatin1Char('"') + name + QStringLiteral("\" will be deleted. This cannot be undone."),
                                      QStringLiteral("Delete"), options);
    co_return co_await asking;
}

QCoro::Task<void> LiveRecordingsScreen::_deleteUnsaved(UnsavedFile file)
{
    if (savingPath_)
        co_return;
    QPointer<LiveRecordingsScreen> self(this);
    auto asking = _confirmDelete(_nameOf(file.path));
    const bool yes = co_await asking;
    // savingPath_ is tested a second time because a save may have started while the question was
    // open, and the answer must not remove a file that is being copied.
    if (!self || !yes || savingPath_)
        co_return;
    QFile::remove(file.path);
    // The finished file beside a part file is complete and has a tile of its own when it
    // is listed; it goes with the part file only when it was too small to be listed.
    if (LiveRecordingFiles::isPart(file.path)) {
        const QString finalPath = LiveRecordingFiles::finalPathFor(file.path);
        const bool listed = std::any_of(unsaved_.begin(), unsaved_.end(),
                                        [&](const UnsavedFile& f) { return f.path == finalPath; });
        // unsaved_ still holds the result of the last finished reload, which is what the user saw
        // when choosing. The second test spares the final path that the running recording or a
        // save is bound for.
        if (!listed && !keptOutOfCleanup().contains(finalPath))
            QFile::remove(finalPath);
    }
    auto reloading = _reload();
    co_await reloading;
}

// Removes the index entry and, for a recording placed in the user's files, the file as well. An
// entry in the gallery fails the "files" test below, so only its line in the list goes.
QCoro::Task<void> LiveRecordingsScreen::_deleteSaved(Json entry)
{
    QPointer<LiveRecordingsScreen> self(this);
    const QString path = recordingsEntryText(entry, "path");
    auto asking = _confirmDelete(_nameOf(path));
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    // The index is a file on disk: only a recording it really names is deleted, never
    // another file its path may have been pointed at.
    const QString name = recordingsEntryText(entry, "name");
    const QFileInfo info(path);
    // isFile() follows symbolic links, so they are excluded separately. The name stored in the
    // entry must also equal the last part of its path.
    if (recordingsEntryText(entry, "where") == QLatin1String("files") && !path.isEmpty() && info.isFile() &&
        !info.isSymLink() && info.fileName() == name && name.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive))
        QFile::remove(path);
    // The entry has to be forgotten before the reload, which reads the index again and would
    // otherwise bring the tile back.
    auto forgetting = LiveRecordingFiles::forget(path);
    co_await forgetting;
    if (!self)
        co_return;
    auto reloading = _reload();
    co_await reloading;
}

QCoro::Task<void> LiveRecordingsScreen::_play(QString path)
{
    QPointer<LiveRecordingsScreen> self(this);
    if (QFileInfo(path).isFile()) {
        auto playing = showVideoPopup(this, _nameOf(path), path);
        co_await playing;
        co_return;
    }
    // The dialog is started without waiting for it, so the list refreshes behind it. An unsaved
    // file that has vanished loses its tile then, because _reload() skips paths that do not exist.
    startTask(LiveErrorDialog::show(this, QStringLiteral("File not found"),
                                    QStringLiteral("This recording is no longer where it was saved."), path));
    auto reloading = _reload();
    co_await reloading;
}

QCoro::Task<void> LiveRecordingsScreen::_save(UnsavedFile file)
{
    if (savingPath_)
        co_return;
    QPointer<LiveRecordingsScreen> self(this);
    // Set before the first wait, so a second click already finds it and returns. The render()
    // below needs it too: it gives this tile the progress bar and disables Save and Delete on the
    // other unsaved tiles.
    savingPath_ = file.path;
    saveProgress_.reset();
    render();
    // Progress may be reported after the screen has closed or the save has ended, so both are
    // tested first. The fraction is stored even when no bar exists, for instance behind the
    // spinner, and the next tile built starts from it. On the scale of 1000, 0.425 sets the bar to
    // 425.
    auto onProgress = [self](double fraction) {
        if (!self || !self->savingPath_)
            return;
        self->saveProgress_ = std::clamp(fraction, 0.0, 1.0);
        if (self->saveBar_) {
            self->saveBar_->setRange(0, 1000);
            self->saveBar_->setValue(int(*self->saveProgress_ * 1000));
        }
    };
    std::optional<QString> saved;
    try {
        const SaveFunction& fn = recordingsSaveOverride();
        auto saving = fn ? fn(file.path, onProgress) : LiveRecordingFiles::saveToUserPlace(file.path, onProgress);
        saved = co_await saving;
    } catch (const std::exception&) {
        // An exception and an empty result are treated alike: both lead to the error dialog below.
        saved.reset();
    }
    if (!self)
        co_return;
    // Cleared before the reload, because keptOutOfCleanup() would otherwise go on hiding the
    // finished file and the tile would keep its progress bar.
    savingPath_.reset();
    saveProgress_.reset();
    if (!saved)
        startTask(LiveErrorDialog::show(this, QStringLiteral("Recording not saved"),
                                        QStringLiteral("The recording could not be saved. Check the storage and the "
                                                       "save folder in settings, then try again. It is still inside the app."),
                                        QStringLiteral("saveToUserPlace returned null for ") + file.path));
    else
        Notice::show(this, QStringLiteral("Recording saved to your files."));
    auto reloading = _reload();
    co_await reloading;
}

// Rebuilds the visible page from the members and can be called at any time after construction.
// While loading it leaves the old tiles in place behind the spinner.
void LiveRecordingsScreen::render()
{
    refresh_->setEnabled(!loading_);
    // The bar belongs to a tile that is about to be deleted, so the pointer is dropped first.
    // _unsavedTile() sets it again if a save is still running.
    saveBar_ = nullptr;
    if (loading_) {
        states_->setCurrentIndex(0);
        return;
    }
    if (unsaved_.isEmpty() && saved_.empty()) {
        states_->setCurrentIndex(1);
        return;
    }
    // The old tiles are deleted after this turn: the button that asked for the change
    // may be among them.
    PhoneKit::clear(list_);
    if (!unsaved_.isEmpty()) {
        list_->addWidget(_sectionTitle(QStringLiteral("Not saved"), int(unsaved_.size()), kUnsavedColor,
                                       folderBytes_ >= 1 ? _size(folderBytes_) + QStringLiteral(" kept in the app")
                                                         : QString()));
        for (const UnsavedFile& f : unsaved_)
            list_->addWidget(_unsavedTile(f));
    }
    if (!saved_.empty()) {
        list_->addWidget(_sectionTitle(QStringLiteral("Saved"), int(saved_.size()), kSavedColor));
        for (const Json& e : saved_)
            list_->addWidget(_savedTile(e));
    }
    list_->addStretch(1);
    states_->setCurrentIndex(2);
}

QWidget* LiveRecordingsScreen::_sectionTitle(const QString& title, int count, quint32 color, const QString& note)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("sectionTitle"));
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(2, 12, 2, 2);
    lay->setSpacing(8);
    const LivePalette& p = LivePalette::of(this);
    lay->addWidget(PhoneKit::dot(color, 8));
    QLabel* heading = PhoneKit::text(title + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'), p.text, 13, true);
    heading->setObjectName(QStringLiteral("sectionHeading"));
    lay->addWidget(heading);
    lay->addStretch(1);
    if (!note.isEmpty()) {
        QLabel* noteLabel = PhoneKit::text(note, p.textMuted, 12);
        noteLabel->setObjectName(QStringLiteral("sectionNote"));
        lay->addWidget(noteLabel);
    }
    return row;
}

// Common layout of both kinds of tile. The widgets passed in become children of the frame through
// its layouts and are deleted with it; the one below the texts may be null.
QWidget* LiveRecordingsScreen::_card(QWidget* icon, const QString& name, const QString& detail, QWidget* below,
                                     const QList<QWidget*>& buttons)
{
    auto* frame = new QFrame;
    const LivePalette& p = LivePalette::of(this);
    // The leading dot limits the rule to widgets whose class is exactly QFrame. Without it the
    // labels inside, which derive from QFrame, would get a border and background of their own.
    frame->setStyleSheet(QStringLiteral(".QFrame{background:%1;border:1px solid %2;border-radius:10px;}")
                             .arg(PhoneKit::css(p.panel), PhoneKit::css(p.line)));
    auto* lay = new QHBoxLayout(frame);
    lay->setContentsMargins(12, 10, 10, 10);
    lay->setSpacing(10);
    lay->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel* nameLabel = PhoneKit::text(name, p.text, 13, true);
    nameLabel->setObjectName(QStringLiteral("recordingName"));
    nameLabel->setMinimumWidth(40);
    // With the Ignored policy a long name does not widen the tile; the label takes the width it is
    // given, down to 40.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameLabel->setToolTip(name);
    // One line, cut with an ellipsis where the tile is narrow.
    nameLabel->setText(nameLabel->fontMetrics().elidedText(name, Qt::ElideRight, 520));
    texts->addWidget(nameLabel);
    QLabel* detailLabel = PhoneKit::text(detail, p.textMuted, 11);
    detailLabel->setObjectName(QStringLiteral("recordingDetail"));
    texts->addWidget(detailLabel);
    if (below)
        texts->addWidget(below);
    lay->addLayout(texts, 1);
    for (QWidget* b : buttons)
        lay->addWidget(b);
    return frame;
}

QWidget* LiveRecordingsScreen::_unsavedTile(const UnsavedFile& file)
{
    const LivePalette& p = LivePalette::of(this);
    const QString dot = QStringLiteral("  \u00B7  ");
    // With a system zone of UTC, a recovered part file may read "14/11/2023  10:13 PM  ·  1:05  ·
    // 5 MB  ·  Recovered". Building the text can start a length probe through lengthPart().
    const QString detail = _when(_dateOf(file.path)) + lengthPart(file.path) + dot + _size(file.length) +
                           (LiveRecordingFiles::isPart(file.path) ? dot + QStringLiteral("Recovered") : QString());
    QWidget* tile = nullptr;
    // The tile being saved gets a bar in place of its buttons, so it cannot be played, deleted or
    // saved again meanwhile. On the other unsaved tiles Play stays usable.
    if (savingPath_ && *savingPath_ == file.path) {
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("saveProgress"));
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        bar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:2px;}"
                                          "QProgressBar::chunk{background:%2;border-radius:2px;}")
                               .arg(PhoneKit::css(p.line), PhoneKit::css(p.accent)));
        if (saveProgress_) {
            bar->setRange(0, 1000);
            bar->setValue(int(*saveProgress_ * 1000));
        } else {
            // A range from 0 to 0 makes QProgressBar show a busy animation, used until the first
            // fraction arrives.
            bar->setRange(0, 0);
        }
        saveBar_ = bar;
        tile = _card(recordingsGlyphView(ZqIcon::Glyph::camera, kUnsavedColor, 22), _nameOf(file.path), detail, bar, {});
    } else {
        const bool idle = !savingPath_;
        QPushButton* play = recordingsIconButton(ZqIcon::Glyph::play, QStringLiteral("Play"), QStringLiteral("play"),
                                                 p.text, [this, path = file.path] { startTask(_play(path)); });
        // The handlers capture copies, because the reference points into unsaved_, which a reload
        // replaces.
        QPushButton* save = PhoneKit::button(QStringLiteral("Save"), true, [this, file] { startTask(_save(file)); });
        save->setObjectName(QStringLiteral("save"));
        save->setEnabled(idle);
        QPushButton* remove = recordingsIconButton(ZqIcon::Glyph::trash, QStringLiteral("Delete"), QStringLiteral("delete"),
                                                   p.textMuted, [this, file] { startTask(_deleteUnsaved(file)); });
        remove->setEnabled(idle);
        tile = _card(recordingsGlyphView(ZqIcon::Glyph::camera, kUnsavedColor, 22), _nameOf(file.path), detail, nullptr,
                     {play, save, remove});
    }
    tile->setProperty("recordingPath", file.path);
    tile->setObjectName(QStringLiteral("unsavedTile"));
    return tile;
}

// An entry without "where" is treated as lying in the user's files. Gallery entries get no Play
// button and no length, so their path is never probed.
QWidget* LiveRecordingsScreen::_savedTile(const Json& entry)
{
    const LivePalette& p = LivePalette::of(this);
    const QString path = recordingsEntryText(entry, "path");
    const bool gallery = recordingsEntryText(entry, "where", QStringLiteral("files")) == QLatin1String("gallery");
    // The time in the file name comes first, as it belongs to the recording itself; savedAt stands
    // in only when the name carries none.
    std::optional<QDateTime> date = _dateOf(path);
    if (!date) {
        const QDateTime at = QDateTime::fromString(recordingsEntryText(entry, "savedAt"), Qt::ISODateWithMs);
        if (at.isValid())
            date = at;
    }
    const QString dot = QStringLiteral("  \u00B7  ");
    const QString detail = _when(date) + (gallery ? QString() : lengthPart(path)) + dot + _size(recordingsEntrySize(entry)) + dot +
                           (gallery ? QStringLiteral("In gallery") : QStringLiteral("In your files"));
    QList<QWidget*> buttons;
    if (!gallery)
        buttons << recordingsIconButton(ZqIcon::Glyph::play, QStringLiteral("Play"), QStringLiteral("play"), p.text,
                                        [this, path] { startTask(_play(path)); });
    // Both looks of this button call _deleteSaved(), which decides from the entry itself whether a
    // file is removed. The entry is copied, since saved_ is rebuilt on reload.
    buttons << recordingsIconButton(gallery ? ZqIcon::Glyph::close : ZqIcon::Glyph::trash,
                                    gallery ? QStringLiteral("Remove from list") : QStringLiteral("Delete"),
                                    QStringLiteral("delete"), p.textMuted,
                                    [this, entry] { startTask(_deleteSaved(entry)); });
    QWidget* tile = _card(recordingsGlyphView(gallery ? ZqIcon::Glyph::image : ZqIcon::Glyph::folder, kSavedColor, 22),
                          _nameOf(path), detail, nullptr, buttons);
    tile->setProperty("recordingPath", path);
    tile->setObjectName(QStringLiteral("savedTile"));
    return tile;
}
