/*
 * Runs a profile setup page, either a single step for country and language or a five-step wizard
 * that adds profession, platforms, channel and links. show() pushes the page on the navigator and
 * waits for its finished signal, which carries true after a successful save and false otherwise.
 * Answers live partly in members and partly in the text fields; handlers change that state and
 * refresh() redraws the page from it. validateStep() checks one step and, when it fails, jumps
 * there and marks the section. save() re-checks the required steps and starts send(), which
 * submits the answers and then closes the page or shows an error.
 */
#include "app/screens/locale_setup_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <numbers>

#include "app/config/app_theme.h"
#include "app/data/countries.h"
#include "app/data/indian_states.h"
#include "app/data/world_languages.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/navigator.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/network_error_handler.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/brand_icons.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/picker_field.h"
#include "app/widgets/searchable_picker_sheet.h"
#include "app/widgets/shake_host.h"
#include "app/widgets/spinner.h"
#include "app/widgets/step_bar.h"
#include "app/widgets/themed_style.h"

namespace {

// Doubles as a chip label and as a marker in profession_ and platforms_: it means that the real
// answer is in the matching free-text field. It must stay equal to the last label in kPlatforms,
// or the "Other" platform chip loses its text field.
const QString kOther = QStringLiteral("Other");
const QString kIndia = QStringLiteral("IN");

struct Header {
    const char* emoji;
    const char* title;
    const char* subtitle;
};

constexpr Header kShortHeader = {"👋", "Welcome aboard!", "A couple of quick taps and you're all set"};
// Indexed by step_, so the order must match the order in which buildChrome() fills steps_.
constexpr Header kStepHeaders[LocaleSetupPage::kStepCount] = {
    {"👋", "Where are you?", "Country & language help personalise the app"},
    {"💼", "Your profession", "What best describes your work?"},
    {"🎥", "Where you post", "Pick every place you publish videos"},
    {"📺", "Your channel", "What's your channel called?"},
    {"🔗", "Social links", "Optional — add them and you're done"},
};

// The field name is also the key in sections_ and the value of errorField_, so the same spelling
// has to be used in the build methods and in refresh().
struct Validation {
    const char* field;
    const char* message;
};
// Indexed by step number. There are four entries for five steps because the links step has no
// check in validateStep(), so index 4 is not reached.
constexpr Validation kValidations[4] = {
    {"country", "Please select your country"},
    {"profession", "Please choose your profession"},
    {"platforms", "Pick where you post your videos"},
    {"channel", "Enter your channel name"},
};

// One row per platform chip, in display order. The label is the chip's text, its key in
// platformChips_ and the text that is saved, so renaming one turns previously stored answers into
// "Other" text. Opaque black is 0xFF000000 and so stays distinct from the 0 that selects the theme
// colour.
struct Platform {
    const char* label;
    QRgb colour; // 0: the theme's primary colour
    GlyphIcons::Kind icon;
    int logo; // 0 none, 1 the video service, 2 the social network
};
// WCAG minimum for icons that carry meaning.
constexpr double kIconContrast = 3.0;

constexpr Platform kPlatforms[] = {
    {"YouTube", 0xFFFF0000, GlyphIcons::Television, 1},
    {"Facebook", 0xFF1877F2, GlyphIcons::Television, 2},
    {"WhatsApp", 0xFF25D366, GlyphIcons::Chat, 0},
    {"Instagram", 0xFFE4405F, GlyphIcons::Camera, 0},
    {"Twitter (X)", 0xFF000000, GlyphIcons::Cross, 0},
    {"TV / Cable", 0xFF6750A4, GlyphIcons::Television, 0},
    {"Other", 0, GlyphIcons::Plus, 0},
};

// Runs parallel to professionLabels(): refresh() uses one index for both, so a label added there
// needs an icon at the same position here.
constexpr GlyphIcons::Kind kProfessionIcons[] = {
    GlyphIcons::Microphone, GlyphIcons::LiveTv, GlyphIcons::Film, GlyphIcons::Brush, GlyphIcons::Sparkles, GlyphIcons::Dots,
};

// Reads one string from the stored user. A null user, a missing key and a value that is not a
// string all give an empty QString, so loadFromUser() treats them alike as "not answered".
QString userText(const nlohmann::ordered_json* user, const char* key)
{
    if (!user || !user->is_object())
        return QString();
    auto it = user->find(key);
    if (it == user->end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setWeight(QFont::DemiBold);
    f.setPixelSize(15);
    l->setFont(f);
    return l;
}

// Takes over a label made elsewhere and puts an icon before it. The caller keeps its pointer to
// the label, which lets refresh() recolour the text later.
QWidget* iconLabelRow(QLabel* label, GlyphIcons::Kind icon, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* iconLabel = new QLabel(row);
    iconLabel->setObjectName(QStringLiteral("sectionIcon"));
    iconLabel->setPixmap(GlyphIcons::pixmap(icon, 18, AppTheme::current().colors.primary));
    h->addWidget(iconLabel);
    label->setParent(row);
    h->addWidget(label, 1);
    return row;
}

QLineEdit* textField(const QString& objectName, const QString& placeholder, const QIcon& icon, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setPlaceholderText(placeholder);
    e->setMinimumHeight(44);
    if (!icon.isNull())
        e->addAction(icon, QLineEdit::LeadingPosition);
    return e;
}

// The column of one step body.
std::pair<QWidget*, QVBoxLayout*> stepColumn(int spacing)
{
    // Created without a parent; buildChrome() gives each finished step its parent when it adds it
    // to the scrolling content.
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return {w, v};
}

QPushButton* chipButton(const QString& label, const QString& prefix, QGridLayout* grid, int index, QWidget* parent)
{
    auto* chip = new QPushButton(label, parent);
    chip->setObjectName(prefix + label);
    chip->setCheckable(true);
    chip->setMinimumHeight(40);
    chip->setIconSize(QSize(18, 18));
    chip->setCursor(Qt::PointingHandCursor);
    // Fills two columns row by row: index 3 lands in row 1, column 1, and index 4 starts row 2.
    grid->addWidget(chip, index / 2, index % 2);
    return chip;
}

// Colours are written with their alpha because unselected chips pass a transparent fill; the plain
// name() form would drop the alpha and paint them black. The disabled rule repeats the normal text
// colour so the chips keep their look while a save is running.
QString chipStyle(const QColor& fill, const QColor& text, const QColor& border)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 18px; padding: 6px 14px;"
                          " font-size: 14px; text-align: left; } QPushButton:disabled { color: %2; }")
        .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb), border.name(QColor::HexArgb));
}

} // namespace

