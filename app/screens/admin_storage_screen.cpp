/*
 * Builds a settings page for a cloud bucket and keeps it in step with the backend. The constructor
 * creates the widgets once and starts load(), which copies the stored settings into the fields and
 * the member flags. render() then turns those flags into visible state, so a method changes flags
 * first and renders afterwards. save() and test() shut each other out through saving_ and
 * testing_, and both finish an answered request by running load() again. The three are coroutines
 * that may outlive the page, so they check a guarded pointer after each wait before touching a
 * member.
 */
#include "app/screens/admin_storage_screen.h"

#include "app/config/app_theme.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_forms.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

// Makes a wrapping label. Plain text is forced because Qt otherwise guesses the format: a backend
// message holding <b> would be shown as formatting instead of as the characters received.
QLabel* storageText(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    ThemedStyle::set(label, style);
    return label;
}

// True only for the JSON true; "false only for false" reads the other way round.
bool storageFlag(const nlohmann::ordered_json& map, const char* key, bool whenAbsent)
{
    // A missing key gives whenAbsent, and so does a value that is not a boolean. With whenAbsent
    // false, the number 1 or the string "true" still reads as false; with whenAbsent true, null or
    // 0 still reads as true. Only the opposite JSON boolean changes the answer.
    const auto it = map.find(key);
    if (it == map.end())
        return whenAbsent;
    return whenAbsent ? !(it->is_boolean() && !it->get<bool>()) : (it->is_boolean() && it->get<bool>());
}

// Password echo hides what is typed, and the input hints ask on-screen keyboards not to store,
// predict or capitalise it, since a key is case-sensitive and must arrive exactly as pasted.
QLineEdit* storageKeyField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    ThemedStyle::set(field, QStringLiteral("lineedit-password-character: 8226;"));
    return field;
}

} // namespace

