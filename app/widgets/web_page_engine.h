#pragma once
// What a WebPageView asks of the web engine module (libapp_web_engine.so beside the
// application module), which alone links the web engine. The views are the module's
// QWebEngineView widgets, handed over as QWidget.

#include <QString>

#include <functional>

class QImage;
class QObject;
class QPainter;
class QUrl;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

// What a view reports to its owner.
struct WebPageHooks {
    std::function<void(bool ok, const QUrl& url)> loadFinished;
    std::function<void(const QString& message, int line, const QString& source)> consoleMessage;
    // The page's render process ended abnormally.
    std::function<void(const QString& reason)> pageCrashed;
};

class WebPageEngine {
public:
    virtual ~WebPageEngine() = default;

    // The profile createProfile made, while it lives; null before.
    virtual QWebEngineProfile* sharedProfile() = 0;
    // Makes the shared profile, named `name`, with its storage and cache under `folder`,
    // serving the pages of `scheme` from the ":/web/" resources (the scheme is registered
    // with it); owned by the application object.
    virtual QWebEngineProfile* createProfile(const QString& name, const QString& folder, const char* scheme) = 0;
    // An empty view inside `parent`.
    virtual QWidget* createView(QWidget* parent) = 0;
    // Gives `view` a transparent page of `profile` whose links stay on `scheme`, owned by
    // `owner`, posting to the object `makeHostChannel` returns as "HostChannel" and
    // reporting through `hooks` while `owner` lives.
    virtual void openPage(QWidget* view, QWebEngineProfile* profile, const char* scheme, QObject* owner,
                          const std::function<QObject*()>& makeHostChannel, WebPageHooks hooks) = 0;

    virtual QWebEngineView* webView(QWidget* view) = 0;
    virtual QWebEnginePage* page(QWidget* view) = 0;
    virtual void load(QWidget* view, const QUrl& url) = 0;
    // Evaluates `script`; `done` (when set) is called with its end.
    virtual void runScript(QWidget* view, const QString& script, std::function<void()> done) = 0;
    // The page's own pixels with their transparency; null before the first frame.
    virtual QImage grabWithAlpha(QWidget* view) = 0;
    // A layer inside `parent` composed above the views of its window, painted by `paint`
    // on a clear surface and transparent for the pointer (see WebPageView::createLayerAbove);
    // null where the platform has no GL.
    virtual QWidget* createLayerAbove(QWidget* parent, std::function<void(QPainter&)> paint) = 0;
};

// The one symbol the module exports: its engine, which lives as long as the process.
extern "C" {
using WebPageEngineInstance = WebPageEngine* (*)();
}
inline constexpr const char* kWebPageEngineInstanceName = "tarnwick_web_page_engine";
