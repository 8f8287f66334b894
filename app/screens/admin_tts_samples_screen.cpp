/*
 * Makes a spoken sample for each voice of a cloud speech provider and keeps track of which ones
 * the backend already holds. Provider, model, language and gender filter are plain state: a change
 * to one of them ends in rebuild(), which throws the page body away and builds it again from that
 * state. init() has to fill in the key, the models and the uploaded marks before the body is
 * shown. uploaded_ holds one text key per stored sample, and sampleKey() must form it the same way
 * as refreshUploaded(). While busy_ is set, the controls that would change the provider, model or
 * language of a run are disabled.
 */
#include "app/screens/admin_tts_samples_screen.h"

#include "app/screens/cloud_tts/cloud_tts_rules.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/cloud_tts_service.h"
#include "app/services/settings_service.h"
#include "app/services/text_renderer.h"
#include "app/services/tts_sample_catalog.h"
#include "app/services/wav_player.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

using SampleJson = nlohmann::ordered_json;

// Reads a field as text whatever its JSON type, so 12 and "12" compare equal. A missing or null
// field gives an empty string, and other values such as true come back in their JSON form.
QString sampleField(const SampleJson& item, const char* name)
{
    const auto it = item.find(name);
    if (it == item.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_number())
        return QString::number(it->get<double>());
    return QString::fromStdString(it->dump());
}

// Strict on purpose of the callers' checks: only a real boolean true counts. A missing status, the
// text "true" or the number 1 is taken as failure.
bool sampleStatusTrue(const SampleJson& reply)
{
    return reply.is_object() && reply.contains("status") && reply["status"].is_boolean() && reply["status"].get<bool>();
}

// An empty result means the backend gave no reason, and callers then use their own wording. A
// message that is not a string is shown as its JSON text.
QString replyMessage(const SampleJson& reply)
{
    if (!reply.is_object() || !reply.contains("message") || reply["message"].is_null())
        return {};
    const SampleJson& m = reply["message"];
    return m.is_string() ? QString::fromStdString(m.get<std::string>()) : QString::fromStdString(m.dump());
}

// The page's buttons wear the provider's colour, so the whole page reads as that
// provider's; a disabled one keeps a pale tint of it.
QString samplesButtonLook(const QColor& accent)
{
    return QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:6px;"
                          "padding:4px 12px;font-weight:600;}"
                          "QPushButton:disabled{background:%2;color:%1;}")
        .arg(accent.name(), accent.lighter(170).name());
}

// The chosen chip is filled with the accent at alpha 30 of 255. HexArgb is needed to keep that
// alpha (it writes 1e in front of the colour); the plain name() would drop it and paint the chip
// solid.
QPushButton* samplesChip(const QString& text, bool on, const QColor& accent, QWidget* parent)
{
    auto* chip = new QPushButton(text, parent);
    QColor tint = accent;
    tint.setAlpha(30);
    ThemedStyle::set(chip, on ? QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %2;border-radius:14px;"
                                            "padding:5px 14px;font-weight:600;}")
                                 .arg(tint.name(QColor::HexArgb), accent.name())
                           // Without a background of its own the app's filled button look
                           // would show through, and the chip not chosen would read as chosen.
                           : QStringLiteral("QPushButton{background:transparent;color:@onSurface;border:1px solid @outline;"
                                            "border-radius:14px;padding:5px 14px;}"));
    return chip;
}

} // namespace

