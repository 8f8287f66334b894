// The cloud voice page's ready stage: the text, model, sample language, voice list and
// style, voice previews (the backend's ready-made sample first, then one made with the
// user's key) and the page's one player.
#include "app/screens/cloud_tts/cloud_tts_rules.h"
#include "app/screens/cloud_tts/cloud_tts_screen.h"

#include "app/services/app_error_hooks.h"
#include "app/services/settings_service.h"
#include "app/services/text_renderer.h"
#include "app/services/tts_sample_catalog.h"
#include "app/services/wav_player.h"
#include "app/widgets/star_rating.h"
#include "app/widgets/themed_style.h"

#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextOption>
#include <QVBoxLayout>

namespace {

QLabel* readyLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color:palette(placeholder-text);font-size:12px;font-weight:600;"));
    return label;
}

QLabel* readyHint(const QString& text, QWidget* parent)
{
    auto* hint = new QLabel(text, parent);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color:palette(placeholder-text);font-size:11px;"));
    return hint;
}

// Lines of text a plain editor shows at most: its height follows the lines typed.
void fitLines(QPlainTextEdit* box, int minLines, int maxLines)
{
    // A plain text document reports its height in lines, not pixels, so the clamp works on a line
    // count. The extra 16 pixels leave room for frame and margins. With a line spacing of 15 and
    // limits 3 to 6, four lines give 4 * 15 + 16 = 76 pixels, and an empty box still gets 61.
    const int line = QFontMetrics(box->font()).lineSpacing();
    const int lines = std::clamp(int(box->document()->size().height()), minLines, maxLines);
    box->setFixedHeight(lines * line + 16);
}

