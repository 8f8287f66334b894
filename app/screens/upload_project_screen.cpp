/*
 * Lets the user choose how a project's videos and pictures are sent, then hands the project to the
 * upload queue. The choices live in members, and rebuild() draws the scrolling column anew from
 * them after a change, while the send bar stays outside that column. The stored mode and the "sent
 * before" answer arrive through coroutines after the first drawing. send() saves a reporter's
 * script, collects the videos to optimize, queues the task and moves on to the queue page.
 * Coroutines and the queue listener hold a shared flag that the destructor clears, and they check
 * it before touching the page again.
 */
#include "app/screens/upload_project_screen.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/config/app_theme.h"
#include "app/models/project_model.h"
#include "app/widgets/navigator.h"
#include "app/screens/upload_queue_screen.h"
#include "app/services/auth_service.h"
#include "app/services/project_service.h"
#include "app/services/settings_service.h"
#include "app/services/upload_queue_service.h"
#include "app/services/upload_registry_service.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/notice.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/tap_area.h"

namespace {
// Handed to runReported() with each task this page starts.
constexpr char kUploadProjectLogTag[] = "[UploadProject]";

// Like the other builders here, it returns a widget without a parent; the layout it is added to
// takes it over.
QLabel* uploadHeading(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px; padding-top: 8px;"));
    return label;
}

// Wrapped, so that a long explanation grows downwards instead of widening the page.
QLabel* uploadNote(const QString& text)
{
    QLabel* label = SettingsPage::smallText(text);
    label->setWordWrap(true);
    return label;
}

// A row with a radio mark, a title and an optional line under it.
QWidget* uploadRadioRow(const QString& title, const QString& line, bool selected, std::function<void()> onTap)
{
    // The mark is a plain character and holds no state. A tap runs onTap, which changes the page's
    // member, and the rebuild that follows draws the new mark.
    const ThemeColors& c = AppTheme::current().colors;
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(4, 4, 4, 4);
    auto* mark = new QLabel(selected ? QStringLiteral("◉") : QStringLiteral("○"));
    mark->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(selected ? c.primary.name() : c.outline.name()));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* heading = new QLabel(title);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(heading);
    if (!line.isEmpty())
        texts->addWidget(uploadNote(line));
    row->addLayout(texts, 1);
    return new TapArea(body, std::move(onTap));
}
} // namespace

// Test hooks. While set, they replace the navigation in openQueue() and the role lookup in
// isReporter(); while empty, the real paths run.
std::function<void(UploadProjectScreen*)> UploadProjectScreen::openQueueForTesting;
std::function<bool()> UploadProjectScreen::reporterTestForTesting;

UploadProjectScreen::UploadProjectScreen(const ProjectModel& project, QWidget* parent)
    : SettingsPage(QStringLiteral("Upload Project"), QStringLiteral("UploadProjectScreen"), 760, parent)
    , project_(std::make_unique<ProjectModel>(project))
{
    // 1-5: listen to the queue, load its task, the script, the files, the "direct" preset.
    const std::shared_ptr<bool> alive = alive_;
    // Queue notices come every 100 ms while another task sends: they touch only the
    // banner, so the script being typed keeps its field, cursor and focus.
    queueListener_ = UploadQueueService::instance().addListener([this, alive] {
        // The callback holds its own reference to the flag, so the flag can still be read after
        // the page is gone. It has to be tested before any member is used.
        if (*alive)
            refreshBanner();
    });
    // Must come before applyMode(), because rebuild() sets the text of the button created here.
    addSendBar();
    runReported(UploadQueueService::instance().ensureLoaded(), this, kUploadProjectLogTag);
    // The script and the file list are set before applyMode(): it fills optimize_ from files_, and
    // its rebuild() puts script_ into the text field.
    script_ = project_->reporterScript.value_or(QString());
    files_ = ProjectConvertService::estimateUploadFiles(*project_);
    // Gives the page a complete first state without waiting for the settings; readStoredChoices()
    // switches it later if another mode was stored.
    applyMode(QStringLiteral("direct"));
    // 6-7: the stored mode and the registry answer later, in any order.
    runReported(readStoredChoices(), this, kUploadProjectLogTag);
}

