/*
 * Lists saved templates in a modal dialog and hands back the chosen one's frame map. ask() builds
 * the dialog around the widget; the first show starts _load(), which filters the packages by
 * shape, fills missing thumbnails and passes the result to showItems(). A tapped tile leads to
 * _pick(), and both a successful pick and the close button go through finish(), which ends the
 * dialog once. The coroutines hold a QPointer to the widget and test it after waiting, because the
 * dialog can be destroyed in the meantime.
 */
#include "app/screens/live_studio/frames/pc_mbvt_list_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <exception>
#include <memory>

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/frames/pc_mbvt_tile.h"
#include "app/screens/live_studio/base/scene_words.h"
#include "app/services/live/mbvt_store.h"
#include "app/utils/app_logger.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/load_states.h"
#include "app/widgets/notice.h"

namespace {
namespace pc_mbvt_list_parts {

constexpr int kGap = 12;
constexpr int kMargin = 14;

// The loader and opener overrides are function statics, so one value serves every dialog of the
// process and stays until it is set again. An empty function means that MbvtStore is used.
PcMbvtListDialog::Loader& loaderOverride()
{
    static PcMbvtListDialog::Loader loader;
    return loader;
}

PcMbvtListDialog::Opener& openerOverride()
{
    static PcMbvtListDialog::Opener opener;
    return opener;
}

// The button is made without a parent; the layout it is added to gives it one. Empty text selects
// the icon-only style, which the close button uses.
QToolButton* headerButton(const ZqIcon& icon, const QString& text, quint32 argb)
{
    auto* button = new QToolButton;
    button->setIcon(icon.toIcon(16, ZqText::color(argb)));
    button->setText(text);
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;padding:4px 6px;font-weight:600;}")
                              .arg(ZqText::color(argb).name()));
    return button;
}

} // namespace pc_mbvt_list_parts
} // namespace

namespace pml = pc_mbvt_list_parts;

void PcMbvtListDialog::setLoaderForTesting(Loader loader) { pml::loaderOverride() = std::move(loader); }

void PcMbvtListDialog::setOpenerForTesting(Opener opener) { pml::openerOverride() = std::move(opener); }

