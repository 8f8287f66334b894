/*
 * Builds the form for adding or editing one app and sends it as a multipart request, with the icon
 * as a file part. pickIcon() reads a chosen image into icon_ and shows a preview, and nothing is
 * uploaded until save(). save() checks the fields, chooses between the create and update paths by
 * whether existing_ is set, and leaves the ending to the base class's finishSave.
 */
#include "app/screens/admin_content/useful_app_edit_dialog.h"

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/screens/admin_content/ordered_list_screen.h"
#include "app/services/admin_reply.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include "app/widgets/themed_style.h"

namespace {
UsefulAppEditDialog::IconPicker& appIconPickerSeam()
{
    // Empty until a test sets it, and an empty picker means the system file dialog is opened.
    static UsefulAppEditDialog::IconPicker seam;
    return seam;
}
} // namespace

void UsefulAppEditDialog::setIconPickerForTesting(IconPicker picker)
{
    appIconPickerSeam() = std::move(picker);
}

UsefulAppEditDialog::UsefulAppEditDialog(QString editionKey, QString editionLabel,
                                         std::optional<nlohmann::ordered_json> existing, QWidget* snackHost, QWidget* parent)
    : ContentEditDialog(std::move(editionKey), std::move(editionLabel), std::move(existing), snackHost, parent)
{
    setObjectName(QStringLiteral("usefulAppEditDialog"));
    // Read from the member, because the parameter of nearly the same name has already been moved
    // into the base class.
    setWindowTitle(existing_ ? QStringLiteral("Edit App") : QStringLiteral("Add Useful App"));
    setMinimumWidth(480);
    auto* outer = new QVBoxLayout(this);
    // The fields scroll, while the buttons are added to the outer layout below and stay in view on
    // a low screen.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    auto* heading = new QLabel(windowTitle(), body);
    ThemedStyle::set(heading, QStringLiteral("font-size:17px;font-weight:700;"));
    column->addWidget(heading);
    auto* form = new QFormLayout();
    name_ = new QLineEdit(existing_ ? AdminReply::text(*existing_, "name") : QString(), body);
    name_->setPlaceholderText(QStringLiteral("e.g. Newsroom Companion"));
    link_ = new QLineEdit(existing_ ? AdminReply::text(*existing_, "play_store_url") : QString(), body);
    link_->setPlaceholderText(QStringLiteral("https://play.google.com/store/apps/details?id=..."));
    link_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    form->addRow(QStringLiteral("App name"), name_);
    form->addRow(QStringLiteral("Play Store URL"), link_);
    column->addLayout(form);

    auto* iconRow = new QHBoxLayout();
    preview_ = new QLabel(body);
    preview_->setObjectName(QStringLiteral("iconPreview"));
    preview_->setFixedSize(56, 56);
    preview_->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(preview_, QStringLiteral("background:#eeeeee;border-radius:10px;font-size:24px;color:#9e9e9e;"));
    preview_->setText(QStringLiteral("▦"));
    const QString present = existing_ ? AdminReply::text(*existing_, "icon_path") : QString();
    // Without an icon path, or when no URL comes of it, the glyph set above remains. Otherwise the
    // image is laid over the label at its full 56 by 56.
    if (const auto url = present.isEmpty() ? std::nullopt : Env::fileUrl(present)) {
        auto* image = new CachedImage(*url, CachedImage::Fit::cover, preview_);
        image->setGeometry(0, 0, 56, 56);
    }
    iconRow->addWidget(preview_);
    pick_ = new QPushButton(existing_ ? QStringLiteral("Change icon (optional)") : QStringLiteral("Pick icon"), body);
    pick_->setObjectName(QStringLiteral("pickAppIcon"));
    pick_->setProperty("variant", "outlined");
    pick_->setIcon(MaterialIcon::roleIcon(QStringLiteral("image"), &ThemeColors::primary));
    connect(pick_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(pickIcon()); });
    iconRow->addWidget(pick_);
    iconRow->addStretch();
    column->addLayout(iconRow);

    // The checkbox exists only when an app is edited; hidden_ may be used only where existing_ is
    // set, as save() does.
    if (existing_) {
        hidden_ = new QCheckBox(QStringLiteral("Hide from users"), body);
        // Uses the same reading of "status" as the list's badge, so the two cannot disagree.
        hidden_->setChecked(AdminOrderedListScreen::isHidden(*existing_));
        column->addWidget(hidden_);
        auto* line = new QLabel(QStringLiteral("Kept but not shown on the Home tab"), body);
        ThemedStyle::set(line, QStringLiteral("font-size:11px;color:#525252;"));
        column->addWidget(line);
    }
    column->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Called after the scroll area is added, which puts the button row beneath it.
    addButtons(outer);
}

