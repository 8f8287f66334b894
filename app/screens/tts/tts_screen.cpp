/*
 * A page that reads a typed text aloud with a voice of this computer or turns it into a sound
 * file. The constructor builds the controls, and initialise() then fills them from TtsService and
 * the saved settings. Choosing a language loads its voices; voice, speed and pitch go both to the
 * service and to the settings. The flags loading_, available_, generating_ and previewing_ hold
 * the state, and refresh() derives the buttons from them, so it has to run after they change.
 * close() ends the page, with the file's path after a successful generate() or with no value from
 * leave().
 */
#include "app/screens/tts/tts_screen.h"

#include "app/screens/editor_screen/locale_name.h"
#include "app/services/app_error_hooks.h"
#include "app/services/settings_service.h"
#include "app/widgets/navigator.h"
#include "app/widgets/page_for_result.h"
#include "app/widgets/notice.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor kSystemTtsAccent(0x2E, 0x7D, 0x32);
// A preview speaks the start of the text: enough to hear the voice, quick to make.
constexpr int kSystemTtsPreviewChars = 240;
const char* const kSystemTtsPreviewSentence = "This is how this voice reads your news.";

// A form for comparing codes, not for passing on: "en_US" and "en-us" both become "en-us".
QString systemTtsCode(QString code) { return code.toLower().replace(u'_', u'-'); }

// The language to start with: the one chosen before, else the desktop's, else English.
QString systemTtsStartLanguage(const QStringList& languages, const std::optional<QString>& stored)
{
    const auto find = [&](const QString& code) -> std::optional<QString> {
        // Gives back the list's own spelling, since that is what the combo box holds as data and
        // what the service listed.
        for (const QString& l : languages)
            if (systemTtsCode(l) == systemTtsCode(code))
                return l;
        return std::nullopt;
    };
    // A stored language that is no longer in the list is passed over, and the search goes on with
    // the desktop's.
    if (stored)
        if (auto hit = find(*stored))
            return *hit;
    const QString system = QLocale::system().name();
    // Whole codes are compared, so a bare "en" does not match "en-gb". With a desktop of de_AT and
    // the list "en-us", "de", the first try "de_AT" finds nothing and the second, "de", hits. If
    // none of the four is there, the first language of the list is taken.
    for (const QString& wanted : {system, system.section(u'_', 0, 0), QStringLiteral("en-us"), QStringLiteral("en")})
        if (auto hit = find(wanted))
            return *hit;
    return languages.isEmpty() ? QString() : languages.front();
}

QLabel* systemTtsFieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

} // namespace

TtsScreen::TtsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ttsScreen"));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    // buildFrame() comes first because refresh() and initialise() use the controls it creates. The
    // refresh() between them shows the waiting text and disables the controls until the voices are
    // known.
    buildFrame();
    refresh();
    AppErrorHooks::runGuarded(initialise());
}

TtsScreen::~TtsScreen()
{
    // The page can be destroyed without close() having run, so speech and the completion callback,
    // which belong to the service and not to the page, are ended here too.
    closed_ = true;
    TtsService::setOnComplete({});
    AppErrorHooks::runGuarded(TtsService::stop());
}

QCoro::Task<std::optional<QString>> TtsScreen::open(QWidget* context)
{
    auto* page = new TtsScreen();
    co_return co_await openPageForResult(page, context);
}

QCoro::Task<void> TtsScreen::opened()
{
    // Returns at once when the page is already filled. initialise() clears loading_ before it
    // emits openingDone, so the flag and the signal agree.
    if (loading_)
        co_await qCoro(this, &TtsScreen::openingDone);
}

