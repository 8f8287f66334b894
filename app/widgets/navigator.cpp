/*
 * Keeps a list of pages, bottom to top, beside a stacked widget that shows the current one. Ways
 * in add a page and then call showTop(); ways out such as pop(), popUntil() and remove() first ask
 * the leave guards, then discard() the page and announce it through pageLeft. A guard that refuses
 * parks the rest of the operation as a callback in a table shared by all navigators, and
 * endHeldLeave() later runs or drops it. Parked callbacks start their operation again from the
 * guard check, so a guard must by then answer that the page may leave.
 */
#include "app/widgets/navigator.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <utility>

namespace {
constexpr const char* kRouteProperty = "tarnwickRouteName";
constexpr const char* kNavigatorProperty = "tarnwickNavigator";
} // namespace

Navigator::Navigator(QWidget* parent)
    : QWidget(parent), stack_(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("navigator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
}

Navigator::~Navigator()
{
    // The pages go from the top down, as leaving them one by one would. A page still hears
    // from the ones under it: the studio stops the data desk's server as it closes, and
    // with the studio deleted first the data desk above it rebuilt its rows into a stack
    // whose list of pages was half cleared (a crash when the window closed).
    while (!pages_.empty()) {
        // Taken off the list before it is deleted, so code that runs during the deletion no longer
        // finds this page there. A page already deleted elsewhere reads as null, and deleting null
        // does nothing.
        const QPointer<QWidget> top = pages_.back();
        pages_.pop_back();
        delete top.data();
    }
}

void Navigator::registerRoute(const QString& name, RouteBuilder builder)
{
    routes_[name] = std::move(builder);
}

void Navigator::addPage(QWidget* page)
{
    page->setProperty(kNavigatorProperty, QVariant::fromValue<QObject*>(this));
    stack_->addWidget(page);
    pages_.emplace_back(page);
}

// Cuts every tie to the page before telling anyone: list, stacked widget, navigator mark and
// stored result are cleared first, so a pageLeft listener already gets false from isShown(page).
// The page itself is still alive during the signal, as deleteLater() waits for the event loop.
// Guards are not asked here; that is the caller's part.
void Navigator::discard(QWidget* page)
{
    if (!page)
        return;
    auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it != pages_.end())
        pages_.erase(it);
    stack_->removeWidget(page);
    page->hide();
    page->setProperty(kNavigatorProperty, QVariant());
    const auto result = results_.find(page);
    QVariant value;
    if (result != results_.end()) {
        value = result->second;
        results_.erase(result);
    }
    page->deleteLater();
    emit pageLeft(page, value);
}

QCoro::Task<QVariant> Navigator::pushForResult(QWidget* page, Transition transition)
{
    // Two pages can leave in one turn, and a signal awaiter is resumed once per emission
    // (queued): a second resume would reach a finished coroutine. The watch speaks once.
    QPointer<NavigatorPageWatch> watch(new NavigatorPageWatch(this));
    // The watch is the connection's context, so deleting it also ends the listening. Pages other
    // than the awaited one are ignored.
    connect(this, &Navigator::pageLeft, watch, [watch, page](QWidget* left, const QVariant& result) {
        if (left == page && watch)
            emit watch->left(result);
    });
    push(page, transition);
    auto leaving = qCoro(watch.data(), &NavigatorPageWatch::left);
    const QVariant result = co_await leaving;
    if (watch)
        watch->deleteLater();
    co_return result;
}

void Navigator::popWithResult(QWidget* page, const QVariant& result)
{
    // Stored before remove(), because discard() picks it up from there. When a guard holds the
    // leave the result stays stored, so the resumed remove() still delivers it.
    results_[page] = result;
    remove(page);
}

