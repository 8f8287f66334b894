#include "app/services/live/desktop_key_grab.h"

#include "platform/global_hotkeys.h"

#include <QMetaObject>
#include <QPointer>

#include <future>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

DesktopKeyGrab::DesktopKeyGrab(QObject* parent)
    : QObject(parent)
{
}

DesktopKeyGrab::~DesktopKeyGrab()
{
    release();
}

std::vector<std::uint32_t> DesktopKeyGrab::keysymsFor(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return {std::uint32_t(qtKey - Qt::Key_A + 'a')};
    if (qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde)
        return {std::uint32_t(qtKey)};
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return {std::uint32_t(0xFFBE + (qtKey - Qt::Key_F1))};
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return {0xFF0D, 0xFF8D};
    case Qt::Key_Left:
        return {0xFF51};
    case Qt::Key_Up:
        return {0xFF52};
    case Qt::Key_Right:
        return {0xFF53};
    case Qt::Key_Down:
        return {0xFF54};
    case Qt::Key_PageUp:
        return {0xFF55};
    case Qt::Key_PageDown:
        return {0xFF56};
    case Qt::Key_Home:
        return {0xFF50};
    case Qt::Key_End:
        return {0xFF57};
    case Qt::Key_Insert:
        return {0xFF63};
    case Qt::Key_Delete:
        return {0xFFFF};
    case Qt::Key_Backspace:
        return {0xFF08};
    case Qt::Key_Tab:
        return {0xFF09};
    case Qt::Key_Pause:
        return {0xFF13};
    case Qt::Key_Escape:
        return {0xFF1B};
    default:
        return {};
    }
}

bool DesktopKeyGrab::grab(const LiveHotkey& key)
{
    release();
    const std::vector<std::uint32_t> keysyms = keysymsFor(key.k());
    if (keysyms.empty())
        return false;
    const std::uint16_t modifiers = (key.c() ? platform::GlobalHotkeys::kControl : 0)
                                    | (key.a() ? platform::GlobalHotkeys::kAlt : 0)
                                    | (key.s() ? platform::GlobalHotkeys::kShift : 0);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        return false;
    std::promise<bool> taken;
    std::future<bool> answer = taken.get_future();
    // The X connection lives and dies on the thread that reads it.
    thread_ = std::thread([this, keysyms, modifiers, taken = std::move(taken)]() mutable {
        platform::GlobalHotkeys keys;
        const bool ok = keys.open() && keys.grab(keysyms, modifiers, 1);
        taken.set_value(ok);
        if (ok)
            watch(&keys);
    });
    if (answer.get())
        return true;
    release();
    return false;
}

void DesktopKeyGrab::watch(void* opaque)
{
    auto& keys = *static_cast<platform::GlobalHotkeys*>(opaque);
    QPointer<DesktopKeyGrab> self(this);
    for (;;) {
        pollfd fds[2] = {{keys.fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        if (fds[0].revents & (POLLERR | POLLHUP))
            return;
        for (std::size_t n = keys.readPresses().size(); n > 0; --n)
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self)
                        emit self->pressed();
                },
                Qt::QueuedConnection);
    }
}

void DesktopKeyGrab::release()
{
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    wakeFd_ = -1;
}