void TtsScreen::buildFrame()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ttsTitleBar"));
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, kSystemTtsAccent);
    barPalette.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(barPalette);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 16, 0);
    auto* back = new QPushButton(QStringLiteral("←"), bar);
    back->setObjectName(QStringLiteral("ttsBack"));
    back->setFlat(true);
    back->setStyleSheet(QStringLiteral("QPushButton{color:white;font-size:20px;border:none;padding:4px 10px;}"));
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    auto* title = new QLabel(QStringLiteral("System voices"), bar);
    title->setObjectName(QStringLiteral("ttsTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    // White on the bar's green in both appearances (the page's own ink is for its ground).
    title->setStyleSheet(QStringLiteral("color:white;"));
    barRow->addWidget(back);
    barRow->addWidget(title, 1);
    column->addWidget(bar);

    // The form stays at most 600 wide, centred.
    auto* middle = new QHBoxLayout();
    form_ = new QWidget(this);
    form_->setMaximumWidth(600);
    // With a weight of 100 against 1 and 1 the form gets nearly the full width of a narrow window.
    // In one 1000 wide it stops at 600 and 200 remain on each side.
    middle->addStretch(1);
    middle->addWidget(form_, 100);
    middle->addStretch(1);
    column->addLayout(middle, 1);

    auto* form = new QVBoxLayout(form_);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(8);
    form->addWidget(systemTtsFieldLabel(QStringLiteral("Language"), form_));
    languageBox_ = new QComboBox(form_);
    languageBox_->setObjectName(QStringLiteral("ttsLanguage"));
    languageBox_->setMaxVisibleItems(16);
    // Filling the box by code also changes its index: the first addItem() moves it from -1 to 0.
    // Without the filling_ test that would count as a choice and overwrite the stored language.
    connect(languageBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_ && index >= 0)
            AppErrorHooks::runGuarded(chooseLanguage(languageBox_->itemData(index).toString()));
    });
    form->addWidget(languageBox_);
    form->addWidget(systemTtsFieldLabel(QStringLiteral("Voice"), form_));
    voiceBox_ = new QComboBox(form_);
    voiceBox_->setObjectName(QStringLiteral("ttsVoice"));
    // The same guard: clearing and refilling the voices for a new language must not store a voice
    // that the user did not pick.
    connect(voiceBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_ && index >= 0)
            AppErrorHooks::runGuarded(chooseVoice(index));
    });
    form->addWidget(voiceBox_);

    const auto slider = [this, form](const QString& text, const QString& name, int low, int high) {
        auto* row = new QHBoxLayout();
        auto* label = systemTtsFieldLabel(text, form_);
        label->setMinimumWidth(60);
        auto* s = new QSlider(Qt::Horizontal, form_);
        s->setObjectName(name);
        s->setRange(low, high);
        row->addWidget(label);
        row->addWidget(s, 1);
        form->addLayout(row);
        return s;
    };
    // QSlider works in whole numbers, so both hold hundredths: 0 to 100 stands for a speed of 0.00
    // to 1.00, and 50 to 200 for a pitch of 0.50 to 2.00.
    rateSlider_ = slider(QStringLiteral("Speed"), QStringLiteral("ttsRate"), 0, 100);
    pitchSlider_ = slider(QStringLiteral("Pitch"), QStringLiteral("ttsPitch"), 50, 200);
    // Stored on release, so a drag writes the setting once and not at each step, and the
    // setValue() calls in initialise() store nothing.
    connect(rateSlider_, &QSlider::sliderReleased, this,
            [this] { AppErrorHooks::runGuarded(storeRate(rateSlider_->value() / 100.0)); });
    connect(pitchSlider_, &QSlider::sliderReleased, this,
            [this] { AppErrorHooks::runGuarded(storePitch(pitchSlider_->value() / 100.0)); });

    form->addWidget(systemTtsFieldLabel(QStringLiteral("Text"), form_));
    textBox_ = new QPlainTextEdit(form_);
    textBox_->setObjectName(QStringLiteral("ttsText"));
    textBox_->setPlaceholderText(QStringLiteral("Type or paste the news to be read..."));
    textBox_->setMinimumHeight(160);
    // Generate depends on there being text, so its state is worked out again on each edit.
    connect(textBox_, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    form->addWidget(textBox_, 1);

    status_ = new QLabel(form_);
    status_->setObjectName(QStringLiteral("ttsStatus"));
    status_->setWordWrap(true);
    form->addWidget(status_);
    auto* buttons = new QHBoxLayout();
    previewButton_ = new QPushButton(form_);
    previewButton_->setObjectName(QStringLiteral("ttsPreview"));
    connect(previewButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(togglePreview()); });
    generateButton_ = new QPushButton(QStringLiteral("Generate"), form_);
    generateButton_->setObjectName(QStringLiteral("ttsGenerate"));
    generateButton_->setDefault(true);
    connect(generateButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(generate()); });
    buttons->addWidget(previewButton_);
    buttons->addStretch(1);
    buttons->addWidget(generateButton_);
    form->addLayout(buttons);

    empty_ = new QLabel(QStringLiteral("No voices are installed on this computer."), form_);
    empty_->setObjectName(QStringLiteral("ttsEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    form->addWidget(empty_);
}

void TtsScreen::refresh()
{
    const bool ready = !loading_ && available_;
    const bool hasText = !textBox_->toPlainText().trimmed().isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(languageBox_), static_cast<QWidget*>(voiceBox_), static_cast<QWidget*>(rateSlider_),
                       static_cast<QWidget*>(pitchSlider_)})
        w->setEnabled(ready && !generating_);
    previewButton_->setText(previewing_ ? QStringLiteral("■  Stop") : QStringLiteral("▶  Preview"));
    // Preview needs no text, as it has a sample sentence to fall back on. It also stays enabled
    // while previewing_, because the same button is then the Stop.
    previewButton_->setEnabled(ready && !generating_ && voiceBox_->count() > 0);
    generateButton_->setEnabled(ready && !generating_ && hasText && voiceBox_->count() > 0);
    empty_->setVisible(!loading_ && !available_);
    // Beyond loading the status line is left alone, so a failure message or the progress of a
    // generation survives a refresh().
    if (loading_)
        status_->setText(QStringLiteral("Looking for the voices of this computer..."));
}

