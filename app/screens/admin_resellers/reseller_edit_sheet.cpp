/*
 * Builds the sheet that creates or edits one reseller record and sends it to the server. The
 * constructor lays out the form, then fills it from the record; a record that is not a JSON object
 * means a new one. Each text input is registered under its JSON key in texts_, and prefill,
 * validation and saving reach it by that key. Saving runs the field checks, sends the record,
 * stores the integration keys of an existing record, and finishes with 1. Work that resumes after
 * a network reply or dialog first checks that the sheet still exists and is still open.
 */
#include "app/screens/admin_resellers/reseller_edit_sheet.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/screens/admin_resellers/reseller_form_rules.h"
#include "app/screens/admin_resellers/reseller_integrations_section.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_forms.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/scoped_dialog.h"
#include "app/widgets/rewriting_validator.h"
#include "app/widgets/screen_icons.h"
#include "app/widgets/themed_style.h"

namespace {

const QString kEditPrimary = QStringLiteral("#1565c0");
// Set once on the form widget, so the inputs created inside it inherit it. The disabled colours
// show on the reseller key field when an existing record is edited.
const QString kEditInputStyle = QStringLiteral("QLineEdit, QPlainTextEdit { border: 1px solid #b0bec5; border-radius: 8px; "
                                               "padding: 3px 8px; background: white; }"
                                               "QLineEdit:focus, QPlainTextEdit:focus { border-color: #1565c0; }"
                                               "QLineEdit:disabled { background: #eceff1; color: #607d8b; }");

// The keys the form edits, in the order they are sent.
const char* const kEditKeys[] = {"name", "app_display_name", "package_id", "reseller_key", "app_id", "mail_app_key",
                                 "mail_app_secret", "theme_primary_hex", "feature_flags_json", "company_name", "company_email",
                                 "company_address", "reseller_mobile", "reseller_whatsapp", "play_store_url", "app_store_url"};

QLabel* editSection(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    ThemedStyle::set(label, QStringLiteral("font-weight: 700; color: %1; margin-top: 10px;").arg(kEditPrimary));
    return label;
}

// Plain text format keeps Qt from reading markup in the note, which matters because one note
// includes a value taken from Env.
QLabel* editNote(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, QStringLiteral("color: #616161; font-size: 11px;"));
    return label;
}

