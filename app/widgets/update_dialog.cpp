/*
 * Presents an update offer read from a JSON object and carries it from the button press through
 * the download to the start of the installer. The state is held in mandatory_, downloading_,
 * progress_ and error_; methods change these and then call refresh(), which brings the widgets
 * into line. startDownload() launches the download() coroutine, which reports through
 * setProgress() and ends in an error text, an installer launch, or silently when the dialog is no
 * longer shown. For a mandatory offer, reject(), closeEvent() and keyPressEvent() together keep
 * the dialog open.
 */
#include "app/widgets/update_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>

#include "app/services/app_error_hooks.h"
#include "app/services/update_service.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/painted_icons.h"

namespace {

// A missing key and a JSON null both give an empty string. A value that is not a string is
// returned as its JSON text, so the number 12 becomes "12" instead of raising a type error.
QString textOf(const nlohmann::ordered_json& offer, const char* key)
{
    auto it = offer.find(key);
    if (it == offer.end() || it->is_null())
        return QString();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

QLabel* sized(const QString& text, int px, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    l->setFont(f);
    l->setWordWrap(true);
    return l;
}

} // namespace

UpdateDialog::UpdateDialog(Offer offer, QWidget* parent)
    : QDialog(parent), offer_(std::move(offer))
{
    setObjectName(QStringLiteral("updateDialog"));
    setModal(true);
    if (offer_) {
        version_ = textOf(*offer_, "version");
        notes_ = textOf(*offer_, "release_notes");
        auto m = offer_->find("is_mandatory");
        // Only a JSON boolean true makes the offer mandatory. A string "true" or the number 1
        // leaves it optional, and testing the type first keeps get<bool>() from throwing.
        mandatory_ = m != offer_->end() && m->is_boolean() && m->get<bool>();
    }
    // Done before the dialog is shown, because changing window flags hides a visible window.
    if (mandatory_)
        setWindowFlag(Qt::WindowCloseButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(icon_);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("updateTitle"));
    title_->setAlignment(Qt::AlignHCenter);
    DialogStyle::makeTitle(title_);
    layout->addWidget(title_);

    auto* content = new QWidget(this);
    content->setFixedWidth(360);
    auto* cv = new QVBoxLayout(content);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(8);
    const QString lead = mandatory_ ? QStringLiteral("Version %1 is required to continue using the app.").arg(version_)
                                    : QStringLiteral("Version %1 is available.").arg(version_);
    auto* message = sized(lead, 15, content);
    message->setObjectName(QStringLiteral("updateMessage"));
    cv->addWidget(message);
    if (!notes_.isEmpty()) {
        auto* whatsNew = sized(QStringLiteral("What's new:"), 14, content);
        QFont f = whatsNew->font();
        f.setWeight(QFont::DemiBold);
        whatsNew->setFont(f);
        auto* notes = sized(notes_, 13, content);
        notes->setObjectName(QStringLiteral("updateNotes"));
        notes->setProperty("role", QStringLiteral("secondary"));
        // The notes come from the offer, so any markup in them is shown literally instead of being
        // rendered.
        notes->setTextFormat(Qt::PlainText);
        cv->addSpacing(4);
        cv->addWidget(whatsNew);
        cv->addWidget(notes);
    }
    bar_ = new QProgressBar(content);
    bar_->setObjectName(QStringLiteral("updateProgress"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    percent_ = sized(QString(), 12, content);
    percent_->setObjectName(QStringLiteral("updatePercent"));
    errorLabel_ = sized(QString(), 13, content);
    errorLabel_->setObjectName(QStringLiteral("updateError"));
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(DialogStyle::error(this).name()));
    cv->addSpacing(4);
    cv->addWidget(bar_);
    cv->addWidget(percent_);
    cv->addWidget(errorLabel_);
    layout->addWidget(content, 0, Qt::AlignHCenter);

    actions_ = new QWidget(this);
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 8, 0, 0);
    row->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), actions_);
    cancel_->setObjectName(QStringLiteral("updateCancel"));
    DialogStyle::makeText(cancel_);
    cancel_->setVisible(!mandatory_);
    install_ = new QPushButton(QStringLiteral("Install Now"), actions_);
    install_->setObjectName(QStringLiteral("updateInstall"));
    DialogStyle::makeFilled(install_);
    install_->setIcon(QIcon(PaintedIcons::download(18, DialogStyle::onPrimary(this))));
    install_->setIconSize(QSize(18, 18));
    // Recolours the filled button by swapping the primary colour's name inside its style sheet.
    // This works only while makeFilled() writes the colour in the form that name() returns;
    // otherwise the replacement changes nothing.
    if (mandatory_) {
        install_->setStyleSheet(install_->styleSheet().replace(DialogStyle::primary(this).name(),
                                                               DialogStyle::error(this).name()));
    }
    row->addWidget(cancel_);
    row->addWidget(install_);
    layout->addWidget(actions_);

    connect(cancel_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(install_, &QPushButton::clicked, this, &UpdateDialog::startDownload);
    // Must come last, since refresh() uses the icon, title, bar, labels and button row without
    // null checks.
    refresh();
}

