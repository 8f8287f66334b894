/*
 * Lists the .mp4 files of the recordings folder as cards and lets the user play, rename, select
 * and delete them. load() reads the folder into recordings_, and refresh() rebuilds the title bar
 * and body from the current state, so a change of state is followed by a refresh. A card without
 * an entry in facts_ asks for one through requestMeta(); pump() reads at most two files at a time
 * and refreshes as each one finishes. Deleting and renaming change the file first, then bring
 * facts_ in line and call load(). Paths are the keys throughout, so they must be spelled the same
 * way everywhere.
 */
#include "app/screens/reporter_recordings_screen.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

#include "app/config/app_theme.h"
#include "app/services/app_error_hooks.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/media_service.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/recording_settings_dialog.h"
#include "app/widgets/report_dialogs.h"
#include "app/widgets/video_popup.h"

namespace {

using Json = nlohmann::ordered_json;

// Accepts a JSON number or a number written as text: 12.5 and "12.5" both give 12.5. A missing
// key, unreadable text or another type gives 0, which the callers treat as unknown.
double recordingsNumber(const Json& probe, const char* key)
{
    const auto it = probe.find(key);
    if (it == probe.end())
        return 0;
    if (it->is_number())
        return it->get<double>();
    if (it->is_string()) {
        bool ok = false;
        const double v = QString::fromStdString(it->get<std::string>()).toDouble(&ok);
        return ok ? v : 0;
    }
    return 0;
}

// The card's 64 x 48 picture: the thumbnail cropped to fill (or a camera on a light
// tint), then a veil with a check mark when selected, else a play mark.
QPixmap recordingThumbPixmap(const QPixmap& thumbnail, bool selected, const ThemeColors& c, qreal ratio)
{
    const QSize box(64, 48);
    // The pixmap holds device pixels, 128 x 96 at a ratio of 2, while the ratio set on it lets the
    // drawing below keep to 64 x 48 coordinates.
    QPixmap out(box * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), box), 6, 6);
    // Set before the first drawing, so the picture, tint and veil all get the rounded corners.
    p.setClipPath(clip);
    if (!thumbnail.isNull()) {
        // Expanding covers the whole box and lets the longer side stick out. A 1920 x 1080
        // thumbnail becomes 85 x 48 and is drawn at x = -10, so about the same strip is cut off on
        // the left and right.
        const QSize fill = thumbnail.size().scaled(box, Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRect(QPoint((box.width() - fill.width()) / 2, (box.height() - fill.height()) / 2), fill), thumbnail);
    } else {
        QColor tint = c.primary;
        tint.setAlphaF(0.16);
        p.fillRect(QRectF(QPointF(0, 0), box), tint);
        p.drawPixmap(QRect(20, 12, 24, 24), GlyphIcons::pixmap(GlyphIcons::Camera, 24, c.primary));
    }
    p.setPen(Qt::NoPen);
    if (selected) {
        QColor veil = c.primary;
        veil.setAlphaF(0.6);
        p.fillRect(QRectF(QPointF(0, 0), box), veil);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The check mark replaces the play mark, as a tap now selects. The camera picture gets no
        // play mark in either state.
        p.drawPolyline(QPolygonF({QPointF(23, 24), QPointF(29, 30), QPointF(41, 18)}));
    } else if (!thumbnail.isNull()) {
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawEllipse(QPointF(32, 24), 11, 11);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(28, 18), QPointF(38, 24), QPointF(28, 30)}));
    }
    return out;
}

} // namespace

QString ReporterRecordingsScreen::recordingsDir() { return AppDirs::files() + QStringLiteral("/reporter_recordings"); }

// Without a separator both searches give -1, and adding 1 keeps the whole name. A stamped name is
// shown with the day first, and its seconds are matched but left out. Other names only lose the
// part after the last dot: "clip.final.mp4" gives "clip.final".
QString ReporterRecordingsScreen::friendlyName(const QString& path)
{
    const QString name = path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    static const QRegularExpression stamp(QStringLiteral("rec_(\\d{4})(\\d{2})(\\d{2})_(\\d{2})(\\d{2})(\\d{2})"));
    if (const auto m = stamp.match(name); m.hasMatch())
        return QStringLiteral("Recording %1-%2-%3 %4:%5").arg(m.captured(3), m.captured(2), m.captured(1), m.captured(4), m.captured(5));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place is no extension, so ".mp4" stays as it is and the name never comes out
    // empty because of it.
    return dot > 0 ? name.left(dot) : name;
}

