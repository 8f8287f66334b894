/*
 * Shows the server's preview pictures in a bottom sheet and hands back the path of one that was
 * tapped or newly uploaded. The constructor builds the pages and starts loadAssets, which fills
 * assets_; rebuild then turns the flags and that list into the visible page, the button states and
 * the tiles. Loading, uploading and deleting are coroutines that check a QPointer after a
 * suspension before they touch the sheet again, since it may have gone meanwhile. A pick goes
 * through onPick_ before finish(1), and open forwards it once the sheet has ended with that
 * result.
 */
#include "app/widgets/input_preview_picker_sheet.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/media_service.h"
#include "app/services/network_error_handler.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"

using Json = nlohmann::ordered_json;

namespace {

// A press that lasts this many milliseconds becomes a hold; one released earlier can still be a
// tap.
constexpr int kPreviewLongPressMs = 500;

// Only a JSON boolean true counts: a missing status, the number 1 or the string "true" all fail.
// The object test comes first because value() throws on other JSON types.
bool previewStatusOk(const Json& reply) { return reply.is_object() && reply.value("status", Json()) == Json(true); }

// Uses the server's own message when it is a non-empty string, otherwise the fallback, so the user
// never gets a blank notice.
QString previewMessageOr(const Json& reply, const char* fallback)
{
    if (reply.is_object()) {
        const auto it = reply.find("message");
        if (it != reply.end() && it->is_string() && !it->get<std::string>().empty())
            return QString::fromStdString(it->get<std::string>());
    }
    return QString::fromLatin1(fallback);
}

// Gives an empty path when file_path is missing or is not a string.
QString previewPathOf(const Json& asset)
{
    const auto it = asset.find("file_path");
    return it != asset.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A square tile: a tap picks, a long press asks to delete.
class PreviewTile : public QWidget {
public:
    // An asset for which Env::fileUrl gives no address gets a placeholder symbol, so the tile can
    // still be tapped or held.
    PreviewTile(const Json& asset, std::function<void()> tap, std::function<void()> hold, QWidget* parent)
        : QWidget(parent), tap_(std::move(tap)), hold_(std::move(hold))
    {
        setObjectName(QStringLiteral("previewTile"));
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(60, 60);
        const std::optional<QString> url = Env::fileUrl(previewPathOf(asset));
        auto* layout = new QGridLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (url) {
            auto* image = new CachedImage(*url, CachedImage::Fit::cover, this);
            // Mouse events pass through the picture to the tile, whose handlers tell a tap from a
            // hold.
            image->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(image, 0, 0);
        } else {
            auto* plain = new QLabel(QStringLiteral("🖼"), this);
            plain->setAlignment(Qt::AlignCenter);
            layout->addWidget(plain, 0, 0);
        }
        // A missing or non-numeric size stays 0, and the badge then reads "0 B".
        qint64 size = 0;
        const auto it = asset.find("file_size");
        if (it != asset.end() && it->is_number())
            size = it->get<qint64>();
        auto* badge = new QLabel(InputPreviewPickerSheet::formatSize(size), this);
        badge->setObjectName(QStringLiteral("sizeBadge"));
        badge->setStyleSheet(QStringLiteral("background: rgba(0,0,0,140); color: white; font-size: 9px; padding: 1px 4px;"
                                            " border-radius: 4px;"));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The badge shares cell 0,0 with the picture, and being created later it is stacked on top
        // of it.
        layout->addWidget(badge, 0, 0, Qt::AlignRight | Qt::AlignBottom);
        timer_.setSingleShot(true);
        timer_.setInterval(kPreviewLongPressMs);
        // The hold fires while the button is still down; held_ then tells the coming release not
        // to count as a tap as well.
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            held_ = true;
            if (hold_)
                hold_();
        });
    }
    int heightForWidth(int w) const override { return w; }
    bool hasHeightForWidth() const override { return true; }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        held_ = false;
        timer_.start();
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        e->accept();
        // The timer runs only between a press and its timeout, so an inactive one means that the
        // hold has fired or that no press came first.
        const bool wasHeld = held_ || !timer_.isActive();
        timer_.stop();
        // Dragging off the tile before letting go cancels the tap.
        if (!wasHeld && rect().contains(e->position().toPoint()) && tap_)
            tap_();
    }

private:
    std::function<void()> tap_;
    std::function<void()> hold_;
    QTimer timer_;
    bool held_ = false;
};

// The grid's ground: three square tiles per row, 8 px apart, at any width.
class PreviewGridHost : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        if (onResize)
            onResize();
    }
};

} // namespace

