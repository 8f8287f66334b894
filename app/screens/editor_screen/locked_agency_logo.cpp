/*
 * Installs an agency's fixed logo as the global logo and shows a modal progress dialog while the
 * file downloads. applyIfNeeded reads the user's roles, takes the file from the asset cache or
 * downloads it, then records it either as a studio composite or as a plain picture. Only after the
 * new record is set are the replaced files purged. The work suspends several times, so the page is
 * held through a QPointer and checked again before it is used. The dialog refuses to close until
 * finish() is called, which the run does through a small handle that also closes it on early
 * exits.
 */
#include "app/screens/editor_screen/locked_agency_logo.h"

#include "app/config/env.h"
#include "app/models/project_defaults_service.h"
#include "app/models/studio_data.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/editor_seams.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/asset_cache_service.h"
#include "app/models/global_logo_state.h"
#include "app/services/user_roles.h"
#include "app/utils/json_reader.h"
#include "app/widgets/themed_style.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <memory>

namespace {

constexpr const char* kLockedLogoTag = "LockedAgencyLogo";

// An empty file counts as missing, so a zero-byte cache entry leads to a new download instead of
// being installed.
bool lockedLogoUsable(const std::optional<QString>& path)
{
    return path && !path->isEmpty() && QFileInfo(*path).isFile() && QFileInfo(*path).size() > 0;
}

// The progress dialog of one run: shown once, closed once.
class LockedLogoDialogHandle {
public:
    void open(QWidget* page)
    {
        dialog_ = new AgencyLogoProgressDialog(page ? page->window() : nullptr);
        // Qt deletes the dialog once it has closed, which is why the handle keeps a QPointer and
        // not an owning pointer.
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        dialog_->show();
    }
    void setProgress(double fraction)
    {
        // No dialog exists when the page was already gone at the start, yet the download still
        // reports progress.
        if (dialog_)
            dialog_->setProgress(fraction);
    }
    void close()
    {
        if (!dialog_)
            return;
        // The member is cleared before finish(), so a second close(), such as the one from the
        // destructor, finds nothing to do.
        QPointer<AgencyLogoProgressDialog> dialog = dialog_;
        dialog_ = nullptr;
        dialog->finish();
    }
    // Covers the exits that skip the explicit close(), such as a failed download.
    ~LockedLogoDialogHandle() { close(); }

private:
    QPointer<AgencyLogoProgressDialog> dialog_;
};

std::optional<StudioData> lockedLogoComposite(const QString& json, const QString& logoFile)
{
    // Unreadable text becomes a null Json, which fails the object test below, so it ends in
    // nullopt without an exception.
    const Json map = readJson(json.toUtf8(), kJsonMessageCap).value_or(Json());
    if (!map.is_object())
        return std::nullopt;
    try {
        StudioData studio = StudioData::fromJson(map);
        // Whatever path the JSON carried is replaced by the local copy of the logo file.
        studio.fgPath = logoFile;
        return studio;
    } catch (const std::exception& e) {
        AppLogger::warn(kLockedLogoTag, QStringLiteral("studio composite unreadable: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

} // namespace

// ---------------------------------------------------------------- dialog

AgencyLogoProgressDialog::AgencyLogoProgressDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("agency-logo-progress"));
    setWindowTitle(QStringLiteral("Preparing logo"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Preparing logo"), this);
    QFont font = title->font();
    font.setPointSize(16);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    column->addWidget(title);
    bar_ = new QProgressBar(this);
    bar_->setFixedHeight(8);
    bar_->setTextVisible(false);
    ThemedStyle::set(bar_, QStringLiteral("QProgressBar { border: none; border-radius: 6px; background: #e0e0e0; }"
                                       "QProgressBar::chunk { border-radius: 6px; background: #673ab7; }"));
    column->addWidget(bar_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("agency-logo-status"));
    column->addWidget(status_);
    setMinimumWidth(280);
    setProgress(0);
}

void AgencyLogoProgressDialog::setProgress(double fraction)
{
    // Written as a negation because every comparison with NaN is false.
    if (!(fraction > 0)) { // also not a number
        // A range of 0 to 0 puts a QProgressBar into its busy state, so the branch below has to
        // set a real range again.
        bar_->setRange(0, 0);
        status_->setText(QStringLiteral("Downloading…"));
        return;
    }
    const double clamped = std::min(fraction, 1.0);
    bar_->setRange(0, 1000);
    // The bar counts thousandths and the text whole percent: 0.256 gives 256 and "26%". Values
    // above 1 are held at 100%.
    bar_->setValue(int(std::lround(clamped * 1000)));
    status_->setText(QString::number(std::lround(clamped * 100)) + QLatin1Char('%'));
}

QString AgencyLogoProgressDialog::statusText() const { return status_->text(); }

void AgencyLogoProgressDialog::finish()
{
    // Must be set before close(), because closeEvent ignores the event while the flag is false.
    closing_ = true;
    close();
}

void AgencyLogoProgressDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog answers Escape with reject(), so the key is swallowed before the base class sees it.
    if (event->key() == Qt::Key_Escape)
        return; // the download decides when it closes
    QDialog::keyPressEvent(event);
}

void AgencyLogoProgressDialog::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- operation

QCoro::Task<void> LockedAgencyLogo::applyIfNeeded(QPointer<EditorScreen> page)
{
    const UserRoles roles = EditorSeams::current().userRoles();
    if (!roles.isAgencyLogoLocked())
        co_return;
    const std::optional<QString> url = Env::fileUrl(roles.agencyLogoPath().value_or(QString()));
    if (!url)
        co_return;
    GlobalLogoState& logo = GlobalLogoState::instance();
    std::optional<QString> cached = AssetCacheService::getCachedPath(*url, CacheType::thumbnail);
    if (!lockedLogoUsable(cached))
        cached.reset();
    // The cached file is already the global logo, so neither the record nor the page needs
    // touching.
    if (cached && logo.logoPath == cached)
        co_return;
    // Copied before setMeta replaces them, since the purge at the end needs the old paths.
    const std::optional<QString> oldFile = logo.logoPath;
    const std::optional<QString> oldThumb = logo.logoThumbnailPath;

    // Shared with the progress callback, so the handle stays alive for as long as the download may
    // still report to it.
    auto dialog = std::make_shared<LockedLogoDialogHandle>();
    if (!cached && page && page->mounted())
        dialog->open(page);
    QString file;
    try {
        if (cached) {
            file = *cached;
        } else {
            auto download = AssetCacheService::getFileWithProgress(
                *url, [dialog](double fraction) { dialog->setProgress(fraction); }, CacheType::thumbnail);
            file = co_await download;
        }
    } catch (const std::exception& e) {
        AppLogger::warn(kLockedLogoTag, QStringLiteral("agency logo download failed: %1").arg(QString::fromUtf8(e.what())));
        co_return; // the next opening tries again
    }
    dialog->close();
    // The page may have been closed during the download; the global logo is then left as it was.
    if (!page || !page->mounted())
        co_return;

    if (const std::optional<QString> studioJson = roles.agencyLogoStudioJson()) {
        std::optional<QString> thumb;
        // The thumbnail is optional: a failed fetch is logged and the composite is installed
        // without one.
        if (const std::optional<QString> thumbUrl = Env::fileUrl(roles.agencyLogoThumbPath().value_or(QString()))) {
            try {
                auto fetch = AssetCacheService::getFile(*thumbUrl, CacheType::thumbnail);
                thumb = co_await fetch;
            } catch (const std::exception& e) {
                AppLogger::warn(kLockedLogoTag, QStringLiteral("agency logo thumbnail failed: %1").arg(QString::fromUtf8(e.what())));
            }
        }
        const std::optional<StudioData> studio = lockedLogoComposite(*studioJson, file);
        if (!page || !page->mounted())
            co_return;
        // A composite that cannot be read or is not configured falls through to the plain picture
        // below, using the same file.
        if (studio && studio->isConfigured()) {
            auto set = logo.setMeta(file, roles.agencyLogoIsImage(), roles.agencyLogoDurationMs(), thumb, 1.0, studio);
            co_await set;
            if (page && page->mounted())
                page->rebuild();
            // Runs even if the page has gone by now, since the record has moved on from the old
            // files.
            purgeReplacedLogoFiles(oldFile, oldThumb, file, thumb);
            co_return;
        }
    }

    const double aspect = pictureAspectRatio(file);
    if (!page || !page->mounted())
        co_return;
    // The plain form: an image with no duration, thumbnail or composite, but with its measured
    // aspect ratio.
    auto set = logo.setMeta(file, true, 0, std::nullopt, aspect, std::nullopt);
    co_await set;
    if (page && page->mounted())
        page->rebuild();
    purgeReplacedLogoFiles(oldFile, oldThumb, file, std::nullopt);
}

void LockedAgencyLogo::purgeReplacedLogoFiles(const std::optional<QString>& oldFile, const std::optional<QString>& oldThumb,
                                              const QString& newFile, const std::optional<QString>& newThumb)
{
    const QString filesDir = AppDirs::files();
    for (const std::optional<QString>& old : {oldFile, oldThumb}) {
        // The old file can be the new one, for example when only the composite around it changed,
        // so matching paths are spared.
        if (!old || old->isEmpty() || *old == newFile || (newThumb && *old == *newThumb))
            continue;
        // Resolved paths: "files_old/x" or "files/../x" are not inside the folder.
        if (!ProjectDefaultsService::isInsideFolder(*old, filesDir))
            continue;
        // A failed delete is only logged; the new logo is already installed.
        if (!QFile::remove(*old))
            AppLogger::warn(kLockedLogoTag, QStringLiteral("could not delete the replaced logo file ") + *old);
    }
}

double LockedAgencyLogo::pictureAspectRatio(const QString& path)
{
    QImageReader reader(path);
    // Asks for the size without decoding the picture; formats that cannot tell it need the full
    // read below.
    QSize size = reader.size();
    if (!size.isValid()) {
        const QImage frame = reader.read();
        size = frame.size();
    }
    // A failed read gives a 0 x 0 image, which would otherwise divide by zero. A 400 x 100 picture
    // gives 4.0.
    if (size.width() < 1 || size.height() < 1)
        return 1.0;
    return double(size.width()) / double(size.height());
}
