/*
 * Shows the media library as rows of controls above a tile grid, and carries out adding,
 * importing, filing and the folder actions. The chosen kind and folder live in the screen's state,
 * so a click writes them there and refreshes the screen's panels. Library changes go straight to
 * rebuild(), which remakes the controls and lets rebuildGrid() decide whether the tiles must be
 * replaced; fillSome() then adds tiles in batches and placeTiles() positions them. The user
 * actions are static coroutines with a guarded screen pointer, so they can outlive the panel that
 * started them.
 */
#include "app/screens/live_studio/sources/media_panel.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <utility>

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/desk_hooks.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/sources/clip_conversion.h"
#include "app/screens/live_studio/sources/media_folder_chip.h"
#include "app/screens/live_studio/sources/media_tile.h"
#include "app/services/live_media_library.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/h_scroll_strip.h"
#include "app/widgets/live_high_res_dialog.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/report_dialogs.h"

namespace {
namespace media_panel_parts {

constexpr int kStripHeight = 30;

// An empty string in the state means no folder is chosen; it becomes nullopt here, the form the
// library's view and the chips work with.
std::optional<QString> chosenFolder(const LiveStudioState& s)
{
    return s.desk.mediaFolder.isEmpty() ? std::nullopt : std::optional<QString>(s.desk.mediaFolder);
}

// True asks for videos, false for images and nullopt for both; any other stored kind, such as
// "all" or an empty string, ends up as nullopt.
std::optional<bool> chosenKind(const LiveStudioState& s)
{
    if (s.desk.mediaKind == QLatin1String("video"))
        return true;
    if (s.desk.mediaKind == QLatin1String("image"))
        return false;
    return std::nullopt;
}

// The result points at a folder instead of copying it, so the coroutines look it up again by id
// after a co_await rather than keep it across one.
const LiveMediaFolder* folderById(const QString& id)
{
    for (const LiveMediaFolder& f : LiveMediaLibrary::instance().folders())
        if (f.id == id)
            return &f;
    return nullptr;
}

// Returns a copy, so the caller's item does not depend on the library's list staying unchanged.
std::optional<LiveMediaItem> itemById(const QString& id)
{
    for (const LiveMediaItem& item : LiveMediaLibrary::instance().items())
        if (item.id == id)
            return item;
    return std::nullopt;
}

// Every panel of the screen shows the state just changed.
void refreshPanels(LiveStudio& screen)
{
    // refresh() only queues a rebuild, so a chip's click handler can call this even though the
    // rebuild replaces that very chip.
    for (MediaPanel* panel : screen.findChildren<MediaPanel*>())
        panel->refresh();
}

QString importAnswer(const LiveMediaLibrary::ImportResult& result)
{
    // Reaching the limit is reported first, even when nothing was added, because the folder may
    // hold more files than were looked at.
    if (result.found >= LiveMediaLibrary::kMaxImportFiles)
        return QObject::tr("Added %1 new files (the first %2 of this folder).")
            .arg(result.added)
            .arg(LiveMediaLibrary::kMaxImportFiles);
    if (result.added > 0)
        return QObject::tr("Added %1 new files.").arg(result.added);
    return QObject::tr("No new files. Everything here is already in Media.");
}

QString mediaFilter()
{
    return QObject::tr("Videos and photos") + QStringLiteral(
                                                  " (*.mp4 *.mov *.mkv *.avi *.webm *.m4v *.wmv *.flv *.ts *.mts *.m2ts"
                                                  " *.jpg *.jpeg *.png *.webp *.bmp *.gif)");
}

} // namespace media_panel_parts
} // namespace

namespace mpp = media_panel_parts;

