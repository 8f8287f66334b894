#pragma once
// The one way in for JSON text that this process did not write itself in this run:
// files, packages, backend replies, page messages, tool output. The text is refused
// before anything is built when it is larger than the caller's cap or nests deeper than
// kMaxJsonNesting (a linear scan that skips strings), then parsed. A document nested a
// hundred thousand levels deep parses, but copying or destroying it recurses and ends
// the process, so the scan comes first.
//
// The reason of a refusal is short and names what was wrong; the library's own text is
// kept apart for the log.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string_view>

class QByteArray;

// Containers may nest this deep; one more refuses the text.
inline constexpr int kMaxJsonNesting = 256;

// Size caps of the usual kinds of text (a caller with its own bound passes that).
inline constexpr std::size_t kJsonReplyCap = std::size_t(64) << 20;      // backend and web service replies
inline constexpr std::size_t kJsonToolOutputCap = std::size_t(16) << 20; // ffprobe and other tool output
inline constexpr std::size_t kJsonMessageCap = std::size_t(16) << 20;    // page messages, clipboard, settings values
inline constexpr std::size_t kJsonFileCap = std::size_t(256) << 20;      // documents read from files

struct JsonReadFailure {
    enum class Kind { TooLarge, TooDeep, NotJson };
    Kind kind = Kind::NotJson;
    // NotJson: the line (from 1) where the text stopped being JSON; 0 otherwise.
    int line = 0;
    // "larger than 4096 bytes", "nested more than 256 levels deep",
    // "not valid JSON (line 3, column 7)".
    QString reason;
    // The parser's own message, for the log only; empty unless NotJson.
    QString detail;
};

// What a document may build, for texts whose size alone does not bound the memory:
// twenty million empty arrays fit in 60 MB of text and take gigabytes once built.
// Values count every element (containers too), text counts string values and keys.
struct JsonBuildBound {
    std::size_t maxElements = std::size_t(-1);
    std::size_t maxStringBytes = std::size_t(-1);
};

// The plain sentence for the user about a text that was refused: "<subject> is damaged
// (line 3)." for text that stops being JSON on a known line, "<subject> is too large."
// or "<subject> is damaged." otherwise. The reason and the parser's text belong in the
// log, never on screen.
QString jsonFailureSentence(const QString& subject, const JsonReadFailure& failure);

// The linear scan alone: whether `text` nests arrays and objects at most `limit` deep.
// Brackets inside strings do not count.
bool jsonNestingWithin(std::string_view text, int limit = kMaxJsonNesting);

// The document of `text`, or nothing with `failure` (when given) saying why. Never
// throws for any text.
std::optional<nlohmann::ordered_json> readJson(std::string_view text, std::size_t maxBytes,
                                               JsonReadFailure* failure = nullptr);
std::optional<nlohmann::ordered_json> readJson(const QByteArray& text, std::size_t maxBytes,
                                               JsonReadFailure* failure = nullptr);
// The same, refused as too large once the document would build more than `bound`.
std::optional<nlohmann::ordered_json> readJson(std::string_view text, std::size_t maxBytes,
                                               const JsonBuildBound& bound, JsonReadFailure* failure = nullptr);
// The same for `size` bytes of text read from `text` as it is parsed, so the text is
// never held whole beside its document: the nesting is checked while reading, and a
// text that stops being JSON is told by byte ("not valid JSON (byte 17)").
std::optional<nlohmann::ordered_json> readJson(std::istream& text, std::size_t size, std::size_t maxBytes,
                                               const JsonBuildBound& bound, JsonReadFailure* failure = nullptr);
