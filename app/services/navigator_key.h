#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The application-wide handle on the one navigator: services outside the view tree
// use it to show dialogs over the current screen and to replace the whole route stack.
// The root view attaches its host widget and its "open this route, remove every other"
// function.
class NavigatorKey {
public:
    using ResetTo = std::function<void(const QString& route)>;

    void attach(QWidget* host, ResetTo resetTo)
    {
        host_ = host;
        resetTo_ = std::move(resetTo);
    }
    void detach()
    {
        host_.clear();
        resetTo_ = nullptr;
    }
    // The widget to show dialogs over, or null when no navigator is attached.
    QWidget* currentContext() const { return host_.data(); }
    // Opens the named route and removes every other; false when no navigator exists.
    bool resetTo(const QString& route) const
    {
        if (!host_ || !resetTo_)
            return false;
        resetTo_(route);
        return true;
    }

private:
    QPointer<QWidget> host_;
    ResetTo resetTo_;
};