MediaPanel::MediaPanel(LiveStudio& screen, QWidget* parent) : QWidget(parent), screen_(screen)
{
    setObjectName(QStringLiteral("pcMediaPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    head_ = new QVBoxLayout;
    head_->setContentsMargins(0, 0, 0, 0);
    head_->setSpacing(6);
    column->addLayout(head_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pcMediaScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // placeTiles() sets the grid's size itself, so the scroll area must not stretch it to the
    // viewport.
    scroll_->setWidgetResizable(false);
    grid_ = new QWidget;
    grid_->setObjectName(QStringLiteral("pcMediaGrid"));
    scroll_->setWidget(grid_);
    scroll_->viewport()->setAutoFillBackground(false);
    // The grid follows the viewport's width, which settles after the panel's own resize.
    scroll_->viewport()->installEventFilter(this);
    grid_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    auto* empty = new QLabel(this);
    empty->setObjectName(QStringLiteral("pcMediaEmpty"));
    empty->setTextFormat(Qt::PlainText);
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignCenter);
    QPalette pal = empty->palette();
    pal.setColor(QPalette::WindowText, ZqText::color(ZqColors::of(this).textMuted));
    empty->setPalette(pal);
    empty_ = empty;
    // The grid and this text have equal stretch, and rebuildGrid() shows just one of them at a
    // time, which then gets the whole space.
    column->addWidget(empty_, 1);
    // At once: the import line and the disabled Import button show from the moment an import starts.
    connect(&LiveMediaLibrary::instance(), &LiveMediaLibrary::changed, this, &MediaPanel::rebuild);
    // Not awaited: a QCoro task starts at once and runs on after its handle is dropped. The signal
    // is connected first, so a change announced during the load is not missed, and rebuild() below
    // shows what the library holds by now.
    auto loading = LiveMediaLibrary::instance().load();
    seedOnce();
    rebuild();
}

void MediaPanel::install(LiveStudio& screen)
{
    QPointer<LiveStudio> guard(&screen);
    // The hook already in place is kept and still answers for other slots; without one the result
    // is nullptr. The guard matters because the hook may be copied and called after the screen is
    // gone.
    auto previous = screen.hooks().desk.fillSlot;
    screen.hooks().desk.fillSlot = [previous, guard](const QString& slot, QWidget* parent) -> QWidget* {
        if (guard && slot == QLatin1String("pcMediaPanel"))
            return new MediaPanel(*guard, parent);
        return previous ? previous(slot, parent) : nullptr;
    };
}

int MediaPanel::columnsFor(int width)
{
    // A width of 520 gives 3 columns, 519 and 200 give 2, and 199 gives 1.
    return width >= 520 ? 3 : width >= 200 ? 2 : 1;
}

QString MediaPanel::emptyText() const
{
    return static_cast<QLabel*>(empty_)->text();
}

// Offers the library the files already used in scene boxes, once per screen state: the flag is
// kept there, so a second panel of the same screen does not seed again. Both orientations are
// walked, and each path is paired with true for a video or false for an image. Boxes without a
// path, with an empty one or marked variable are passed over.
void MediaPanel::seedOnce()
{
    LiveStudioState& s = screen_.state();
    if (s.desk.mediaSeeded)
        return;
    s.desk.mediaSeeded = true;
    std::vector<std::pair<QString, bool>> entries;
    for (const LiveScenes* list : {&s.book.landscape, &s.book.portrait})
        for (const LiveScene& scene : list->scenes)
            for (const std::optional<LiveSource>& box : scene.windows)
                if (box && (box->type == LiveSourceType::video || box->type == LiveSourceType::image) && box->path
                    && !box->path->isEmpty() && !box->variable)
                    entries.emplace_back(*box->path, box->type == LiveSourceType::video);
    auto seeding = LiveMediaLibrary::instance().seed(std::move(entries));
}

// Folds repeated requests into one: three refreshes in the same turn start a single timer, as the
// flag stays set until rebuild() clears it. With the panel as context object, the timer's call is
// dropped if the panel is destroyed first.
void MediaPanel::requestRebuild()
{
    if (rebuildAsked_)
        return;
    rebuildAsked_ = true;
    QTimer::singleShot(0, this, &MediaPanel::rebuild);
}

void MediaPanel::rebuild()
{
    rebuildAsked_ = false;
    LiveStudioState& s = screen_.state();
    // The chosen folder may have been deleted since the last rebuild; falling back to all files
    // avoids filtering by an id that no folder has.
    if (!s.desk.mediaFolder.isEmpty() && !mpp::folderById(s.desk.mediaFolder))
        s.desk.mediaFolder.clear();
    // takeAt() gives up the layout item but does not delete its widget, so both are disposed of
    // here. The widget goes through deleteLater() so that one of its own handlers still on the
    // stack does not lose it, and is hidden now so old and new rows never show together.
    while (QLayoutItem* item = head_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    std::vector<QWidget*> head{topRow()};
    if (LiveMediaLibrary::instance().importFound())
        head.push_back(importLine());
    head.push_back(folderStrip());
    // Shown now, not on the layout's next turn: a rebuild during an import shows its line at once.
    for (QWidget* w : head) {
        head_->addWidget(w);
        w->show();
    }
    rebuildGrid();
}

QWidget* MediaPanel::topRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("pcMediaTop"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // An empty kind lights the "All" chip, just as a stored "all" does.
    const QString kind = screen_.state().desk.mediaKind.isEmpty() ? QStringLiteral("all") : screen_.state().desk.mediaKind;
    QPointer<LiveStudio> screen(&screen_);
    const std::pair<const char*, QString> kinds[] = {{"all", tr("All")}, {"video", tr("Videos")}, {"image", tr("Photos")}};
    for (const auto& [id, label] : kinds) {
        const QString value = QString::fromLatin1(id);
        QAbstractButton* chip = DeskKit::chip(label, kind == value, [screen, value] {
            if (!screen)
                return;
            screen->state().desk.mediaKind = value;
            mpp::refreshPanels(*screen);
        }, row);
        chip->setObjectName(QStringLiteral("pcMediaKind_") + value);
        layout->addWidget(chip);
    }
    layout->addStretch(1);
    QToolButton* import = DeskKit::iconBtn(ZqIcon::Glyph::folder, tr("Import a folder"), [screen] {
        // The handle is dropped when the click handler returns while the coroutine carries on with
        // its own copy of the guarded pointer.
        auto importing = importFolder(screen);
    }, row);
    import->setObjectName(QStringLiteral("pcImportMediaFolder"));
    import->setEnabled(!LiveMediaLibrary::instance().importFound());
    layout->addWidget(import);
    QToolButton* add = DeskKit::iconBtn(ZqIcon::Glyph::add, tr("Add files"), [screen] { auto adding = addFiles(screen); }, row);
    add->setObjectName(QStringLiteral("pcAddMediaFiles"));
    layout->addWidget(add);
    return row;
}

QWidget* MediaPanel::importLine()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("pcMediaImporting"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* bar = new QProgressBar(box);
    // A range of 0 to 0 turns the bar into a busy indicator, since only a running count is at hand
    // and no total to measure it against.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    column->addWidget(bar);
    auto* line = new QLabel(tr("Importing… ") + QString::number(LiveMediaLibrary::instance().importFound().value_or(0))
                                + tr(" files found"),
                            box);
    line->setObjectName(QStringLiteral("pcMediaImportLine"));
    column->addWidget(line);
    return box;
}

QWidget* MediaPanel::folderStrip()
{
    const LiveMediaLibrary& library = LiveMediaLibrary::instance();
    const std::optional<QString> chosen = mpp::chosenFolder(screen_.state());
    QPointer<LiveStudio> screen(&screen_);
    // Makes a tap handler that owns its id and guarded pointer, because the chips live on after
    // this method returns. No id is stored as an empty string, matching chosenFolder().
    const auto choose = [screen](std::optional<QString> id) {
        return [screen, id] {
            if (!screen)
                return;
            screen->state().desk.mediaFolder = id.value_or(QString());
            mpp::refreshPanels(*screen);
        };
    };
    std::vector<QWidget*> chips;
    int selected = 0;
    // Counted without the kind filter, so this number does not change when only videos or only
    // photos are shown.
    auto* all = new MediaFolderChip(std::nullopt, tr("All files"), int(library.view(std::nullopt, std::nullopt).size()),
                                    !chosen);
    all->onTap = choose(std::nullopt);
    all->onDrop = [](const QString& itemId) { fileInto(itemId, std::nullopt); };
    chips.push_back(all);
    for (const LiveMediaFolder& folder : library.folders()) {
        // The index is taken before the chip is appended, with "All files" at 0: for the second
        // folder two chips are already in the list, so selected becomes 2. If no folder is chosen
        // it stays 0.
        if (chosen && *chosen == folder.id)
            selected = int(chips.size());
        auto* chip = new MediaFolderChip(folder.id, folder.name, library.countIn(folder.id), chosen && *chosen == folder.id);
        chip->onTap = choose(folder.id);
        chip->onDrop = [id = folder.id](const QString& itemId) { fileInto(itemId, id); };
        chips.push_back(chip);
    }
    const ZqColors& c = ZqColors::of(this);
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("pcMediaFolders"));
    row->setFixedHeight(mpp::kStripHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* strip = new HScrollStrip(chips, selected, ZqText::color(c.text), ZqText::color(c.panelHi), row);
    // Every change builds the strip anew: the new one takes the old one's place, so a
    // chosen folder glides into view instead of jumping there.
    if (strip_)
        strip->carryOn(*strip_);
    // Replaced only after carryOn() has used the old strip, which rebuild() has merely scheduled
    // for deletion. The guarded pointer turns null by itself once a strip is destroyed.
    strip_ = strip;
    layout->addWidget(strip, 1);
    // Renaming and deleting need an actual folder, so "All files" gets no menu button.
    if (chosen) {
        const QString id = *chosen;
        QToolButton* more = DeskKit::iconBtn(ZqIcon::Glyph::settings, tr("Folder"), {}, row, 26, 14);
        more->setObjectName(QStringLiteral("pcMediaFolderMenu"));
        auto* menu = new QMenu(more);
        menu->addAction(tr("Rename folder"), [screen, id] { auto renaming = renameFolder(screen, id); });
        menu->addAction(tr("Delete folder"), [screen, id] { auto deleting = deleteFolder(screen, id); });
        more->setMenu(menu);
        more->setPopupMode(QToolButton::InstantPopup);
        layout->addWidget(more);
    }
    return row;
}

void MediaPanel::rebuildGrid()
{
    const LiveStudioState& s = screen_.state();
    const std::optional<QString> folder = mpp::chosenFolder(s);
    std::vector<LiveMediaItem> shown = LiveMediaLibrary::instance().view(folder, mpp::chosenKind(s));
    // The tiles hold their item and the folder list of their menu: either changing makes them anew.
    QString key;
    // A folder with id a and name Trips adds "a=Trips/", and each shown item then adds
    // "|id:path:folder:thumb". A renamed folder, a new thumbnail path or a different item order
    // therefore also counts as a change.
    for (const LiveMediaFolder& f : LiveMediaLibrary::instance().folders())
        key += f.id + QLatin1Char('=') + f.name + QLatin1Char('/');
    for (const LiveMediaItem& item : shown)
        key += QLatin1Char('|') + item.id + QLatin1Char(':') + item.path + QLatin1Char(':') + item.folder.value_or(QString())
               + QLatin1Char(':') + item.thumb.value_or(QString());
    static_cast<QLabel*>(empty_)->setText(folder ? tr("This folder is empty. Drag files onto it.")
                                                 : tr("Videos and photos you put in a box show up here."));
    empty_->setVisible(shown.empty());
    scroll_->setVisible(!shown.empty());
    // With the same key the tiles, the scroll position and any filling still under way are kept,
    // and only the geometry is renewed. An empty library without folders matches the initial empty
    // key and ends here too.
    if (key == gridKey_) {
        placeTiles();
        return;
    }
    gridKey_ = key;
    for (MediaTile* tile : tiles_)
        tile->deleteLater();
    tiles_.clear();
    // tiles_, filled_ and shown_ are reset together because tiles_[i] stands for shown_[i]. A
    // batch still queued for the old list does no harm: fillSome() reads these members afresh and
    // goes on with the new list.
    filled_ = 0;
    shown_ = std::move(shown);
    scroll_->verticalScrollBar()->setValue(0);
    fillSome();
}

// Makes at most kTilesPerTurn tiles and queues itself for a later event-loop turn while items
// remain, so 100 items arrive as 48, 48 and 4. filled_ remembers where the next batch starts.
void MediaPanel::fillSome()
{
    fillAsked_ = false;
    QPointer<LiveStudio> screen(&screen_);
    const std::size_t until = std::min(shown_.size(), filled_ + std::size_t(kTilesPerTurn));
    std::vector<LiveMediaFolder> folders = LiveMediaLibrary::instance().folders();
    for (; filled_ < until; ++filled_) {
        const LiveMediaItem& item = shown_[filled_];
        MediaTile::Actions actions;
        // The actions capture the id and not the item, as shown_ can be replaced while a tile
        // exists; the item is looked up when the action runs, and one that has gone by then is
        // ignored.
        const QString id = item.id;
        actions.moveTo = [id](std::optional<QString> folderId) { fileInto(id, std::move(folderId)); };
        actions.remove = [id] {
            if (std::optional<LiveMediaItem> found = mpp::itemById(id))
                auto removing = LiveMediaLibrary::instance().remove(*found);
        };
        actions.dragStarted = [screen] {
            if (screen)
                screen->pcLayout().handOff();
        };
        auto* tile = new MediaTile(item, folders, std::move(actions), grid_);
        LiveMediaLibrary::instance().ensureThumb(item);
        tiles_.push_back(tile);
        // Qt keeps a child hidden when it is added to a parent that is already visible, so each
        // tile is shown explicitly.
        tile->show();
    }
    placeTiles();
    if (filled_ < shown_.size() && !fillAsked_) {
        fillAsked_ = true;
        QTimer::singleShot(0, this, &MediaPanel::fillSome);
    }
}

void MediaPanel::placeTiles()
{
    const int usable = std::max(1, scroll_->viewport()->width());
    const int columns = columnsFor(usable);
    // At 536 px there are 3 columns with 2 gaps: (536 - 16) / 3 gives 173 px a tile, the remainder
    // staying free at the right. The lower bounds of 1 keep a viewport without width from
    // producing empty or negative sizes.
    const int tileWidth = std::max(1, (usable - (columns - 1) * kGap) / columns);
    const int tileHeight = MediaTile::heightFor(tileWidth);
    // Rounded up, so 7 items in 3 columns need (7 + 2) / 3 = 3 rows. Counting shown_ and not
    // tiles_ gives the grid its full height from the first batch, so the scroll range does not
    // grow while tiles are added.
    const int rows = int((shown_.size() + std::size_t(columns) - 1) / std::size_t(columns));
    // Each row brings a gap and the last one is taken off: 3 rows of 100 px tiles make 3 * 108 - 8
    // = 316. Without rows this would be -8, hence the floor of 0.
    grid_->resize(usable, std::max(0, rows * (tileHeight + kGap) - kGap));
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const int row = int(i) / columns;
        const int col = int(i) % columns;
        tiles_[i]->setGeometry(col * (tileWidth + kGap), row * (tileHeight + kGap), tileWidth, tileHeight);
    }
}

void MediaPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTiles();
}

bool MediaPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        placeTiles();
    // The filter only adds a step; passing on the base result lets the viewport still handle its
    // own resize.
    return QWidget::eventFilter(watched, event);
}

