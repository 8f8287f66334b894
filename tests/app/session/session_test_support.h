#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include <string>

#include "support/isolated_home.h"
#include "support/run_task.h"

namespace sessiontest {

using testsupport::IsolatedHome;
using testsupport::run;

// Runs `action` on the first visible top-level widget of type T with that object name,
// as soon as one appears (checked every 10 ms, for at most 10 s).
template <typename T>
void whenShown(const char* objectName, std::function<void(T*)> action)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<T*>(w);
            if (d && d->objectName() == QLatin1String(objectName) && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(d);
                return;
            }
        }
        if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

} // namespace sessiontest