UpdateDialog::~UpdateDialog() = default;

// Returns at once without waiting for an answer, and returns null when there is no offer. The
// dialog deletes itself on closing, so a caller that keeps the pointer must allow for that.
UpdateDialog* UpdateDialog::showOver(QWidget* context, Offer offer)
{
    if (!offer)
        return nullptr;
    auto* dialog = new UpdateDialog(std::move(offer), context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QString UpdateDialog::title() const
{
    // A running download takes precedence, so mandatory and optional offers share this title.
    if (downloading_)
        return QStringLiteral("Downloading Update...");
    return mandatory_ ? QStringLiteral("Update Required") : QStringLiteral("Update Available");
}

void UpdateDialog::refresh()
{
    const QColor colour = mandatory_ ? DialogStyle::error(this) : DialogStyle::primary(this);
    if (downloading_)
        icon_->setPixmap(PaintedIcons::downloading(48, colour));
    else
        icon_->setPixmap(mandatory_ ? PaintedIcons::priorityHigh(48, colour) : PaintedIcons::systemUpdate(48, colour));
    title_->setText(title());
    setWindowTitle(title());
    bar_->setVisible(downloading_);
    percent_->setVisible(downloading_);
    if (downloading_) {
        // A moving bar until the first share is known (for the whole download when the
        // reply gives no size).
        if (progress_ > 0) {
            // The bar counts in thousandths and the label in whole percent, both rounded down:
            // 0.4567 gives 456 on the bar and "45%".
            bar_->setRange(0, 1000);
            bar_->setValue(int(progress_ * 1000));
        } else {
            bar_->setRange(0, 0);
        }
        percent_->setText(QString::number(int(progress_ * 100)) + QLatin1Char('%'));
    }
    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());
    // With the buttons hidden, a second install or a cancel cannot be clicked while the download
    // runs.
    actions_->setVisible(!downloading_);
    // The rows shown above have changed, so the window is fitted to them again.
    adjustSize();
}

void UpdateDialog::setProgress(double fraction)
{
    // A share of 1.2 is kept as 1.0. A negative one becomes 0, which refresh() shows as the moving
    // bar.
    progress_ = std::clamp(fraction, 0.0, 1.0);
    refresh();
}

void UpdateDialog::finishWithError(const QString& text)
{
    // Clearing the flag brings the buttons back, so the user can press "Install Now" again after
    // any failure.
    downloading_ = false;
    error_ = text;
    refresh();
}

void UpdateDialog::startDownload()
{
    // The method is public, so hiding the button is not enough to prevent a second download.
    if (downloading_)
        return;
    downloading_ = true;
    error_.clear();
    progress_ = 0;
    refresh();
    const QString url = offer_ ? textOf(*offer_, "download_url") : QString();
    if (url.isEmpty()) {
        finishWithError(QStringLiteral("Download URL not found"));
        return;
    }
    AppErrorHooks::runGuarded(download(QPointer<UpdateDialog>(this)));
}

// Static, with a QPointer in place of `this`, because the dialog can be deleted while the package
// is still being fetched. The URL and checksum are locals of the coroutine and stay valid for the
// same time.
QCoro::Task<void> UpdateDialog::download(QPointer<UpdateDialog> self)
{
    // No test of `self` is needed yet: the coroutine starts running inside startDownload(), and
    // nothing has been awaited.
    const QString url = textOf(*self->offer_, "download_url");
    const std::optional<QString> checksum = UpdateService::checksumOf(*self->offer_);
    QCoro::Task<UpdateService::Download> fetching =
        UpdateService::downloadPackage(url, checksum, [self](double fraction) {
            if (self)
                self->setProgress(fraction);
        });
    const UpdateService::Download result = co_await std::move(fetching);
    // Visibility is tested as well, because a closed dialog can still exist for a moment until its
    // deferred deletion.
    if (!self || !self->isVisible())
        co_return; // the dialog went away: nothing is started
    if (!result.path) {
        self->finishWithError(result.error);
        co_return;
    }
    // Without a checksum in the offer the package stays on disk and the user is told where, but
    // the installer is not launched.
    if (!checksum) {
        self->finishWithError(QStringLiteral("The update was saved to %1, but it could not be verified, so it was not "
                                             "started.")
                                  .arg(*result.path));
        co_return;
    }
    if (!UpdateService::launchInstallerAndExit(*result.path))
        self->finishWithError(QStringLiteral("The installer could not be started. Try again."));
}

// Cancel does not pass through here: it calls done() directly, and its button is hidden for a
// mandatory offer.
void UpdateDialog::reject()
{
    if (mandatory_)
        return;
    QDialog::reject();
}

void UpdateDialog::closeEvent(QCloseEvent* event)
{
    if (mandatory_) {
        // Needed besides the missing close button, since the window system can request closing by
        // other means.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void UpdateDialog::keyPressEvent(QKeyEvent* event)
{
    if (mandatory_ && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
