#pragma once
// An opened live template package: its video deciphered into the unpack cache
// and its manifest, whose outside paths were already checked by the reader.

#include <nlohmann/json.hpp>

#include <QString>

struct MbvtTemplate {
    QString videoPath;
    nlohmann::ordered_json manifest = nlohmann::ordered_json::object();
    QString name;

    // The settings the studio's frame scene takes: path, srcPath, studio (with
    // fgPath set to the video), rects, texts (only when the manifest has them),
    // editableBoxes.
    nlohmann::ordered_json frameResult() const;
};
