/*
 * Starts a pulseaudio process on demand, loads one null sink per page into it and hands what plays
 * there back as time-stamped blocks of split stereo floats. attach() brings the server up, loads
 * the sink, connects a record stream to its monitor and returns the variables that route a process
 * to that sink; detach() undoes this. Two locks are nested in a fixed order: mutex_ for the State,
 * then the main loop's lock for the libpulse objects. Callbacks, and so the packet handlers, run
 * on the loop's thread with its lock held, so a handler must not call attach() or detach().
 */
#include "live/web/live_page_sound_server.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "live/sources/live_clock.h"
#include "platform/paths.h"

extern char** environ;

namespace tarnwicklive {

namespace {

constexpr uint32_t kPageSoundRate = 48000;

// The environment of the calling process without the named variables, plus additions.
std::vector<std::string> pageSoundEnvironment(const std::vector<std::string>& drop,
                                              const std::vector<std::string>& add)
{
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        // The name ends at the first '=', so "A=b=c" is compared as "A". An entry without '=' is
        // compared whole, because substr accepts npos as its length.
        const std::string name = entry.substr(0, entry.find('='));
        bool dropped = false;
        for (const auto& d : drop)
            dropped = dropped || d == name;
        if (!dropped)
            out.push_back(entry);
    }
    // A name that is both dropped and added appears once in the result, with the new value;
    // without the drop the child would get two entries and might read the old one.
    out.insert(out.end(), add.begin(), add.end());
    return out;
}

} // namespace

// The read callback keeps a raw pointer to this object, so it is held by unique_ptr: moving it
// into or out of the map leaves its address unchanged. It may be destroyed only after the callback
// is cleared under the loop's lock or the loop is gone.
struct PageSoundReader {
    LivePageSoundServer::PacketHandler onPacket;
    pa_stream* stream = nullptr;
    uint32_t module = PA_INVALID_INDEX;
    // Kept between blocks so that a steady block size needs no new allocation; only the loop's
    // thread touches them.
    std::vector<float> left, right;
};

struct LivePageSoundServer::State {
    pid_t pid = -1;
    std::filesystem::path folder;
    std::string socket;
    pa_threaded_mainloop* loop = nullptr;
    // Set only once the connection is ready, so a non-null context is what marks the server as
    // running.
    pa_context* context = nullptr;
    // Counts up and is never reset, so ids and sink names are not reused, even after a failed
    // attach or a server restart. It starts at 1, which leaves 0 free to mean no route.
    int64_t nextId = 1;
    std::map<int64_t, std::unique_ptr<PageSoundReader>> readers;
    // Set only when the program cannot be spawned at all. Later failures, such as a timeout, leave
    // it false, and the next attach tries again.
    bool failedForGood = false;
};