// Expects text that is already trimmed. An empty string gives nullopt, which leaves the field out
// of a create; "BRAND" comes back as an optional holding "BRAND".
std::optional<QString> givenOrNothing(const QString& trimmed)
{
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// The later initialisers read record_, because the parameter has been moved from by then.
// isMaster_ and resellerId_ also use isEdit_, so the class must declare the members in this order.
// A new record gets id 0, and a negative id is raised to 0 as well.
ResellerEditSheet::ResellerEditSheet(QWidget* context, Json record, Snack snack)
    : BottomSheet(context, {0.90, 0.50, 0.95}),
      record_(std::move(record)),
      snack_(std::move(snack)),
      isEdit_(record_.is_object()),
      isMaster_(isEdit_ && AdminReply::text(record_, "reseller_key").toUpper() == QLatin1String("MASTER")),
      resellerId_(isEdit_ ? std::max<qint64>(0, AdminReply::intByText(record_, "id")) : 0)
{
    setObjectName(QStringLiteral("resellerEditSheet"));
    // finished can come while a request is still running. The coroutines test closed_ after
    // waiting, next to their QPointer, because a closed sheet may still exist as an object for a
    // while.
    connect(this, &BottomSheet::finished, this, [this] { closed_ = true; });
    body()->addWidget(header());
    auto* divider = new QFrame(card());
    divider->setFrameShape(QFrame::HLine);
    ThemedStyle::set(divider, QStringLiteral("color: #e0e0e0;"));
    body()->addWidget(divider);
    auto* scroll = new QScrollArea(card());
    scroll->setObjectName(QStringLiteral("resellerEditScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    ThemedStyle::set(scroll, QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* form = new QWidget(scroll);
    // The style goes on the parent before the inputs exist; they pick it up as its children.
    ThemedStyle::set(form, kEditInputStyle);
    buildForm(form);
    scroll->setWidget(form);
    body()->addWidget(scroll, 1);
    // Must follow buildForm: it writes through texts_, type_, active_ and the swatch label, and
    // relies on the toggled signal being connected to fill the line under the Active box.
    prefill();
    // A new record has no stored keys to read. For an existing one the form can be used while they
    // load, and saveKeysAndClose later asks the section whether the load succeeded.
    if (isEdit_)
        AppErrorHooks::runGuarded(integrations_->load());
}

QWidget* ResellerEditSheet::header()
{
    auto* row = new QWidget(card());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 4);
    auto* title = new QLabel(isEdit_ ? QStringLiteral("Edit reseller") : QStringLiteral("New reseller"), row);
    title->setObjectName(QStringLiteral("sheetTitle"));
    ThemedStyle::set(title, QStringLiteral("font-size: 20px; font-weight: 700;"));
    // This button stays enabled during a save, whereas Cancel is switched off by setSaving. Both
    // finish with -1, which open reports as false.
    auto* close = new QToolButton(row);
    close->setObjectName(QStringLiteral("resellerEditClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close"));
    // Closing while a save runs lets the request finish; nothing follows it.
    connect(close, &QToolButton::clicked, this, [this] { finish(-1); });
    line->addWidget(title, 1);
    line->addWidget(close);
    return row;
}

// Stacks the caption, the input with an optional widget to its right, a hidden error label and an
// optional help note, then registers the field. The returned reference points into texts_, so
// callers can attach a check or a validator; it stays valid only while the vector does not
// reallocate. Without a check, validate accepts whatever the field holds.
ResellerEditSheet::FormText& ResellerEditSheet::add(const FieldSpec& spec, QVBoxLayout* column, QWidget* parent, QWidget* trailing)
{
    FormText text{spec.key};
    auto* caption = new QLabel(spec.label, parent);
    ThemedStyle::set(caption, QStringLiteral("color: #546e7a; font-size: 12px;"));
    column->addWidget(caption);
    QWidget* input = nullptr;
    // Exactly one of block and line gets set, and textOf and setTextOf choose by which one is not
    // null. The block height follows the font: 4 lines at a line spacing of 16 give 10 + 64 + 8 =
    // 82 pixels.
    if (spec.lines > 1) {
        text.block = new QPlainTextEdit(parent);
        text.block->setPlaceholderText(spec.hint);
        text.block->setFixedHeight(10 + spec.lines * text.block->fontMetrics().lineSpacing() + 8);
        // Without this, Tab would type a tab character into the block instead of moving to the
        // next field.
        text.block->setTabChangesFocus(true);
        input = text.block;
    } else {
        text.line = new QLineEdit(parent);
        text.line->setPlaceholderText(spec.hint);
        text.line->setMinimumHeight(32);
        if (spec.masked)
            text.line->setEchoMode(QLineEdit::Password);
        input = text.line;
    }
    input->setObjectName(QStringLiteral("field_") + QLatin1String(spec.key));
    if (trailing) {
        auto* row = new QHBoxLayout();
        row->addWidget(input, 1);
        row->addWidget(trailing);
        column->addLayout(row);
    } else {
        column->addWidget(input);
    }
    text.error = new QLabel(parent);
    text.error->setObjectName(QStringLiteral("error_") + QLatin1String(spec.key));
    ThemedStyle::set(text.error, QStringLiteral("color: #c62828; font-size: 11px;"));
    text.error->hide();
    column->addWidget(text.error);
    if (!spec.help.isEmpty()) {
        auto* help = editNote(spec.help, parent);
        // Caps the note at two lines plus 4 pixels, so a line spacing of 14 allows 32 pixels. Help
        // text that wraps to a third line does not fit, so keep it short.
        help->setMaximumHeight(2 * help->fontMetrics().lineSpacing() + 4);
        column->addWidget(help);
    }
    column->addSpacing(2);
    texts_.push_back(text);
    return texts_.back();
}

void ResellerEditSheet::buildForm(QWidget* page)
{
    // add returns references into this vector, and the phone loop below holds one across a second
    // add. Reserving room for all 16 keys up front prevents a reallocation that would leave such
    // references dangling. A field added to the form needs its key in kEditKeys too, or the
    // reserve falls short.
    texts_.reserve(std::size(kEditKeys));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 8, 8);
    column->setSpacing(3);

    add({"name", QStringLiteral("Name *"), QStringLiteral("Brand A"), {}}, column, page).check = &ResellerFormRules::nameError;
    add({"app_display_name", QStringLiteral("App display name *"), QStringLiteral("Brand A Video Editor"),
         QStringLiteral("Shown on Android label / Windows title")},
        column, page)
        .check = &ResellerFormRules::displayNameError;
    add({"package_id", QStringLiteral("Package ID *"), QStringLiteral("com.brandA.videoeditor"),
         QStringLiteral("Android applicationId — must be unique")},
        column, page)
        .check = &ResellerFormRules::packageError;
    // The validator passes typing through keyFilter. The key can be entered only for a new record;
    // on an edit the field is disabled but still holds its text, so save sends the key unchanged.
    FormText& key = add({"reseller_key", QStringLiteral("Reseller key *"), QStringLiteral("BRAND_A"),
                         QStringLiteral("A-Z, 0-9, _ — 3 to 32 chars. Baked into app at build time.")},
                        column, page);
    key.check = &ResellerFormRules::keyError;
    key.line->setValidator(new RewritingValidator(&ResellerFormRules::keyFilter, key.line));
    key.line->setEnabled(!isEdit_);
    auto* generate = new QPushButton(QStringLiteral("⟳ Generate"), page);
    generate->setObjectName(QStringLiteral("generateAppId"));
    connect(generate, &QPushButton::clicked, this, [this] { generateAppId(); });
    add({"app_id", QStringLiteral("App ID"), QStringLiteral("Auto-generated if blank"), QStringLiteral("Human-readable identifier")},
        column, page, generate);

    mailSection(page, column);
    // Receives 0 for a new record, which has no id yet.
    integrations_ = new ResellerIntegrationsSection(resellerId_, page);
    column->addWidget(integrations_);

    column->addWidget(editSection(QStringLiteral("Theme & flags (optional)"), page));
    themeRow(page, column);
    add({"feature_flags_json", QStringLiteral("Feature flags JSON"), QStringLiteral("{\"tts\": true, \"ads\": false}"),
         QStringLiteral("Valid JSON object; empty = {}"), 4},
        column, page);

    column->addWidget(editSection(QStringLiteral("Company / legal info"), page));
    column->addWidget(editNote(QStringLiteral("Shown on Privacy / Terms / Copyright / Refund pages of this reseller's app."), page));
    add({"company_name", QStringLiteral("Company name"), QStringLiteral("Brand A Pvt Ltd"), {}}, column, page);
    add({"company_email", QStringLiteral("Company support email"), QStringLiteral("support@branda.com"), {}}, column, page);
    add({"company_address", QStringLiteral("Company address"), QStringLiteral("Full registered address"), {}, 3}, column, page);

    column->addWidget(editSection(QStringLiteral("Contact numbers (shown on user home tab)"), page));
    column->addWidget(editNote(QStringLiteral("Users of this reseller see Call & WhatsApp buttons on their Home tab."), page));
    // A braced list is evaluated from left to right, so the mobile field is laid out above the
    // WhatsApp field. Both pointers must still be valid once the second add has run, which the
    // reserve at the top ensures. The loop then gives both inputs the same filter.
    for (FormText* phone : {&add({"reseller_mobile", QStringLiteral("Mobile number (call)"), QStringLiteral("+919876543210"),
                                   QStringLiteral("Include country code")},
                                  column, page),
                             &add({"reseller_whatsapp", QStringLiteral("WhatsApp number"), QStringLiteral("+919876543210"),
                                   QStringLiteral("Include country code; only the digits are used for the WhatsApp chat link")},
                                  column, page)})
        phone->line->setValidator(new RewritingValidator(&ResellerFormRules::phoneFilter, phone->line));

    column->addWidget(editSection(QStringLiteral("App store links (for update prompts)"), page));
    column->addWidget(editNote(QStringLiteral("When you publish a new Mobile Version under Admin → Releases, this reseller's users are "
                                              "redirected here. Set once per reseller — no need to paste a URL on every release."),
                               page));
    add({"play_store_url", QStringLiteral("Play Store URL (Android)"),
         QStringLiteral("https://play.google.com/store/apps/details?id=com.branda.app"),
         QStringLiteral("Leave blank if this reseller has no Android release yet.")},
        column, page)
        .check = &ResellerFormRules::storeLinkError;
    add({"app_store_url", QStringLiteral("App Store URL (iOS)"), QStringLiteral("https://apps.apple.com/app/id0000000000"),
         QStringLiteral("Leave blank if this reseller has no iOS release yet.")},
        column, page)
        .check = &ResellerFormRules::storeLinkError;

    column->addWidget(editSection(QStringLiteral("App type"), page));
    type_ = new QComboBox(page);
    type_->setObjectName(QStringLiteral("resellerType"));
    // The second argument is the value save sends as the reseller type; the first is only the
    // visible label. prefill selects by position, 0 for standard and 1 for brisquel, so reordering
    // the items means changing it too.
    type_->addItem(QStringLiteral("Standard (normal app)"), QStringLiteral("standard"));
    type_->addItem(QStringLiteral("BRISQUEL (agency + reporters)"), QStringLiteral("brisquel"));
    type_->setMinimumHeight(32);
    type_->setEnabled(!isMaster_);
    column->addWidget(type_);

    active_ = new QCheckBox(QStringLiteral("Active"), page);
    active_->setObjectName(QStringLiteral("resellerActive"));
    // MASTER has both the type and this switch locked. Their values are still read and sent on
    // save, as for other records.
    active_->setEnabled(!isMaster_);
    ThemedStyle::set(active_, QStringLiteral("font-weight: 600; margin-top: 8px;"));
    activeLine_ = editNote(QString(), page);
    activeLine_->setObjectName(QStringLiteral("resellerActiveLine"));
    // The line starts empty and gets its text from this signal alone, which is why prefill forces
    // a toggle.
    connect(active_, &QCheckBox::toggled, activeLine_, [this](bool on) {
        activeLine_->setText(on ? QStringLiteral("Users of this reseller can log in and register.")
                                : QStringLiteral("Login and registration are blocked."));
    });
    column->addWidget(active_);
    column->addWidget(activeLine_);
    if (isMaster_) {
        auto* warning = new QLabel(QStringLiteral("⚠ MASTER cannot be deactivated or deleted."), page);
        warning->setObjectName(QStringLiteral("masterWarning"));
        ThemedStyle::set(warning, QStringLiteral("color: #e65100; font-size: 12px; font-weight: 600;"));
        column->addWidget(warning);
    }

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 12, 0, 0);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), page);
    cancel_->setObjectName(QStringLiteral("resellerCancel"));
    cancel_->setMinimumHeight(40);
    connect(cancel_, &QPushButton::clicked, this, [this] { finish(-1); });
    save_ = new QPushButton(page);
    save_->setObjectName(QStringLiteral("resellerSave"));
    save_->setMinimumHeight(40);
    ThemedStyle::set(save_, QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: 600; }"
                                        "QPushButton:disabled { background: #90a4ae; }")
                             .arg(kEditPrimary));
    connect(save_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(save()); });
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(save_, 2);
    column->addLayout(buttons);
    column->addStretch(1);
    // Gives the save button its first label, so it has to come after both buttons are created.
    setSaving(false);

    // A new record takes its key from the name until the key field holds text.
    if (!isEdit_)
        connect(find("name")->line, &QLineEdit::textChanged, this, [this](const QString& name) {
            // Only an empty key field is filled, so a key typed by hand is not overwritten by
            // later changes to the name. Clearing the key lets the next change of the name fill it
            // again.
            QLineEdit* keyLine = find("reseller_key")->line;
            if (keyLine->text().isEmpty())
                keyLine->setText(ResellerFormRules::slugify(name));
        });
}

