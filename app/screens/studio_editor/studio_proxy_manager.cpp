/*
 * Opens the proxy page in a modal window and suspends the caller until that page is left or the
 * window is destroyed. Both events are funnelled through one watch object, whose signal resumes
 * the coroutine; it then cleans up whatever still exists. An installed opener replaces the whole
 * sequence.
 */
#include "app/screens/studio_editor/studio_proxy_manager.h"

#include <QPointer>

#include <memory>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/widgets/navigator.h"
#include "app/screens/proxy_manager_screen.h"

namespace {

StudioProxyManager::Opener& installedProxyManagerOpener()
{
    static StudioProxyManager::Opener opener;
    return opener;
}

} // namespace

void StudioProxyManager::setOpener(Opener opener)
{
    installedProxyManagerOpener() = std::move(opener);
}

QCoro::Task<void> StudioProxyManager::open(QWidget* over)
{
    if (installedProxyManagerOpener()) {
        auto task = installedProxyManagerOpener()(over);
        co_await task;
        co_return;
    }
    // A blank root under the page, so the page's back arrow can leave it.
    QPointer<Navigator> window = new Navigator;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->setWindowTitle(QStringLiteral("Proxy Videos"));
    // The window has no parent to inherit a style from, so the host's style sheet is copied.
    if (over && over->window())
        window->setStyleSheet(over->window()->styleSheet());
    // A host of 1600×700 gives 900×700.
    window->resize(over && over->window() ? over->window()->size().boundedTo(QSize(900, 760)) : QSize(800, 700));
    window->push(new QWidget);
    auto* page = new ProxyManagerScreen;
    window->push(page);
    // Speaks once, whether the page is left or the window goes; owned by nobody so that
    // it outlives the window it watches.
    QPointer<NavigatorPageWatch> watch = new NavigatorPageWatch;
    // Shared by both connections: closing the window after the page was left also fires destroyed,
    // which must not speak again.
    auto fired = std::make_shared<bool>(false);
    const auto speak = [watch, fired] {
        if (watch && !*fired) {
            *fired = true;
            emit watch->left({});
        }
    };
    QObject::connect(window.data(), &Navigator::pageLeft, watch.data(), [speak, page](QWidget* left, const QVariant&) {
        if (left == page)
            speak();
    });
    QObject::connect(window.data(), &QObject::destroyed, watch.data(), speak);
    window->show();
    auto leaving = qCoro(watch.data(), &NavigatorPageWatch::left);
    co_await leaving;
    // Deletion is deferred because this code may be running inside the watch's own signal.
    if (watch)
        watch->deleteLater();
    if (window)
        window->close();
}