// assets_ starts as an empty array, so assetCount() and rebuild() work before the first reply
// arrives.
InputPreviewPickerSheet::InputPreviewPickerSheet(QWidget* context, std::function<void(const QString&)> onPick)
    : BottomSheet(context, {0.6, 0.3, 0.85}), onPick_(std::move(onPick)), assets_(std::make_unique<Json>(Json::array()))
{
    setObjectName(QStringLiteral("inputPreviewPicker"));
    const ThemeColors& c = AppTheme::current().colors;
    QWidget* card = this->card();
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(QStringLiteral("🖼"), card);
    header->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Preview Images"), card);
    QFont tf = title->font();
    tf.setPixelSize(17);
    tf.setBold(true);
    title->setFont(tf);
    header->addWidget(title, 1);
    ring_ = new Spinner(18, 2, card);
    ring_->setObjectName(QStringLiteral("uploadRing"));
    ring_->hide();
    header->addWidget(ring_);
    upload_ = new QPushButton(QStringLiteral("⇪  Upload New"), card);
    upload_->setObjectName(QStringLiteral("uploadNew"));
    header->addWidget(upload_);
    auto* close = new QPushButton(QStringLiteral("✕"), card);
    close->setObjectName(QStringLiteral("closeSheet"));
    close->setFlat(true);
    header->addWidget(close);
    body()->addLayout(header);
    auto* line = new QFrame(card);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(c.outlineVariant.name()));
    body()->addWidget(line);

    // The order in which pages are added fixes their indexes, which rebuild() uses: 0 for loading,
    // 1 for empty, 2 for the grid.
    body_ = new QStackedWidget(card);
    auto* loadingPage = new QWidget(body_);
    auto* lp = new QVBoxLayout(loadingPage);
    lp->addWidget(new Spinner(28, 3, loadingPage), 0, Qt::AlignCenter);
    body_->addWidget(loadingPage);

    auto* emptyPage = new QWidget(body_);
    emptyPage->setObjectName(QStringLiteral("emptyView"));
    auto* ep = new QVBoxLayout(emptyPage);
    ep->setAlignment(Qt::AlignCenter);
    auto* emptyIcon = new QLabel(QStringLiteral("⛔🖼"), emptyPage);
    QFont ef = emptyIcon->font();
    ef.setPixelSize(40);
    emptyIcon->setFont(ef);
    ep->addWidget(emptyIcon, 0, Qt::AlignCenter);
    ep->addWidget(new QLabel(QStringLiteral("No preview images uploaded yet"), emptyPage), 0, Qt::AlignCenter);
    uploadFirst_ = new QPushButton(QStringLiteral("⇪  Upload First Image"), emptyPage);
    uploadFirst_->setObjectName(QStringLiteral("uploadFirst"));
    ep->addWidget(uploadFirst_, 0, Qt::AlignCenter);
    body_->addWidget(emptyPage);

    auto* scroll = new QScrollArea(body_);
    // The scroll area resizes the host to its viewport, which triggers onResize and so recomputes
    // the tile size whenever the sheet's width changes.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* gridHost = new PreviewGridHost(scroll);
    gridHost->onResize = [this] { sizeTiles(); };
    gridHost_ = gridHost;
    // gridHost_ and grid_ must both be set before setWidget() below, because a resize of the host
    // runs sizeTiles(), which uses both.
    grid_ = new QGridLayout(gridHost_);
    grid_->setSpacing(8);
    grid_->setContentsMargins(0, 8, 0, 8);
    scroll->setWidget(gridHost_);
    body_->addWidget(scroll);
    body()->addWidget(body_, 1);

    // Any result other than 1 makes open() drop the pick, so closing here never calls the caller
    // back.
    connect(close, &QPushButton::clicked, this, [this] { finish(-1); });
    connect(upload_, &QPushButton::clicked, this, [this] { runReported(uploadNew(), this, "InputPreviewPicker"); });
    connect(uploadFirst_, &QPushButton::clicked, this, [this] { runReported(uploadNew(), this, "InputPreviewPicker"); });
    rebuild();
    runReported(loadAssets(), this, "InputPreviewPicker");
}

// Defined here because the header only forward-declares the JSON type, and unique_ptr needs the
// complete type to delete it.
InputPreviewPickerSheet::~InputPreviewPickerSheet() = default;