// Creates all the widgets before the first render, because render() and its helpers use the member
// pointers without checking them for null. A widget added here that render() touches must exist
// before the calls at the end.
AdminStorageScreen::AdminStorageScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminStorage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The order of the pages matters: the spinner goes in first as index 0 and the settings second
    // as index 1, and render() picks between them by those numbers.
    faces_ = new QStackedWidget(this);
    outer->addWidget(faces_);
    auto* spinnerPage = new QWidget(faces_);
    auto* spinnerColumn = new QVBoxLayout(spinnerPage);
    auto* spinner = new QProgressBar(spinnerPage);
    // An equal minimum and maximum turn the bar into Qt's busy indicator, as there is no progress
    // to measure.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
    faces_->addWidget(spinnerPage);

    auto* scroll = new QScrollArea(faces_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; the scroll area takes ownership when setWidget is called further
    // down, after the page's layout has been filled.
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->addWidget(MaterialIcon::themedLabel(QStringLiteral("cloud"), 26, QStringLiteral("#1565c0"), page));
    auto* titles = new QVBoxLayout();
    titles->addWidget(storageText(QStringLiteral("Cloud Storage"), QStringLiteral("font-size:18px;font-weight:700;"), page));
    titles->addWidget(storageText(QStringLiteral("Serve templates, graphics and app files from your own cloud bucket instead of the app server."),
                                  QStringLiteral("color:#616161;"), page));
    header->addLayout(titles, 1);
    column->addLayout(header);

    banner_ = new QFrame(page);
    banner_->setObjectName(QStringLiteral("encryptionWarning"));
    ThemedStyle::set(banner_, QStringLiteral("#encryptionWarning{background:rgba(239,108,0,20);border:1px solid rgba(239,108,0,90);border-radius:12px;}"));
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->addWidget(MaterialIcon::themedLabel(QStringLiteral("lock"), 22, QStringLiteral("#ef6c00"), banner_), 0, Qt::AlignTop);
    auto* bannerTexts = new QVBoxLayout();
    bannerTexts->addWidget(storageText(QStringLiteral("Keys cannot be stored safely yet"), QStringLiteral("font-weight:700;color:#ef6c00;"), banner_));
    bannerTexts->addWidget(storageText(QStringLiteral("This server has no encryption key set, so it will not accept your storage keys. Ask your "
                                                      "developer to set one, then come back to this page."),
                                       QStringLiteral("font-size:12px;"), banner_));
    bannerRow->addLayout(bannerTexts, 1);
    column->addWidget(banner_);

    statusCard_ = new QFrame(page);
    statusCard_->setObjectName(QStringLiteral("statusCard"));
    auto* statusRow = new QHBoxLayout(statusCard_);
    // Icon, title and text start empty because renderStatus() picks them from the current flags
    // each time.
    statusIcon_ = MaterialIcon::label(QString(), 24, QString(), statusCard_);
    statusRow->addWidget(statusIcon_, 0, Qt::AlignTop);
    auto* statusTexts = new QVBoxLayout();
    statusTitle_ = storageText(QString(), QString(), statusCard_);
    statusText_ = storageText(QString(), QStringLiteral("font-size:12px;"), statusCard_);
    lastTest_ = storageText(QString(), QStringLiteral("font-size:11px;color:#616161;"), statusCard_);
    statusTexts->addWidget(statusTitle_);
    statusTexts->addWidget(statusText_);
    statusTexts->addWidget(lastTest_);
    statusRow->addLayout(statusTexts, 1);
    column->addWidget(statusCard_);

    QVBoxLayout* bucketColumn = nullptr;
    column->addWidget(card(QStringLiteral("Bucket details"), QStringLiteral("Copy these from your Cloudflare dashboard."), &bucketColumn));
    // Adds a caption, an input and, when help is not empty, a small note under it. The layout
    // passed in must already belong to a frame, as its parentWidget() becomes the parent of the
    // new widgets; card() ensures that by creating the layout on its frame.
    const auto field = [&](QVBoxLayout* into, const QString& label, const QString& hint, const QString& help) {
        into->addWidget(storageText(label, QStringLiteral("font-size:12px;color:#616161;"), into->parentWidget()));
        auto* edit = new QLineEdit(into->parentWidget());
        edit->setPlaceholderText(hint);
        into->addWidget(edit);
        if (!help.isEmpty())
            into->addWidget(storageText(help, QStringLiteral("font-size:11px;color:#757575;"), into->parentWidget()));
        return edit;
    };
    account_ = field(bucketColumn, QStringLiteral("Account ID"), QStringLiteral("The long id shown on your R2 overview page"), QString());
    bucket_ = field(bucketColumn, QStringLiteral("Bucket name"), QStringLiteral("e.g. newsroom-files"), QString());
    publicUrl_ = field(bucketColumn, QStringLiteral("Public URL"), QStringLiteral("e.g. https://files.example.com"),
                       QStringLiteral("The address people download files from. No slash at the end."));
    account_->setObjectName(QStringLiteral("accountField"));
    bucket_->setObjectName(QStringLiteral("bucketField"));
    publicUrl_->setObjectName(QStringLiteral("publicUrlField"));

    QVBoxLayout* keysColumn = nullptr;
    column->addWidget(card(QStringLiteral("Access keys"),
                           QStringLiteral("Stored in a scrambled form and never shown again. Leave both boxes empty to keep the keys you "
                                          "saved earlier."),
                           &keysColumn));
    // Tells which keys the backend already holds, without showing them in the input boxes.
    // render() writes the text and hides the line when neither a mask nor a secret is known.
    savedKey_ = storageText(QString(), QStringLiteral("color:#2e7d32;font-size:12px;"), keysColumn->parentWidget());
    savedKey_->setObjectName(QStringLiteral("savedKeyLine"));
    keysColumn->addWidget(savedKey_);
    keysColumn->addWidget(storageText(QStringLiteral("Access Key ID"), QStringLiteral("font-size:12px;color:#616161;"), keysColumn->parentWidget()));
    auto* accessRow = new QHBoxLayout();
    accessKey_ = storageKeyField(keysColumn->parentWidget());
    accessKey_->setObjectName(QStringLiteral("accessKeyField"));
    accessRow->addWidget(accessKey_, 1);
    showKeys_ = new QToolButton(keysColumn->parentWidget());
    showKeys_->setObjectName(QStringLiteral("showKeys"));
    showKeys_->setCheckable(true);
    MaterialIcon::apply(showKeys_, QStringLiteral("visibility"), 18);
    showKeys_->setToolTip(QStringLiteral("Show"));
    accessRow->addWidget(showKeys_);
    keysColumn->addLayout(accessRow);
    keysColumn->addWidget(storageText(QStringLiteral("Secret Access Key"), QStringLiteral("font-size:12px;color:#616161;"), keysColumn->parentWidget()));
    secret_ = storageKeyField(keysColumn->parentWidget());
    secret_->setObjectName(QStringLiteral("secretField"));
    keysColumn->addWidget(secret_);
    // One button uncovers both key boxes together. The icon and tooltip describe what the next
    // press does, so while the keys are readable they offer to hide them.
    connect(showKeys_, &QToolButton::toggled, this, [this](bool shown) {
        for (QLineEdit* key : {accessKey_, secret_})
            key->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        MaterialIcon::apply(showKeys_, shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), 18);
        showKeys_->setToolTip(shown ? QStringLiteral("Hide") : QStringLiteral("Show"));
    });

    QVBoxLayout* switchColumn = nullptr;
    column->addWidget(card(QStringLiteral("How files are served"), QString(), &switchColumn));
    enabled_ = new QCheckBox(QStringLiteral("Use cloud storage"), switchColumn->parentWidget());
    enabled_->setObjectName(QStringLiteral("enabledSwitch"));
    switchColumn->addWidget(enabled_);
    switchColumn->addWidget(storageText(QStringLiteral("Off means everything keeps working from the app server, exactly as before. Turn this off "
                                                       "any time to go back."),
                                        QStringLiteral("font-size:11px;color:#757575;"), switchColumn->parentWidget()));
    auto* divider = new QFrame(switchColumn->parentWidget());
    divider->setFrameShape(QFrame::HLine);
    ThemedStyle::set(divider, QStringLiteral("color:#e0e0e0;"));
    switchColumn->addWidget(divider);
    deleteLocal_ = new QCheckBox(QStringLiteral("Remove the server copy after upload"), switchColumn->parentWidget());
    deleteLocal_->setObjectName(QStringLiteral("deleteLocalSwitch"));
    switchColumn->addWidget(deleteLocal_);
    switchColumn->addWidget(storageText(QStringLiteral("Saves space on the app server. Keep this off until you are sure the cloud bucket is "
                                                       "working."),
                                        QStringLiteral("font-size:11px;color:#757575;"), switchColumn->parentWidget()));
    // The status card follows the switch at once, before anything is saved.
    connect(enabled_, &QCheckBox::toggled, this, [this] { renderStatus(); });

    auto* actions = new QHBoxLayout();
    testButton_ = new QPushButton(page);
    testButton_->setObjectName(QStringLiteral("testButton"));
    testButton_->setProperty("variant", "outlined");
    testButton_->setIcon(MaterialIcon::roleIcon(QStringLiteral("network_check"), &ThemeColors::primary));
    saveButton_ = new QPushButton(page);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setIcon(MaterialIcon::inkIcon(QStringLiteral("save"), Qt::white));
    ThemedStyle::set(saveButton_, QStringLiteral("QPushButton{background:#1565c0;color:white;border-radius:6px;padding:8px;}"
                                              "QPushButton:disabled{background:#90a4ae;}"));
    actions->addWidget(testButton_, 1);
    actions->addWidget(saveButton_, 1);
    column->addLayout(actions);
    // The buttons are disabled by render() while a request runs, but test() and save() also check
    // the same flags themselves, since both are public and can be called without a click.
    connect(testButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(test()); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(save()); });

    QVBoxLayout* resultColumn = nullptr;
    resultCard_ = card(QStringLiteral("Test result"), QString(), &resultColumn);
    resultSubtitle_ = storageText(QString(), QStringLiteral("font-size:11px;color:#757575;"), resultCard_);
    resultColumn->addWidget(resultSubtitle_);
    // The rows get a layout of their own so that renderSteps() can empty it on each render while
    // the card's title and subtitle stay in place.
    resultRows_ = new QVBoxLayout();
    resultColumn->addLayout(resultRows_);
    column->addWidget(resultCard_);
    column->addStretch();
    // From here the scroll area owns the page and all the cards in it.
    scroll->setWidget(page);
    faces_->addWidget(scroll);

    // Pulling the page down past its top, or F5, reads the settings again.
    PullRefresh::attach(scroll, this, [this] { AppErrorHooks::runGuarded(load()); });
    // Must stay after all the widgets above are created. load() starts running as soon as it is
    // called and renders before its first wait, so it needs them just as much.
    render();
    AppErrorHooks::runGuarded(load());
}