// Adds the mail fields and the test button at the current end of the column, so the place of this
// call in buildForm decides where the section appears.
QWidget* ResellerEditSheet::mailSection(QWidget* page, QVBoxLayout* column)
{
    column->addWidget(editSection(QStringLiteral("Mail service keys (optional)"), page));
    auto* note = editNote(QStringLiteral("Issued from %1 → Apps. Leave blank to inherit MASTER reseller keys. Same credentials will "
                                         "power future OTP / WhatsApp channels.")
                              .arg(Env::mailConsolePage()),
                          page);
    note->setObjectName(QStringLiteral("mailKeysNote"));
    column->addWidget(note);
    add({"mail_app_key", QStringLiteral("Mail App Key"), QStringLiteral("ms_xxxxxxxxxxxx"), {}}, column, page);
    auto* eye = new QToolButton(page);
    eye->setObjectName(QStringLiteral("mailSecretEye"));
    eye->setAutoRaise(true);
    eye->setIcon(ScreenIcons::themed(ScreenIcons::eye, &ThemeColors::onSurfaceVariant));
    FormText& secret = add({"mail_app_secret", QStringLiteral("Mail App Secret"), QStringLiteral("••••••••"), {}, 1, true}, column, page, eye);
    QLineEdit* secretLine = secret.line;
    connect(eye, &QToolButton::clicked, secretLine, [secretLine, eye] {
        // The echo mode is itself the state, with no separate flag. A masked field makes show true
        // and turns to normal text; the next click finds normal text, makes show false and masks
        // it again. The lambda captures the input pointer instead of the FormText reference, so it
        // does not depend on the vector's storage.
        const bool show = secretLine->echoMode() == QLineEdit::Password;
        secretLine->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        // The icon shows the action: an open eye while masked, a crossed one while shown.
        eye->setIcon(ScreenIcons::themed(show ? ScreenIcons::eyeOff : ScreenIcons::eye, &ThemeColors::onSurfaceVariant));
    });
    testMail_ = new QPushButton(QStringLiteral("➤  Send test email"), page);
    testMail_->setObjectName(QStringLiteral("sendTestEmail"));
    testMail_->setMinimumHeight(34);
    // A test needs the reseller key of a stored record, which a new record lacks. sendTestEmail
    // checks for that key again.
    testMail_->setEnabled(isEdit_);
    connect(testMail_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(sendTestEmail()); });
    column->addWidget(testMail_, 0, Qt::AlignLeft);
    if (!isEdit_) {
        auto* first = editNote(QStringLiteral("Save the reseller first to enable test send."), page);
        first->setObjectName(QStringLiteral("testMailSaveFirst"));
        column->addWidget(first);
    }
    return note;
}

