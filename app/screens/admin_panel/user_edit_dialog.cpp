#include "app/screens/admin_panel/user_edit_dialog.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/screens/admin_panel/admin_user_record.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_forms.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/notice.h"
#include "app/widgets/themed_style.h"

namespace {
using Json = nlohmann::ordered_json;

const char* const kEditRoles[] = {"user", "designer", "admin", "reseller", "sub_admin", "sales_manager"};

bool editRoleHasEdition(const QString& role)
{
    return role == QLatin1String("reseller") || role == QLatin1String("sales_manager");
}
} // namespace

UserEditDialog* UserEditDialog::open(QWidget* host, const std::optional<Json>& user, std::function<void()> saved)
{
    auto* dialog = new UserEditDialog(host, user, std::move(saved));
    // A click outside closes it as "Cancel" does, dropping what was typed.
    DialogCard::open(dialog);
    if (dialog->editing_ && editRoleHasEdition(dialog->role_))
        AppErrorHooks::runGuarded(dialog->ensureResellersLoaded());
    return dialog;
}

UserEditDialog::UserEditDialog(QWidget* host, const std::optional<Json>& user, std::function<void()> saved)
    : QDialog(host ? host->window() : nullptr), host_(host), saved_(std::move(saved))
{
    setObjectName(QStringLiteral("userEditDialog"));
    const UserRoles roles = AuthService::instance().roles();
    signedInReseller_ = roles.isReseller();
    signedInSubAdmin_ = roles.isSubAdmin();
    editing_ = user.has_value();
    const Json record = user.value_or(Json::object());
    userId_ = AdminUserRecord::userId(record);
    role_ = editing_ ? AdminUserRecord::role(record) : QStringLiteral("user");
    resellerKey_ = AdminReply::text(record, "reseller_key");
    if (signedInReseller_ || (signedInSubAdmin_ && !editing_)) {
        role_ = QStringLiteral("user");
        resellerKey_.clear();
    }
    setWindowTitle(editing_ ? QStringLiteral("Edit User") : QStringLiteral("Add User"));
    setMinimumWidth(420);

    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("userEditTitle"));
    DialogStyle::makeTitle(title, 20);
    outer->addWidget(title);
    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    body_ = body;
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    const auto field = [&](const QString& label, const QString& text) {
        auto* caption = new QLabel(label, body);
        ThemedStyle::set(caption, QStringLiteral("color: #525252; font-size: 12px;"));
        form->addWidget(caption);
        auto* edit = new QLineEdit(text, body);
        edit->setMinimumHeight(32);
        form->addWidget(edit);
        return edit;
    };
    name_ = field(QStringLiteral("Name"), AdminReply::text(record, "name"));
    name_->setObjectName(QStringLiteral("userEditName"));
    email_ = field(QStringLiteral("Email"), AdminReply::text(record, "email"));
    email_->setObjectName(QStringLiteral("userEditEmail"));
    phone_ = field(QStringLiteral("Phone"), AdminReply::text(record, "phone"));
    phone_->setObjectName(QStringLiteral("userEditPhone"));
    if (!(signedInSubAdmin_ && editing_)) {
        password_ = field(editing_ ? QStringLiteral("Password (leave empty to keep)") : QStringLiteral("Password"), QString());
        password_->setObjectName(QStringLiteral("userEditPassword"));
        password_->setEchoMode(QLineEdit::Password);
    }
    auto* roleCaption = new QLabel(QStringLiteral("Role"), body);
    ThemedStyle::set(roleCaption, QStringLiteral("color: #525252; font-size: 12px;"));
    form->addWidget(roleCaption);
    roleBox_ = new QComboBox(body);
    roleBox_->setObjectName(QStringLiteral("userEditRole"));
    const bool onlyUser = signedInReseller_ || (signedInSubAdmin_ && !editing_);
    for (const char* code : kEditRoles) {
        roleBox_->addItem(AdminUserRecord::roleLabel(QLatin1String(code)), QLatin1String(code));
        if (onlyUser)
            break;
    }
    if (roleBox_->findData(role_) < 0)
        roleBox_->addItem(AdminUserRecord::roleLabel(role_), role_);
    roleBox_->setCurrentIndex(roleBox_->findData(role_));
    roleBox_->setEnabled(!signedInSubAdmin_);
    connect(roleBox_, &QComboBox::activated, this, [this](int index) { chooseRole(roleBox_->itemData(index).toString()); });
    form->addWidget(roleBox_);

    editionHost_ = new QWidget(body);
    auto* editionColumn = new QVBoxLayout(editionHost_);
    editionColumn->setContentsMargins(0, 6, 0, 0);
    editionProgress_ = new QProgressBar(editionHost_);
    editionProgress_->setRange(0, 0);
    editionProgress_->setTextVisible(false);
    editionProgress_->setFixedHeight(4);
    editionColumn->addWidget(editionProgress_);
    noEditions_ = new QLabel(QStringLiteral("No resellers available. Add one in the Resellers tab first."), editionHost_);
    noEditions_->setObjectName(QStringLiteral("userEditNoEditions"));
    noEditions_->setWordWrap(true);
    ThemedStyle::set(noEditions_, QStringLiteral("color: #ef6c00;"));
    editionColumn->addWidget(noEditions_);
    auto* editionCaption = new QLabel(QStringLiteral("Reseller"), editionHost_);
    editionCaption->setObjectName(QStringLiteral("userEditEditionCaption"));
    ThemedStyle::set(editionCaption, QStringLiteral("color: #525252; font-size: 12px;"));
    editionColumn->addWidget(editionCaption);
    editionBox_ = new QComboBox(editionHost_);
    editionBox_->setObjectName(QStringLiteral("userEditEdition"));
    editionBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    editionBox_->setMinimumContentsLength(20);
    connect(editionBox_, &QComboBox::activated, this,
            [this](int index) { chooseEdition(editionBox_->itemData(index).toString()); });
    editionColumn->addWidget(editionBox_);
    editionNote_ = new QLabel(editionHost_);
    ThemedStyle::set(editionNote_, QStringLiteral("color: #757575; font-size: 11px;"));
    editionColumn->addWidget(editionNote_);
    form->addWidget(editionHost_);
    form->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("userEditCancel"));
    DialogStyle::makeText(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    saveSpinner_ = new QProgressBar(this);
    saveSpinner_->setRange(0, 0);
    saveSpinner_->setTextVisible(false);
    saveSpinner_->setFixedSize(48, 6);
    buttons->addWidget(saveSpinner_);
    saveButton_ = new QPushButton(editing_ ? QStringLiteral("Update") : QStringLiteral("Create"), this);
    saveButton_->setObjectName(QStringLiteral("userEditSave"));
    DialogStyle::makeFilled(saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(save()); });
    buttons->addWidget(saveButton_);
    outer->addLayout(buttons);
    resize(460, 200);
    showState();
}

