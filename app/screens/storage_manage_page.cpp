/*
 * Measures what the app keeps on disk, sorts the figures into three lists of rows (freeable, the
 * user's content, app data) and draws a card for each row. scan() fills the lists and then calls
 * rebuild(), which draws from those lists alone. A delete goes from the button through clearRow()
 * or clearAllFreeable() to confirm(), then deleteRowContents(), then a new scan(), so the sizes
 * shown afterwards are measured again and not worked out by subtraction. The page can be destroyed
 * while a coroutine waits, so the coroutines hold a QPointer to it and test that before they touch
 * members.
 */
#include "app/screens/storage_manage_page.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/models/project_model.h"
#include "app/screens/reporter_recordings_screen.h"
#include "app/utils/app_dirs.h"
#include "app/services/app_error_hooks.h"
#include "app/services/asset_cache_service.h"
#include "app/services/export_storage_service.h"
#include "app/services/gfx_decode_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/project_service.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"

namespace {

QString inRoot(const QString& name)
{
    return AppDirs::files() + QLatin1Char('/') + name;
}

QString inCache(const QString& name)
{
    return AppDirs::cache() + QLatin1Char('/') + name;
}

// scan() gives this one list both to sumBytes() and to the row's folders, so the bytes shown and
// the bytes deleted come from the same places. The first two folders are left out when the service
// returns nothing for them.
QStringList templateAssetFolders()
{
    QStringList folders;
    if (auto thumbs = AssetCacheService::thumbnailDir())
        folders << *thumbs;
    if (auto gfx = AssetCacheService::gfxDir())
        folders << *gfx;
    folders << AssetCacheService::gfxdecodefolder() << inRoot(QStringLiteral("gfx_dl"));
    return folders;
}

// The first group lies under the files folder and the second under the cache folder. Whatever is
// added here is emptied by the "Preview data" delete, so it must hold nothing that cannot be made
// again.
QStringList previewFolders()
{
    QStringList folders;
    for (const char* name : {"tarnwick_proxies", "luma_thumbs", "live_scene_thumb"})
        folders << inRoot(QString::fromLatin1(name));
    for (const char* name : {"gfx_preview", "snapshots", "gfx_convert", "gfx_chroma_v2", "normalize_probe"})
        folders << inCache(QString::fromLatin1(name));
    return folders;
}

QStringList inRootAll(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << inRoot(QString::fromLatin1(n));
    return out;
}

// The projects as one text, or nothing when they cannot be loaded.
QCoro::Task<std::optional<QString>> projectsText()
{
    try {
        auto load = ProjectService::loadAllProjects();
        const auto projects = co_await load;
        QStringList texts;
        // The whole JSON of a project goes in, not chosen fields, so a file name is found wherever
        // the project stores it.
        for (const auto& p : projects)
            texts << QString::fromStdString(p.toJson().dump());
        // No projects gives an empty text, which is not the same as nothing: with an empty text
        // measureConverted() finds no file in use and offers them for deletion, while a failed
        // load must keep them.
        std::optional<QString> joined = texts.join(QLatin1Char('\n'));
        co_return joined;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

StorageManagePage::StorageManagePage(QWidget* parent)
    : SettingsPage(QStringLiteral("App Storage"), QStringLiteral("storageManagePage"), 600, parent)
{
    // Pulling the list down past its top, or F5, measures again.
    PullRefresh::attach(scrollArea(), this, [this] {
        // A pull during a running scan is ignored, so two scans started this way do not overlap.
        if (!scanning_)
            AppErrorHooks::runGuarded(scan());
    });
    AppErrorHooks::runGuarded(scan());
}

// Steps of 1024, with one decimal for KB and MB and two for GB: 1023 gives "1023 B", 1536 gives
// "1.5 KB" and 1610612736 gives "1.50 GB".
QString StorageManagePage::sizeText(qint64 n)
{
    if (n < 1024)
        return QStringLiteral("%1 B").arg(n);
    if (n < 1048576)
        return QString::number(n / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (n < 1073741824)
        return QString::number(n / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(n / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

qint64 StorageManagePage::dirBytes(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return 0;
    qint64 sum = 0;
    // The Hidden flag also brings in dot files and dot folders. Without the FollowSymlinks flag
    // the iterator does not descend into linked folders, so a link cannot lead the count out of
    // `path` or round in a loop.
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // The System flag can list entries such as pipes and broken links; this test keeps them
        // out of the sum.
        if (!fi.isSymLink() && fi.isFile())
            sum += fi.size();
    }
    return sum;
}

qint64 StorageManagePage::sumBytes(const QStringList& paths)
{
    qint64 sum = 0;
    for (const QString& p : paths)
        sum += dirBytes(p);
    return sum;
}

qint64 StorageManagePage::looseFileBytes(const QString& path)
{
    qint64 sum = 0;
    // An absent folder gives an empty list and so 0. Subfolders are left out on purpose: scan()
    // uses this for the files folder itself, whose subfolders are counted in other rows.
    for (const QFileInfo& fi : QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (!fi.isSymLink())
            sum += fi.size();
    return sum;
}

StorageManagePage::Converted StorageManagePage::measureConverted(const QString& folder,
                                                                 const std::optional<QString>& projects)
{
    Converted out;
    if (!QFileInfo(folder).isDir())
        return out;
    // When the projects are unknown the whole folder counts as in use and toFree stays empty, so a
    // failed load can never lead to a project's video being deleted.
    if (!projects) {
        out.inUse = dirBytes(folder);
        return out;
    }
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (fi.isSymLink())
            continue;
        // A plain substring search, which errs towards keeping: "a.mp4" also counts as in use when
        // a project mentions "data.mp4".
        if (projects->contains(fi.fileName())) {
            out.inUse += fi.size();
        } else {
            out.notInUse += fi.size();
            out.toFree << fi.filePath();
        }
    }
    return out;
}

void StorageManagePage::clearFolderContents(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    // Hidden catches dot files, and System is needed for links whose target no longer exists;
    // without them such entries would stay behind.
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        // A link goes as a link: its target may be the user's own file.
        if (fi.isDir() && !fi.isSymLink())
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
}

qint64 StorageManagePage::freeableTotal() const
{
    qint64 sum = 0;
    for (const Row& r : freeable_)
        sum += r.bytes;
    return sum;
}

QCoro::Task<void> StorageManagePage::scan()
{
    // Both awaits below can outlast the page. Until `self` is tested, the code after them works on
    // locals and static functions.
    QPointer<StorageManagePage> self(this);
    scanning_ = true;
    setLoading(true);
    const auto exports = co_await ExportStorageService::measure();
    const auto projects = co_await projectsText();
    const Converted converted = measureConverted(inRoot(QStringLiteral("converted_videos")), projects);
    const QStringList assets = templateAssetFolders();
    const QStringList previews = previewFolders();
    const QStringList reports = inRootAll({"smart_logs", "crash_reports"});
    const QStringList unfinished = inRootAll({"export_tmp"});
    const QStringList exportDir = inRootAll({"exports"});

    // Row order here is the order on the page. The last field is a note about bytes that stay,
    // shown beside the size but not added to it.
    std::vector<Row> freeable = {
        {QStringLiteral("Exported videos"), QStringLiteral("🎞"), exports.freeable, Action::clear, {}, {},
         exports.inUse > 0 ? sizeText(exports.inUse) + QStringLiteral(" waiting to be sent") : QString()},
        {QStringLiteral("Unfinished exports"), QStringLiteral("⌛"), sumBytes(unfinished), Action::clear, unfinished},
        {QStringLiteral("Converted videos not in use"), QStringLiteral("⇄"), converted.notInUse, Action::clear, {},
         converted.toFree,
         converted.inUse > 0 ? sizeText(converted.inUse) + QStringLiteral(" used by your projects") : QString()},
        {QStringLiteral("Template assets"), QStringLiteral("◫"), sumBytes(assets), Action::clear, assets},
        {QStringLiteral("Preview data"), QStringLiteral("▦"), sumBytes(previews), Action::clear, previews},
        {QStringLiteral("Reports and logs"), QStringLiteral("🗎"), sumBytes(reports), Action::clear, reports},
    };
    // These rows and the app data rows below name no action, so they keep the default sizeOnly and
    // rowCard() gives them no delete button.
    std::vector<Row> content = {
        {QStringLiteral("Recordings"), QStringLiteral("●"), sumBytes({inRoot(QStringLiteral("live_recordings")), ReporterRecordingsScreen::recordingsDir()})},
        {QStringLiteral("Saved reels"), QStringLiteral("▤"), dirBytes(inRoot(QStringLiteral("image_reels")))},
    };
    std::vector<Row> appData = {
        {QStringLiteral("Projects"), QStringLiteral("📁"), dirBytes(inRoot(QStringLiteral("tarnwick_projects")))},
        {QStringLiteral("Logos and overlays"), QStringLiteral("◈"),
         sumBytes(inRootAll({"watermarks", "sticker_png", "live_overlays", "live_bg"}))},
        {QStringLiteral("Account and settings"), QStringLiteral("👤"), looseFileBytes(AppDirs::files())},
    };
    // From here on members are written, so the page must still exist.
    if (!self)
        co_return;
    // An empty freeable row survives if it has a note: with 0 bytes to free but 40.0 MB waiting to
    // be sent, the user still sees where the space went. The other two lists drop empty rows
    // outright.
    std::erase_if(freeable, [](const Row& r) { return r.bytes < 1 && r.note.isEmpty(); });
    std::erase_if(content, [](const Row& r) { return r.bytes <= 0; });
    std::erase_if(appData, [](const Row& r) { return r.bytes <= 0; });
    freeable_ = std::move(freeable);
    content_ = std::move(content);
    appData_ = std::move(appData);
    scanning_ = false;
    rebuild();
    setLoading(false);
}

// `row` is taken by value because the coroutine may resume after the caller's row has been
// replaced by a new scan. Results of the removals are not checked here; the scan that follows
// measures what is left.
QCoro::Task<void> StorageManagePage::deleteRowContents(Row row, bool stopGfx)
{
    if (row.label == QLatin1String("Exported videos"))
        co_await ExportStorageService::sweepOnStart();
    for (const QString& f : row.files)
        QFile::remove(f);
    for (const QString& folder : row.folders) {
        if (!QFileInfo(folder).isDir())
            continue;
        clearFolderContents(folder);
        // The path matches as plain text because templateAssetFolders() got it from the same call.
        // clearRow() passes true to have the states cleared right after the folder;
        // clearAllFreeable() passes false and does it once at the end.
        if (stopGfx && folder == AssetCacheService::gfxdecodefolder())
            co_await GfxDecodeService::clearGfxStates();
    }
}

QCoro::Task<void> StorageManagePage::clearRow(Row row)
{
    QPointer<StorageManagePage> self(this);
    auto ask = confirm(QStringLiteral("Delete ") + row.label.toLower() + QStringLiteral("?"),
                       QStringLiteral("This frees ") + sizeText(row.bytes)
                           + QStringLiteral(". Your projects, recordings and saved reels are not touched."));
    // Cancel ends here, before anything is deleted or measured again.
    if (!co_await ask)
        co_return;
    try {
        auto del = deleteRowContents(row, true);
        co_await del;
        if (!self)
            co_return;
        // Measure again before the notice, so the new sizes are already on the page when it
        // appears.
        co_await scan();
        if (self)
            Notice::show(self, row.label + QStringLiteral(" cleared"), 2000);
    } catch (const std::exception& e) {
        if (self) {
            Notice* n = Notice::show(self, NetworkErrorHandler::friendly(e), 4000);
            n->setProperty("tone", QStringLiteral("error"));
        }
    }
}

QCoro::Task<void> StorageManagePage::clearAllFreeable()
{
    QPointer<StorageManagePage> self(this);
    auto ask = confirm(QStringLiteral("Free up ") + sizeText(freeableTotal()) + QStringLiteral("?"),
                       QStringLiteral("This deletes only the items under \"Can be freed\" - exported videos already "
                                      "saved to your gallery, unfinished exports and cached data.\n\nYour projects, "
                                      "logos, account, recordings and saved reels are not touched."));
    if (!co_await ask)
        co_return;
    // Work on a copy: a pull to refresh during an await can replace freeable_ and would leave the
    // loop with dangling references.
    const std::vector<Row> rows = freeable_;
    for (const Row& row : rows) {
        // Each row has its own try, so a failure in one does not keep the rest from being cleared.
        try {
            auto del = deleteRowContents(row, false);
            co_await del;
        } catch (...) {
        }
    }
    try {
        // Runs even when there was no "Template assets" row, and a failure here does not stop the
        // new scan.
        co_await GfxDecodeService::clearGfxStates();
    } catch (...) {
    }
    if (!self)
        co_return;
    co_await scan();
    if (self)
        Notice::show(self, QStringLiteral("Space freed"), 2000);
}

QCoro::Task<bool> StorageManagePage::confirm(QString title, QString message)
{
    // With an override set no dialog is built, and its answer is taken as the button press.
    if (confirmOverride)
        co_return confirmOverride(title, message);
    // The dialog is a child of the window and can be destroyed together with it while the
    // coroutine waits, hence the QPointer and the test before deleteLater().
    QPointer<QDialog> dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("storageConfirm"));
    dialog->setWindowTitle(title);
    auto* v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 20, 24, 16);
    auto* t = new QLabel(title);
    DialogStyle::makeTitle(t);
    v->addWidget(t);
    auto* m = new QLabel(message);
    m->setWordWrap(true);
    v->addWidget(m);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    DialogStyle::makeText(cancel);
    auto* del = new QPushButton(QStringLiteral("Delete"));
    DialogStyle::makeText(del);
    del->setProperty("variant", "text");
    del->setStyleSheet(QStringLiteral("color: %1;").arg(DialogStyle::error(dialog).name()));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(del);
    v->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(del, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setMinimumWidth(380);
    // open() returns at once instead of running a nested event loop; the coroutine then waits for
    // finished. Escape or closing the dialog rejects it, so anything but "Delete" gives false.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

// Replaces the whole column, so pointers to earlier cards are invalid afterwards. Lists without
// rows get no heading.
void StorageManagePage::rebuild()
{
    clearColumn();
    column()->addWidget(summaryCard());
    const std::pair<QString, const std::vector<Row>*> lists[] = {
        {QStringLiteral("Can be freed"), &freeable_},
        {QStringLiteral("Your content"), &content_},
        {QStringLiteral("App data"), &appData_},
    };
    for (const auto& [name, rows] : lists) {
        if (rows->empty())
            continue;
        column()->addWidget(SettingsPage::smallText(name));
        for (const Row& r : *rows)
            column()->addWidget(rowCard(r));
    }
}

QWidget* StorageManagePage::summaryCard()
{
    // The total is the sum of the rows' bytes: 512 MB freeable, 1 GB of content and 512 MB of app
    // data give "2.00 GB  ·  512.0 MB can be freed". Bytes that appear just in a note are in
    // neither figure.
    qint64 grand = freeableTotal();
    for (const auto* list : {&content_, &appData_})
        for (const Row& r : *list)
            grand += r.bytes;
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    auto* icon = new QLabel(QStringLiteral("🖴"));
    QFont f = icon->font();
    f.setPixelSize(28);
    icon->setFont(f);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* head = new QLabel(QStringLiteral("Used by the app"));
    QFont hf = head->font();
    hf.setWeight(QFont::Bold);
    head->setFont(hf);
    texts->addWidget(head);
    auto* totals = new QLabel(sizeText(grand) + QStringLiteral("  ·  ") + sizeText(freeableTotal())
                              + QStringLiteral(" can be freed"));
    totals->setObjectName(QStringLiteral("storageTotals"));
    texts->addWidget(totals);
    row->addLayout(texts, 1);
    auto* free = new QPushButton(QStringLiteral("Free Up"));
    free->setObjectName(QStringLiteral("freeUpButton"));
    DialogStyle::makeFilled(free);
    // Rows kept for their note alone add 0, so they do not enable the button.
    free->setEnabled(freeableTotal() >= 1);
    connect(free, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(clearAllFreeable()); });
    row->addWidget(free);
    return new GlassContainer(inner, 14);
}

QWidget* StorageManagePage::rowCard(const Row& r)
{
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("storageRow"));
    inner->setProperty("label", r.label);
    auto* row = new QHBoxLayout(inner);
    auto* icon = new QLabel(r.icon);
    QFont f = icon->font();
    f.setPixelSize(20);
    icon->setFont(f);
    icon->setFixedWidth(30);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(r.label));
    // The note follows the size after a dot, as in "12.0 MB  ·  3.0 MB used by your projects".
    auto* size = SettingsPage::smallText(sizeText(r.bytes) + (r.note.isEmpty() ? QString() : QStringLiteral("  ·  ") + r.note));
    size->setObjectName(QStringLiteral("rowSize"));
    texts->addWidget(size);
    row->addLayout(texts, 1);
    if (r.action == Action::clear) {
        auto* del = new QToolButton;
        del->setObjectName(QStringLiteral("rowDelete"));
        del->setText(QStringLiteral("🗑"));
        del->setToolTip(QStringLiteral("Delete"));
        // A row kept for its note alone shows its button greyed out, since it has nothing to free.
        del->setEnabled(r.bytes > 0);
        del->setAutoRaise(true);
        // The row is captured by value: `r` refers into a list that the next scan replaces.
        connect(del, &QToolButton::clicked, this, [this, r] { AppErrorHooks::runGuarded(clearRow(r)); });
        row->addWidget(del);
    }
    return new GlassContainer(inner, 10);
}