// ---------------------------------------------------------------- opening

QCoro::Task<bool> LocaleSetupDialog::show(QWidget* context, bool fullProfile)
{
    // Without a navigator there is nowhere to put the page, so the caller gets false, the same
    // answer as for a page closed without saving.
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
    // Covers the page being taken off the navigator by other code. After a successful save this
    // also fires, but finish() has already run by then and ignores the second call. Using the page
    // as context drops the connection when the page is destroyed.
    QObject::connect(nav, &Navigator::pagesChanged, page, [page] {
        if (!Navigator::isShown(page))
            page->finish(false);
    });
    co_return co_await std::move(closed);
}

const QStringList& LocaleSetupPage::professionLabels()
{
    static const QStringList labels = {QStringLiteral("News Reporter"), QStringLiteral("News Channel Owner"), QStringLiteral("Video Editor"),
                                       QStringLiteral("Graphic Designer"), QStringLiteral("Content Creator"), kOther};
    return labels;
}

// Built once from kPlatforms, so the labels that loadFromUser() recognises cannot drift from the
// chips on screen.
const QStringList& LocaleSetupPage::platformLabels()
{
    static const QStringList labels = [] {
        QStringList out;
        for (const Platform& p : kPlatforms)
            out << QString::fromUtf8(p.label);
        return out;
    }();
    return labels;
}

LocaleSetupPage::LocaleSetupPage(bool fullProfile, QWidget* parent)
    : QWidget(parent)
    , full_(fullProfile)
{
    setObjectName(QStringLiteral("localeSetupPage"));
    setAutoFillBackground(true);
    // The order matters: loadFromUser() writes into text fields that buildChrome() creates, the
    // scroll animation needs the scroll area's bar, and refresh() comes last because it touches
    // the widgets and the loaded answers together.
    buildChrome();
    loadFromUser();
    shakeAnim_ = new QPropertyAnimation(this, "shake", this);
    shakeAnim_->setDuration(450);
    shakeAnim_->setStartValue(0.0);
    shakeAnim_->setEndValue(1.0);
    scrollAnim_ = new QPropertyAnimation(scroll_->verticalScrollBar(), "value", this);
    scrollAnim_->setDuration(300);
    scrollAnim_->setEasingCurve(QEasingCurve::InOutCubic);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works while the focus is on the page or one of its children, not while it is
    // elsewhere in the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &LocaleSetupPage::systemBack);
    // The mouse's back button anywhere on the page is the same back action.
    qApp->installEventFilter(this);
    refresh();
}

LocaleSetupPage::~LocaleSetupPage()
{
    // Last chance to report: if nothing else has ended the page, the coroutine waiting in show()
    // is released with false instead of waiting on a destroyed object.
    finish(false);
}

// The first call decides the result and later ones do nothing. The flag is set before the signal
// goes out, so a receiver that closes the page and so leads back here cannot emit a second time.
void LocaleSetupPage::finish(bool saved)
{
    if (finished_)
        return;
    finished_ = true;
    emit finished(saved);
}