// The voice row's selection mark: a filled circle with a white check in `colour`, or an
// empty ring when the voice is not the chosen one.
QPixmap readySelectionMark(bool selected, const QColor& colour, qreal ratio)
{
    const int size = 18;
    // The pixmap holds real device pixels while the painting below uses 18 by 18 logical ones. At
    // a ratio of 2 it is 36 by 36, so the mark stays sharp.
    QPixmap mark(QSize(size, size) * ratio);
    mark.setDevicePixelRatio(ratio);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the stroke inside the pixmap: the circle runs from 1.5 to 16.5, and half of
    // the 1.6 pen reaches out to 0.7 and 17.3, within the 18 available.
    const QRectF ring(1.5, 1.5, size - 3, size - 3);
    if (!selected) {
        p.setPen(QPen(colour, 1.6));
        p.drawEllipse(ring);
        return mark;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(ring);
    QPen tick(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    const QPointF points[] = {{5.2, 9.4}, {7.9, 12.0}, {12.9, 6.6}};
    p.drawPolyline(points, 3);
    return mark;
}

} // namespace

// Builds the parts that live as long as the page: key row, banner, text box and style box. Keeping
// the two editors out of the rebuilt part preserves their text, cursor and undo history.
// refreshReady() relies on the members set here, so this must run before it.
QWidget* CloudTtsScreen::buildReady()
{
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("cttsReady"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    readyColumn_ = new QVBoxLayout(page);
    readyColumn_->setContentsMargins(20, 16, 20, 20);
    readyColumn_->setSpacing(8);

    auto* keyRow = new QHBoxLayout();
    auto* check = new QLabel(QStringLiteral("✔"), page);
    check->setStyleSheet(QStringLiteral("color:%1;").arg(accentIconInk().name()));
    auto* added = new QLabel(QStringLiteral("API key added"), page);
    auto* change = new QPushButton(QStringLiteral("Change"), page);
    change->setObjectName(QStringLiteral("cttsChangeKey"));
    change->setFlat(true);
    change->setProperty("variant", "text");
    change->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;font-size:12px;}").arg(accentInk().name()));
    connect(change, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(changeKey()); });
    keyRow->addWidget(check);
    keyRow->addWidget(added, 1);
    keyRow->addWidget(change);
    readyColumn_->addLayout(keyRow);
    bannerView_ = buildQuotaBanner(page);
    // Starts hidden; refreshReady() shows or hides it from quotaBanner_.
    bannerView_->hide();
    readyColumn_->addWidget(bannerView_);

    textBox_ = new QPlainTextEdit(page);
    textBox_->setObjectName(QStringLiteral("cttsTextBox"));
    textBox_->setPlaceholderText(QStringLiteral("Enter text to speak..."));
    fitLines(textBox_, 3, 6);
    // Each edit fits the height and also asks for a rebuild, because the writing direction and the
    // Generate button's enabled state depend on the text. The style box below only refits its
    // height, as nothing else shown depends on its content.
    connect(textBox_, &QPlainTextEdit::textChanged, this, [this] {
        fitLines(textBox_, 3, 6);
        rebuild();
    });
    readyColumn_->addWidget(textBox_);

    styleBox_ = new QPlainTextEdit(page);
    styleBox_->setObjectName(QStringLiteral("cttsStyleBox"));
    styleBox_->setPlaceholderText(QStringLiteral("e.g. Speak slowly and calmly"));
    connect(styleBox_, &QPlainTextEdit::textChanged, this, [this] { fitLines(styleBox_, 1, 2); });
    fitLines(styleBox_, 1, 2);

    // What changes with the state (menus, voice list, style, button, limits) is built
    // again on each refresh, below the text box.
    readyDynamic_ = new QWidget(page);
    readyColumn_->addWidget(readyDynamic_);
    readyColumn_->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

// Replaces the whole dynamic part with a new one built from the current members, so no control has
// to be kept in step by hand. Handlers change a member and ask for a rebuild instead of editing
// widgets. The text box and banner are only updated in place.
void CloudTtsScreen::refreshReady()
{
    const QColor accent = this->accent();
    // Writing direction follows the text at every edit.
    const bool rtl = TextRenderer::containsRtl(textBox_->toPlainText());
    QTextOption option = textBox_->document()->defaultTextOption();
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(rtl ? Qt::AlignRight : Qt::AlignLeft);
    textBox_->document()->setDefaultTextOption(option);
    textBox_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);

    // The old dynamic part may be the sender of the click being handled: delete later.
    styleBox_->hide();
    // The style box must leave the old dynamic part before that is deleted, since a parent deletes
    // its children and the typed style would go with it. The screen holds it, hidden, until a
    // model with style support puts it back below.
    styleBox_->setParent(this);
    QWidget* old = readyDynamic_;
    // The parent is read from the old widget, so this has to come before old loses it.
    // replaceWidget() keeps the position between the text box and the closing stretch.
    readyDynamic_ = new QWidget(old->parentWidget());
    readyColumn_->replaceWidget(old, readyDynamic_);
    // Out of the page at once, so nothing finds the old controls before they go.
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
    auto* column = new QVBoxLayout(readyDynamic_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    bannerView_->setVisible(quotaBanner_);

    column->addWidget(readyLabel(QStringLiteral("Model"), readyDynamic_));
    auto* models = new QComboBox(readyDynamic_);
    models->setObjectName(QStringLiteral("cttsModel"));
    // The width follows a fixed count of 20 characters rather than the longest model name, so a
    // long name cannot force the page wider.
    models->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    models->setMinimumContentsLength(20);
    for (const TtsModel& m : models_)
        models->addItem(m.displayName, m.id);
    if (model_)
        models->setCurrentIndex(models->findData(model_->id));
    // activated fires only on a choice by the user, so setting the current row from code never
    // starts a model change. Menu rows are added in the order of models_, which is why the index
    // can be used on it directly.
    connect(models, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(models_.size()))
            AppErrorHooks::runGuarded(onModelChanged(models_[size_t(index)]));
    });
    column->addWidget(models);

    if (provider_ == CloudTtsProvider::gemini) {
        column->addWidget(readyLabel(QStringLiteral("Sample language"), readyDynamic_));
        auto* langs = new QComboBox(readyDynamic_);
        langs->setObjectName(QStringLiteral("cttsSampleLang"));
        const auto rows = availableSampleLangs();
        for (const auto& row : rows)
            langs->addItem(row.second, row.first);
        // findData() gives -1 when the stored code has no row, for instance when the catalogue
        // lacks that language; the menu then shows its first row instead of a blank.
        const int current = langs->findData(sampleLang_);
        langs->setCurrentIndex(current >= 0 ? current : 0);
        connect(langs, &QComboBox::activated, this, [this, langs](int index) {
            AppErrorHooks::runGuarded(onSampleLangChanged(langs->itemData(index).toString()));
        });
        column->addWidget(langs);
        column->addWidget(readyHint(QStringLiteral("Only languages with ready samples are shown."), readyDynamic_));
    }

    column->addWidget(readyLabel(QStringLiteral("Voice"), readyDynamic_));
    auto* selector = new QPushButton(readyDynamic_);
    selector->setObjectName(QStringLiteral("cttsVoiceSelector"));
    // A button takes its size hint from its own text and icon, not from a layout placed inside it,
    // so the height has to be set by hand for the labels to fit.
    selector->setMinimumHeight(44);
    selector->setStyleSheet(QStringLiteral("QPushButton{border:1px solid palette(mid);border-radius:8px;text-align:left;"
                                           "padding:6px 10px;background:palette(base);}"));
    auto* selectorRow = new QHBoxLayout(selector);
    selectorRow->setContentsMargins(10, 4, 10, 4);
    auto* mic = new QLabel(QStringLiteral("🎤"), selector);
    mic->setStyleSheet(QStringLiteral("color:%1;").arg(accentIconInk().name()));
    auto* name = new QLabel(selector);
    name->setObjectName(QStringLiteral("cttsVoiceName"));
    const QString voiceName = voice_ ? voice_->label : QStringLiteral("Select voice");
    // The name is cut to 300 pixels, measured with the label's own font, so a long voice name
    // leaves room for the description and the arrow.
    name->setText(QFontMetrics(name->font()).elidedText(voiceName, Qt::ElideRight, 300));
    selectorRow->addWidget(mic);
    selectorRow->addWidget(name);
    if (voice_ && voice_->description && !voice_->description->isEmpty()) {
        auto* description = new QLabel(*voice_->description, selector);
        description->setStyleSheet(QStringLiteral("color:palette(placeholder-text);font-size:11px;"));
        selectorRow->addWidget(description);
    }
    selectorRow->addStretch(1);
    selectorRow->addWidget(new QLabel(voiceListOpen_ ? QStringLiteral("▲") : QStringLiteral("▼"), selector));
    // The labels lie on top of the button and would take the clicks meant for it. The loop must
    // stay after the last label is added, or a later one would be a dead spot.
    for (QLabel* label : selector->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(selector, &QPushButton::clicked, this, [this] { setVoiceListOpen(!voiceListOpen_); });
    column->addWidget(selector);

    // The list is appended to the end of the column, so the place of this call decides where it
    // shows: below the selector and above the style box.
    if (voiceListOpen_)
        refreshVoiceList();

    if (model_ && model_->supportsStyle) {
        column->addWidget(readyLabel(QStringLiteral("Voice style (optional)"), readyDynamic_));
        // Changing the parent hides a widget, hence the explicit show() after it is placed. For a
        // model without style support the box stays hidden but keeps its text for a later switch
        // back.
        styleBox_->setParent(readyDynamic_);
        column->addWidget(styleBox_);
        styleBox_->show();
    }

    auto* generateButton = new QPushButton(QStringLiteral("✨  Generate"), readyDynamic_);
    generateButton->setObjectName(QStringLiteral("cttsGenerate"));
    generateButton->setMinimumHeight(44);
    // Text of only spaces or line breaks counts as empty and leaves the button disabled.
    generateButton->setEnabled(!textBox_->toPlainText().trimmed().isEmpty());
    generateButton->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;"
                                                 "font-weight:600;font-size:15px;}QPushButton:disabled{background:%2;color:%1;}")
                                      .arg(accent.name(), accent.lighter(170).name()));
    connect(generateButton, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(generate()); });
    column->addSpacing(6);
    column->addWidget(generateButton);
    column->addWidget(buildLimitInfo(readyDynamic_));
}