QCoro::Task<void> TtsScreen::initialise()
{
    QPointer<TtsScreen> self(this);
    auto checking = TtsService::isAvailable();
    const bool available = co_await checking;
    // The page may be gone or already closed after a wait: the QPointer tells the first, closed_
    // the second, where the object still exists but its result has been given.
    if (!self || closed_)
        co_return;
    QStringList languages;
    if (available) {
        auto listing = TtsService::getLanguages();
        languages = co_await listing;
        if (!self || closed_)
            co_return;
    }
    // A service that is available but lists no language counts as unavailable, which brings up the
    // "No voices" label.
    available_ = available && !languages.isEmpty();
    // Named in words and in that order; the code is the entry's value.
    std::stable_sort(languages.begin(), languages.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(voiceLanguageLabel(a), voiceLanguageLabel(b)) < 0;
    });
    languages_ = languages;
    // Keeps the box's change handler quiet while the entries go in; the real choice follows
    // further down, once the stored language has been read.
    filling_ = true;
    for (const QString& code : languages_)
        languageBox_->addItem(voiceLanguageLabel(code), code);
    filling_ = false;

    // Speech that ends by itself turns the button back from Stop to Preview. The service keeps
    // this callback, so it holds a QPointer and not a bare pointer to the page.
    TtsService::setOnComplete([self] {
        if (self && !self->closed_) {
            self->previewing_ = false;
            self->refresh();
        }
    });
    auto readingRate = SettingsService::getTtsSpeed();
    const double rate = co_await readingRate;
    auto readingPitch = SettingsService::getTtsPitch();
    const double pitch = co_await readingPitch;
    auto readingLanguage = SettingsService::getTtsLanguage();
    const std::optional<QString> stored = co_await readingLanguage;
    if (!self || closed_)
        co_return;
    // Rounded, not cut: 0.29 * 100 is a little under 29 in floating point, and a plain int() would
    // put the slider at 28. The service below gets the unrounded value.
    rateSlider_->setValue(int(std::lround(rate * 100)));
    pitchSlider_->setValue(int(std::lround(pitch * 100)));
    auto settingRate = TtsService::setSpeechRate(rate);
    co_await settingRate;
    auto settingPitch = TtsService::setPitch(pitch);
    co_await settingPitch;
    if (available_) {
        auto choosing = chooseLanguage(systemTtsStartLanguage(languages_, stored));
        co_await choosing;
        if (!self || closed_)
            co_return;
    }
    // Cleared only now, after the language and its voices are in place, so that the controls come
    // alive with a full voice list. The signal goes last, when a waiter in opened() can rely on
    // the finished state.
    loading_ = false;
    status_->clear();
    refresh();
    emit openingDone();
}

