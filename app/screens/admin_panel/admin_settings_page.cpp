/*
 * Builds the settings tab and moves two groups of values, the app settings and the ad settings,
 * between input fields and the backend. The constructor lays out the cards; enter() starts a load
 * of each group through loadGroup, whose apply callback writes the reply into the fields, and a
 * click on a save button goes through saveGroup, which reads the fields back and sends them. Each
 * group keeps loaded, loading and saving flags, and showState() turns them into the visible page,
 * button and tooltip, so it has to run after they change. The requests can outlast the page, so
 * its existence is checked after every wait.
 */
#include "app/screens/admin_panel/admin_settings_page.h"

#include "app/config/app_theme.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/screens/admin_panel/panel_scroll_page.h"
#include "app/screens/admin_panel/youtube_usage_card.h"
#include "app/services/admin_reply.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/themed_style.h"

namespace {
using Json = nlohmann::ordered_json;

// The name is both the object name and the `#name` selector of the style, which limits the border
// and white ground to the card itself instead of the widgets inside it. It must therefore be
// usable as a style sheet id.
QFrame* settingsCard(QWidget* parent, const QString& name)
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    ThemedStyle::set(card, QStringLiteral("#%1 { border: 1px solid #e0e0e0; border-radius: 12px; background: white; }"
                                       " QLabel { border: none; }")
                            .arg(name));
    return card;
}

// Plain text format keeps Qt from guessing: a user name or label that looks like markup is shown
// character by character, not rendered.
QLabel* settingsText(const QString& text, const QString& style, QWidget* parent, bool wrap = false)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    label->setWordWrap(wrap);
    return label;
}

QWidget* settingsSpinnerPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    auto* spinner = new QProgressBar(page);
    // An empty range of 0 to 0 makes the bar a busy indicator, since the length of a request is
    // not known beforehand.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(140, 6);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    page->setMinimumHeight(80);
    return page;
}

// The save sign of the two save buttons; while a save runs it gives way to a small
// busy circle, and the label stays.
QIcon settingsSaveIcon(bool saving)
{
    return GlyphIcons::roleIcon(saving ? QStringLiteral("◌") : QStringLiteral("💾"), 18, &ThemeColors::onPrimary);
}

// The `:disabled` rule gives the grey look whenever showState() switches the button off, so no
// separate style has to be set for an unloaded group or a running save.
QPushButton* settingsSaveButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setIcon(settingsSaveIcon(false));
    ThemedStyle::set(button, QStringLiteral("QPushButton { background: #1565c0; color: white; border-radius: 6px; padding: 9px; font-weight: 600; }"
                                         " QPushButton:disabled { background: #bdbdbd; }"));
    return button;
}
} // namespace

// saveAppSettings() sends one pair for each of these keys, in this order, and uses the field
// without a null test. A key added here therefore also needs a field in the sections of
// buildAppCard().
const std::vector<const char*>& AdminSettingsPage::appSettingKeys()
{
    static const std::vector<const char*> keys = {"google_drive_client_id", "google_drive_client_secret", "jq_project_secret",
                                                  "videocall_base_url", "videocall_link_secret"};
    return keys;
}

// buildAdCard() pairs these keys by index with its label and glyph arrays, so the three lists must
// keep the same length and order: index 1 is the interstitial unit in each.
const std::vector<const char*>& AdminSettingsPage::adUnitKeys()
{
    static const std::vector<const char*> keys = {"banner_ad_unit_android", "interstitial_ad_unit_android",
                                                  "rewarded_ad_unit_android"};
    return keys;
}

