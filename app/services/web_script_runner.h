#pragma once
// What a bridge needs of a web page: script text evaluated in it. The page view
// implements it; tests put a recording page in its place.

#include <QString>

#include <functional>

class WebScriptRunner {
public:
    virtual ~WebScriptRunner() = default;
    // Evaluates `script` in the page; `done` runs once the page has evaluated it (also
    // when it failed or the page went away), on the UI thread, possibly at once.
    virtual void runScript(const QString& script, std::function<void()> done) = 0;
};
