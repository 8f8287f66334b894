#pragma once
// Operates every control shown under its roots through real input, one at a time, as a
// user trying each would, each press given to the control's window at the control's
// place (the window hands it to whatever lies there, so a control that another covers is
// not pressed: it is counted as covered): a click on a button, a check box or a switch; the click that
// opens a drop-down and the click on each item of its list; a click into a field, its
// text selected and typed over ("Walk 12": a number field keeps the digits) and Return;
// the handle of a slider dragged a quarter of its groove; the handle of a range, or a
// control of the screen's own that takes a drag, dragged. Panels rebuild while this goes
// on, so the controls are looked up afresh after every step and each is known by where
// it sits (its chain of parents, names and texts), not by its address; deleted-later
// widgets are deleted after every step, so a control still used after its deletion fails
// then, under AddressSanitizer at the faulty access.
//
// Controls that delete (delete, remove, clear, reset) go after all others; one kind of
// control (the same class, name, text and tooltip, numbers aside, in the same named part
// of the screen) is operated at most three times, so a list that each press lengthens ends.
//
// Skipped by rule, each counted: a control whose text, tooltip or name says it leaves
// the screen or the application (close, done, back, quit, sign out, log out, exit,
// leave, cancel), starts the program on air or a recording (go live, record, stream), or
// opens a window of the system (open file, choose a file, browse, import, export).
//
// A modal dialog a step opens is walked in its turn, its own controls operated as above
// (those that close it last, by the same rule), and closed with Escape's reject if it is
// still open then (one that refuses, busy with what a step started, is waited for);
// a file dialog of the system is only closed. A popup left open by a
// step is closed with Escape.
//
// Every Qt warning is kept; those about a deleted or destroyed object fail the walk, as
// does a control deleted while its own input is delivered (not deleteLater).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTextEdit>
#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <functional>

#include "app/widgets/desk/zq_range_row.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_switch.h"
#include "support/event_wait.h"
#include "support/real_input.h"

class ControlWalk {
public:
    struct Figures {
        int buttons = 0;
        int checks = 0;
        int comboItems = 0;
        int fields = 0;
        int sliders = 0;
        int drags = 0;
        int dialogs = 0;   // modal dialogs walked (their controls are counted above)
        int skipped = 0;
        int covered = 0;   // shown, but another widget lies at its place: not pressed
        int operated() const { return buttons + checks + comboItems + fields + sliders + drags; }
        Figures& operator+=(const Figures& o)
        {
            buttons += o.buttons;
            checks += o.checks;
            comboItems += o.comboItems;
            fields += o.fields;
            sliders += o.sliders;
            drags += o.drags;
            dialogs += o.dialogs;
            skipped += o.skipped;
            covered += o.covered;
            return *this;
        }
    };
    // Where the walk looks, asked before every step: panels are made again as it goes.
    using Roots = std::function<QList<QWidget*>()>;

    ControlWalk()
    {
        outer_ = instance();
        instance() = this;
        previous_ = qInstallMessageHandler(&ControlWalk::handler);
        // A step that opens a modal dialog runs it in a loop of its own; the guard walks
        // the dialog there and closes it, so the step returns.
        guard_.setInterval(40);
        QObject::connect(&guard_, &QTimer::timeout, [this] { walkOpenDialog(); });
    }
    ~ControlWalk()
    {
        qInstallMessageHandler(previous_);
        instance() = outer_;
    }
    ControlWalk(const ControlWalk&) = delete;
    ControlWalk& operator=(const ControlWalk&) = delete;

