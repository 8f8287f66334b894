#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorofwd.h>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QStackedWidget;

// Tells once that one page left the stack: what pushForResult waits for.
class NavigatorPageWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void left(QVariant result);
};

// The application's page stack over a QStackedWidget: push, replace, pop, remove-until,
// remove-all and named routes. Pages are QWidgets owned by the navigator; a page that
// leaves the stack is deleted later, so a screen that awaited something tests
// Navigator::isShown(this) before it touches its state again.
class Navigator : public QWidget {
    Q_OBJECT
public:
    enum class Transition { none, fade };
    using RouteBuilder = std::function<QWidget*()>;
    static constexpr int kFadeMs = 400;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    void registerRoute(const QString& name, RouteBuilder builder);

    void push(QWidget* page, Transition transition = Transition::none);
    // Puts `page` in place of `old` (the top page when `old` is null); back does not
    // return to the old page.
    void replace(QWidget* old, QWidget* page, Transition transition = Transition::none);
    // What a page says when a back, pop or remove would take it off the stack: `mayLeave`
    // answers false to hold the leave (the page then asks the user in its own way), and
    // when one guard held, `held` of every guard of the page hears it.
    struct LeaveGuard {
        std::function<bool()> mayLeave;
        std::function<void()> held;
    };
    // Guards belong to the page, not to a navigator, and go with it.
    static int addLeaveGuard(QWidget* page, LeaveGuard guard);
    static void removeLeaveGuard(QWidget* page, int id);
    // Asks the guards of `widget` and of every guarded page inside it (a page stack nested
    // in a page, a window), as anything that deletes `widget` would take those pages too.
    // False when one held: that page keeps `resume` (what the caller was doing) until it
    // ends the held leave; `drop` runs when the user stays.
    static bool mayDiscard(QWidget* widget, std::function<void()> resume, std::function<void()> drop = {});
    // A guard that held a leave and asked the user ends it: `leave` true resumes the way
    // out that was held (or removes the page from its stack when none was recorded),
    // false drops it.
    static void endHeldLeave(QWidget* page, bool leave);
    // Closing `window` asks the guards of every page in it first (once per window).
    static void guardWindowClose(QWidget* window);

    // Removes the top page unless its guards hold it; nothing when it is the only one.
    bool pop();
    // Removes pages from the top until `keep` answers true for the top page; stops below
    // a page whose guards hold it.
    void popUntil(const std::function<bool(QWidget*)>& keep);
    // Pushes `page` and removes every other page; nothing yet while a guard holds one of
    // them (the push then waits for the held leave's end).
    void pushAndRemoveAll(QWidget* page, Transition transition = Transition::none);
    // Opens the named route with every other page removed; false for an unknown name
    // (the stack is then left unchanged).
    bool pushNamedAndRemoveAll(const QString& name);
    // Removes one page wherever it stands, unless its guards hold it.
    void remove(QWidget* page);

    // Pushes `page` and completes when it leaves the stack, with the result it was
    // closed with (an invalid QVariant when it left any other way).
    QCoro::Task<QVariant> pushForResult(QWidget* page, Transition transition = Transition::none);
    // Closes `page` with a result for the opener that awaits it.
    void popWithResult(QWidget* page, const QVariant& result);

    QWidget* currentPage() const;
    std::vector<QWidget*> pages() const;
    int depth() const { return int(pages_.size()); }
    // The route name a page was opened under ("" for an unnamed page).
    static QString routeNameOf(const QWidget* page);
    // Names a page pushed by hand (to wait for its result) as the route it stands for.
    static void setRouteName(QWidget* page, const QString& name);

    // The navigator that holds `page`, or null.
    static Navigator* of(const QWidget* page);
    // True while `page` exists and stands in a navigator's stack.
    static bool isShown(const QWidget* page);
    // The stack page that holds `widget` (itself when it is one), or `widget` when no
    // ancestor stands in a navigator.
    static QWidget* pageOf(QWidget* widget);
    // isShown() of the page that holds `widget`; false for null.
    static bool holderShown(QWidget* widget);

signals:
    void pagesChanged();
    void pageLeft(QWidget* page, QVariant result);

private:
    // Asks the guards of `page` and of the pages inside it; false when one held the leave,
    // which then resumes as `resume` once the user lets it go.
    static bool guardsLetGo(QWidget* page, std::function<void()> resume, std::function<void()> drop = {});
    void addPage(QWidget* page);
    void discard(QWidget* page);
    void showTop(Transition transition, QWidget* previousTop);

    QStackedWidget* stack_;
    std::vector<QPointer<QWidget>> pages_;
    std::map<QString, RouteBuilder> routes_;
    std::map<const QWidget*, QVariant> results_;
};