// The page works on its own copy of the project, so an edited script has to be carried back to the
// editor's object explicitly. The raw pointer to that project is used only while `editor` exists,
// so the project must live at least as long as that object. The page is returned without a parent,
// for the caller to place.
UploadProjectScreen* UploadProjectScreen::forEditor(ProjectModel& editorsProject, QObject* editor)
{
    auto* screen = new UploadProjectScreen(editorsProject);
    screen->scriptWriteBack_ = [target = &editorsProject, guard = QPointer<QObject>(editor)](const std::optional<QString>& script) {
        if (guard)
            target->reporterScript = script;
    };
    return screen;
}

UploadProjectScreen::~UploadProjectScreen()
{
    *alive_ = false;
    // The listener captures this page, so it is taken out of the queue, which outlives the page.
    UploadQueueService::instance().removeListener(queueListener_);
}

// Reads the mode first and the registry second. After each co_await the flag is checked through
// the local copy, since the page, and alive_ with it, may have been destroyed in the meantime.
QCoro::Task<void> UploadProjectScreen::readStoredChoices()
{
    const std::shared_ptr<bool> alive = alive_;
    const QString projectId = project_->id;
    auto readMode = SettingsService::getUploadMode();
    const QString stored = co_await readMode;
    if (!*alive)
        co_return;
    // Skipped when the mode is unchanged, because applyMode() would reset the switches of the
    // single videos.
    if (stored != mode_)
        applyMode(stored);
    auto lookup = UploadRegistryService::has(projectId);
    const bool sent = co_await lookup;
    if (!*alive)
        co_return;
    sentBefore_ = sent;
    rebuild();
    // Set last, after both answers are in the members and on the page.
    storedChoicesRead_ = true;
}

bool UploadProjectScreen::isReporter() const
{
    return reporterTestForTesting ? reporterTestForTesting() : AuthService::instance().roles().isReporter();
}

// A path without an entry counts as on. Pictures have no entry, so callers test isImage before
// asking.
bool UploadProjectScreen::optimizes(const QString& path) const
{
    const auto it = optimize_.find(path);
    return it == optimize_.end() || it->second;
}

void UploadProjectScreen::applyMode(const QString& mode)
{
    // Anything but "saver", an empty or unknown value included, becomes "direct", so mode_ holds
    // one of these two strings afterwards.
    mode_ = mode == QLatin1String("saver") ? mode : QStringLiteral("direct");
    // Choosing a mode sets every video's switch again: all on for "saver", all off for "direct".
    // Switches the user had flipped one by one are discarded. Pictures get no entry, which is what
    // toggleOptimize() relies on.
    optimize_.clear();
    for (const UploadFileInfo& f : files_)
        if (!f.isImage)
            optimize_[f.path] = mode_ == QLatin1String("saver");
    rebuild();
}

void UploadProjectScreen::selectMode(const QString& mode)
{
    applyMode(mode);
    // Stores mode_ rather than the argument, so the settings receive the value applyMode() has
    // normalized. The switches of single videos are not stored.
    runReported(SettingsService::setUploadMode(mode_), this, kUploadProjectLogTag);
}

void UploadProjectScreen::setUpdateSameReport(bool update)
{
    // Kept in memory only; send() reads it, and it counts only if the project was sent before.
    updateSame_ = update;
    rebuild();
}

void UploadProjectScreen::toggleOptimize(const QString& path)
{
    const auto it = optimize_.find(path);
    if (it == optimize_.end())
        return; // pictures have no switch
    // Flips this one video and leaves mode_ as it is, so a "direct" page can still have optimized
    // videos. The rebuild brings the chip, the detail line and the total up to date.
    it->second = !it->second;
    rebuild();
}

qint64 UploadProjectScreen::totalBytes() const
{
    // Adds what would really be sent: a picture over the limit adds nothing, an optimized video
    // its estimate, another video its full size. A 40 MB video estimated at 12 MB plus a 2 MB
    // picture gives 14 MB with the switch on and 42 MB with it off.
    qint64 total = 0;
    for (const UploadFileInfo& f : files_) {
        if (f.isImage)
            total += f.sizeBytes <= kImageLimitBytes ? f.sizeBytes : 0;
        else
            total += optimizes(f.path) ? f.estimatedBytes : f.sizeBytes;
    }
    return total;
}

