#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/test_files.h"
#include "support/run_task.h"

namespace projecttest {

using Json = nlohmann::ordered_json;
using testsupport::IsolatedHome;
using testsupport::run;

// A template source map of the given size with one text input box.
inline Json templateSource(int width = 1280, int height = 720, const std::string& id = "t1")
{
    Json input = {{"type", "textinput"}, {"name", "Headline"}};
    return Json{{"id", id},
                {"name", "Template " + id},
                {"base_url", "http://127.0.0.1:1"},
                {"json", {{"width", width}, {"height", height}, {"input", Json::array({input})}}}};
}

using testsupport::readFile;
using testsupport::writeFile;

// Runs the event loop until `done` answers true or 30 s passed; the answer of `done`.
inline bool waitUntil(const std::function<bool()>& done)
{
    return testsupport::waitUntil(done, 30000);
}

} // namespace projecttest
