#pragma once
// The sockets of the TLS connections a library server holds open, noted through its
// SSL context. A client may open a connection and send nothing on it (an HTTP client
// opens channels ahead of its queue); the server's worker then waits out the whole
// keep-alive time for a request, and the server's stop waits for that worker. Shutting
// the noted sockets down first lets the stop return at once.

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <mutex>
#include <set>

namespace testsupport {

class TlsConnectionList {
public:
    // Notes every connection of `ctx` from its handshake until the library frees it.
    explicit TlsConnectionList(SSL_CTX* ctx)
    {
        SSL_CTX_set_ex_data(ctx, contextIndex(), this);
        SSL_CTX_set_info_callback(ctx, &TlsConnectionList::onInfo);
    }
    TlsConnectionList(const TlsConnectionList&) = delete;
    TlsConnectionList& operator=(const TlsConnectionList&) = delete;

    // Ends every open connection; the workers serving them see the peer gone.
    void shutDownAll()
    {
        std::lock_guard lock(mutex_);
        for (int sock : open_)
            ::shutdown(sock, SHUT_RDWR);
    }

private:
    struct Noted {
        TlsConnectionList* list;
        int sock;
    };

    static int contextIndex()
    {
        static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
        return index;
    }
    // The library frees a connection before it closes its socket: the number leaves the
    // list while it still names this connection.
    static int connectionIndex()
    {
        static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &TlsConnectionList::onFree);
        return index;
    }

    static void onInfo(const SSL* constSsl, int where, int)
    {
        if (!(where & (SSL_CB_HANDSHAKE_START | SSL_CB_HANDSHAKE_DONE)))
            return;
        SSL* ssl = const_cast<SSL*>(constSsl);
        auto* list = static_cast<TlsConnectionList*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex()));
        const int sock = SSL_get_fd(ssl);
        if (!list || sock < 0 || SSL_get_ex_data(ssl, connectionIndex()))
            return;
        std::lock_guard lock(list->mutex_);
        list->open_.insert(sock);
        SSL_set_ex_data(ssl, connectionIndex(), new Noted{list, sock});
    }

    static void onFree(void*, void* data, CRYPTO_EX_DATA*, int, long, void*)
    {
        auto* noted = static_cast<Noted*>(data);
        if (!noted)
            return;
        {
            std::lock_guard lock(noted->list->mutex_);
            noted->list->open_.erase(noted->sock);
        }
        delete noted;
    }

    std::mutex mutex_;
    std::set<int> open_;
};

} // namespace testsupport