int UploadProjectScreen::oversizedImageCount() const
{
    // Uses the same limit as totalBytes() and fileRow(), so the warning, the total and the red
    // rows agree. A picture of exactly the limit is still sent.
    return int(std::count_if(files_.begin(), files_.end(), [](const UploadFileInfo& f) { return f.isImage && f.sizeBytes > kImageLimitBytes; }));
}

QString UploadProjectScreen::fmtSize(qint64 bytes)
{
    // Zero and negative sizes both read "0 KB". Below 1 MiB the value is rounded to whole KB: 1536
    // bytes is 1.5 and reads "2 KB". From 1 MiB on there is one decimal: 1572864 bytes reads "1.5
    // MB".
    if (bytes < 1)
        return QStringLiteral("0 KB");
    if (bytes < 1048576)
        return QString::number(qRound64(double(bytes) / 1024.0)) + QStringLiteral(" KB");
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString UploadProjectScreen::stripExt(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot, so "a.b.mp4" becomes "a.b". A dot in first place does not count, so
    // ".clip" stays whole instead of becoming empty, and a name without a dot (-1) is returned
    // unchanged.
    return dot >= 1 ? name.left(dot) : name;
}

// The size on disk comes first, then what happens to the file. An optimized video of 41943040
// bytes with an estimate of 12582912 reads "40.0 MB  ·  ~12.0 MB · optimized".
QString UploadProjectScreen::detailLine(const UploadFileInfo& file) const
{
    QString state;
    if (file.isImage)
        state = file.sizeBytes <= kImageLimitBytes ? QStringLiteral("Sent as is") : QStringLiteral("Over 5 MB — skipped");
    else if (optimizes(file.path))
        state = QStringLiteral("~") + fmtSize(file.estimatedBytes) + QStringLiteral(" · optimized");
    else
        state = fmtSize(file.sizeBytes) + QStringLiteral(" · original");
    return fmtSize(file.sizeBytes) + QStringLiteral("  ·  ") + state;
}

QWidget* UploadProjectScreen::modeTiles()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* tiles = new QWidget;
    auto* row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The icon is a function pointer, so each tile can paint its picture in the color that fits
    // its selected state.
    struct Tile {
        QString mode, title, description;
        QPixmap (*icon)(int, const QColor&);
    };
    for (const Tile& t : {Tile{QStringLiteral("direct"), QStringLiteral("Direct upload"),
                               QStringLiteral("Sends files as they are — faster, but uses more mobile data."), &PaintedIcons::upload},
                          Tile{QStringLiteral("saver"), QStringLiteral("Net Saver"),
                               QStringLiteral("Optimizes your videos to a smaller size — saves mobile data. Takes a little longer."),
                               &PaintedIcons::compress}}) {
        const bool on = mode_ == t.mode;
        auto* frame = new QFrame;
        // The mode is part of the name and the style sheet selects by that name. The border thus
        // stays on this frame and does not reach the labels inside, which are QFrames too.
        frame->setObjectName(QStringLiteral("uploadModeTile_") + t.mode);
        // Both tiles keep a 2 px frame, so their contents line up whichever is picked.
        frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: 2px solid %2; border-radius: 12px; background: %3; }")
                                 .arg(frame->objectName(), on ? c.primary.name() : c.outlineVariant.name(),
                                      on ? c.primaryContainer.name() : c.surface.name()));
        auto* v = new QVBoxLayout(frame);
        auto* top = new QHBoxLayout;
        auto* icon = new QLabel;
        icon->setPixmap(t.icon(22, on ? c.primary : c.onSurfaceVariant));
        icon->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        auto* title = new QLabel(t.title);
        title->setStyleSheet(QStringLiteral("font-weight: 700; border: none; background: transparent;"));
        auto* radio = new QLabel(on ? QStringLiteral("◉") : QStringLiteral("○"));
        radio->setStyleSheet(QStringLiteral("font-size: 16px; border: none; background: transparent; color: %1;").arg(on ? c.primary.name() : c.outline.name()));
        top->addWidget(icon);
        top->addWidget(title, 1);
        top->addWidget(radio);
        v->addLayout(top);
        QLabel* description = uploadNote(t.description);
        description->setStyleSheet(description->styleSheet() + QStringLiteral(" border: none; background: transparent;"));
        v->addWidget(description);
        // Copied for the lambda, because `t` refers to an element of the temporary list, which is
        // gone by the time of a tap.
        const QString mode = t.mode;
        row->addWidget(new TapArea(frame, [this, mode] { selectMode(mode); }), 1);
    }
    return tiles;
}

