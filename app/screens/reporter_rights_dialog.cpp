/*
 * Shows one reporter's rights as four switches and sends them to the backend. The constructor
 * fills the switches from the reporter's record, and followExport() ties the gallery switch to the
 * export switch at the start and on each toggle. save() takes a snapshot of the switches, locks
 * the dialog through setBusy() while the request runs and closes it on a confirmed reply; a
 * refusal or an error unlocks it again. busy_ is shared by these methods, so the gallery switch
 * stays locked during a save.
 */
#include "app/screens/reporter_rights_dialog.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/themed_style.h"

namespace {
const QString kGalleryLocked = QStringLiteral("Turn on video export first to allow saving to the gallery.");
const QString kGalleryOpen = QStringLiteral("On: this user can also save the finished video to their own device gallery. Off: the "
                                            "video stays in the app and can only be sent to you.");

// Gives false for a real boolean false and true for everything else: a missing key, null, the
// number 0 or the text "false" all leave the right on.
bool rightOffOnlyWhenFalse(const nlohmann::ordered_json& r, const char* key)
{
    const auto it = r.find(key);
    return !(it != r.end() && it->is_boolean() && !it->get<bool>());
}
} // namespace

ReporterRights ReporterRightsDialog::startingRights(const Json& reporter)
{
    ReporterRights out;
    out.pcLoginAllowed = AdminReply::flag(reporter, "pc_login_allowed");
    out.canMakeNews = rightOffOnlyWhenFalse(reporter, "can_make_news");
    out.canExportVideo = rightOffOnlyWhenFalse(reporter, "can_export_video");
    // Gallery depends on export: a record with can_save_gallery on but can_export_video false
    // starts with both off.
    out.canSaveGallery = AdminReply::flag(reporter, "can_save_gallery") && out.canExportVideo;
    return out;
}

ReporterRightsDialog::ReporterRightsDialog(const Json& reporter, QWidget* parent)
    : QDialog(parent), reporterId_(AdminReply::intByText(reporter, "id"))
{
    setObjectName(QStringLiteral("reporterRightsDialog"));
    setWindowTitle(QStringLiteral("Permissions"));
    setMinimumWidth(460);
    // The layout has to be installed before the first addSwitch(), which adds its widgets through
    // layout().
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Permissions"), this);
    ThemedStyle::set(title, QStringLiteral("font-size: 17px; font-weight: 700;"));
    column->addWidget(title);
    pc_ = addSwitch(QStringLiteral("Allow PC login"), QStringLiteral("Off: this user can sign in on mobile only, not on PC."),
                    QStringLiteral("rightPc"));
    news_ = addSwitch(QStringLiteral("Can make news"),
                      QStringLiteral("Off: templates and project creation are hidden on all devices — only Send News remains."),
                      QStringLiteral("rightNews"));
    export_ = addSwitch(QStringLiteral("Can export video"),
                        QStringLiteral("Off: this user cannot make the finished video — only sending the whole project to you is allowed."),
                        QStringLiteral("rightExport"));
    // The line starts empty because followExport() writes it; the last argument hands its label
    // back for that.
    gallery_ = addSwitch(QStringLiteral("Can save to gallery"), QString(), QStringLiteral("rightGallery"), &galleryLine_);
    const ReporterRights start = startingRights(reporter);
    pc_->setChecked(start.pcLoginAllowed);
    news_->setChecked(start.canMakeNews);
    export_->setChecked(start.canExportVideo);
    gallery_->setChecked(start.canSaveGallery);
    connect(export_, &QCheckBox::toggled, this, [this] { followExport(); });
    // Called once by hand, since the switches were set before the connection was made and no
    // toggle has reached followExport() yet.
    followExport();

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("rightsCancel"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("rightsSave"));
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(save()); });
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
}

QCheckBox* ReporterRightsDialog::addSwitch(const QString& title, const QString& line, const QString& name, QLabel** lineLabel)
{
    auto* box = new QCheckBox(title, this);
    box->setObjectName(name);
    ThemedStyle::set(box, QStringLiteral("font-weight: 600; margin-top: 6px;"));
    auto* second = new QLabel(line, this);
    second->setWordWrap(true);
    ThemedStyle::set(second, QStringLiteral("color: @onSurfaceVariant; font-size: 11px; margin-left: 24px;"));
    layout()->addWidget(box);
    layout()->addWidget(second);
    if (lineLabel)
        *lineLabel = second;
    return box;
}

void ReporterRightsDialog::followExport()
{
    const bool exporting = export_->isChecked();
    // The tick is cleared, not just greyed out, so currentRights() cannot report gallery without
    // export. Turning export on again does not bring the tick back.
    if (!exporting)
        gallery_->setChecked(false);
    // Both conditions are needed: setBusy(false) ends here too and must not enable gallery while
    // export is off.
    gallery_->setEnabled(exporting && !busy_);
    galleryLine_->setText(exporting ? kGalleryOpen : kGalleryLocked);
    ThemedStyle::set(galleryLine_, exporting ? QStringLiteral("color: @onSurfaceVariant; font-size: 11px; margin-left: 24px;")
                                          : QStringLiteral("color: #c62828; font-size: 11px; font-weight: 700; margin-left: 24px;"));
}

QString ReporterRightsDialog::galleryLine() const
{
    return galleryLine_->text();
}

ReporterRights ReporterRightsDialog::currentRights() const
{
    // The values go in by position, so this order must match the fields of ReporterRights.
    return {pc_->isChecked(), news_->isChecked(), export_->isChecked(), gallery_->isChecked()};
}

void ReporterRightsDialog::setBusy(bool busy)
{
    busy_ = busy;
    // gallery_ is left out on purpose; followExport() below decides its state from busy_ and the
    // export switch.
    for (QWidget* w : std::initializer_list<QWidget*>{pc_, news_, export_, cancel_, save_})
        w->setEnabled(!busy);
    save_->setText(busy ? QStringLiteral("◌ Save") : QStringLiteral("Save"));
    followExport();
}

QCoro::Task<void> ReporterRightsDialog::save()
{
    if (busy_)
        co_return;
    // Read before the wait, so saved_ later holds exactly what was sent.
    const ReporterRights rights = currentRights();
    setBusy(true);
    // The dialog can be destroyed while the request runs; each path after the wait checks this
    // pointer before it touches a member.
    QPointer<ReporterRightsDialog> self = this;
    try {
        auto sending = AuthService::instance().setReporterPermissions(reporterId_, rights);
        const Json reply = co_await sending;
        if (!self)
            co_return;
        if (AdminReply::ok(reply)) {
            // Set before accept(), so code that reacts to the closing already finds the saved
            // rights.
            saved_ = rights;
            accept();
            co_return;
        }
        Notice::showError(parentWidget(), AdminReply::message(reply, QStringLiteral("Failed")), 4000);
    } catch (...) {
        // A failure in transport ends the busy state too, so the values can be sent again.
        const QString text = AdminReply::failureText(std::current_exception());
        if (!self)
            co_return;
        Notice::showError(parentWidget(), text, 4000);
    }
    // Reached after a refusal or an exception. Success returns earlier, so the dialog closes while
    // still locked.
    setBusy(false);
}