// Installed on the application, so it sees events for all objects and has to narrow them down: the
// type is checked before the cast to QMouseEvent, and the target must be this page or a widget
// inside it. A matching press is swallowed even on the first step, where systemBack() does
// nothing.
bool LocaleSetupPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == this || isAncestorOf(w)) && isVisible()) {
            systemBack();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- start

void LocaleSetupPage::loadFromUser()
{
    // The holder stays in scope for the whole method because the raw pointer below refers to the
    // object it keeps.
    const auto userHolder = AuthService::instance().user();
    const nlohmann::ordered_json* user = userHolder.get();
    const QString countryCode = userText(user, "country_code");
    if (!countryCode.isEmpty())
        country_ = countryByCode(countryCode);
    const QString stateCode = userText(user, "profile_state_code");
    if (!stateCode.isEmpty())
        state_ = stateByCode(stateCode);
    const QString language = userText(user, "preferred_language");
    if (!language.isEmpty()) {
        // Iterates by reference because language_ keeps the address of the table entry itself. A
        // stored name that is not in the table leaves the language unset.
        for (const LanguageEntry& l : kWorldLanguages) {
            if (l.nameText() == language) {
                language_ = &l;
                break;
            }
        }
    }
    // Applies both when no country is stored and when the stored code is not found, so the page
    // opens with India preselected.
    if (!country_)
        country_ = countryByCode(kIndia);

    const QString profession = userText(user, "profession").trimmed();
    if (!profession.isEmpty()) {
        // A stored profession that is not one of the fixed labels selects "Other" and appears in
        // its text field, where professionValue() reads it back. A stored literal "Other" takes
        // the same path, so the text field is not left empty.
        if (professionLabels().indexOf(profession) >= 0 && profession != kOther) {
            profession_ = profession;
        } else {
            profession_ = kOther;
            otherProfession_->setText(profession);
        }
    }
    // Splits the comma-separated answer into known chips and free text. For example "YouTube,
    // Podcast, YouTube, Vimeo" gives platforms_ = YouTube, Other and the text "Podcast, Vimeo";
    // the repeated YouTube is dropped. An empty answer splits into one empty entry, which the loop
    // skips.
    QStringList unknown;
    for (const QString& entry : userText(user, "post_platforms").trimmed().split(u',')) {
        const QString p = entry.trimmed();
        if (p.isEmpty())
            continue;
        if (platformLabels().indexOf(p) >= 0 && p != kOther) {
            if (std::find(platforms_.begin(), platforms_.end(), p) == platforms_.end())
                platforms_.push_back(p);
        } else {
            unknown << p;
        }
    }
    if (!unknown.isEmpty()) {
        platforms_.push_back(kOther);
        otherPlatforms_->setText(unknown.join(QStringLiteral(", ")));
    }
    channel_->setText(userText(user, "channel_name"));
    youTube_->setText(userText(user, "social_youtube"));
    facebook_->setText(userText(user, "social_facebook"));
    otherLink_->setText(userText(user, "social_other"));
}

// ---------------------------------------------------------------- building

void LocaleSetupPage::buildChrome()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // Title bar, without a back button.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("localeTitleBar"));
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(20, 14, 20, 10);
    auto* title = AccountChrome::heading(QStringLiteral("Tell us about you"), 20, true, bar);
    bh->addWidget(title, 1);
    stepCounter_ = new QLabel(bar);
    stepCounter_->setObjectName(QStringLiteral("localeStepCounter"));
    stepCounter_->setProperty("role", QStringLiteral("secondary"));
    stepCounter_->setVisible(full_);
    bh->addWidget(stepCounter_);
    v->addWidget(bar);

    auto* column = new QWidget(this);
    auto* cv = new QVBoxLayout(column);
    cv->setContentsMargins(20, 0, 20, 0);
    cv->setSpacing(0);
    stepBar_ = new StepBar(kStepCount, column);
    stepBar_->setVisible(full_);
    cv->addWidget(stepBar_);
    v->addWidget(column);

    // Scrolling body: header card, the shown step, the error box.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("localeScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("localeBody"));
    auto* outer = new QHBoxLayout(body);
    outer->setContentsMargins(20, 16, 20, 16);
    auto* content = new QWidget(body);
    // The cap of 640 matches the button bar's 680 further down: that bar has 20 pixels of margin
    // on either side, so on a wide window the buttons line up with the content.
    content->setMaximumWidth(640);
    auto* bv = new QVBoxLayout(content);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(16);
    outer->addWidget(content);

    auto* header = new QFrame(content);
    header->setObjectName(QStringLiteral("localeHeaderCard"));
    header->setStyleSheet(QStringLiteral("#localeHeaderCard { background: %1; border-radius: 16px; }").arg(c.primaryContainer.name()));
    auto* hv = new QHBoxLayout(header);
    hv->setContentsMargins(18, 16, 18, 16);
    hv->setSpacing(14);
    headerEmoji_ = new QLabel(header);
    QFont ef = headerEmoji_->font();
    ef.setFamilies({QStringLiteral("Noto Color Emoji")});
    ef.setPixelSize(36);
    headerEmoji_->setFont(ef);
    hv->addWidget(headerEmoji_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    headerTitle_ = AccountChrome::heading(QString(), 20, true, header);
    headerTitle_->setObjectName(QStringLiteral("localeHeaderTitle"));
    headerSubtitle_ = new QLabel(header);
    headerSubtitle_->setWordWrap(true);
    headerSubtitle_->setProperty("role", QStringLiteral("secondary"));
    texts->addWidget(headerTitle_);
    texts->addWidget(headerSubtitle_);
    hv->addLayout(texts, 1);
    bv->addWidget(header);

    // Creates the widgets that loadFromUser() and refresh() use. All five steps are built even for
    // the short form, which lets platformsValue(), refresh() and the loading code use their
    // widgets without null checks.
    steps_ = {buildLocaleStep(), buildProfessionStep(), buildPlatformsStep(), buildChannelStep(), buildLinksStep()};
    for (QWidget* s : steps_) {
        s->setParent(content);
        bv->addWidget(s);
    }

    errorBox_ = new QFrame(content);
    errorBox_->setObjectName(QStringLiteral("localeErrorBox"));
    ThemedStyle::set(errorBox_, QStringLiteral("#localeErrorBox { background: #FFEBEE; border: 1px solid #FFCDD2; border-radius: 10px; }"
                                            " #localeErrorBox QLabel { color: #C62828; background: transparent; border: none; }"));
    auto* eh = new QHBoxLayout(errorBox_);
    eh->setContentsMargins(12, 10, 12, 10);
    eh->setSpacing(10);
    auto* errorIcon = new QLabel(errorBox_);
    errorIcon->setPixmap(GlyphIcons::pixmap(GlyphIcons::Error, 20, QColor(0xC6, 0x28, 0x28)));
    eh->addWidget(errorIcon, 0, Qt::AlignTop);
    error_ = new QLabel(errorBox_);
    error_->setObjectName(QStringLiteral("localeError"));
    error_->setWordWrap(true);
    error_->setTextFormat(Qt::PlainText);
    eh->addWidget(error_, 1);
    errorBox_->hide();
    bv->addWidget(errorBox_);
    bv->addStretch(1);
    scroll_->setWidget(body);
    v->addWidget(scroll_, 1);

    // Button bar.
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("localeButtons"));
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(20, 10, 20, 16);
    row->setSpacing(10);
    back_ = new QPushButton(QStringLiteral("Back"), buttons);
    back_->setObjectName(QStringLiteral("localeBack"));
    back_->setProperty("variant", QStringLiteral("outlined"));
    back_->setMinimumHeight(48);
    main_ = AccountChrome::submitButton(QStringLiteral("Next"), QStringLiteral("localeMain"), buttons, &spinner_);
    main_->setMinimumHeight(48);
    row->addWidget(back_, 1);
    row->addWidget(main_, 2);
    buttons->setMaximumWidth(680);
    // Centred under the content, never wider than it.
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(buttons, 100);
    centre->addStretch(1);
    v->addLayout(centre);
    connect(back_, &QPushButton::clicked, this, &LocaleSetupPage::back);
    // One button serves as both Next and Save, so the choice is made from step_ at the time of the
    // click and must agree with the label that refresh() gives it.
    connect(main_, &QPushButton::clicked, this, [this] {
        const bool last = !full_ || step_ == kStepCount - 1;
        if (last)
            save();
        else
            next();
    });
}