QWidget* UploadProjectScreen::sentBeforeBox()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("uploadSentBefore"));
    box->setStyleSheet(QStringLiteral("QFrame#uploadSentBefore { border: 1px solid %1; border-radius: 10px; }").arg(c.outlineVariant.name()));
    auto* v = new QVBoxLayout(box);
    auto* head = new QLabel(QStringLiteral("You have sent this project before."));
    head->setStyleSheet(QStringLiteral("font-weight: 600; border: none;"));
    v->addWidget(head);
    // The two rows show updateSame_ and its opposite, so exactly one of them is marked.
    v->addWidget(uploadRadioRow(QStringLiteral("Update the same report"), QStringLiteral("Only changed files are sent — fastest."),
                                updateSame_, [this] { setUpdateSameReport(true); }));
    v->addWidget(uploadRadioRow(QStringLiteral("Send as a new report"), QString(), !updateSame_, [this] { setUpdateSameReport(false); }));
    return box;
}

QWidget* UploadProjectScreen::fileRow(const UploadFileInfo& file)
{
    const ThemeColors& c = AppTheme::current().colors;
    const bool oversized = file.isImage && file.sizeBytes > kImageLimitBytes;
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("uploadFileRow"));
    // The row shows a shortened name without its extension, so the full path is kept as a property
    // to tell rows apart.
    row->setProperty("filePath", file.path);
    row->setStyleSheet(QStringLiteral("QFrame#uploadFileRow { border: 1px solid %1; border-radius: 10px; }")
                           .arg(oversized ? c.error.name() : c.outlineVariant.name()));
    auto* h = new QHBoxLayout(row);
    auto* icon = new QLabel;
    icon->setPixmap(file.isImage ? PaintedIcons::picture(22, oversized ? c.error : c.onSurfaceVariant)
                                 : GlyphIcons::pixmap(GlyphIcons::Film, 22, c.onSurfaceVariant));
    icon->setStyleSheet(QStringLiteral("border: none;"));
    h->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel;
    name->setStyleSheet(QStringLiteral("font-weight: 600; border: none;"));
    // Names wider than 440 pixels are cut with an ellipsis, so a long one cannot push the chip out
    // of the row.
    name->setText(name->fontMetrics().elidedText(stripExt(file.name), Qt::ElideRight, 440));
    auto* detail = new QLabel(detailLine(file));
    detail->setObjectName(QStringLiteral("uploadFileDetail"));
    detail->setStyleSheet(QStringLiteral("font-size: 12px; border: none; color: %1;").arg(oversized ? c.error.name() : c.onSurfaceVariant.name()));
    texts->addWidget(name);
    texts->addWidget(detail);
    h->addLayout(texts, 1);
    if (!file.isImage) {
        auto* chip = new QToolButton;
        chip->setObjectName(QStringLiteral("uploadOptimizeChip"));
        // The chip's look comes from optimize_. A click flips the entry there, and the rebuild
        // creates a new chip from it.
        const bool on = optimizes(file.path);
        chip->setText(on ? QStringLiteral("✓ Optimize") : QStringLiteral("⇲ Optimize"));
        chip->setCheckable(true);
        chip->setChecked(on);
        chip->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 14px; padding: 4px 10px; background: %2; }")
                                .arg(on ? c.primary.name() : c.outline.name(), on ? c.primaryContainer.name() : QStringLiteral("transparent")));
        // Copied, since the lambda runs long after the `file` reference has ended.
        const QString path = file.path;
        connect(chip, &QToolButton::clicked, this, [this, path] { toggleOptimize(path); });
        h->addWidget(chip);
    }
    return row;
}

