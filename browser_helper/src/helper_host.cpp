/*
 * Turns messages read from a socket into calls on a set of pages kept by id. The constructor
 * builds the socket and the shared profile and wires the signals; start then sends the greeting.
 * Incoming messages reach handle, which sees to opening and closing and passes the rest to the
 * page named by pageId. Pages hold references to the socket and the profile, so they must be gone
 * before either is deleted. When the socket closes, the pages are destroyed and the application
 * quits.
 */
#include "helper_host.h"

#include <QCoreApplication>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QtGlobal>
#include <cstdio>

#include "browser_protocol.h"
#include "helper_socket.h"
#include "page_host.h"
#include "platform/paths.h"

using engine::EncodableMap;
using engine::EncodableValue;

using browser_protocol::messageBool;
using browser_protocol::messageDouble;
using browser_protocol::messageInt;

namespace {
QString qtext(const EncodableMap& m, const char* key)
{
    return QString::fromStdString(browser_protocol::messageText(m, key));
}
} // namespace

namespace {

// Takes 1 up to and including kMaxSide; 0, the default that open and resize use for a side, fails.
bool sideInRange(int64_t side)
{
    return side > 0 && side <= int64_t(browser_protocol::kMaxSide);
}

// Page storage (cookies, caches) lives in the user's private cache folder.
QWebEngineProfile* makeProfile(QObject* parent)
{
    // A profile with a storage name keeps its data on disk; one without would hold it in memory
    // only. With no cache root the paths stay at Qt's own defaults.
    auto* profile = new QWebEngineProfile(QStringLiteral("pages"), parent);
    const auto root = platform::cacheRoot();
    if (!root.empty()) {
        const QString base = QString::fromStdString((root / "web_pages").string());
        profile->setPersistentStoragePath(base + "/storage");
        profile->setCachePath(base + "/cache");
    }
    // Pages never save files on this machine.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    return profile;
}

} // namespace

HelperHost::HelperHost(int socketFd, QObject* parent)
    : QObject(parent), socket_(new HelperSocket(socketFd, this)), profile_(makeProfile(this))
{
    connect(socket_, &HelperSocket::message, this, &HelperHost::handle);
    connect(socket_, &HelperSocket::closed, this, [this] {
        pages_.clear();
        QCoreApplication::quit();
    });
}

HelperHost::~HelperHost()
{
    pages_.clear(); // pages before the profile they use
}

void HelperHost::start()
{
    EncodableMap hello = browser_protocol::makeMessage("hello");
    hello[EncodableValue("protocol")] = EncodableValue(browser_protocol::kProtocolVersion);
    hello[EncodableValue("qt")] = EncodableValue(std::string(qVersion()));
    socket_->send(hello);
}

PageHost* HelperHost::pageFor(const EncodableMap& message)
{
    auto it = pages_.find(messageInt(message, "pageId", -1));
    return it == pages_.end() ? nullptr : it->second.get();
}

void HelperHost::open(const EncodableMap& message)
{
    PageHost::Options o;
    o.pageId = messageInt(message, "pageId", -1);
    o.url = qtext(message, "url");
    o.width = int(messageInt(message, "w", 0));
    o.height = int(messageInt(message, "h", 0));
    o.fps = messageDouble(message, "fps", 30);
    o.transparent = messageBool(message, "transparent", true);
    o.paused = messageBool(message, "paused", false);
    o.html = qtext(message, "html");
    // The defaults of -1 for the id and 0 for a side fail here. Nothing has been changed yet, so a
    // page already open under the id stays.
    if (o.pageId < 0 || !sideInRange(o.width) || !sideInRange(o.height)) {
        std::fprintf(stderr, "[BrowserHelper] open refused: bad page id or size\n");
        return;
    }
    // Destroys an old page with this id first. Assignment alone would build the new page before
    // dropping the old one, and both would be alive for a moment.
    pages_.erase(o.pageId);
    pages_[o.pageId] = std::make_unique<PageHost>(o, *socket_, *profile_);
}

void HelperHost::handle(const EncodableMap& message)
{
    const std::string type = browser_protocol::messageType(message);
    if (type == "open")
        return open(message);
    if (type == "close") {
        pages_.erase(messageInt(message, "pageId", -1));
        return;
    }
    // From here on a page must exist: messages for an unknown id are dropped without an answer,
    // and so are types not named below.
    PageHost* page = pageFor(message);
    if (!page)
        return;
    if (type == "resize") {
        const int64_t w = messageInt(message, "w", 0), h = messageInt(message, "h", 0);
        if (sideInRange(w) && sideInRange(h))
            page->resize(int(w), int(h));
    } else if (type == "navigate") {
        page->navigate(qtext(message, "url"), qtext(message, "html"));
    } else if (type == "reload") {
        page->reload();
    } else if (type == "setFps") {
        page->setFps(messageDouble(message, "fps", 30));
    } else if (type == "evalJs") {
        page->evalJs(qtext(message, "code"));
    } else if (type == "mouse") {
        page->mouse(message);
    } else if (type == "key") {
        page->key(message);
    } else if (type == "setInteractive") {
        page->setInteractive(messageBool(message, "open", false));
    } else if (type == "setPaused") {
        page->setPaused(messageBool(message, "paused", false));
    } else if (type == "queryReply") {
        page->queryReply(messageInt(message, "id", -1), messageBool(message, "ok", false), qtext(message, "payload"),
                         int(messageInt(message, "code", 0)));
    }
}
