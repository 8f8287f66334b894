// The cloud voice page: its frame, opening, keys, models, sample languages, limits and
// error reports. The ready stage is in cloud_tts_ready.cpp, generation and the result
// in cloud_tts_generation.cpp.
#include "app/screens/cloud_tts/cloud_tts_screen.h"

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/screens/cloud_tts/cloud_tts_limit_dialog.h"
#include "app/screens/cloud_tts/cloud_tts_rules.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/cloud_rate_limiter.h"
#include "app/services/settings_service.h"
#include "app/services/tts_sample_catalog.h"
#include "app/services/wav_player.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/page_for_result.h"
#include "app/widgets/screen_icons.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

#include <cmath>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QPlainTextEdit>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

CloudTtsScreen::Seam& CloudTtsScreen::seam()
{
    static Seam s{[](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }};
    return s;
}

QString CloudTtsScreen::providerTitle(CloudTtsProvider provider) { return CloudTtsRules::providerTitle(provider); }

CloudTtsScreen::CloudTtsScreen(CloudTtsProvider provider, QWidget* parent)
    : QWidget(parent)
    , provider_(provider)
{
    setObjectName(QStringLiteral("cloudTtsScreen"));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    models_ = provider_ == CloudTtsProvider::gemini ? CloudTtsCatalog::geminiModels() : CloudTtsCatalog::groqModels();
    buildFrame();
    rebuild();
    AppErrorHooks::runGuarded(loadCatalogue());
    AppErrorHooks::runGuarded(initialise());
}

CloudTtsScreen::~CloudTtsScreen()
{
    closed_ = true;
    if (cancelFlag_)
        *cancelFlag_ = true;
    disposePlayer();
    forgetAttemptFile();
}

QCoro::Task<std::optional<QString>> CloudTtsScreen::open(QWidget* context, CloudTtsProvider provider)
{
    auto* page = new CloudTtsScreen(provider);
    co_return co_await openPageForResult(page, context);
}

QCoro::Task<void> CloudTtsScreen::opened()
{
    // A signal sent once: a signal sent many times could queue a resumption twice.
    if (openingLeft_ > 0)
        co_await qCoro(this, &CloudTtsScreen::openingDone);
}

void CloudTtsScreen::openingStepDone()
{
    if (--openingLeft_ == 0)
        emit openingDone();
}

void CloudTtsScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- closing -----------------------------------------------------------------------

void CloudTtsScreen::leave() { close(std::nullopt); }

void CloudTtsScreen::close(std::optional<QString> result)
{
    if (closed_)
        return;
    closed_ = true;
    result_ = std::move(result);
    if (cancelFlag_)
        *cancelFlag_ = true;
    disposePlayer();
    // A file the user did not take is not kept: the voice-over was not wanted.
    forgetAttemptFile();
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->popWithResult(this, result_ ? QVariant(*result_) : QVariant());
    emit finished();
}

void CloudTtsScreen::forgetAttemptFile()
{
    if (generated_ && (!result_ || *result_ != *generated_))
        QFile::remove(*generated_);
    if (!result_ || !generated_ || *result_ != *generated_)
        generated_.reset();
}

// ---- opening -----------------------------------------------------------------------

QCoro::Task<void> CloudTtsScreen::loadCatalogue()
{
    QPointer<CloudTtsScreen> self(this);
    auto loading = TtsSampleCatalog::instance().ensureLoaded();
    co_await loading;
    if (!self)
        co_return;
    if (alive()) {
        syncSampleLang();
        rebuild();
    }
    openingStepDone();
}

QCoro::Task<void> CloudTtsScreen::initialise()
{
    QPointer<CloudTtsScreen> self(this);
    auto reading = provider_ == CloudTtsProvider::gemini ? SettingsService::getGeminiApiKey()
                                                         : SettingsService::getGroqApiKey();
    const std::optional<QString> key = co_await reading;
    if (!self)
        co_return;
    const bool has = key && !key->isEmpty();
    if (provider_ == CloudTtsProvider::gemini) {
        auto style = SettingsService::getGeminiTtsStyle();
        const std::optional<QString> stored = co_await style;
        auto lang = SettingsService::getCloudTtsSampleLang();
        const QString storedLang = co_await lang;
        if (!self)
            co_return;
        styleBox_->setPlainText(stored.value_or(QString()));
        sampleLang_ = storedLang.isEmpty() ? QStringLiteral("en") : storedLang;
    }
    if (has) {
        auto models = loadModels();
        co_await models;
        if (!self)
            co_return;
        syncSampleLang();
        auto limits = refreshLimits();
        co_await limits;
        if (!self)
            co_return;
    }
    if (alive()) {
        hasKey_ = has;
        loading_ = false;
        stage_ = has ? Stage::ready : Stage::keySetup;
        rebuild();
    }
    openingStepDone();
}