    // Walks `root` until every control found under it was operated once (or `maxSteps`).
    // `settle` runs after each step (the screen's queued rebuilds).
    void walk(QWidget* root, const std::function<void()>& settle = {}, int maxSteps = 1500)
    {
        QPointer<QWidget> held(root);
        walk([held] { return held ? QList<QWidget*>{held.data()} : QList<QWidget*>{}; }, settle, maxSteps);
    }
    // The same over what `roots` answers before each step; the number of steps taken.
    int walk(const Roots& roots, const std::function<void()>& settle = {}, int maxSteps = 1500)
    {
        roots_ = roots;
        settle_ = settle;
        int steps = 0;
        for (; steps < maxSteps; ++steps) {
            std::optional<Step> next = nextStep();
            if (!next)
                break;
            done_.insert(next->key);
            ++leafCount_[leafOf(next->key)];
            operatedKeys_ << next->key;
            operate(*next);
            afterStep();
        }
        return steps;
    }

    // Widgets of a screen's own that a tap operates (rows of a list, items of a rail).
    void alsoTap(std::function<bool(const QWidget*)> isTapTarget) { tapTarget_ = std::move(isTapTarget); }
    // Widgets of a screen's own that take a drag (a stage, a strip of handles).
    void alsoDrag(std::function<bool(const QWidget*)> isDragTarget) { dragTarget_ = std::move(isDragTarget); }
    // Controls this walk leaves to another (the tabs that reach the panels it walks).
    void leaveAlone(std::function<bool(const QWidget*)> isOthers) { othersOwn_ = std::move(isOthers); }

    const Figures& figures() const { return figures_; }
    const QStringList& deletedObjectWarnings() const { return deletedWarnings_; }
    // Controls deleted while their own input was being delivered.
    const QStringList& deletedInOwnEvent() const { return deletedInOwnEvent_; }
    const QStringList& warnings() const { return warnings_; }
    const QStringList& skippedKeys() const { return skippedKeys_; }
    const QStringList& operatedKeys() const { return operatedKeys_; }
    // Controls whose place another widget covers (a press there reaches that one).
    const QStringList& coveredKeys() const { return coveredKeys_; }