void MediaPanel::fileInto(const QString& itemId, std::optional<QString> folderId)
{
    const std::optional<LiveMediaItem> item = mpp::itemById(itemId);
    // An item that has gone, or already is where it was dropped, is left alone. An unfiled item
    // dropped on "All files" counts as the latter, since two empty optionals compare equal.
    if (!item || item->folder == folderId)
        return;
    auto moving = LiveMediaLibrary::instance().moveTo(*item, std::move(folderId));
}

QCoro::Task<void> MediaPanel::addFiles(QPointer<LiveStudio> screen)
{
    if (!screen)
        co_return;
    QStringList picked = ReportDialogs::seam().pickFiles(screen, tr("Add files"), mpp::mediaFilter());
    picked.removeAll(QString());
    // The screen can close while the picker is open, so it is tested again; an empty list means
    // nothing was picked.
    if (!screen || picked.isEmpty())
        co_return;
    // The files are in the library before their conversions start: a copy that is done
    // early must find the entry it replaces.
    auto checking = LiveHighRes::check(screen, picked);
    const std::optional<LiveHighRes::Checked> checked = co_await checking;
    if (!checked || !screen)
        co_return;
    // The folder is read after the waits, so the files go into the one chosen now and not the one
    // chosen when the action began.
    auto adding = LiveMediaLibrary::instance().addMany(checked->paths, mpp::chosenFolder(screen->state()));
    co_await adding;
    if (screen)
        ClipConversion(*screen).runConvertJobs(checked->conversions);
}