QCoro::Task<void> CloudTtsScreen::loadModels()
{
    QPointer<CloudTtsScreen> self(this);
    std::vector<TtsModel> list;
    if (provider_ == CloudTtsProvider::gemini) {
        auto fetching = CloudTtsService::fetchGeminiModels();
        list = co_await fetching;
    } else {
        list = CloudTtsCatalog::groqModels();
    }
    const QString name = cloudTtsProviderName(provider_);
    auto storedModel = SettingsService::getCloudTtsModel(name);
    const std::optional<QString> modelId = co_await storedModel;
    if (!self || list.empty())
        co_return;
    auto model = std::find_if(list.begin(), list.end(), [&](const TtsModel& m) { return modelId && m.id == *modelId; });
    const TtsModel chosen = model != list.end() ? *model : list.front();
    auto storedVoice = SettingsService::getCloudTtsVoice(name, chosen.id);
    const std::optional<QString> voiceId = co_await storedVoice;
    if (!self)
        co_return;
    std::optional<TtsVoice> voice;
    for (const TtsVoice& v : chosen.voices)
        if (voiceId && v.id == *voiceId)
            voice = v;
    if (!voice && !chosen.voices.empty())
        voice = chosen.voices.front();
    models_ = std::move(list);
    model_ = chosen;
    voice_ = voice;
}

// ---- keys --------------------------------------------------------------------------

QCoro::Task<void> CloudTtsScreen::saveKey()
{
    const QString key = keyBox_->text().trimmed();
    if (key.isEmpty())
        co_return;
    QPointer<CloudTtsScreen> self(this);
    auto storing = provider_ == CloudTtsProvider::gemini ? SettingsService::setGeminiApiKey(key)
                                                         : SettingsService::setGroqApiKey(key);
    co_await storing;
    if (!self || !alive())
        co_return;
    keyBox_->clear();
    loading_ = true;
    rebuild();
    auto models = loadModels();
    co_await models;
    if (!self || !alive())
        co_return;
    syncSampleLang();
    auto limits = refreshLimits();
    co_await limits;
    if (!self || !alive())
        co_return;
    hasKey_ = true;
    loading_ = false;
    stage_ = Stage::ready;
    rebuild();
}

QCoro::Task<void> CloudTtsScreen::changeKey()
{
    QPointer<CloudTtsScreen> self(this);
    auto clearing = provider_ == CloudTtsProvider::gemini ? SettingsService::clearGeminiApiKey()
                                                          : SettingsService::clearGroqApiKey();
    co_await clearing;
    if (!self || !alive())
        co_return;
    hasKey_ = false;
    stage_ = Stage::keySetup;
    rebuild();
}

void CloudTtsScreen::openUrl(const QString& url)
{
    if (!seam().openUrl || !seam().openUrl(url))
        snack(QStringLiteral("Could not open the browser."), 4000);
}

void CloudTtsScreen::snack(const QString& text, int ms)
{
    if (alive())
        Notice::show(this, text, ms);
}

// ---- models and sample languages ---------------------------------------------------

QCoro::Task<void> CloudTtsScreen::onModelChanged(std::optional<TtsModel> model)
{
    if (!model || (model_ && model->id == model_->id))
        co_return;
    QPointer<CloudTtsScreen> self(this);
    const QString name = cloudTtsProviderName(provider_);
    auto storing = SettingsService::setCloudTtsModel(name, model->id);
    co_await storing;
    auto reading = SettingsService::getCloudTtsVoice(name, model->id);
    const std::optional<QString> voiceId = co_await reading;
    if (!self || !alive())
        co_return;
    std::optional<TtsVoice> voice;
    for (const TtsVoice& v : model->voices)
        if (voiceId && v.id == *voiceId)
            voice = v;
    if (!voice && !model->voices.empty())
        voice = model->voices.front();
    model_ = std::move(model);
    voice_ = voice;
    previewing_.reset();
    syncSampleLang();
    rebuild();
    auto limits = refreshLimits();
    co_await limits;
}

