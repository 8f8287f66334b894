/*
 * Loads fixture files, parses short JSON literals and assembles a template source map. Malformed
 * text makes the parser throw, which fails the calling test.
 */
#pragma once
// Small helpers shared by the record tests.

#include "app/models/json_read.h"
#include "support/test_paths.h"

#include <fstream>
#include <sstream>
#include <string>

namespace modeltest {

// Binary mode keeps the bytes as stored. Line ends at the end of the file are removed so they
// cannot upset a text comparison. A file that cannot be opened gives an empty string, which
// fixture() then fails to parse.
inline std::string fixtureText(const std::string& name)
{
    std::ifstream in(testsupport::sourceDir() / "tests" / "fixtures" / "models" / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

inline Json fixture(const std::string& name)
{
    return Json::parse(fixtureText(name));
}

inline Json j(const char* text)
{
    return Json::parse(text);
}

// A minimal template source map with the given input maps.
inline Json templateSource(Json inputs = Json::array(), int width = 1280, int height = 720)
{
    Json body = Json::object();
    body["input"] = std::move(inputs);
    body["width"] = width;
    body["height"] = height;
    Json src = Json::object();
    src["id"] = "tpl";
    src["json"] = std::move(body);
    return src;
}

} // namespace modeltest