QCoro::Task<void> TtsScreen::chooseLanguage(QString code)
{
    QPointer<TtsScreen> self(this);
    // Set before the first wait, because the test after the waits compares it with this call's own
    // code.
    language_ = code;
    filling_ = true;
    languageBox_->setCurrentIndex(languageBox_->findData(code));
    // voices_ still holds the previous language's voices until the answer comes, but an emptied
    // box has index -1, which togglePreview() and generate() refuse.
    voiceBox_->clear();
    filling_ = false;
    auto setting = TtsService::setLanguage(code);
    co_await setting;
    auto storing = SettingsService::setTtsLanguage(code);
    co_await storing;
    auto listing = TtsService::getVoicesForLanguage(code);
    std::vector<TtsSystemVoice> voices = co_await listing;
    auto readingVoice = SettingsService::getTtsVoice(code);
    const std::optional<QString> storedVoice = co_await readingVoice;
    // Another language may have been chosen during the waits. If "de" is followed by "fr" before
    // its voices arrive, the call for "de" finds "fr" in language_ and leaves the box to the later
    // call.
    if (!self || closed_ || language_ != code)
        co_return;
    voices_ = std::move(voices);
    // The first voice is the choice when none is stored or the stored one is no longer installed.
    // With voices A, B, C and "C" stored, chosen becomes 2. Entries are added in the order of
    // voices_, so an index in the box is also an index in voices_.
    int chosen = 0;
    filling_ = true;
    for (size_t i = 0; i < voices_.size(); ++i) {
        voiceBox_->addItem(voices_[i].name);
        if (storedVoice && voices_[i].name == *storedVoice)
            chosen = int(i);
    }
    voiceBox_->setCurrentIndex(voices_.empty() ? -1 : chosen);
    filling_ = false;
    refresh();
    if (!voices_.empty()) {
        // The service is told, but the setting is not written: a voice taken by default does not
        // become a stored choice.
        auto choosing = TtsService::setVoice(voices_[size_t(chosen)]);
        co_await choosing;
    }
}

QCoro::Task<void> TtsScreen::chooseVoice(int index)
{
    if (index < 0 || size_t(index) >= voices_.size())
        co_return;
    // A copy, because chooseLanguage() can replace voices_ during the wait and a reference would
    // then dangle.
    const TtsSystemVoice voice = voices_[size_t(index)];
    auto setting = TtsService::setVoice(voice);
    co_await setting;
    auto storing = SettingsService::setTtsVoice(language_, voice.name);
    co_await storing;
}

// Works on its argument alone and touches no member, so the page may go away during the waits.
// storePitch() is built the same way.
QCoro::Task<void> TtsScreen::storeRate(double rate)
{
    auto setting = TtsService::setSpeechRate(rate);
    co_await setting;
    auto storing = SettingsService::setTtsSpeed(rate);
    co_await storing;
}

QCoro::Task<void> TtsScreen::storePitch(double pitch)
{
    auto setting = TtsService::setPitch(pitch);
    co_await setting;
    auto storing = SettingsService::setTtsPitch(pitch);
    co_await storing;
}

QCoro::Task<void> TtsScreen::togglePreview()
{
    QPointer<TtsScreen> self(this);
    // Stopping comes before the decision, so whatever was being spoken is silent whether this
    // press ends a preview or starts one.
    auto stopping = TtsService::stop();
    co_await stopping;
    if (!self || closed_)
        co_return;
    if (previewing_) {
        previewing_ = false;
        refresh();
        co_return;
    }
    const int index = voiceBox_->currentIndex();
    if (index < 0 || size_t(index) >= voices_.size())
        co_return;
    // Set before the speaking starts, so the button already offers Stop; the completion callback
    // from initialise() sets it back.
    previewing_ = true;
    refresh();
    const TtsSystemVoice voice = voices_[size_t(index)];
    auto setting = TtsService::setVoice(voice);
    co_await setting;
    const QString text = textBox_->toPlainText().trimmed();
    // A text of 1000 characters is cut to its first 240; a blank box gets the sample sentence.
    auto speaking = TtsService::speak(text.isEmpty() ? QString::fromUtf8(kSystemTtsPreviewSentence) : text.left(kSystemTtsPreviewChars));
    co_await speaking;
}