// Minutes are not split into hours: 125000 ms gives "02:05" and 3725000 ms gives "62:05". Anything
// below 1 ms counts as unknown.
QString ReporterRecordingsScreen::fmtDur(qint64 ms)
{
    if (ms < 1)
        return QStringLiteral("--:--");
    return QStringLiteral("%1:%2").arg(ms / 60000, 2, 10, QLatin1Char('0')).arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'));
}

// KB are rounded to whole numbers, MB to one decimal: 1536 bytes give "2 KB" and 5242880 bytes
// give "5.0 MB". Zero or less gives an empty text, which factsLine() leaves out.
QString ReporterRecordingsScreen::fmtSize(qint64 bytes)
{
    if (bytes < 1)
        return {};
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg(std::llround(bytes / 1024.0));
    return QStringLiteral("%1 MB").arg(bytes / 1048576.0, 0, 'f', 1);
}

QString ReporterRecordingsScreen::factsLine(const Meta& meta)
{
    QStringList parts{fmtDur(meta.durationMs)};
    // Skipping the size here avoids two separators in a row when it is unknown.
    if (meta.size >= 1)
        parts << fmtSize(meta.size);
    parts << (meta.portrait ? QStringLiteral("Portrait") : QStringLiteral("Landscape"));
    return parts.join(QStringLiteral("  ·  "));
}

// The size comes from the file system, so it is kept even when the probe failed; the other fields
// then stay at their defaults. The probe gives seconds, so 12.345 becomes 12345 ms.
ReporterRecordingsScreen::Meta ReporterRecordingsScreen::metaFromProbe(const Json& probe, qint64 size)
{
    Meta meta;
    meta.size = size;
    if (!probe.is_object() || probe.contains("error"))
        return meta;
    meta.durationMs = std::llround(recordingsNumber(probe, "duration") * 1000);
    double w = recordingsNumber(probe, "width");
    double h = recordingsNumber(probe, "height");
    // ffprobe may say -90 for 270.
    const int rotation = ((int(std::lround(recordingsNumber(probe, "rotation"))) % 360) + 360) % 360;
    // Width and height are those of the stored picture. A 1920 x 1080 clip with a rotation of 90
    // is seen as 1080 x 1920 and so counts as portrait.
    if (rotation == 90 || rotation == 270)
        std::swap(w, h);
    // A square clip counts as portrait. The test for h > 0 keeps a probe without sizes, 0 x 0,
    // from passing as one.
    meta.portrait = h >= w && h > 0;
    return meta;
}

ReporterRecordingsScreen::ReporterRecordingsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reporterRecordingsScreen"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    titleBar_ = new QWidget(this);
    titleBar_->setObjectName(QStringLiteral("recordingsTopBar"));
    column_->addWidget(titleBar_);
    // refresh() fills titleBar_ and adds the body below it, so the bar has to be in the column
    // before this call.
    refresh();
    AppErrorHooks::runGuarded(load());
}

ReporterRecordingsScreen::~ReporterRecordingsScreen() = default;

// An empty result means the file has not been read yet, which is not the same as read with unknown
// values. buildCard() relies on that to decide whether to ask.
std::optional<ReporterRecordingsScreen::Meta> ReporterRecordingsScreen::metaOf(const QString& path) const
{
    const auto it = facts_.find(path);
    return it == facts_.end() ? std::nullopt : std::optional<Meta>(it->second);
}

void ReporterRecordingsScreen::notice(const QString& text, bool error)
{
    if (error)
        Notice::showError(this, text, 2000);
    else
        Notice::show(this, text, 2000);
}

// Nothing is awaited in here, so the folder is read and the list drawn by the time the call
// returns. Callers can still await it like the other tasks.
QCoro::Task<void> ReporterRecordingsScreen::load()
{
    loading_ = true;
    refresh();
    QStringList found;
    const QString dir = recordingsDir();
    // Creates the folder on a first visit, so that case ends in an empty list.
    QDir().mkpath(dir);
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
        if (info.isFile() && info.absoluteFilePath().toLower().endsWith(QLatin1String(".mp4")))
            found << QDir(dir).filePath(info.fileName());
    // Descending by path. Stamped names start with the year and have a fixed width, so the newest
    // of them come first; renamed files are placed by their new name.
    std::sort(found.begin(), found.end(), std::greater<QString>());
    recordings_ = found;
    loading_ = false;
    refresh();
    co_return;
}