std::vector<std::pair<QString, QString>> CloudTtsScreen::availableSampleLangs() const
{
    return CloudTtsRules::availableSampleLangs(
        TtsSampleCatalog::instance().languagesFor(cloudTtsProviderName(provider_), model_ ? model_->id : QString()));
}

void CloudTtsScreen::syncSampleLang()
{
    if (provider_ != CloudTtsProvider::gemini)
        return;
    const auto langs = availableSampleLangs();
    if (langs.empty())
        return;
    const bool offered = std::any_of(langs.begin(), langs.end(), [&](const auto& row) { return row.first == sampleLang_; });
    if (!offered)
        sampleLang_ = langs.front().first; // in memory only: the stored choice waits for the user's own pick
}

QCoro::Task<void> CloudTtsScreen::onSampleLangChanged(std::optional<QString> code)
{
    if (!code || *code == sampleLang_)
        co_return;
    sampleLang_ = *code;
    previewing_.reset();
    rebuild();
    auto storing = SettingsService::setCloudTtsSampleLang(*code);
    co_await storing;
}

QString CloudTtsScreen::previewLangCode() const
{
    return CloudTtsRules::previewLangCode(provider_, sampleLang_, model_ ? std::optional<QString>(model_->id) : std::nullopt);
}

// ---- limits and errors -------------------------------------------------------------

QCoro::Task<void> CloudTtsScreen::refreshLimits()
{
    if (!model_)
        co_return;
    QPointer<CloudTtsScreen> self(this);
    const QString id = model_->id;
    const int minute = CloudRateLimiter::minuteCount(provider_, id);
    auto counting = CloudRateLimiter::dailyCount(provider_, id);
    const int day = co_await counting;
    if (!self || !alive())
        co_return;
    minuteUsed_ = minute;
    dayUsed_ = day;
    minuteCap_ = CloudRateLimiter::rpmCap(provider_, id);
    dayCap_ = CloudRateLimiter::rpdCap(provider_, id);
    rebuild();
}

void CloudTtsScreen::handleError(const CloudTtsResult& result)
{
    if (result.limitReached) {
        quotaBanner_ = true;
        rebuild();
        showLimitDialog(result);
        return;
    }
    snack(result.error.value_or(QStringLiteral("Could not generate voice. Try again.")), 3000);
}

void CloudTtsScreen::showLimitDialog(const CloudTtsResult& result)
{
    const bool hindi = CloudTtsRules::prefersHindi(AuthService::instance().roles().userPreferredLanguage());
    const auto texts = CloudTtsRules::limitDialog(hindi, result.dayUsedUp, result.error);
    auto* dialog = new CloudTtsLimitDialog(texts, accent(), this);
    QPointer<CloudTtsScreen> self(this);
    const QString limits = provider_ == CloudTtsProvider::gemini ? Env::geminiLimitsPage() : Env::groqLimitsPage();
    connect(dialog, &CloudTtsLimitDialog::limitsAsked, this, [self, limits] {
        if (self)
            self->openUrl(limits);
    });
    dialog->open();
}

// ---- the frame ---------------------------------------------------------------------