// Appends the gender chips, the scrolling voice list and a hint to the dynamic part. It expects
// refreshReady() to have just given readyDynamic_ its QVBoxLayout, as the cast below is unchecked,
// and is called in the middle of that build.
void CloudTtsScreen::refreshVoiceList()
{
    const QColor accent = this->accent();
    auto* column = static_cast<QVBoxLayout*>(readyDynamic_->layout());
    auto* chips = new QHBoxLayout();
    const std::pair<VoiceGender, QString> genders[] = {
        {VoiceGender::all, QStringLiteral("All")}, {VoiceGender::female, QStringLiteral("Female")}, {VoiceGender::male, QStringLiteral("Male")}};
    for (const auto& [gender, text] : genders) {
        auto* chip = new QPushButton(text, readyDynamic_);
        chip->setObjectName(QStringLiteral("cttsGender_") + text);
        // Which chip is on comes from gender_ alone. The chips need no exclusive group, because a
        // click changes gender_ and the rebuild draws them all again.
        const bool on = gender == gender_;
        chip->setCheckable(true);
        chip->setChecked(on);
        QColor tint = accent;
        // The alpha is 30 of 255, a light wash of the accent. It survives only because the style
        // uses HexArgb: colour 1A73E8 becomes "#1e1a73e8", while the plain name() would drop the
        // alpha and give a solid fill.
        tint.setAlpha(30);
        chip->setStyleSheet(on ? QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %2;border-radius:14px;"
                                                "padding:4px 14px;font-weight:600;}")
                                     .arg(tint.name(QColor::HexArgb), accentInk().name())
                               // A background of its own: the app's filled button look would
                               // otherwise show through and mark a chip not chosen as chosen.
                               : ThemedStyle::resolve(QStringLiteral("QPushButton{background:transparent;color:@onSurface;"
                                                                     "border:1px solid @outline;border-radius:14px;padding:4px 14px;}")));
        // The value is copied into the handler because the array it comes from is local and gone
        // by the time of a click.
        connect(chip, &QPushButton::clicked, this, [this, g = gender] { setGenderFilter(g); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    auto* box = new QScrollArea(readyDynamic_);
    box->setObjectName(QStringLiteral("cttsVoiceList"));
    box->setWidgetResizable(true);
    box->setMaximumHeight(220);
    // The rule names the object so that the border stays on this area alone and is not applied to
    // other scroll areas. Renaming the object means changing the rule too.
    box->setStyleSheet(QStringLiteral("QScrollArea#cttsVoiceList{border:1px solid palette(mid);border-radius:8px;}"));
    auto* rows = new QWidget(box);
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    const std::vector<TtsVoice> voices = sortedVoices();
    for (size_t i = 0; i < voices.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(rows);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color:palette(midlight);"));
            rowColumn->addWidget(divider);
        }
        rowColumn->addWidget(voiceRow(voices[i], rows));
    }
    rowColumn->addStretch(1);
    box->setWidget(rows);
    // About 44 pixels a row plus 4 for the border, up to the same 220 as the maximum: three voices
    // ask for 136 pixels, while five would need 224 and are held at 220, after which the list
    // scrolls.
    box->setMinimumHeight(std::min(220, int(voices.size()) * 44 + 4));
    column->addWidget(box);
    column->addWidget(readyHint(QStringLiteral("Tap a voice to hear a sample"), readyDynamic_));
}

// Builds one row as a single button that selects and previews the voice. Selected and previewing
// are separate states: a voice stays selected after its sample ends, while the stop sign shows
// only as long as previewing_ holds its id.
QWidget* CloudTtsScreen::voiceRow(const TtsVoice& voice, QWidget* parent)
{
    const QColor accent = this->accent();
    const bool selected = voice_ && voice_->id == voice.id;
    const bool previewing = previewing_ && *previewing_ == voice.id;
    auto* row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("cttsVoiceRow_") + voice.id);
    row->setProperty("selected", selected);
    row->setProperty("previewing", previewing);
    row->setMinimumHeight(44);
    QColor tint = accent;
    tint.setAlpha(22);
    row->setStyleSheet(QStringLiteral("QPushButton{border:none;text-align:left;background:%1;}")
                           .arg(selected ? tint.name(QColor::HexArgb) : QStringLiteral("transparent")));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 4, 10, 4);
    line->setSpacing(8);
    auto* mark = new QLabel(row);
    mark->setObjectName(QStringLiteral("cttsVoiceMark"));
    mark->setPixmap(readySelectionMark(selected, selected ? accent : QColor(0x75, 0x75, 0x75), devicePixelRatioF()));
    line->addWidget(mark);
    auto* label = new QLabel(voice.label, row);
    if (selected)
        label->setStyleSheet(QStringLiteral("color:%1;font-weight:600;").arg(accentInk().name()));
    line->addWidget(label);
    // An empty gender draws no sign; of the others, "female" gets its own sign and any different
    // value gets the male one.
    if (!voice.gender.isEmpty()) {
        const bool female = voice.gender == QStringLiteral("female");
        auto* sign = new QLabel(female ? QStringLiteral("♀") : QStringLiteral("♂"), row);
        sign->setObjectName(QStringLiteral("cttsGenderSign"));
        sign->setStyleSheet(QStringLiteral("color:%1;font-weight:700;").arg(female ? QStringLiteral("#E91E63") : QStringLiteral("#1E88E5")));
        line->addWidget(sign);
    }
    line->addWidget(new StarRating(voice.rating, 12, row));
    if (voice.description && !voice.description->isEmpty()) {
        auto* description = new QLabel(*voice.description, row);
        description->setStyleSheet(QStringLiteral("color:palette(placeholder-text);font-size:11px;"));
        line->addWidget(description);
    }
    line->addStretch(1);
    // Only a picture of the state, not a control: the whole row takes the click, and
    // previewVoice() decides whether that starts or pauses.
    auto* play = new QLabel(previewing ? QStringLiteral("■") : QStringLiteral("▶"), row);
    play->setObjectName(QStringLiteral("cttsRowPlay"));
    play->setAlignment(Qt::AlignCenter);
    play->setFixedSize(28, 28);
    play->setStyleSheet(previewing ? QStringLiteral("background:%1;color:%2;border-radius:14px;").arg(tint.name(QColor::HexArgb), accent.name())
                                   : QStringLiteral("color:palette(text);"));
    line->addWidget(play);
    // Covers every child, the star rating included, so a click anywhere reaches the row. It has to
    // follow the last added child.
    for (QWidget* child : row->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The voice is captured by value, since the vector that refreshVoiceList() loops over is gone
    // before any click. previewVoice() also takes it by value, so the coroutine keeps its own copy
    // when a rebuild deletes this row.
    connect(row, &QPushButton::clicked, this, [this, voice] { AppErrorHooks::runGuarded(previewVoice(voice)); });
    return row;
}

