/*
 * Runs one web page in a view that is never put on screen and streams its pictures and events out
 * over the socket. A timer drives grabFrame, which copies the view's picture into the shared frame
 * region and announces it; sendFrameBuffer announces the region itself at the start and after a
 * change of size. Input goes the other way, as Qt events made from messages or from the optional
 * window, to the view's drawing widget. Outgoing messages pass through send, which adds the page
 * id.
 */
#include "page_host.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>

#include "browser_protocol.h"
#include "frame_grabber.h"
#include "helper_socket.h"
#include "interactive_window.h"
#include "query_router.h"

using engine::EncodableMap;
using engine::EncodableValue;

namespace {

std::string utf8(const QString& s)
{
    return s.toStdString();
}

double number(const EncodableMap& m, const char* key, double def)
{
    return browser_protocol::messageDouble(m, key, def);
}

QString text(const EncodableMap& m, const char* key)
{
    return QString::fromStdString(browser_protocol::messageText(m, key));
}

// Milliseconds between frames. 60 gives 1000 / 60 = 16.67, rounded to 17; 500 is capped at 120 and
// gives 8; zero, negative and non-finite rates count as 30 and give 33.
int intervalForFps(double fps)
{
    const double clamped = std::isfinite(fps) && fps > 0 ? std::min(fps, 120.0) : 30.0;
    return std::max(1, int(std::lround(1000.0 / clamped)));
}

// Takes one button, not a mask: a sum such as 3 gives NoButton.
Qt::MouseButton buttonOf(int64_t b)
{
    switch (b) {
    case 1: return Qt::LeftButton;
    case 2: return Qt::RightButton;
    case 4: return Qt::MiddleButton;
    default: return Qt::NoButton;
    }
}

} // namespace

// The page of a hosted view: passes console lines on, keeps the main frame on web
// addresses, opens no pop-ups and grants no device or feature.
class HostedPage : public QWebEnginePage {
public:
    HostedPage(QWebEngineProfile* profile, std::function<void(int, const QString&, int, const QString&)> console,
               QObject* parent)
        : QWebEnginePage(profile, parent), console_(std::move(console))
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    }

protected:
    // Holds main-frame navigations, including those the page starts itself, to the same rule as
    // navigate; the rule does not apply to frames inside the page.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        // setHtml arrives as a data: navigation; only the one this host asked for passes.
        if (url.scheme() == QLatin1String("data") && inlineExpected_) {
            // Used up by the first data: navigation, so a later one from the page falls through to
            // the scheme check and is refused.
            inlineExpected_ = false;
            return true;
        }
        return PageHost::isLoadableUrl(url.toString());
    }

public:
    bool inlineExpected_ = false;

protected:

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override
    {
        console_(int(level), message, line, source);
    }

private:
    std::function<void(int, const QString&, int, const QString&)> console_;
};

// Keeps references to the socket and the profile, so both must outlive this object. The signals
// are connected before navigate runs, so the first load is reported too.
PageHost::PageHost(const Options& options, HelperSocket& socket, QWebEngineProfile& profile, QObject* parent)
    : QObject(parent), options_(options), socket_(socket), view_(std::make_unique<QWebEngineView>())
{
    page_ = new HostedPage(&profile, [this](int level, const QString& message, int line, const QString& source) {
        EncodableMap m = browser_protocol::makeMessage("console");
        m[EncodableValue("level")] = EncodableValue(int32_t(level));
        m[EncodableValue("message")] = EncodableValue(utf8(message));
        m[EncodableValue("source")] = EncodableValue(utf8(source));
        m[EncodableValue("line")] = EncodableValue(int32_t(line));
        send(std::move(m));
    }, this);
    page_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    view_->setPage(page_);
    router_ = new QueryRouter(this);
    router_->install(*page_);
    connectPage();

    // The page's drawing widget must be in the view before the view gets its native
    // window: a drawing widget added later makes the toolkit make that window again,
    // and that one is mapped on the display although the view is never to be shown.
    page_->runJavaScript(QString());
    // Set before show: the view then counts as visible and draws, but no window appears on the
    // display.
    view_->setAttribute(Qt::WA_DontShowOnScreen);
    view_->resize(options_.width, options_.height);
    view_->show();
    FrameGrabber::prepare(*view_, options_.transparent);
    sendFrameBuffer();

    clock_.start();
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &PageHost::grabFrame);
    timer_->start(intervalForFps(options_.fps));
    if (options_.paused) {
        // setPaused returns early when the state is unchanged, so the flag is cleared first to
        // make the call take effect.
        options_.paused = false;
        setPaused(true);
    }
    navigate(options_.url, options_.html);
}

PageHost::~PageHost()
{
    timer_->stop();
    // The window's callback reaches the view through inputTarget, so the window goes first.
    window_.reset();
    // The view goes before its page (a child of this object, deleted after this body).
    view_.reset();
}