QCoro::Task<void> TtsScreen::generate()
{
    QPointer<TtsScreen> self(this);
    // Taken once at the start: the text box stays editable during the generation, and later edits
    // do not change what is spoken.
    const QString text = textBox_->toPlainText().trimmed();
    const int index = voiceBox_->currentIndex();
    if (generating_ || text.isEmpty() || index < 0 || size_t(index) >= voices_.size())
        co_return;
    auto stopping = TtsService::stop();
    co_await stopping;
    if (!self || closed_)
        co_return;
    previewing_ = false;
    generating_ = true;
    status_->setText(QStringLiteral("Generating voice..."));
    refresh();
    const TtsSystemVoice voice = voices_[size_t(index)];
    auto setting = TtsService::setVoice(voice);
    co_await setting;
    // Called from within the service while the page may already be gone, hence the QPointer. Part
    // 2 of 3 reads "Generating voice... part 2 of 3"; a text made in one piece shows no numbers.
    TtsService::ChunkFn onChunk = [self](int done, int count, bool joining) {
        if (!self)
            return;
        self->status_->setText(joining ? QStringLiteral("Joining parts...")
                                       : count > 1 ? QStringLiteral("Generating voice... part %1 of %2").arg(done).arg(count)
                                                   : QStringLiteral("Generating voice..."));
    };
    auto making = TtsService::synthesizeToFile(text, onChunk);
    const std::optional<QString> path = co_await making;
    if (!self)
        co_return;
    // The object can outlive its closing, so this is a separate case from a null self. Its result
    // has already been given, and a second close() would do nothing with the path.
    if (closed_) {
        if (path)
            QFile::remove(*path); // the page was left: nobody takes the file
        co_return;
    }
    generating_ = false;
    if (path) {
        close(path);
        co_return;
    }
    // Gives the controls back before the diagnosis, which is another wait; the flag was cleared
    // above.
    refresh();
    auto failing = showFailure();
    co_await failing;
}

QCoro::Task<void> TtsScreen::showFailure()
{
    QPointer<TtsScreen> self(this);
    auto asking = TtsService::diagnose();
    const std::optional<TtsProblem> problem = co_await asking;
    if (!self || closed_)
        co_return;
    // The general sentence stands when diagnose() names no problem: an empty optional equals none
    // of the values compared below. A detail from the service is added in brackets, whichever
    // sentence was chosen.
    QString text = QStringLiteral("The voice-over could not be made.");
    if (problem == TtsProblem::noEngine)
        text = QStringLiteral("The speech engine of this computer did not start.");
    else if (problem == TtsProblem::noVoices)
        text = QStringLiteral("No voices are installed on this computer.");
    else if (problem == TtsProblem::languageMissing)
        text = QStringLiteral("This computer has no voice for the chosen language.");
    if (const std::optional<QString> detail = TtsService::lastError())
        text += QStringLiteral(" (%1)").arg(*detail);
    status_->setText(text);
    Notice::showError(this, text);
}

void TtsScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TtsScreen::leave() { close(std::nullopt); }

void TtsScreen::close(std::optional<QString> result)
{
    // The first closing wins: a press on Back followed by a generation that finishes does not pop
    // the page twice.
    if (closed_)
        return;
    // Set before the speech is stopped and the page popped, so a coroutine that resumes from here
    // on finds the page closed.
    closed_ = true;
    result_ = std::move(result);
    TtsService::setOnComplete({});
    AppErrorHooks::runGuarded(TtsService::stop());
    // Without a navigator nothing is popped, but finished() is still emitted. An invalid QVariant
    // stands for no result, so a path can be told from leaving the page.
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->popWithResult(this, result_ ? QVariant(*result_) : QVariant());
    emit finished();
}
