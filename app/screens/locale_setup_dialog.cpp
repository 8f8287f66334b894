#include "app/screens/locale_setup_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/screens/account_chrome.h"
#include "app/screens/navigator.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/network_error_handler.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/spinner.h"

namespace {

struct Entry {
    const char* name;
    const char* code;
};

constexpr Entry kCountries[] = {
    {"India", "IN"},          {"Bangladesh", "BD"},     {"Nepal", "NP"},
    {"Sri Lanka", "LK"},      {"Pakistan", "PK"},       {"United Arab Emirates", "AE"},
    {"Saudi Arabia", "SA"},   {"Qatar", "QA"},          {"Oman", "OM"},
    {"Kuwait", "KW"},         {"Singapore", "SG"},      {"Malaysia", "MY"},
    {"United Kingdom", "GB"}, {"United States", "US"},  {"Canada", "CA"},
    {"Australia", "AU"},      {"New Zealand", "NZ"},    {"South Africa", "ZA"},
};

constexpr Entry kIndianStates[] = {
    {"Andaman and Nicobar Islands", "AN"}, {"Andhra Pradesh", "AP"}, {"Arunachal Pradesh", "AR"},
    {"Assam", "AS"}, {"Bihar", "BR"}, {"Chandigarh", "CH"}, {"Chhattisgarh", "CT"},
    {"Dadra and Nagar Haveli and Daman and Diu", "DH"}, {"Delhi", "DL"}, {"Goa", "GA"},
    {"Gujarat", "GJ"}, {"Haryana", "HR"}, {"Himachal Pradesh", "HP"}, {"Jammu and Kashmir", "JK"},
    {"Jharkhand", "JH"}, {"Karnataka", "KA"}, {"Kerala", "KL"}, {"Ladakh", "LA"},
    {"Lakshadweep", "LD"}, {"Madhya Pradesh", "MP"}, {"Maharashtra", "MH"}, {"Manipur", "MN"},
    {"Meghalaya", "ML"}, {"Mizoram", "MZ"}, {"Nagaland", "NL"}, {"Odisha", "OR"},
    {"Puducherry", "PY"}, {"Punjab", "PB"}, {"Rajasthan", "RJ"}, {"Sikkim", "SK"},
    {"Tamil Nadu", "TN"}, {"Telangana", "TG"}, {"Tripura", "TR"}, {"Uttar Pradesh", "UP"},
    {"Uttarakhand", "UT"}, {"West Bengal", "WB"},
};

constexpr const char* kLanguages[] = {
    "English", "Hindi", "Marathi", "Bengali", "Tamil", "Telugu", "Gujarati", "Kannada",
    "Malayalam", "Punjabi", "Odia", "Urdu", "Assamese", "Nepali",
};

QString userText(const char* key)
{
    const auto user = AuthService::instance().user();
    if (!user || !user->is_object())
        return QString();
    auto it = user->find(key);
    if (it == user->end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    return l;
}

} // namespace

QCoro::Task<bool> LocaleSetupDialog::show(QWidget* context, bool fullProfile)
{
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return false;
    auto* page = new LocaleSetupPage(fullProfile);
    // Connected before the page is shown, so no way of leaving is missed.
    QCoro::Task<bool> closed = [](LocaleSetupPage* p) -> QCoro::Task<bool> {
        const bool saved = co_await qCoro(p, &LocaleSetupPage::finished);
        co_return saved;
    }(page);
    nav->push(page);
    QObject::connect(nav, &Navigator::pagesChanged, page, [page] {
        if (!Navigator::isShown(page))
            page->finish(false);
    });
    co_return co_await std::move(closed);
}

LocaleSetupPage::LocaleSetupPage(bool fullProfile, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("localeSetupPage"));
    setAutoFillBackground(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* form = new QWidget;
    auto* fv = new QVBoxLayout(form);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(8);
    auto* title = AccountChrome::heading(fullProfile ? QStringLiteral("Where are you?") : QStringLiteral("Welcome aboard!"), 24, true, form);
    fv->addWidget(title);
    auto* lead = new QLabel(QStringLiteral("Tell us your country and the language of your news."), form);
    lead->setProperty("role", QStringLiteral("secondary"));
    lead->setWordWrap(true);
    fv->addWidget(lead);
    fv->addSpacing(8);

    fv->addWidget(caption(QStringLiteral("Country"), form));
    country_ = new QComboBox(form);
    country_->setObjectName(QStringLiteral("localeCountry"));
    for (const Entry& c : kCountries)
        country_->addItem(QString::fromLatin1(c.name), QString::fromLatin1(c.code));
    fv->addWidget(country_);

    stateRow_ = new QWidget(form);
    auto* sv = new QVBoxLayout(stateRow_);
    sv->setContentsMargins(0, 8, 0, 0);
    sv->setSpacing(8);
    sv->addWidget(caption(QStringLiteral("State"), stateRow_));
    state_ = new QComboBox(stateRow_);
    state_->setObjectName(QStringLiteral("localeState"));
    state_->addItem(QStringLiteral("Select your state"), QString());
    for (const Entry& s : kIndianStates)
        state_->addItem(QString::fromLatin1(s.name), QString::fromLatin1(s.code));
    sv->addWidget(state_);
    fv->addWidget(stateRow_);

    fv->addSpacing(8);
    fv->addWidget(caption(QStringLiteral("News language"), form));
    language_ = new QComboBox(form);
    language_->setObjectName(QStringLiteral("localeLanguage"));
    language_->addItem(QStringLiteral("Select a language"), QString());
    for (const char* l : kLanguages)
        language_->addItem(QString::fromLatin1(l), QString::fromLatin1(l));
    fv->addWidget(language_);

    error_ = AccountChrome::errorBox(QStringLiteral("localeError"), form);
    fv->addSpacing(8);
    fv->addWidget(error_);
    fv->addSpacing(8);
    save_ = AccountChrome::submitButton(QStringLiteral("Save"), QStringLiteral("localeSave"), form, &spinner_);
    fv->addWidget(save_);

    auto* glass = new GlassContainer(form, 24, QMargins(8, 8, 8, 8), 16);
    v->addWidget(AccountChrome::centredPanel(glass, 520, this), 1);

    connect(country_, &QComboBox::currentIndexChanged, this, &LocaleSetupPage::refreshState);
    connect(save_, &QPushButton::clicked, this, &LocaleSetupPage::save);
    loadFromUser();
}

LocaleSetupPage::~LocaleSetupPage()
{
    finish(false);
}

void LocaleSetupPage::finish(bool saved)
{
    if (finished_)
        return;
    finished_ = true;
    emit finished(saved);
}

void LocaleSetupPage::loadFromUser()
{
    const int country = country_->findData(userText("country_code"));
    country_->setCurrentIndex(country >= 0 ? country : country_->findData(QStringLiteral("IN")));
    const QString stateCode = userText("profile_state_code");
    if (!stateCode.isEmpty())
        state_->setCurrentIndex(std::max(0, state_->findData(stateCode)));
    const int language = language_->findData(userText("preferred_language"));
    language_->setCurrentIndex(std::max(0, language));
    refreshState();
}

void LocaleSetupPage::refreshState()
{
    stateRow_->setVisible(country_->currentData().toString() == QLatin1String("IN"));
}

void LocaleSetupPage::setSaving(bool saving)
{
    saving_ = saving;
    save_->setEnabled(!saving);
    AccountChrome::setButtonBusy(save_, spinner_, saving, QStringLiteral("Save"));
}

void LocaleSetupPage::save()
{
    if (saving_)
        return;
    const bool india = country_->currentData().toString() == QLatin1String("IN");
    if (india && state_->currentData().toString().isEmpty()) {
        AccountChrome::setBoxMessage(error_, QStringLiteral("Select your state"));
        return;
    }
    if (language_->currentData().toString().isEmpty()) {
        AccountChrome::setBoxMessage(error_, QStringLiteral("Select your news language"));
        return;
    }
    AccountChrome::setBoxMessage(error_, QString());
    setSaving(true);
    AppErrorHooks::runGuarded(send(QPointer<LocaleSetupPage>(this)));
}

QCoro::Task<void> LocaleSetupPage::send(QPointer<LocaleSetupPage> self)
{
    const bool india = self->country_->currentData().toString() == QLatin1String("IN");
    LocaleUpdate update;
    update.country = self->country_->currentText();
    update.countryCode = self->country_->currentData().toString();
    // Outside India the state is cleared.
    update.stateName = india ? self->state_->currentText() : QString();
    update.stateCode = india ? self->state_->currentData().toString() : QString();
    update.preferredLanguage = self->language_->currentData().toString();
    std::exception_ptr failure;
    nlohmann::ordered_json reply;
    try {
        QCoro::Task<nlohmann::ordered_json> call = AuthService::instance().updateLocale(std::move(update));
        reply = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !Navigator::isShown(self))
        co_return;
    self->setSaving(false);
    if (failure) {
        AccountChrome::setBoxMessage(self->error_, NetworkErrorHandler::friendly(failure));
        co_return;
    }
    if (AccountChrome::replyOk(reply)) {
        self->finish(true);
        if (Navigator* nav = Navigator::of(self))
            nav->remove(self);
        co_return;
    }
    const QString text = AccountChrome::replyMessage(reply);
    AccountChrome::setBoxMessage(self->error_, text.isEmpty() ? QStringLiteral("Could not save. Try again.") : text);
}
