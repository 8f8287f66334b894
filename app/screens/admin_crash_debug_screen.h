#pragma once

#include <QWidget>

class QTabWidget;
class ReportsTab;

// The problem reports the applications send: crash reports and debug logs, each in a
// tab of its own that keeps its page, selection and scroll while the other is shown.
class AdminCrashDebugScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminCrashDebugScreen(QWidget* parent = nullptr);
    ReportsTab* crashTab() const { return crash_; }
    ReportsTab* debugTab() const { return debug_; }
    QTabWidget* tabs() const { return tabs_; }

private:
    QTabWidget* tabs_ = nullptr;
    ReportsTab* crash_ = nullptr;
    ReportsTab* debug_ = nullptr;
};