void UploadProjectScreen::rebuild()
{
    // Saves what has been typed before the field is removed with the column. Without this, a
    // change of mode or a tap on a chip would throw the script away.
    if (scriptField_)
        script_ = scriptField_->toPlainText();
    // Reset before the column is cleared, so no pointer to the old field remains. It stays null
    // when the user is not a reporter, and send() checks for that.
    scriptField_ = nullptr;
    setLoading(false);
    clearColumn();
    const ThemeColors& c = AppTheme::current().colors;

    column()->addWidget(taskBanner());
    // taskBanner() has just made new widgets without text, so they are filled, or hidden if there
    // is no task, at once instead of at the next queue notice.
    refreshBanner();
    auto* name = new QLabel(project_->name);
    name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 18px;"));
    column()->addWidget(name);
    column()->addWidget(modeTiles());
    if (sentBefore_)
        column()->addWidget(sentBeforeBox());
    auto* size = new QLabel(QStringLiteral("About ") + fmtSize(totalBytes()) + QStringLiteral(" will be sent (approximate)."));
    size->setObjectName(QStringLiteral("uploadSizeLine"));
    column()->addWidget(size);
    if (const int over = oversizedImageCount(); over > 0) {
        auto* warning = new QLabel(QString::number(over)
                                   + QStringLiteral(" image(s) are over 5 MB and will be skipped. Use smaller images to include them."));
        warning->setObjectName(QStringLiteral("uploadOversizeWarning"));
        warning->setWordWrap(true);
        warning->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 8px 12px;")
                                   .arg(c.errorContainer.name(), c.onErrorContainer.name()));
        column()->addWidget(warning);
    }
    if (isReporter()) {
        column()->addWidget(uploadHeading(QStringLiteral("Script / note")));
        column()->addWidget(uploadNote(QStringLiteral("Add a script or note for your agency. It is sent along with this project.")));
        scriptField_ = new QPlainTextEdit(script_);
        scriptField_->setObjectName(QStringLiteral("uploadScript"));
        scriptField_->setPlaceholderText(QStringLiteral("Type your script here…"));
        // Between three and eight lines high, plus 16 px: a line spacing of 17 px gives 67 to 152
        // px.
        const int line = scriptField_->fontMetrics().lineSpacing();
        scriptField_->setMinimumHeight(line * 3 + 16);
        scriptField_->setMaximumHeight(line * 8 + 16);
        column()->addWidget(scriptField_);
    }
    column()->addWidget(uploadHeading(QStringLiteral("Optimize videos")));
    column()->addWidget(uploadNote(QStringLiteral("Turn on Optimize to shrink a video before sending — smaller upload, less mobile data. Turn it off "
                                                  "to send the original (larger, but no waiting). Images are always sent as is.")));
    if (files_.empty())
        column()->addWidget(uploadNote(QStringLiteral("No video or image files in this project.")));
    for (const UploadFileInfo& f : files_)
        column()->addWidget(fileRow(f));

    // The button lies outside the column and survives the clearing, so only its label is renewed.
    sendButton_->setText(isReporter() ? QStringLiteral("Send to agency") : QStringLiteral("Upload to Drive"));
    column()->addStretch();
}

QWidget* UploadProjectScreen::taskBanner()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* banner = new QFrame;
    banner->setObjectName(QStringLiteral("uploadTaskBanner"));
    banner->setStyleSheet(QStringLiteral("QFrame#uploadTaskBanner { background: %1; border-radius: 10px; }").arg(c.secondaryContainer.name()));
    auto* h = new QHBoxLayout(banner);
    // Both pointers are replaced at each rebuild, so refreshBanner() addresses the banner now on
    // the page.
    bannerText_ = new QLabel;
    bannerText_->setObjectName(QStringLiteral("uploadTaskBannerText"));
    h->addWidget(bannerText_, 1);
    auto* view = new QPushButton(QStringLiteral("View"));
    connect(view, &QPushButton::clicked, this, [this] { openQueue(); });
    h->addWidget(view);
    banner_ = banner;
    return banner;
}