// Returns a frame without a parent, which the caller must put into a layout so that it gets an
// owner. The frame's own column is handed back through content, which must not be null; an empty
// subtitle adds no label.
QWidget* AdminStorageScreen::card(const QString& title, const QString& subtitle, QVBoxLayout** content)
{
    auto* frame = new QFrame();
    frame->setObjectName(QStringLiteral("storageCard"));
    // The selector names the frame's object name, so the border and background stay on the card
    // and are not inherited by the labels and inputs inside it.
    ThemedStyle::set(frame, QStringLiteral("#storageCard{border:1px solid #d0d7de;border-radius:12px;background:palette(base);}"));
    auto* column = new QVBoxLayout(frame);
    column->addWidget(storageText(title, QStringLiteral("font-weight:700;"), frame));
    if (!subtitle.isEmpty())
        column->addWidget(storageText(subtitle, QStringLiteral("font-size:11px;color:#757575;"), frame));
    *content = column;
    return frame;
}

QString AdminStorageScreen::statusTitle() const
{
    return statusTitle_->text();
}

// Empty when the line is hidden. isHidden() is asked rather than isVisible() because it tells
// whether the label itself was hidden; isVisible() would also be false while the spinner is in
// front or the window is not shown.
QString AdminStorageScreen::lastTestLine() const
{
    return lastTest_->isHidden() ? QString() : lastTest_->text();
}

