/*
 * Writes a text report and a binary dump when the process dies from a fault signal, an abort, an
 * uncaught exception or a pure virtual call. installCrashHandlers prepares the folder, the stamp
 * and the signal handlers while the process is healthy, because a handler can rely only on what is
 * already in static buffers. The ways of dying meet in writeNativeCrashReport, which loads the
 * memory map first, then writes the dump, then the text with the stack. An uncaught exception gets
 * there by way of onTerminate, which leaves a note and aborts.
 */
#include "crash_handlers.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <thread>

#include "platform/paths.h"

// Everything that runs inside a handler below uses only raw system calls and
// fixed static buffers: no allocation, no stdio, no locks.

extern "C" void __cxa_pure_virtual();

namespace runner {

void reportPureCallAndExit();

namespace {

std::string g_folderStr;
std::string g_stampStr;
// Plain copies of the two strings above for use inside handlers. An empty g_folder means that no
// report can be written.
char g_folder[4096];
char g_stamp[32];
char g_note[512]; // what the terminate handler learned before abort
// Set while a report is being written. A second crash in that time, from another thread or from
// the report code, writes nothing, so the shared static buffers and the two files have one writer.
std::atomic<bool> g_reportInProgress{false};
std::terminate_handler g_previousTerminate = nullptr;

constexpr const char* kFaultKind = "an access violation or other hardware fault";
constexpr const char* kAbortKind =
    "abort() \xE2\x80\x94 a failed assertion or a call of the terminate handler";
constexpr const char* kPureCallKind =
    "a pure virtual call \xE2\x80\x94 an object used while it was being destroyed";
// Bounds the report when the stack is very deep, as after runaway recursion, or when damaged
// frames lead the unwinder in circles.
constexpr int kMaxFrames = 64;

// ---- async-signal-safe output ---------------------------------------------------

struct Out {
    // The descriptor is borrowed: Out writes to it, and the caller closes it.
    int fd;
    char buf[1024];
    size_t len = 0;
    explicit Out(int f) : fd(f) {}
    ~Out() { flush(); }
    void flush()
    {
        size_t off = 0;
        while (off < len) {
            // write may take just part of the buffer, so the loop goes on from off. An error or a
            // zero count drops the rest, which keeps a full disk from looping forever.
            ssize_t n = ::write(fd, buf + off, len - off);
            if (n <= 0)
                break;
            off += size_t(n);
        }
        len = 0;
    }
    void put(char c)
    {
        if (len == sizeof buf)
            flush();
        buf[len++] = c;
    }
    void str(const char* s)
    {
        while (s && *s)
            put(*s++);
    }
    // The width is a minimum: a longer name is written whole and pushes the rest of its line to
    // the right.
    void padRight(const char* s, size_t width)
    {
        size_t n = std::strlen(s);
        str(s);
        for (; n < width; ++n)
            put(' ');
    }
    // Digits are collected from the lowest up and written in reverse. The value 0x2A with
    // minDigits 4 and upper set collects A and 2, adds two zeros and prints 002A. The do loop
    // makes zero print one digit.
    void hex(unsigned long long v, int minDigits, bool upper)
    {
        char tmp[32];
        int n = 0;
        const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        do {
            tmp[n++] = digits[v & 15];
            v >>= 4;
        } while (v);
        for (int i = n; i < minDigits; ++i)
            put('0');
        while (n)
            put(tmp[--n]);
    }
    void dec(long long v, int width = 0)
    {
        char tmp[32];
        int n = 0;
        bool neg = v < 0;
        // Negating in unsigned arithmetic also works for the smallest long long, whose positive
        // value does not fit the signed type.
        unsigned long long u = neg ? 0ULL - (unsigned long long)v : (unsigned long long)v;
        do {
            tmp[n++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        for (int i = n + (neg ? 1 : 0); i < width; ++i)
            put(' ');
        if (neg)
            put('-');
        while (n)
            put(tmp[--n]);
    }
    void eol() { str("\r\n"); }
};

// Builds folder/prefix+stamp+suffix, so "/c", "native_", "S" and ".txt" give "/c/native_S.txt". A
// result that does not fit is cut to cap - 1 characters and is still terminated; cap must be at
// least 1.
void joinPath(char* dst, size_t cap, const char* folder, const char* prefix, const char* stamp,
              const char* suffix)
{
    size_t n = 0;
    auto add = [&](const char* s) {
        while (*s && n + 1 < cap)
            dst[n++] = *s++;
    };
    add(folder);
    add("/");
    add(prefix);
    add(stamp);
    add(suffix);
    dst[n] = 0;
}

// ---- the memory map, read at crash time -------------------------------------------

char g_maps[256 * 1024];
// Valid bytes in g_maps. Zero, as after a failed open, makes the lookups below find nothing.
size_t g_mapsLen = 0;

void readMaps()
{
    g_mapsLen = 0;
    int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The kernel hands the map out in pieces, so read until it returns zero. One byte stays free
    // for the terminator that stops parseHex at the end, and a map larger than the buffer is cut.
    while (g_mapsLen < sizeof g_maps - 1) {
        ssize_t n = ::read(fd, g_maps + g_mapsLen, sizeof g_maps - 1 - g_mapsLen);
        if (n <= 0)
            break;
        g_mapsLen += size_t(n);
    }
    g_maps[g_mapsLen] = 0;
    ::close(fd);
}

// Reads lowercase digits, the form the kernel prints, and leaves p on the first other character:
// "1a-" gives 26 with p on the dash. With no digit at p the result is 0.
unsigned long long parseHex(const char*& p)
{
    unsigned long long v = 0;
    for (;; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9')
            v = v * 16 + unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = v * 16 + unsigned(c - 'a' + 10);
        else
            break;
    }
    return v;
}

struct MapLine {
    unsigned long long start = 0, end = 0, offset = 0;
    const char* path = nullptr; // points into g_maps, not terminated
    size_t pathLen = 0;
};

// Walks the lines of g_maps; returns false at the end.
bool nextMapLine(size_t& pos, MapLine& m)
{
    if (pos >= g_mapsLen)
        return false;
    const char* p = g_maps + pos;
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', g_mapsLen - pos));
    if (!lineEnd)
        lineEnd = g_maps + g_mapsLen;
    // Without a final newline this lands one past g_mapsLen, so the next call still ends the walk.
    pos = size_t(lineEnd - g_maps) + 1;
    m = MapLine{};
    // For "7f10a000-7f10b000 r-xp 00002000 08:01 123 /lib/x.so" the steps below give start
    // 0x7f10a000, end 0x7f10b000, offset 0x2000 and the path /lib/x.so. An anonymous mapping ends
    // with pathLen 0.
    m.start = parseHex(p);
    if (*p == '-')
        ++p;
    m.end = parseHex(p);
    // perms, offset, dev, inode, path
    while (p < lineEnd && *p == ' ')
        ++p;
    while (p < lineEnd && *p != ' ')
        ++p;
    while (p < lineEnd && *p == ' ')
        ++p;
    m.offset = parseHex(p);
    for (int field = 0; field < 2; ++field) {
        while (p < lineEnd && *p == ' ')
            ++p;
        while (p < lineEnd && *p != ' ')
            ++p;
    }
    while (p < lineEnd && *p == ' ')
        ++p;
    m.path = p;
    m.pathLen = size_t(lineEnd - p);
    return true;
}

// Module short name and base of the file mapping that holds pc.
bool moduleFor(unsigned long long pc, char* name, size_t cap, unsigned long long& base)
{
    size_t pos = 0;
    MapLine m;
    while (nextMapLine(pos, m)) {
        // The leading slash keeps real files and rules out entries such as [stack] and [vdso].
        if (pc < m.start || pc >= m.end || m.pathLen == 0 || m.path[0] != '/')
            continue;
        // A segment at 0x7f0000021000 with file offset 0x21000 puts the base at 0x7f0000000000.
        // Offsets from the base stay the same between runs although the load address changes.
        base = m.start - m.offset;
        // Lowest mapping of the same file gives the load base.
        size_t pos2 = 0;
        MapLine o;
        while (nextMapLine(pos2, o))
            if (o.pathLen == m.pathLen && std::memcmp(o.path, m.path, m.pathLen) == 0 &&
                o.start - o.offset < base)
                base = o.start - o.offset;
        const char* slash = m.path;
        for (size_t i = 0; i < m.pathLen; ++i)
            if (m.path[i] == '/')
                slash = m.path + i + 1;
        size_t n = size_t(m.path + m.pathLen - slash);
        if (n >= cap)
            n = cap - 1;
        std::memcpy(name, slash, n);
        name[n] = 0;
        return true;
    }
    return false;
}

// Finds the mapping that holds addr and returns its exclusive end. writeDump uses it to learn how
// far the stack can be read upwards from the stack pointer.
bool regionFor(unsigned long long addr, unsigned long long& end)
{
    size_t pos = 0;
    MapLine m;
    while (nextMapLine(pos, m))
        if (addr >= m.start && addr < m.end) {
            end = m.end;
            return true;
        }
    return false;
}

// ---- report pieces ---------------------------------------------------------------

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// With a signal context the unwinding starts at the interrupted code. Without one it starts in
// this function, so the report's own frames come first in the list.
void writeStack(Out& out, const ucontext_t* uc)
{
    out.eol();
    out.str("Stack (newest first):");
    out.eol();
    unw_context_t ctx;
    unw_cursor_t cursor;
    int rc;
    if (uc) {
        // The context is copied as raw bytes, limited to the smaller of the two sizes so that
        // neither object is overrun.
        std::memcpy(&ctx, uc, sizeof(ctx) < sizeof(*uc) ? sizeof(ctx) : sizeof(*uc));
        // The flag says that the first address is the faulting instruction itself and not a return
        // address, which changes how the unwinder looks up that frame.
        rc = unw_init_local2(&cursor, &ctx, UNW_INIT_SIGNAL_FRAME);
    } else {
        unw_getcontext(&ctx);
        rc = unw_init_local(&cursor, &ctx);
    }
    if (rc != 0)
        return;
    for (int i = 0; i < kMaxFrames; ++i) {
        unw_word_t pc = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &pc) != 0 || pc == 0)
            break;
        char module[128] = "?";
        unsigned long long base = 0;
        // Without a matching module the line shows "?" and the absolute address.
        unsigned long long offset = pc;
        if (moduleFor(pc, module, sizeof module, base))
            offset = pc - base;
        out.str("  ");
        out.dec(i, 2);
        out.str("  ");
        out.padRight(module, 20);
        out.str(" +0x");
        out.hex(offset, 1, false);
        char sym[512];
        unw_word_t disp = 0;
        // A failed name lookup leaves the module and offset, which are enough to find the symbol
        // later.
        if (unw_get_proc_name(&cursor, sym, sizeof sym, &disp) == 0 && sym[0]) {
            out.str("  ");
            out.str(sym);
            out.str("+0x");
            out.hex(disp, 1, false);
        }
        out.eol();
        if (unw_step(&cursor) <= 0)
            break;
    }
}

// Matches the record layout that getdents64 fills in. The name runs on past its declared single
// byte, so records must be stepped by reclen and not by sizeof.
struct LinuxDirent64 {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// The header states the full length before the data is written, so after a failed write the
// section is shorter than its header says.
void writeSection(int fd, uint32_t type, const void* data, uint32_t len)
{
    uint32_t head[2] = {type, len};
    (void)!::write(fd, head, sizeof head);
    const char* p = static_cast<const char*>(data);
    while (len) {
        ssize_t n = ::write(fd, p, len);
        if (n <= 0)
            return;
        p += n;
        len -= uint32_t(n);
    }
}

// The dump: "TWKDMP01" then sections of {u32 type, u32 length, bytes}:
// 1 signal info, 2 machine context, 3 stack (u64 address then bytes),
// 4 /proc/self/maps, 5 thread ids (text). Only registers and the faulting
// stack are kept, not the whole heap, so secrets in memory stay out of it.
void writeDump(const char* path, const siginfo_t* info, const ucontext_t* uc)
{
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!::write(fd, "TWKDMP01", 8);
    if (info)
        writeSection(fd, 1, info, sizeof *info);
    if (uc) {
        writeSection(fd, 2, &uc->uc_mcontext, sizeof uc->uc_mcontext);
        // The register names tie this code to x86-64.
        unsigned long long sp = (unsigned long long)uc->uc_mcontext.gregs[REG_RSP];
        unsigned long long end = 0;
        if (regionFor(sp, end)) {
            // The stack grows down, so the part in use runs from the stack pointer to the end of
            // its mapping. From 0x7ffc1000 to 0x7ffc3000 that is 8192 bytes, and section 3 gets
            // 8200 with the address in front. If no mapping holds the pointer, the section is left
            // out.
            unsigned long long len = end - sp;
            if (len > 256 * 1024)
                len = 256 * 1024;
            // Static because the handler may be running on the 64 KiB alternate stack, which could
            // not hold this copy.
            static char stackCopy[8 + 256 * 1024];
            std::memcpy(stackCopy, &sp, 8);
            std::memcpy(stackCopy + 8, reinterpret_cast<const void*>(sp), len);
            writeSection(fd, 3, stackCopy, uint32_t(len + 8));
        }
    }
    writeSection(fd, 4, g_maps, uint32_t(g_mapsLen));
    // Thread ids from /proc/self/task.
    static char tids[8192];
    size_t tlen = 0;
    int dfd = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        static char dents[8192];
        long n;
        // The raw call replaces opendir, which allocates memory.
        while ((n = syscall(SYS_getdents64, dfd, dents, sizeof dents)) > 0) {
            for (long off = 0; off < n;) {
                auto* d = reinterpret_cast<LinuxDirent64*>(dents + off);
                if (d->name[0] != '.') {
                    for (const char* s = d->name; *s && tlen < sizeof tids - 2; ++s)
                        tids[tlen++] = *s;
                    tids[tlen++] = '\n';
                }
                off += d->reclen;
            }
        }
        ::close(dfd);
    }
    writeSection(fd, 5, tids, uint32_t(tlen));
    ::close(fd);
}

void writeNativeCrashReport(const siginfo_t* info, const ucontext_t* uc, const char* kind)
{
    if (!g_folder[0] || g_reportInProgress.exchange(true))
        return;
    // Must come before writeDump and writeStack, which both work from g_maps.
    readMaps();
    // Large enough for the longest parts: 4095 for the folder, 1 for the slash, 7 for the prefix,
    // 31 for the stamp, 4 for the suffix and 1 for the terminator make 4139.
    char path[4200];
    joinPath(path, sizeof path, g_folder, "native_", g_stamp, ".dmp");
    // The dump goes first, so it is already written if unwinding a damaged stack goes wrong.
    writeDump(path, info, uc);

    joinPath(path, sizeof path, g_folder, "native_", g_stamp, ".txt");
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        Out out(fd);
        out.str("=== Native Crash Report ===");
        out.eol();
        out.str("Time: ");
        out.str(g_stamp);
        out.eol();
        out.str("BuildTime: " __DATE__ " " __TIME__);
        out.eol();
        out.str("Kind: ");
        out.str(kind);
        out.eol();
        // Only onFault passes both pointers; reports of aborts and pure virtual calls lack these
        // lines.
        if (info && uc) {
            // The two exception lines keep their fixed form (readers match them exactly);
            // the signal's name and code follow on a line of their own.
            out.str("ExceptionCode: 0x");
            // SIGSEGV is 11 on Linux, so it prints as 0x0000000B.
            out.hex((unsigned)info->si_signo, 8, true);
            out.eol();
            out.str("ExceptionAddress: ");
            out.hex((unsigned long long)uc->uc_mcontext.gregs[REG_RIP], 16, true);
            out.eol();
            out.str("Signal: ");
            out.str(signalName(info->si_signo));
            out.str(", code ");
            out.dec(info->si_code);
            out.eol();
            out.str("FaultAddress: ");
            out.hex((unsigned long long)(uintptr_t)info->si_addr, 16, true);
            out.eol();
        }
        if (g_note[0]) {
            out.str("Note: ");
            out.str(g_note);
            out.eol();
        }
        out.str("ThreadId: ");
        out.dec((long long)syscall(SYS_gettid));
        out.eol();
        out.str("DumpFile: native_");
        out.str(g_stamp);
        out.str(".dmp");
        out.eol();
        writeStack(out, uc);
        // Must run before the close: the destructor's own flush comes after the descriptor is
        // gone.
        out.flush();
        ::close(fd);
    }
    g_reportInProgress.store(false);
}

void onFault(int sig, siginfo_t* info, void* ucv)
{
    writeNativeCrashReport(info, static_cast<ucontext_t*>(ucv), kFaultKind);
    // Die by the same signal, with the default action.
    signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs, so this one stays pending and ends the process
    // when onFault returns. The parent then sees a death by the real signal.
    raise(sig);
}

void onAbort(int, siginfo_t*, void*)
{
    writeNativeCrashReport(nullptr, nullptr, kAbortKind);
    // _exit skips exit handlers and static destructors, which should not run in a process in this
    // state. It also keeps control from returning to abort().
    _exit(3);
}

// Runs as an ordinary function and not in a signal handler, so it may use exceptions and snprintf.
// The note it leaves in g_note is printed by the report that onAbort writes; longer messages are
// cut to 511 bytes.
void onTerminate()
{
    // Remember what was thrown, then abort into the report.
    const char* what = "terminate called";
    // Empty when terminate was called with no exception in flight; the default text is then used.
    if (auto ex = std::current_exception()) {
        try {
            std::rethrow_exception(ex);
        } catch (const std::exception& e) {
            std::snprintf(g_note, sizeof g_note, "uncaught exception: %s", e.what());
            what = nullptr;
        } catch (...) {
            std::snprintf(g_note, sizeof g_note, "uncaught exception of an unknown type");
            what = nullptr;
        }
    }
    if (what)
        std::snprintf(g_note, sizeof g_note, "%s", what);
    std::abort();
}

} // namespace