std::vector<std::pair<QString, QString>> UserEditDialog::editionChoices() const
{
    std::vector<std::pair<QString, QString>> out;
    if (role_ == QLatin1String("sales_manager"))
        out.emplace_back(QStringLiteral("MASTER"), QStringLiteral("Master (MASTER)"));
    out.insert(out.end(), loaded_.begin(), loaded_.end());
    return out;
}

void UserEditDialog::showState()
{
    const bool showEdition = editRoleHasEdition(role_) && !signedInReseller_;
    editionHost_->setVisible(showEdition);
    const auto choices = editionChoices();
    editionProgress_->setVisible(loadingResellers_ && choices.empty());
    noEditions_->setVisible(!loadingResellers_ && choices.empty());
    const bool box = !choices.empty();
    editionBox_->setVisible(box);
    editionNote_->setVisible(box);
    if (QLabel* caption = editionHost_->findChild<QLabel*>(QStringLiteral("userEditEditionCaption")))
        caption->setVisible(box);
    editionBox_->blockSignals(true);
    editionBox_->clear();
    for (const auto& [key, label] : choices)
        editionBox_->addItem(label, key);
    editionBox_->setCurrentIndex(resellerKey_.isEmpty() ? -1 : editionBox_->findData(resellerKey_));
    editionBox_->blockSignals(false);
    editionNote_->setText(role_ == QLatin1String("sales_manager") ? QStringLiteral("Which reseller this Sales Manager works for")
                                                                  : QStringLiteral("Which reseller this admin manages"));
    saveButton_->setEnabled(!saving_);
    saveButton_->setText(saving_ ? QString() : (editing_ ? QStringLiteral("Update") : QStringLiteral("Create")));
    saveSpinner_->setVisible(saving_);
    // The whole form fits while the window allows; beyond that its content scrolls. The
    // height is asked through the layout, so the card around the dialog (or the dialog's
    // own window) grows with it and the buttons stay in view when the edition row appears.
    body_->adjustSize();
    const int room = (window() && window() != this ? window()->height() : 840) - 240;
    scroll_->setMinimumHeight(qMax(160, qMin(body_->sizeHint().height(), room)));
}

