#include "app/widgets/web_page_view.h"

#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/process_environment.h"
#include "app/widgets/web_host_channel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <QBuffer>
#include <QFile>


namespace {

// The page scheme and the engine's environment, set before its first use.
void prepareWebEngineOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ProcessEnvironment::prepare();
    QWebEngineUrlScheme scheme(WebPageView::kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                    | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Our pages under "tarnwick-page:<name>": the files of the module's ":/web/" resources
// and the web channel's script, nothing else. The scheme may show local files (the
// user's pictures and clips by file URL), which resource pages ("qrc:") may not.
class WebPageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QString name = job->requestUrl().path();
        const QString resource = name == QLatin1String("qwebchannel.js") ? QStringLiteral(":/qtwebchannel/qwebchannel.js")
                                                                          : QStringLiteral(":/web/") + name;
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
            job->fail(QWebEngineUrlRequestJob::UrlInvalid);
            return;
        }
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(file.readAll());
        body->open(QIODevice::ReadOnly);
        const QByteArray type = name.endsWith(QLatin1String(".js")) ? QByteArrayLiteral("text/javascript")
                                                                     : QByteArrayLiteral("text/html");
        job->reply(type, body);
    }
};

class WebPageViewPage : public QWebEnginePage {
public:
    WebPageViewPage(QWebEngineProfile* profile, WebPageView* owner) : QWebEnginePage(profile, owner), owner_(owner) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString& source) override
    {
        emit owner_->consoleMessage(message, line, source);
    }
    // Links in our pages never navigate the view away.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && type != NavigationTypeTyped && type != NavigationTypeReload)
            return url.scheme() == QLatin1String(WebPageView::kScheme);
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    WebPageView* owner_;
};

} // namespace

QWebEngineProfile* WebPageView::sharedProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (profile)
        return profile;
    const QString folder = AppDirs::cacheSubDirSync(QStringLiteral("tarnwick_webview"));
    if (folder.isEmpty())
        return nullptr;
    prepareWebEngineOnce();
    profile = new QWebEngineProfile(QStringLiteral("tarnwick_webview"), QCoreApplication::instance());
    profile->installUrlSchemeHandler(kScheme, new WebPageSchemeHandler(profile));
    profile->setPersistentStoragePath(folder + QStringLiteral("/storage"));
    profile->setCachePath(folder + QStringLiteral("/cache"));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    return profile;
}

WebPageView::WebPageView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QWebEngineView(this);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(view_);
    auto* page = new WebPageViewPage(sharedProfile(), this);
    page->setBackgroundColor(Qt::transparent);
    QWebEngineSettings* settings = page->settings();
    // Our pages show the user's own pictures and clips by file URL; they read nothing
    // from other hosts and open no windows.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    channel_ = new WebHostChannel(this);
    auto* webChannel = new QWebChannel(page);
    webChannel->registerObject(QStringLiteral("HostChannel"), channel_);
    page->setWebChannel(webChannel);
    view_->setPage(page);
    connect(channel_, &WebHostChannel::messageReceived, this, &WebPageView::messageReceived);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        emit loadFinished(ok, view_->page()->url());
        if (ok)
            scheduleProbes();
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    emit pageCrashed(QStringLiteral("render process ended (status %1, code %2)").arg(int(status)).arg(code));
            });
}

WebPageView::~WebPageView() = default;

QWebEnginePage* WebPageView::page() const { return view_->page(); }

void WebPageView::load(const QUrl& url) { view_->page()->load(url); }

void WebPageView::runScript(const QString& script, std::function<void()> done)
{
    if (!done) {
        view_->page()->runJavaScript(script);
        return;
    }
    view_->page()->runJavaScript(script, [done = std::move(done)](const QVariant&) { done(); });
}

QImage WebPageView::grabWithAlpha() const
{
    auto* surface = qobject_cast<QQuickWidget*>(view_->focusProxy());
    if (!surface)
        return {};
    QImage image = surface->grabFramebuffer();
    if (!image.isNull() && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    return image;
}

void WebPageView::setReadyProbes(std::vector<int> delaysMs, QString script, std::function<bool()> stillWaiting,
                                 std::function<void(int)> onProbe)
{
    probeDelays_ = std::move(delaysMs);
    probeScript_ = std::move(script);
    stillWaiting_ = std::move(stillWaiting);
    onProbe_ = std::move(onProbe);
}

void WebPageView::scheduleProbes()
{
    for (const int ms : probeDelays_) {
        QTimer::singleShot(ms, this, [this, ms] {
            if (!stillWaiting_ || !stillWaiting_())
                return;
            if (onProbe_)
                onProbe_(ms);
            runScript(probeScript_);
        });
    }
}
