#pragma once
// The one way in for JSON text from outside the native library (scene books, engine
// messages, files): refused before anything is built when it is larger than the
// caller's cap or nests deeper than kMaxJsonNesting (a linear scan that skips strings),
// then parsed. Copying or destroying a document nested a hundred thousand levels deep
// recurses and ends the process, so the scan comes first.
//
// The reason of a refusal is short and names what was wrong; the parser's own text is
// kept apart for the log.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Containers may nest this deep; one more refuses the text.
inline constexpr int kMaxJsonNesting = 256;

struct JsonReadFailure {
    enum class Kind { TooLarge, TooDeep, NotJson };
    Kind kind = Kind::NotJson;
    // NotJson: the line (from 1) where the text stopped being JSON; 0 otherwise.
    int line = 0;
    // "larger than 4096 bytes", "nested more than 256 levels deep",
    // "not valid JSON (line 3, column 7)".
    std::string reason;
    // The parser's own message, for the log only; empty unless NotJson.
    std::string detail;
};

// The linear scan alone: whether `text` nests arrays and objects at most `limit` deep.
// Brackets inside strings do not count.
bool jsonNestingWithin(std::string_view text, int limit = kMaxJsonNesting);

// The document of `text`, or nothing with `failure` (when given) saying why. Never
// throws for any text.
std::optional<nlohmann::ordered_json> readJson(std::string_view text, std::size_t maxBytes,
                                               JsonReadFailure* failure = nullptr);

} // namespace tarnwick