void CloudTtsScreen::setGenderFilter(VoiceGender gender)
{
    gender_ = gender;
    rebuild();
}

void CloudTtsScreen::setVoiceListOpen(bool open)
{
    voiceListOpen_ = open;
    rebuild();
}

// Gives the voices to list in two steps: the catalogue's order for the model, gender and, for
// Gemini only, the sample language, then a filter that keeps voices with a sample. Without a model
// the list is empty.
std::vector<TtsVoice> CloudTtsScreen::sortedVoices() const
{
    if (!model_)
        return {};
    const std::optional<QString> language = provider_ == CloudTtsProvider::gemini ? std::optional<QString>(sampleLang_) : std::nullopt;
    const std::vector<TtsVoice> base = CloudTtsCatalog::sortedVoices(*model_, gender_, language);
    const QString name = cloudTtsProviderName(provider_);
    const auto& catalogue = TtsSampleCatalog::instance();
    return CloudTtsRules::sampledVoices(base, catalogue.voiceIdsFor(name, model_->id, previewLangCode()),
                                        catalogue.hasSamplesFor(name, model_->id));
}

// Shows the choice first and stores it afterwards, so the page does not wait for the settings. The
// voice is saved per provider and model, hence nothing is stored without a model. No member is
// touched after the await, so no check that the screen still exists is needed.
QCoro::Task<void> CloudTtsScreen::selectVoice(TtsVoice voice)
{
    voice_ = voice;
    rebuild();
    if (!model_)
        co_return;
    auto storing = SettingsService::setCloudTtsVoice(cloudTtsProviderName(provider_), model_->id, voice.id);
    co_await storing;
}

