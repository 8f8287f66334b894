/*
 * Connects an application and its plug-ins inside one process by turning messages, replies and
 * texture notices into tasks on the UI thread's event queue. A message sent at one messenger end
 * is posted through the shared poster, looked up in the other end's handler table when the task
 * runs, and answered by a second post. Texture pixels take another path: copyFrame calls the
 * producer's callback directly on the calling thread. Tables and texture entries are guarded by
 * mutexes, so other threads may use them, whereas the plug-in list, the registrars and the
 * current-embedding pointer have no lock. Shutdown order matters: plug-ins, windows, handlers,
 * textures, then the poster.
 */
#include "engine_qt/embedding.h"

#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine_qt/qt_window_service.h"
#include "engine_qt/texture_notifier.h"

namespace engine_qt {

namespace {

// Set by the constructor without a lock. It does not remember earlier embeddings: when the newest
// one is destroyed it becomes null, even if an older one still exists.
Embedding* g_current = nullptr;

// The posting end of the UI thread. Shared, so that a reply completed on a worker
// after the embedding has gone finds a stopped poster instead of freed memory.
struct UiPoster {
    // Guards context against being cleared by stop() on one thread while another is posting.
    std::mutex mutex;
    QPointer<QObject> context;

    void post(std::function<void()> task)
    {
        std::lock_guard lock(mutex);
        // The queued connection matters even on the UI thread: the task runs from the event loop
        // later, never inside post(), so it cannot meet the mutex held here.
        if (context)
            QMetaObject::invokeMethod(context.data(), std::move(task), Qt::QueuedConnection);
    }
};

// Posts tasks to the UI thread. After shutdown, posted tasks are dropped.
class QtTaskRunner final : public engine::TaskRunner {
public:
    explicit QtTaskRunner(QObject* context) : poster_(std::make_shared<UiPoster>())
    {
        poster_->context = context;
    }

    void postTask(std::function<void()> task) const override { poster_->post(std::move(task)); }
    // Answers false on every thread once stop() has run, because the context is then gone.
    bool runsTasksOnCurrentThread() const override
    {
        std::lock_guard lock(poster_->mutex);
        return poster_->context && QThread::currentThread() == poster_->context->thread();
    }
    // Blocks later posts only. Tasks already in the event queue stay there and run if the loop
    // turns before the context object is destroyed.
    void stop()
    {
        std::lock_guard lock(poster_->mutex);
        poster_->context.clear();
    }
    const std::shared_ptr<UiPoster>& poster() const { return poster_; }

private:
    std::shared_ptr<UiPoster> poster_;
};

// The channel handlers installed at one end of the messenger.
class HandlerTable {
public:
    // Hands out a shared pointer so that the caller can run the handler without the lock, and so
    // that a handler which replaces or removes itself while running stays alive until it returns.
    std::shared_ptr<engine::BinaryMessageHandler> find(const std::string& channel) const
    {
        std::lock_guard lock(mutex_);
        auto it = handlers_.find(channel);
        return it == handlers_.end() ? nullptr : it->second;
    }
    // An empty handler removes the channel's entry; a second handler for the same channel replaces
    // the first.
    void set(const std::string& channel, engine::BinaryMessageHandler handler)
    {
        std::lock_guard lock(mutex_);
        if (handler)
            handlers_[channel] = std::make_shared<engine::BinaryMessageHandler>(std::move(handler));
        else
            handlers_.erase(channel);
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        handlers_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<engine::BinaryMessageHandler>> handlers_;
};

// One end of the in-process messenger: the application's or the plug-ins'. Handlers
// installed here answer what the other end sends, and what is sent here reaches the
// other end's handlers. Messages always hop to the UI thread, both ways, so handlers and
// replies never run re-entrantly inside the sender's stack.
class MessengerEnd final : public engine::BinaryMessenger {
public:
    MessengerEnd(QtTaskRunner* runner, HandlerTable* own, const HandlerTable* peer)
        : runner_(runner), own_(own), peer_(peer) {}