void UploadProjectScreen::refreshBanner()
{
    // The listener is registered before the first rebuild, so a notice may come while there is no
    // banner yet.
    if (!banner_ || !bannerText_)
        return;
    const std::optional<UploadTask>& task = UploadQueueService::instance().current();
    // With no task the banner is hidden but stays in the column, so a later notice can show it
    // without a rebuild.
    banner_->setVisible(task.has_value());
    if (task)
        bannerText_->setText(task->isActive() ? QStringLiteral("An upload is in progress.") : QStringLiteral("You have a recent upload."));
}

// The bottom bar stays in place under the scrolling list.
void UploadProjectScreen::addSendBar()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("uploadSendBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#uploadSendBar { background: %1; border-top: 1px solid %2; }")
                           .arg(c.surface.name(), c.outlineVariant.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 12);
    // Created without a text; rebuild() supplies it according to the user's role.
    sendButton_ = new QPushButton(PaintedIcons::upload(20, c.onPrimary), QString(), bar);
    sendButton_->setObjectName(QStringLiteral("uploadSendButton"));
    sendButton_->setMinimumHeight(44);
    sendButton_->setMaximumWidth(760);
    sendButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 22px; font-weight: 700; padding: 0 24px; }")
                                   .arg(c.primary.name(), c.onPrimary.name()));
    connect(sendButton_, &QPushButton::clicked, this, [this] { runReported(this->send(), this, kUploadProjectLogTag); });
    row->addWidget(sendButton_);
    // Added to the page's outer layout, not to column(), so clearColumn() leaves it alone. The
    // cast requires that outer layout to be a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

void UploadProjectScreen::openQueue()
{
    if (openQueueForTesting) {
        openQueueForTesting(this);
        return;
    }
    // The queue page takes this page's place in the navigator. Without a navigator nothing
    // happens. As the page may be gone afterwards, callers should use no member after this call;
    // send() makes it the last step.
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->replace(this, new UploadQueueScreen);
}

QCoro::Task<void> UploadProjectScreen::send()
{
    const std::shared_ptr<bool> alive = alive_;
    const bool reporter = isReporter();
    if (reporter) {
        // The field is read directly, because script_ is only brought up to date by rebuild(). A
        // text of nothing but spaces becomes no script at all, which also removes one stored
        // earlier.
        const QString text = (scriptField_ ? scriptField_->toPlainText() : script_).trimmed();
        project_->reporterScript = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        // Done before the first co_await, so the editor has the new script even if saving fails or
        // the page is closed meanwhile.
        if (scriptWriteBack_)
            scriptWriteBack_(project_->reporterScript);
        // A failed save is only remembered here. The notice needs the page as its parent, so it
        // waits until the flag shows that the page still exists.
        bool saved = true;
        try {
            co_await ProjectService::saveProject(*project_);
        } catch (const std::exception&) {
            saved = false;
        }
        if (!*alive)
            co_return;
        if (!saved) // sending goes on: the task carries the script
            Notice::showError(this, QStringLiteral("Your script could not be saved on this computer; it is still sent with the project."));
    }
    // Gathers the paths whose switch is on. Pictures never appear, as they have no entry in
    // optimize_.
    QSet<QString> convert;
    for (const auto& [path, on] : optimize_)
        if (on)
            convert.insert(path);
    // The choice to update counts only if the registry knew the project; otherwise the task is
    // sent as a new report whatever updateSame_ says.
    auto enqueue = UploadQueueService::instance().enqueue(*project_, mode_, convert, reporter, sentBefore_ && updateSame_);
    const bool queued = co_await enqueue;
    if (!*alive)
        co_return;
    // A refusal adds a notice, but both outcomes lead to the queue page, where the user can look
    // at the running upload.
    if (!queued)
        Notice::show(this, QStringLiteral("An upload is already in progress. Please wait for it to finish."), 4000);
    openQueue();
}