// Selects the voice, then plays the first sound it can get. A missing sample address or a failed
// fetch is no error here: both fall through to the request to the service. previewing_ marks the
// row from before the fetch until the sound ends, is paused or fails.
QCoro::Task<void> CloudTtsScreen::previewVoice(TtsVoice voice)
{
    QPointer<CloudTtsScreen> self(this);
    // A second tap on the voice now playing pauses it. While its sample is still being fetched
    // nothing of it plays yet, so the tap is not taken as a pause.
    if (previewing_ && *previewing_ == voice.id && player_ && player_->isPlaying()) {
        player_->pause();
        previewing_.reset();
        rebuild();
        co_return;
    }
    auto selecting = selectVoice(voice);
    co_await selecting;
    // The screen may be destroyed during any await. self must be tested first, because alive() is
    // a member call and needs a living object; the same check follows each later await that goes
    // on to use members. The model is tested again since it may have been cleared meanwhile.
    if (!self || !alive() || !model_)
        co_return;
    previewing_ = voice.id;
    rebuild();

    // Copies taken before the next await, so that the sample lookup and the request use the same
    // model even if the user picks another one in between.
    const QString name = cloudTtsProviderName(provider_);
    const TtsModel model = *model_;
    const QString lang = previewLangCode();
    if (const auto url = TtsSampleCatalog::instance().urlFor(name, model.id, voice.id, lang)) {
        auto fetching = TtsSampleCatalog::instance().localSample(*url);
        const std::optional<QString> local = co_await fetching;
        if (!self || !alive())
            co_return;
        if (local) {
            auto playing = playFile(*local, false);
            co_await playing;
            co_return;
        }
    }
    // Only Gemini gets a sentence in the chosen sample language; for other providers no text is
    // passed.
    const std::optional<QString> sampleText = provider_ == CloudTtsProvider::gemini
                                                  ? std::optional<QString>(CloudTtsCatalog::sampleSentence(sampleLang_))
                                                  : std::nullopt;
    const std::optional<QString> style = model.supportsStyle ? std::optional<QString>(styleBox_->toPlainText()) : std::nullopt;
    auto asking = CloudTtsService::previewVoice(model.id, provider_, sampleText, voice.id, style);
    const CloudTtsResult result = co_await asking;
    if (!self || !alive())
        co_return;
    // Rate information is kept before the result is judged, so a refused request updates the shown
    // limits too. refreshLimits() below likewise runs after success and failure alike.
    if (result.rateInfo) {
        rateInfo_ = result.rateInfo;
        rebuild();
    }
    auto limits = refreshLimits();
    co_await limits;
    if (!self || !alive())
        co_return;
    // An error counts even when a path came with it. The preview mark is cleared and redrawn
    // before the error is handled, so the row no longer shows the stop sign by then.
    if (!result.path || result.error) {
        previewing_.reset();
        rebuild();
        handleError(result);
        co_return;
    }
    auto playing = playFile(*result.path, false);
    co_await playing;
}

