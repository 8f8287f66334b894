/*
 * Runs the application's own web pages in Qt WebEngine, behind an interface that takes plain
 * QWidget pointers. A profile comes first, which also registers the page scheme and its handler;
 * then a view; then openPage() ties a page, its settings, the host object and the hooks to that
 * view, and load() starts it. Requests for the scheme come back to the handler here, which answers
 * from compiled-in resources. A GL layer for painting over a page and the exported function that
 * hands out the engine object complete it.
 */
#include "app/widgets/qt_web_page_engine.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <QQuickWidget>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

// The page scheme, registered before the engine's first use.
void registerSchemeOnce(const char* name)
{
    // One scheme per process: the first name given is registered and later calls do nothing.
    static bool done = false;
    if (done)
        return;
    done = true;
    QWebEngineUrlScheme scheme(name);
    // Path syntax has no host part, so what follows the scheme is the path that the handler reads
    // as a file name.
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
        // Names are flat: "editor.html" maps to ":/web/editor.html", while an empty name, one with
        // a slash or one that begins with a dot fails before a file is opened.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
            job->fail(QWebEngineUrlRequestJob::UrlInvalid);
            return;
        }
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The reply is read after this function returns, so the buffer belongs to the job and goes
        // with it.
        auto* body = new QBuffer(job);
        body->setData(file.readAll());
        body->open(QIODevice::ReadOnly);
        const QByteArray type = name.endsWith(QLatin1String(".js")) ? QByteArrayLiteral("text/javascript")
                                                                     : QByteArrayLiteral("text/html");
        job->reply(type, body);
    }
};

class HostedPage : public QWebEnginePage {
public:
    HostedPage(QWebEngineProfile* profile, QObject* parent, QString scheme,
               std::function<void(const QString&, int, const QString&)> console)
        : QWebEnginePage(profile, parent), scheme_(std::move(scheme)), console_(std::move(console))
    {
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString& source) override
    {
        if (console_)
            console_(message, line, source);
    }
    // Links in our pages never navigate the view away.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // An address loaded from code counts as typed and goes to the base class, as do reloads
        // and frames within the page; other main-frame navigation, such as a clicked link, must
        // stay on the page scheme.
        if (isMainFrame && type != NavigationTypeTyped && type != NavigationTypeReload)
            return url.scheme() == scheme_;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    QString scheme_;
    std::function<void(const QString&, int, const QString&)> console_;
};

// An unchecked cast: the widget must come from createView().
QWebEngineView* asWebView(QWidget* view) { return static_cast<QWebEngineView*>(view); }

} // namespace

QWebEngineProfile* QtWebPageEngine::createProfile(const QString& name, const QString& folder, const char* scheme)
{
    // Has to come before the profile below, since the engine takes no new schemes once it runs.
    registerSchemeOnce(scheme);
    auto* profile = new QWebEngineProfile(name, QCoreApplication::instance());
    profile->installUrlSchemeHandler(scheme, new WebPageSchemeHandler(profile));
    profile->setPersistentStoragePath(folder + QStringLiteral("/storage"));
    profile->setCachePath(folder + QStringLiteral("/cache"));
    // HTTP responses are cached in memory and cookies last for the session only, so neither is
    // kept in the folder.
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    profile_ = profile;
    return profile;
}

QWidget* QtWebPageEngine::createView(QWidget* parent)
{
    auto* view = new QWebEngineView(parent);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    return view;
}