    // The rule for controls the walk leaves alone (see the head of this file).
    static bool leavesTheScreen(const QWidget* w)
    {
        static const QRegularExpression words(
            QStringLiteral("\\b(close|done|back|quit|sign out|log out|logout|exit|leave|cancel|go live|record|recording|"
                           "stream|open file|choose a file|choose file|browse|import|export|upload)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        QString said = w->toolTip() + QLatin1Char(' ')
                       + QString(w->objectName()).replace(QRegularExpression(QStringLiteral("([a-z])([A-Z])")),
                                                          QStringLiteral("\\1 \\2"));
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            said += QLatin1Char(' ') + b->text();
        return words.match(said).hasMatch();
    }

private:
    static constexpr int kSameLeaf = 3;

    enum class Kind { click, comboItem, segment, field, slider, drag };

    // The control itself (class, name, text, tooltip, drop-down item) without its place
    // and without numbers (a row's number, an id made of the time), within the nearest
    // named part around it: the unnamed sliders of one panel are not those of another.
    static QString leafOf(const QString& key)
    {
        static const QRegularExpression place(QStringLiteral("@\\d+"));
        static const QRegularExpression number(QStringLiteral("\\d+"));
        static const QRegularExpression choice(QStringLiteral("#(item|segment)\\d+$"));
        static const QRegularExpression named(QStringLiteral("^[A-Za-z]\\w*#(?!qt_)[^\"~=\\[@]+"));
        const QStringList parts = key.split(QLatin1Char('/'));
        QString leaf = parts.constLast();
        leaf.remove(place);
        // Each item of one drop-down (each segment of one choice) is a control of its own.
        const QRegularExpressionMatch item = choice.match(leaf);
        const QString which = item.hasMatch() ? item.captured(0) : QString();
        leaf.chop(which.size());
        QString within;
        for (qsizetype i = parts.size() - 2; i >= 0 && within.isEmpty(); --i)
            if (const QRegularExpressionMatch part = named.match(parts.at(i)); part.hasMatch())
                within = part.captured(0) + QLatin1Char('/');
        return within.replace(number, QStringLiteral("N")) + leaf.replace(number, QStringLiteral("N")) + which;
    }

    static bool removes(const QWidget* w)
    {
        static const QRegularExpression words(QStringLiteral("\\b(delete|remove|clear|reset)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        const auto* b = qobject_cast<const QAbstractButton*>(w);
        return words.match(w->toolTip() + QLatin1Char(' ') + (b ? b->text() : QString())).hasMatch();
    }

    struct Step {
        QString key;
        QPointer<QWidget> control;
        Kind kind = Kind::click;
        int item = -1;   // the drop-down item
    };

    static ControlWalk*& instance()
    {
        static ControlWalk* current = nullptr;
        return current;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (ControlWalk* self = instance(); self && type != QtDebugMsg && type != QtInfoMsg) {
            self->warnings_ << message;
            static const QRegularExpression deleted(QStringLiteral("delet|destroy|dangling|freed"),
                                                    QRegularExpression::CaseInsensitiveOption);
            if (deleted.match(message).hasMatch())
                self->deletedWarnings_ << message;
        }
        if (ControlWalk* self = instance(); self && self->previous_)
            self->previous_(type, context, message);
    }

    // A modal dialog open now: walked once with its own controls, then closed if it is
    // still open. A file dialog of the system is closed at once.
    void walkOpenDialog()
    {
        testsupport::closeOpenPopup();
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal || walkingDialogs_.contains(modal.data()))
            return;
        if (!qobject_cast<QFileDialog*>(modal.data())) {
            walkingDialogs_.insert(modal.data());
            const Roots outerRoots = roots_;
            const bool guarding = guard_.isActive();
            guard_.stop();
            // Counted when something of its own was operated: a dialog seen again (a step
            // that found it still open) adds nothing.
            if (walk([modal] { return modal && modal->isVisible() ? QList<QWidget*>{modal.data()} : QList<QWidget*>{}; },
                     settle_, 60) > 0)
                ++figures_.dialogs;
            roots_ = outerRoots;
            walkingDialogs_.remove(modal.data());
            if (guarding)
                guard_.start();
        }
        if (modal && modal->isVisible()) {
            if (auto* d = qobject_cast<QDialog*>(modal.data()))
                d->reject();
            else
                modal->close();
        }
        // A window busy with what a step started (a save behind its busy screen) refuses
        // to close and goes away when the work ends; the user waits for it, as the walk
        // does: while it is up it takes every press meant for the window under it.
        if (modal && modal->isVisible())
            testsupport::waitUntil([&modal] { return !modal || !modal->isVisible(); }, 5000);
    }

    // Where `w` sits: its parents' classes and names up to the window, and its own text.
    static QString keyOf(const QWidget* w)
    {
        QStringList parts;
        // The window itself is left out: what it shows over everything (a notice) comes and goes.
        for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
            QString part = QString::fromLatin1(p->metaObject()->className());
            if (!p->objectName().isEmpty())
                part += QLatin1Char('#') + p->objectName();
            if (const auto* b = qobject_cast<const QAbstractButton*>(p))
                part += QLatin1Char('"') + b->text() + QLatin1Char('"');
            if (!p->toolTip().isEmpty())
                part += QLatin1Char('~') + p->toolTip();
            if (!p->accessibleName().isEmpty())
                part += QLatin1Char('=') + p->accessibleName();
            // A row is known by its label ("Picture", "Quality"), whichever panel holds it.
            if (const QLabel* label = p->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly); label && !label->text().isEmpty())
                part += QLatin1Char('[') + label->text().left(40).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char(']');
            // Unnamed siblings of one kind are told apart by their place.
            if (p->objectName().isEmpty() && p->parentWidget()) {
                int place = 0;
                for (const QObject* sibling : p->parentWidget()->children()) {
                    if (sibling == p)
                        break;
                    if (sibling->metaObject() == p->metaObject())
                        ++place;
                }
                part += QLatin1Char('@') + QString::number(place);
            }
            parts.prepend(part);
        }
        return parts.join(QLatin1Char('/'));
    }

    static bool shown(const QWidget* w) { return w->isVisible() && w->isEnabled() && w->width() > 0 && w->height() > 0; }

    // A part of another control (the line edit and arrow of a drop-down, the editor of a
    // spin box, the scroll bars of a list) is that control's own.
    static bool partOfAnother(const QWidget* w)
    {
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p))
                return true;
            if (p->isWindow())
                break;
        }
        return false;
    }

    std::optional<Kind> kindOf(const QWidget* w) const
    {
        if (qobject_cast<const QComboBox*>(w))
            return Kind::comboItem;
        if (qobject_cast<const ZqSegmented*>(w))
            return Kind::segment;
        if (partOfAnother(w))
            return std::nullopt;
        if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const ZqSwitch*>(w) || (tapTarget_ && tapTarget_(w)))
            return Kind::click;
        if (qobject_cast<const QSlider*>(w))
            return Kind::slider;
        if (const auto* line = qobject_cast<const QLineEdit*>(w))
            return line->isReadOnly() ? std::nullopt : std::optional(Kind::field);
        if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            return spin->isReadOnly() ? std::nullopt : std::optional(Kind::field);
        if (const auto* text = qobject_cast<const QPlainTextEdit*>(w))
            return text->isReadOnly() ? std::nullopt : std::optional(Kind::field);
        if (const auto* text = qobject_cast<const QTextEdit*>(w))
            return text->isReadOnly() ? std::nullopt : std::optional(Kind::field);
        if (qobject_cast<const ZqRangeRow*>(w) || (dragTarget_ && dragTarget_(w)))
            return Kind::drag;
        return std::nullopt;
    }

    // The next control not yet operated; of those, the one that showed up last, so a tab,
    // a row or a sheet that a step opened is walked before the walk moves on; among
    // equals the last in the tree (a panel before the rail that switches it).
    std::optional<Step> nextStep()
    {
        ++turn_;
        std::optional<Step> best;
        int bestSeen = -1;
        const auto offer = [&](Step step) {
            auto known = firstSeen_.constFind(step.key);
            int seen = known != firstSeen_.constEnd() ? *known : *firstSeen_.insert(step.key, turn_);
            // What deletes goes last, so what it would take away is walked first.
            if (removes(step.control))
                seen -= 1000000;
            // One kind of control repeated down a list that grows (a row per script,
            // each with its "More") is tried on its first rows, not on every row it adds.
            if (leafCount_.value(leafOf(step.key)) >= kSameLeaf)
                return;
            if (seen >= bestSeen) {
                bestSeen = seen;
                best = std::move(step);
            }
        };
        QSet<QWidget*> looked;
        for (QWidget* root : roots_ ? roots_() : QList<QWidget*>{}) {
            if (!root)
                continue;
            QList<QWidget*> under = root->findChildren<QWidget*>();
            under.prepend(root);
            for (QWidget* w : under) {
                if (looked.contains(w) || !shown(w) || (othersOwn_ && othersOwn_(w)))
                    continue;
                // A modal dialog is walked as a dialog (walkOpenDialog), not as part of its owner.
                if (QWidget* window = w->window(); window->isModal() && !walkingDialogs_.contains(window))
                    continue;
                looked.insert(w);
                const std::optional<Kind> kind = kindOf(w);
                if (!kind)
                    continue;
                const QString key = keyOf(w);
                if (leavesTheScreen(w)) {
                    if (!skippedSeen_.contains(key)) {
                        skippedSeen_.insert(key);
                        skippedKeys_ << key;
                        ++figures_.skipped;
                    }
                    continue;
                }
                if (*kind == Kind::comboItem) {
                    auto* combo = static_cast<QComboBox*>(w);
                    for (int i = 0; i < combo->count(); ++i) {
                        const QString itemKey = key + QStringLiteral("#item") + QString::number(i);
                        const auto flags = combo->model()->flags(combo->model()->index(i, combo->modelColumn()));
                        if (!done_.contains(itemKey) && (flags & Qt::ItemIsEnabled) && (flags & Qt::ItemIsSelectable))
                            offer(Step{itemKey, combo, Kind::comboItem, i});
                    }
                    continue;
                }
                if (*kind == Kind::segment) {
                    auto* segments = static_cast<ZqSegmented*>(w);
                    for (int i = 0; i < segments->segmentCount(); ++i) {
                        const QString segmentKey = key + QStringLiteral("#segment") + QString::number(i);
                        if (!done_.contains(segmentKey))
                            offer(Step{segmentKey, w, Kind::segment, i});
                    }
                    continue;
                }
                if (!done_.contains(key))
                    offer(Step{key, w, *kind, -1});
            }
        }
        return best;
    }

    // The widget a press at `at` of `w` reaches: what its window finds at that place.
    static QWidget* landsOn(QWidget* w, QPoint at)
    {
        QWidget* window = w->window();
        QWidget* top = window->childAt(w->mapTo(window, at));
        return top ? top : window;
    }
    // A press there reaches `w`: it lands on `w` or a part of it, or on the row around a
    // `w` that lets presses through to it (a switch its whole row toggles).
    static bool reaches(QWidget* w, QPoint at)
    {
        const QWidget* top = landsOn(w, at);
        if (top == w || w->isAncestorOf(top))
            return true;
        if (!top->isAncestorOf(w))
            return false;
        for (const QWidget* p = w; p != top; p = p->parentWidget())
            if (p->testAttribute(Qt::WA_TransparentForMouseEvents))
                return true;
        return false;
    }
    // What covers `w` at `at` and is none of its own: the outermost widget over it below
    // their common parent (a sheet or an overlay a step left open), or null.
    static QWidget* coverOf(QWidget* w, QPoint at)
    {
        QWidget* cover = landsOn(w, at);
        if (cover == w || w->isAncestorOf(cover) || cover->isAncestorOf(w))
            return nullptr;
        while (cover->parentWidget() && !cover->parentWidget()->isAncestorOf(w) && !cover->isWindow())
            cover = cover->parentWidget();
        return cover;
    }
    // A sheet or an overlay left open over `w` put away with Escape, as a user does before
    // reaching what lies under it; true when `w` can be reached then.
    static bool uncover(QWidget* w, QPoint at)
    {
        for (int tries = 0; tries < 3 && !reaches(w, at); ++tries) {
            QWidget* cover = coverOf(w, at);
            if (!cover)
                return false;
            const QPointer<QWidget> alive(w);
            // A notice passes by itself; the user waits it out.
            if (cover->inherits("Notice"))
                cover->hide();
            else
                QTest::keyClick(cover, Qt::Key_Escape);
            QCoreApplication::processEvents();
            if (!alive)
                return false;
        }
        return reaches(w, at);
    }
    // One mouse event at `at` of `w`, given to `w`'s window as the window system gives it:
    // the window hands it to the widget it finds there. Sent at once, with nothing else
    // the event loop holds (a deleteLater) run meanwhile.
    static void toWindow(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        QWidget* window = w->window();
        const QPointF inWindow(w->mapTo(window, at));
        QMouseEvent e(type, inWindow, inWindow, w->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::instance()->notify(window->windowHandle(), &e);
    }
    // A click given to the window at `at` of `w`, as the window system gives it; false
    // (nothing pressed) when something else lies there.
    static bool clickAt(QWidget* w, QPoint at = {})
    {
        testsupport::scrollIntoView(w);
        if (at.isNull())
            at = w->rect().center();
        if (!w->window()->windowHandle() || !uncover(w, at))
            return false;
        const QPointer<QWidget> alive(w);
        toWindow(w, QEvent::MouseMove, at, Qt::NoButton);
        if (alive)
            toWindow(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
        if (alive)
            toWindow(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
        return true;
    }
    // A press at `from` of `w`, moves with the button held through `path` and the release
    // at its end, all given to the window; false when something else lies at `from`.
    static bool dragAt(QWidget* w, QPoint from, const QList<QPoint>& path)
    {
        if (!w->window()->windowHandle() || !uncover(w, from))
            return false;
        const QPointer<QWidget> alive(w);
        toWindow(w, QEvent::MouseMove, from, Qt::NoButton);
        if (alive)
            toWindow(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
        QPoint last = from;
        for (const QPoint& p : path) {
            if (!alive)
                return true;
            toWindow(w, QEvent::MouseMove, p, Qt::LeftButton);
            last = p;
        }
        if (alive)
            toWindow(w, QEvent::MouseButtonRelease, last, Qt::NoButton);
        return true;
    }
    // Opens `combo` with a click through its window and clicks item `index` of the list
    // through the list's own window. False when the drop-down is covered, its list did not
    // open or has no such item. The pointer moves onto the item first, past the double-click
    // time when it lies where the opening click was (the drop-down would take the release
    // as the end of that click).
    static bool pickItemAt(QComboBox* combo, int index)
    {
        QPointer<QComboBox> guard(combo);
        const QPoint openedGlobal = combo->mapToGlobal(combo->rect().center());
        if (!clickAt(combo) || !guard)
            return false;
        QPointer<QAbstractItemView> view = combo->view();
        if (!testsupport::waitUntil([&] { return !guard || !view || view->isVisible(); }, 2000) || !guard || !view)
            return false;
        const QModelIndex item = view->model()->index(index, combo->modelColumn(), view->rootIndex());
        if (!item.isValid())
            return false;
        view->scrollTo(item);
        QWidget* port = view->viewport();
        const QPoint at = view->visualRect(item).center();
        if ((port->mapToGlobal(at) - openedGlobal).manhattanLength() <= 9)
            QTest::qWait(QApplication::doubleClickInterval() + 50);
        return clickAt(port, at);
    }

    // The handle of `slider` dragged by a quarter of its range, away from the end it is
    // nearer to, in four moves as a hand drags it.
    static bool dragSlider(QSlider* slider)
    {
        testsupport::scrollIntoView(slider);
        const int low = slider->minimum();
        const int high = slider->maximum();
        const int from = slider->sliderPosition();
        const int by = (from - low > high - from ? -1 : 1) * std::max(1, (high - low) / 4);
        const QPoint start = testsupport::sliderHandle(slider, from).center();
        const bool across = slider->orientation() == Qt::Horizontal;
        QList<QPoint> path;
        for (int i = 1; i <= 4; ++i) {
            int middle = 0;
            testsupport::sliderHandle(slider, from + by * i / 4, &middle);
            path << (across ? QPoint(middle, start.y()) : QPoint(start.x(), middle));
        }
        return dragAt(slider, start, path);
    }

    // A click into the field, its text selected and typed over, and Return for a one-line
    // field.
    static bool typeInto(QWidget* field)
    {
        QPointer<QWidget> alive(field);
        if (!clickAt(field))
            return false;
        if (!alive)
            return true;
        QWidget* keys = field;
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
            keys = spin->findChild<QLineEdit*>();
        if (!keys)
            return true;
        QPointer<QWidget> target(keys);
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : QStringLiteral("Walk 12")) {
            if (!target || !target->isVisible())
                return true;
            QTest::keyClicks(target, QString(c));
        }
        const bool oneLine = !qobject_cast<QPlainTextEdit*>(field) && !qobject_cast<QTextEdit*>(field);
        if (oneLine && target && target->isVisible())
            QTest::keyClick(target, Qt::Key_Return);
        return true;
    }

    void operate(const Step& step)
    {
        QWidget* control = step.control.data();
        if (!control)
            return;
        if (step.kind == Kind::comboItem) {
            // No guard here: it would close the drop-down's own list.
            testsupport::scrollIntoView(control);
            const QPointer<QWidget> there(control);
            if (!uncover(control, control->rect().center())) {
                if (there)
                    covered(step.key, control);
            }
            else if (pickItemAt(static_cast<QComboBox*>(control), step.item))
                ++figures_.comboItems;
            return;
        }
        // A control deleted while its own event is delivered (before the event loop runs
        // again) is a fault however the toolkit copes: retiring a control in its own
        // signal is done with deleteLater.
        const QPointer<QWidget> alive(control);
        guard_.start();
        bool pressed = false;
        int* counted = nullptr;
        switch (step.kind) {
        case Kind::click: {
            const bool check = qobject_cast<ZqSwitch*>(control)
                               || (qobject_cast<QAbstractButton*>(control) && static_cast<QAbstractButton*>(control)->isCheckable());
            pressed = clickAt(control);
            counted = check ? &figures_.checks : &figures_.buttons;
            break;
        }
        case Kind::segment:
            pressed = clickAt(control, static_cast<ZqSegmented*>(control)->segmentRect(step.item).center());
            counted = &figures_.buttons;
            break;
        case Kind::field:
            pressed = typeInto(control);
            counted = &figures_.fields;
            break;
        case Kind::slider:
            pressed = dragSlider(static_cast<QSlider*>(control));
            counted = &figures_.sliders;
            break;
        case Kind::drag: {
            testsupport::scrollIntoView(control);
            const QPoint from(control->width() / 2, control->height() / 2);
            const QPoint by(std::max(4, control->width() / 5), std::max(2, control->height() / 8));
            pressed = dragAt(control, from, {from + by});
            counted = &figures_.drags;
            break;
        }
        case Kind::comboItem:
            break;
        }
        guard_.stop();
        // Not pressed: covered, or put away with what covered it (then nothing is counted).
        if (pressed && counted)
            ++*counted;
        else if (!pressed && alive)
            covered(step.key, control,
                    step.kind == Kind::segment ? static_cast<ZqSegmented*>(control)->segmentRect(step.item).center() : QPoint());
        if (pressed && !alive)
            deletedInOwnEvent_ << step.key;
    }

    // `key`'s control was not pressed: `at` its place lies another widget (named here).
    void covered(const QString& key, QWidget* control = nullptr, QPoint at = {})
    {
        QString by;
        if (control) {
            const QWidget* top = landsOn(control, at.isNull() ? control->rect().center() : at);
            by = QStringLiteral(" (under ") + QString::fromLatin1(top->metaObject()->className())
                 + (top->objectName().isEmpty() ? QString() : QLatin1Char('#') + top->objectName()) + QLatin1Char(')');
        }
        coveredKeys_ << key + by;
        ++figures_.covered;
    }

    void afterStep()
    {
        QCoreApplication::processEvents();
        // A dialog opened without a loop of its own (open(), show()) is walked now.
        walkOpenDialog();
        if (settle_)
            settle_();
        // What was retired during the step is deleted now, while its users may still hold
        // it; not inside a dialog's loop, where the control that opened it is still in its
        // own event.
        if (walkingDialogs_.isEmpty())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // A file dialog the settling opened is closed too: a picker sheet opens the
        // system's file dialog once it has been drawn, and the spinner it shows until the
        // dialog returns would cover the next control.
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            files->reject();
            QCoreApplication::processEvents();
        }
    }

    Roots roots_;
    std::function<void()> settle_;
    QSet<QString> done_;
    QHash<QString, int> firstSeen_;
    QHash<QString, int> leafCount_;
    int turn_ = 0;
    QSet<QString> skippedSeen_;
    QStringList skippedKeys_;
    QStringList operatedKeys_;
    QStringList coveredKeys_;
    QStringList warnings_;
    QStringList deletedWarnings_;
    QStringList deletedInOwnEvent_;
    Figures figures_;
    QTimer guard_;
    QSet<QWidget*> walkingDialogs_;
    QtMessageHandler previous_ = nullptr;
    ControlWalk* outer_ = nullptr;
    std::function<bool(const QWidget*)> tapTarget_;
    std::function<bool(const QWidget*)> dragTarget_;
    std::function<bool(const QWidget*)> othersOwn_;
};