QWidget* ResellerEditSheet::themeRow(QWidget* page, QVBoxLayout* column)
{
    // Created before its field because add needs it as the trailing widget placed beside the
    // input.
    swatchLabel_ = new QLabel(page);
    swatchLabel_->setObjectName(QStringLiteral("themeSwatch"));
    swatchLabel_->setFixedSize(34, 34);
    swatchLabel_->setAlignment(Qt::AlignCenter);
    FormText& hex = add({"theme_primary_hex", QStringLiteral("Theme primary (hex)"), QStringLiteral("#1976D2"),
                         QStringLiteral("#RRGGBB or #AARRGGBB; leave blank for app default")},
                        column, page, swatchLabel_);
    hex.check = &ResellerFormRules::hexError;
    // Nine characters fit the longest accepted form, #AARRGGBB: the hash sign and eight digits.
    hex.line->setMaxLength(9);
    hex.line->setValidator(new RewritingValidator(&ResellerFormRules::hexFilter, hex.line));
    connect(hex.line, &QLineEdit::textChanged, this, [this] { updateSwatch(); });
    return swatchLabel_;
}

// Runs on each change of the hex field and once at the end of prefill. Text that gives no colour
// shows a grey box with a question mark; otherwise the label is emptied and painted. Alpha is
// written as a fraction with three decimals, so an alpha byte of 128 becomes 128 / 255 = 0.502.
void ResellerEditSheet::updateSwatch()
{
    swatch_ = ResellerFormRules::swatchColour(textOf("theme_primary_hex"));
    if (swatch_) {
        swatchLabel_->setText(QString());
        ThemedStyle::set(swatchLabel_, QStringLiteral("QLabel { background: rgba(%1,%2,%3,%4); border: 1px solid #b0bec5; border-radius: 8px; }")
                                        .arg(swatch_->red())
                                        .arg(swatch_->green())
                                        .arg(swatch_->blue())
                                        .arg(swatch_->alphaF(), 0, 'f', 3));
    } else {
        swatchLabel_->setText(QStringLiteral("?"));
        ThemedStyle::set(swatchLabel_, QStringLiteral("QLabel { background: #eceff1; color: #607d8b; border: 1px solid #b0bec5; "
                                                   "border-radius: 8px; font-weight: 700; }"));
    }
}