PcMbvtListDialog::PcMbvtListDialog(int canvasW, int canvasH, QWidget* parent)
    : QWidget(parent), canvasW_(canvasW), canvasH_(canvasH)
{
    setObjectName(QStringLiteral("pcMbvtList"));
    const ZqColors& c = ZqColors::of(this);
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the panel colour would not show.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#pcMbvtList{background:%1;}").arg(ZqText::color(c.panel).name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(headerRow());
    auto* empty = new QLabel;
    empty->setObjectName(QStringLiteral("mbvtEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setText(tr("No saved templates yet."));
    ZqText::body(c).applyTo(empty);
    faces_ = new LoadStates(empty, tr("The saved templates could not be read."), this);
    column->addWidget(faces_, 1);
}

QWidget* PcMbvtListDialog::headerRow()
{
    const ZqColors& c = ZqColors::of(this);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("mbvtHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(pml::kMargin, 10, 8, 6);
    row->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(ZqIcon(ZqIcon::Glyph::layers).toIcon(18, ZqText::color(c.accent)).pixmap(18, 18));
    row->addWidget(icon);
    auto* title = new QLabel;
    title->setObjectName(QStringLiteral("mbvtTitle"));
    ZqText::title(c).applyTo(title);
    title->setText(tr("My saved templates"));
    row->addWidget(title);
    row->addStretch(1);
    QToolButton* import = pml::headerButton(ZqIcon::Glyph::arrowDown, tr("Import"), c.accent);
    import->setObjectName(QStringLiteral("mbvtImport"));
    // The task is dropped on purpose: a QCoro task starts at once and runs on after its handle is
    // gone, so the click handler does not block.
    connect(import, &QToolButton::clicked, this, [this] {
        auto importing = runImport();
        Q_UNUSED(importing);
    });
    row->addWidget(import);
    QToolButton* close = pml::headerButton(ZqIcon::Glyph::close, QString(), c.textMuted);
    close->setObjectName(QStringLiteral("mbvtClose"));
    close->setToolTip(tr("Close"));
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    row->addWidget(close);
    return header;
}

QString PcMbvtListDialog::shownState() const { return faces_->shown(); }

// Infinite and NaN lengths become 0 before rounding, since converting them to int is undefined,
// and negative ones are raised to 0. So 89.5 counts as 90 seconds and -3 as 0.
QString PcMbvtListDialog::_clock(double seconds)
{
    return SceneWords::clock(std::isfinite(seconds) ? std::max(0, qRound(seconds)) : 0);
}

// The difference is measured relative to the output's ratio. For 1920 × 1080 (1.778) a 1920 × 1088
// package (1.765) is about 0.7 % off and fits, while 1080 × 1920 (0.5625) is about 68 % off and
// does not. An output with a zero side has no ratio to compare, so everything fits it.
bool PcMbvtListDialog::fitsShape(const MbvtItem& item, int w, int h)
{
    const double ratio = h == 0 ? 0 : double(w) / double(h);
    if (item.canvasW <= 0 || item.canvasH <= 0 || ratio == 0)
        return true;
    return std::abs(double(item.canvasW) / double(item.canvasH) - ratio) / ratio < 0.02;
}

// On 1280 × 800 the shares are 1152 × 680, so both caps apply and the result is 900 × 620.
QSize PcMbvtListDialog::dialogSize(QSize screen)
{
    return {std::min(int(0.9 * screen.width()), kMaxWidth), std::min(int(0.85 * screen.height()), kMaxHeight)};
}

void PcMbvtListDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the widget is hidden and shown, so the flag limits this
    // automatic read to the first one.
    if (started_)
        return;
    started_ = true;
    // Not awaited: the spinner turns meanwhile.
    _load();
}

QCoro::Task<void> PcMbvtListDialog::_load()
{
    QPointer<PcMbvtListDialog> self(this);
    const Loader& loader = pml::loaderOverride();
    // Stays empty when the read throws, which is how a failed read is told from one that found no
    // packages.
    std::optional<QList<MbvtItem>> read;
    try {
        if (loader) {
            auto reading = loader();
            read = co_await std::move(reading);
        } else {
            auto reading = MbvtStore::list();
            read = co_await std::move(reading);
        }
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("live"), QStringLiteral("The saved templates could not be listed: %1")
                                                    .arg(QString::fromUtf8(e.what())));
    } catch (...) {
        AppLogger::warn(QStringLiteral("live"), QStringLiteral("The saved templates could not be listed."));
    }
    if (!self)
        co_return;
    QList<MbvtItem> kept;
    for (const MbvtItem& item : read.value_or(QList<MbvtItem>())) {
        if (!fitsShape(item, canvasW_, canvasH_))
            continue;
        MbvtItem shown = item;
        // A listed item may come without its thumbnail, so the header is read again for it, one
        // package after another. The list appears when this loop has ended. If the header gives no
        // picture either, the item is kept and its tile draws a glyph.
        if (!shown.thumb) {
            auto heading = MbvtStore::readHeader(item.path, true);
            const std::optional<MbvtItem> header = co_await std::move(heading);
            if (!self)
                co_return;
            if (header)
                shown.thumb = header->thumb;
        }
        kept.append(shown);
    }
    // A failed read also stores an empty list in items_, so loadFailed_ has to be set along with
    // it for showItems() to tell the two apart.
    loadFailed_ = !read;
    items_ = kept;
    showItems();
}

// Chooses the face from loadFailed_ and items_. The failure test comes first because a failed read
// leaves an empty list, which would otherwise show as "no templates". The grid pointers are
// dropped up front so that a resize during the spinner finds no layout to work on.
void PcMbvtListDialog::showItems()
{
    tiles_.clear();
    grid_ = nullptr;
    gridLayout_ = nullptr;
    // Zero matches no real column count, so layTiles() cannot take its early return for the new
    // tiles.
    columns_ = 0;
    if (loadFailed_) {
        faces_->showError();
        return;
    }
    if (!items_) {
        faces_->showLoading();
        return;
    }
    if (items_->isEmpty()) {
        faces_->showEmpty();
        return;
    }
    QVBoxLayout* rows = faces_->showList();
    grid_ = new QWidget;
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(pml::kMargin, pml::kMargin, pml::kMargin, pml::kMargin);
    gridLayout_->setSpacing(pml::kGap);
    for (const MbvtItem& item : *items_) {
        auto* tile = new PcMbvtTile(item);
        QPointer<PcMbvtListDialog> self(this);
        // The item is captured by value, so the tap does not depend on items_, which a later read
        // replaces.
        tile->onTap = [self, item] {
            if (self) {
                auto picking = self->_pick(item);
                Q_UNUSED(picking);
            }
        };
        tiles_.append(tile);
    }
    layTiles();
    rows->addWidget(grid_);
    rows->addStretch(1);
}

// Works out how many tiles of full width fit, counting one gap per tile. At a width of 900, inner
// is 900 - 28 - 16 = 856 and (856 + 12) / (240 + 12) gives 3 columns of 240 × 208 tiles. At 200,
// inner is 156, the division gives 0, and the single column has tiles 156 wide.
void PcMbvtListDialog::layTiles()
{
    if (!gridLayout_)
        return;
    const int inner = std::max(1, (width() > 0 ? width() : kMaxWidth) - 2 * pml::kMargin - 16);
    const int columns = std::max(1, (inner + pml::kGap) / (PcMbvtTile::kMaxWidth + pml::kGap));
    // Resizing calls this often; the tiles are taken out and placed again only when the column
    // count changes.
    if (columns == columns_)
        return;
    columns_ = columns;
    const int tileW = std::min(PcMbvtTile::kMaxWidth, (inner - (columns - 1) * pml::kGap) / columns);
    for (int i = 0; i < tiles_.size(); ++i) {
        gridLayout_->removeWidget(tiles_[i]);
        tiles_[i]->setFixedSize(tileW, int(tileW / PcMbvtTile::kAspect));
        gridLayout_->addWidget(tiles_[i], i / columns, i % columns, Qt::AlignLeft | Qt::AlignTop);
    }
    gridLayout_->setColumnStretch(columns, 1);
}

void PcMbvtListDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layTiles();
}

