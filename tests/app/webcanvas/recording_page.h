#pragma once
// A page that writes down every script a bridge evaluates and answers at once.

#include <QStringList>

#include "app/services/web_script_runner.h"

namespace webcanvastest {

class RecordingPage : public WebScriptRunner {
public:
    void runScript(const QString& script, std::function<void()> done) override
    {
        scripts << script;
        if (done)
            done();
    }
    // The scripts that start with `prefix` (e.g. "HostBridge.updateVideoPreview(0,").
    QStringList calls(const QString& prefix) const
    {
        QStringList out;
        for (const QString& s : scripts)
            if (s.startsWith(prefix))
                out << s;
        return out;
    }
    QStringList scripts;
};

} // namespace webcanvastest