// Fills the form from the record and sets the defaults for a new one. It also puts the dependent
// labels in step where no change signal would do so.
void ResellerEditSheet::prefill()
{
    for (FormText& t : texts_)
        setTextOf(t.key, AdminReply::text(record_, t.key));
    // A new record has no object to search, so end() stands in and the isEdit_ test comes first in
    // the condition below. A missing or null value shows as {}, while a stored empty string stays
    // blank here and is sent as {} on save.
    const auto flags = isEdit_ ? record_.find("feature_flags_json") : record_.end();
    if (!isEdit_ || flags == record_.end() || flags->is_null())
        setTextOf("feature_flags_json", QStringLiteral("{}"));
    type_->setCurrentIndex(AdminReply::text(record_, "reseller_type") == QLatin1String("brisquel") ? 1 : 0);
    const auto status = isEdit_ ? record_.find("status") : record_.end();
    // A new record, a missing status and a null status all count as active. Otherwise just the
    // value 1 does, so a status of 0 leaves the box unticked.
    const bool active = !isEdit_ || status == record_.end() || status->is_null() || AdminReply::intByText(*status) == 1;
    // toggled fires only when the state changes. A fresh box is unticked, so setting an inactive
    // record to false directly would emit nothing and leave the line below it empty. Setting the
    // opposite first guarantees a signal carrying the final state.
    active_->setChecked(!active);
    active_->setChecked(active);
    // A blank theme colour causes no textChanged, so without this call the swatch would stay empty
    // instead of showing the question mark.
    updateSwatch();
}