InputPreviewPickerSheet* InputPreviewPickerSheet::open(QWidget* context, std::function<void(const QString&)> onPick)
{
    // The pick reaches the caller only once the sheet has closed.
    auto picked = std::make_shared<QString>();
    // The sheet's callback only stores the path in a string shared with the coroutine below, which
    // reads it after the sheet has ended.
    auto* sheet = new InputPreviewPickerSheet(context, [picked](const QString& path) { *picked = path; });
    QPointer<QWidget> ctx(context);
    // The lambda captures nothing and takes everything as parameters: those are copied into the
    // coroutine frame, whereas captures would die with the temporary lambda at the first
    // suspension.
    auto task = [](BottomSheet* s, std::shared_ptr<QString> path, std::function<void(const QString&)> cb,
                   QPointer<QWidget> c) -> QCoro::Task<void> {
        const int result = co_await BottomSheet::run(s);
        // The guarded pointer skips the callback if the context widget was destroyed while the
        // sheet was open.
        if (result == 1 && c && cb)
            cb(*path);
    }(sheet, picked, std::move(onPick), ctx);
    runReported(std::move(task), context, "InputPreviewPicker");
    return sheet;
}

// Steps are binary: 1023 gives "1023 B", 1024 gives "1.0 KB", and 1048576 gives "1.0 MB".
QString InputPreviewPickerSheet::formatSize(qint64 n)
{
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    if (n < 1048576)
        return QString::number(double(n) / 1024, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(n) / 1048576, 'f', 1) + QStringLiteral(" MB");
}

int InputPreviewPickerSheet::assetCount() const { return int(assets_->size()); }

QWidget* InputPreviewPickerSheet::tile(int index) const
{
    return index >= 0 && index < int(tiles_.size()) ? tiles_[size_t(index)] : nullptr;
}

// Brings the widgets in line with loading_, uploading_ and assets_, so it must run after any of
// them changes. The tiles are made anew each time, so a pointer from tile() does not outlast a
// call.
void InputPreviewPickerSheet::rebuild()
{
    upload_->setVisible(!uploading_);
    ring_->setVisible(uploading_);
    // Not a second upload while one runs.
    uploadFirst_->setEnabled(!uploading_);
    // Deferred deletion lets a tile whose own handler is still running return from it first.
    for (QWidget* t : tiles_)
        t->deleteLater();
    tiles_.clear();
    // Loading wins over the list, so a reload shows the spinner even when older assets are still
    // held.
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    if (assets_->empty()) {
        body_->setCurrentIndex(1);
        return;
    }
    body_->setCurrentIndex(2);
    for (size_t i = 0; i < assets_->size(); ++i) {
        // Callbacks keep the position in assets_, not the asset; they stay matched because the
        // list is replaced and the tiles are rebuilt without a suspension between.
        const int index = int(i);
        auto* t = new PreviewTile(
            (*assets_)[i], [this, index] { pickAsset(index); },
            [this, index] { runReported(deleteAsset(index), this, "InputPreviewPicker"); }, gridHost_);
        grid_->addWidget(t, index / 3, index % 3);
        tiles_.push_back(t);
    }
    // The first row after the tiles takes the spare height and keeps them at the top: 7 assets
    // fill rows 0 to 2, as (7 + 2) / 3 = 3, so row 3 stretches. Column 3 does the same for spare
    // width.
    grid_->setRowStretch(int((assets_->size() + 2) / 3), 1);
    grid_->setColumnStretch(3, 1);
    sizeTiles();
}

void InputPreviewPickerSheet::sizeTiles()
{
    // Two gaps separate three tiles: a host 376 px wide with 8 px spacing gives (376 - 16) / 3 =
    // 120. The floor of 40 keeps tiles usable, and the size positive, before the host has a real
    // width.
    const int side = std::max(40, (gridHost_->width() - 2 * grid_->spacing()) / 3);
    for (QWidget* t : tiles_)
        t->setFixedSize(side, side);
}

