/*
 * Wraps one engine view in a widget and turns the engine's callbacks into Qt signals. The web
 * engine is reached through a WebPageEngine found in a separate module at run time and shared by
 * the views of the process. Constructing a view creates the inner widget, then opens a page on the
 * shared profile with a host channel whose messages are passed on. Each successful load starts the
 * ready probes, if setReadyProbes has stored some.
 */
#include "app/widgets/web_page_view.h"

#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/process_environment.h"
#include "app/utils/sibling_module.h"
#include "app/widgets/web_host_channel.h"
#include "app/widgets/web_page_engine.h"

#include <QImage>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The engine of the module, loaded on the first call. Without it no page can show: the
// module is part of the application as much as this one is.
WebPageEngine& webPageEngine()
{
    // The static is initialised once, so the module is resolved on the first call and later calls
    // only read the pointer.
    static WebPageEngine* const engine = [] {
        QString error;
        auto instance = reinterpret_cast<WebPageEngineInstance>(
            SiblingModule::resolve("libapp_web_engine.so", kWebPageEngineInstanceName, error));
        // qFatal does not return, so instance is set when it is called below.
        if (!instance)
            qFatal("The web pages cannot show: %s", qPrintable(error));
        return instance();
    }();
    return *engine;
}

// The engine's environment, set before its first use.
void prepareWebEngineOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ProcessEnvironment::prepare();
}

} // namespace

QWebEngineProfile* WebPageView::sharedProfile()
{
    if (QWebEngineProfile* profile = webPageEngine().sharedProfile())
        return profile;
    const QString folder = AppDirs::cacheSubDirSync(QStringLiteral("tarnwick_webview"));
    if (folder.isEmpty())
        return nullptr;
    // Reached only while no profile exists and the folder is there. The null return above changes
    // nothing here, so a later call tries again.
    prepareWebEngineOnce();
    return webPageEngine().createProfile(QStringLiteral("tarnwick_webview"), folder, kScheme);
}

QWidget* WebPageView::createLayerAbove(QWidget* parent, std::function<void(QPainter&)> paint)
{
    return webPageEngine().createLayerAbove(parent, std::move(paint));
}

WebPageView::WebPageView(QWidget* parent) : QWidget(parent), engine_(&webPageEngine())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = engine_->createView(this);
    layout->addWidget(view_);
    WebPageHooks hooks;
    hooks.loadFinished = [this](bool ok, const QUrl& url) {
        // The signal goes out first, so a directly connected slot can still call setReadyProbes
        // and have its delays used for this load.
        emit loadFinished(ok, url);
        if (ok)
            scheduleProbes();
    };
    hooks.consoleMessage = [this](const QString& message, int line, const QString& source) {
        emit consoleMessage(message, line, source);
    };
    hooks.pageCrashed = [this](const QString& reason) { emit pageCrashed(reason); };
    // openPage has to call this factory before it returns: it is what sets channel_, which the
    // connect below reads.
    engine_->openPage(view_, sharedProfile(), kScheme, this, [this]() -> QObject* {
        channel_ = new WebHostChannel(this);
        return channel_;
    }, std::move(hooks));
    connect(channel_, &WebHostChannel::messageReceived, this, &WebPageView::messageReceived);
}

WebPageView::~WebPageView() = default;

QWebEngineView* WebPageView::view() const { return engine_->webView(view_); }

QWebEnginePage* WebPageView::page() const { return engine_->page(view_); }

void WebPageView::load(const QUrl& url) { engine_->load(view_, url); }

void WebPageView::runScript(const QString& script, std::function<void()> done)
{
    engine_->runScript(view_, script, std::move(done));
}

QImage WebPageView::grabWithAlpha() const { return engine_->grabWithAlpha(view_); }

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
    // Every delay counts from the finished load, not from the previous probe: {500, 2000} asks
    // after 0.5 s and after 2 s. Passing this as context drops the pending probes when the view is
    // destroyed.
    for (const int ms : probeDelays_) {
        QTimer::singleShot(ms, this, [this, ms] {
            // Asked when the timer fires, so a page that became ready meanwhile is left alone. An
            // unset stillWaiting_ counts as not waiting.
            if (!stillWaiting_ || !stillWaiting_())
                return;
            if (onProbe_)
                onProbe_(ms);
            runScript(probeScript_);
        });
    }
}