namespace {

// Wakes the thread waiting in ensureServer(), which then reads the new state itself. The 0 means
// the loop's thread does not wait for the woken thread to accept.
void pageSoundContextState(pa_context*, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

void pageSoundStreamState(pa_stream*, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

// Lives on the waiting thread's stack while a callback writes to it. Every callback signals the
// same condition, so a wake-up alone proves nothing and the waiter tests done in a loop.
struct ModuleWait {
    pa_threaded_mainloop* loop;
    uint32_t index = PA_INVALID_INDEX;
    bool done = false;
};

void pageSoundModuleLoaded(pa_context*, uint32_t index, void* user)
{
    auto* wait = static_cast<ModuleWait*>(user);
    // libpulse passes PA_INVALID_INDEX here when the module could not be loaded, the same value
    // the index starts with, so attach() needs only one test for failure.
    wait->index = index;
    wait->done = true;
    pa_threaded_mainloop_signal(wait->loop, 0);
}

// The success flag is ignored: the caller wants to know that the unload has been answered, not how
// it went.
void pageSoundDone(pa_context*, int, void* user)
{
    auto* wait = static_cast<ModuleWait*>(user);
    wait->done = true;
    pa_threaded_mainloop_signal(wait->loop, 0);
}

// The monitor's blocks: stamped with when their first frame entered the sink, split
// into channels and handed on.
void pageSoundRead(pa_stream* stream, size_t, void* user)
{
    auto* reader = static_cast<PageSoundReader*>(user);
    const void* data = nullptr;
    size_t bytes = 0;
    // One callback may find several blocks waiting. Peek does not remove a block, so each one
    // peeked must be dropped before the next; when the buffer is empty (0 bytes) there is nothing
    // to drop and the loop returns.
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        if (data) {
            // A frame is two floats, 8 bytes, so a block of 7680 bytes holds 960 frames.
            const int frames = int(bytes / (2 * sizeof(float)));
            pa_usec_t latency = 0;
            int negative = 0;
            // The latency is unavailable until the first timing update has arrived; unknown and
            // negative values both count as no delay.
            if (pa_stream_get_latency(stream, &latency, &negative) != 0 || negative)
                latency = 0;
            const int64_t blockMs = int64_t(frames) * 1000 / kPageSoundRate;
            // Goes back from now by the delay and by the block's own length. With now at 5000 ms,
            // a latency of 10000 us and 960 frames (20 ms), the stamp is 5000 - 10 - 20 = 4970.
            int64_t pts = nowMs() - int64_t(latency / 1000) - blockMs;
            // The page client reads a pts of 0 as no stamp, so the smallest stamp given is 1.
            if (pts <= 0)
                pts = 1;
            reader->left.resize(size_t(frames));
            reader->right.resize(size_t(frames));
            const auto* in = static_cast<const float*>(data);
            for (int i = 0; i < frames; ++i) {
                reader->left[size_t(i)] = in[2 * i];
                reader->right[size_t(i)] = in[2 * i + 1];
            }
            // The pointers refer to the reader's buffers, which the next block overwrites, so a
            // handler must copy what it wants to keep.
            const float* channels[] = {reader->left.data(), reader->right.data()};
            if (frames > 0 && reader->onPacket)
                reader->onPacket(channels, 2, frames, pts);
        }
        pa_stream_drop(stream); // a hole (no data) is dropped as well
    }
}

} // namespace

LivePageSoundServer& LivePageSoundServer::instance()
{
    static LivePageSoundServer server;
    return server;
}

LivePageSoundServer::LivePageSoundServer() : state_(std::make_unique<State>()) {}

LivePageSoundServer::~LivePageSoundServer()
{
    std::lock_guard lock(mutex_);
    stopServer();
}

pid_t LivePageSoundServer::serverPid() const
{
    std::lock_guard lock(mutex_);
    return state_->pid;
}

// Called with mutex_ held. Returns at once when the context exists; otherwise it prepares the
// folder, spawns the server and connects, which can block the caller for seconds. Once the process
// has been spawned, each failure goes through stopServer(), so no child, loop or folder stays
// behind.
bool LivePageSoundServer::ensureServer(std::string* why)
{
    State& s = *state_;
    if (s.context)
        return true;
    if (s.failedForGood) {
        *why = "the page sound server could not be started before";
        return false;
    }
    std::string error;
    const auto tmp = platform::privateTempDir(platform::editionKey(), &error);
    if (tmp.empty()) {
        *why = "no private temporary folder: " + error;
        return false;
    }
    s.folder = tmp / ("page-sound-" + std::to_string(::getpid()));
    // An existing folder is accepted here, since one may be left from an earlier process with the
    // same pid; the checks below decide whether it may be used.
    if (::mkdir(s.folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot create " + s.folder.string();
        return false;
    }
    // The server accepts clients without authentication, so the folder's owner and mode are what
    // keep other users out. lstat does not follow a symbolic link, so a link fails the directory
    // test, and a folder of our own with group or other bits is narrowed to 0700.
    struct stat st {};
    if (::lstat(s.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        ((st.st_mode & 0077) != 0 && ::chmod(s.folder.c_str(), 0700) != 0)) {
        *why = s.folder.string() + " is not a private folder of this user";
        return false;
    }
    s.socket = (s.folder / "native").string();
    // A Unix socket address holds only about a hundred bytes of path (108 on Linux), so a longer
    // one is refused here with a clear reason instead of failing later in the connection loop.
    if (s.socket.size() >= 100) {
        *why = "the socket path " + s.socket + " is too long";
        return false;
    }
    std::filesystem::remove(s.socket);

    // The server lives only for this process: it ends by itself a while after its last
    // client (this process) went, and is stopped by its pid before that.
    std::vector<std::string> args = {"pulseaudio",
                                     "-n",
                                     "--daemonize=no",
                                     "--system=no",
                                     "--exit-idle-time=20",
                                     "--use-pid-file=no",
                                     "--disable-shm=yes",
                                     "--log-target=stderr",
                                     "--log-level=error",
                                     "-L",
                                     "module-native-protocol-unix auth-anonymous=1 socket=" + s.socket};
    // Inherited sound settings are removed, and the home and runtime folders point into the
    // private folder, so the server keeps its own files there and away from the user's sound
    // setup.
    std::vector<std::string> env = pageSoundEnvironment(
        {"PULSE_SERVER", "PULSE_SINK", "XDG_RUNTIME_DIR", "HOME"},
        {"XDG_RUNTIME_DIR=" + s.folder.string(), "HOME=" + s.folder.string()});
    // These arrays point into the strings of args and env, which must not change until the spawn
    // has returned. Both end with a null pointer, as exec requires.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, "pulseaudio", nullptr, nullptr, argv.data(), envp.data());
    if (rc != 0) {
        s.failedForGood = true;
        *why = std::string("cannot start pulseaudio: ") + std::strerror(rc);
        return false;
    }
    s.pid = pid;

    s.loop = pa_threaded_mainloop_new();
    if (!s.loop || pa_threaded_mainloop_start(s.loop) < 0) {
        *why = "no sound main loop";
        stopServer();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::string server = "unix:" + s.socket;
    // The socket appears some time after the spawn, so connecting is repeated with 50 ms pauses.
    // Each try needs a new context, because one that has failed cannot be connected again.
    while (!s.context && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A server that has already ended is noticed here rather than at the deadline. waitpid has
        // reaped it, so the pid is cleared before stopServer() could signal a number that may by
        // then belong to another process.
        if (::waitpid(s.pid, &status, WNOHANG) == s.pid) {
            s.pid = -1;
            *why = "pulseaudio ended at start";
            stopServer();
            return false;
        }
        pa_threaded_mainloop_lock(s.loop);
        pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), "page sound");
        pa_context_set_state_callback(context, pageSoundContextState, s.loop);
        bool ready = false;
        if (pa_context_connect(context, server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            for (;;) {
                const pa_context_state_t state = pa_context_get_state(context);
                if (state == PA_CONTEXT_READY) {
                    ready = true;
                    break;
                }
                if (!PA_CONTEXT_IS_GOOD(state))
                    break;
                // Releases the loop's lock while waiting and takes it again before returning, so
                // the state callback can run in between.
                pa_threaded_mainloop_wait(s.loop);
            }
        }
        if (ready) {
            s.context = context;
        } else {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_unlock(s.loop);
        if (!s.context)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!s.context) {
        *why = "pulseaudio did not answer on " + s.socket;
        stopServer();
        return false;
    }
    return true;
}

// Called with mutex_ held, also on a half-started server, so each part is tested before it is
// released. The order matters: streams and context go under the loop's lock, then the loop stops,
// and only then are the readers freed that its callbacks point to.
void LivePageSoundServer::stopServer()
{
    State& s = *state_;
    for (auto& [id, reader] : s.readers)
        reader->onPacket = nullptr;
    if (s.loop) {
        pa_threaded_mainloop_lock(s.loop);
        for (auto& [id, reader] : s.readers) {
            if (reader->stream) {
                pa_stream_set_read_callback(reader->stream, nullptr, nullptr);
                pa_stream_disconnect(reader->stream);
                pa_stream_unref(reader->stream);
            }
        }
        if (s.context) {
            pa_context_disconnect(s.context);
            pa_context_unref(s.context);
            s.context = nullptr;
        }
        pa_threaded_mainloop_unlock(s.loop);
        // The lock must be free here: stopping joins the loop's thread, which needs the lock to
        // finish.
        pa_threaded_mainloop_stop(s.loop);
        pa_threaded_mainloop_free(s.loop);
        s.loop = nullptr;
    }
    s.readers.clear();
    if (s.pid > 0) {
        ::kill(s.pid, SIGTERM);
        int status = 0;
        bool ended = false;
        // Gives the server up to 100 x 20 ms, about 2 seconds, to end by itself. After SIGKILL the
        // wait is blocking, so no zombie is left.
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = ::waitpid(s.pid, &status, WNOHANG) == s.pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            ::kill(s.pid, SIGKILL);
            ::waitpid(s.pid, &status, 0);
        }
        s.pid = -1;
    }
    // The socket path is set only after the folder has passed its checks, so a folder that was
    // refused is never deleted here. Removal errors are ignored.
    if (!s.socket.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(s.folder, ec);
        s.socket.clear();
    }
}

bool LivePageSoundServer::attach(PacketHandler onPacket, Route& route, std::string* why)
{
    std::string reason;
    std::lock_guard lock(mutex_);
    if (!ensureServer(&reason)) {
        if (why)
            *why = reason;
        return false;
    }
    State& s = *state_;
    const int64_t id = s.nextId++;
    const std::string sink = "page" + std::to_string(id);
    auto reader = std::make_unique<PageSoundReader>();
    reader->onPacket = std::move(onPacket);

    pa_threaded_mainloop_lock(s.loop);
    // The loop's lock is held from here until the stream is ready or has failed, except inside the
    // waits, so no callback can signal between a test and its wait.
    ModuleWait wait{s.loop};
    const std::string moduleArgs = "sink_name=" + sink + " rate=48000 channels=2 format=float32le";
    if (pa_operation* op = pa_context_load_module(s.context, "module-null-sink", moduleArgs.c_str(),
                                                  pageSoundModuleLoaded, &wait)) {
        // The operation also stops running when the connection is lost, which ends the wait
        // without done being set; the index is then still invalid and attach fails.
        while (!wait.done && pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(s.loop);
        pa_operation_unref(op);
    }
    reader->module = wait.index;
    bool ok = reader->module != PA_INVALID_INDEX;
    if (ok) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kPageSoundRate, 2};
        reader->stream = pa_stream_new(s.context, sink.c_str(), &spec, nullptr);
        ok = reader->stream != nullptr;
    }
    if (ok) {
        pa_stream_set_state_callback(reader->stream, pageSoundStreamState, s.loop);
        // Set before connecting so the first block is not missed. The handler can therefore be
        // called before attach() returns and before the route has its id.
        pa_stream_set_read_callback(reader->stream, pageSoundRead, reader.get());
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        // 960 frames at 48 kHz are 20 ms, or 7680 bytes. With PA_STREAM_ADJUST_LATENCY the server
        // tunes the source's latency towards this size.
        attr.fragsize = 960 * 2 * sizeof(float); // 20 ms blocks
        const std::string monitor = sink + ".monitor";
        ok = pa_stream_connect_record(reader->stream, monitor.c_str(), &attr,
                                      pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                        PA_STREAM_INTERPOLATE_TIMING)) >= 0;
        while (ok) {
            const pa_stream_state_t state = pa_stream_get_state(reader->stream);
            if (state == PA_STREAM_READY)
                break;
            if (!PA_STREAM_IS_GOOD(state))
                ok = false;
            else
                pa_threaded_mainloop_wait(s.loop);
        }
    }
    if (!ok)
        reason = std::string("the page's sink could not be read: ") + pa_strerror(pa_context_errno(s.context));
    pa_threaded_mainloop_unlock(s.loop);
    // Stored on failure too, so that detachLocked() can release whatever was created, be it a sink
    // without a stream or both.
    s.readers[id] = std::move(reader);
    if (!ok) {
        detachLocked(id);
        // Without this, a failed first page would leave a server running that no detach would ever
        // stop.
        if (s.readers.empty())
            stopServer();
        if (why)
            *why = reason;
        return false;
    }
    route.id = id;
    route.environment = {"PULSE_SERVER=unix:" + s.socket, "PULSE_SINK=" + sink};
    return true;
}

// An unknown id removes nothing. The server is stopped whenever no reader is left, and the next
// attach starts a new one.
void LivePageSoundServer::detach(int64_t id)
{
    std::lock_guard lock(mutex_);
    detachLocked(id);
    if (state_->readers.empty())
        stopServer();
}

void LivePageSoundServer::detachLocked(int64_t id)
{
    State& s = *state_;
    auto it = s.readers.find(id);
    if (it == s.readers.end())
        return;
    std::unique_ptr<PageSoundReader> reader = std::move(it->second);
    s.readers.erase(it);
    if (s.loop) {
        pa_threaded_mainloop_lock(s.loop);
        if (reader->stream) {
            // Callbacks run under the lock held here, so none is in progress now and none starts
            // after this line. That is what lets the reader, with its handler, be destroyed on
            // return.
            pa_stream_set_read_callback(reader->stream, nullptr, nullptr);
            pa_stream_set_state_callback(reader->stream, nullptr, nullptr);
            pa_stream_disconnect(reader->stream);
            pa_stream_unref(reader->stream);
        }
        if (reader->module != PA_INVALID_INDEX && s.context) {
            ModuleWait wait{s.loop};
            if (pa_operation* op = pa_context_unload_module(s.context, reader->module, pageSoundDone, &wait)) {
                // Waits for the answer because the callback writes to wait, which is on this
                // stack.
                while (!wait.done && pa_operation_get_state(op) == PA_OPERATION_RUNNING)
                    pa_threaded_mainloop_wait(s.loop);
                pa_operation_unref(op);
            }
        }
        pa_threaded_mainloop_unlock(s.loop);
    }
}

} // namespace tarnwicklive