AdminTtsSamplesScreen::AdminTtsSamplesScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminTtsSamples"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Voice Samples"), this);
    title->setObjectName(QStringLiteral("ttsSamplesTitle"));
    title->setContentsMargins(20, 14, 20, 8);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    views_ = new QStackedWidget(this);
    auto* spinner = new Spinner(36, 4, views_);
    auto* loadingPage = new QWidget(views_);
    auto* loadingColumn = new QVBoxLayout(loadingPage);
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    // The order of adding matters: rebuild() picks the spinner as page 0 and the content as page
    // 1.
    views_->addWidget(loadingPage);
    auto* scroll = new QScrollArea(views_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget(scroll);
    contentColumn_ = new QVBoxLayout(content_);
    contentColumn_->setContentsMargins(20, 8, 20, 20);
    body_ = new QWidget(content_);
    contentColumn_->addWidget(body_);
    contentColumn_->addStretch(1);
    scroll->setWidget(content_);
    views_->addWidget(scroll);
    column->addWidget(views_, 1);

    // This field and the sample text below are created once and live as long as the screen.
    // buildBody() moves them in and out of the page, which keeps their text across rebuilds.
    keyField_ = new QLineEdit(this);
    keyField_->setObjectName(QStringLiteral("ttsSamplesKey"));
    keyField_->setPlaceholderText(QStringLiteral("Paste API key"));
    keyField_->setEchoMode(QLineEdit::Password);
    keyField_->hide();
    // Each edit rebuilds the page so that the save button follows whether the field is empty.
    // textEdited reports only the user's typing, so clear() in the code does not come back here.
    connect(keyField_, &QLineEdit::textEdited, this, [this] { rebuild(); });
    sampleField_ = new QPlainTextEdit(this);
    sampleField_->setObjectName(QStringLiteral("ttsSamplesText"));
    // Room for three lines plus 16 px: with a line spacing of 17 the field is 67 px high.
    sampleField_->setFixedHeight(QFontMetrics(sampleField_->font()).lineSpacing() * 3 + 16);
    sampleField_->hide();
    connect(sampleField_, &QPlainTextEdit::textChanged, this, [this] {
        const bool rtl = TextRenderer::containsRtl(sampleField_->toPlainText());
        QTextOption option = sampleField_->document()->defaultTextOption();
        // Right-to-left text turns the whole field around. The options are touched only when the
        // direction differs, so ordinary typing leaves them alone.
        if (option.textDirection() != (rtl ? Qt::RightToLeft : Qt::LeftToRight)) {
            option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            option.setAlignment(rtl ? Qt::AlignRight : Qt::AlignLeft);
            sampleField_->document()->setDefaultTextOption(option);
            sampleField_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        }
    });
    // Both fields must exist by now, as rebuild() asks them for the focus.
    rebuild();
    AppErrorHooks::runGuarded(init());
}

AdminTtsSamplesScreen::~AdminTtsSamplesScreen()
{
    // rebuild() and snack() return at once when this is set, so a late call during teardown builds
    // or shows nothing.
    closed_ = true;
}

QColor AdminTtsSamplesScreen::accent() const { return QColor(QRgb(0xFF000000u | CloudTtsRules::accentRgb(provider_))); }

QString AdminTtsSamplesScreen::providerName() const { return cloudTtsProviderName(provider_); }

// The text, the voice list and the sample keys all take their language from here. It can depend on
// the model as well as on language_, so using language_ directly could disagree with the marks.
QString AdminTtsSamplesScreen::langFor(const std::optional<TtsModel>& model) const
{
    return CloudTtsRules::previewLangCode(provider_, language_, model ? std::optional<QString>(model->id) : std::nullopt);
}

// A field holding only spaces counts as empty and falls back to the catalogue's sentence.
QString AdminTtsSamplesScreen::currentSampleText() const
{
    const QString typed = sampleField_->toPlainText().trimmed();
    return typed.isEmpty() ? CloudTtsCatalog::sampleSentence(langFor(model_)) : typed;
}

// Names a sample by provider, model, voice and language. The spoken text is not part of it, so
// editing the text leaves the marks as they are.
QString AdminTtsSamplesScreen::sampleKey(const TtsVoice& voice) const
{
    return TtsSampleCatalog::key(providerName(), model_ ? model_->id : QString(), voice.id, langFor(model_));
}

std::vector<TtsVoice> AdminTtsSamplesScreen::shownVoices() const
{
    if (!model_)
        return {};
    return CloudTtsCatalog::sortedVoices(*model_, gender_, langFor(model_));
}

void AdminTtsSamplesScreen::snack(const QString& text, bool error)
{
    if (closed_)
        return;
    if (error)
        Notice::showError(this, text, 3000);
    else
        Notice::show(this, text, 3000);
}

// ---- loading -----------------------------------------------------------------------