QWidget* LocaleSetupPage::buildLocaleStep()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto [w, v] = stepColumn(12);
    // Builds a picker row whose tap starts one of the static pick coroutines. The colours are
    // captured by reference, which is fine because this lambda runs only during the build; the tap
    // action outlives it and therefore copies what it needs. The coroutine gets a QPointer since
    // the page may be gone before a choice is made.
    const auto field = [this, &c](const QString& label, GlyphIcons::Kind icon, const QString& placeholder, const QString& name,
                                  QCoro::Task<void> (*pick)(QPointer<LocaleSetupPage>)) {
        auto* f = new PickerField(label, GlyphIcons::icon(icon, c.primary), placeholder);
        f->setObjectName(name);
        f->setTapAction([this, pick] { AppErrorHooks::runGuarded(pick(QPointer<LocaleSetupPage>(this))); });
        return f;
    };
    countryField_ = field(QStringLiteral("Country"), GlyphIcons::Flag, QStringLiteral("Select country"), QStringLiteral("localeCountry"),
                          &LocaleSetupPage::pickCountry);
    // Country alone gets a shake host in this step because validateStep() requires neither a state
    // nor a language.
    auto* host = new ShakeHost(countryField_, w);
    sections_[QStringLiteral("country")] = host;
    v->addWidget(host);
    stateField_ = field(QStringLiteral("State"), GlyphIcons::Pin, QStringLiteral("Select state"), QStringLiteral("localeState"),
                        &LocaleSetupPage::pickState);
    v->addWidget(stateField_);
    languageField_ = field(QStringLiteral("Your News Language"), GlyphIcons::Translate, QStringLiteral("Select language"),
                           QStringLiteral("localeLanguage"), &LocaleSetupPage::pickLanguage);
    v->addWidget(languageField_);
    return w;
}

QWidget* LocaleSetupPage::buildProfessionStep()
{
    auto [w, v] = stepColumn(12);
    professionLabel_ = addSection(QStringLiteral("Your profession *"), GlyphIcons::Briefcase, QStringLiteral("profession"), w, v);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    for (int i = 0; i < professionLabels().size(); ++i) {
        const QString label = professionLabels()[i];
        QPushButton* chip = chipButton(label, QStringLiteral("profession:"), grid, i, w);
        professionChips_[label] = chip;
        // Listens to clicked, which setChecked() does not emit, so refresh() can set the chips
        // without ending up in toggleProfession() again.
        connect(chip, &QPushButton::clicked, this, [this, label] { toggleProfession(label); });
    }
    v->addLayout(grid);
    otherProfession_ = textField(QStringLiteral("localeOtherProfession"), QStringLiteral("Type your profession"), QIcon(), w);
    connect(otherProfession_, &QLineEdit::textEdited, this, [this] { clearError(); });
    v->addWidget(otherProfession_);
    return w;
}

// Registers the heading under the field name that flagError() and setShakeValue() look up, so a
// failed check can scroll to it and shake it. The icon arrives as an int holding a
// GlyphIcons::Kind value. The returned label is the one refresh() turns red.
QLabel* LocaleSetupPage::addSection(const QString& text, int icon, const QString& field, QWidget* parent, QVBoxLayout* column)
{
    QLabel* label = sectionLabel(text, nullptr);
    auto* host = new ShakeHost(iconLabelRow(label, GlyphIcons::Kind(icon), nullptr), parent);
    sections_[field] = host;
    column->addWidget(host);
    return label;
}

