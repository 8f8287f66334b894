#pragma once

#include <QWidget>

// Marks the sections below it as bare (no header, children always shown, no accordion)
// or not. The flag is fixed for the scope's lifetime.
class ZqSectionScope : public QWidget {
    Q_OBJECT
public:
    ZqSectionScope(bool bare, QWidget* child, QWidget* parent = nullptr);

    bool bare() const { return bare_; }
    // The flag of the nearest scope around `at`, or false when there is none.
    static bool bareOf(const QWidget* at);

private:
    const bool bare_;
};