// Compares the characters of the keys, not their addresses, so a key from another array or literal
// still matches. An unknown key gives null, which the accessors below handle; buildForm uses the
// result directly for keys it has just added.
ResellerEditSheet::FormText* ResellerEditSheet::find(const char* key)
{
    for (FormText& t : texts_)
        if (qstrcmp(t.key, key) == 0)
            return &t;
    return nullptr;
}

const ResellerEditSheet::FormText* ResellerEditSheet::find(const char* key) const
{
    // Reuses the search above. Dropping const is harmless because that search changes nothing, and
    // the result becomes const again on return.
    return const_cast<ResellerEditSheet*>(this)->find(key);
}

// Returns the text as typed, so callers trim it where spaces must not count. An unknown key reads
// as an empty string.
QString ResellerEditSheet::textOf(const char* key) const
{
    const FormText* t = find(key);
    if (!t)
        return QString();
    return t->line ? t->line->text() : t->block->toPlainText();
}

void ResellerEditSheet::setTextOf(const char* key, const QString& text)
{
    if (FormText* t = find(key))
        t->line ? t->line->setText(text) : t->block->setPlainText(text);
}

// Null for an unknown key and also for the multi-line fields, feature_flags_json and
// company_address, which have a block instead.
QLineEdit* ResellerEditSheet::lineOf(const char* key) const
{
    const FormText* t = find(key);
    return t ? t->line : nullptr;
}

// Asks isHidden and not isVisible, since a label inside a sheet that is not on screen is invisible
// even when its error has been set.
QString ResellerEditSheet::errorOf(const char* key) const
{
    const FormText* t = find(key);
    return t && !t->error->isHidden() ? t->error->text() : QString();
}

// Replaces whatever the App ID field holds with an id made from the current key and name. Nothing
// is stored until the form is saved. If generation throws, the old text stays and a message
// appears.
void ResellerEditSheet::generateAppId()
{
    try {
        setTextOf("app_id", ResellerFormRules::generateAppId(textOf("reseller_key"), textOf("name")));
    } catch (const std::exception&) {
        snack_(QStringLiteral("Could not generate an app ID"), true);
    }
}

// Goes through all the fields without stopping at the first error, so the user sees every message
// at once and messages from an earlier attempt are cleared. The checks receive untrimmed text.
bool ResellerEditSheet::validate()
{
    bool ok = true;
    for (FormText& t : texts_) {
        const QString message = t.check ? t.check(textOf(t.key)) : QString();
        t.error->setText(message);
        t.error->setVisible(!message.isEmpty());
        ok = ok && message.isEmpty();
    }
    return ok;
}

void ResellerEditSheet::setSaving(bool saving)
{
    saving_ = saving;
    save_->setEnabled(!saving);
    cancel_->setEnabled(!saving);
    const QString idle = isEdit_ ? QStringLiteral("Update reseller") : QStringLiteral("Create reseller");
    save_->setText(saving ? QStringLiteral("◌  Saving…") : QStringLiteral("✓  ") + idle);
}

