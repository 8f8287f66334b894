/*
 * Holds the desk's state for web page boxes and turns pasted links into player addresses.
 * install() hangs this object into the studio's hooks, through which polls, scene changes and the
 * desk's buttons reach it. Toggles change the local mark first, rebuild the layout and then tell
 * LiveStreamService without waiting; the two polls bring the engine's answers back and correct the
 * marks or the player bars. Box indexes of the program scene are the keys shared by the marks, the
 * polls and the service calls. The address and size helpers keep no state and also serve the page
 * section.
 */
#include "app/screens/live_studio/sources/web_pages.h"

#include "app/data/video_service_hosts.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/web_page_list.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_stream_service.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/live_dialog_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <limits>

namespace {
namespace web_pages_parts {

// The largest int, held in 64 bits: sums can be made in the wider type and clamped, after which
// the cast to int loses nothing.
constexpr std::int64_t kSecondsCap = std::numeric_limits<int>::max();

QString host(VideoService service, VideoHostRole role)
{
    return QString::fromLatin1(videoServiceHost(service, role));
}

const VideoServiceHost* serviceHostOf(const QString& bareHost)
{
    for (const VideoServiceHost& h : kVideoServiceHosts)
        if (bareHost == QLatin1String(h.host))
            return &h;
    return nullptr;
}

// A run of digits as a number that stops growing at the cap, so no length overflows.
std::int64_t digitsValue(QStringView digits)
{
    std::int64_t value = 0;
    // Callers pass only 0-9, as matched by their patterns. Before each clamp the value is at most
    // ten times the cap plus 9, far below the 64-bit limit. For "90" it goes 0, 9, 90.
    for (const QChar c : digits)
        value = std::min(kSecondsCap, value * 10 + (c.unicode() - u'0'));
    return value;
}

QString facebookPlayer(const QString& withScheme)
{
    // The page address is encoded in full, so its own "&" becomes "%26" and can't end the href
    // value. Both texts go into one arg() call: encoded text holds sequences such as "%2F", and a
    // single pass does not mistake them for place markers.
    return QStringLiteral("https://www.%1/plugins/video.php?href=%2&show_text=false&autoplay=true&width=1280")
        .arg(host(VideoService::facebook, VideoHostRole::main),
             QString::fromLatin1(QUrl::toPercentEncoding(withScheme, "!*'()")));
}

QString youTubeEmbed(const QString& id, int start, const QString& list)
{
    QString out = QStringLiteral("https://www.%1/embed/%2"
                                 "?autoplay=1&playsinline=1&rel=0&modestbranding=1&iv_load_policy=3&controls=0&enablejsapi=1")
                      .arg(host(VideoService::youTube, VideoHostRole::main), id);
    // A start of 0 means none was given, so the parameter is left out.
    if (start > 0)
        out += QStringLiteral("&start=") + QString::number(start);
    if (!list.isEmpty())
        out += QStringLiteral("&list=") + list;
    return out;
}

QString youTubePlaylist(const QString& list)
{
    return QStringLiteral("https://www.%1/embed/videoseries?list=%2&autoplay=1&playsinline=1&controls=0&enablejsapi=1")
        .arg(host(VideoService::youTube, VideoHostRole::main), list);
}

std::optional<QString> queryValue(const QUrlQuery& query, const QString& key)
{
    // Keeps a missing key apart from one with an empty value. playerOnlyUrl() relies on this: with
    // "t=&start=30" the empty `t` counts as given, `start` is not looked at and the video begins
    // at 0.
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

LiveDialogField* dialogField(const QString& hint, const QString& text, QWidget* parent)
{
    auto* field = new LiveDialogField(LiveDialog::fieldDecoration(hint), LiveDialog::fieldTextStyle(14), parent);
    field->lineEdit()->setText(text);
    return field;
}

} // namespace web_pages_parts
} // namespace

namespace wpp = web_pages_parts;

// The studio is the QObject parent, so this object is destroyed along with it. The object name is
// the one that of() searches for; change both together.
WebPages::WebPages(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    setObjectName(QStringLiteral("liveWebPages"));
}

WebPages* WebPages::attach(LiveStudio* screen)
{
    return screen_part::attach<WebPages>(screen);
}

WebPages* WebPages::of(const LiveStudio* screen)
{
    return screen_part::find<WebPages>(screen, QStringLiteral("liveWebPages"));
}

// Fills the hooks that are still empty and leaves those already set by others alone. The handlers
// hold a QPointer rather than `this`, because the hooks are stored in the studio's objects and may
// be called when this one is gone.
void WebPages::install()
{
    QPointer<WebPages> self(this);
    StudioHooks& h = screen_->hooks();
    if (!h.pollBrowserMedia)
        h.pollBrowserMedia = [self] {
            if (self)
                self->fire(self->pollBrowserMedia());
        };
    if (!h.pollBrowserInteract)
        h.pollBrowserInteract = [self] {
            if (self)
                self->fire(self->pollBrowserInteract());
        };
    if (!h.clearBrowserMarks)
        h.clearBrowserMarks = [self] {
            if (self)
                self->clearMarks();
        };
    // This hook is chained instead of filled: the step that was there before runs first, then the
    // interact mark is dropped.
    StudioHooks::Step before = h.sceneSelected;
    h.sceneSelected = [self, before] {
        if (before)
            before();
        if (self)
            self->sceneSelected();
    };
    if (!h.desk.browserWindowsInScene)
        h.desk.browserWindowsInScene = [self] { return self ? static_cast<int>(self->browserWindowsInScene().size()) : 0; };
    if (!h.desk.browserMarked)
        h.desk.browserMarked = [self] { return self && (!self->paused_.isEmpty() || !self->muted_.isEmpty()); };
    if (!h.desk.openBrowserList)
        h.desk.openBrowserList = [self] {
            if (self)
                self->fire(self->openBrowserList());
        };
    PcLayout& layout = screen_->pcLayout();
    if (!layout.browserInteractHook)
        layout.browserInteractHook = [self](int win) {
            if (self)
                self->toggleBrowserInteract(win);
        };
}

// Same pattern as in the page section: the coroutine is already running and goes on after its Task
// is dropped. Code after a co_await must therefore check that this object still exists.
void WebPages::fire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

void WebPages::rebuild()
{
    screen_->pcLayout().rebuild();
}

// ---- Addresses ----

QString WebPages::playerOnlyUrl(const QString& text)
{
    // Returns the player address for a known video link, and the trimmed text for whatever it
    // can't place. Example: a short link with the path "/abc?t=1m30s" gives id "abc" and start 90,
    // so an embed address with "&start=90". Its own results come back unchanged, so an address can
    // pass through again when the dialog is reopened.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    // Without a scheme QUrl would read "host/path" as a path and report no host.
    const QString withScheme = trimmed.contains(QLatin1String("://")) ? trimmed : QStringLiteral("https://") + trimmed;
    const QUrl url(withScheme, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return trimmed;
    QString bare = url.host().toLower();
    if (bare.startsWith(QLatin1String("www.")))
        bare = bare.mid(4);
    if (bare.startsWith(QLatin1String("m.")))
        bare = bare.mid(2);
    const VideoServiceHost* service = wpp::serviceHostOf(bare);
    if (!service)
        return trimmed;
    // Facebook links are wrapped whole, since the player takes the page's address as a parameter;
    // no id is cut out of the path.
    if (service->service == VideoService::facebook)
        return url.path(QUrl::FullyEncoded).contains(QLatin1String("plugins/video.php")) ? trimmed
                                                                                          : wpp::facebookPlayer(withScheme);
    const QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!segments.isEmpty() && segments[0] == QLatin1String("embed"))
        return trimmed;
    const QUrlQuery query(url);
    QString id;
    // Three link forms carry an id: the first path part on a short link host, the part after
    // "shorts" or "live", and the `v` parameter of "watch". value(0) gives an empty string for an
    // empty path, so a bare host falls through with no id.
    if (service->role == VideoHostRole::shortLink)
        id = segments.value(0);
    else if (segments.size() >= 2 && (segments[0] == QLatin1String("shorts") || segments[0] == QLatin1String("live")))
        id = segments[1];
    else if (segments.value(0) == QLatin1String("watch"))
        id = wpp::queryValue(query, QStringLiteral("v")).value_or(QString());
    const QString list = wpp::queryValue(query, QStringLiteral("list")).value_or(QString());
    // Without a video id a playlist can still be played; with neither, such as on a channel page,
    // the address stays as typed.
    if (id.isEmpty())
        return list.isEmpty() ? trimmed : wpp::youTubePlaylist(list);
    std::optional<QString> start = wpp::queryValue(query, QStringLiteral("t"));
    if (!start)
        start = wpp::queryValue(query, QStringLiteral("start"));
    return wpp::youTubeEmbed(id, youTubeSeconds(start), list);
}

// Reads "90" as 90 and "1h2m3s" as 3600 + 120 + 3 = 3723. A negative number counts as 0, and so
// does text that fits neither form, such as "1:30". In "1h30" the last digits have no unit and are
// skipped, which leaves 3600.
int WebPages::youTubeSeconds(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return 0;
    static const QRegularExpression whole(QStringLiteral("^([+-]?)([0-9]+)$"));
    if (const QRegularExpressionMatch m = whole.match(*text); m.hasMatch())
        return m.captured(1) == QLatin1String("-") ? 0 : static_cast<int>(wpp::digitsValue(m.capturedView(2)));
    static const QRegularExpression group(QStringLiteral("([0-9]+)([hms])"));
    std::int64_t total = 0;
    for (auto it = group.globalMatch(text->toLower()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QChar unit = m.capturedView(2).front();
        const std::int64_t scale = unit == u'h' ? 3600 : unit == u'm' ? 60 : 1;
        // Each product is at most the cap times 3600, which fits easily into 64 bits; clamping
        // after each group keeps the sum there however many groups follow.
        total = std::min(wpp::kSecondsCap, total + wpp::digitsValue(m.capturedView(1)) * scale);
    }
    return static_cast<int>(total);
}

bool WebPages::hasBuiltInPlayer(const std::optional<QString>& url)
{
    const QString text = url.value_or(QString());
    // A plain text search in the stored address, so it recognises the forms built above as well as
    // embed addresses the operator pasted.
    return text.contains(wpp::host(VideoService::youTube, VideoHostRole::main) + QStringLiteral("/embed/"))
           || text.contains(wpp::host(VideoService::youTube, VideoHostRole::noCookie) + QStringLiteral("/embed/"))
           || text.contains(wpp::host(VideoService::facebook, VideoHostRole::main) + QStringLiteral("/plugins/video.php"));
}

// ---- Page sizes ----

std::vector<WebPages::SizeChoice> WebPages::sizeChoices()
{
    static const std::pair<int, int> presets[] = {{1280, 720}, {1920, 1080}, {1600, 900}, {854, 480}, {1080, 1920}};
    std::vector<SizeChoice> out;
    // The key without spaces is what WebPageSection::chooseSize() splits at the "x"; the label
    // with spaces is for display. "fit" and "custom" are compared there by name, so a changed key
    // must be changed in both places.
    for (const auto& [w, h] : presets)
        out.push_back({QStringLiteral("%1x%2").arg(w).arg(h), QStringLiteral("%1 x %2").arg(w).arg(h)});
    out.push_back({QStringLiteral("fit"), tr("Fit to box")});
    out.push_back({QStringLiteral("custom"), tr("Custom size...")});
    return out;
}

QString WebPages::currentSizeChoice(const LiveSource& source)
{
    // Fit wins over the stored numbers: a fitted box that still holds 1280 x 720 is shown as
    // "fit", not as that preset.
    if (source.browserFit)
        return QStringLiteral("fit");
    const QString key = QStringLiteral("%1x%2").arg(source.browserW).arg(source.browserH);
    for (const SizeChoice& c : sizeChoices())
        if (c.key == key)
            return key;
    return QStringLiteral("custom");
}

bool WebPages::pageSizeAllowed(int width, int height)
{
    return width >= kMinPageW && width <= kMaxPageW && height >= kMinPageH && height <= kMaxPageH;
}

std::optional<std::pair<int, int>> WebPages::readPageSize(const QString& width, const QString& height)
{
    // toInt() gives 0 for text that is not a number, so turning such text away rests on the lower
    // bounds in pageSizeAllowed().
    const int w = width.trimmed().toInt();
    const int h = height.trimmed().toInt();
    if (!pageSizeAllowed(w, h))
        return std::nullopt;
    return std::make_pair(w, h);
}

// ---- Dialogs ----

QCoro::Task<std::optional<QString>> WebPages::askBrowserUrl(std::optional<QString> initial)
{
    auto* dialog = new LiveDialog(tr("Web page"));
    dialog->setObjectName(QStringLiteral("webPageAddress"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    LiveDialogField* field = wpp::dialogField(QStringLiteral("https://example.com/live"),
                                              initial.value_or(QStringLiteral("https://")), content);
    field->setObjectName(QStringLiteral("webPageAddressField"));
    column->addWidget(field);
    dialog->setContent(content);
    QLineEdit* edit = field->lineEdit();
    const auto use = [dialog, edit] { dialog->close(edit->text().trimmed()); };
    dialog->setActions({LiveDialog::quietAction(tr("Cancel"), [dialog] { dialog->close(std::nullopt); }),
                        LiveDialog::primaryAction(tr("Use page"), use)});
    QObject::connect(edit, &QLineEdit::returnPressed, dialog, use);
    auto running = LiveDialog::run(screen_, dialog);
    // Set between starting the dialog and awaiting it: past the co_await the dialog has already
    // been answered.
    edit->setFocus();
    const std::optional<QVariant> result = co_await running;
    if (!result)
        co_return std::nullopt;
    const QString text = result->toString();
    // An emptied field comes back as an empty string and a cancel as no value, so callers can tell
    // them apart.
    co_return text.isEmpty() ? text : playerOnlyUrl(text);
}

QCoro::Task<std::optional<std::pair<int, int>>> WebPages::askBrowserSize(int width, int height)
{
    auto* dialog = new LiveDialog(tr("Custom size"));
    dialog->setObjectName(QStringLiteral("webPageSize"));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    LiveDialogField* w = wpp::dialogField(tr("1280"), QString::number(width), content);
    LiveDialogField* h = wpp::dialogField(tr("720"), QString::number(height), content);
    w->setObjectName(QStringLiteral("webPageWidth"));
    h->setObjectName(QStringLiteral("webPageHeight"));
    for (LiveDialogField* f : {w, h}) {
        f->setFixedWidth(110);
        row->addWidget(f);
    }
    row->addStretch(1);
    dialog->setContent(content);
    QLineEdit* we = w->lineEdit();
    QLineEdit* he = h->lineEdit();
    dialog->setActions({LiveDialog::quietAction(tr("Cancel"), [dialog] { dialog->close(std::nullopt); }),
                        LiveDialog::primaryAction(tr("Use size"), [dialog, we, he] {
                            // The pair travels through the dialog's QVariant result as a QSize and
                            // is unpacked again below.
                            const auto size = readPageSize(we->text(), he->text());
                            // Out of range or not a number: closed without a word.
                            dialog->close(size ? std::optional<QVariant>(QSize(size->first, size->second)) : std::nullopt);
                        })});
    auto running = LiveDialog::run(screen_, dialog);
    const std::optional<QVariant> result = co_await running;
    if (!result)
        co_return std::nullopt;
    const QSize size = result->toSize();
    co_return std::make_pair(size.width(), size.height());
}

// ---- The desk's marks ----

void WebPages::setInteractWin(std::optional<int> win)
{
    interactWin_ = win;
    // Counts each call, even when the value stays the same. Page 2 switched off and on again ends
    // with the same mark but a count two higher, which is how pollBrowserInteract() notices that
    // its reply is out of date.
    ++interactSwitches_;
    // The preview's touch icon over a page box shows the same mark.
    screen_->pcLayout().interactiveBrowser = win;
}

void WebPages::toggleBrowserInteract(int win)
{
    // At most one page is interactive. With page 1 marked, toggling 3 sends "off" for 1, moves the
    // mark and sends "on" for 3; toggling 3 again clears the mark and sends "off" for 3.
    const bool on = interactWin_ != win;
    // A paused page takes no input, so it is resumed first. remove() reports whether there was a
    // mark, so a page that wasn't paused gets no extra call.
    if (on && paused_.remove(win))
        fire(LiveStreamService::setBrowserPaused(win, false));
    // Must come before setInteractWin(), which overwrites the index of the page to switch off.
    if (on && interactWin_)
        fire(LiveStreamService::setBrowserInteractive(*interactWin_, false));
    setInteractWin(on ? std::optional<int>(win) : std::nullopt);
    rebuild();
    fire(LiveStreamService::setBrowserInteractive(win, on));
}

void WebPages::togglePaused(int win)
{
    const bool pause = !paused_.contains(win);
    if (pause) {
        paused_.insert(win);
        // A paused page takes no input; the engine closes its window on its own.
        if (interactWin_ == win)
            setInteractWin(std::nullopt);
    } else {
        // Resuming does not bring back an interact mark that the pause removed.
        paused_.remove(win);
    }
    rebuild();
    fire(LiveStreamService::setBrowserPaused(win, pause));
}

void WebPages::toggleMuted(int win)
{
    // The new state is taken from the desk's own mark, not from the engine, and is shown before
    // the service has answered.
    const bool mute = !muted_.contains(win);
    if (mute)
        muted_.insert(win);
    else
        muted_.remove(win);
    rebuild();
    fire(LiveStreamService::setBrowserMuted(win, mute));
}

// Drops the desk's marks without calling the engine or rebuilding the layout; the interact mark is
// not touched.
void WebPages::clearMarks()
{
    paused_.clear();
    muted_.clear();
}

void WebPages::sceneSelected()
{
    // Box indexes mean other boxes in another scene, so the mark can't be carried over. The raised
    // switch count also makes a poll still under way discard its reply.
    setInteractWin(std::nullopt);
}

// ---- The program scene's pages ----

std::vector<std::pair<int, LiveSource>> WebPages::browserWindowsInScene() const
{
    std::vector<std::pair<int, LiveSource>> out;
    const LiveScene* program = screen_->state().activeScene();
    if (!program)
        return out;
    // Empty slots and other sources are skipped but keep their number, as the engine is addressed
    // by box index: page, empty, camera, page gives 0 and 3. The sources are copies, so changing
    // them does not change the scene.
    for (std::size_t i = 0; i < program->windows.size(); ++i)
        if (program->windows[i] && program->windows[i]->type == LiveSourceType::browser)
            out.emplace_back(static_cast<int>(i), *program->windows[i]);
    return out;
}

QCoro::Task<void> WebPages::openBrowserList()
{
    auto fetching = LiveStreamService::browserTitles();
    std::map<int, QString> titles = co_await fetching;
    QPointer<WebPages> self(this);
    if (!self)
        co_return;
    auto showing = WebPageList::show(*this, screen_, std::move(titles));
    co_await showing;
}

// ---- Polls ----

void WebPages::bumpPlayerBarTick()
{
    ++barTick_;
    emit playerBarTicked();
}

QCoro::Task<void> WebPages::pollBrowserMedia()
{
    // One request at a time: a tick that arrives while a reply is pending is dropped, so replies
    // can't overtake each other.
    if (mediaPolling_)
        co_return;
    mediaPolling_ = true;
    QPointer<WebPages> self(this);
    auto asking = LiveStreamService::browserMedia();
    std::map<int, BrowserMedia> reply = co_await asking;
    // Nothing of this object may be touched before this test, not even the polling flag.
    if (!self)
        co_return;
    mediaPolling_ = false;
    // Equal size plus each new key found among the old ones means the same set: {1, 2} against {1,
    // 3} has equal sizes, but 3 is missing. It has to be worked out before the move below replaces
    // the old map.
    const bool sameKeys = reply.size() == media_.size()
                          && std::all_of(reply.begin(), reply.end(), [this](const auto& e) { return media_.count(e.first) > 0; });
    media_ = std::move(reply);
    // A changed set also repaints: the stage keeps the bars whose windows it still shows.
    bumpPlayerBarTick();
    // New positions or times alone need just the tick; the layout is rebuilt when a page with
    // media came or went.
    if (!sameKeys)
        rebuild();
}

QCoro::Task<void> WebPages::pollBrowserInteract()
{
    // With no page marked there is nothing to confirm, so the engine is not asked.
    if (interactPolling_ || !interactWin_)
        co_return;
    interactPolling_ = true;
    // Mark and count are noted before the wait, to be compared with their values afterwards.
    const int asked = *interactWin_;
    const std::uint64_t switches = interactSwitches_;
    QPointer<WebPages> self(this);
    auto asking = LiveStreamService::browserInteracting();
    const std::optional<int> answer = co_await asking;
    if (!self)
        co_return;
    interactPolling_ = false;
    // The operator switched while the reply was on its way (to another page, or off and on
    // again): the reply tells of the state before.
    if (interactSwitches_ != switches || answer == asked)
        co_return;
    // The engine has the last word: no value clears the mark, as when its window was closed there,
    // and another index moves it.
    setInteractWin(answer);
    rebuild();
}
