/*
 * Runs a browser helper as a child process and speaks to it over a socket pair. Public methods
 * send messages from the caller's thread; a reader thread takes in the helper's messages, turns
 * them into events and maps the frame memory it passes, from which latestFrame copies. pages_
 * holds the options of the open pages, so that after a helper ends the reader can start another
 * and open them again. mutex_ guards the pages and sendMutex_ the socket. start must come first,
 * and stop, which the destructor also calls, joins the reader and reaps the helper.
 */
#include "live/web/browser_helper_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "browser_protocol.h"

extern char** environ;

namespace tarnwick::web {

using engine::EncodableMap;
using engine::EncodableValue;
namespace proto = browser_protocol;

// A page's frame region as this process mapped it. The header is the copy that was
// checked when the region arrived; the helper can still write the shared pages, so
// offsets and sizes are never read from them again.
struct BrowserHelperClient::FrameRegion {
    void* base = nullptr;
    size_t size = 0;
    proto::FrameHeader header{};
    ~FrameRegion()
    {
        if (base)
            ::munmap(base, size);
    }
};

// Owns the descriptor that came with a message; a mapping made from it outlives the close. Pass it
// by reference, as a copy would close the same descriptor twice.
struct BrowserHelperClient::Packet {
    EncodableMap message;
    int fd = -1;
    int64_t pageId = -1;
    ~Packet()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

void put(EncodableMap& m, const char* key, EncodableValue value)
{
    m[EncodableValue(key)] = std::move(value);
}

} // namespace

// A program at /opt/app/main gives /opt/app/browser_helper. If the link cannot be read, the bare
// name is left, which posix_spawn takes relative to the working directory, without a PATH search.
std::string BrowserHelperClient::defaultHelperPath()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "browser_helper";
    return (self.parent_path() / "browser_helper").string();
}

