#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <vector>

// The ordered start-up body of the application logic. Each step is awaited before the
// next begins, except those marked background, which are started and left running (their
// errors reach the guarded zone). No failure of a step keeps the root view from being
// shown: awaited steps that fail are logged and skipped.
//
// standard() wires the services that own each step; a step whose owner has no work on
// this platform has no action.
struct StartupSequence {
    struct Step {
        QString name;
        bool background = false;
        std::function<QCoro::Task<void>()> action; // empty: nothing to do
    };

    std::vector<Step> steps;
    std::function<void()> showRootView;

    static StartupSequence standard(std::function<void()> showRootView);

    // Runs the steps in order, then shows the root view. Never fails.
    QCoro::Task<void> run() const;
};
