/*
 * Loads a list of videos from the backend and shows it as cards, switching a stacked layout
 * between a spinner and one scrolling list page. reload() raises the spinner and starts the
 * fetch() coroutine, whose videos or failure text go to showVideos(), which rebuilds the cards and
 * picks the grid or the empty view. layoutGrid() places the cards by hand after each rebuild and
 * whenever the viewport is resized. A generation counter lets only the latest fetch change the
 * page. A tap goes through openVideo(), which checks the address before a launcher gets it.
 */
#include "app/screens/how_to_use_screen.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/browse_state_views.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/spinner.h"
#include "app/widgets/tutorial_card.h"
#include "platform/url_launcher.h"

namespace {

constexpr int kTutorialColumnWidth = 360;
constexpr int kTutorialMaxColumns = 4;
constexpr int kOpenFailureMs = 4000;

// A function-local static, so one launcher is shared by all screens of this class. It stays empty
// until one is set, and openVideo() then takes the desktop's way.
HowToUseScreen::UrlLauncher& tutorialLauncher()
{
    static HowToUseScreen::UrlLauncher launcher;
    return launcher;
}

QString tutorialField(const nlohmann::ordered_json& video, const char* key)
{
    // A missing key or a value that is no string gives an empty string; without the type test, a
    // null title in one entry would throw and lose the whole list.
    auto it = video.find(key);
    return it != video.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Only web addresses leave the application; a "file:", "javascript:" or custom scheme
// from the list could run or open something local.
bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // Text without a scheme parses as a relative path and fails the scheme test; a web scheme
    // without a host has nowhere to go and is refused too.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

HowToUseScreen::HowToUseScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HowToUseScreen"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(BrowseStateViews::topBar(this, QStringLiteral("Training Video / ट्रेनिंग वीडियो")));
    auto* body = new QWidget(this);
    states_ = new QStackedLayout(body);
    l->addWidget(body, 1);

    spinnerPage_ = Spinner::centredPage(body);
    states_->addWidget(spinnerPage_);
    // Sets scroll_, grid_ and the empty view, so it must run before PullRefresh gets scroll_ and
    // before reload(), whose result fills them.
    states_->addWidget(buildListPage());

    PullRefresh::attach(scroll_, this, [this] { reload(); });
    reload();
}

QWidget* HowToUseScreen::buildListPage()
{
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("tutorialList"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // the empty list can be pulled too
    scroll_->viewport()->installEventFilter(this);
    auto* page = new QWidget;
    auto* pv = new QVBoxLayout(page);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(0);
    grid_ = new QWidget(page);
    grid_->setObjectName(QStringLiteral("tutorialGrid"));
    pv->addWidget(grid_);

    emptyView_ = new QWidget(page);
    auto* ev = new QVBoxLayout(emptyView_);
    ev->setContentsMargins(16, 120, 16, 16);
    ev->setSpacing(10);
    auto* icon = new QLabel(emptyView_);
    icon->setPixmap(BrowseIcons::line(BrowseIcons::Line::play, 56, AppTheme::current().colors.onSurfaceVariant));
    icon->setAlignment(Qt::AlignCenter);
    emptyText_ = new QLabel(emptyView_);
    emptyText_->setObjectName(QStringLiteral("tutorialMessage"));
    emptyText_->setTextFormat(Qt::PlainText);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    auto* hint = new QLabel(QStringLiteral("Pull down to refresh"), emptyView_);
    hint->setObjectName(QStringLiteral("tutorialPullHint"));
    hint->setProperty("role", QStringLiteral("secondary"));
    hint->setAlignment(Qt::AlignCenter);
    ev->addWidget(icon);
    ev->addWidget(emptyText_);
    ev->addWidget(hint);
    pv->addWidget(emptyView_);
    pv->addStretch(1);
    scroll_->setWidget(page);
    return scroll_;
}

int HowToUseScreen::columnsFor(int width)
{
    // A page 1000 wide gives (1000 - 32) / 360 = 2 columns; one 300 wide gives 0, raised to 1. The
    // gaps are not counted here, so a card can come out a little narrower than 360.
    const int available = qMin(width, kMaxGridWidth);
    return qBound(1, (available - 2 * kMargin) / kTutorialColumnWidth, kTutorialMaxColumns);
}

int HowToUseScreen::cardWidthFor(int width)
{
    const int available = qMin(width, kMaxGridWidth);
    const int columns = columnsFor(width);
    // For 1000 wide and 2 columns: (1000 - 32 - 14) / 2 = 477.
    return (available - 2 * kMargin - kGap * (columns - 1)) / columns;
}

bool HowToUseScreen::showsEmptyView() const
{
    // isVisibleTo() ignores whether the window itself is shown. The loading_ test is needed
    // because the last result stays in the list page behind the spinner.
    return !loading_ && emptyView_->isVisibleTo(scroll_);
}

void HowToUseScreen::reload()
{
    loading_ = true;
    message_.clear();
    states_->setCurrentWidget(spinnerPage_);
    AppErrorHooks::runGuarded(fetch(QPointer<HowToUseScreen>(this)));
}

QCoro::Task<void> HowToUseScreen::fetch(QPointer<HowToUseScreen> self)
{
    // Runs before the first wait, while the calling screen surely exists, so self needs no check
    // yet.
    const int generation = ++self->generation_;
    QList<Video> videos;
    QString message;
    try {
        QCoro::Task<ApiService::Json> call = ApiService::instance().get(QStringLiteral("tutorial_videos/list_user"));
        const ApiService::Json reply = co_await std::move(call);
        auto status = reply.find("status");
        // Only a boolean true is success; a 1 or "true" goes to the error branch. Success without
        // a "videos" array leaves the message empty and shows as an empty list, not as a failure.
        if (status != reply.end() && status->is_boolean() && status->get<bool>()) {
            auto list = reply.find("videos");
            if (list != reply.end() && list->is_array()) {
                for (const auto& video : *list) {
                    if (video.is_object())
                        videos.push_back({tutorialField(video, "title"), tutorialField(video, "thumbnail_url"),
                                          tutorialField(video, "youtube_url")});
                }
            }
        } else {
            message = tutorialField(reply, "message");
            if (message.isEmpty())
                message = QStringLiteral("Could not load tutorials");
        }
    } catch (...) {
        message = QStringLiteral("Could not load tutorials");
    }
    // After two quick reloads generation_ is 2: the first reply still holds 1 and is dropped, the
    // second is shown.
    if (self && self->generation_ == generation) // a page left or reloaded meanwhile keeps its state
        self->showVideos(std::move(videos), std::move(message));
}

void HowToUseScreen::showVideos(QList<Video> videos, QString message)
{
    loading_ = false;
    message_ = std::move(message);
    qDeleteAll(cards_);
    cards_.clear();
    for (const Video& video : videos) {
        const QString address = video.youtubeUrl;
        cards_.push_back(new TutorialCard(video.title, video.thumbnailUrl, [this, address] { openVideo(address); }, grid_));
    }
    grid_->setVisible(!cards_.isEmpty());
    emptyView_->setVisible(cards_.isEmpty());
    emptyText_->setText(message_.isEmpty() ? QStringLiteral("No tutorials available yet") : message_);
    states_->setCurrentWidget(scroll_);
    layoutGrid();
    // Children added to a parent that is already visible stay hidden until shown; by now they have
    // their places.
    for (TutorialCard* card : cards_)
        card->show();
}

void HowToUseScreen::layoutGrid()
{
    const int width = scroll_->viewport()->width();
    columns_ = columnsFor(width);
    const int cardWidth = cardWidthFor(width);
    const int cardHeight = TutorialCard::heightFor(cardWidth);
    // Centres the grid once the page is wider than the limit: at 1600 the left edge is (1600 -
    // 1400) / 2 + 16 = 116.
    const int left = (width - qMin(width, kMaxGridWidth)) / 2 + kMargin;
    for (int i = 0; i < cards_.size(); ++i) {
        const int row = i / columns_;
        const int column = i % columns_;
        cards_[i]->setGeometry(left + column * (cardWidth + kGap), kMargin + row * (cardHeight + kGap), cardWidth,
                               cardHeight);
    }
    // Rounds up: 5 cards in 2 columns give (5 + 1) / 2 = 3 rows. No layout manages the cards, so
    // the height must be fixed here for the page to scroll far enough.
    const int rows = (int(cards_.size()) + columns_ - 1) / columns_;
    grid_->setFixedHeight(rows > 0 ? 2 * kMargin + rows * cardHeight + (rows - 1) * kGap : 0);
}

bool HowToUseScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        layoutGrid();
    return QWidget::eventFilter(watched, event);
}

void HowToUseScreen::openVideo(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return;
    // Strict parsing makes an address with forbidden characters invalid instead of repairing it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!isWebAddress(url)) {
        showOpenFailure();
        return;
    }
    if (const UrlLauncher& launcher = tutorialLauncher()) {
        bool opened = false;
        try {
            opened = launcher(url);
        } catch (...) {
            opened = false;
        }
        if (!opened)
            showOpenFailure();
        return;
    }
    // The desktop's handler says by its exit status whether anything took the address;
    // a launch that only started the handler would report every failure as opened.
    QPointer<HowToUseScreen> self(this);
    platform::UrlLauncher::open(url.toString(QUrl::FullyEncoded), [self](bool opened) {
        if (!opened && self)
            self->showOpenFailure();
    });
}

void HowToUseScreen::showOpenFailure()
{
    Notice::show(this, QStringLiteral("Could not open YouTube"), kOpenFailureMs);
}

void HowToUseScreen::setUrlLauncherForTesting(UrlLauncher launcher)
{
    tutorialLauncher() = std::move(launcher);
}