// Opens one template at a time: a non-empty opening_ or a finished dialog turns the tap away. The
// item is taken by value because the coroutine outlives the call that started it.
QCoro::Task<void> PcMbvtListDialog::_pick(MbvtItem item)
{
    if (!opening_.isEmpty() || done_)
        co_return;
    QPointer<PcMbvtListDialog> self(this);
    opening_ = item.path;
    for (PcMbvtTile* tile : tiles_) {
        tile->setOpening(tile->item().path == item.path);
        tile->setTappable(false);
    }
    std::optional<MbvtTemplate> opened;
    if (const Opener& opener = pml::openerOverride()) {
        auto opening = opener(item.path);
        opened = co_await std::move(opening);
    } else {
        auto opening = MbvtStore::open(item.path);
        opened = co_await std::move(opening);
    }
    if (!self)
        co_return;
    // The tiles are released before the result is looked at, so after a failure the user can tap
    // another one.
    opening_.clear();
    for (PcMbvtTile* tile : tiles_) {
        tile->setOpening(false);
        tile->setTappable(true);
    }
    if (!opened) {
        Notice::show(this, tr("This template could not be opened."), kSnackMs);
        co_return;
    }
    finish(opened->frameResult());
}

QCoro::Task<void> PcMbvtListDialog::runImport()
{
    if (!import_)
        co_return;
    QPointer<PcMbvtListDialog> self(this);
    auto importing = import_();
    co_await std::move(importing);
    if (!self || done_)
        co_return;
    // Clearing both fields makes showItems() fall through to the spinner while the list is read
    // again.
    items_.reset();
    loadFailed_ = false;
    showItems();
    auto loading = _load();
    co_await std::move(loading);
}

void PcMbvtListDialog::finish(std::optional<Json> result)
{
    if (done_)
        return;
    // Set before the callback, so a call that comes back here from inside onDone does nothing.
    done_ = true;
    if (onDone)
        onDone(std::move(result));
}

QCoro::Task<std::optional<Json>> PcMbvtListDialog::ask(QWidget* at, int outW, int outH, ImportAction import)
{
    QWidget* window = at ? at->window() : nullptr;
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("mbvtListDialog"));
    dialog->setModal(true);
    dialog->setWindowTitle(tr("My saved templates"));
    const QSize area = window ? window->size() : QSize(1280, 800);
    dialog->resize(dialogSize(area));
    dialog->setStyleSheet(QStringLiteral("QDialog#mbvtListDialog{border-radius:10px;}"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    auto* list = new PcMbvtListDialog(outW, outH, dialog);
    list->setImportAction(std::move(import));
    column->addWidget(list);
    // Shared by this coroutine and the onDone callback. If the dialog is dismissed without
    // finish(), for instance with Escape, it stays empty and the caller gets nothing.
    auto result = std::make_shared<std::optional<Json>>();
    QPointer<QDialog> alive(dialog);
    list->onDone = [alive, result](std::optional<Json> chosen) {
        *result = std::move(chosen);
        if (alive)
            alive->done(*result ? QDialog::Accepted : QDialog::Rejected);
    };
    // Centres the dialog over the window: 900 × 620 in 1280 × 800 is offset by 190 and 90. Without
    // a window the position is left to the platform.
    if (window)
        dialog->move(window->mapToGlobal(QPoint((area.width() - dialog->width()) / 2, (area.height() - dialog->height()) / 2)));
    auto ended = dialogEnded(dialog);
    // open() returns at once, unlike exec(); the coroutine is resumed when the dialog has ended.
    dialog->open();
    co_await std::move(ended);
    // Closing a dialog only hides it, so it is deleted here together with the list inside it,
    // unless its parent window already took it along.
    if (alive)
        alive->deleteLater();
    co_return *result;
}
