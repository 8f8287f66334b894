/*
 * Runs a form page and hands its contents back to a waiting caller. show() pushes the page and
 * suspends until it closes; build() creates the widgets once, and redraw() derives what is visible
 * from connected_, titleAllowed_, privacy_ and thumb_. Card callbacks, chips, the thumbnail picker
 * and the status request change that state and then call redraw(). Callbacks and coroutines that
 * may outlast the page hold a copy of alive_ and test it before touching members. save() collects
 * the details, emits them and pops the page with them as its result.
 */
#include "app/screens/youtube_live_setup_screen.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/live_palette.h"
#include "app/models/video_file_item.h"
#include "app/services/auth_service.h"
#include "app/widgets/navigator.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/unified_picker_sheet.h"
#include "app/widgets/youtube_connect_card.h"

namespace {
constexpr char kYtSetupLogTag[] = "YoutubeLiveSetup";

// fromRgba() keeps the alpha byte, which the plain QRgb constructor drops; kAccent comes out as
// "#ffe23b3b".
QString ytSetupCss(std::uint32_t argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

QLabel* ytSetupText(const QString& text, std::uint32_t colour, int px, bool bold = false)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; background: transparent; %3")
                             .arg(ytSetupCss(colour))
                             .arg(px)
                             .arg(bold ? QStringLiteral("font-weight: 600;") : QString()));
    return label;
}

// The picture cropped to fill a 96 × 54 box.
QPixmap ytThumbnail(const QString& path)
{
    QImageReader reader(path);
    // Turns the picture by the orientation stored in its metadata, if there is one.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    QPixmap box(96, 54);
    // Filled before the early return, so a picture that cannot be read shows as a black box.
    box.fill(Qt::black);
    if (image.isNull())
        return box;
    // The longer direction spills over: 1000 × 1000 becomes 96 × 96 and is drawn at y = (54 - 96)
    // / 2 = -21, losing 21 rows at top and bottom.
    const QImage filled = image.scaled(box.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter p(&box);
    p.drawImage(QPoint((96 - filled.width()) / 2, (54 - filled.height()) / 2), filled);
    return box;
}

QCoro::Task<std::optional<QString>> ytPickOneImage(QWidget* at)
{
    // The callback writes into this local by reference, so the coroutine has to wait for the
    // picker before it ends. An empty selection leaves it unset, which pickThumbnail() takes as no
    // change.
    std::optional<QString> picked;
    auto picking = UnifiedPickerSheet::open(at, PickerMode::imageOnly, false, [&picked](std::vector<VideoFileItem> items) {
        if (!items.empty())
            picked = items.front().path;
    });
    co_await picking;
    co_return picked;
}
} // namespace

// The later members read options_, not the moved-from parameter; this relies on options_ being
// declared before them in the class.
YoutubeLiveSetupScreen::YoutubeLiveSetupScreen(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), titleAllowed_(options_.titlesAllowed),
      privacy_(options_.current.privacy), thumb_(options_.current.thumb)
{
    setObjectName(QStringLiteral("youtubeLiveSetupScreen"));
    if (!options_.pickImage)
        options_.pickImage = ytPickOneImage;
    // build() creates the fields that the next lines fill and redraw() needs. The title field cuts
    // a stored title longer than kTitleMax to 100 characters.
    build();
    title_->setText(options_.current.title);
    description_->setPlainText(options_.current.description);
    redraw();
    // The constructor does not wait for the reply; until it arrives, the page goes by
    // options_.titlesAllowed.
    runReported(refreshAllowed(), this, kYtSetupLogTag);
}

// The flag is shared, so a callback or coroutine holding a copy can still read it after the page
// is gone.
YoutubeLiveSetupScreen::~YoutubeLiveSetupScreen() { *alive_ = false; }

