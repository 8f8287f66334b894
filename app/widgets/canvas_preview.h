#pragma once
// The web-page canvas in the editor's canvas box, used while the native canvas cannot
// start: it loads the canvas page (from the application's resources) into a web view,
// waits for the page's "ready", creates a WebViewBridge and hands it to the editor,
// passes the page's messages to the bridge and the editor, and shows covers while the
// page is not usable (starting, unavailable with Retry, tap to play the graphics clip)
// and edit badges over it.

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CanvasBridge;
class NativeCanvasEditOverlay;
class QLabel;
class QPushButton;
class WebPageView;
class WebViewBridge;
struct TemplateModel;

class CanvasPreview : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(CanvasBridge*)> bridgeReady;            // every bridge this view creates
        std::function<void(int)> select;                           // an edit badge or text box tapped
        std::function<void(const QString&, double, double)> stickerMoved;
        std::function<void(double, double)> timestampMoved;
    };
    // Delays between the attempts to set up the browser (after attempts 1 and 2).
    static constexpr int kEnvironmentRetryStepMs = 300;
    static constexpr int kEnvironmentAttempts = 3;
    static constexpr int kPageVersion = 15;

    CanvasPreview(const TemplateModel& templ, Actions actions, std::optional<int> selectedInput,
                  QWidget* parent = nullptr);
    ~CanvasPreview() override;

    // The browser set-up; tests replace it to fail (an error text) or succeed (empty).
    using EnvironmentFactory = std::function<QString()>;
    static void setEnvironmentFactoryForTesting(EnvironmentFactory factory);
    // The page the view loads (from the module's resources).
    static QUrl pageUrl();

    void setTemplate(const TemplateModel& templ);
    void setSelectedInput(std::optional<int> index);

    WebViewBridge* bridge() const { return bridge_; }
    WebPageView* pageView() const { return page_; }
    bool environmentReady() const { return environmentReady_; }
    bool pageReady() const { return pageReady_; }
    bool tapToPlay() const { return tapToPlay_; }
    bool stillGraphics() const { return stillGraphics_; }
    bool unavailable() const { return unavailable_; }

    // The page's messages and the application's state changes (public for tests).
    void onJsMessage(const QVariantMap& message);
    void onApplicationStateChanged(Qt::ApplicationState state);
    void retry();
    void tapPlay();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initEnvironment(int attempt);
    void createPage();
    void loadHtml();
    void onReady();
    void syncCovers();
    void maskBadges();
    void setGraphicsFlags();

    std::unique_ptr<TemplateModel> template_;
    Actions actions_;
    std::optional<int> selected_;
    WebPageView* page_ = nullptr;
    WebViewBridge* bridge_ = nullptr;
    QWidget* cover_ = nullptr;         // black, with a small busy ring
    QWidget* playCover_ = nullptr;     // tap to play
    QWidget* unavailablePanel_ = nullptr;
    NativeCanvasEditOverlay* badges_ = nullptr;
    QPointer<QWidget> tapSource_;
    bool environmentReady_ = false;
    bool pageReady_ = false;
    bool tapToPlay_ = false;
    bool stillGraphics_ = false;
    bool unavailable_ = false;
    int environmentRun_ = 0;
    std::optional<Qt::ApplicationState> lastState_;
};