QCoro::Task<void> AdminTtsSamplesScreen::init()
{
    // Runs at the start and again after a new key or another provider, because the models and
    // marks depend on both. The screen may be closed during any of the awaits, hence the repeated
    // checks.
    QPointer<AdminTtsSamplesScreen> self(this);
    loading_ = true;
    rebuild();
    auto reading = provider_ == CloudTtsProvider::gemini ? SettingsService::getGeminiApiKey() : SettingsService::getGroqApiKey();
    const std::optional<QString> key = co_await reading;
    if (!self)
        co_return;
    // A stored but empty key counts as no key.
    hasKey_ = key && !key->isEmpty();
    if (provider_ == CloudTtsProvider::gemini) {
        auto fetching = CloudTtsService::fetchGeminiModels();
        std::vector<TtsModel> list = co_await fetching;
        // Tested before the list is stored, since models_ belongs to the screen.
        if (!self)
            co_return;
        models_ = std::move(list);
    } else {
        models_ = CloudTtsCatalog::groqModels();
    }
    // The first model becomes the choice; an empty list leaves none, and the page then shows no
    // voices.
    model_ = models_.empty() ? std::nullopt : std::optional<TtsModel>(models_.front());
    // Has to follow the choice of model, because the sentence's language can depend on it. Text
    // typed earlier is replaced.
    resetSampleText();
    // refreshUploaded() calls rebuild() itself, but loading_ is still set, so the spinner stays
    // until the marks are in and the body appears complete.
    auto refreshing = refreshUploaded();
    co_await refreshing;
    if (!self)
        co_return;
    loading_ = false;
    rebuild();
}

void AdminTtsSamplesScreen::resetSampleText()
{
    sampleField_->setPlainText(CloudTtsCatalog::sampleSentence(langFor(model_)));
}

QCoro::Task<void> AdminTtsSamplesScreen::refreshUploaded()
{
    // Replaces all the marks with what the backend lists. It is the wholesale counterpart of the
    // single insert after an upload and the single removal after a delete.
    QPointer<AdminTtsSamplesScreen> self(this);
    try {
        auto asking = AuthService::instance().getAdminTtsSamples();
        const SampleJson reply = co_await asking;
        if (!self)
            co_return;
        // Cleared only once a reply is here; doing it before the request would lose the marks when
        // the request throws.
        uploaded_.clear();
        // Each level is checked for presence and type before it is read, and entries that are not
        // objects are passed over.
        if (sampleStatusTrue(reply) && reply.contains("samples") && reply["samples"].is_array())
            for (const SampleJson& item : reply["samples"])
                if (item.is_object())
                    uploaded_.insert(TtsSampleCatalog::key(sampleField(item, "provider"), sampleField(item, "model"),
                                                           sampleField(item, "voice"), sampleField(item, "language")));
    } catch (...) {
        // The request did not arrive: the marks stay as they were.
    }
    if (self)
        rebuild();
}

// ---- generating, uploading, deleting -------------------------------------------------

QCoro::Task<std::optional<bool>> AdminTtsSamplesScreen::generateAndUpload(TtsVoice voice)
{
    // Has three outcomes: true when the sample is stored, false when something failed and, apart
    // from the early exits, a message was shown, and no value when the daily limit was hit. The
    // last shows nothing here, because the callers word it differently.
    if (!model_)
        co_return false;
    QPointer<AdminTtsSamplesScreen> self(this);
    // Model, language and key are copied before the first await, so the upload and the mark
    // describe the sample that was really made, even if the selection has changed by then.
    const TtsModel model = *model_;
    const QString lang = langFor(model_);
    const QString key = sampleKey(voice);
    auto making = CloudTtsService::previewVoice(model.id, provider_, currentSampleText(), voice.id);
    const CloudTtsResult made = co_await making;
    if (!self)
        co_return false;
    // Only a file without an error is sent; a result carrying both counts as failed.
    if (made.path && !made.error) {
        try {
            auto sending = AuthService::instance().uploadTtsSample(*made.path, lang, model.id, providerName(), voice.id);
            const SampleJson reply = co_await sending;
            if (!self)
                co_return false;
            if (sampleStatusTrue(reply)) {
                // The mark is set here without asking for the list again, and the row changes to
                // its uploaded look at once.
                uploaded_.insert(key);
                rebuild();
                co_return true;
            }
            const QString message = replyMessage(reply);
            snack(message.isEmpty() ? QStringLiteral("Upload failed.") : message, true);
        } catch (...) {
            if (self)
                snack(QStringLiteral("Upload failed. Check your connection."), true);
        }
        co_return false;
    }
    // Tested before the general error, so reaching the limit does not also show an error message.
    if (made.limitReached)
        co_return std::nullopt;
    snack(made.error.value_or(QStringLiteral("Could not generate the sample.")), true);
    co_return false;
}