void reportPureCallAndExit()
{
    writeNativeCrashReport(nullptr, nullptr, kPureCallKind);
    _exit(3);
}

void installAltStackForThisThread()
{
    // Doubles as the mark that this thread is already set up. The block must stay valid as long as
    // the thread can take a signal.
    static thread_local char* stack = nullptr;
    if (stack)
        return;
    const size_t size = 64 * 1024;
    stack = static_cast<char*>(std::malloc(size));
    if (!stack)
        return;
    // After a stack overflow there is no room left to run a handler on the normal stack, so
    // SA_ONSTACK handlers switch to this one.
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = size;
    sigaltstack(&ss, nullptr);
}

std::string makeRunStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    // tm_year counts from 1900 and tm_mon from 0, so 99 and 0 print as 199901.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d_%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

const std::string& crashFolder() { return g_folderStr; }
const std::string& runStamp() { return g_stampStr; }

void installCrashHandlers(bool redirect)
{
    auto folder = platform::crashReportsDir();
    if (!folder.empty() && !platform::ensureDir(folder))
        folder.clear();
    g_stampStr = makeRunStamp();
    std::snprintf(g_stamp, sizeof g_stamp, "%s", g_stampStr.c_str());
    // Without a usable folder the stamp is still set, but output stays where it was and the
    // default signal actions remain.
    if (folder.empty())
        return;
    g_folderStr = folder.string();
    std::snprintf(g_folder, sizeof g_folder, "%s", g_folderStr.c_str());

    if (redirect) {
        auto reopen = [&](int target, const char* prefix) {
            std::string path = g_folderStr + "/" + prefix + g_stampStr + ".log";
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                return;
            ::dup2(fd, target);
            ::close(fd);
        };
        reopen(STDERR_FILENO, "stderr_");
        reopen(STDOUT_FILENO, "stdout_");
        // Unbuffered, because neither _exit nor death by a signal flushes stdio, and the last
        // lines before a crash would be lost.
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }

    installAltStackForThisThread();
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND restores the default action on entry, so a repeat of the same signal kills the
    // process instead of entering the handler again.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sa.sa_sigaction = onFault;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP})
        sigaction(sig, &sa, nullptr);
    sa.sa_sigaction = onAbort;
    sigaction(SIGABRT, &sa, nullptr);
    g_previousTerminate = std::set_terminate(onTerminate);
}

namespace {

[[gnu::noinline]] void segvHere()
{
    // Reading the address through a volatile keeps the compiler from seeing a constant bad pointer
    // and dropping the store. Address 16 lies in the first page, which is normally unmapped.
    static volatile uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 42;
}

} // namespace

void triggerTestCrash(const std::string& how)
{
    if (how == "segv") {
        segvHere();
    } else if (how == "abort") {
        std::abort();
    } else if (how == "purecall") {
        __cxa_pure_virtual();
    } else if (how == "thread-segv") {
        std::thread([] {
            // The alternate stack belongs to one thread, so the one made at installation does not
            // serve this thread.
            installAltStackForThisThread();
            segvHere();
        }).join();
    } else if (how == "throw") {
        // An exception that leaves a thread function calls terminate, so this exercises
        // onTerminate and then onAbort.
        std::thread([] { throw std::runtime_error("test exception"); }).join();
    }
}

} // namespace runner

// Replaces the C++ runtime's handler for the whole process (the runner exports it,
// so calls from the loaded libraries land here too).
extern "C" __attribute__((visibility("default"))) void __cxa_pure_virtual()
{
    runner::reportPureCallAndExit();
}