QCoro::Task<std::optional<YoutubeLiveSetup>> YoutubeLiveSetupScreen::show(QWidget* at, Options options)
{
    // Without a navigator no page is created, and the caller gets the same empty answer as for
    // leaving without saving.
    Navigator* nav = at ? Navigator::of(Navigator::pageOf(at)) : nullptr;
    if (!nav)
        co_return std::nullopt;
    auto showing = nav->pushForResult(new YoutubeLiveSetupScreen(std::move(options)));
    const QVariant result = co_await showing;
    if (!result.canConvert<YoutubeLiveSetup>())
        co_return std::nullopt;
    co_return result.value<YoutubeLiveSetup>();
}

// Meant to run once, from the constructor: another call would append the chips to chips_ again.
void YoutubeLiveSetupScreen::build()
{
    const LivePalette& pal = LivePalette::of(this);
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, QColor::fromRgba(pal.bg));
    setPalette(bg);
    const QString accent = ytSetupCss(kAccent);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* back = new QPushButton(QStringLiteral("\u2190"));
    back->setFlat(true);
    back->setToolTip(QStringLiteral("Back"));
    back->setProperty("variant", "text");
    back->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 18px; padding: 4px 10px; }").arg(ytSetupCss(pal.text)));
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->remove(this);
    });
    QLabel* heading = ytSetupText(QStringLiteral("YouTube live setup"), pal.text, 16, true);
    heading->setAlignment(Qt::AlignCenter);
    barSave_ = new QPushButton(QStringLiteral("Save"));
    barSave_->setObjectName(QStringLiteral("barSave"));
    barSave_->setFlat(true);
    barSave_->setProperty("variant", "text");
    barSave_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; padding: 4px 12px; }").arg(accent));
    connect(barSave_, &QPushButton::clicked, this, [this] { save(); });
    bar->addWidget(back);
    bar->addWidget(heading, 1);
    bar->addWidget(barSave_);
    column->addLayout(bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("ytSetupList"));
    // The selector names this widget so that its children do not inherit the background.
    list->setStyleSheet(QStringLiteral("#ytSetupList { background: %1; }").arg(ytSetupCss(pal.bg)));
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(16, 4, 16, 24);
    cards->setSpacing(12);

    YoutubeConnectCard::Callbacks callbacks;
    callbacks.streamTarget = options_.streamTarget;
    // The card may report the same state repeatedly; only a change causes a redraw.
    callbacks.connection = [this, alive = alive_](bool connected) {
        if (*alive && connected_ != connected) {
            connected_ = connected;
            redraw();
        }
    };
    callbacks.accessLost = [this, alive = alive_] {
        if (*alive)
            forgetSavedDetails();
    };
    card_ = new YoutubeConnectCard(callbacks, nullptr, options_.makePollTimer);
    cards->addWidget(card_);

    connectNote_ = ytSetupText(QStringLiteral("Connect your YouTube channel to get your stream key and go live."), pal.textSoft, 13);
    connectNote_->setObjectName(QStringLiteral("connectNote"));
    cards->addWidget(connectNote_);
    titlesNote_ = ytSetupText(QStringLiteral("Your stream key is ready — you can go live now. Setting a custom title, description and "
                                             "thumbnail is not working right now. Please try again tomorrow."),
                              pal.textSoft, 13);
    titlesNote_->setObjectName(QStringLiteral("titlesNote"));
    cards->addWidget(titlesNote_);

    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("ytSetupForm"));
    auto* fields = new QVBoxLayout(form_);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(8);
    const QString fieldCss = QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 8px;")
                                 .arg(ytSetupCss(pal.text), ytSetupCss(pal.field), ytSetupCss(pal.line));
    fields->addWidget(ytSetupText(QStringLiteral("Live title"), pal.text, 13, true));
    title_ = new QLineEdit;
    title_->setMaxLength(kTitleMax);
    title_->setPlaceholderText(QStringLiteral("What is this live about?"));
    title_->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(fieldCss));
    fields->addWidget(title_);
    fields->addWidget(ytSetupText(QStringLiteral("Description"), pal.text, 13, true));
    description_ = new QPlainTextEdit;
    description_->setPlaceholderText(QStringLiteral("Optional details for viewers"));
    description_->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(fieldCss));
    const int line = QFontMetrics(description_->font()).lineSpacing();
    // Keeps the box between three and four lines high. With a line spacing of 17 that is 77 to 94
    // px; 18 of the added 26 go to the padding and border in fieldCss.
    description_->setMinimumHeight(line * 3 + 26);
    description_->setMaximumHeight(line * 4 + 26);
    fields->addWidget(description_);
    fields->addWidget(ytSetupText(QStringLiteral("Who can watch"), pal.text, 13, true));
    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // The first text is only shown; the second is what privacy_ holds and result() returns. A
    // stored privacy matching none of the three highlights no chip and is handed back unchanged
    // until one is clicked.
    for (const auto& [text, value] : {std::pair{"Public", "public"}, std::pair{"Unlisted", "unlisted"}, std::pair{"Private", "private"}})
        chipRow->addWidget(chip(QString::fromLatin1(text), QString::fromLatin1(value)));
    chipRow->addStretch();
    fields->addLayout(chipRow);
    fields->addWidget(ytSetupText(QStringLiteral("Thumbnail"), pal.text, 13, true));
    auto* thumbRow = new QHBoxLayout;
    thumbRow->setSpacing(10);
    thumbPreview_ = new QLabel;
    thumbPreview_->setObjectName(QStringLiteral("thumbPreview"));
    thumbPreview_->setFixedSize(96, 54);
    thumbButton_ = new QPushButton;
    thumbButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                               " border-radius: 8px; padding: 7px 12px; }")
                                    .arg(ytSetupCss(pal.text), ytSetupCss(pal.lineStrong)));
    connect(thumbButton_, &QPushButton::clicked, this, [this] { runReported(pickThumbnail(), this, kYtSetupLogTag); });
    thumbRemove_ = new QToolButton;
    thumbRemove_->setToolTip(QStringLiteral("Remove"));
    thumbRemove_->setText(QStringLiteral("\u2715"));
    thumbRemove_->setAutoRaise(true);
    thumbRemove_->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 14px; }").arg(ytSetupCss(pal.text)));
    connect(thumbRemove_, &QToolButton::clicked, this, [this] {
        thumb_.reset();
        redraw();
    });
    thumbRow->addWidget(thumbPreview_);
    thumbRow->addWidget(thumbButton_);
    thumbRow->addWidget(thumbRemove_);
    thumbRow->addStretch();
    fields->addLayout(thumbRow);
    auto* formSave = new QPushButton(QStringLiteral("Save"));
    formSave->setObjectName(QStringLiteral("formSave"));
    formSave->setMinimumHeight(40);
    formSave->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                           " font-weight: 600; }")
                                .arg(accent));
    connect(formSave, &QPushButton::clicked, this, [this] { save(); });
    fields->addSpacing(6);
    fields->addWidget(formSave);
    cards->addWidget(form_);
    cards->addStretch();
    // Comes after the layout is in place: QScrollArea does not show a widget whose layout is added
    // later. The scroll area now owns the list and the cards in it.
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
}