QCoro::Task<void> MediaPanel::importFolder(QPointer<LiveStudio> screen)
{
    if (!screen)
        co_return;
    const QString dir = ReportDialogs::seam().pickFolder(screen, tr("Import a folder"));
    if (dir.isEmpty() || !screen)
        co_return;
    auto importing = LiveMediaLibrary::instance().importFolder(dir);
    const LiveMediaLibrary::ImportResult result = co_await importing;
    if (!screen)
        co_return;
    // Tested before the folder, so a refused second import is not reported as a folder without
    // media.
    if (result.busy) {
        screen->toast(tr("An import is already running."));
        co_return;
    }
    if (!result.folder) {
        screen->toast(tr("No videos or photos in this folder."));
        co_return;
    }
    // The new folder becomes the chosen one. The panels are refreshed explicitly because this
    // choice is screen state, which the library's changed signal does not cover.
    screen->state().desk.mediaFolder = result.folder->id;
    mpp::refreshPanels(*screen);
    screen->toast(mpp::importAnswer(result));
}

QCoro::Task<void> MediaPanel::renameFolder(QPointer<LiveStudio> screen, QString folderId)
{
    const LiveMediaFolder* folder = mpp::folderById(folderId);
    if (!screen || !folder)
        co_return;
    LiveDialog::PromptOptions options;
    options.hint = tr("Folder name");
    options.maxLength = kRenameMax;
    auto asking = LiveDialog::prompt(screen, tr("Rename folder"), folder->name, options);
    const std::optional<QString> typed = co_await asking;
    // The folder may have been deleted while the prompt was open, so the earlier pointer is
    // replaced by a new lookup. A cancelled prompt or a name of only spaces leaves the folder as
    // it was.
    folder = mpp::folderById(folderId);
    if (!typed || !folder || typed->trimmed().isEmpty())
        co_return;
    auto renaming = LiveMediaLibrary::instance().renameFolder(*folder, typed->trimmed());
    co_await renaming;
}

QCoro::Task<void> MediaPanel::deleteFolder(QPointer<LiveStudio> screen, QString folderId)
{
    if (!screen || !mpp::folderById(folderId))
        co_return;
    auto asking = LiveDialog::confirm(screen, tr("Delete folder?"), tr("Its files stay in Media. Only the folder goes."),
                                      tr("Delete"));
    const bool yes = co_await asking;
    const LiveMediaFolder* folder = mpp::folderById(folderId);
    if (!yes || !screen || !folder)
        co_return;
    // Cleared before the deletion, so a rebuild it sets off already shows all files. If another
    // folder was chosen meanwhile, that choice stays.
    if (screen->state().desk.mediaFolder == folderId)
        screen->state().desk.mediaFolder.clear();
    auto deleting = LiveMediaLibrary::instance().deleteFolder(*folder);
    co_await deleting;
}