// Each rebuild of a card without facts calls this again. pending_ holds a path from the moment it
// is queued until its read is over, so it is not queued twice.
void ReporterRecordingsScreen::requestMeta(const QString& path)
{
    if (facts_.count(path) || pending_.count(path))
        return;
    pending_.insert(path);
    waiting_ << path;
    pump();
}

// Keeps two reads going while paths wait. With three waiting, the first two start now and the
// third starts when either of them ends and calls this again.
void ReporterRecordingsScreen::pump()
{
    while (probing_ < 2 && !waiting_.isEmpty()) {
        const QString path = waiting_.takeFirst();
        ++probing_;
        // The screen and the path are parameters, not captures: a coroutine keeps its parameters,
        // while the captures would die with this temporary lambda at the first suspension.
        AppErrorHooks::runGuarded([](QPointer<ReporterRecordingsScreen> self, QString p) -> QCoro::Task<void> {
            auto reading = self->metaFor(p);
            co_await reading;
            // The screen may have been closed during the read, so its members are touched only
            // after this check.
            if (!self)
                co_return;
            // The count and pending_ are put right before refresh(), because the cards it builds
            // can call requestMeta() and pump() themselves.
            --self->probing_;
            self->pending_.erase(p);
            self->refresh();
            self->pump();
        }(this, path));
    }
}

// The path is taken by value so that it outlives the suspensions. Between the two awaits no member
// is used, and the cache is written only if the screen still exists.
QCoro::Task<ReporterRecordingsScreen::Meta> ReporterRecordingsScreen::metaFor(QString path)
{
    if (const auto it = facts_.find(path); it != facts_.end())
        co_return it->second;
    QPointer<ReporterRecordingsScreen> self(this);
    const qint64 size = QFileInfo(path).size();
    Meta meta;
    meta.size = size;
    // The probe and the thumbnail fail separately: a clip that cannot be probed may still get its
    // picture, and one without a picture keeps its duration.
    try {
        auto probing = FFmpegService::probeVideoInfo(path);
        const Json probe = co_await probing;
        meta = metaFromProbe(probe, size);
    } catch (const std::exception&) {
    }
    try {
        auto thumbing = MediaService::extractThumbnail(path, false);
        meta.thumbnail = co_await thumbing;
    } catch (const std::exception&) {
    }
    // Stored even when both reads failed. Otherwise the next refresh would find no facts for the
    // card and queue the same broken file again without end.
    if (self)
        facts_[path] = meta;
    co_return meta;
}

void ReporterRecordingsScreen::enterSelection(const QString& path)
{
    selectionMode_ = true;
    selected_.insert(path);
    refresh();
}

// erase() returns how many paths it removed, so 0 means the path was not selected and is added.
// Unticking the last one also leaves selection mode.
void ReporterRecordingsScreen::toggleSelect(const QString& path)
{
    if (!selected_.erase(path))
        selected_.insert(path);
    selectionMode_ = !selected_.empty();
    refresh();
}

// A second press, with everything already selected, leaves selection mode. Only the counts are
// compared, so the empty list is ruled out first, as 0 would equal 0.
void ReporterRecordingsScreen::selectAll()
{
    if (!recordings_.isEmpty() && int(selected_.size()) == recordings_.size()) {
        exitSelection();
        return;
    }
    selected_ = std::set<QString>(recordings_.begin(), recordings_.end());
    selectionMode_ = true;
    refresh();
}

void ReporterRecordingsScreen::exitSelection()
{
    selectionMode_ = false;
    selected_.clear();
    refresh();
}

// Takes the path by value because load() replaces the card whose click handler held it.
QCoro::Task<void> ReporterRecordingsScreen::deleteOne(QString path)
{
    ReportChoice ask{QStringLiteral("Delete recording?"), QStringLiteral("This permanently deletes this recording."),
                     {QStringLiteral("Cancel"), QStringLiteral("Delete")}, 1, true, false};
    // The answer is the index into the button texts, so 1 is "Delete"; any other result leaves the
    // file alone.
    if (ReportDialogs::seam().choose(this, ask) != 1)
        co_return;
    if (!QFile::remove(path)) {
        notice(QStringLiteral("Could not delete"), true);
        co_return;
    }
    // Dropped only after the file is gone, so a failed removal keeps its facts and needs no new
    // read.
    facts_.erase(path);
    notice(QStringLiteral("Deleted"));
    auto loading = load();
    co_await loading;
}