// The hidden check is needed here because render() writes a text even when no key is saved: with
// no mask the label holds the words about a saved secret, and only its hidden state says they do
// not apply.
QString AdminStorageScreen::savedKeyLine() const
{
    return savedKey_->isHidden() ? QString() : savedKey_->text();
}

bool AdminStorageScreen::warningShown() const
{
    return !banner_->isHidden();
}

// Shows one of four states, chosen from the switch as it stands on screen together with the last
// test result and configured_. It runs on its own when the switch is toggled, so it must depend
// only on state that is already in the members.
void AdminStorageScreen::renderStatus()
{
    struct Face { QString colour, icon, title, text; };
    Face face;
    // The order decides the case. A ticked switch wins over configured_: ticked with no passed
    // test gives the orange state even if nothing is set up, and configured_ only counts once the
    // switch is off.
    if (enabled_->isChecked() && lastTestOk_)
        face = {QStringLiteral("#2e7d32"), QStringLiteral("cloud_done"), QStringLiteral("Cloud storage is ON"),
                QStringLiteral("Files are being served from your bucket.")};
    else if (enabled_->isChecked())
        face = {QStringLiteral("#ef6c00"), QStringLiteral("cloud_sync"), QStringLiteral("Cloud storage is ON, but not tested"),
                QStringLiteral("Run the connection test to be sure everything works.")};
    else if (configured_)
        face = {QStringLiteral("#1565c0"), QStringLiteral("cloud_off"), QStringLiteral("Set up, but switched off"),
                QStringLiteral("Files are still served from the app server. Test the connection, then turn cloud storage on.")};
    else
        face = {QStringLiteral("#757575"), QStringLiteral("cloud_off"), QStringLiteral("Not set up yet"),
                QStringLiteral("Fill in the details below to connect your bucket.")};
    // The hex colour is split into its channels so the card can use faint versions of it. For
    // #2e7d32 these are 46, 125 and 50, giving a background of rgba(46,125,50,20) and a border of
    // rgba(46,125,50,90).
    const QColor colour(face.colour);
    ThemedStyle::set(statusCard_, QStringLiteral("#statusCard{background:rgba(%1,%2,%3,20);border:1px solid rgba(%1,%2,%3,90);border-radius:12px;}")
                                   .arg(colour.red()).arg(colour.green()).arg(colour.blue()));
    statusIcon_->setText(face.icon);
    ThemedStyle::set(statusIcon_, QStringLiteral("color:%1;").arg(face.colour));
    statusTitle_->setText(face.title);
    ThemedStyle::set(statusTitle_, QStringLiteral("font-weight:700;color:%1;").arg(face.colour));
    statusText_->setText(face.text);
    // An empty time means no test is known, so the line is hidden. The text is still set below,
    // where a missing message is replaced by Passed or Failed according to lastTestOk_.
    lastTest_->setVisible(!lastTestAt_.isEmpty());
    lastTest_->setText(QStringLiteral("Last test: ") + lastTestAt_ + QStringLiteral(" — ")
                       + (lastTestMsg_.isEmpty() ? (lastTestOk_ ? QStringLiteral("Passed") : QStringLiteral("Failed")) : lastTestMsg_));
}

