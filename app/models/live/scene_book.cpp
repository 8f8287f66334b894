/*
 * Turns a project's scene book text into scene lists, variables and owned members, and back into
 * text. Decoding parses once, passes the owned values to their owners, reads the lists and
 * variables, and lets migrate adjust the lists last. Each step adds its failures to one shared
 * problem list and the next step still runs; that list alone decides whether the book counts as
 * damaged. Encoding asks each owner for its current value, or uses the one read earlier, and then
 * adds the unknown members back.
 */
#include "app/models/live/scene_book.h"

#include "app/utils/app_logger.h"

#include <exception>

namespace {
namespace scene_book_io {

using jsonread::qs;

// Must name each member that encode writes itself. A key left out here would also land in later,
// and encode would then put the old stored value over the new one.
constexpr const char* kKnown[] = {"v", "landscape", "portrait", "variables", "bulletins", "election",
                                  "presetAudio", "presetVideo"};

bool knownMember(const std::string& key)
{
    for (const char* known : kKnown) {
        if (key == known)
            return true;
    }
    return false;
}

// Answers null both for an absent member and for a book that is not an object, so decode runs the
// same steps for an unreadable text as for a good one.
Json memberOf(const Json& book, const char* key)
{
    if (!book.is_object())
        return nullptr;
    const Json* value = jsonread::find(book, key);
    return value ? *value : Json(nullptr);
}

// A list the book holds; a failed read keeps an empty list and says why.
LiveScenes readScenes(const Json& book, const char* key, QStringList& problems)
{
    const Json value = memberOf(book, key);
    if (value.is_null())
        return LiveScenes();
    // LiveScenes decodes from text, so the parsed value is dumped again. Skipped scenes also add a
    // problem line, which marks the book as damaged although the other scenes are kept.
    LiveScenes::Decoded decoded = LiveScenes::decode(qs(value.dump()));
    if (decoded.failed)
        problems << QStringLiteral("%1: %2").arg(QLatin1String(key), decoded.error);
    else if (!decoded.skipped.empty())
        problems << QStringLiteral("%1: %2 scenes skipped").arg(QLatin1String(key)).arg(decoded.skipped.size());
    return std::move(decoded.list);
}

void loadOwned(const Json& value, const char* key, const SceneBookMember& owner, QStringList& problems)
{
    if (!owner.load)
        return;
    // A load that throws becomes a problem line, so the owners and lists after it are still
    // handled.
    try {
        owner.load(value);
    } catch (const std::exception& e) {
        problems << QStringLiteral("%1: %2").arg(QLatin1String(key), qs(e.what()));
    }
}

Json savedValue(const SceneBookMember& owner, const Json& asRead)
{
    return owner.save ? owner.save() : asRead;
}

} // namespace scene_book_io
} // namespace


SceneBook::Decoded SceneBook::decode(const QString& text, const SceneBookOwners& owners)
{
    Decoded out;
    Json doc;
    if (!text.isEmpty()) {
        try {
            doc = jsonread::parseDocument(text.toStdString());
        } catch (const std::exception& e) {
            out.problems << QStringLiteral("not JSON: %1").arg(jsonread::qs(e.what()));
        }
        // Checked only after a successful parse; otherwise the null document left by a parse error
        // would add a second line for the same cause.
        if (out.problems.isEmpty() && !doc.is_object())
            out.problems << QStringLiteral("the book is not a JSON object");
    }
    SceneBook& book = out.book;
    book.bulletins = scene_book_io::memberOf(doc, "bulletins");
    book.election = scene_book_io::memberOf(doc, "election");
    book.presetAudio = scene_book_io::memberOf(doc, "presetAudio");
    book.presetVideo = scene_book_io::memberOf(doc, "presetVideo");
    // Every owner hears of the load, also of an unreadable book: they start afresh.
    scene_book_io::loadOwned(book.presetAudio, "presetAudio", owners.presetAudio, out.problems);
    scene_book_io::loadOwned(book.presetVideo, "presetVideo", owners.presetVideo, out.problems);
    book.landscape = scene_book_io::readScenes(doc, "landscape", out.problems);
    book.portrait = scene_book_io::readScenes(doc, "portrait", out.problems);
    const Json variables = scene_book_io::memberOf(doc, "variables");
    // Without stored variables, or when they fail to read, the book keeps the fresh set it was
    // created with.
    if (!variables.is_null()) {
        LiveVariables::Decoded decoded = LiveVariables::decode(variables);
        if (decoded.failed)
            out.problems << QStringLiteral("variables: %1").arg(decoded.error);
        else
            book.variables = std::move(decoded.set);
    }
    scene_book_io::loadOwned(book.bulletins, "bulletins", owners.bulletins, out.problems);
    scene_book_io::loadOwned(book.election, "election", owners.election, out.problems);
    // Has to follow both readScenes calls, since it changes the lists they filled.
    if (owners.migrate)
        owners.migrate(book.presetAudio, book.landscape, book.portrait);
    if (doc.is_object()) {
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (!scene_book_io::knownMember(it.key()))
                book.later[it.key()] = it.value();
        }
    }
    out.damaged = !out.problems.isEmpty();
    if (out.damaged)
        AppLogger::warn(QStringLiteral("SceneBook"), QStringLiteral("book read in part: ") + out.problems.join(QStringLiteral("; ")));
    return out;
}

QString SceneBook::encode(const SceneBookOwners& owners) const
{
    Json doc = Json::object();
    doc["v"] = kVersion;
    doc["landscape"] = landscape.toJson();
    doc["portrait"] = portrait.toJson();
    doc["variables"] = variables.toJson();
    doc["bulletins"] = scene_book_io::savedValue(owners.bulletins, bulletins);
    doc["election"] = scene_book_io::savedValue(owners.election, election);
    doc["presetAudio"] = scene_book_io::savedValue(owners.presetAudio, presetAudio);
    doc["presetVideo"] = scene_book_io::savedValue(owners.presetVideo, presetVideo);
    // Added last, after the known members. A book stored as {"v": 3, "x": 1} keeps "x" but is
    // written with v 2, because "v" is a known key and is not copied into later.
    for (auto it = later.begin(); it != later.end(); ++it)
        doc[it.key()] = it.value();
    return QString::fromStdString(doc.dump());
}