QCoro::Task<void> ReporterRecordingsScreen::deleteSelected()
{
    if (selected_.empty())
        co_return;
    const int n = int(selected_.size());
    // The ending depends on the count: "Delete 1 recording?" but "Delete 3 recordings?".
    ReportChoice ask{QStringLiteral("Delete %1 recording%2?").arg(n).arg(n > 1 ? QStringLiteral("s") : QString()),
                     QStringLiteral("This permanently deletes the selected recordings."),
                     {QStringLiteral("Cancel"), QStringLiteral("Delete")}, 1, true, false};
    if (ReportDialogs::seam().choose(this, ask) != 1)
        co_return;
    int deleted = 0;
    // selected_ itself is not changed inside the loop, which would disturb the iteration; it is
    // cleared afterwards.
    for (const QString& path : selected_) {
        if (QFile::remove(path)) {
            ++deleted;
            facts_.erase(path);
        }
    }
    // The count says what really went; a failure is not a success.
    if (deleted == n)
        notice(QStringLiteral("Deleted %1").arg(deleted));
    else
        notice(QStringLiteral("Deleted %1 of %2").arg(deleted).arg(n), true);
    // Cleared before load(), whose refresh then draws the normal bar and cards. Files that could
    // not be deleted come back unselected.
    selectionMode_ = false;
    selected_.clear();
    auto loading = load();
    co_await loading;
}

// The field starts with the friendly name, not the file name. An empty answer or a closed form
// changes nothing, and neither does a name that leads back to the same file.
QCoro::Task<void> ReporterRecordingsScreen::rename(QString path)
{
    ReportForm form;
    form.title = QStringLiteral("Rename recording");
    form.fields = {ReportField{QString(), QStringLiteral("Enter a name"), friendlyName(path), 1, false}};
    form.confirm = QStringLiteral("Save");
    const std::optional<QStringList> answer = ReportDialogs::seam().form(this, form);
    if (!answer || answer->isEmpty())
        co_return;
    QString name = answer->at(0).trimmed();
    if (name.isEmpty())
        co_return;
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|]"));
    // Replaces the characters Windows forbids in file names, among them the slashes that would
    // point into another folder. The name suggested for a stamped clip has a colon in its time, so
    // saving it unchanged turns that into "_".
    name.replace(unsafe, QStringLiteral("_"));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    const QString dir = QFileInfo(path).absolutePath();
    QString target = dir + QLatin1Char('/') + name + QStringLiteral(".mp4");
    // With clip.mp4 and clip_1.mp4 taken by others, "clip" becomes clip_2.mp4. The search also
    // stops at the file being renamed: clip_1.mp4 renamed to "clip" while clip.mp4 exists ends at
    // its own path, and the next test returns.
    for (int k = 1; QFileInfo::exists(target) && QFileInfo(target).absoluteFilePath() != QFileInfo(path).absoluteFilePath(); ++k)
        target = dir + QLatin1Char('/') + name + QStringLiteral("_%1.mp4").arg(k);
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        co_return;
    // The facts are copied before the entry is erased, so they can be put back if the rename fails
    // or moved to the new path if it succeeds, without another probe.
    std::optional<Meta> meta = metaOf(path);
    facts_.erase(path);
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(path, target)) {
        if (meta)
            facts_[path] = *meta;
        notice(QStringLiteral("Could not rename"), true);
        co_return;
    }
    // Built the way load() builds its paths. The lookup compares plain text, so another spelling
    // of the same folder would miss and the file would be read again.
    if (meta)
        facts_[QDir(recordingsDir()).filePath(QFileInfo(target).fileName())] = *meta;
    notice(QStringLiteral("Renamed"));
    auto loading = load();
    co_await loading;
}

QCoro::Task<void> ReporterRecordingsScreen::play(QString path)
{
    auto showing = showVideoPopup(this, friendlyName(path), path);
    co_await showing;
}

void ReporterRecordingsScreen::record() { notice(QStringLiteral("Recording works on the mobile app. Please use your phone."), true); }

QCoro::Task<void> ReporterRecordingsScreen::recordingSettings()
{
    auto showing = showRecordingSettingsDialog(this);
    co_await showing;
}