QCoro::Task<void> AdminTtsSamplesScreen::uploadOne(TtsVoice voice)
{
    // busy_ covers the whole step, and rebuild() has to follow each change of it, since the
    // buttons take their enabled state when they are built.
    QPointer<AdminTtsSamplesScreen> self(this);
    busy_ = true;
    rebuild();
    auto running = generateAndUpload(voice);
    const std::optional<bool> outcome = co_await running;
    if (!self)
        co_return;
    // No value means the daily limit. Other failures have already been reported by
    // generateAndUpload().
    if (!outcome)
        snack(QStringLiteral("Daily free limit reached — continue tomorrow."), true);
    busy_ = false;
    rebuild();
}

QCoro::Task<void> AdminTtsSamplesScreen::uploadAll()
{
    if (!model_)
        co_return;
    QPointer<AdminTtsSamplesScreen> self(this);
    const std::vector<TtsVoice> voices = shownVoices(); // the list as it stood when the run began
    busy_ = true;
    rebuild();
    int done = 0;
    bool limited = false;
    for (const TtsVoice& voice : voices) {
        // Voices that already have a mark cost no request, so a run cut short by the limit
        // continues with the missing ones when it is started again.
        if (uploaded_.contains(sampleKey(voice)))
            continue;
        // The line must be set before rebuild(), which shows it as a label under the buttons.
        status_ = QStringLiteral("Uploading %1...").arg(voice.label);
        rebuild();
        auto running = generateAndUpload(voice);
        const std::optional<bool> outcome = co_await running;
        if (!self)
            co_return;
        // The limit ends the run, as the voices still to come would meet it too.
        if (!outcome) {
            snack(QStringLiteral("Limit reached after %1. Come back tomorrow to finish.").arg(done), true);
            limited = true;
            break;
        }
        // A plain failure does not stop the run. With five voices, one already marked and one
        // failing, the loop makes four attempts and `done` ends at 3.
        if (*outcome)
            ++done;
    }
    busy_ = false;
    status_.clear();
    rebuild();
    // With nothing uploaded there is no count to report: either nothing was missing, or the
    // messages during the run have told why.
    if (done == 0)
        co_return;
    const QString count = QStringLiteral("Uploaded %1 sample(s).").arg(done);
    if (!limited) {
        snack(count);
        co_return;
    }
    // The count follows the limit message once that has been read.
    QTimer::singleShot(3000, this, [this, count] { snack(count); });
}

QCoro::Task<void> AdminTtsSamplesScreen::remove(TtsVoice voice)
{
    if (!model_)
        co_return;
    // Deletes a sample in two steps. uploaded_ holds only keys, so the backend's list is read
    // first to find the id, and the delete is sent with that id.
    QPointer<AdminTtsSamplesScreen> self(this);
    busy_ = true;
    rebuild();
    // Taken before the first await, so the search below and the mark removed at the end refer to
    // the same sample.
    const std::string provider = providerName().toStdString();
    const std::string model = model_->id.toStdString();
    const std::string lang = langFor(model_).toStdString();
    const QString key = sampleKey(voice);
    try {
        auto listing = AuthService::instance().getAdminTtsSamples();
        const SampleJson reply = co_await listing;
        if (!self)
            co_return;
        // Without a list nothing is known to be gone: the mark stays.
        const bool listed = sampleStatusTrue(reply) && reply.contains("samples") && reply["samples"].is_array();
        if (!listed)
            snack(QStringLiteral("Delete failed."), true);
        std::optional<qint64> id;
        // All four parts must match, since a voice can have samples for several models and
        // languages. The first match is used.
        if (listed)
            for (const SampleJson& item : reply["samples"])
                if (item.is_object() && sampleField(item, "provider").toStdString() == provider
                    && sampleField(item, "model").toStdString() == model
                    && sampleField(item, "voice") == voice.id && sampleField(item, "language").toStdString() == lang) {
                    // sampleField() gives text for either form, so an id sent as 12 or as "12"
                    // becomes 12.
                    id = qint64(sampleField(item, "id").toDouble());
                    break;
                }
        // Three cases: no usable list keeps the mark; a list without the sample drops it with no
        // delete request; a list with the sample leaves the decision to the answer below.
        bool gone = listed; // a sample the backend no longer lists is gone already
        if (id) {
            auto deleting = AuthService::instance().deleteTtsSample(*id);
            const SampleJson answer = co_await deleting;
            if (!self)
                co_return;
            // The mark goes only when the backend said the sample went.
            gone = sampleStatusTrue(answer);
            if (!gone) {
                const QString message = replyMessage(answer);
                snack(message.isEmpty() ? QStringLiteral("Delete failed.") : message, true);
            }
        }
        // Also reached without a delete request, which clears a mark whose sample was removed
        // elsewhere.
        if (gone)
            uploaded_.remove(key);
    } catch (...) {
        if (self)
            snack(QStringLiteral("Delete failed."), true);
    }
    if (!self)
        co_return;
    // Reached after success, refusal and exception alike, so the page does not stay locked after a
    // failed delete.
    busy_ = false;
    rebuild();
}