void PageHost::send(EncodableMap message, int fd)
{
    message[EncodableValue("pageId")] = EncodableValue(options_.pageId);
    socket_.send(message, fd);
}

void PageHost::connectPage()
{
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        EncodableMap m = browser_protocol::makeMessage("loadState");
        m[EncodableValue("state")] = EncodableValue("loading");
        send(std::move(m));
    });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        EncodableMap m = browser_protocol::makeMessage("loadState");
        // A failed load is also reported as loaded; ok tells the two apart.
        m[EncodableValue("state")] = EncodableValue("loaded");
        m[EncodableValue("ok")] = EncodableValue(ok);
        send(std::move(m));
    });
    connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        EncodableMap m = browser_protocol::makeMessage("title");
        m[EncodableValue("title")] = EncodableValue(utf8(title));
        send(std::move(m));
    });
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                EncodableMap m = browser_protocol::makeMessage("crashed");
                m[EncodableValue("reason")] = EncodableValue(
                    "renderer ended (status " + std::to_string(int(status)) + ", code " + std::to_string(exitCode) + ")");
                send(std::move(m));
            });
    connect(router_, &QueryRouter::queryReceived, this,
            [this](qint64 id, const QString& frameUrl, const QString& request, bool persistent) {
                EncodableMap m = browser_protocol::makeMessage("query");
                m[EncodableValue("id")] = EncodableValue(int64_t(id));
                m[EncodableValue("frameUrl")] = EncodableValue(utf8(frameUrl));
                m[EncodableValue("request")] = EncodableValue(utf8(request));
                m[EncodableValue("persistent")] = EncodableValue(persistent);
                send(std::move(m));
            });
    connect(router_, &QueryRouter::queryCancelled, this, [this](qint64 id) {
        EncodableMap m = browser_protocol::makeMessage("cancelQuery");
        m[EncodableValue("id")] = EncodableValue(int64_t(id));
        send(std::move(m));
    });
}

void PageHost::sendFrameBuffer()
{
    if (!frames_.create(uint32_t(options_.width), uint32_t(options_.height))) {
        EncodableMap m = browser_protocol::makeMessage("console");
        // Level 2 is the error level of Qt's console scale, so the failure shows up among the
        // page's own console lines.
        m[EncodableValue("level")] = EncodableValue(int32_t(2));
        m[EncodableValue("message")] = EncodableValue("frame region could not be made for this size");
        send(std::move(m));
        return;
    }
    const auto& h = frames_.header();
    EncodableMap m = browser_protocol::makeMessage("frameBuffer");
    m[EncodableValue("w")] = EncodableValue(int64_t(h.width));
    m[EncodableValue("h")] = EncodableValue(int64_t(h.height));
    m[EncodableValue("stride")] = EncodableValue(int64_t(h.stride));
    m[EncodableValue("slots")] = EncodableValue(int64_t(h.slotCount));
    send(std::move(m), frames_.fd());
}

// One timer tick: grab, publish, announce. A tick with no region or no picture yet sends nothing,
// and the next one tries again.
void PageHost::grabFrame()
{
    if (!frames_.valid())
        return;
    QWidget* surface = view_->focusProxy();
    // The view can get a new drawing widget, for instance when its renderer is replaced, and that
    // one lacks the transparent setup. The stored pointer is only compared, never followed.
    if (surface && surface != preparedSurface_) {
        FrameGrabber::prepare(*view_, options_.transparent);
        preparedSurface_ = surface;
    }
    const QImage picture = FrameGrabber::grab(*view_);
    if (picture.isNull())
        return;
    // Counts from the clock's start in the constructor and is not reset by a resize or a pause.
    const uint64_t ptsNs = uint64_t(clock_.nsecsElapsed());
    if (window_)
        window_->setPicture(picture);
    const auto published = frames_.publish(picture, ptsNs);
    EncodableMap m = browser_protocol::makeMessage("frameReady");
    m[EncodableValue("slot")] = EncodableValue(int64_t(published.slot));
    m[EncodableValue("seq")] = EncodableValue(int64_t(published.seq));
    m[EncodableValue("ptsNs")] = EncodableValue(int64_t(ptsNs));
    send(std::move(m));
}

void PageHost::resize(int width, int height)
{
    if (width == options_.width && height == options_.height)
        return;
    options_.width = width;
    options_.height = height;
    view_->resize(width, height);
    if (window_)
        window_->setPageSize(QSize(width, height));
    sendFrameBuffer();
}

// The scheme is compared without regard to case. file:, data: and addresses with no scheme are
// refused, and about passes only with the path blank.
bool PageHost::isLoadableUrl(const QString& url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (scheme == "about")
        return parsed.path() == "blank";
    return scheme == "http" || scheme == "https";
}

