#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

#include "engine/encodable_value.h"
#include "shared_frame_buffer.h"

class HelperSocket;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;
class QueryRouter;
class HostedPage;
class InteractiveWindow;

// One off-screen page of the helper: a hidden web view at the page's size, grabbed on a
// timer at the page's frame rate into the page's shared frame region. Everything the
// page does (load state, title, console lines, queries, renderer crashes) goes to the
// native library as messages keyed by the page id.
class PageHost : public QObject {
    Q_OBJECT
public:
    struct Options {
        int64_t pageId = 0;
        QString url;
        int width = 0;
        int height = 0;
        double fps = 30;
        bool transparent = true;
        bool paused = false;
        QString html; // shown under url instead of fetching it
    };

    PageHost(const Options& options, HelperSocket& socket, QWebEngineProfile& profile,
             QObject* parent = nullptr);
    ~PageHost() override;

    void resize(int width, int height);
    // With html: the text is shown as the document of url (an https address), which is
    // never fetched.
    void navigate(const QString& url, const QString& html = {});
    void reload();
    void setFps(double fps);
    void evalJs(const QString& code);
    void mouse(const engine::EncodableMap& message);
    void key(const engine::EncodableMap& message);
    void queryReply(int64_t id, bool ok, const QString& payload, int code);
    // A paused page is hidden and muted: no pictures, no sound.
    void setPaused(bool paused);
    // Opens or closes the page's window for working it by hand; without a display it
    // reports that it could not.
    void setInteractive(bool open);

    // Only http, https and about:blank addresses are loaded: a page of the network must
    // never reach local files or be handed a document it did not fetch.
    static bool isLoadableUrl(const QString& url);

private:
    void send(engine::EncodableMap message, int fd = -1);
    void connectPage();
    void sendFrameBuffer();
    void grabFrame();
    QWidget* inputTarget() const;

    Options options_;
    HelperSocket& socket_;
    std::unique_ptr<QWebEngineView> view_;
    HostedPage* page_ = nullptr;
    QueryRouter* router_ = nullptr;
    QTimer* timer_ = nullptr;
    SharedFrameBuffer frames_;
    QElapsedTimer clock_;
    QWidget* preparedSurface_ = nullptr;
    std::unique_ptr<InteractiveWindow> window_;
};