QCoro::Task<void> AdminTtsSamplesScreen::playSample(TtsVoice voice)
{
    if (!model_)
        co_return;
    // Speaks the text now in the field by making a new sample. The stored one is not fetched, so
    // for a voice marked as uploaded the sound can differ from it.
    QPointer<AdminTtsSamplesScreen> self(this);
    auto making = CloudTtsService::previewVoice(model_->id, provider_, currentSampleText(), voice.id);
    const CloudTtsResult made = co_await making;
    if (!self)
        co_return;
    if (!made.path || made.error) {
        snack(made.error.value_or(QStringLiteral("Could not play the sample.")), true);
        co_return;
    }
    // Played from memory: a sample never waits on a media pipeline on this thread.
    player_ = std::make_unique<WavPlayer>();
    // The player is a member because playback goes on after this coroutine has ended. Assigning a
    // new one destroyed the previous player.
    if (player_->load(*made.path))
        player_->play();
    else
        snack(QStringLiteral("Could not play the sample."), true);
}

// ---- key, provider, model, language --------------------------------------------------

QCoro::Task<void> AdminTtsSamplesScreen::saveKey()
{
    const QString key = keyField_->text().trimmed();
    // Spaces around a pasted key are cut off, and a field left empty stores nothing.
    if (key.isEmpty())
        co_return;
    QPointer<AdminTtsSamplesScreen> self(this);
    // Each provider has its own stored key, so provider_ decides where this one goes.
    auto storing = provider_ == CloudTtsProvider::gemini ? SettingsService::setGeminiApiKey(key) : SettingsService::setGroqApiKey(key);
    co_await storing;
    if (!self)
        co_return;
    // Empties the field and leaves editing mode before init() rebuilds, so the page comes back
    // with the "key added" line and not with the input.
    keyField_->clear();
    editingKey_ = false;
    auto loading = init();
    co_await loading;
}

QCoro::Task<void> AdminTtsSamplesScreen::switchProvider(CloudTtsProvider provider)
{
    // Choosing the current provider again does nothing, which spares a reload and keeps the typed
    // text.
    if (provider == provider_)
        co_return;
    // Set before init(), which reads it to pick the key and the models. The old model is dropped
    // because it belongs to the other provider.
    provider_ = provider;
    model_.reset();
    auto loading = init();
    co_await loading;
}

void AdminTtsSamplesScreen::setModel(const TtsModel& model)
{
    // The order counts: the new sentence is looked up through model_, and rebuild() then shows the
    // voices and marks for it. Text typed by hand is replaced.
    model_ = model;
    resetSampleText();
    rebuild();
}

void AdminTtsSamplesScreen::setLanguage(const QString& code)
{
    // As with the model, the sentence is reset after the change, so the text matches the language
    // the voices will speak.
    language_ = code;
    resetSampleText();
    rebuild();
}

void AdminTtsSamplesScreen::setGender(VoiceGender gender)
{
    // Only filters the rows. The language stays the same, so unlike the two setters above this one
    // keeps the typed text.
    gender_ = gender;
    rebuild();
}

// ---- the view ----------------------------------------------------------------------