QWidget* LocaleSetupPage::buildPlatformsStep()
{
    auto [w, v] = stepColumn(12);
    platformsLabel_ = addSection(QStringLiteral("Where you post your videos *"), GlyphIcons::Broadcast, QStringLiteral("platforms"), w, v);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    int i = 0;
    for (const Platform& p : kPlatforms) {
        const QString label = QString::fromUtf8(p.label);
        QPushButton* chip = chipButton(label, QStringLiteral("platform:"), grid, i++, w);
        platformChips_[label] = chip;
        // Unlike the profession chips this reacts to toggled, which setChecked() does emit;
        // refresh() has to block the chip's signals for that reason.
        connect(chip, &QPushButton::toggled, this, [this, label](bool on) { togglePlatform(label, on); });
    }
    v->addLayout(grid);
    otherPlatforms_ = textField(QStringLiteral("localeOtherPlatforms"), QStringLiteral("Other platform(s)"), QIcon(), w);
    v->addWidget(otherPlatforms_);
    return w;
}

QWidget* LocaleSetupPage::buildChannelStep()
{
    auto [w, v] = stepColumn(4);
    // The field and its error line share one box so that the shake host moves them together.
    auto* box = new QWidget;
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(4);
    channel_ = textField(QStringLiteral("localeChannel"), QStringLiteral("Channel name *"),
                         GlyphIcons::icon(GlyphIcons::Television, AppTheme::current().colors.primary), box);
    bv->addWidget(channel_);
    channelError_ = new QLabel(QStringLiteral("Channel name is required"), box);
    channelError_->setObjectName(QStringLiteral("localeChannelError"));
    ThemedStyle::set(channelError_, QStringLiteral("color: #C62828;"));
    channelError_->setIndent(12);
    channelError_->hide();
    bv->addWidget(channelError_);
    auto* host = new ShakeHost(box, w);
    sections_[QStringLiteral("channel")] = host;
    v->addWidget(host);
    connect(channel_, &QLineEdit::textEdited, this, [this] { clearError(); });
    return w;
}

QWidget* LocaleSetupPage::buildLinksStep()
{
    auto [w, v] = stepColumn(10);
    const auto linkField = [w, v](const QString& name, const QString& caption, const QString& hint, const QIcon& icon) {
        auto* label = new QLabel(caption, w);
        label->setProperty("role", QStringLiteral("secondary"));
        auto* e = textField(name, hint, icon, w);
        // The caption is a separate label that is not tied to the field, so screen readers get the
        // name from here.
        e->setAccessibleName(caption);
        v->addWidget(label);
        v->addWidget(e);
        return e;
    };
    youTube_ = linkField(QStringLiteral("localeYouTube"), QStringLiteral("YouTube link"), QStringLiteral("https://youtube.com/@yourchannel"),
                         BrandIcons::youTubeIcon(20));
    facebook_ = linkField(QStringLiteral("localeFacebook"), QStringLiteral("Facebook link"), QStringLiteral("https://facebook.com/yourpage"),
                          BrandIcons::facebookIcon(20));
    otherLink_ = linkField(QStringLiteral("localeOtherLink"), QStringLiteral("Other link"), QStringLiteral("Website / Instagram / etc."),
                           GlyphIcons::icon(GlyphIcons::Link, AppTheme::current().colors.primary));
    return w;
}

// ---------------------------------------------------------------- state to screen

QString LocaleSetupPage::professionValue() const
{
    if (profession_ == kOther)
        return otherProfession_->text().trimmed();
    return profession_;
}

// Joins the chosen labels in the order they were picked and puts the free text last, whenever
// "Other" was clicked. With YouTube and Other chosen and the text "Podcast" the result is
// "YouTube, Podcast"; with Other alone and blank text it is empty, which fails validation.
// loadFromUser() splits the same format.
QString LocaleSetupPage::platformsValue() const
{
    QStringList parts;
    bool other = false;
    for (const QString& p : platforms_) {
        if (p == kOther)
            other = true;
        else
            parts << p;
    }
    const QString extra = otherPlatforms_->text().trimmed();
    if (other && !extra.isEmpty())
        parts << extra;
    return parts.join(QStringLiteral(", "));
}

QWidget* LocaleSetupPage::stateRow() const
{
    return stateField_;
}

QAbstractButton* LocaleSetupPage::professionChip(const QString& label) const
{
    auto it = professionChips_.find(label);
    return it == professionChips_.end() ? nullptr : it->second;
}

QAbstractButton* LocaleSetupPage::platformChip(const QString& label) const
{
    auto it = platformChips_.find(label);
    return it == platformChips_.end() ? nullptr : it->second;
}

// Uses find() so that asking for an unknown name gives null instead of adding an empty entry,
// which setShakeValue() would then dereference.
ShakeHost* LocaleSetupPage::section(const QString& field) const
{
    auto it = sections_.find(field);
    return it == sections_.end() ? nullptr : it->second;
}