void Navigator::showTop(Transition transition, QWidget* previousTop)
{
    QWidget* top = currentPage();
    if (!top)
        return;
    // The fade lays the old page's picture over the new one and lets it vanish.
    QLabel* veil = nullptr;
    // The picture must be taken before the switch below. The previous top may already be
    // discarded, as after replace(), but it still exists until the event loop deletes it.
    if (transition == Transition::fade && previousTop && previousTop != top && isVisible()) {
        veil = new QLabel(this);
        veil->setPixmap(previousTop->grab());
        veil->setGeometry(stack_->geometry());
        veil->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    stack_->setCurrentWidget(top);
    if (veil) {
        auto* effect = new QGraphicsOpacityEffect(veil);
        effect->setOpacity(1.0);
        veil->setGraphicsEffect(effect);
        veil->show();
        veil->raise();
        auto* anim = new QPropertyAnimation(effect, "opacity", veil);
        anim->setDuration(kFadeMs);
        anim->setStartValue(1.0);
        anim->setEndValue(0.0);
        anim->setEasingCurve(QEasingCurve::InOutQuad);
        // The effect and the animation are children of the veil, so this one deletion clears up
        // all three.
        connect(anim, &QPropertyAnimation::finished, veil, &QObject::deleteLater);
        anim->start();
    }
    emit pagesChanged();
}

void Navigator::push(QWidget* page, Transition transition)
{
    if (!page)
        return;
    QWidget* before = currentPage();
    addPage(page);
    showTop(transition, before);
}

// Swaps without asking any leave guard. The new page goes in directly above the old one before
// that is discarded, so the stack is never empty in between. With pages A, B, C and B replaced by
// D, the list runs A, B, D, C and then A, D, C; C stays on show and no fade is played.
void Navigator::replace(QWidget* old, QWidget* page, Transition transition)
{
    if (!page)
        return;
    QWidget* before = currentPage();
    if (!old)
        old = before;
    auto it = std::find(pages_.begin(), pages_.end(), old);
    // An old page that is not in this stack, or an empty stack, turns the call into a plain push.
    if (it == pages_.end()) {
        push(page, transition);
        return;
    }
    const auto index = it - pages_.begin();
    page->setProperty(kNavigatorProperty, QVariant::fromValue<QObject*>(this));
    stack_->addWidget(page);
    pages_.insert(pages_.begin() + index + 1, QPointer<QWidget>(page));
    const bool wasTop = old == before;
    if (wasTop)
        stack_->setCurrentWidget(page);
    discard(old);
    showTop(wasTop ? transition : Transition::none, wasTop ? old : nullptr);
}

namespace {

// The way out a guard held, kept until the user answered the guard's question.
struct HeldLeave {
    std::function<void()> resume;
    std::function<void()> drop;
};

// Shared by all navigators and keyed by page address, so entries must go when the page is
// destroyed; addLeaveGuard() sees to that. Ids start at 1, which leaves 0 as the answer for a null
// page.
struct PageGuards {
    int nextId = 1;
    std::map<const QWidget*, std::vector<std::pair<int, Navigator::LeaveGuard>>> byPage;
    std::map<const QWidget*, HeldLeave> held;
};

PageGuards& pageGuards()
{
    static PageGuards guards;
    return guards;
}

// The guarded pages that go when `widget` goes: itself first, then those inside it, the
// top of a page stack before the pages under it (a page opened over another is asked
// before the one that opened it, which may tear itself down once let go).
std::vector<QWidget*> guardedWithin(QWidget* widget)
{
    std::vector<std::pair<int, QWidget*>> found;
    for (const auto& [page, list] : pageGuards().byPage) {
        auto* guarded = const_cast<QWidget*>(page);
        if (list.empty() || (guarded != widget && !widget->isAncestorOf(guarded)))
            continue;
        // The depth is the place in the page's own navigator, sorted from high to low below. With
        // guards on the first and third page of a stack the depths are 0 and 2, so the third is
        // asked first. A guarded widget outside any navigator keeps -1 and comes last.
        int depth = -1;
        if (const Navigator* nav = Navigator::of(guarded)) {
            const std::vector<QWidget*> stack = nav->pages();
            depth = int(std::find(stack.begin(), stack.end(), guarded) - stack.begin());
        }
        found.emplace_back(guarded == widget ? INT_MAX : depth, guarded);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<QWidget*> pages;
    for (const auto& [depth, page] : found)
        pages.push_back(page);
    return pages;
}

// Asks the guards of one page; false when one held the leave.
bool guardsOfPageLetGo(QWidget* page)
{
    const auto found = pageGuards().byPage.find(page);
    if (found == pageGuards().byPage.end())
        return true;
    // A guard may add or remove guards while it runs: ask a copy.
    const std::vector<std::pair<int, Navigator::LeaveGuard>> guards = found->second;
    bool held = false;
    // There is no early exit: each guard is asked even after one refused, and afterwards all of
    // them hear the hold, including those that would have let the page go.
    for (const auto& [id, guard] : guards)
        if (guard.mayLeave && !guard.mayLeave())
            held = true;
    if (!held)
        return true;
    for (const auto& [id, guard] : guards)
        if (guard.held)
            guard.held();
    return false;
}

// Holds a window's close while a page in it holds its leave; the close comes again
// once the user let the page go.
class WindowCloseWatch : public QObject {
public:
    explicit WindowCloseWatch(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != QEvent::Close)
            return false;
        QPointer<QWidget> window(window_);
        // The held close calls close() again, which comes back through this filter and asks the
        // guards anew.
        if (Navigator::mayDiscard(window_, [window] {
                if (window)
                    window->close();
            }))
            return false;
        // A close event starts out accepted, so filtering it alone would still let close() go
        // ahead; it has to be ignored too.
        event->ignore();
        return true;
    }

private:
    QWidget* window_;
};

constexpr const char* kCloseWatchProperty = "tarnwickCloseWatched";

} // namespace

void Navigator::guardWindowClose(QWidget* window)
{
    if (!window || window->property(kCloseWatchProperty).toBool())
        return;
    // The mark keeps a second call from installing another filter, which would ask the guards
    // twice for one close.
    window->setProperty(kCloseWatchProperty, true);
    window->installEventFilter(new WindowCloseWatch(window));
}

int Navigator::addLeaveGuard(QWidget* page, LeaveGuard guard)
{
    if (!page)
        return 0;
    PageGuards& all = pageGuards();
    auto& list = all.byPage[page];
    // Connected with the page's first guard. By the time the handler runs the widget part is gone,
    // so the pointer serves only as a key. The drop callback is moved out and run last, after both
    // table entries are erased, since it is caller code that may use the table again.
    if (list.empty())
        QObject::connect(page, &QObject::destroyed, [page] {
            pageGuards().byPage.erase(page);
            const auto held = pageGuards().held.find(page);
            if (held == pageGuards().held.end())
                return;
            const std::function<void()> drop = std::move(held->second.drop);
            pageGuards().held.erase(held);
            if (drop)
                drop();
        });
    const int id = all.nextId++;
    list.emplace_back(id, std::move(guard));
    return id;
}

void Navigator::removeLeaveGuard(QWidget* page, int id)
{
    auto found = pageGuards().byPage.find(page);
    if (found == pageGuards().byPage.end())
        return;
    // The page's entry may stay behind with an empty list, which guardedWithin() skips.
    std::erase_if(found->second, [id](const auto& entry) { return entry.first == id; });
}

// Stops at the first page that holds, so pages further down are not asked yet; they get their turn
// when the resumed operation comes through here again. The guards' held callbacks have already run
// when the way out is stored, so a guard has to call endHeldLeave() later, not from inside that
// callback.
bool Navigator::guardsLetGo(QWidget* page, std::function<void()> resume, std::function<void()> drop)
{
    for (QWidget* guarded : guardedWithin(page)) {
        if (guardsOfPageLetGo(guarded))
            continue;
        // A newer way out replaces the one held before: the user answers for the last.
        HeldLeave before = std::exchange(pageGuards().held[guarded], HeldLeave{std::move(resume), std::move(drop)});
        if (before.drop)
            before.drop();
        return false;
    }
    return true;
}

bool Navigator::mayDiscard(QWidget* widget, std::function<void()> resume, std::function<void()> drop)
{
    return !widget || guardsLetGo(widget, std::move(resume), std::move(drop));
}

void Navigator::endHeldLeave(QWidget* page, bool leave)
{
    const auto found = pageGuards().held.find(page);
    HeldLeave held;
    if (found != pageGuards().held.end()) {
        // Moved out and erased before either callback runs, because a resumed operation may be
        // held again and store a new entry for the same page.
        held = std::move(found->second);
        pageGuards().held.erase(found);
    }
    if (!leave) {
        if (held.drop)
            held.drop();
        return;
    }
    if (held.resume) {
        held.resume();
        return;
    }
    if (Navigator* nav = of(page))
        nav->remove(page);
}

bool Navigator::pop()
{
    if (pages_.size() <= 1)
        return false;
    QPointer<Navigator> self(this);
    QPointer<QWidget> top(pages_.back());
    // What is kept is the removal of this very page, not another pop(), so a page pushed while the
    // user decides is not taken in its place.
    if (!guardsLetGo(top, [self, top] {
            if (self && top)
                self->remove(top);
        }))
        return false;
    discard(pages_.back());
    showTop(Transition::none, nullptr);
    return true;
}

void Navigator::popUntil(const std::function<bool(QWidget*)>& keep)
{
    QPointer<Navigator> self(this);
    const auto again = [self, keep] {
        if (self)
            self->popUntil(keep);
    };
    // The last page stays even when keep refuses it. With pages A, B, C, keep true for A and a
    // guard holding B, C goes at once and B remains; when B is let go the walk starts afresh from
    // the page then on top, which is why keep is copied into the callback.
    while (pages_.size() > 1 && !keep(pages_.back())) {
        if (!guardsLetGo(pages_.back(), again))
            break;
        discard(pages_.back());
    }
    showTop(Transition::none, nullptr);
}

void Navigator::pushAndRemoveAll(QWidget* page, Transition transition)
{
    if (!page)
        return;
    QPointer<Navigator> self(this);
    QPointer<QWidget> waiting(page);
    // All pages are asked before any is removed, so a hold leaves the stack whole.
    for (auto& p : pages_) {
        if (!p || p == page)
            continue;
        // The new page waits, hidden, in the navigator's care until the user answered.
        const auto resume = [self, waiting, transition] {
            if (self && waiting)
                self->pushAndRemoveAll(waiting, transition);
        };
        const auto drop = [waiting] {
            if (waiting)
                waiting->deleteLater();
        };
        if (!guardsLetGo(p, resume, drop)) {
            // A page without a parent would have no owner while it waits; as a child it goes with
            // the navigator if the answer never comes.
            if (!page->parent()) {
                page->hide();
                page->setParent(this);
            }
            return;
        }
    }
    QWidget* before = currentPage();
    addPage(page);
    stack_->setCurrentWidget(page);
    // A copy is needed because discard() erases from pages_ during the walk. The new page is
    // already in the stack and current, so removing the others never leaves it empty.
    std::vector<QPointer<QWidget>> others;
    for (auto& p : pages_)
        if (p != page)
            others.push_back(p);
    for (auto& p : others)
        discard(p);
    showTop(transition, before);
}

// The answer tells only whether the route gave a page: it is true also when a guard is still
// holding the push back.
bool Navigator::pushNamedAndRemoveAll(const QString& name)
{
    auto it = routes_.find(name);
    if (it == routes_.end())
        return false;
    QWidget* page = it->second();
    if (!page)
        return false;
    page->setProperty(kRouteProperty, name);
    pushAndRemoveAll(page);
    return true;
}

void Navigator::remove(QWidget* page)
{
    // The only page is never removed, so the navigator keeps something to show.
    if (!page || pages_.size() <= 1)
        return;
    QPointer<Navigator> self(this);
    QPointer<QWidget> leaving(page);
    if (!guardsLetGo(page, [self, leaving] {
            if (self && leaving)
                self->remove(leaving);
        }))
        return;
    // Read before discard(), which changes what currentPage() returns.
    const bool wasTop = page == currentPage();
    discard(page);
    if (wasTop)
        showTop(Transition::none, nullptr);
    else
        emit pagesChanged();
}

QWidget* Navigator::currentPage() const
{
    // A page deleted from outside leaves a null entry in the list, so the search goes down to the
    // first one still alive.
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

std::vector<QWidget*> Navigator::pages() const
{
    std::vector<QWidget*> out;
    for (const auto& p : pages_)
        if (p)
            out.push_back(p);
    return out;
}

void Navigator::setRouteName(QWidget* page, const QString& name)
{
    if (page)
        page->setProperty(kRouteProperty, name);
}

QString Navigator::routeNameOf(const QWidget* page)
{
    return page ? page->property(kRouteProperty).toString() : QString();
}

Navigator* Navigator::of(const QWidget* page)
{
    if (!page)
        return nullptr;
    return qobject_cast<Navigator*>(page->property(kNavigatorProperty).value<QObject*>());
}

QWidget* Navigator::pageOf(QWidget* widget)
{
    // Walks outwards from the widget, so with nested navigators the page of the innermost one is
    // found.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (of(w))
            return w;
    return widget;
}

bool Navigator::holderShown(QWidget* widget)
{
    return widget && isShown(pageOf(widget));
}

// Standing anywhere in the stack is enough: a page covered by others counts as shown too.
bool Navigator::isShown(const QWidget* page)
{
    Navigator* nav = of(page);
    if (!nav)
        return false;
    const auto pages = nav->pages();
    return std::find(pages.begin(), pages.end(), page) != pages.end();
}