// A refused or failed request keeps the previous list, and the spinner is cleared either way. With
// no earlier list the empty page appears.
QCoro::Task<void> InputPreviewPickerSheet::loadAssets()
{
    QPointer<InputPreviewPickerSheet> self(this);
    loading_ = true;
    rebuild();
    try {
        auto task = AuthService::instance().getInputPreviews();
        const Json reply = co_await std::move(task);
        if (self && previewStatusOk(reply)) {
            // The new list is built aside and swapped in whole; entries that are not objects are
            // dropped, so assetCount() can be lower than the number the server sent.
            Json list = Json::array();
            const auto it = reply.find("assets");
            if (it != reply.end() && it->is_array())
                for (const Json& a : *it)
                    if (a.is_object())
                        list.push_back(a);
            *self->assets_ = std::move(list);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[InputPreviewPicker] list failed:" << e.what();
    }
    if (!self)
        co_return;
    loading_ = false;
    rebuild();
}

QCoro::Task<void> InputPreviewPickerSheet::uploadNew()
{
    // picking_ covers the time the file dialog is open and uploading_ the transfer, so a second
    // click in either phase does nothing.
    if (uploading_ || picking_)
        co_return;
    QPointer<InputPreviewPickerSheet> self(this);
    picking_ = true;
    MediaService::FileChoice choice;
    choice.title = QStringLiteral("Pick a preview image");
    choice.nameFilters = {QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)")};
    auto chosen = MediaService::chooseFiles(choice);
    const QStringList files = co_await std::move(chosen);
    if (!self)
        co_return;
    picking_ = false;
    // Cancelling the dialog ends quietly.
    if (files.isEmpty())
        co_return;
    QFile file(files.first());
    // The size is checked before reading, so an oversized file is never loaded into memory.
    // Exactly 10 MB still passes.
    if (QFileInfo(file).size() > kMaxUploadBytes) {
        showSnack(QStringLiteral("This picture is larger than 10 MB"));
        co_return;
    }
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(kMaxUploadBytes + 1);
    // An empty or unreadable file ends here without a notice.
    if (bytes.isEmpty())
        co_return;
    // Decoding the content itself catches files that merely carry a picture's extension.
    if (QImage::fromData(bytes).isNull()) {
        showSnack(QStringLiteral("This file is not a picture"));
        co_return;
    }
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(50);
    co_await wait;
    // picking_ is already false during the wait, so another upload may have started or the sheet
    // may have gone; both are checked again.
    if (!self || uploading_)
        co_return;
    uploading_ = true;
    rebuild();
    try {
        auto task = AuthService::instance().uploadInputPreview(MultipartFileData{QFileInfo(file).fileName(), bytes});
        const Json reply = co_await std::move(task);
        if (!self)
            co_return;
        if (previewStatusOk(reply)) {
            const auto asset = reply.find("asset");
            // The pick must be stored before finish(1), because open() reads it once the sheet has
            // ended. A reply without an asset object yields an empty path.
            onPick_(asset != reply.end() && asset->is_object() ? previewPathOf(*asset) : QString());
            finish(1);
            co_return;
        }
        showSnack(previewMessageOr(reply, "Upload failed"));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        showSnack(NetworkErrorHandler::friendly(e));
    }
    // Reached only after a refusal or an exception: the sheet stays open and the upload buttons
    // come back for another try.
    uploading_ = false;
    rebuild();
}

QCoro::Task<void> InputPreviewPickerSheet::deleteAsset(int index)
{
    if (index < 0 || index >= assetCount())
        co_return;
    QPointer<InputPreviewPickerSheet> self(this);
    // A copy, because the list can be replaced while the dialog is open and the index could then
    // point at another picture.
    const Json asset = (*assets_)[size_t(index)];
    auto ask = ConfirmDialog::ask(this, QStringLiteral("Delete Preview Image"), QStringLiteral("Delete this image from server?"),
                                  QStringLiteral("Cancel"), QStringLiteral("Delete"), true);
    const bool yes = co_await std::move(ask);
    if (!yes || !self)
        co_return;
    const auto id = asset.find("id");
    // Without an integer id there is nothing to name to the server, so no request is sent.
    if (id == asset.end() || !id->is_number_integer())
        co_return;
    try {
        auto task = AuthService::instance().deleteInputPreview(id->get<qint64>());
        const Json reply = co_await std::move(task);
        if (!self)
            co_return;
        if (previewStatusOk(reply)) {
            // The list is fetched again rather than edited locally, so the grid shows what the
            // server now holds.
            auto reload = loadAssets();
            co_await std::move(reload);
        } else {
            showSnack(previewMessageOr(reply, "Delete failed"));
        }
    } catch (const std::exception& e) {
        if (self)
            showSnack(NetworkErrorHandler::friendly(e));
    }
}

// The path is handed over before the sheet finishes, in the same order as after an upload.
void InputPreviewPickerSheet::pickAsset(int index)
{
    if (index < 0 || index >= assetCount())
        return;
    onPick_(previewPathOf((*assets_)[size_t(index)]));
    finish(1);
}

void InputPreviewPickerSheet::showSnack(const QString& text)
{
    Notice* notice = Notice::show(this, text);
    // The style is applied after the notice is made, and only if one was returned; its selector
    // matches by object name.
    if (notice)
        notice->setStyleSheet(QStringLiteral("QLabel#tarnwickNotice { background: #D32F2F; color: white; border-radius: 6px;"
                                             " padding: 10px 16px; font-size: 13px; }"));
}