// Brings every part of the page in line with the current state and can be called at any time after
// construction. It emits nothing that changes an answer, so handlers may call it freely, even
// twice in a row as happens after clearError().
void LocaleSetupPage::refresh()
{
    const ThemeColors& c = AppTheme::current().colors;
    const Header& h = full_ ? kStepHeaders[step_] : kShortHeader;
    headerEmoji_->setText(QString::fromUtf8(h.emoji));
    headerTitle_->setText(QString::fromUtf8(h.title));
    headerSubtitle_->setText(QString::fromUtf8(h.subtitle));
    stepCounter_->setText(QStringLiteral("Step %1 of %2").arg(step_ + 1).arg(kStepCount));
    stepBar_->setStep(step_);
    // The short form stays on step 0 because next() refuses to advance without the full profile,
    // so the locale step is the one it shows.
    for (int i = 0; i < int(steps_.size()); ++i)
        steps_[size_t(i)]->setVisible(i == step_);

    const bool india = country_ && QLatin1String(country_->code) == kIndia;
    countryField_->setValue(country_ ? country_->nameText() : QString());
    countryField_->setError(errorField_ == QLatin1String("country"));
    stateField_->setVisible(india);
    stateField_->setValue(state_ ? state_->nameText() + QStringLiteral("  (") + state_->codeText() + u')' : QString());
    languageField_->setValue(language_ ? language_->nameText() + QStringLiteral("  ·  ") + language_->nativeNameText() : QString());

    const QString red = QStringLiteral("color: #C62828;");
    ThemedStyle::set(professionLabel_, errorField_ == QLatin1String("profession") ? red : QString());
    ThemedStyle::set(platformsLabel_, errorField_ == QLatin1String("platforms") ? red : QString());
    for (int i = 0; i < professionLabels().size(); ++i) {
        QAbstractButton* chip = professionChips_.at(professionLabels()[i]);
        const bool on = profession_ == professionLabels()[i];
        // Also repairs the chip itself: clicking a selected chip makes Qt uncheck it, and this
        // puts the check back because profession_ has not changed.
        chip->setChecked(on);
        chip->setIcon(GlyphIcons::icon(kProfessionIcons[i], on ? c.onPrimary : c.primary));
        chip->setStyleSheet(on ? chipStyle(c.primary, c.onPrimary, c.primary) : chipStyle(Qt::transparent, c.onSurface, c.outlineVariant));
    }
    otherProfession_->setVisible(profession_ == kOther);
    for (const Platform& p : kPlatforms) {
        const QString label = QString::fromUtf8(p.label);
        QAbstractButton* chip = platformChips_.at(label);
        const bool on = std::find(platforms_.begin(), platforms_.end(), label) != platforms_.end();
        // Without the blocker setChecked() would emit toggled, and togglePlatform() would call
        // refresh() again from inside this loop.
        const QSignalBlocker quiet(chip);
        chip->setChecked(on);
        const QColor brand = p.colour ? QColor::fromRgba(p.colour) : c.primary;
        if (p.logo) {
            chip->setIcon(p.logo == 1 ? BrandIcons::youTubeIcon(20) : BrandIcons::facebookIcon(20));
            chip->setIconSize(p.logo == 1 ? QSize(29, 20) : QSize(20, 20));
            chip->setStyleSheet(on ? chipStyle(c.primaryContainer, c.onPrimaryContainer, c.primary)
                                   : chipStyle(Qt::transparent, c.onSurface, c.outlineVariant));
        } else {
            chip->setIconSize(QSize(18, 18));
            // A brand colour that sinks into the page (black, the TV purple in dark) is
            // lifted just enough to stand out as an icon; the filled chip keeps it as is.
            const QColor mark = on ? QColor(Qt::white) : AppTheme::readableOn(brand, AppTheme::textGround(c), kIconContrast);
            chip->setIcon(GlyphIcons::icon(p.icon, mark));
            chip->setStyleSheet(on ? chipStyle(brand, Qt::white, brand) : chipStyle(Qt::transparent, c.onSurface, c.outlineVariant));
        }
    }
    otherPlatforms_->setVisible(std::find(platforms_.begin(), platforms_.end(), kOther) != platforms_.end());
    channelError_->setVisible(errorField_ == QLatin1String("channel"));

    errorBox_->setVisible(!errorMessage_.isEmpty());
    error_->setText(errorMessage_);

    const bool last = !full_ || step_ == kStepCount - 1;
    back_->setVisible(step_ > 0);
    if (saving_) {
        // "Saving…" with the small spinner before it.
        const QString text = QStringLiteral("Saving…");
        main_->setIcon(QIcon());
        main_->setText(text);
        const int textWidth = main_->fontMetrics().horizontalAdvance(text);
        spinner_->setColour(c.onSurfaceVariant);
        // The text is centred in the button, so its left edge is at half the leftover width; the
        // spinner goes 10 pixels before that. With a button 300 wide, text 60 wide and a spinner
        // of 16, x is 120 - 16 - 10 = 94.
        spinner_->move((main_->width() - textWidth) / 2 - spinner_->width() - 10, (main_->height() - spinner_->height()) / 2);
        spinner_->show();
    } else {
        AccountChrome::setButtonBusy(main_, spinner_, false, last ? QStringLiteral("Save") : QStringLiteral("Next"));
        // In the theme's colour on the filled button, drawn again after a theme change.
        main_->setIcon(GlyphIcons::strongRoleIcon(last ? QStringLiteral("✓") : QStringLiteral("→"), 20, &ThemeColors::onPrimary));
        // The forward arrow follows the word; the check mark leads it.
        main_->setLayoutDirection(last ? Qt::LeftToRight : Qt::RightToLeft);
    }
    const bool enabled = !saving_;
    main_->setEnabled(enabled);
    back_->setEnabled(enabled);
    for (auto& [label, chip] : professionChips_)
        chip->setEnabled(enabled);
    for (auto& [label, chip] : platformChips_)
        chip->setEnabled(enabled);
    for (PickerField* f : {countryField_, stateField_, languageField_})
        f->setEnabled(enabled);
}

