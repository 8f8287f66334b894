#pragma once
// A web view for the application's own pages (loaded from its resources): a private
// browser profile whose data lives in the user's private folder, a transparent page
// background, the message object "HostChannel" the page posts to, script evaluation,
// and ready probes that ask a page again until it says it is ready.
// The web engine itself is in the module libapp_web_engine.so beside the application
// module (WebPageEngine), loaded when the first profile or view is made.

#include <QImage>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/services/web_script_runner.h"

class QPainter;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class WebHostChannel;
class WebPageEngine;

class WebPageView : public QWidget, public WebScriptRunner {
    Q_OBJECT
public:
    // Pages of ours load as "tarnwick-page:<file name>" from the ":/web/" resources.
    static constexpr const char* kScheme = "tarnwick-page";
    static QUrl pageUrl(const QString& fileName) { return QUrl(QString::fromLatin1(kScheme) + QLatin1Char(':') + fileName); }

    explicit WebPageView(QWidget* parent = nullptr);
    ~WebPageView() override;

    // The profile every page of ours shares, created on first use with its storage
    // and cache under "<private temporary folder>/tarnwick_webview"; null when that
    // folder cannot be made.
    static QWebEngineProfile* sharedProfile();
    // A layer inside `parent` that shows above the page views of its window (a page with
    // a transparent background is composed above every plain widget): `paint` draws it
    // on a clear surface after each update(). The pointer passes through it. Null where
    // the platform has no GL (there plain widgets stack over pages as they should).
    static QWidget* createLayerAbove(QWidget* parent, std::function<void(QPainter&)> paint);

    void load(const QUrl& url);
    void runScript(const QString& script, std::function<void()> done) override;
    // Evaluates without waiting for the result.
    void runScript(const QString& script) { runScript(script, {}); }

    // After each finished load, `script` is evaluated `delaysMs` later while
    // `stillWaiting` answers true (a page that missed its first chance to say "ready").
    void setReadyProbes(std::vector<int> delaysMs, QString script, std::function<bool()> stillWaiting,
                        std::function<void(int ms)> onProbe = {});

    // The page's own pixels with their transparency (the view's drawing surface; a
    // grab of the widget would lose the alpha); null before the first frame.
    QImage grabWithAlpha() const;

    QWebEngineView* view() const;
    // The view as a widget (its focus proxy is the surface that takes input).
    QWidget* viewWidget() const { return view_; }
    QWebEnginePage* page() const;
    WebHostChannel* hostChannel() const { return channel_; }

signals:
    void messageReceived(const QVariantMap& message);
    void loadFinished(bool ok, const QUrl& url);
    void consoleMessage(const QString& message, int line, const QString& source);
    // The page's render process ended abnormally.
    void pageCrashed(const QString& reason);

private:
    void scheduleProbes();

    WebPageEngine* engine_;
    QWidget* view_;
    WebHostChannel* channel_;
    std::vector<int> probeDelays_;
    QString probeScript_;
    std::function<bool()> stillWaiting_;
    std::function<void(int)> onProbe_;
};