QCoro::Task<void> UsefulAppEditDialog::pickIcon()
{
    QPointer<UsefulAppEditDialog> self = this;
    // The file dialog runs its own event loop, during which this dialog can be destroyed; hence
    // the check of self right after it. Cancelling gives an empty path.
    const QString path = appIconPickerSeam()
                             ? appIconPickerSeam()(this)
                             : QFileDialog::getOpenFileName(this, QStringLiteral("Pick app icon"), QString(),
                                                            QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
    if (!self || path.isEmpty())
        co_return;
    QFile file(path);
    // A file that cannot be opened, or that is empty, ends the pick here and leaves an earlier
    // choice in place.
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        co_return;
    // The picker's window is given a moment to go before the preview changes.
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    if (!self)
        co_return;
    // Only the file name is kept, without its folder: "/home/me/news.png" becomes "news.png". The
    // bytes are held in memory, so the file is not read again at save time.
    icon_ = MultipartFileData{QFileInfo(path).fileName(), bytes};
    QPixmap picture;
    // Decoding matters to the preview alone; the bytes in icon_ are the file's own, not the scaled
    // picture.
    if (picture.loadFromData(bytes)) {
        // The image of the present icon is a child lying over the label and would cover the new
        // pixmap, so it is hidden first.
        for (QObject* child : preview_->children())
            if (auto* old = qobject_cast<QWidget*>(child))
                old->hide();
        // The shorter side is fitted to 56 and the longer one runs over: 200 by 100 becomes 112 by
        // 56, and the centred label shows the middle.
        preview_->setPixmap(picture.scaled(56, 56, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    }
    pick_->setText(icon_->filename);
}

QCoro::Task<void> UsefulAppEditDialog::save()
{
    // Trimmed before the checks, so a name of spaces alone counts as empty and stray blanks are
    // not sent.
    const QString name = name_->text().trimmed();
    const QString link = link_->text().trimmed();
    QString refusal;
    // The first failed check gives the message. An icon is demanded only for a new app, since an
    // edited one may keep the icon it has.
    if (name.isEmpty())
        refusal = QStringLiteral("App name cannot be empty");
    else if (link.isEmpty())
        refusal = QStringLiteral("Play Store URL cannot be empty");
    else if (!existing_ && !icon_)
        refusal = QStringLiteral("Please pick an app icon");
    if (!refusal.isEmpty()) {
        Notice::show(this, refusal);
        // Returns before finishSave, so the buttons were never disabled and the form can be
        // corrected at once.
        co_return;
    }
    ApiService::FormFields fields{{QStringLiteral("name"), name}, {QStringLiteral("play_store_url"), link}};
    ApiService::FileParts files;
    // With no new pick the file part is left out of the request altogether.
    if (icon_)
        files.emplace_back(QStringLiteral("icon"), *icon_);
    QString path;
    if (existing_) {
        path = QStringLiteral("reseller_apps/update");
        // An update names the app by its id and carries the status, "0" for hidden and "1" for
        // shown; the edition is sent only when an app is created.
        fields.emplace_back(QStringLiteral("id"), AdminReply::text(*existing_, "id"));
        fields.emplace_back(QStringLiteral("status"), hidden_->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    } else {
        path = QStringLiteral("reseller_apps/create");
        fields.emplace_back(QStringLiteral("reseller_key"), key_);
    }
    auto sending = ApiService::instance().multipart(path, std::move(files), std::move(fields));
    // The edition's label belongs to the second text alone, as + binds tighter than ?:. An edit
    // reads "App updated", while an addition for an edition labelled "North" reads "App added to
    // North".
    auto finishing = finishSave(std::move(sending), existing_ ? QStringLiteral("App updated") : QStringLiteral("App added to ") + label_);
    co_await finishing;
}