// ---------------------------------------------------------------- answers

void LocaleSetupPage::chooseCountry(const CountryEntry* country)
{
    if (!country)
        return;
    country_ = country;
    clearError();
    // A state belongs to India only, so choosing another country forgets it, and going back to
    // India starts with no state.
    if (QLatin1String(country->code) != kIndia)
        state_ = nullptr;
    refresh();
}

void LocaleSetupPage::chooseState(const IndianState* state)
{
    if (!state)
        return;
    state_ = state;
    refresh();
}

void LocaleSetupPage::chooseLanguage(const LanguageEntry* language)
{
    if (!language)
        return;
    language_ = language;
    refresh();
}

void LocaleSetupPage::toggleProfession(const QString& label)
{
    // Choosing the chosen chip keeps it.
    profession_ = label;
    clearError();
    refresh();
}

// Makes the list match the chip and does nothing when it already does, so a label cannot appear
// twice. New labels go to the end, which sets the order in platformsValue().
void LocaleSetupPage::togglePlatform(const QString& label, bool on)
{
    auto it = std::find(platforms_.begin(), platforms_.end(), label);
    if (on && it == platforms_.end())
        platforms_.push_back(label);
    else if (!on && it != platforms_.end())
        platforms_.erase(it);
    clearError();
    refresh();
}

namespace {

// Opens the searchable sheet over `rows` and hands a chosen row to `choose`.
template <typename Row, size_t N>
QCoro::Task<void> pickInto(QPointer<LocaleSetupPage> self, QString title, const Row (&rows)[N], void (LocaleSetupPage::*choose)(const Row*))
{
    QCoro::Task<std::optional<int>> picking = SearchablePickerSheet::pick(self, title, SearchablePickerSheet::rowsOf(std::begin(rows), std::end(rows)));
    const std::optional<int> chosen = co_await std::move(picking);
    // The page may have been destroyed while the sheet was open, and a sheet closed without a
    // choice gives no index; either way the answer stays as it was.
    if (self && chosen)
        (self.data()->*choose)(&rows[*chosen]);
}

} // namespace

QCoro::Task<void> LocaleSetupPage::pickCountry(QPointer<LocaleSetupPage> self)
{
    return pickInto(std::move(self), QStringLiteral("Select Country"), kCountries, &LocaleSetupPage::chooseCountry);
}

QCoro::Task<void> LocaleSetupPage::pickState(QPointer<LocaleSetupPage> self)
{
    return pickInto(std::move(self), QStringLiteral("Select State"), kIndianStates, &LocaleSetupPage::chooseState);
}

QCoro::Task<void> LocaleSetupPage::pickLanguage(QPointer<LocaleSetupPage> self)
{
    return pickInto(std::move(self), QStringLiteral("Your News Language"), kWorldLanguages, &LocaleSetupPage::chooseLanguage);
}

// ---------------------------------------------------------------- steps and errors

bool LocaleSetupPage::validateStep(int step)
{
    bool ok = true;
    switch (step) {
    case 0: ok = country_ != nullptr; break;
    case 1: ok = !professionValue().isEmpty(); break;
    case 2: ok = !platformsValue().isEmpty(); break;
    case 3: ok = !channel_->text().trimmed().isEmpty(); break;
    default: break;
    }
    if (!ok)
        flagError(step, QString::fromUtf8(kValidations[step].field), QString::fromUtf8(kValidations[step].message));
    return ok;
}

void LocaleSetupPage::next()
{
    // The check stands last in the condition because it can raise an error on screen; it must not
    // run while saving or when there is no next step.
    if (saving_ || !full_ || step_ >= kStepCount - 1 || !validateStep(step_))
        return;
    errorMessage_.clear();
    errorField_.clear();
    showStep(step_ + 1);
    // The new step starts at its top once it is laid out.
    QTimer::singleShot(0, this, [this] { scroll_->verticalScrollBar()->setValue(0); });
}

void LocaleSetupPage::back()
{
    if (saving_ || step_ <= 0)
        return;
    errorMessage_.clear();
    errorField_.clear();
    showStep(step_ - 1);
}

// Shared by Escape and the mouse's back button. On the first step it does nothing, so neither of
// them closes the page.
void LocaleSetupPage::systemBack()
{
    if (step_ > 0)
        back();
}

void LocaleSetupPage::showStep(int step)
{
    step_ = step;
    refresh();
}

// Returns early when no error is showing, so typing in a text field does not redraw the whole page
// on each keystroke.
void LocaleSetupPage::clearError()
{
    if (errorMessage_.isEmpty() && errorField_.isEmpty())
        return;
    errorMessage_.clear();
    errorField_.clear();
    refresh();
}

// The refresh comes first so the failing step is visible; scrolling and shaking wait for the next
// turn of the event loop, when its layout has a valid position. Stopping the animation before
// starting it makes a repeated failure shake again from the beginning.
void LocaleSetupPage::flagError(int step, const QString& field, const QString& message)
{
    step_ = step;
    errorField_ = field;
    errorMessage_ = message;
    refresh();
    QTimer::singleShot(0, this, [this, field] {
        scrollToSection(field);
        shakeAnim_->stop();
        shakeAnim_->start();
    });
}