// Only builds the widgets; the backend is first asked for the two groups in enter(). The closing
// showState() needs both stacks and both save buttons, so it must stay after the three build
// calls.
AdminSettingsPage::AdminSettingsPage(AdminPanelScreen* panel, QWidget* parent)
    : QWidget(parent), panel_(panel)
{
    setObjectName(QStringLiteral("adminSettingsPage"));
    const PanelScrollPage tab = PanelScrollPage::fill(this, 16);
    QWidget* page = tab.page;
    QVBoxLayout* column = tab.column;
    column->addWidget(settingsText(QStringLiteral("Settings"), QStringLiteral("font-size: 22px; font-weight: bold;"), page));
    column->addWidget(buildAccountCard());
    usage_ = new YoutubeUsageCard(panel, page);
    column->addWidget(usage_);
    column->addWidget(buildAppCard());
    column->addWidget(buildAdCard());
    column->addStretch(1);
    showState();
}

// The values are read once, while the card is built, and enter() does not refresh them.
QWidget* AdminSettingsPage::buildAccountCard()
{
    QFrame* card = settingsCard(this, QStringLiteral("adminAccountCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 8, 16, 8);
    const UserRoles roles = AuthService::instance().roles();
    // A role such as "sub_admin" is shown as "SUB_ADMIN", and an empty one as "USER".
    const QString role = roles.userRole().isEmpty() ? QStringLiteral("USER") : roles.userRole().toUpper();
    const struct {
        const char* glyph;
        QString title;
        QString value;
    } rows[] = {
        {"🖥", QStringLiteral("API Server"),
         roles.userName().isEmpty() ? QStringLiteral("Not connected") : ApiService::fullUrl(QString())},
        {"👤", QStringLiteral("Logged in as"), roles.userName() + QStringLiteral(" (") + roles.userEmail() + QStringLiteral(")")},
        {"🛡", QStringLiteral("Role"), role},
        {"ℹ", QStringLiteral("App Version"), ApiService::appVersion()},
    };
    // The separator goes in front of each row but the first, so four rows get three lines and none
    // at the edges.
    bool first = true;
    for (const auto& row : rows) {
        if (!first) {
            auto* line = new QFrame(card);
            line->setFrameShape(QFrame::HLine);
            ThemedStyle::set(line, QStringLiteral("color: #eeeeee;"));
            column->addWidget(line);
        }
        first = false;
        auto* r = new QHBoxLayout;
        auto* icon = new QLabel(card);
        // Drawn again after a change of theme: a grey chosen for light, as the theme in force shows it.
        ThemedStyle::follow(icon, [icon, glyph = QString::fromUtf8(row.glyph)] {
            const ThemeColors& c = AppTheme::current().colors;
            icon->setPixmap(GlyphIcons::pixmapOf(glyph, 20, AppTheme::readableOn(AppTheme::ink(QColor(0x55, 0x55, 0x55)), AppTheme::textGround(c), 4.0)));
        });
        r->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(settingsText(row.title, QStringLiteral("font-weight: 600; font-size: 13px;"), card));
        QLabel* value = settingsText(row.value, QStringLiteral("color: #555555; font-size: 13px;"), card);
        value->setObjectName(QStringLiteral("adminAccountValue"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        texts->addWidget(value);
        r->addLayout(texts, 1);
        column->addLayout(r);
    }
    return card;
}

// Returns a stack of two pages, the spinner and the form. The form's fields exist from the start,
// even behind the spinner, so a reply can be written into them before the form is shown.
QWidget* AdminSettingsPage::buildAppCard()
{
    appCard_ = new QStackedWidget(this);
    // The spinner has to be added first: showState() selects page 0 while loading and page 1
    // otherwise.
    appCard_->addWidget(settingsSpinnerPage(appCard_));
    QFrame* card = settingsCard(appCard_, QStringLiteral("adminAppSettingsCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    struct FieldSpec {
        const char* key;
        const char* label;
        const char* hint;
        bool masked;
    };
    struct Section {
        const char* glyph;
        const char* title;
        const char* text;
        std::vector<FieldSpec> fields;
    };
    // The fields of these sections together must cover appSettingKeys(). The key of a field is its
    // object name, its place in `fields_` and the name under which it is loaded and saved.
    const Section sections[] = {
        {"☁", "Google Drive Upload",
         "One OAuth client for the whole app. Each agency connects its OWN Google account, so exported reports upload into "
         "that agency's own Drive (its own 15GB). Create the client in Google Cloud Console → Credentials → OAuth client ID "
         "(Web application), then paste it here.",
         {{"google_drive_client_id", "Client ID", "….apps.googleusercontent.com", false},
          {"google_drive_client_secret", "Client Secret", "", true}}},
        {"🔒", "Report Security",
         "Secret key used to protect uploaded reports so no one outside the app can read them. Enter a long, random phrase "
         "and keep it safe. Warning: once reports have been uploaded, do NOT change this — older reports would no longer open.",
         {{"jq_project_secret", "Security key", "Enter a long random phrase", true}}},
        {"📹", "Video Call",
         "Server used by the Live \"Video Call\" feature — guests open a link in their browser and appear as a source in the "
         "live stream. One server for all apps. Leave the URL empty to hide the feature. The secret must match the value "
         "configured on that server.",
         {{"videocall_base_url", "Video Call Server URL", "https://call.example.com", false},
          {"videocall_link_secret", "Video Call Secret", "Long random value, same as on the server", true}}},
    };
    bool first = true;
    for (const Section& s : sections) {
        if (!first) {
            auto* line = new QFrame(card);
            line->setFrameShape(QFrame::HLine);
            ThemedStyle::set(line, QStringLiteral("color: #eeeeee;"));
            column->addSpacing(6);
            column->addWidget(line);
            column->addSpacing(6);
        }
        first = false;
        auto* head = new QHBoxLayout;
        auto* icon = new QLabel(card);
        ThemedStyle::follow(icon, [icon, glyph = QString::fromUtf8(s.glyph)] {
            const QColor blue = AppTheme::ink(QColor(0x15, 0x65, 0xc0));
            icon->setPixmap(GlyphIcons::pixmapOf(glyph, 20, AppTheme::readableOn(blue, AppTheme::textGround(AppTheme::current().colors), 4.0)));
        });
        head->addWidget(icon);
        head->addWidget(settingsText(QString::fromUtf8(s.title), QStringLiteral("font-weight: bold; font-size: 15px;"), card), 1);
        column->addLayout(head);
        column->addWidget(settingsText(QString::fromUtf8(s.text), QStringLiteral("color: #666666; font-size: 12px;"), card, true));
        for (const FieldSpec& f : s.fields) {
            column->addWidget(settingsText(QString::fromUtf8(f.label), QStringLiteral("font-size: 13px; font-weight: 500;"), card));
            auto* edit = new QLineEdit(card);
            edit->setObjectName(QString::fromLatin1(f.key));
            edit->setPlaceholderText(QString::fromUtf8(f.hint));
            // Masking changes only what is displayed; text() still returns the full value, which
            // is what saveAppSettings() sends.
            if (f.masked)
                edit->setEchoMode(QLineEdit::Password);
            // The ad card's fields go into the same map, so a key must be unique across both cards
            // or the later field would replace the earlier one.
            fields_[QString::fromLatin1(f.key)] = edit;
            column->addWidget(edit);
        }
    }
    column->addSpacing(8);
    saveApp_ = settingsSaveButton(QStringLiteral("Save app settings"), QStringLiteral("adminSaveAppSettings"), card);
    connect(saveApp_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(saveAppSettings()); });
    column->addWidget(saveApp_);
    appCard_->addWidget(card);
    return appCard_;
}

// Same two-page layout as the app card, with the spinner at index 0 and the form at index 1, as
// showState() expects.
QWidget* AdminSettingsPage::buildAdCard()
{
    adCard_ = new QStackedWidget(this);
    adCard_->addWidget(settingsSpinnerPage(adCard_));
    QFrame* card = settingsCard(adCard_, QStringLiteral("adminAdSettingsCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(card);
    ThemedStyle::follow(icon, [icon] {
        const QColor blue = AppTheme::ink(QColor(0x15, 0x65, 0xc0));
        icon->setPixmap(GlyphIcons::pixmapOf(QStringLiteral("📢"), 20, AppTheme::readableOn(blue, AppTheme::textGround(AppTheme::current().colors), 4.0)));
    });
    head->addWidget(icon);
    head->addWidget(settingsText(QStringLiteral("Ad Settings"), QStringLiteral("font-weight: bold; font-size: 15px;"), card), 1);
    head->addWidget(settingsText(QStringLiteral("PRODUCTION"),
                                 QStringLiteral("background: #e8f5e9; color: #2e7d32; font-weight: bold; font-size: 11px;"
                                                " border-radius: 8px; padding: 2px 8px;"),
                                 card));
    column->addLayout(head);
    const char* labels[] = {"Banner Ad Unit ID (Android)", "Interstitial Ad Unit ID (Android)", "Rewarded Ad Unit ID (Android)"};
    const char* glyphs[] = {"▭", "⛶", "🎁"};
    // The loop is bounded by the key list, not by the arrays above, so a further key needs an
    // entry in `labels` and `glyphs` too.
    for (size_t i = 0; i < adUnitKeys().size(); ++i) {
        column->addWidget(settingsText(QString::fromLatin1(labels[i]), QStringLiteral("font-size: 13px; font-weight: 500;"), card));
        auto* edit = new QLineEdit(card);
        edit->setObjectName(QString::fromLatin1(adUnitKeys()[i]));
        edit->setPlaceholderText(QStringLiteral("ca-app-pub-xxxxx/xxxxx"));
        edit->addAction(GlyphIcons::themedIcon(QString::fromUtf8(glyphs[i]), 16, QColor(0x75, 0x75, 0x75)),
                        QLineEdit::LeadingPosition);
        fields_[QString::fromLatin1(adUnitKeys()[i])] = edit;
        column->addWidget(edit);
    }
    column->addSpacing(6);
    auto* switchRow = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(settingsText(QStringLiteral("Ads Enabled"), QStringLiteral("font-weight: 600; font-size: 14px;"), card));
    texts->addWidget(settingsText(QStringLiteral("Global kill switch — disable to turn off all ads"),
                                  QStringLiteral("color: #666666; font-size: 12px;"), card, true));
    switchRow->addLayout(texts, 1);
    adsEnabled_ = new QCheckBox(card);
    adsEnabled_->setObjectName(QStringLiteral("adsEnabled"));
    adsEnabled_->setToolTip(QStringLiteral("Ads Enabled"));
    // Just a starting value: applyAdSettings() sets the switch from the reply, and saveGroup()
    // sends nothing before a load has succeeded.
    adsEnabled_->setChecked(true);
    switchRow->addWidget(adsEnabled_);
    column->addLayout(switchRow);
    column->addSpacing(8);
    saveAd_ = settingsSaveButton(QStringLiteral("Save Ad Settings"), QStringLiteral("adminSaveAdSettings"), card);
    connect(saveAd_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(saveAdSettings()); });
    column->addWidget(saveAd_);
    adCard_->addWidget(card);
    return adCard_;
}

// Looks up without inserting, so an unknown key gives null and leaves the map as it was. Code that
// takes the key from a reply has to test the result; code that walks the key lists relies on the
// build methods having made each field.
QLineEdit* AdminSettingsPage::field(const QString& key) const
{
    const auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : it->second;
}

// Derives everything visible from the flags. For one group, loading gives the spinner and a
// disabled button; a failed load (neither loaded nor loading) gives the form, a disabled button
// and the retry tip; a loaded group gives the form and an enabled button, which goes off again
// while a save runs.
void AdminSettingsPage::showState()
{
    appCard_->setCurrentIndex(appLoading_ ? 0 : 1);
    adCard_->setCurrentIndex(adLoading_ ? 0 : 1);
    saveApp_->setEnabled(appLoaded_ && !appSaving_);
    saveApp_->setIcon(settingsSaveIcon(appSaving_));
    saveAd_->setEnabled(adLoaded_ && !adSaving_);
    saveAd_->setIcon(settingsSaveIcon(adSaving_));
    const QString tip = QStringLiteral("The settings could not be loaded: open the tab again to retry.");
    // The `||` binds before the `?:`, so the tip appears only if the group is neither loaded nor
    // loading.
    saveApp_->setToolTip(appLoaded_ || appLoading_ ? QString() : tip);
    saveAd_->setToolTip(adLoaded_ || adLoading_ ? QString() : tip);
}

// The loaded flags must be cleared before the loads start, since loadGroup() returns at once for a
// loaded group. Clearing them also keeps the save buttons off until the fresh values have arrived.
void AdminSettingsPage::enter()
{
    adLoaded_ = false;
    AppErrorHooks::runGuarded(loadAdSettings());
    appLoaded_ = false;
    AppErrorHooks::runGuarded(loadAppSettings());
}

QCoro::Task<void> AdminSettingsPage::loadAppSettings()
{
    // The usage card is started on its own and not awaited, so its request neither delays the
    // settings nor depends on their outcome. It also runs when loadGroup() below finds the group
    // already loaded.
    AppErrorHooks::runGuarded(usage_->load());
    auto loading = loadGroup(appLoaded_, appLoading_, appLoads_, [] { return AuthService::instance().getAdminSettings(); },
                             [this](const Json& reply) { return applyAppSettings(reply); });
    co_await loading;
}

// Writes the rows of the reply into their fields and tells loadGroup() whether the reply was
// readable. A "settings" entry that is not an array is refused before any field is touched.
bool AdminSettingsPage::applyAppSettings(const Json& reply)
{
    const auto rows = reply.find("settings");
    if (rows != reply.end() && !rows->is_array())
        return false;
    if (rows != reply.end())
        for (const Json& row : *rows) {
            QLineEdit* edit = field(AdminReply::text(row, "setting_key"));
            // A field alone is not enough: `fields_` also holds the ad unit fields, so without
            // this test a row keyed "banner_ad_unit_android" would overwrite an input of the other
            // card. Rows with an unlisted key are skipped.
            const bool known = std::any_of(appSettingKeys().begin(), appSettingKeys().end(), [&](const char* k) {
                return AdminReply::text(row, "setting_key") == QLatin1String(k);
            });
            if (edit && known)
                edit->setText(AdminReply::text(row, "value"));
        }
    return true;
}

QCoro::Task<void> AdminSettingsPage::saveAppSettings()
{
    auto saving = saveGroup(appLoaded_, appSaving_, [this] {
        std::vector<std::pair<QString, QString>> settings;
        // Sends the whole group, not just what was edited; an emptied field goes out as an empty
        // string.
        for (const char* key : appSettingKeys())
            settings.emplace_back(QString::fromLatin1(key), field(QString::fromLatin1(key))->text().trimmed());
        return AuthService::instance().updateAdminSettings(settings);
    });
    co_await saving;
}

QCoro::Task<void> AdminSettingsPage::loadAdSettings()
{
    auto loading = loadGroup(adLoaded_, adLoading_, adLoads_, [] { return AuthService::instance().getAdSettings(); },
                             [this](const Json& reply) { return applyAdSettings(reply); });
    co_await loading;
}

// All checks come before the first write, so a refused reply leaves the fields, the switch and the
// kept values as they were.
bool AdminSettingsPage::applyAdSettings(const Json& reply)
{
    const auto ads = reply.find("ad_settings");
    if (ads == reply.end() || !ads->is_object())
        return false;
    const auto enabled = ads->find("ads_enabled");
    // A missing or null value is accepted and a number is read; any other JSON type, such as a
    // string or a boolean, makes the whole reply unreadable.
    const bool enabledReadable = enabled == ads->end() || enabled->is_null() || enabled->is_number();
    if (!enabledReadable)
        return false;
    for (const char* key : adUnitKeys())
        field(QString::fromLatin1(key))->setText(AdminReply::text(*ads, key));
    // Only a number that truncates to 1 ticks the switch; 0, null and a missing entry all clear
    // it.
    adsEnabled_->setChecked(enabled != ads->end() && enabled->is_number() && AdminReply::intByTruncation(*enabled) == 1);
    // These two have no input on this page. They are kept from the load so that saveAdSettings()
    // can send them back with the rest.
    whatsappNumber_ = AdminReply::text(*ads, "whatsapp_number");
    whatsappMessage_ = AdminReply::text(*ads, "whatsapp_message");
    return true;
}

// saveGroup() calls the lambda only for a loaded group, so the two kept values it sends come from
// an accepted reply and not from their empty initial state.
QCoro::Task<void> AdminSettingsPage::saveAdSettings()
{
    auto saving = saveGroup(adLoaded_, adSaving_, [this] {
        Json body = Json::object();
        for (const char* key : adUnitKeys())
            body[key] = field(QString::fromLatin1(key))->text().trimmed().toStdString();
        body["ads_enabled"] = adsEnabled_->isChecked();
        body["whatsapp_number"] = whatsappNumber_.trimmed().toStdString();
        body["whatsapp_message"] = whatsappMessage_.trimmed().toStdString();
        return AuthService::instance().updateAdSettings(body);
    });
    co_await saving;
}

// Both groups load alike: only the newest load of a group decides it, and a failed or
// unreadable reply leaves the group unloaded, so its save stays off.
QCoro::Task<void> AdminSettingsPage::loadGroup(bool& loaded, bool& loading, int& loads, std::function<QCoro::Task<Json>()> ask,
                                               std::function<bool(const Json&)> apply)
{
    // `loaded`, `loading` and `loads` refer to members of the page, so after the wait they may be
    // touched only once `self` has shown that the page still exists.
    QPointer<AdminSettingsPage> self = this;
    if (loaded)
        co_return;
    // Each load takes a number. If the tab is entered twice in a row, the loads get 1 and 2; when
    // the reply to 1 arrives, `loads` is already 2 and that reply is dropped, whichever comes
    // first.
    const int load = ++loads;
    loading = true;
    showState();
    try {
        auto asking = ask();
        const Json reply = co_await asking;
        // The order matters: `self` is tested before the member behind `loads` is read, and
        // `apply` comes last, so only a successful reply to the newest load reaches the fields.
        if (self && load == loads && AdminReply::ok(reply) && apply(reply))
            loaded = true;
    } catch (...) {
        // Silent; the save stays off until a load succeeds.
    }
    // An outdated load leaves the loading flag alone, because the newer one is still waiting or
    // has already cleared it; otherwise the spinner could vanish too early.
    if (!self || load != loads)
        co_return;
    loading = false;
    showState();
}

// Both groups save alike: only once loaded, one save at a time, the outcome told by the
// panel's snack.
QCoro::Task<void> AdminSettingsPage::saveGroup(bool loaded, bool& saving, std::function<QCoro::Task<Json>()> send)
{
    // `saving` refers to a member of the page, so it must not be touched after the wait if the
    // page was deleted meanwhile.
    QPointer<AdminSettingsPage> self = this;
    // `loaded` is passed by value: it decides only whether the save may start, and a reload begun
    // during the save does not change that.
    if (!loaded || saving)
        co_return;
    // Set before the request goes out, so a second click during the wait ends at the test above
    // and does not send the group twice.
    saving = true;
    showState();
    try {
        auto sending = send();
        const Json reply = co_await sending;
        // The panel is tested separately from the page, as `panel_` is a guarded pointer that
        // turns null when the panel is destroyed.
        if (self && panel_)
            panel_->showSnack(AdminReply::message(reply, QStringLiteral("Saved")), AdminReply::ok(reply));
    } catch (...) {
        // The exception has to be fetched inside the handler, since std::current_exception()
        // returns null once the handler is left.
        if (self && panel_)
            panel_->showSnack(AdminReply::failureText(std::current_exception()), false);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so a failed save can be tried again at once with
    // the texts still in the fields.
    saving = false;
    showState();
}