    void send(const std::string& channel, std::vector<uint8_t> message,
              engine::BinaryReply reply) const override
    {
        // Held by shared pointer so that copying the task's std::function does not copy the
        // message bytes.
        auto msg = std::make_shared<std::vector<uint8_t>>(std::move(message));
        const HandlerTable* peer = peer_;
        std::shared_ptr<UiPoster> poster = runner_->poster();
        runner_->postTask([peer, poster, channel, msg, reply = std::move(reply)]() mutable {
            // The lookup happens when the task runs, not when it is sent, so a handler installed
            // in between still receives the message.
            std::shared_ptr<engine::BinaryMessageHandler> handler = peer->find(channel);
            if (!handler) {
                // With no handler the sender still gets an answer, a null pointer with size 0.
                // This reply runs directly, as the task is already on the UI thread.
                if (reply)
                    reply(nullptr, 0);
                return;
            }
            engine::BinaryReply hop;
            if (reply) {
                // Lets only the first reply through, even when two threads answer at once. The
                // flag is shared because copies of the reply function must all see it.
                auto once = std::make_shared<std::atomic<bool>>(false);
                hop = [poster, once, reply](const uint8_t* data, size_t size) {
                    if (once->exchange(true))
                        return;
                    // Copied before posting, since the handler's buffer need only last for the
                    // duration of the reply call.
                    std::vector<uint8_t> bytes(data, data + size);
                    poster->post([reply, bytes = std::move(bytes)]() {
                        reply(bytes.data(), bytes.size());
                    });
                };
            }
            (*handler)(msg->data(), msg->size(), std::move(hop));
        });
    }

    void setMessageHandler(const std::string& channel, engine::BinaryMessageHandler handler) override
    {
        own_->set(channel, std::move(handler));
    }

private:
    QtTaskRunner* runner_;
    HandlerTable* own_;
    const HandlerTable* peer_;
};

// One registered texture. The entry lock is held while its callback runs, so
// unregistration waits for a copy in progress and no copy starts afterwards.
struct TextureEntry {
    // Separate from the registrar's mutex, so a slow callback of one texture does not hold up
    // registering or looking up others.
    std::mutex mutex;
    // Borrowed from whoever registered it, and must stay valid until unregisterTexture has set
    // this to null.
    engine::TextureVariant* texture = nullptr;
};

class QtTextureRegistrar final : public engine::TextureRegistrar {
public:
    QtTextureRegistrar(QtTaskRunner* runner, TextureNotifier* notifier)
        : runner_(runner), notifier_(notifier) {}

    int64_t registerTexture(engine::TextureVariant* texture) override
    {
        if (!texture || !std::holds_alternative<engine::PixelBufferTexture>(*texture))
            return -1; // GPU surfaces cannot be shared here: callers fall back to pixel buffers
        auto entry = std::make_shared<TextureEntry>();
        entry->texture = texture;
        std::lock_guard lock(mutex_);
        // Ids start at 1 and are not reused, so a late notice for a removed texture cannot be
        // taken for a newer one.
        int64_t id = nextId_++;
        entries_[id] = std::move(entry);
        return id;
    }

    bool markTextureFrameAvailable(int64_t id) override
    {
        {
            std::lock_guard lock(mutex_);
            if (!entries_.count(id))
                return false;
        }
        // The weak pointer is tested when the task runs, in case the notifier has been destroyed
        // by then.
        QPointer<TextureNotifier> notifier = notifier_;
        runner_->postTask([notifier, id]() {
            if (notifier)
                emit notifier->frameAvailable(id);
        });
        return true;
    }

    // Removes the entry from the map first, so that new copies cannot find it, and then clears its
    // texture pointer, which stops a copy that had already fetched the entry. Must not be called
    // from within the same texture's pixel callback: that thread already holds the entry lock.
    void unregisterTexture(int64_t id, std::function<void()> callback) override
    {
        std::shared_ptr<TextureEntry> entry;
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(id);
            if (it != entries_.end()) {
                entry = it->second;
                entries_.erase(it);
            }
        }
        if (entry) {
            std::lock_guard lock(entry->mutex); // waits for a copy in progress
            entry->texture = nullptr;
        }
        QPointer<TextureNotifier> notifier = notifier_;
        runner_->postTask([notifier, id, entry, callback = std::move(callback)]() {
            // The entry is null for an unknown id, in which case no removal is announced, but the
            // callback still runs.
            if (notifier && entry)
                emit notifier->textureRemoved(id);
            if (callback)
                callback();
        });
    }

    // Returns an image that owns its pixels, or a null image when the id is unknown, the texture
    // was unregistered meanwhile or the producer has no frame.
    QImage copyFrame(int64_t id, size_t w, size_t h)
    {
        std::shared_ptr<TextureEntry> entry;
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(id);
            if (it == entries_.end())
                return {};
            entry = it->second;
        }
        std::lock_guard lock(entry->mutex);
        // Unregistration may have finished between the map lookup and taking the entry lock.
        if (!entry->texture)
            return {};
        const auto& cb = std::get<engine::PixelBufferTexture>(*entry->texture).callback();
        if (!cb)
            return {};
        const engine::PixelBuffer* pb = cb(w, h);
        if (!pb || !pb->buffer || pb->width == 0 || pb->height == 0)
            return {};
        // Wraps the producer's memory without copying it. Rows are taken as tightly packed, four
        // bytes a pixel: a width of 640 gives 2560 bytes a row.
        QImage img(pb->buffer, int(pb->width), int(pb->height), int(pb->width * 4),
                   QImage::Format_RGBA8888);
        // The deep copy has to come before the release callback, after which the producer may
        // reuse its buffer.
        QImage copy = img.copy();
        if (pb->releaseCallback)
            pb->releaseCallback();
        return copy;
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    QtTaskRunner* runner_;
    QPointer<TextureNotifier> notifier_;
    std::mutex mutex_;
    int64_t nextId_ = 1;
    std::map<int64_t, std::shared_ptr<TextureEntry>> entries_;
};

// Gives one plug-in its name and pointers to the embedding's shared services. It owns none of
// them, and plug-ins added here go into the embedding's single list.
class Registrar final : public engine::PluginRegistrar {
public:
    Registrar(std::string name, engine::BinaryMessenger* m, engine::TextureRegistrar* t,
              engine::TaskRunner* r, engine::WindowService* w,
              std::vector<std::unique_ptr<engine::Plugin>>* owned)
        : name_(std::move(name)), messenger_(m), textures_(t), runner_(r), windows_(w), owned_(owned) {}