// Draws everything anew from the members, so the state must be set before the call. It also starts
// the reads, through the cards it builds.
void ReporterRecordingsScreen::refresh()
{
    const ThemeColors& c = AppTheme::current().colors;
    // A widget accepts no new layout while it has one. Deleting the layout leaves its widgets
    // alive, so the loop below removes them.
    delete titleBar_->layout();
    for (QWidget* w : titleBar_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Taken out at once but deleted later: refresh() is often called from the click of one of
        // these very buttons, which must survive until its signal has been handled.
        w->setParent(nullptr);
        w->deleteLater();
    }
    titleBar_->setStyleSheet(QStringLiteral("#recordingsTopBar{border-bottom:1px solid %1;}").arg(c.outlineVariant.name()));
    auto* bar = new QHBoxLayout(titleBar_);
    bar->setContentsMargins(8, 6, 8, 6);
    auto* title = new QLabel(titleBar_);
    title->setObjectName(QStringLiteral("recordingsTitle"));
    title->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
    // Adds the button to the bar as well, so the order of the calls, with the stretched title
    // between them, is the order on screen.
    const auto tool = [this, bar](const QString& text, const QString& tip, const QString& name, auto onClick) {
        auto* b = new QToolButton(titleBar_);
        b->setText(text);
        b->setToolTip(tip);
        b->setObjectName(name);
        b->setAutoRaise(true);
        // The size counts UTF-16 units, and the bin symbol takes two of them; the limit of 2
        // therefore covers each symbol used here but not "Select all".
        if (text.size() <= 2) // a symbol, drawn large enough to hit
            b->setStyleSheet(QStringLiteral("QToolButton{font-size:18px;padding:2px 6px;}"));
        connect(b, &QToolButton::clicked, this, onClick);
        bar->addWidget(b);
        return b;
    };
    if (selectionMode_) {
        tool(QStringLiteral("✕"), QStringLiteral("Cancel"), QStringLiteral("recordingsExitSelection"), [this] { exitSelection(); });
        title->setText(QStringLiteral("%1 selected").arg(selected_.size()));
        bar->addWidget(title, 1);
        tool(QStringLiteral("Select all"), QStringLiteral("Select all"), QStringLiteral("recordingsSelectAll"), [this] { selectAll(); });
        tool(QStringLiteral("🗑"), QStringLiteral("Delete"), QStringLiteral("recordingsDeleteSelected"),
             [this] { AppErrorHooks::runGuarded(deleteSelected()); })
            ->setEnabled(!selected_.empty());
    } else {
        tool(QStringLiteral("←"), QStringLiteral("Back"), QStringLiteral("recordingsBack"), [this] {
            if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
                nav->remove(this);
        });
        title->setText(QStringLiteral("Camera Recording"));
        bar->addWidget(title, 1);
        tool(QStringLiteral("⚙"), QStringLiteral("Recording settings"), QStringLiteral("recordingsSettings"),
             [this] { AppErrorHooks::runGuarded(recordingSettings()); });
    }

    // There is no body on the first call. Later the old one goes the same way as the bar's
    // buttons, since the click may have come from one of its cards.
    if (body_) {
        column_->removeWidget(body_);
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* v = new QVBoxLayout(body_);
    v->setContentsMargins(16, 12, 16, 12);
    column_->addWidget(body_, 1);
    // No cards are built while loading, so no reads are requested for a list about to be replaced.
    if (loading_) {
        auto* spin = new QLabel(QStringLiteral("Loading…"), body_);
        spin->setAlignment(Qt::AlignCenter);
        v->addWidget(spin, 1);
        return;
    }
    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* cards = new QVBoxLayout(inner);
    cards->setSpacing(8);
    if (recordings_.isEmpty()) {
        auto* icon = new QLabel(QStringLiteral("📷"), inner);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("font-size:48px;"));
        auto* head = new QLabel(QStringLiteral("No recordings yet"), inner);
        head->setObjectName(QStringLiteral("recordingsEmpty"));
        head->setAlignment(Qt::AlignCenter);
        head->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;"));
        auto* sub = new QLabel(QStringLiteral("Tap \"Record\" to capture a clip."), inner);
        sub->setAlignment(Qt::AlignCenter);
        cards->addStretch(1);
        cards->addWidget(icon);
        cards->addWidget(head);
        cards->addWidget(sub);
    }
    for (const QString& path : recordings_)
        cards->addWidget(buildCard(path));
    // Pushes the cards to the top; in an empty list it pairs with the stretch above the icon and
    // centres the message.
    cards->addStretch(1);
    scroll->setWidget(inner);
    v->addWidget(scroll, 1);
    // Attached again on each rebuild, because the scroll area is a new one each time.
    PullRefresh::attach(scroll, scroll, [this] { AppErrorHooks::runGuarded(load()); });
    if (!selectionMode_) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* rec = new QPushButton(QStringLiteral("⏺ Record"), body_);
        rec->setObjectName(QStringLiteral("recordingsRecord"));
        rec->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:16px;padding:10px 18px;font-weight:600;}")
                               .arg(c.primary.name(), c.onPrimary.name()));
        connect(rec, &QPushButton::clicked, this, [this] { record(); });
        row->addWidget(rec);
        v->addLayout(row);
    }
}