QCoro::Task<void> ResellerEditSheet::save()
{
    // The saving_ test stops a second request while one is running; validate then shows its
    // messages under the fields.
    if (saving_ || !validate())
        co_return;
    // The flags field has no check of its own, so unreadable JSON is reported here in a message
    // instead of under the field. This happens before setSaving, so returning leaves the buttons
    // usable.
    const QString flags = textOf("feature_flags_json").trimmed();
    if (!ResellerFormRules::flagsReadable(flags)) {
        snack_(QStringLiteral("Feature flags must be valid JSON"), true);
        co_return;
    }
    ResellerRecord r;
    r.name = textOf("name").trimmed();
    r.appDisplayName = textOf("app_display_name").trimmed();
    r.packageId = textOf("package_id").trimmed();
    r.resellerKey = textOf("reseller_key").trimmed().toUpper();
    r.resellerType = type_->currentData().toString();
    r.status = active_->isChecked();
    // This array and optionalKeys are matched by position: index 4 is featureFlagsJson here and
    // feature_flags_json there. Add or move an entry in both at the same place, or values land in
    // the wrong field.
    std::optional<QString>* optional[] = {&r.appId,       &r.mailAppKey,   &r.mailAppSecret,  &r.themePrimaryHex,
                                          &r.featureFlagsJson, &r.companyName, &r.companyEmail, &r.companyAddress,
                                          &r.resellerMobile, &r.resellerWhatsapp, &r.playStoreUrl, &r.appStoreUrl};
    const char* optionalKeys[] = {"app_id", "mail_app_key", "mail_app_secret", "theme_primary_hex", "feature_flags_json",
                                  "company_name", "company_email", "company_address", "reseller_mobile", "reseller_whatsapp",
                                  "play_store_url", "app_store_url"};
    for (size_t i = 0; i < std::size(optional); ++i) {
        const QString value = textOf(optionalKeys[i]).trimmed();
        // A create leaves out what is blank; an update sends every key.
        *optional[i] = isEdit_ ? std::optional<QString>(value) : givenOrNothing(value);
    }
    // The loop has just set this to an empty string, which is not a JSON object, so an update
    // sends {} instead. On a create, blank flags are simply left out.
    if (isEdit_ && flags.isEmpty())
        r.featureFlagsJson = QStringLiteral("{}");

    setSaving(true);
    // These locals live in the coroutine frame and so outlast the sheet. self turns null if the
    // sheet is destroyed during the wait, and it has to be tested before any member is touched.
    QPointer<ResellerEditSheet> self = this;
    const Snack snack = snack_;
    try {
        Json reply;
        if (isEdit_) {
            auto sending = AuthService::instance().updateReseller(resellerId_, r);
            reply = co_await sending;
        } else {
            auto sending = AuthService::instance().createReseller(r);
            reply = co_await sending;
        }
        if (!self || closed_)
            co_return;
        if (AdminReply::ok(reply)) {
            // Awaited inside the try, so an exception from saving the integration keys is reported
            // by the catch below and leaves the sheet open with its buttons enabled again. On
            // normal success the buttons stay disabled, since the sheet is finishing.
            auto closing = saveKeysAndClose();
            co_await closing;
            co_return;
        }
        snack(AdminReply::message(reply, QStringLiteral("Save failed")), true);
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (!self || closed_)
            co_return;
        snack(text, true);
    }
    setSaving(false);
}

// Runs once the server has accepted the record. A new record skips the integration keys and just
// finishes.
QCoro::Task<void> ResellerEditSheet::saveKeysAndClose()
{
    const Snack snack = snack_;
    if (isEdit_) {
        // Keys that were never read are not saved over the stored ones: the cards would
        // go out empty and clear the edition's identifiers.
        bool saved = false;
        if (integrations_->loaded()) {
            QPointer<ResellerEditSheet> self = this;
            auto sending = integrations_->save(resellerId_);
            saved = co_await sending;
            if (!self)
                co_return;
        }
        // Covers both keys that were not loaded and a save that returned false. The sheet still
        // finishes with 1, because the record itself was stored and the caller has to learn of
        // that.
        if (!saved)
            snack(QStringLiteral("Reseller saved, but the app keys could not be saved. Please open it again and retry."), true);
    }
    finish(1);
}