void QtWebPageEngine::openPage(QWidget* view, QWebEngineProfile* profile, const char* scheme, QObject* owner,
                               const std::function<QObject*()>& makeHostChannel, WebPageHooks hooks)
{
    // The page belongs to the owner, not to the view, and must go before its profile does.
    auto* page = new HostedPage(profile, owner, QString::fromLatin1(scheme), std::move(hooks.consoleMessage));
    page->setBackgroundColor(Qt::transparent);
    QWebEngineSettings* settings = page->settings();
    // Our pages show the user's own pictures and clips by file URL; they read nothing
    // from other hosts and open no windows.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // The host object and its channel are in place before the view gets the page, so a script
    // finds "HostChannel" as soon as it connects.
    QObject* hostChannel = makeHostChannel();
    auto* webChannel = new QWebChannel(page);
    webChannel->registerObject(QStringLiteral("HostChannel"), hostChannel);
    page->setWebChannel(webChannel);
    QWebEngineView* webView = asWebView(view);
    webView->setPage(page);
    // The owner is the context of both connections, so neither hook runs after it is gone.
    // loadFinished and pageCrashed are called without a test for empty and must be set.
    QObject::connect(page, &QWebEnginePage::loadFinished, owner,
                     [webView, loaded = std::move(hooks.loadFinished)](bool ok) { loaded(ok, webView->page()->url()); });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, owner,
                     [crashed = std::move(hooks.pageCrashed)](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                         if (status != QWebEnginePage::NormalTerminationStatus)
                             crashed(QStringLiteral("render process ended (status %1, code %2)").arg(int(status)).arg(code));
                     });
}

QWebEngineView* QtWebPageEngine::webView(QWidget* view) { return asWebView(view); }

QWebEnginePage* QtWebPageEngine::page(QWidget* view) { return asWebView(view)->page(); }

void QtWebPageEngine::load(QWidget* view, const QUrl& url) { asWebView(view)->page()->load(url); }

// The script runs asynchronously; done comes after it, and the script's result is dropped.
void QtWebPageEngine::runScript(QWidget* view, const QString& script, std::function<void()> done)
{
    if (!done) {
        asWebView(view)->page()->runJavaScript(script);
        return;
    }
    asWebView(view)->page()->runJavaScript(script, [done = std::move(done)](const QVariant&) { done(); });
}

QImage QtWebPageEngine::grabWithAlpha(QWidget* view)
{
    // The web view's focus proxy is the Qt Quick widget that draws the page. Without one the
    // result is a null image, which callers have to expect.
    auto* surface = qobject_cast<QQuickWidget*>(view->focusProxy());
    if (!surface)
        return {};
    QImage image = surface->grabFramebuffer();
    if (!image.isNull() && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    return image;
}

namespace {

// A page with a transparent background is composed above every plain widget of its
// window, in whatever order they stack. A GL layer that also stacks on top is composed
// after it (such layers go in widget order), so what it paints shows over the page.
class LayerAbovePages final : public QOpenGLWidget {
public:
    LayerAbovePages(QWidget* parent, std::function<void(QPainter&)> paint)
        : QOpenGLWidget(parent), paint_(std::move(paint))
    {
        setObjectName(QStringLiteral("layerAbovePages"));
        setAttribute(Qt::WA_AlwaysStackOnTop);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintGL() override
    {
        QOpenGLFunctions* gl = context()->functions();
        // Cleared to full transparency on each paint, so the page shows wherever paint_ draws
        // nothing.
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        QPainter p(this);
        if (paint_)
            paint_(p);
    }

private:
    std::function<void(QPainter&)> paint_;
};

} // namespace

QWidget* QtWebPageEngine::createLayerAbove(QWidget* parent, std::function<void(QPainter&)> paint)
{
    // Without GL (a platform such as "offscreen") pages are drawn in software with the
    // plain widgets, in stacking order: no layer is needed, and a GL one cannot be made.
    static const bool withGl = [] {
        // Tried once per process with a throwaway context; the answer is kept for later calls.
        QOpenGLContext probe;
        return probe.create();
    }();
    if (!withGl)
        return nullptr;
    return new LayerAbovePages(parent, std::move(paint));
}

// The C name lets this function be looked up by name once the module is loaded at run time. The
// engine is a function static, built on the first call, so the caller must not delete it.
extern "C" __attribute__((visibility("default"))) WebPageEngine* tarnwick_web_page_engine()
{
    static QtWebPageEngine engine;
    return &engine;
}