void CloudTtsScreen::buildFrame()
{
    const QColor accent = this->accent();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("cttsTitleBar"));
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, accent);
    barPalette.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(barPalette);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 16, 0);
    auto* back = new QPushButton(QStringLiteral("←"), bar);
    back->setObjectName(QStringLiteral("cttsBack"));
    back->setFlat(true);
    back->setProperty("variant", "text");
    back->setStyleSheet(QStringLiteral("QPushButton{color:white;font-size:20px;border:none;padding:4px 10px;}"));
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    auto* title = new QLabel(providerTitle(provider_), bar);
    title->setObjectName(QStringLiteral("cttsTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    // White on the provider's colour in either appearance: the theme's label ink would
    // draw it dark in light and grey in dark.
    title->setStyleSheet(QStringLiteral("color:white;"));
    barRow->addWidget(back);
    barRow->addWidget(title, 1);
    column->addWidget(bar);

    // The body stays at most 600 wide, centred.
    auto* middle = new QHBoxLayout();
    middle->setContentsMargins(0, 0, 0, 0);
    views_ = new QStackedWidget(this);
    views_->setMaximumWidth(600);
    middle->addStretch(1);
    middle->addWidget(views_, 100);
    middle->addStretch(1);
    column->addLayout(middle, 1);

    auto* loadingView = new QWidget(views_);
    auto* loadingColumn = new QVBoxLayout(loadingView);
    auto* spinner = new Spinner(40, 4, loadingView);
    spinner->setObjectName(QStringLiteral("cttsLoading"));
    spinner->setColour(accent);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    views_->addWidget(loadingView);
    keyView_ = buildKeySetup();
    readyView_ = buildReady();
    generatingView_ = buildGenerating();
    doneView_ = buildDone();
    for (QWidget* view : {keyView_, readyView_, generatingView_, doneView_})
        views_->addWidget(view);
}

void CloudTtsScreen::rebuild()
{
    if (closed_)
        return;
    if (loading_) {
        views_->setCurrentIndex(0);
    } else {
        switch (stage_) {
        case Stage::keySetup:
            refreshKeySetup();
            views_->setCurrentWidget(keyView_);
            break;
        case Stage::ready:
            refreshReady();
            views_->setCurrentWidget(readyView_);
            break;
        case Stage::generating:
            refreshGenerating();
            views_->setCurrentWidget(generatingView_);
            break;
        case Stage::done:
            refreshDone();
            views_->setCurrentWidget(doneView_);
            break;
        }
    }
    emit rebuilt();
}

QColor CloudTtsScreen::accent() const { return QColor(QRgb(0xFF000000u | CloudTtsRules::accentRgb(provider_))); }

QColor CloudTtsScreen::accentInk() const
{
    // Text in the provider's colour sits on the card ground and on the accent's own faint tints
    // (the chosen voice row, the chosen chip, the play card), so it must read on the heaviest tint too.
    const ThemeColors& colors = AppTheme::current().colors;
    const QColor accent = this->accent();
    constexpr double kHeaviestTint = 30.0 / 255.0;
    const QColor& page = colors.surface;
    const auto mixed = [&](int from, int to) { return int(std::lround(from + (to - from) * kHeaviestTint)); };
    const QColor tinted(mixed(page.red(), accent.red()), mixed(page.green(), accent.green()), mixed(page.blue(), accent.blue()));
    return AppTheme::readableOn(AppTheme::readableOn(accent, AppTheme::textGround(colors), 4.5), tinted, 4.5);
}

QColor CloudTtsScreen::accentIconInk() const
{
    // A sign needs 3:1, which the provider's colour gives on the light page as it is.
    return AppTheme::current().colors.dark ? accentInk() : accent();
}

CloudTtsScreen::StagePage CloudTtsScreen::stagePage(const QString& objectName)
{
    auto* scroll = new QScrollArea();
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(14);
    return {scroll, page, column};
}

QLabel* CloudTtsScreen::stageTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    return title;
}

QWidget* CloudTtsScreen::buildKeySetup()
{
    const QColor accent = this->accent();
    const auto [scroll, page, column] = stagePage(QStringLiteral("cttsKeySetup"));

    // A flat key in the provider's colour (the colour emoji would keep its own gold).
    auto* icon = new QLabel(page);
    icon->setObjectName(QStringLiteral("cttsKeyIcon"));
    icon->setPixmap(GlyphIcons::pixmapOf(QStringLiteral("🔑"), 48, accentIconInk()));
    column->addWidget(icon, 0, Qt::AlignHCenter);

    QLabel* title = stageTitle(QStringLiteral("Add your ") + providerTitle(provider_) + QStringLiteral(" API key"), page);
    title->setObjectName(QStringLiteral("cttsKeyTitle"));
    title->setWordWrap(true);
    column->addWidget(title);

    auto* text = new QLabel(QStringLiteral("Use your own free API key. It stays on this device and is used only to create "
                                           "voices — nothing is sent to our servers."),
                            page);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);

    keyBox_ = new QLineEdit(page);
    keyBox_->setObjectName(QStringLiteral("cttsKeyBox"));
    keyBox_->setPlaceholderText(QStringLiteral("Paste API key"));
    keyBox_->setEchoMode(QLineEdit::Password);
    keyBox_->setMinimumHeight(40);
    // A line edit's action shows only its icon: the eye is drawn, never written.
    QAction* eye = keyBox_->addAction(ScreenIcons::themed(ScreenIcons::eye, &ThemeColors::onSurfaceVariant),
                                      QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("cttsKeyEye"));
    eye->setToolTip(QStringLiteral("Show or hide the key"));
    connect(eye, &QAction::triggered, this, [this] {
        keyHidden_ = !keyHidden_;
        rebuild();
    });
    connect(keyBox_, &QLineEdit::textEdited, this, [this] { rebuild(); });
    column->addWidget(keyBox_);

    saveKeyButton_ = new QPushButton(QStringLiteral("Save key"), page);
    saveKeyButton_->setObjectName(QStringLiteral("cttsSaveKey"));
    saveKeyButton_->setMinimumHeight(40);
    saveKeyButton_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:6px;"
                                                 "font-weight:600;}QPushButton:disabled{background:%2;color:%1;}")
                                      .arg(accent.name(), accent.lighter(170).name()));
    connect(saveKeyButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(saveKey()); });
    column->addWidget(saveKeyButton_);

    auto* getKey = new QPushButton(QStringLiteral("Get your free API key  ↗"), page);
    getKey->setObjectName(QStringLiteral("cttsGetKey"));
    getKey->setMinimumHeight(40);
    getKey->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %1;"
                                         "border-radius:6px;}")
                              .arg(accentInk().name()));
    connect(getKey, &QPushButton::clicked, this, [this] {
        openUrl(provider_ == CloudTtsProvider::gemini ? Env::geminiKeysPage() : Env::groqKeysPage());
    });
    column->addWidget(getKey);
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

