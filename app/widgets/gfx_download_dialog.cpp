/*
 * Finds the graphics file URL of a template and returns its local path, from the cache or through
 * a modal download dialog. showGfxDownloadDialog opens the dialog, starts the first attempt and
 * waits for the dialog to finish. Each attempt runs in GfxDownloadRun, which reports back through
 * showProgress, succeed or showFailure. Two pieces of state keep this in order: attempt_ drops
 * reports of an earlier try, and closing_ must be set before the dialog may close.
 */
#include "app/widgets/gfx_download_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/config/env.h"
#include "app/services/asset_cache_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/settings_service.h"
#include "app/utils/json_reader.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/painted_icons.h"

namespace {

constexpr int kIconSize = 72;

// Gives nothing for a non-object, a missing key or a value that is not a string. An empty string
// does come back, so extractGfxUrl tests for it separately.
std::optional<QString> textOf(const nlohmann::ordered_json& map, const char* key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// "gfx_mp4" of the "json" entry, which is a map or JSON text of one.
std::optional<QString> gfxValue(const nlohmann::ordered_json& templateMap)
{
    if (!templateMap.is_object() || !templateMap.contains("json"))
        return std::nullopt;
    const auto& json = templateMap["json"];
    if (json.is_object())
        return textOf(json, "gfx_mp4");
    if (json.is_string() && !json.get<std::string>().empty()) {
        // The view points into the string held by templateMap, so the text is parsed without a
        // copy. Text that does not parse counts as no value.
        const auto parsed = readJson(std::string_view(json.get_ref<const std::string&>()), kJsonMessageCap);
        return parsed ? textOf(*parsed, "gfx_mp4") : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> extractGfxUrl(const nlohmann::ordered_json& templateMap, const QString& defaultBase)
{
    const std::optional<QString> value = gfxValue(templateMap);
    if (!value || value->isEmpty())
        return std::nullopt;
    // The template's own base_url wins over the caller's default.
    const QString base = textOf(templateMap, "base_url").value_or(defaultBase);
    return Env::joinFileUrl(base, *value);
}

QCoro::Task<QString> defaultGfxFileBase()
{
    const QString key = QStringLiteral("gfx_file_base_url");
    const std::optional<QString> stored = co_await SettingsService::readRaw(key);
    // A stored value of only spaces counts as unset. Otherwise it is trimmed and given a closing
    // slash if it lacks one: " files " becomes "files/".
    QString base = stored && !stored->trimmed().isEmpty() ? stored->trimmed() : Env::baseUrl();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    co_return base;
}

// One download attempt of a dialog; it changes the dialog only while the dialog exists
// and the attempt is still its latest.
struct GfxDownloadRun {
    // The arguments are taken by value because they must live in the coroutine across the wait,
    // when the caller's copies may be gone.
    static QCoro::Task<void> run(QPointer<GfxDownloadDialog> dialog, QString url, int attempt)
    {
        auto current = [&] { return dialog && !dialog->closing_ && dialog->attempt_ == attempt; };
        AssetCacheService::Progress progress = [dialog, attempt](double fraction) {
            if (dialog && dialog->attempt_ == attempt)
                dialog->showProgress(fraction);
        };
        try {
            const QString path = co_await AssetCacheService::getFileWithProgress(url, progress, CacheType::gfx);
            if (current())
                dialog->succeed(path);
        } catch (const std::exception& e) {
            // An error that arrives after Cancel is dropped here, since closing_ is already set.
            if (current())
                dialog->showFailure(NetworkErrorHandler::friendly(e));
        }
    }
};

GfxDownloadDialog::GfxDownloadDialog(QString url, QWidget* parent) : QDialog(parent), url_(std::move(url))
{
    setModal(true);
    setWindowTitle(tr("Downloading GFX"));
    // Leaves a title bar without a close button. Set before the dialog is shown, because changing
    // the flags hides a visible window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumWidth(340);

    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    title_ = new QLabel(this);
    title_->setAlignment(Qt::AlignCenter);
    DialogStyle::makeTitle(title_, 18);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    status_ = new QLabel(this);
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    cancel_ = new QPushButton(tr("Cancel"), this);
    retry_ = new QPushButton(tr("Retry"), this);
    DialogStyle::makeText(cancel_);
    DialogStyle::makeFilled(retry_);
    connect(cancel_, &QPushButton::clicked, this, &GfxDownloadDialog::cancel);
    connect(retry_, &QPushButton::clicked, this, &GfxDownloadDialog::startDownload);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(retry_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(12);
    layout->addWidget(icon_);
    layout->addWidget(title_);
    layout->addWidget(bar_);
    layout->addWidget(status_);
    layout->addLayout(buttons);
}

void GfxDownloadDialog::startDownload()
{
    // Raised first, so that late reports of the previous attempt no longer match.
    ++attempt_;
    // Must be cleared before showProgress(0.0) below, which does nothing while failed_ is set.
    failed_ = false;
    icon_->setPixmap(PaintedIcons::cloudDownload(kIconSize, DialogStyle::primary(this)));
    title_->setText(tr("Downloading GFX..."));
    bar_->show();
    retry_->hide();
    showProgress(0.0);
    // The task is not awaited: it starts at once and runs on by itself, reporting through the
    // dialog pointer.
    GfxDownloadRun::run(QPointer<GfxDownloadDialog>(this), url_, attempt_);
}

void GfxDownloadDialog::showProgress(double fraction)
{
    // A late progress report must not overwrite the failure text.
    if (failed_)
        return;
    if (fraction <= 0.0) {
        bar_->setRange(0, 0); // moving without a value until the first byte
        status_->setText(tr("Connecting..."));
        return;
    }
    // Rounded down, so 100% appears only at a full 1.0: 0.9375 shows 93% and sets the bar to 937.
    const int percent = static_cast<int>(std::floor(std::min(fraction, 1.0) * 100.0));
    bar_->setRange(0, 1000);
    bar_->setValue(static_cast<int>(std::min(fraction, 1.0) * 1000.0));
    status_->setText(QString::number(percent) + QLatin1Char('%'));
}

void GfxDownloadDialog::showFailure(const QString& text)
{
    failed_ = true;
    icon_->setPixmap(PaintedIcons::cloudOff(kIconSize, DialogStyle::error(this)));
    title_->setText(tr("Download Failed"));
    bar_->hide();
    // At most three lines, cut with an ellipsis.
    const QString reason = text.isEmpty() ? tr("Unknown error") : text;
    const QFontMetrics metrics(status_->font());
    // Word wrap leaves gaps at line ends, so the budget is three widths less four average
    // characters: 300 px with 7 px characters gives 872. The floor of 280 covers a label that is
    // still narrow.
    status_->setText(metrics.elidedText(reason, Qt::ElideRight, std::max(status_->width(), 280) * 3 - metrics.averageCharWidth() * 4));
    retry_->show();
}

void GfxDownloadDialog::succeed(const QString& path)
{
    // Stored before accept(), which emits finished and so lets the waiting showGfxDownloadDialog
    // read the answer.
    path_ = path;
    closing_ = true;
    accept();
}

void GfxDownloadDialog::cancel()
{
    // Set before the download is cancelled, so that an error this causes is not shown as a
    // failure.
    closing_ = true;
    // After a failure no download of this dialog is running, so there is nothing to cancel.
    if (!failed_)
        AssetCacheService::cancelDownload(url_, CacheType::gfx);
    QDialog::reject();
}

void GfxDownloadDialog::reject()
{
    // Only Cancel closes the dialog (not Esc, not the window's close button).
    if (closing_)
        QDialog::reject();
}

void GfxDownloadDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would turn Escape into reject(), so the key stops here.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void GfxDownloadDialog::closeEvent(QCloseEvent* event)
{
    if (!closing_)
        event->ignore();
}

// An override is used as it is, even when empty, and the template is then not read. Otherwise
// context and templateMap are used after a co_await, so the caller must keep both alive while the
// task runs.
QCoro::Task<std::optional<QString>> showGfxDownloadDialog(QWidget* context, const nlohmann::ordered_json& templateMap,
                                                          std::optional<QString> urlOverride)
{
    QString url;
    if (urlOverride) {
        url = *urlOverride;
    } else {
        const QString base = co_await defaultGfxFileBase();
        url = extractGfxUrl(templateMap, base).value_or(QString());
    }
    // No URL is answered with an empty string, without opening a dialog.
    if (url.isEmpty())
        co_return QString();
    if (const auto cached = AssetCacheService::getCachedPath(url, CacheType::gfx))
        co_return *cached;

    QPointer<GfxDownloadDialog> dialog = new GfxDownloadDialog(url, context ? context->window() : nullptr);
    // open() returns at once, unlike exec(), so the download can start and the coroutine can wait
    // without a nested event loop.
    dialog->open();
    dialog->startDownload();
    // Deleted after the wait, never on close (see the house rules on awaited dialogs).
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The pointer is null if the parent window was destroyed and took the dialog with it; the
    // answer is then nothing.
    std::optional<QString> answer = dialog ? dialog->cachedPath() : std::nullopt;
    if (dialog)
        dialog->deleteLater();
    co_return answer;
}