BrowserHelperClient::BrowserHelperClient(Options options, EventHandler onEvent)
    : options_(std::move(options)), onEvent_(std::move(onEvent))
{
    if (options_.helperPath.empty())
        options_.helperPath = defaultHelperPath();
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

BrowserHelperClient::~BrowserHelperClient()
{
    // The reader polls wakeFd_, so it must have ended before the descriptor is closed.
    stop();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

// The first spawn runs on the caller's thread, so its failure is returned here; later failures
// arrive as Error events. A reader that has ended by itself stays joinable, so stop is needed
// before another start.
bool BrowserHelperClient::start(std::string* error)
{
    if (reader_.joinable()) {
        if (error)
            *error = "already started";
        return false;
    }
    stopping_ = false;
    if (!spawn(error))
        return false;
    reader_ = std::thread([this] { readerLoop(); });
    return true;
}

bool BrowserHelperClient::spawn(std::string* error)
{
    int pair[2];
    // Sequenced packets keep message boundaries. Close-on-exec keeps the parent's end out of the
    // helper, which would otherwise hold its own peer open and miss the close.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        if (error)
            *error = std::string("socket pair: ") + std::strerror(errno);
        return false;
    }
    // The helper finds its end as descriptor 3; dup2 onto the same number would keep
    // close-on-exec, so move it out of the way first.
    int childEnd = pair[1];
    if (childEnd == 3) {
        childEnd = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 4);
        ::close(pair[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy happens in the child, and a dup2 onto another number clears close-on-exec, so
    // descriptor 3 survives the exec.
    posix_spawn_file_actions_adddup2(&actions, childEnd, 3);
    std::string path = options_.helperPath;
    std::string flag = "--ipc-fd", fdText = "3";
    char* argv[] = {path.data(), flag.data(), fdText.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        // The name keeps its equals sign, so an added PATH=/x replaces PATH but not PATHEXT.
        const auto name = entry.substr(0, entry.find('=') + 1);
        const bool replaced = std::any_of(options_.environment.begin(), options_.environment.end(),
                                          [&](const std::string& add) { return add.rfind(name, 0) == 0; });
        if (!replaced)
            env.emplace_back(entry);
    }
    env.insert(env.end(), options_.environment.begin(), options_.environment.end());
    // Pointers into env, taken only once it is complete, since growth could move the strings.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(childEnd);
    // posix_spawn returns the error number itself. The child's end is closed here by now, so the
    // helper's exit shows up as a closed socket.
    if (rc != 0) {
        ::close(pair[0]);
        if (error)
            *error = "cannot start " + path + ": " + std::strerror(rc);
        return false;
    }
    {
        std::lock_guard lock(sendMutex_);
        socket_ = pair[0];
    }
    pid_ = pid;
    return true;
}

// The flag goes up before the wake, so the woken reader sees it, and the socket closes after the
// join because the reader still polls it. Must not be called from the event handler: that runs on
// the reader thread, which cannot join itself.
void BrowserHelperClient::stop()
{
    if (!reader_.joinable())
        return;
    stopping_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    reader_.join();
    closeSocket(); // the helper ends when its socket closes
    reapHelper(std::chrono::seconds(5));
    // Takes back the wake, or the reader of a later start would leave serveHelper at its first
    // poll.
    uint64_t drain;
    n = ::read(wakeFd_, &drain, sizeof drain);
}

void BrowserHelperClient::closeSocket()
{
    // Under the lock no send is in progress, so none can write to a descriptor number already
    // closed and reused.
    std::lock_guard lock(sendMutex_);
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
}

void BrowserHelperClient::reapHelper(std::chrono::milliseconds grace)
{
    const pid_t pid = pid_.exchange(-1);
    if (pid <= 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // Polls every 20 ms until the grace is over, then kills and waits, so no zombie is left. A
    // grace of zero goes practically straight to the kill.
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// One pass serves one helper to its end, reports that, waits and spawns the next. After a failed
// spawn socket_ is -1, so the pass skips serving. With a first delay of 1 s and a limit of 5 s,
// repeated failures wait 1, 2, 4, 5 and 5 s.
void BrowserHelperClient::readerLoop()
{
    auto backoff = options_.firstBackoff;
    while (!stopping_) {
        const auto started = std::chrono::steady_clock::now();
        brokenReason_.clear();
        if (socket_ >= 0)
            serveHelper();
        // Checked before the report, so a stop does not announce the pages as crashed.
        if (stopping_)
            break;
        closeSocket();
        reapHelper(std::chrono::milliseconds(0));
        reportHelperGone(brokenReason_.empty() ? "browser helper ended" : brokenReason_);
        // A version mismatch would recur with the same helper program, so it ends the loop.
        if (!options_.respawn || incompatible_)
            break;
        // A helper that lasted over ten seconds counts as having worked, so the next delay starts
        // small again.
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10))
            backoff = options_.firstBackoff;
        if (!waitBackoff(backoff))
            break;
        backoff = std::min(backoff * 2, options_.maxBackoff);
        std::string error;
        if (!spawn(&error)) {
            BrowserEvent e;
            e.kind = BrowserEvent::Kind::Error;
            e.text = error;
            emit(e);
            continue;
        }
        std::map<int64_t, BrowserPageOptions> reopen;
        {
            // The old helper's regions go, though a latestFrame call still copying keeps its own
            // reference. The options are copied so the opens are sent without mutex_ held.
            std::lock_guard lock(mutex_);
            for (auto& [id, page] : pages_) {
                page.region.reset();
                reopen[id] = page.options;
            }
        }
        for (const auto& [id, options] : reopen)
            sendOpen(id, options);
    }
}

// Waits on the wake descriptor instead of sleeping, so stop cuts the delay short.
bool BrowserHelperClient::waitBackoff(std::chrono::milliseconds delay)
{
    pollfd p{wakeFd_, POLLIN, 0};
    ::poll(&p, 1, int(delay.count()));
    return !stopping_;
}

// A broken protocol gives one Error event first; then each page gets Crashed. The ids are copied
// so that the handler runs without mutex_ held and may open or close pages itself.
void BrowserHelperClient::reportHelperGone(const std::string& why)
{
    if (!brokenReason_.empty()) {
        BrowserEvent error;
        error.kind = BrowserEvent::Kind::Error;
        error.text = brokenReason_;
        emit(error);
    }
    std::vector<int64_t> ids;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : pages_)
            ids.push_back(entry.first);
    }
    for (int64_t id : ids) {
        BrowserEvent e;
        e.kind = BrowserEvent::Kind::Crashed;
        e.pageId = id;
        e.text = why;
        emit(e);
    }
}

// Serves one helper until it goes away, breaks the protocol, or the client stops.
bool BrowserHelperClient::serveHelper()
{
    pollfd fds[2] = {{socket_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!stopping_) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[1].revents)
            return true;
        // Reads until nothing is left before polling again, as one wake-up can stand for several
        // messages.
        for (;;) {
            proto::Packet raw;
            std::string why;
            const auto status = proto::readMessage(socket_, raw, &why);
            if (status == proto::ReadStatus::WouldBlock)
                break;
            if (status == proto::ReadStatus::Closed)
                return false;
            if (status == proto::ReadStatus::Bad) {
                brokenReason_ = "browser helper sent a bad message: " + why;
                return false;
            }
            Packet packet;
            packet.message = std::move(raw.message);
            packet.fd = raw.fd;
            packet.pageId = proto::messageInt(packet.message, "pageId", -1);
            if (!handle(packet))
                return false;
        }
    }
    return true;
}