void CloudTtsScreen::refreshKeySetup()
{
    keyBox_->setEchoMode(keyHidden_ ? QLineEdit::Password : QLineEdit::Normal);
    if (auto* eye = keyBox_->findChild<QAction*>(QStringLiteral("cttsKeyEye")))
        eye->setIcon(ScreenIcons::themed(keyHidden_ ? ScreenIcons::eye : ScreenIcons::eyeOff, &ThemeColors::onSurfaceVariant));
    saveKeyButton_->setEnabled(!keyBox_->text().trimmed().isEmpty());
}

QWidget* CloudTtsScreen::buildLimitInfo(QWidget* parent)
{
    const auto info = CloudTtsRules::limitInfo(provider_, rateInfo_, minuteUsed_, minuteCap_, dayUsed_, dayCap_);
    const QColor warn(QRgb(0xFF000000u | CloudTtsRules::kWarnRgb));
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("cttsLimitInfo"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    auto* line = new QLabel(info.line, box);
    line->setObjectName(QStringLiteral("cttsLimitLine"));
    line->setWordWrap(true);
    line->setProperty("warn", info.warn);
    line->setStyleSheet(info.warn ? QStringLiteral("color:%1;font-weight:600;font-size:12px;").arg(warn.name())
                                  : QStringLiteral("color:palette(placeholder-text);font-size:12px;"));
    column->addWidget(line);
    auto* note = new QLabel(info.note, box);
    note->setObjectName(QStringLiteral("cttsLimitNote"));
    note->setWordWrap(true);
    note->setProperty("warn", info.noteWarn);
    note->setStyleSheet(info.noteWarn ? QStringLiteral("color:%1;font-size:12px;").arg(warn.name())
                                      : QStringLiteral("color:palette(placeholder-text);font-size:11px;"));
    column->addWidget(note);
    auto* limits = new QPushButton(QStringLiteral("View my limits  ↗"), box);
    limits->setObjectName(QStringLiteral("cttsViewLimits"));
    limits->setFlat(true);
    limits->setCursor(Qt::PointingHandCursor);
    limits->setProperty("variant", "text");
    limits->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;text-align:left;font-size:12px;}")
                              .arg(accentInk().name()));
    connect(limits, &QPushButton::clicked, this, [this] {
        openUrl(provider_ == CloudTtsProvider::gemini ? Env::geminiLimitsPage() : Env::groqLimitsPage());
    });
    column->addWidget(limits, 0, Qt::AlignLeft);
    return box;
}

QWidget* CloudTtsScreen::buildQuotaBanner(QWidget* parent)
{
    auto* banner = new QLabel(QStringLiteral("ⓘ  Free limit reached for now. Try again later or check your usage."), parent);
    banner->setObjectName(QStringLiteral("cttsQuotaBanner"));
    banner->setWordWrap(true);
    ThemedStyle::set(banner, QStringLiteral("QLabel{background:#FFF3E0;border:1px solid #FFB74D;border-radius:8px;"
                                         "color:#E65100;padding:10px;}"));
    return banner;
}