// Records the button in chips_, where redraw() finds it to restyle. The handler captures the value
// by copy because it runs long after this call has returned.
QPushButton* YoutubeLiveSetupScreen::chip(const QString& text, const QString& value)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("privacy_") + value);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, [this, value] {
        privacy_ = value;
        redraw();
    });
    chips_.emplace_back(value, button);
    return button;
}

// Shows exactly one of three parts: the connect note while disconnected, the form when connected
// with titles allowed, the titles note otherwise. The Save in the bar follows titleAllowed_ alone,
// so it also shows while disconnected, and result() then carries connected_ as false. With titles
// not allowed both Save buttons are hidden.
void YoutubeLiveSetupScreen::redraw()
{
    const LivePalette& pal = LivePalette::of(this);
    barSave_->setVisible(titleAllowed_);
    connectNote_->setVisible(!connected_);
    form_->setVisible(connected_ && titleAllowed_);
    titlesNote_->setVisible(connected_ && !titleAllowed_);
    for (const auto& [value, button] : chips_) {
        const bool chosen = value == privacy_;
        button->setStyleSheet(
            chosen ? QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid %1; border-radius: 16px;"
                                    " padding: 6px 16px; font-weight: 700; }")
                         .arg(ytSetupCss(kAccent))
                   : QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 16px;"
                                    " padding: 6px 16px; }")
                         .arg(ytSetupCss(pal.text), ytSetupCss(pal.lineStrong)));
    }
    thumbPreview_->setVisible(thumb_.has_value());
    // The picture is read from its path again at each redraw, even one caused by a privacy chip,
    // and a file that has gone since shows as a black box.
    if (thumb_)
        thumbPreview_->setPixmap(ytThumbnail(*thumb_));
    thumbButton_->setText(thumb_ ? QStringLiteral("Change thumbnail") : QStringLiteral("Add thumbnail"));
    thumbRemove_->setVisible(thumb_.has_value());
}