// False makes serveHelper return, which ends the service of this helper; brokenReason_ then tells
// why.
bool BrowserHelperClient::handle(Packet& packet)
{
    const std::string type = proto::messageType(packet.message);
    if (type == "hello")
        return acceptHello(packet);
    if (type == "frameBuffer")
        return acceptFrameBuffer(packet);
    if (type == "frameReady")
        return acceptFrameReady(packet);
    forward(packet, type);
    return true;
}

// Protocol and toolkit must both match this build; the toolkit is compared as a whole string, so a
// different patch release is refused too. Either mismatch sets incompatible_, which rules out a
// respawn.
bool BrowserHelperClient::acceptHello(const Packet& packet)
{
    const int64_t version = proto::messageInt(packet.message, "protocol", -1);
    if (version != proto::kProtocolVersion) {
        incompatible_ = true;
        brokenReason_ = "browser helper speaks protocol " + std::to_string(version) + ", this build speaks " +
                        std::to_string(proto::kProtocolVersion);
        return false;
    }
    const std::string toolkit = proto::messageText(packet.message, "qt");
    if (toolkit != TARNWICK_QT_VERSION) {
        incompatible_ = true;
        brokenReason_ = "browser helper runs on toolkit " + toolkit + ", this build on " + TARNWICK_QT_VERSION;
        return false;
    }
    BrowserEvent e;
    e.kind = BrowserEvent::Kind::Ready;
    e.text = toolkit;
    {
        std::lock_guard lock(mutex_);
        toolkitVersion_ = e.text;
    }
    emit(e);
    return true;
}