// The card is created without a parent; it gets one when refresh() adds it to the list's layout.
QWidget* ReporterRecordingsScreen::buildCard(const QString& path)
{
    const ThemeColors& c = AppTheme::current().colors;
    const bool selected = selected_.count(path) > 0;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("recordingCard"));
    QColor tint = c.primary;
    tint.setAlphaF(0.14);
    // The alpha of 36 is 0.14 of 255, rounded. The transparent border keeps a selected card the
    // same size as one with a visible border.
    card->setStyleSheet(selected ? QStringLiteral("#recordingCard{background:rgba(%1,%2,%3,36);border:1px solid transparent;border-radius:10px;}")
                                       .arg(tint.red())
                                       .arg(tint.green())
                                       .arg(tint.blue())
                                 : QStringLiteral("#recordingCard{border:1px solid %1;border-radius:10px;}").arg(c.outlineVariant.name()));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(8, 8, 8, 8);
    auto* thumb = new QPushButton(card);
    thumb->setObjectName(QStringLiteral("recordingThumb"));
    thumb->setFixedSize(64, 48);
    // Without facts, or without a thumbnail in them, the picture stays null and
    // recordingThumbPixmap() draws the camera.
    const std::optional<Meta> meta = metaOf(path);
    QPixmap picture;
    if (meta && meta->thumbnail)
        picture.loadFromData(*meta->thumbnail);
    thumb->setIcon(QIcon(recordingThumbPixmap(picture, selected, c, devicePixelRatioF())));
    thumb->setIconSize(QSize(64, 48));
    thumb->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:0;}"));
    connect(thumb, &QPushButton::clicked, this, [this, path] {
        if (selectionMode_)
            toggleSelect(path);
        else
            AppErrorHooks::runGuarded(play(path));
    });
    h->addWidget(thumb);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(friendlyName(path), card);
    name->setObjectName(QStringLiteral("recordingName"));
    name->setStyleSheet(QStringLiteral("font-weight:600;"));
    auto* facts = new QLabel(meta ? factsLine(*meta) : QStringLiteral("Reading…"), card);
    facts->setObjectName(QStringLiteral("recordingFacts"));
    facts->setStyleSheet(QStringLiteral("color:%1;").arg(c.onSurfaceVariant.name()));
    texts->addWidget(name);
    texts->addWidget(facts);
    h->addLayout(texts, 1);
    if (selectionMode_) {
        auto* box = new QCheckBox(card);
        box->setObjectName(QStringLiteral("recordingCheck"));
        box->setChecked(selected);
        // clicked comes only from the user, unlike toggled, which setChecked() would emit too.
        // toggleSelect() then rebuilds the card, and its box is set from selected_.
        connect(box, &QCheckBox::clicked, this, [this, path] { toggleSelect(path); });
        h->addWidget(box);
    } else {
        auto* more = new QToolButton(card);
        more->setText(QStringLiteral("⋮"));
        more->setAutoRaise(true);
        more->setStyleSheet(QStringLiteral("QToolButton{font-size:18px;padding:2px 8px;}QToolButton::menu-indicator{image:none;}"));
        more->setPopupMode(QToolButton::InstantPopup);
        // setMenu() takes no ownership, so the button is made the parent and the menu goes with
        // the card.
        auto* menu = new QMenu(more);
        connect(menu->addAction(QStringLiteral("Play")), &QAction::triggered, this, [this, path] { AppErrorHooks::runGuarded(play(path)); });
        connect(menu->addAction(QStringLiteral("Rename")), &QAction::triggered, this, [this, path] { AppErrorHooks::runGuarded(rename(path)); });
        connect(menu->addAction(QStringLiteral("Select")), &QAction::triggered, this, [this, path] { enterSelection(path); });
        connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this, [this, path] { AppErrorHooks::runGuarded(deleteOne(path)); });
        more->setMenu(menu);
        h->addWidget(more);
    }
    // The facts do not reach this card: when the read ends, refresh() builds a new one, which
    // finds them in facts_ and asks no more.
    if (!meta)
        requestMeta(path);
    return card;
}