// A refused address is reported and leaves the current page and the stored options untouched. html
// is shown only with an https address; with http or about:blank the address itself is loaded.
void PageHost::navigate(const QString& url, const QString& html)
{
    if (!isLoadableUrl(url)) {
        EncodableMap m = browser_protocol::makeMessage("loadState");
        m[EncodableValue("state")] = EncodableValue("refused");
        m[EncodableValue("ok")] = EncodableValue(false);
        send(std::move(m));
        return;
    }
    options_.url = url;
    options_.html = html;
    if (!html.isEmpty() && QUrl(url).scheme() == QLatin1String("https")) {
        // Must be set before setHtml, whose data: navigation acceptNavigationRequest would
        // otherwise refuse.
        page_->inlineExpected_ = true;
        page_->setHtml(html, QUrl(url));
        return;
    }
    page_->load(QUrl(url));
}

void PageHost::reload()
{
    page_->triggerAction(QWebEnginePage::Reload);
}

void PageHost::setFps(double fps)
{
    options_.fps = fps;
    // On a stopped timer this sets the interval without starting it, so a paused page stays
    // paused.
    timer_->setInterval(intervalForFps(fps));
}

// Reports each outcome, except that closing a window that is not open does nothing. Opening twice
// keeps the first window and reports open again.
void PageHost::setInteractive(bool open)
{
    auto report = [this](bool ok, const char* state) {
        EncodableMap m = browser_protocol::makeMessage("interactive");
        m[EncodableValue("ok")] = EncodableValue(ok);
        m[EncodableValue("state")] = EncodableValue(state);
        send(std::move(m));
    };
    if (!open) {
        if (window_) {
            window_.reset();
            report(false, "closed");
        }
        return;
    }
    if (window_)
        return report(true, "open");
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return report(false, "failed");
    window_ = std::make_unique<InteractiveWindow>(
        [this] { return inputTarget(); }, QSize(options_.width, options_.height), [this, report] {
            // Closed by its close box: gone once the event is over.
            if (window_) {
                // This runs inside the window's own closeEvent, so deleting it here would pull it
                // from under the running code. release empties window_ at once, so grabFrame stops
                // feeding it, and deleteLater deletes it from the event loop.
                window_.release()->deleteLater();
                report(false, "closed");
            }
        });
    window_->show();
    report(true, "open");
}

// Does nothing when the state is unchanged. The timer stops while paused and resumes at the rate
// stored last, even one set during the pause.
void PageHost::setPaused(bool paused)
{
    if (paused == options_.paused)
        return;
    options_.paused = paused;
    page_->setAudioMuted(paused);
    page_->setLifecycleState(paused ? QWebEnginePage::LifecycleState::Frozen : QWebEnginePage::LifecycleState::Active);
    if (paused)
        timer_->stop();
    else
        timer_->start(intervalForFps(options_.fps));
}

void PageHost::evalJs(const QString& code)
{
    page_->runJavaScript(code);
}

// Falls back to the view itself while it has no drawing widget, so callers need no null check.
QWidget* PageHost::inputTarget() const
{
    QWidget* target = view_->focusProxy();
    return target ? target : view_.get();
}

// Positions are page pixels and need no scaling, since the view has the page's size. An event that
// is not wheel, down or up counts as a move.
void PageHost::mouse(const EncodableMap& message)
{
    const QString kind = text(message, "event");
    const QPointF pos(number(message, "x", 0), number(message, "y", 0));
    const Qt::MouseButton button = buttonOf(int64_t(number(message, "button", 0)));
    // Unlike button, this is a mask of the held buttons in Qt's own bits: 3 means left and right.
    const auto buttons = Qt::MouseButtons::fromInt(int(number(message, "buttons", 0)));
    QWidget* target = inputTarget();
    const QPointF global = target->mapToGlobal(pos);
    if (kind == "wheel") {
        // deltaY is in Qt's eighths of a degree: 120 is 15 degrees, one notch of a common wheel.
        // Only vertical scrolling is passed on.
        QWheelEvent wheel(pos, global, QPoint(), QPoint(0, int(number(message, "deltaY", 0))), buttons,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        return;
    }
    const QEvent::Type type = kind == "down" ? QEvent::MouseButtonPress
        : kind == "up"                       ? QEvent::MouseButtonRelease
                                             : QEvent::MouseMove;
    QMouseEvent event(type, pos, global, type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void PageHost::key(const EncodableMap& message)
{
    // Anything but up counts as a press. key and modifiers are taken as Qt's own numeric values.
    const QEvent::Type type = text(message, "event") == "up" ? QEvent::KeyRelease : QEvent::KeyPress;
    QKeyEvent event(type, int(number(message, "key", 0)),
                    Qt::KeyboardModifiers::fromInt(int(number(message, "modifiers", 0))), text(message, "text"));
    QApplication::sendEvent(inputTarget(), &event);
}

void PageHost::queryReply(int64_t id, bool ok, const QString& payload, int code)
{
    // The id travels as a double, which holds whole numbers exactly up to 2^53.
    emit router_->reply(double(id), ok, payload, code);
}
