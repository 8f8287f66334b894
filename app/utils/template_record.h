#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <vector>

// One server template as the backend sends it (a string-keyed JSON map). Browsing
// screens pass the same record objects around; lists share them, never copy them.
using TemplateRecord = std::shared_ptr<const nlohmann::ordered_json>;
using TemplateRecords = std::vector<TemplateRecord>;
