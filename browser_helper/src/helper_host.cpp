#include "helper_host.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QtGlobal>
#include <cmath>
#include <cstdio>

#include "browser_protocol.h"
#include "helper_socket.h"
#include "page_host.h"
#include "platform/paths.h"

using engine::EncodableMap;
using engine::EncodableValue;

namespace {

int64_t integer(const EncodableMap& m, const char* key, int64_t def)
{
    const EncodableValue* v = engine::findValue(m, key);
    if (!v)
        return def;
    if (v->is<int32_t>() || v->is<int64_t>())
        return v->longValue();
    if (auto d = v->getIf<double>(); d && std::isfinite(*d))
        return int64_t(*d);
    return def;
}

double real(const EncodableMap& m, const char* key, double def)
{
    const EncodableValue* v = engine::findValue(m, key);
    if (!v)
        return def;
    if (auto d = v->getIf<double>())
        return std::isfinite(*d) ? *d : def;
    if (v->is<int32_t>() || v->is<int64_t>())
        return double(v->longValue());
    return def;
}

QString text(const EncodableMap& m, const char* key)
{
    const EncodableValue* v = engine::findValue(m, key);
    const std::string* s = v ? v->getIf<std::string>() : nullptr;
    return s ? QString::fromStdString(*s) : QString();
}

bool flag(const EncodableMap& m, const char* key, bool def)
{
    const EncodableValue* v = engine::findValue(m, key);
    const bool* b = v ? v->getIf<bool>() : nullptr;
    return b ? *b : def;
}

bool sideInRange(int64_t side)
{
    return side > 0 && side <= int64_t(browser_protocol::kMaxSide);
}

// Page storage (cookies, caches) lives in the user's private cache folder.
QWebEngineProfile* makeProfile(QObject* parent)
{
    auto* profile = new QWebEngineProfile(QStringLiteral("pages"), parent);
    const auto root = platform::cacheRoot();
    if (!root.empty()) {
        const QString base = QString::fromStdString((root / "web_pages").string());
        profile->setPersistentStoragePath(base + "/storage");
        profile->setCachePath(base + "/cache");
    }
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
    auto it = pages_.find(integer(message, "pageId", -1));
    return it == pages_.end() ? nullptr : it->second.get();
}

void HelperHost::open(const EncodableMap& message)
{
    PageHost::Options o;
    o.pageId = integer(message, "pageId", -1);
    o.url = text(message, "url");
    o.width = int(integer(message, "w", 0));
    o.height = int(integer(message, "h", 0));
    o.fps = real(message, "fps", 30);
    o.transparent = flag(message, "transparent", true);
    if (o.pageId < 0 || !sideInRange(o.width) || !sideInRange(o.height)) {
        std::fprintf(stderr, "[BrowserHelper] open refused: bad page id or size\n");
        return;
    }
    pages_.erase(o.pageId);
    pages_[o.pageId] = std::make_unique<PageHost>(o, *socket_, *profile_);
}

void HelperHost::handle(const EncodableMap& message)
{
    const std::string type = browser_protocol::messageType(message);
    if (type == "open")
        return open(message);
    if (type == "close") {
        pages_.erase(integer(message, "pageId", -1));
        return;
    }
    PageHost* page = pageFor(message);
    if (!page)
        return;
    if (type == "resize") {
        const int64_t w = integer(message, "w", 0), h = integer(message, "h", 0);
        if (sideInRange(w) && sideInRange(h))
            page->resize(int(w), int(h));
    } else if (type == "navigate") {
        page->navigate(text(message, "url"));
    } else if (type == "reload") {
        page->reload();
    } else if (type == "setFps") {
        page->setFps(real(message, "fps", 30));
    } else if (type == "evalJs") {
        page->evalJs(text(message, "code"));
    } else if (type == "mouse") {
        page->mouse(message);
    } else if (type == "key") {
        page->key(message);
    } else if (type == "queryReply") {
        page->queryReply(integer(message, "id", -1), flag(message, "ok", false), text(message, "payload"),
                         int(integer(message, "code", 0)));
    }
}