void UserEditDialog::chooseRole(const QString& code)
{
    role_ = code.isEmpty() ? QStringLiteral("user") : code;
    if (editRoleHasEdition(role_))
        AppErrorHooks::runGuarded(ensureResellersLoaded());
    showState();
}

void UserEditDialog::chooseEdition(const QString& key)
{
    resellerKey_ = key;
    showState();
}

QCoro::Task<void> UserEditDialog::ensureResellersLoaded()
{
    if (!loaded_.empty() || loadingResellers_)
        co_return;
    QPointer<UserEditDialog> self = this;
    loadingResellers_ = true;
    showState();
    std::vector<std::pair<QString, QString>> found;
    try {
        auto asking = AuthService::instance().getResellers();
        const Json reply = co_await asking;
        if (AdminReply::ok(reply))
            if (const auto it = reply.find("resellers"); it != reply.end() && it->is_array())
                for (const Json& record : *it) {
                    const QString key = AdminReply::text(record, "reseller_key");
                    // A reseller administrator never manages the master edition.
                    if (key.toUpper() == QLatin1String("MASTER"))
                        continue;
                    found.emplace_back(key, QStringLiteral("%1 (%2)").arg(AdminReply::text(record, "name"), key));
                }
    } catch (...) {
        // Silent: the choice shows that no edition is available.
    }
    if (!self)
        co_return;
    loaded_ = std::move(found);
    loadingResellers_ = false;
    showState();
}

void UserEditDialog::snack(const QString& text, bool success)
{
    QWidget* over = host_ ? host_.data() : parentWidget();
    if (success)
        Notice::showSuccess(over, text, 4000);
    else
        Notice::showError(over, text, 4000);
}

QCoro::Task<void> UserEditDialog::save()
{
    if (saving_)
        co_return;
    const QString name = name_->text().trimmed();
    const QString email = email_->text().trimmed();
    const QString phone = phone_->text().trimmed();
    const QString password = password_ ? password_->text() : QString();
    const bool needsEdition = editRoleHasEdition(role_) && !signedInReseller_;
    if (name.size() < 2) {
        snack(QStringLiteral("Name must be at least 2 characters"), false);
        co_return;
    }
    if (!email_->text().contains(QLatin1Char('@'))) {
        snack(QStringLiteral("Enter a valid email"), false);
        co_return;
    }
    // Adding needs a password; editing keeps the old one when empty, but a new one is
    // as long as any password set for another account.
    if ((!editing_ || !password.isEmpty()) && password.size() < 6) {
        snack(QStringLiteral("Password must be at least 6 characters"), false);
        co_return;
    }
    if (needsEdition && resellerKey_.isEmpty()) {
        snack(role_ == QLatin1String("sales_manager") ? QStringLiteral("Pick a reseller for this Sales Manager")
                                                       : QStringLiteral("Pick a reseller for this admin"),
              false);
        co_return;
    }
    QPointer<UserEditDialog> self = this;
    saving_ = true;
    showState();
    const QString key = editRoleHasEdition(role_) ? resellerKey_ : QString();
    Json reply;
    bool failed = false;
    QString failure;
    try {
        if (editing_) {
            UserUpdate update;
            update.name = name;
            update.email = email;
            if (!password.isEmpty())
                update.password = password;
            if (!signedInSubAdmin_)
                update.role = role_;
            if (!key.isEmpty())
                update.resellerKey = key;
            auto sending = AuthService::instance().updateUser(phone, userId_, update);
            reply = co_await sending;
        } else {
            auto sending = AuthService::instance().createUser(email, name, password, phone, key, role_);
            reply = co_await sending;
        }
    } catch (...) {
        failed = true;
        failure = AdminReply::failureText(std::current_exception());
    }
    if (!self)
        co_return;
    saving_ = false;
    showState();
    if (failed) {
        snack(failure, false);
        co_return;
    }
    if (!AdminReply::ok(reply)) {
        snack(AdminReply::message(reply, QStringLiteral("Failed")), false);
        co_return;
    }
    snack(AdminReply::message(reply, QStringLiteral("Success")), true);
    const std::function<void()> saved = saved_;
    accept();
    if (saved)
        saved();
}