QCoro::Task<void> ResellerEditSheet::sendTestEmail()
{
    if (testSending_)
        co_return;
    // Taken from the stored record and not from the form, because the test concerns a reseller the
    // server already knows.
    const QString key = AdminReply::text(record_, "reseller_key").toUpper();
    if (key.isEmpty()) {
        snack_(QStringLiteral("Save the reseller first, then send a test email"), true);
        co_return;
    }
    ScopedDialog<QDialog> askOwned(this);
    QDialog& ask = *askOwned;
    ask.setObjectName(QStringLiteral("testMailDialog"));
    ask.setWindowTitle(QStringLiteral("Send test email"));
    ask.setMinimumWidth(420);
    auto* column = new QVBoxLayout(&ask);
    auto* title = new QLabel(QStringLiteral("Send test email"), &ask);
    ThemedStyle::set(title, QStringLiteral("font-size: 16px; font-weight: 700;"));
    column->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Sends \"welcome\" template via mail_service using %1's keys (or MASTER fallback).").arg(key), &ask);
    text->setObjectName(QStringLiteral("testMailText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    column->addWidget(text);
    column->addWidget(new QLabel(QStringLiteral("Recipient email"), &ask));
    // Suggests the support address now in the form, even if it has not been saved yet.
    auto* recipient = new QLineEdit(textOf("company_email").trimmed(), &ask);
    recipient->setObjectName(QStringLiteral("testMailRecipient"));
    recipient->setPlaceholderText(QStringLiteral("you@example.com"));
    recipient->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(recipient);
    auto* buttons = new QDialogButtonBox(&ask);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("testMailCancel"));
    QPushButton* send = buttons->addButton(QStringLiteral("Send"), QDialogButtonBox::AcceptRole);
    send->setObjectName(QStringLiteral("testMailSend"));
    send->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    column->addWidget(buttons);
    recipient->setFocus();
    QPointer<ResellerEditSheet> self = this;
    auto asking = runDialog(askOwned.get());
    const int answer = co_await asking;
    // The sheet may have closed or gone while the dialog was open, so this comes before any member
    // is used. Cancelling the dialog ends here as well.
    if (!self || closed_ || answer != QDialog::Accepted)
        co_return;
    const QString address = recipient->text().trimmed();
    // A blank recipient ends quietly, like Cancel; a malformed one gets a message.
    if (address.isEmpty())
        co_return;
    static const QRegularExpression mailPattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!mailPattern.match(address).hasMatch()) {
        snack_(QStringLiteral("Enter a valid email address"), true);
        co_return;
    }
    // Set only after the early returns above, so those need not undo it. A good reply, a refusal
    // and an exception all reach the reset at the end, unless the sheet has closed.
    testSending_ = true;
    testMail_->setEnabled(false);
    testMail_->setText(QStringLiteral("◌  Sending…"));
    const Snack snack = snack_;
    try {
        auto sending = AuthService::instance().testMailForReseller(address, key);
        const Json reply = co_await sending;
        if (!self || closed_)
            co_return;
        if (AdminReply::ok(reply)) {
            // Shows which keys the server reports having used; if the reply does not say, the
            // reseller's own key is shown.
            const QString used = AdminReply::text(reply, "keys_resolved");
            snack(QStringLiteral("Test email sent to %1 (keys: %2)").arg(address, used.isEmpty() ? key : used), false);
        } else {
            snack(AdminReply::message(reply, QStringLiteral("Test failed")), true);
        }
    } catch (...) {
        const QString failure = AdminReply::failureText(std::current_exception());
        if (!self || closed_)
            co_return;
        snack(failure, true);
    }
    testSending_ = false;
    testMail_->setEnabled(true);
    testMail_->setText(QStringLiteral("➤  Send test email"));
}

// Shows the sheet and waits for its result. True means the record was saved, since
// saveKeysAndClose finishes with 1; any other result, such as -1 from Cancel, gives false.
QCoro::Task<bool> ResellerEditSheet::open(QWidget* context, Json record, Snack snack)
{
    auto shown = BottomSheet::run(new ResellerEditSheet(context, std::move(record), std::move(snack)));
    const int result = co_await shown;
    co_return result == 1;
}
