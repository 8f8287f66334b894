#pragma once
// One live box of the edited scene that a slot of a 3D studio may show: its window
// number, the label the slot lists, and its engine window map, sent beside the studio.

#include <nlohmann/json.hpp>

#include <QString>

struct StudioBoxChoice {
    int win = -1;
    QString label;
    nlohmann::ordered_json window = nlohmann::ordered_json::object();
};