    const std::string& pluginName() const override { return name_; }
    engine::BinaryMessenger* messenger() override { return messenger_; }
    engine::TextureRegistrar* textureRegistrar() override { return textures_; }
    engine::TaskRunner* taskRunner() override { return runner_; }
    engine::WindowService* windowService() override { return windows_; }
    void addPlugin(std::unique_ptr<engine::Plugin> plugin) override
    {
        if (plugin)
            owned_->push_back(std::move(plugin));
    }

private:
    std::string name_;
    engine::BinaryMessenger* messenger_;
    engine::TextureRegistrar* textures_;
    engine::TaskRunner* runner_;
    engine::WindowService* windows_;
    std::vector<std::unique_ptr<engine::Plugin>>* owned_;
};

} // namespace

// Members are destroyed in reverse order, so the context and the runner, to which the later
// members hold pointers, must stay declared ahead of them.
struct Embedding::Impl final : engine::PluginRegistry {
    QObject context;
    TextureNotifier notifier;
    QtTaskRunner runner{&context};
    HandlerTable appHandlers, pluginHandlers;
    // The two ends hold the same tables crossed over: what one end calls its own is the other's
    // peer.
    MessengerEnd appEnd{&runner, &appHandlers, &pluginHandlers};
    MessengerEnd pluginEnd{&runner, &pluginHandlers, &appHandlers};
    QtTextureRegistrar textures{&runner, &notifier};
    QtWindowService windows;
    std::vector<std::string> order;
    std::map<std::string, std::unique_ptr<Registrar>> registrars;
    std::vector<std::unique_ptr<engine::Plugin>> plugins; // in registration order
    bool down = false;

    // Asking again with the same name returns the same registrar, and the name is recorded only
    // the first time.
    engine::PluginRegistrar* registrarForPlugin(const std::string& name) override
    {
        auto it = registrars.find(name);
        if (it != registrars.end())
            return it->second.get();
        order.push_back(name);
        auto r = std::make_unique<Registrar>(name, &pluginEnd, &textures, &runner, &windows, &plugins);
        auto* raw = r.get();
        registrars.emplace(name, std::move(r));
        return raw;
    }
};

Embedding::Embedding() : d(std::make_unique<Impl>())
{
    g_current = this;
}

Embedding::~Embedding()
{
    shutdown();
    // Destroying an older embedding must not clear the pointer to a newer one.
    if (g_current == this)
        g_current = nullptr;
}

Embedding* Embedding::current() { return g_current; }
engine::BinaryMessenger* Embedding::messenger() { return &d->appEnd; }
engine::TextureRegistrar* Embedding::textureRegistrar() { return &d->textures; }
engine::TaskRunner* Embedding::taskRunner() { return &d->runner; }
engine::WindowService* Embedding::windowService() { return &d->windows; }
engine::PluginRegistry* Embedding::pluginRegistry() { return d.get(); }
std::vector<std::string> Embedding::registeredPluginNames() const { return d->order; }
TextureNotifier* Embedding::textureNotifier() { return &d->notifier; }

QImage Embedding::copyTextureFrame(int64_t id, size_t w, size_t h)
{
    return d->textures.copyFrame(id, w, h);
}

void Embedding::shutdown()
{
    if (d->down)
        return;
    // Set before the plug-ins are destroyed, so that a destructor which calls shutdown() again
    // returns at once.
    d->down = true;
    // Plug-ins go first, newest first, while the messenger still exists for their
    // destructors; then nothing more is delivered.
    while (!d->plugins.empty())
        d->plugins.pop_back();
    d->windows.destroyAll();
    // Messages still queued will find these tables empty and be answered with a null reply.
    d->appHandlers.clear();
    d->pluginHandlers.clear();
    d->textures.clear();
    d->runner.stop();
}

} // namespace engine_qt