void AdminTtsSamplesScreen::rebuild()
{
    if (closed_)
        return;
    // 0 is the spinner page and 1 the content, in the order the constructor added them.
    views_->setCurrentIndex(loading_ ? 0 : 1);
    // Typing in a field rebuilds the page around it; the field keeps the focus, or
    // only the first key typed would reach it.
    QWidget* focused = keyField_->hasFocus() ? static_cast<QWidget*>(keyField_)
                       : sampleField_->hasFocus() ? static_cast<QWidget*>(sampleField_)
                                                  : nullptr;
    // While loading, the body is left as it was, since the key and models it would show are still
    // being read.
    if (!loading_)
        buildBody();
    if (focused && !loading_)
        focused->setFocus();
    // Sent for loading states too, so a listener cannot take it to mean that the body is new.
    emit rebuilt();
}

void AdminTtsSamplesScreen::buildBody()
{
    const QColor colour = accent();
    if (auto* title = findChild<QLabel*>(QStringLiteral("ttsSamplesTitle"), Qt::FindDirectChildrenOnly))
        ThemedStyle::set(title, QStringLiteral("color: %1;").arg(colour.name()));
    // Both fields return to the screen before the old body goes. As its children they would be
    // deleted along with it, and the pointers would dangle.
    keyField_->setParent(this);
    keyField_->hide();
    sampleField_->setParent(this);
    sampleField_->hide();
    QWidget* old = body_;
    body_ = new QWidget(content_);
    // Swapping in place keeps the body above the stretch at the end of the column.
    contentColumn_->replaceWidget(old, body_);
    // Out of the page at once, so nothing finds the old controls before they go.
    old->hide();
    old->setParent(nullptr);
    // Deferred, because a rebuild is often started by a click or a choice in one of the old
    // controls, which is still sending its signal.
    old->deleteLater();
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    if (busy_) {
        auto* bar = new QProgressBar(body_);
        bar->setObjectName(QStringLiteral("ttsSamplesBusy"));
        // A range of 0 to 0 makes Qt show a moving bar without a percentage.
        bar->setRange(0, 0);
        bar->setFixedHeight(4);
        bar->setTextVisible(false);
        ThemedStyle::set(bar, QStringLiteral("QProgressBar::chunk{background:%1;}").arg(colour.name()));
        column->addWidget(bar);
    }

    auto* providers = new QHBoxLayout();
    for (CloudTtsProvider p : {CloudTtsProvider::gemini, CloudTtsProvider::groq}) {
        auto* chip = samplesChip(CloudTtsRules::providerTitle(p), p == provider_, colour, body_);
        chip->setObjectName(QStringLiteral("ttsSamplesProvider_") + cloudTtsProviderName(p));
        // Locked during a run because an upload reads provider_ again after its await; a switch in
        // between would file the sample under the wrong provider.
        chip->setEnabled(!busy_);
        connect(chip, &QPushButton::clicked, this, [this, p] { AppErrorHooks::runGuarded(switchProvider(p)); });
        providers->addWidget(chip, 1);
    }
    column->addLayout(providers);

    const QString name = CloudTtsRules::providerTitle(provider_);
    // With a key stored and no edit under way, one line and a change button are enough. Otherwise
    // the input takes their place and the page ends after it.
    if (hasKey_ && !editingKey_) {
        auto* row = new QHBoxLayout();
        auto* line = new QLabel(QStringLiteral("✔  %1 API key added").arg(name), body_);
        line->setObjectName(QStringLiteral("ttsSamplesKeyAdded"));
        auto* change = new QPushButton(QStringLiteral("Change key"), body_);
        change->setObjectName(QStringLiteral("ttsSamplesChangeKey"));
        ThemedStyle::set(change, samplesButtonLook(accent()));
        connect(change, &QPushButton::clicked, this, [this] {
            editingKey_ = true;
            rebuild();
        });
        row->addWidget(line, 1);
        row->addWidget(change);
        column->addLayout(row);
    } else {
        column->addWidget(new QLabel(QStringLiteral("Enter the %1 API key to generate samples").arg(name), body_));
        keyField_->setParent(body_);
        keyField_->show();
        column->addWidget(keyField_);
        auto* row = new QHBoxLayout();
        auto* save = new QPushButton(QStringLiteral("Save key"), body_);
        save->setObjectName(QStringLiteral("ttsSamplesSaveKey"));
        ThemedStyle::set(save, samplesButtonLook(accent()));
        // Worked out anew on each rebuild, which the field's textEdited signal triggers.
        save->setEnabled(!keyField_->text().trimmed().isEmpty());
        connect(save, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(saveKey()); });
        row->addWidget(save);
        // Cancelling makes sense only when there is a stored key to go back to.
        if (hasKey_) {
            auto* cancel = new QPushButton(QStringLiteral("Cancel"), body_);
            cancel->setObjectName(QStringLiteral("ttsSamplesCancelKey"));
            connect(cancel, &QPushButton::clicked, this, [this] {
                editingKey_ = false;
                keyField_->clear();
                rebuild();
            });
            row->addWidget(cancel);
        }
        row->addStretch(1);
        column->addLayout(row);
        // Without a key, or while one is being entered, no models, text or voices are offered.
        return;
    }

    auto* models = new QComboBox(body_);
    models->setObjectName(QStringLiteral("ttsSamplesModel"));
    for (const TtsModel& m : models_)
        models->addItem(m.displayName, m.id);
    // Finds the entry by the model's id, which was stored as the item's data, and not by the name
    // shown.
    if (model_)
        models->setCurrentIndex(models->findData(model_->id));
    models->setEnabled(!busy_);
    // activated reports only a choice by the user. Setting the index above therefore does not call
    // setModel(), which would rebuild the page from inside its own building.
    connect(models, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < int(models_.size()))
            setModel(models_[size_t(i)]);
    });
    column->addWidget(models);
    // The language picker is offered for this provider only; langFor() settles the language for
    // the other.
    if (provider_ == CloudTtsProvider::gemini) {
        auto* langs = new QComboBox(body_);
        langs->setObjectName(QStringLiteral("ttsSamplesLanguage"));
        for (const auto& [code, lang] : CloudTtsCatalog::languageNames())
            langs->addItem(QStringLiteral("Language: ") + lang, code);
        // findData() gives -1 for a code that is not in the list, and max() turns that into the
        // first entry.
        langs->setCurrentIndex(std::max(0, langs->findData(language_)));
        langs->setEnabled(!busy_);
        connect(langs, &QComboBox::activated, this, [this, langs](int i) { setLanguage(langs->itemData(i).toString()); });
        column->addWidget(langs);
    }

    auto* card = new QFrame(body_);
    card->setObjectName(QStringLiteral("ttsSamplesTextCard"));
    ThemedStyle::set(card, QStringLiteral("QFrame#ttsSamplesTextCard{border:1px solid palette(mid);border-radius:8px;}"));
    auto* cardColumn = new QVBoxLayout(card);
    auto* head = new QHBoxLayout();
    head->addWidget(new QLabel(QStringLiteral("Sample text — every voice will speak this:"), card), 1);
    auto* reset = new QPushButton(QStringLiteral("Reset"), card);
    reset->setObjectName(QStringLiteral("ttsSamplesReset"));
    reset->setFlat(true);
    reset->setProperty("variant", "text");
    ThemedStyle::set(reset, QStringLiteral("QPushButton{color:%1;border:none;}").arg(colour.name()));
    connect(reset, &QPushButton::clicked, this, [this] { resetSampleText(); });
    head->addWidget(reset);
    cardColumn->addLayout(head);
    // Moves the lasting text field into the new card with its text intact. It must be shown
    // explicitly, because a widget is hidden when its parent changes.
    sampleField_->setParent(card);
    sampleField_->show();
    cardColumn->addWidget(sampleField_);
    column->addWidget(card);

    // The doubled ampersand shows as a single one; a lone one would mark a shortcut key.
    auto* all = new QPushButton(QStringLiteral("Generate && upload all missing"), body_);
    all->setObjectName(QStringLiteral("ttsSamplesUploadAll"));
    all->setEnabled(!busy_);
    all->setMinimumHeight(40);
    ThemedStyle::set(all, QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;font-weight:600;}"
                                      "QPushButton:disabled{background:%2;color:%1;}")
                           .arg(colour.name(), colour.lighter(170).name()));
    connect(all, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(uploadAll()); });
    column->addWidget(all);
    auto* note = new QLabel(QStringLiteral("Uses your API key. Stops automatically when the daily free limit is hit."), body_);
    ThemedStyle::set(note, QStringLiteral("color:palette(placeholder-text);font-size:11px;"));
    column->addWidget(note);
    if (!status_.isEmpty()) {
        auto* status = new QLabel(status_, body_);
        status->setObjectName(QStringLiteral("ttsSamplesStatus"));
        column->addWidget(status);
    }
    // Without a model there are no voices to list, so the filter is left out too.
    if (!model_)
        return;

    auto* chips = new QHBoxLayout();
    const std::pair<VoiceGender, QString> genders[] = {
        {VoiceGender::all, QStringLiteral("All")}, {VoiceGender::female, QStringLiteral("Female")}, {VoiceGender::male, QStringLiteral("Male")}};
    for (const auto& [gender, text] : genders) {
        auto* chip = samplesChip(text, gender == gender_, colour, body_);
        chip->setObjectName(QStringLiteral("ttsSamplesGender_") + text);
        // Not locked by busy_: the filter changes only which rows show, and uploadAll() works
        // through its own copy of the list. The init-capture copies the value, so the handler does
        // not depend on the loop.
        connect(chip, &QPushButton::clicked, this, [this, g = gender] { setGender(g); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    for (const TtsVoice& voice : shownVoices())
        column->addWidget(voiceRow(voice, body_));
}

// Builds one voice's row. Whether its sample is uploaded decides the tint, the mark and what the
// second button does, so a changed mark needs a new row.
QWidget* AdminTtsSamplesScreen::voiceRow(const TtsVoice& voice, QWidget* parent)
{
    const QColor colour = accent();
    const bool uploaded = uploaded_.contains(sampleKey(voice));
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("ttsSamplesRow_") + voice.id);
    row->setProperty("uploaded", uploaded);
    QColor tint = colour;
    tint.setAlpha(20);
    // The style is tied to the row's object name, so the labels inside do not take on the
    // background and radius.
    ThemedStyle::set(row, QStringLiteral("QFrame#%1{border-radius:8px;background:%2;}")
                           .arg(row->objectName(), uploaded ? tint.name(QColor::HexArgb) : QStringLiteral("transparent")));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    auto* mark = new QLabel(uploaded ? QStringLiteral("☁✔") : QStringLiteral("☁̸"), row);
    ThemedStyle::set(mark, uploaded ? QStringLiteral("color:%1;font-weight:700;").arg(colour.name()) : QStringLiteral("color:gray;"));
    line->addWidget(mark);
    line->addWidget(new QLabel(voice.label, row));
    // A voice without a gender gets no sign; any value other than "female" gets the male one.
    if (!voice.gender.isEmpty()) {
        const bool female = voice.gender == QStringLiteral("female");
        auto* sign = new QLabel(female ? QStringLiteral("♀") : QStringLiteral("♂"), row);
        ThemedStyle::set(sign, QStringLiteral("color:%1;font-weight:700;").arg(female ? QStringLiteral("#E91E63") : QStringLiteral("#1E88E5")));
        line->addWidget(sign);
    }
    line->addStretch(1);
    const QString buttonLook = samplesButtonLook(colour);
    auto* play = new QPushButton(QStringLiteral("Play"), row);
    ThemedStyle::set(play, buttonLook);
    play->setObjectName(QStringLiteral("ttsSamplesPlay"));
    play->setEnabled(!busy_);
    // The voice is captured by value, as the list it comes from exists only while the page is
    // being built.
    connect(play, &QPushButton::clicked, this, [this, voice] { AppErrorHooks::runGuarded(playSample(voice)); });
    line->addWidget(play);
    auto* act = new QPushButton(uploaded ? QStringLiteral("Delete") : QStringLiteral("Generate && upload"), row);
    act->setObjectName(uploaded ? QStringLiteral("ttsSamplesDelete") : QStringLiteral("ttsSamplesUpload"));
    act->setEnabled(!busy_);
    ThemedStyle::set(act, buttonLook);
    // The action is fixed with the state the row was built in, so a click does what the button's
    // label says.
    connect(act, &QPushButton::clicked, this, [this, voice, uploaded] {
        AppErrorHooks::runGuarded(uploaded ? remove(voice) : uploadOne(voice));
    });
    line->addWidget(act);
    return row;
}