// Replaces the current player with one for this file. mark is true for a generated result and sets
// generatedPlaying_; previews pass false and use previewing_ instead. The task ends once play()
// has been called, not when the sound ends: that arrives later through stateChanged.
QCoro::Task<void> CloudTtsScreen::playFile(QString path, bool mark)
{
    disposePlayer();
    // Samples and results are WAV files: played from memory, so a preview never waits on
    // a media pipeline on this thread.
    player_ = std::make_unique<WavPlayer>();
    WavPlayer* player = player_.get();
    // The captured pointer is compared with player_ before it is used, so a signal from a replaced
    // player is ignored. Only a completed file clears the marks; not playing alone is not enough,
    // as a pause is that too.
    connect(player, &WavPlayer::stateChanged, this, [this, player] {
        if (!alive() || player_.get() != player)
            return;
        if (!player->isPlaying() && player->isCompleted()) {
            previewing_.reset();
            generatedPlaying_ = false;
            rebuild();
        }
    });
    // A file that cannot be loaded is only logged here, with no message on the page; the marks are
    // cleared so that no row or result looks as if it were playing.
    if (!player->load(path)) {
        qDebug().noquote() << "CloudTTS: cannot play" << player->errorText();
        previewing_.reset();
        generatedPlaying_ = false;
        rebuild();
        co_return;
    }
    player->play();
    if (mark) {
        generatedPlaying_ = true;
        rebuild();
    }
}

bool CloudTtsScreen::playerPlaying() const { return player_ && player_->isPlaying(); }

void CloudTtsScreen::disposePlayer()
{
    if (!player_)
        return;
    // Disconnecting comes before stop(), so a state change caused by stopping cannot reach the
    // handler in playFile() and start a rebuild. previewing_ is left alone on purpose:
    // previewVoice() has set it for the new sound before playFile() disposes of the old player.
    player_->disconnect(this);
    player_->stop();
    player_.reset();
}