void LocaleSetupPage::scrollToSection(const QString& field)
{
    ShakeHost* host = section(field);
    if (!host || !scroll_->widget())
        return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Measured inside the scrolled widget, so the result does not depend on the current scroll
    // position. The target leaves a tenth of the viewport above the section: top 400 in a viewport
    // 600 high gives 340, which is then limited to the bar's range.
    const int top = host->mapTo(scroll_->widget(), QPoint(0, 0)).y();
    const int target = tolerantClamp(top - scroll_->viewport()->height() / 10, bar->minimum(), bar->maximum());
    scrollAnim_->stop();
    scrollAnim_->setStartValue(bar->value());
    scrollAnim_->setEndValue(target);
    scrollAnim_->start();
}

// Three full swings that fade out linearly from an amplitude of 9 pixels. At t = 1/12 the offset
// is 9 * 11/12 = 8.25, at t = 1/4 it is -6.75, and at t = 1 the last factor is zero, so the
// section comes to rest exactly in place.
qreal LocaleSetupPage::shakeDx(qreal t)
{
    return std::sin(6 * std::numbers::pi * t) * 9 * (1 - t);
}

// Sections other than the failing one are set back to 0 on every tick, so one does not stay
// shifted when the error is cleared or moves elsewhere during a shake.
void LocaleSetupPage::setShakeValue(qreal t)
{
    shake_ = t;
    for (auto& [field, host] : sections_)
        host->setOffset(field == errorField_ ? shakeDx(t) : 0);
}

// ---------------------------------------------------------------- saving

void LocaleSetupPage::setSaving(bool saving)
{
    saving_ = saving;
    refresh();
}

void LocaleSetupPage::save()
{
    if (saving_)
        return;
    // Checks steps 0 to 3 for the full profile and only the country for the short form, stopping
    // at the first failure. A missing platform, for example, takes the user from the last step
    // back to step 2.
    for (int step = 0; step < (full_ ? 4 : 1); ++step) {
        if (!validateStep(step))
            return;
    }
    errorMessage_.clear();
    errorField_.clear();
    // Set before the request starts, so a second click finds saving_ true and returns, and the
    // controls are already disabled while waiting.
    setSaving(true);
    AppErrorHooks::runGuarded(send(QPointer<LocaleSetupPage>(this)));
}

// Relies on save() having validated step 0, since country_ is dereferenced without a check.
// Everything is read from the page before the first co_await, while it is certain to exist; after
// that self has to be tested again.
QCoro::Task<void> LocaleSetupPage::send(QPointer<LocaleSetupPage> self)
{
    const bool india = QLatin1String(self->country_->code) == kIndia;
    LocaleUpdate update;
    update.country = self->country_->nameText();
    update.countryCode = self->country_->codeText();
    // India sends its state when one is chosen; any other country clears it.
    if (!india) {
        update.stateName = QString();
        update.stateCode = QString();
    } else if (self->state_) {
        update.stateName = self->state_->nameText();
        update.stateCode = self->state_->codeText();
    }
    if (self->language_)
        update.preferredLanguage = self->language_->nameText();
    // The short form leaves these fields of the update untouched, because the user was never shown
    // them.
    if (self->full_) {
        update.profession = self->professionValue();
        update.postPlatforms = std::make_shared<const nlohmann::ordered_json>(self->platformsValue().toStdString());
        update.channelName = self->channel_->text().trimmed();
        // Links are sent as typed (trimmed); nothing here opens them.
        update.socialYoutube = self->youTube_->text().trimmed();
        update.socialFacebook = self->facebook_->text().trimmed();
        update.socialOther = self->otherLink_->text().trimmed();
    }
    std::exception_ptr failure;
    nlohmann::ordered_json reply;
    try {
        QCoro::Task<nlohmann::ordered_json> call = AuthService::instance().updateLocale(std::move(update));
        reply = co_await std::move(call);
    } catch (...) {
        // The exception is kept rather than handled here, so that the check whether the page still
        // exists comes before either outcome touches it.
        failure = std::current_exception();
    }
    // The request may finish after the page was destroyed, taken off the navigator or already
    // ended; then there is nobody to tell and the reply is dropped.
    if (!self || !Navigator::isShown(self) || self->finished_)
        co_return;
    if (!failure && AccountChrome::replyOk(reply)) {
        // Must come before remove(): taking the page off the navigator leads to finish(false)
        // through pagesChanged, and the first call wins. With the order reversed a successful save
        // would be reported as false. The page is not used after remove().
        self->finish(true);
        if (Navigator* nav = Navigator::of(self))
            nav->remove(self);
        co_return;
    }
    if (failure) {
        self->errorMessage_ = NetworkErrorHandler::friendly(failure);
    } else {
        // A reply without a usable message, including one that is not a JSON object, falls back to
        // the fixed text.
        auto it = reply.find("message");
        self->errorMessage_ = (it != reply.end() && !it->is_null()) ? AccountChrome::replyMessage(reply) : QStringLiteral("Failed to save");
    }
    // Redraws the page with the message set above and enables the controls for another try. save()
    // cleared errorField_, so the error box appears without any section being marked.
    self->setSaving(false);
}
