#pragma once
// Operates every drop-down item, check box, switch and button shown under a root through
// real input, one at a time, as a user trying each would: a click on the control, or the
// click that opens a drop-down and the click on each item of its list. Panels rebuild
// while this goes on, so the controls are looked up afresh after every step and each is
// known by where it sits (its chain of parents, names and texts), not by its address;
// deleted-later widgets are deleted after every step, so a control still used after its
// deletion fails then, under AddressSanitizer at the faulty access.
//
// Controls that delete (delete, remove, clear, reset) go after all others; one kind of
// control (the same class, name, text and tooltip) is operated at most three times, so a
// list that each press lengthens ends.
//
// Skipped by rule, each counted: a control whose text, tooltip or name says it leaves
// the screen or the application (close, done, back, quit, sign out, log out, exit,
// leave, cancel), starts the program on air or a recording (go live, record, stream), or
// opens a window of the system (open file, choose a file, browse, import, export).
// A modal dialog or a popup left open by a step is closed with Escape.
//
// Every Qt warning is kept; those about a deleted or destroyed object fail the walk.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "app/widgets/desk/zq_switch.h"
#include "support/event_wait.h"
#include "support/real_input.h"

class ControlWalk {
public:
    struct Figures {
        int buttons = 0;
        int checks = 0;
        int comboItems = 0;
        int skipped = 0;
        int operated() const { return buttons + checks + comboItems; }
    };

    ControlWalk()
    {
        instance() = this;
        previous_ = qInstallMessageHandler(&ControlWalk::handler);
        // A step that opens a modal dialog runs it in a loop of its own; the guard closes
        // it there so the step returns.
        guard_.setInterval(40);
        QObject::connect(&guard_, &QTimer::timeout, [] { closeLeftOpen(); });
    }
    ~ControlWalk()
    {
        qInstallMessageHandler(previous_);
        instance() = nullptr;
    }
    ControlWalk(const ControlWalk&) = delete;
    ControlWalk& operator=(const ControlWalk&) = delete;

    // Walks `root` until every control found under it was operated once (or `maxSteps`).
    // `settle` runs after each step (the screen's queued rebuilds).
    void walk(QWidget* root, const std::function<void()>& settle = {}, int maxSteps = 1500)
    {
        root_ = root;
        for (int step = 0; step < maxSteps && root_; ++step) {
            std::optional<Step> next = nextStep();
            if (!next)
                break;
            done_.insert(next->key);
            ++leafCount_[leafOf(next->key)];
            operatedKeys_ << next->key;
            operate(*next);
            afterStep(settle);
        }
    }

    // Widgets of a screen's own that a tap operates (rows of a list, items of a rail).
    void alsoTap(std::function<bool(const QWidget*)> isTapTarget) { tapTarget_ = std::move(isTapTarget); }

    const Figures& figures() const { return figures_; }
    const QStringList& deletedObjectWarnings() const { return deletedWarnings_; }
    const QStringList& warnings() const { return warnings_; }
    const QStringList& skippedKeys() const { return skippedKeys_; }
    const QStringList& operatedKeys() const { return operatedKeys_; }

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

    // The control itself (class, name, text, tooltip, drop-down item) without its place.
    static QString leafOf(const QString& key)
    {
        static const QRegularExpression place(QStringLiteral("@\\d+"));
        return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1).remove(place);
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
        int item = -1;   // the drop-down item, or -1 for a click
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

    static void closeLeftOpen()
    {
        testsupport::closeOpenPopup();
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
        }
    }

    // Where `w` sits: its parents' classes and names up to the root, and its own text.
    QString keyOf(const QWidget* w) const
    {
        QStringList parts;
        for (const QWidget* p = w; p && p != root_; p = p->parentWidget()) {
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
                part += QLatin1Char('[') + label->text().left(40) + QLatin1Char(']');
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
        for (QWidget* w : root_->findChildren<QWidget*>()) {
            if (!shown(w))
                continue;
            auto* combo = qobject_cast<QComboBox*>(w);
            const bool click
                = qobject_cast<QAbstractButton*>(w) || qobject_cast<ZqSwitch*>(w) || (tapTarget_ && tapTarget_(w));
            if (!combo && !click)
                continue;
            // The line edit and the arrow of an editable drop-down are its own.
            if (!combo && qobject_cast<QComboBox*>(w->parentWidget()))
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
            if (combo) {
                for (int i = 0; i < combo->count(); ++i) {
                    const QString itemKey = key + QStringLiteral("#item") + QString::number(i);
                    const auto flags = combo->model()->flags(combo->model()->index(i, combo->modelColumn()));
                    if (!done_.contains(itemKey) && (flags & Qt::ItemIsEnabled) && (flags & Qt::ItemIsSelectable))
                        offer(Step{itemKey, combo, i});
                }
                continue;
            }
            if (!done_.contains(key))
                offer(Step{key, w, -1});
        }
        return best;
    }

    void operate(const Step& step)
    {
        if (!step.control)
            return;
        if (auto* combo = qobject_cast<QComboBox*>(step.control.data())) {
            // No guard here: it would close the drop-down's own list.
            if (testsupport::pickComboItem(combo, step.item))
                ++figures_.comboItems;
            return;
        }
        guard_.start();
        {
            const bool check = qobject_cast<ZqSwitch*>(step.control.data())
                               || (qobject_cast<QAbstractButton*>(step.control.data())
                                   && static_cast<QAbstractButton*>(step.control.data())->isCheckable());
            testsupport::clickOn(step.control.data());
            ++(check ? figures_.checks : figures_.buttons);
        }
        guard_.stop();
    }

    void afterStep(const std::function<void()>& settle)
    {
        QCoreApplication::processEvents();
        closeLeftOpen();
        if (settle)
            settle();
        // What was retired during the step is deleted now, while its users may still hold it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QPointer<QWidget> root_;
    QSet<QString> done_;
    QHash<QString, int> firstSeen_;
    QHash<QString, int> leafCount_;
    int turn_ = 0;
    QSet<QString> skippedSeen_;
    QStringList skippedKeys_;
    QStringList operatedKeys_;
    QStringList warnings_;
    QStringList deletedWarnings_;
    Figures figures_;
    QTimer guard_;
    QtMessageHandler previous_ = nullptr;
    std::function<bool(const QWidget*)> tapTarget_;
};