namespace {

// Empties a layout with every layout nested in it: a step row holds its texts in a
// layout of their own, whose labels would otherwise stay behind, laid out by nothing,
// over the card's title and beside the next test's rows.
void clearLayout(QLayout* layout)
{
    // takeAt() removes the item from the layout and leaves the caller to delete it, so the loop
    // ends when index 0 has nothing left.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        if (QWidget* w = item->widget()) {
            // deleteLater() waits for the event loop, so the widget is hidden at once; otherwise
            // the old row could still be drawn beside the new ones until then.
            w->hide();
            w->deleteLater();
        }
        // For a nested layout the item is the layout itself, which is why it was emptied first.
        // For a widget this deletes only the layout's wrapper, and the widget goes through
        // deleteLater().
        delete item;
    }
}

} // namespace

// Rebuilds the rows from steps_ on each render. Clearing first keeps repeated renders from adding
// the same steps again; with no steps the whole card is hidden, including the message in its
// subtitle.
void AdminStorageScreen::renderSteps()
{
    clearLayout(resultRows_);
    resultCard_->setVisible(!steps_.empty());
    resultSubtitle_->setVisible(!lastTestMsg_.isEmpty());
    resultSubtitle_->setText(lastTestMsg_);
    for (const Json& step : steps_) {
        auto* row = new QHBoxLayout();
        const bool ok = AdminReply::flag(step, "ok");
        row->addWidget(MaterialIcon::themedLabel(ok ? QStringLiteral("check_circle") : QStringLiteral("cancel"), 18,
                                                 ok ? QStringLiteral("#2e7d32") : QStringLiteral("#c62828"), resultCard_),
                       0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->addWidget(storageText(AdminReply::text(step, "step"), QStringLiteral("font-weight:700;"), resultCard_));
        texts->addWidget(storageText(AdminReply::text(step, "message"), QStringLiteral("font-size:11px;"), resultCard_));
        row->addLayout(texts, 1);
        resultRows_->addLayout(row);
    }
}

// Brings the widgets in line with the member flags and can be called at any time. It leaves the
// text in the input fields and the two switches alone, so a render in the middle of a save or a
// test does not undo what the user typed.
void AdminStorageScreen::render()
{
    faces_->setCurrentIndex(loading_ ? 0 : 1);
    banner_->setVisible(!encryptionReady_);
    renderStatus();
    // The mask and the secret are reported separately, so either one is enough to show the line.
    // With a mask of ab…yz and a stored secret it reads "Saved key: ab…yz", followed by the secret
    // note; with only a secret it says just that.
    const bool anyKey = !accessMask_.isEmpty() || secretSet_;
    savedKey_->setVisible(anyKey);
    savedKey_->setText(accessMask_.isEmpty() ? QStringLiteral("✔ A secret is saved")
                                             : QStringLiteral("✔ Saved key: ") + accessMask_ + (secretSet_ ? QStringLiteral("  ·  secret saved") : QString()));
    accessKey_->setPlaceholderText(accessMask_.isEmpty() ? QStringLiteral("Paste here") : QStringLiteral("Leave empty to keep"));
    secret_->setPlaceholderText(secretSet_ ? QStringLiteral("Leave empty to keep") : QStringLiteral("Paste here"));
    testButton_->setText(testing_ ? QStringLiteral("Testing…") : QStringLiteral("Test connection"));
    // Testing needs settings the backend reports as configured, while saving needs its encryption
    // key. Either request disables both buttons, so a test cannot start while the settings are
    // being replaced.
    testButton_->setEnabled(!testing_ && !saving_ && configured_);
    saveButton_->setText(saving_ ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    saveButton_->setEnabled(!saving_ && !testing_ && encryptionReady_);
    renderSteps();
}

// Reads the stored settings into the fields and flags, showing the spinner meanwhile. If the
// request is refused or fails, a notice is shown and the earlier values stay. Edits not yet saved
// are overwritten on success, but the two key boxes are not touched.
QCoro::Task<void> AdminStorageScreen::load()
{
    // Turns null if the page is destroyed while the coroutine is suspended. Each wait must be
    // followed by a check of it before this or a member is used.
    QPointer<AdminStorageScreen> self = this;
    loading_ = true;
    render();
    try {
        auto fetching = AuthService::instance().getStorageSettings();
        const Json reply = co_await fetching;
        if (!self)
            co_return;
        if (AdminReply::ok(reply)) {
            const auto found = reply.find("storage");
            // A missing storage entry, or one that is not an object, becomes an empty object. The
            // reads below then fall back to their defaults, as they do for a single missing key.
            const Json storage = found != reply.end() && found->is_object() ? *found : Json::object();
            account_->setText(AdminReply::text(storage, "account_id"));
            bucket_->setText(AdminReply::text(storage, "bucket"));
            publicUrl_->setText(AdminReply::text(storage, "public_url"));
            // A change here fires the switch's toggled signal, so the status card may be drawn
            // briefly from flags not yet updated. The render at the end draws it again from the
            // complete set.
            enabled_->setChecked(storageFlag(storage, "enabled", false));
            deleteLocal_->setChecked(storageFlag(storage, "delete_local", false));
            configured_ = storageFlag(storage, "configured", false);
            secretSet_ = storageFlag(storage, "secret_set", false);
            // The one flag that defaults to true: the warning appears and saving is blocked only
            // when the backend explicitly answers false.
            encryptionReady_ = storageFlag(storage, "encryption_ready", true);
            accessMask_ = AdminReply::text(storage, "access_key_mask");
            lastTestAt_ = AdminReply::text(storage, "last_test_at");
            lastTestOk_ = storageFlag(storage, "last_test_ok", false);
            lastTestMsg_ = AdminReply::text(storage, "last_test_msg");
        } else {
            Notice::show(this, AdminReply::message(reply, QStringLiteral("Could not load the settings")));
        }
    } catch (...) {
        if (!self)
            co_return;
        Notice::show(this, AdminReply::failureText(std::current_exception()));
    }
    loading_ = false;
    render();
}

// Sends the whole form and then reads the settings back. It returns without a notice when a save
// or test is running or the backend cannot encrypt keys, the same conditions that disable the
// button.
QCoro::Task<void> AdminStorageScreen::save()
{
    if (saving_ || testing_ || !encryptionReady_)
        co_return;
    QPointer<AdminStorageScreen> self = this;
    // Set before the first wait, so a second call made while the request is pending stops at the
    // check above.
    saving_ = true;
    render();
    // The fields are copied before the wait, so the request holds what was on screen when the save
    // began.
    StorageSettings settings;
    settings.enabled = enabled_->isChecked();
    settings.accountId = account_->text().trimmed();
    settings.bucket = bucket_->text().trimmed();
    settings.publicUrl = publicUrl_->text().trimmed();
    settings.deleteLocal = deleteLocal_->isChecked();
    // Empty keys tell the backend to keep what it stored: both are always sent.
    settings.accessKeyId = accessKey_->text().trimmed();
    // Trimming removes spaces picked up when pasting. A box holding only spaces therefore counts
    // as empty, which keeps the stored secret.
    settings.secretKey = secret_->text().trimmed();
    try {
        auto sending = AuthService::instance().updateStorageSettings(settings);
        const Json reply = co_await sending;
        if (!self)
            co_return;
        if (AdminReply::ok(reply)) {
            // Emptied only after the backend accepted the save. After a refusal the typed keys
            // stay in the boxes and can be sent again.
            accessKey_->clear();
            secret_->clear();
            Notice::show(this, AdminReply::message(reply, QStringLiteral("Saved")));
        } else {
            Notice::show(this, AdminReply::message(reply, QStringLiteral("Could not save")));
        }
        // Runs after a refusal too, so the fields return to what the backend holds. saving_ is
        // still true meanwhile, which keeps both buttons disabled when load() renders.
        auto reloading = load();
        co_await reloading;
    } catch (...) {
        if (self)
            Notice::show(this, AdminReply::failureText(std::current_exception()));
    }
    // Covers a page destroyed during the reload as well as during a failed request: load() returns
    // quietly then, and this check stops the last two lines from touching members that are gone.
    if (!self)
        co_return;
    saving_ = false;
    render();
}

// Asks the backend to test the connection and shows its steps. The call takes no arguments, so
// edits on the page that have not been saved play no part in the result.
QCoro::Task<void> AdminStorageScreen::test()
{
    if (testing_ || saving_ || !configured_)
        co_return;
    QPointer<AdminStorageScreen> self = this;
    testing_ = true;
    // Drops the previous steps at once; the render below then hides the result card until new ones
    // arrive, so old rows are not taken for the running test.
    steps_ = Json::array();
    render();
    try {
        auto testing = AuthService::instance().testStorageConnection();
        const Json reply = co_await testing;
        if (!self)
            co_return;
        if (AdminReply::ok(reply)) {
            // steps_ is set only in this method, and load() leaves it alone, so the rows survive
            // the reload below.
            steps_ = AdminReply::objectsIn(reply, "steps");
            // The outcome is kept before the reload so it still shows if that reload fails. A
            // successful reload replaces it, and the message, with the stored values and also
            // brings the time of the test.
            lastTestOk_ = AdminReply::flag(reply, "ok");
            lastTestMsg_ = AdminReply::text(reply, "message");
            // A reply without words still says how it went.
            Notice::show(this, lastTestMsg_.isEmpty() ? (lastTestOk_ ? QStringLiteral("Test passed") : QStringLiteral("Test failed")) : lastTestMsg_);
            auto reloading = load();
            co_await reloading;
        } else {
            Notice::show(this, AdminReply::message(reply, QStringLiteral("Test failed")));
        }
    } catch (...) {
        if (self)
            Notice::show(this, AdminReply::failureText(std::current_exception()));
    }
    if (!self)
        co_return;
    // Cleared only after the reload, so the buttons stay disabled until the status card shows the
    // new result.
    testing_ = false;
    render();
}