bool BrowserHelperClient::acceptFrameBuffer(Packet& packet)
{
    if (!knownPage(packet.pageId))
        return true; // a page closed while its region was on the way
    const int64_t w = proto::messageInt(packet.message, "w", 0), h = proto::messageInt(packet.message, "h", 0);
    // Clamped before narrowing to 32 bits, where 4294967396 would turn into 100. A negative side
    // becomes 0, and one too large becomes kMaxSide + 1, still over the limit.
    const auto layout = proto::frameLayout(uint32_t(std::clamp<int64_t>(w, 0, proto::kMaxSide + 1)),
                                           uint32_t(std::clamp<int64_t>(h, 0, proto::kMaxSide + 1)));
    // The file must at least hold the header before it is read, since touching a mapping beyond
    // the file's last page raises SIGBUS.
    struct stat st {};
    if (packet.fd < 0 || !layout || ::fstat(packet.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size < off_t(proto::kHeaderBytes)) {
        brokenReason_ = "browser helper sent a frame region that is missing or too short";
        return false;
    }
    auto region = std::make_shared<FrameRegion>();
    region->size = size_t(st.st_size);
    region->base = ::mmap(nullptr, region->size, PROT_READ, MAP_SHARED, packet.fd, 0);
    // MAP_FAILED is not null, so base is reset or the destructor would try to unmap it.
    if (region->base == MAP_FAILED) {
        region->base = nullptr;
        brokenReason_ = "browser helper sent a frame region that cannot be mapped";
        return false;
    }
    std::memcpy(&region->header, region->base, sizeof region->header);
    const std::string problem = proto::checkFrameHeader(region->header, region->size);
    if (!problem.empty() || region->header.width != layout->width || region->header.height != layout->height) {
        brokenReason_ = "browser helper sent a bad frame region: " + (problem.empty() ? "size differs" : problem);
        return false;
    }
    // Looked up again, as the page may have closed since the first check; the region is then
    // unmapped on return.
    std::lock_guard lock(mutex_);
    if (auto it = pages_.find(packet.pageId); it != pages_.end())
        it->second.region = std::move(region);
    return true;
}

// The slot is only checked for range, not passed on: latestFrame picks the newest slot itself. A
// frame announced before its region counts as a protocol break.
bool BrowserHelperClient::acceptFrameReady(const Packet& packet)
{
    if (!knownPage(packet.pageId))
        return true;
    const int64_t slot = proto::messageInt(packet.message, "slot", -1);
    bool hasRegion;
    {
        std::lock_guard lock(mutex_);
        hasRegion = pages_.at(packet.pageId).region != nullptr;
    }
    if (!hasRegion || slot < 0 || slot >= int64_t(proto::kSlotCount)) {
        brokenReason_ = "browser helper announced a frame outside its region";
        return false;
    }
    BrowserEvent e;
    e.kind = BrowserEvent::Kind::FrameReady;
    e.pageId = packet.pageId;
    e.seq = uint64_t(proto::messageInt(packet.message, "seq", 0));
    e.ptsNs = uint64_t(proto::messageInt(packet.message, "ptsNs", 0));
    emit(e);
    return true;
}

void BrowserHelperClient::forward(const Packet& packet, const std::string& type)
{
    using Kind = BrowserEvent::Kind;
    static const std::map<std::string, Kind> kinds = {
        {"loadState", Kind::LoadState}, {"title", Kind::Title},   {"console", Kind::Console},
        {"query", Kind::Query},         {"cancelQuery", Kind::QueryCancelled}, {"crashed", Kind::Crashed},
        {"interactive", Kind::Interactive}};
    const auto kind = kinds.find(type);
    if (kind == kinds.end() || !knownPage(packet.pageId))
        return; // unknown kinds are for later protocol revisions
    const EncodableMap& m = packet.message;
    BrowserEvent e;
    e.kind = kind->second;
    e.pageId = packet.pageId;
    e.state = proto::messageText(m, "state");
    e.ok = proto::messageBool(m, "ok", false);
    // The same field carries the title, the crash reason or, for the other kinds, the message.
    e.text = proto::messageText(m, kind->second == Kind::Title ? "title"
                             : kind->second == Kind::Crashed ? "reason"
                                                             : "message");
    e.level = (int)proto::messageInt(m, "level", 0);
    e.source = proto::messageText(m, "source");
    e.line = (int)proto::messageInt(m, "line", 0);
    e.queryId = proto::messageInt(m, "id", 0);
    e.frameUrl = proto::messageText(m, "frameUrl");
    e.request = proto::messageText(m, "request");
    e.persistent = proto::messageBool(m, "persistent", false);
    emit(e);
}

bool BrowserHelperClient::knownPage(int64_t pageId) const
{
    std::lock_guard lock(mutex_);
    return pages_.count(pageId) != 0;
}

// Runs the handler on the reader thread, so a slow one holds up further messages from the helper.
void BrowserHelperClient::emit(const BrowserEvent& event)
{
    if (onEvent_)
        onEvent_(event);
}

// One lock covers the check and the send, so the socket cannot be closed in between. False while
// no helper is connected.
bool BrowserHelperClient::send(EncodableMap m, int64_t pageId)
{
    put(m, "pageId", EncodableValue(pageId));
    std::lock_guard lock(sendMutex_);
    return socket_ >= 0 && proto::sendMessage(socket_, m);
}

bool BrowserHelperClient::sendOpen(int64_t pageId, const BrowserPageOptions& o)
{
    EncodableMap m = proto::makeMessage("open");
    put(m, "url", EncodableValue(o.url));
    put(m, "w", EncodableValue(int64_t(o.width)));
    put(m, "h", EncodableValue(int64_t(o.height)));
    put(m, "fps", EncodableValue(o.fps));
    put(m, "transparent", EncodableValue(o.transparent));
    put(m, "paused", EncodableValue(o.paused));
    if (!o.html.empty())
        put(m, "html", EncodableValue(o.html));
    return send(std::move(m), pageId);
}

// Recorded before it is sent, so the helper's answers find a known page. If sending fails the
// result is false but the page stays recorded, and the next respawn opens it. Opening an id again
// replaces its options and drops its region.
bool BrowserHelperClient::open(int64_t pageId, const BrowserPageOptions& options)
{
    {
        std::lock_guard lock(mutex_);
        pages_[pageId] = Page{options, nullptr};
    }
    return sendOpen(pageId, options);
}

// The new size is stored first, so a reopen uses it even if this send fails. Until another region
// arrives, latestFrame still gives frames of the old size.
bool BrowserHelperClient::resize(int64_t pageId, int width, int height)
{
    {
        std::lock_guard lock(mutex_);
        auto it = pages_.find(pageId);
        if (it == pages_.end())
            return false;
        it->second.options.width = width;
        it->second.options.height = height;
    }
    EncodableMap m = proto::makeMessage("resize");
    put(m, "w", EncodableValue(int64_t(width)));
    put(m, "h", EncodableValue(int64_t(height)));
    return send(std::move(m), pageId);
}

bool BrowserHelperClient::navigate(int64_t pageId, const std::string& url, const std::string& html)
{
    {
        std::lock_guard lock(mutex_);
        auto it = pages_.find(pageId);
        if (it == pages_.end())
            return false;
        // Both are replaced, so an empty html clears the earlier one for a reopen too.
        it->second.options.url = url;
        it->second.options.html = html;
    }
    EncodableMap m = proto::makeMessage("navigate");
    put(m, "url", EncodableValue(url));
    if (!html.empty())
        put(m, "html", EncodableValue(html));
    return send(std::move(m), pageId);
}

// Nothing is stored, so like evalJs and the input calls it is not repeated after a respawn.
bool BrowserHelperClient::reload(int64_t pageId)
{
    EncodableMap m = proto::makeMessage("reload");
    return knownPage(pageId) && send(std::move(m), pageId);
}

bool BrowserHelperClient::setFps(int64_t pageId, double fps)
{
    {
        std::lock_guard lock(mutex_);
        auto it = pages_.find(pageId);
        if (it == pages_.end())
            return false;
        it->second.options.fps = fps;
    }
    EncodableMap m = proto::makeMessage("setFps");
    put(m, "fps", EncodableValue(fps));
    return send(std::move(m), pageId);
}

bool BrowserHelperClient::evalJs(int64_t pageId, const std::string& code)
{
    EncodableMap m = proto::makeMessage("evalJs");
    put(m, "code", EncodableValue(code));
    return knownPage(pageId) && send(std::move(m), pageId);
}

bool BrowserHelperClient::mouse(int64_t pageId, const std::string& event, double x, double y, int button,
                                int buttons, int deltaY)
{
    EncodableMap m = proto::makeMessage("mouse");
    put(m, "event", EncodableValue(event));
    put(m, "x", EncodableValue(x));
    put(m, "y", EncodableValue(y));
    put(m, "button", EncodableValue(int64_t(button)));
    put(m, "buttons", EncodableValue(int64_t(buttons)));
    put(m, "deltaY", EncodableValue(int64_t(deltaY)));
    return knownPage(pageId) && send(std::move(m), pageId);
}

bool BrowserHelperClient::key(int64_t pageId, const std::string& event, int keyCode, const std::string& text,
                              int modifiers)
{
    EncodableMap m = proto::makeMessage("key");
    put(m, "event", EncodableValue(event));
    put(m, "key", EncodableValue(int64_t(keyCode)));
    put(m, "text", EncodableValue(text));
    put(m, "modifiers", EncodableValue(int64_t(modifiers)));
    return knownPage(pageId) && send(std::move(m), pageId);
}

// queryId is the one a Query event brought; it goes back under the same key, id.
bool BrowserHelperClient::queryReply(int64_t pageId, int64_t queryId, bool ok, const std::string& payload, int code)
{
    EncodableMap m = proto::makeMessage("queryReply");
    put(m, "id", EncodableValue(queryId));
    put(m, "ok", EncodableValue(ok));
    put(m, "payload", EncodableValue(payload));
    put(m, "code", EncodableValue(int64_t(code)));
    return knownPage(pageId) && send(std::move(m), pageId);
}

// Erased before the message goes, so whatever the helper still sends for the page is dropped. The
// region is unmapped once no latestFrame call uses it.
bool BrowserHelperClient::close(int64_t pageId)
{
    {
        std::lock_guard lock(mutex_);
        if (pages_.erase(pageId) == 0)
            return false;
    }
    EncodableMap m = proto::makeMessage("close");
    return send(std::move(m), pageId);
}

bool BrowserHelperClient::setPaused(int64_t pageId, bool paused)
{
    {
        std::lock_guard lock(mutex_);
        auto it = pages_.find(pageId);
        if (it == pages_.end())
            return false;
        it->second.options.paused = paused;
    }
    EncodableMap m = proto::makeMessage("setPaused");
    put(m, "paused", EncodableValue(paused));
    return send(std::move(m), pageId);
}

// Not part of the stored options, unlike paused, so a reopen does not carry it.
bool BrowserHelperClient::setInteractive(int64_t pageId, bool open)
{
    EncodableMap m = proto::makeMessage("setInteractive");
    put(m, "open", EncodableValue(open));
    return knownPage(pageId) && send(std::move(m), pageId);
}

// Copies the newest complete frame without locking out the helper, by comparing the slot's
// sequence number before and after the copy. On false, out may already hold pieces of a dropped
// frame.
bool BrowserHelperClient::latestFrame(int64_t pageId, BrowserFrame& out) const
{
    std::shared_ptr<const FrameRegion> region;
    {
        std::lock_guard lock(mutex_);
        auto it = pages_.find(pageId);
        if (it == pages_.end() || !it->second.region)
            return false;
        // The reference keeps the mapping alive after the lock is gone, even if the page closes
        // during the copy.
        region = it->second.region;
    }
    const proto::FrameHeader& h = region->header;
    void* base = region->base;
    // Newest first; a slot rewritten while it was copied is dropped for the next newest.
    for (int attempt = 0; attempt < int(proto::kSlotCount); ++attempt) {
        uint32_t best = proto::kSlotCount;
        uint64_t bestSeq = 0;
        for (uint32_t s = 0; s < proto::kSlotCount; ++s) {
            const uint64_t seq = proto::slotRecord(base, s)->seq.load(std::memory_order_acquire);
            // With slots at 7, 8 and 6 the first attempt copies 8. If that slot changes meanwhile,
            // the second takes the newest below 8, which is 7. A slot at 0 is not above bestSeq
            // and is skipped.
            if (seq > bestSeq && (attempt == 0 || seq < out.seq)) {
                bestSeq = seq;
                best = s;
            }
        }
        if (best == proto::kSlotCount)
            return false;
        out.width = h.width;
        out.height = h.height;
        out.stride = h.stride;
        out.pixels.resize(h.slotBytes);
        std::memcpy(out.pixels.data(), proto::slotPixels(base, h, best), h.slotBytes);
        out.ptsNs = proto::slotRecord(base, best)->ptsNs.load(std::memory_order_relaxed);
        // Keeps the reads of the copy before the second look at seq; without it that look could
        // come early and miss a rewrite.
        std::atomic_thread_fence(std::memory_order_acquire);
        out.seq = bestSeq;
        if (proto::slotRecord(base, best)->seq.load(std::memory_order_relaxed) == bestSeq)
            return true;
    }
    return false;
}

std::string BrowserHelperClient::helperToolkitVersion() const
{
    std::lock_guard lock(mutex_);
    return toolkitVersion_;
}

} // namespace tarnwick::web

namespace tarnwick::web {

// Turns premultiplied BGRA rows, which may be padded to stride, into tightly packed straight RGBA.
std::vector<uint8_t> straightRgba(const BrowserFrame& frame)
{
    std::vector<uint8_t> rgba(size_t(frame.width) * frame.height * 4);
    for (uint32_t y = 0; y < frame.height; ++y) {
        const uint8_t* src = frame.pixels.data() + size_t(y) * frame.stride;
        uint8_t* dst = rgba.data() + size_t(y) * frame.width * 4;
        for (uint32_t x = 0; x < frame.width; ++x, src += 4, dst += 4) {
            const unsigned a = src[3];
            // Divides by alpha with rounding: c = 64 at a = 128 gives (16320 + 64) / 128 = 128.
            // The cap holds a colour above its alpha at 255, and alpha 0 gives 0 without dividing.
            auto straight = [a](unsigned c) { return uint8_t(a ? std::min(255u, (c * 255 + a / 2) / a) : 0); };
            dst[0] = straight(src[2]);
            dst[1] = straight(src[1]);
            dst[2] = straight(src[0]);
            dst[3] = uint8_t(a);
        }
    }
    return rgba;
}

} // namespace tarnwick::web