QCoro::Task<void> YoutubeLiveSetupScreen::refreshAllowed()
{
    // Copied into the coroutine before it suspends, because alive_ itself is a member and goes
    // with the page.
    const std::shared_ptr<bool> alive = alive_;
    try {
        auto asking = AuthService::instance().youtubeStatus();
        const nlohmann::ordered_json reply = co_await asking;
        const auto status = reply.find("status");
        // The page's flag is tested before any member is used. A reply without a boolean "status"
        // of true says nothing about titles, so the present setting stays.
        if (!*alive || status == reply.end() || !status->is_boolean() || !status->get<bool>())
            co_return;
        const auto titles = reply.find("titles_available");
        // Only an explicit false turns titles off: {"status": true} allows them, and so does a
        // "titles_available" that is not a boolean.
        const bool allowed = !(titles != reply.end() && titles->is_boolean() && !titles->get<bool>());
        if (allowed != titleAllowed_) {
            titleAllowed_ = allowed;
            redraw();
        }
    } catch (const std::exception&) {
        // The last reading stays.
    }
}

QCoro::Task<void> YoutubeLiveSetupScreen::pickThumbnail()
{
    const std::shared_ptr<bool> alive = alive_;
    auto picking = options_.pickImage(this);
    const std::optional<QString> picked = co_await picking;
    // A cancelled pick keeps the earlier thumbnail; only the remove button or forgetSavedDetails()
    // clears it.
    if (!*alive || !picked)
        co_return;
    thumb_ = picked; // used where it lies
    redraw();
}

// Runs when the card reports lost access. The privacy goes back to "public", not to the value the
// page was opened with, while titleAllowed_ is kept. Clearing connected_ hides the form, so a
// later connection starts with empty fields.
void YoutubeLiveSetupScreen::forgetSavedDetails()
{
    title_->clear();
    description_->clear();
    privacy_ = QStringLiteral("public");
    thumb_.reset();
    connected_ = false;
    redraw();
}

// Trims the ends of both texts, so a title of only spaces comes back empty. The values are
// positional and must follow the field order of YoutubeLiveSetup.
YoutubeLiveSetup YoutubeLiveSetupScreen::result() const
{
    return {connected_, title_->text().trimmed(), description_->toPlainText().trimmed(), privacy_, thumb_};
}

// The details are taken once, so the signal and the caller of show() get the same values even if a
// slot changes the page. The signal goes out before the pop, while the page is still on the
// navigator; without a navigator it is the only effect. Nothing is validated here, and an empty
// title goes through.
void YoutubeLiveSetupScreen::save()
{
    const YoutubeLiveSetup details = result();
    emit saved(details);
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->popWithResult(this, QVariant::fromValue(details));
}
