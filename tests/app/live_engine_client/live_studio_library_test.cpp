// The 3D studio library: folders, the studio document and its migration, importing a
// model (fixtures exported with Assimp at test time), the default studio, the engine
// payload and the engines' studio calls (scripted fakes).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/time.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/services/live/live_studio_service.h"
#include "engine_qt/embedding.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "support/channel_client.h"
#include "support/fake_live_engine.h"
#include "support/run_task.h"

namespace {

using Answer = testsupport::FakeLiveChannel::Answer;
using testsupport::encodableMap;
using testsupport::run;
using LSS = LiveStudioService;
namespace fs = std::filesystem;

// A scratch home for the library; the load cache starts empty.
class StudioHome {
public:
    // Points HOME at a temporary folder, from which the service works out its library. The old
    // value is read while the members are initialised, before the body overwrites it.
    StudioHome() : old_(qgetenv("HOME"))
    {
        qputenv("HOME", dir_.path().toUtf8());
        LSS::clearCacheForTesting();
    }
    // Undoes more than the constructor did: the read counter and the rename hook go too, so a test
    // that stops early at an ASSERT cannot leave failing saves or a pointer to a dead local for
    // the next one.
    ~StudioHome()
    {
        qputenv("HOME", old_);
        LSS::clearCacheForTesting();
        LSS::setReadCounterForTesting(nullptr);
        LSS::setRenameForTesting({});
    }
    QString library() const { return LSS::libraryFolder(); }
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

// Makes the parent folders as well, so writing ".../Alpha/studio.json" is enough to create a
// studio. An existing file is replaced.
void studioWrite(const QString& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(path).path());
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// Gives an empty string for a file that cannot be opened, so a comparison with known text also
// tells that the file is there.
std::string studioRead(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets access and modification time to the same whole second, which lets a test fix the order of a
// listing that goes by time.
void studioSetTime(const QString& path, time_t seconds)
{
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(path.toStdString().c_str(), times);
}

// A textured quad written as OBJ with its material and PNG, exported by Assimp as GLB
// ("model.glb") and as glTF with an external buffer and the PNG ("scene.gltf").
void writeStudioModelFixtures(const QString& dir)
{
    // The ASSERTs below leave this helper only, so a failed fixture is recorded and the calling
    // test still runs on.
    QDir().mkpath(dir);
    QImage tex(4, 4, QImage::Format_RGB32);
    tex.fill(Qt::red);
    ASSERT_TRUE(tex.save(dir + QStringLiteral("/tex.png")));
    // The emissive colour and the colour texture are what make the material count as a glowing,
    // textured one, as kStudioQuadFacts says of it.
    studioWrite(dir + QStringLiteral("/quad.mtl"), "newmtl ScreenMat\nKd 1 1 1\nKe 1 1 1\nmap_Kd tex.png\n");
    // One face with four corners, x from -1 to 1, y from 0 to 2, z at 0. Triangulated on import it
    // gives the 2 triangles and the bounds listed in the facts.
    studioWrite(dir + QStringLiteral("/quad.obj"),
              "mtllib quad.mtl\no Screen_A\nv -1 0 0\nv 1 0 0\nv 1 2 0\nv -1 2 0\n"
              "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl ScreenMat\nf 1/1 2/2 3/3 4/4\n");
    // The importer owns the scene it returns, so it has to live until both exports are done.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile((dir + QStringLiteral("/quad.obj")).toStdString(), aiProcess_Triangulate);
    ASSERT_TRUE(scene) << importer.GetErrorString();
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(scene, "glb2", (dir + QStringLiteral("/model.glb")).toStdString()), AI_SUCCESS)
        << exporter.GetErrorString();
    ASSERT_EQ(exporter.Export(scene, "gltf2", (dir + QStringLiteral("/scene.gltf")).toStdString()), AI_SUCCESS)
        << exporter.GetErrorString();
}

// Facts as the engine reports them for the fixture quad.
const char* kStudioQuadFacts = R"({"ok":true,"triangles":2,"draws":1,"materials":1,"images":1,
  "min":[-1,0,0],"max":[1,2,0],"objects":["Screen_A"],
  "materialNames":[{"name":"ScreenMat","glow":true,"tex":true,"emissive":[1,1,1],"color":[1,1,1,1]}],
  "objectMats":{"Screen_A":["ScreenMat"]},"cameras":[],"markers":[]})";

// The embedding comes first because both fakes take it in their initialisers, and members are set
// up in the order of declaration.
struct StudioEngines {
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine program{embedding};
    testsupport::FakeLivePreviewEngine preview{embedding};
};

} // namespace

// Goes from two good imports through the ways an import can fail, all in one library. The count of
// two studios is checked again near the end, which would show a failed import that left a folder
// behind.
TEST(LiveStudioLibrary, ImportsGlbAndGltfAndLoadsThemBack)
{
    StudioHome home;
    StudioEngines e;
    const QString src = home.path(QStringLiteral("models"));
    writeStudioModelFixtures(src);
    // Both good imports are served by this one scripted answer, although the second reads a .gltf,
    // as the two files hold the same quad.
    e.program.script("studioInspect", {Answer::of(std::string(kStudioQuadFacts))});
    QStringList errors;
    auto onError = [&errors](const QString& m) { errors << m; };

    const std::optional<QString> glb = run(LSS::importModel(src + QStringLiteral("/model.glb"), QStringLiteral("News Set"), onError));
    ASSERT_TRUE(glb) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(*glb, QDir(home.library()).filePath(QStringLiteral("News Set")));
    EXPECT_EQ(e.program.lastArgs("studioInspect"),
              engine::EncodableValue(encodableMap({{"path", (src + QStringLiteral("/model.glb")).toStdString()}})));
    // The model is copied byte for byte.
    EXPECT_EQ(studioRead(*glb + QStringLiteral("/model.glb")), studioRead(src + QStringLiteral("/model.glb")));
    const std::optional<Json> glbDoc = LSS::load(*glb);
    ASSERT_TRUE(glbDoc);
    EXPECT_EQ((*glbDoc)["name"], "News Set");
    EXPECT_EQ((*glbDoc)["model"], "model.glb");
    // Slot 0 is the presenter that a model without markers gets, so the screen comes second.
    // Screen_A becomes one because its material glows and has a texture.
    EXPECT_EQ((*glbDoc)["slots"][1]["object"], "Screen_A");
    EXPECT_TRUE(LSS::modelPath(*glb, *glbDoc).endsWith(QStringLiteral("/News Set/model.glb")));
    // No temporary file may stay beside the document once it has been saved.
    EXPECT_FALSE(QFile::exists(*glb + QStringLiteral("/studio.json.tmp")));

    // The same name again: " 2"; a .gltf brings its buffer and texture along.
    const Json gltfSource = Json::parse(studioRead(src + QStringLiteral("/scene.gltf")));
    // The names of the buffer and the image are read from the exported file, so the test does not
    // depend on how Assimp chooses to name them.
    std::vector<std::string> parts;
    for (const char* list : {"buffers", "images"})
        for (const Json& entry : gltfSource.value(list, Json::array()))
            parts.push_back(entry["uri"].get<std::string>());
    // One geometry buffer and one texture. With fewer, the copy check below would pass without
    // looking at both kinds.
    ASSERT_EQ(parts.size(), 2u) << gltfSource.dump();
    const std::optional<QString> gltf = run(LSS::importModel(src + QStringLiteral("/scene.gltf"), QStringLiteral("News Set"), onError));
    ASSERT_TRUE(gltf) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(gltf->endsWith(QStringLiteral("/News Set 2")));
    // The text is unchanged though the file is renamed to model.gltf. Its relative links therefore
    // still have to fit, which is why the parts keep their names next to it.
    EXPECT_EQ(studioRead(*gltf + QStringLiteral("/model.gltf")), studioRead(src + QStringLiteral("/scene.gltf")));
    for (const std::string& part : parts) {
        const QString name = QString::fromStdString(part);
        EXPECT_EQ(studioRead(*gltf + QLatin1Char('/') + name), studioRead(src + QLatin1Char('/') + name)) << part;
    }
    const std::optional<Json> gltfDoc = LSS::load(*gltf);
    ASSERT_TRUE(gltfDoc);
    EXPECT_EQ((*gltfDoc)["model"], "model.gltf");
    const Json payload = Json::parse(LSS::engineJson(Json{{"dir", gltf->toStdString()}}).toStdString());
    EXPECT_TRUE(QString::fromStdString(payload["model"].get<std::string>()).endsWith(QStringLiteral("/News Set 2/model.gltf")));
    EXPECT_EQ(LSS::list().size(), 2u);
    EXPECT_TRUE(errors.isEmpty());

    // Failures: each gives its message and leaves no studio folder behind.
    studioWrite(src + QStringLiteral("/escape.gltf"),
              R"({"asset":{"version":"2.0"},"buffers":[{"uri":"../x.bin","byteLength":4}]})");
    // The buffer outside the folder really exists, so escape.gltf is refused for where its link
    // points and not for a missing file.
    studioWrite(home.path(QStringLiteral("x.bin")), "abcd");
    studioWrite(src + QStringLiteral("/clash.gltf"),
              R"({"asset":{"version":"2.0"},"images":[{"uri":"studio.json"}]})");
    // Here too the linked file exists. Copying it under its own name would collide with the
    // studio's own document.
    studioWrite(src + QStringLiteral("/studio.json"), "{}");
    studioWrite(src + QStringLiteral("/missing.gltf"), R"({"asset":{"version":"2.0"},"buffers":[{"uri":"gone.bin"}]})");
    // A named pipe has the right ending but is no regular file, and opening it to read would block
    // with no writer at the other end.
    ASSERT_EQ(::mkfifo((src + QStringLiteral("/pipe.glb")).toStdString().c_str(), 0600), 0);
    const int inspectsBefore = e.program.count("studioInspect");
    struct Case {
        const char* file;
        bool inspected;
    };
    // The second value says whether the engine is asked at all. The three .gltf files exist, so
    // they are inspected and fail over their parts; the pipe and the absent file are turned down
    // before that.
    for (const Case& c : {Case{"escape.gltf", true}, Case{"clash.gltf", true}, Case{"missing.gltf", true},
                          Case{"pipe.glb", false}, Case{"absent.glb", false}}) {
        errors.clear();
        // Counted for each case, so a wrong inspect is reported with its file; the total of 3 is
        // checked after the loop.
        const int before = e.program.count("studioInspect");
        EXPECT_EQ(run(LSS::importModel(src + QLatin1Char('/') + QLatin1String(c.file), QStringLiteral("Broken"), onError)),
                  std::nullopt) << c.file;
        EXPECT_EQ(errors, QStringList{QStringLiteral("This file could not be opened as a 3D studio.")}) << c.file;
        EXPECT_EQ(e.program.count("studioInspect") - before, c.inspected ? 1 : 0) << c.file;
        EXPECT_FALSE(QFileInfo::exists(QDir(home.library()).filePath(QStringLiteral("Broken")))) << c.file;
    }
    EXPECT_EQ(e.program.count("studioInspect"), inspectsBefore + 3);

    // The engine cannot read the model: nothing is written.
    e.program.script("studioInspect", {Answer::of(std::string(R"({"ok":false,"error":"bad"})"))});
    errors.clear();
    EXPECT_EQ(run(LSS::importModel(src + QStringLiteral("/model.glb"), QStringLiteral("Bad"), onError)), std::nullopt);
    EXPECT_EQ(errors, QStringList{QStringLiteral("This file could not be opened as a 3D studio.")});
    EXPECT_FALSE(QFileInfo::exists(QDir(home.library()).filePath(QStringLiteral("Bad"))));
    EXPECT_EQ(LSS::list().size(), 2u);

    // A document that cannot be written: the new folder and its model copy are removed.
    e.program.script("studioInspect", {Answer::of(std::string(kStudioQuadFacts))});
    // Makes the last step of a save fail, after the folder and the model copy have been made,
    // which is the state the import has to undo.
    LSS::setRenameForTesting([](const QString&, const QString&) { return false; });
    errors.clear();
    EXPECT_EQ(run(LSS::importModel(src + QStringLiteral("/model.glb"), QStringLiteral("Unsaved"), onError)), std::nullopt);
    // Put back before the checks, so that nothing after this depends on the failing rename.
    LSS::setRenameForTesting({});
    EXPECT_EQ(errors, QStringList{QStringLiteral("The studio could not be saved. Check the folder.")});
    EXPECT_FALSE(QFileInfo::exists(QDir(home.library()).filePath(QStringLiteral("Unsaved"))));
}

// Uses one library throughout. The parts follow on: the Alpha studio is listed, then cached,
// saved, used to test refused folders and a failed save, and at last given its pictures.
TEST(LiveStudioLibrary, ListsLoadsAndSavesOnlyWhatItShould)
{
    StudioHome home;
    const QString lib = home.library();
    EXPECT_TRUE(LSS::list().empty());
    EXPECT_FALSE(QFileInfo::exists(lib)) << "listing must not create the library";

    // A name of blanks is treated as no name and the folder's name, Blank, is listed instead,
    // whereas " Padded " below keeps its spaces.
    studioWrite(lib + QStringLiteral("/Blank/studio.json"), R"({"schema":2,"name":"   "})");
    studioWrite(lib + QStringLiteral("/Alpha/studio.json"), R"({"schema":2,"name":" Padded "})");
    studioWrite(lib + QStringLiteral("/.dotted/studio.json"), R"({"schema":2,"name":"Dotted"})");
    studioWrite(lib + QStringLiteral("/.dotted/thumb.jpg"), "jpeg");
    // Valid JSON, but a list and not an object, so it is no studio; the cut-off text in Torn, a
    // folder without a document and a loose file are passed over as well. Three of the seven
    // entries remain.
    studioWrite(lib + QStringLiteral("/List/studio.json"), "[1,2]");
    studioWrite(lib + QStringLiteral("/Torn/studio.json"), R"({"schema":2,"name")");
    QDir().mkpath(lib + QStringLiteral("/Empty"));
    studioWrite(lib + QStringLiteral("/file.txt"), "x");
    // Blank and Alpha get the same second and .dotted a later one, so the listing has to show
    // newest first and then settle the tie by folder name.
    studioSetTime(lib + QStringLiteral("/Blank/studio.json"), 1'700'000'000);
    studioSetTime(lib + QStringLiteral("/Alpha/studio.json"), 1'700'000'000);
    studioSetTime(lib + QStringLiteral("/.dotted/studio.json"), 1'700'000'500);

    const std::vector<LiveStudioService::StudioEntry> entries = LSS::list();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, QStringLiteral("Dotted"));
    EXPECT_TRUE(entries[0].thumb && entries[0].thumb->endsWith(QStringLiteral("/.dotted/thumb.jpg")));
    EXPECT_EQ(entries[1].name, QStringLiteral(" Padded "));   // equal times: by folder name
    EXPECT_EQ(entries[2].name, QStringLiteral("Blank"));
    EXPECT_FALSE(entries[2].thumb);
    EXPECT_EQ(entries[1].modified.toSecsSinceEpoch(), 1'700'000'000);
    // Listing must not repair or rewrite documents that it cannot use.
    EXPECT_EQ(studioRead(lib + QStringLiteral("/List/studio.json")), "[1,2]");
    EXPECT_EQ(studioRead(lib + QStringLiteral("/Torn/studio.json")), R"({"schema":2,"name")");
    EXPECT_EQ(LSS::load(lib + QStringLiteral("/List")), std::nullopt);
    EXPECT_EQ(LSS::load(lib + QStringLiteral("/Torn")), std::nullopt);

    // Two loads of an unchanged folder read once; a save makes the next load read again.
    LSS::clearCacheForTesting();
    int reads = 0;
    // The service counts into this local through the pointer until StudioHome's destructor takes
    // it away.
    LSS::setReadCounterForTesting(&reads);
    std::optional<Json> first = LSS::load(lib + QStringLiteral("/Alpha"));
    ASSERT_TRUE(first);
    (*first)["name"] = "changed by a caller";
    const std::optional<Json> second = LSS::load(lib + QStringLiteral("/Alpha"));
    EXPECT_EQ(reads, 1);
    // The change made to the first result is not seen here: a caller gets its own copy, not the
    // cached document.
    EXPECT_EQ((*second)["name"], " Padded ");
    Json doc = *second;
    // An older number is put in to show that save() writes the current schema, and that it
    // corrects the caller's own document too, as the check after the call reads `doc`.
    doc["schema"] = 1;
    doc["vignette"] = 0.5;
    LSS::save(lib + QStringLiteral("/Alpha"), doc);
    EXPECT_EQ(doc["schema"], 2);
    const std::optional<Json> third = LSS::load(lib + QStringLiteral("/Alpha"));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ((*third)["vignette"], 0.5);
    // The file holds the document indented by two spaces, so it stays readable for people.
    EXPECT_EQ(studioRead(lib + QStringLiteral("/Alpha/studio.json")), doc.dump(2));

    // Folders outside the library, or not its direct children, are neither read nor written.
    studioWrite(home.path(QStringLiteral("Outside/studio.json")), R"({"schema":2})");
    studioWrite(lib + QStringLiteral("/Alpha/Inner/studio.json"), R"({"schema":2})");
    Json other{{"schema", 2}};
    // Tried are a folder elsewhere, the same one reached through "..", a studio nested in another,
    // the library itself and an empty path. Loading gives nothing, while saving throws, so a
    // caller cannot take a refused save for a done one.
    for (const QString& folder : {home.path(QStringLiteral("Outside")), lib + QStringLiteral("/../Outside"),
                                  lib + QStringLiteral("/Alpha/Inner"), lib, QString()}) {
        EXPECT_EQ(LSS::load(folder), std::nullopt) << folder.toStdString();
        EXPECT_THROW(LSS::save(folder, other), std::runtime_error) << folder.toStdString();
    }
    EXPECT_EQ(studioRead(home.path(QStringLiteral("Outside/studio.json"))), R"({"schema":2})");

    // A save that fails at the rename keeps the old document and raises.
    const std::string before = studioRead(lib + QStringLiteral("/Alpha/studio.json"));
    // With the rename failing, the new text must not have touched studio.json, and the temporary
    // file has to be removed again.
    LSS::setRenameForTesting([](const QString&, const QString&) { return false; });
    Json lost = doc;
    lost["vignette"] = 0.9;
    EXPECT_THROW(LSS::save(lib + QStringLiteral("/Alpha"), lost), std::runtime_error);
    LSS::setRenameForTesting({});
    EXPECT_EQ(studioRead(lib + QStringLiteral("/Alpha/studio.json")), before);
    EXPECT_FALSE(QFile::exists(lib + QStringLiteral("/Alpha/studio.json.tmp")));

    // Thumbnails and preferences.
    const QString alpha = lib + QStringLiteral("/Alpha");
    EXPECT_EQ(LSS::viewThumbPath(alpha, QStringLiteral("view_1")), alpha + QStringLiteral("/views/view_1.jpg"));
    // An id becomes a file name, so separators, dots alone, blanks and an empty id are refused:
    // the path is empty and the save does nothing, which the missing views folder shows
    // afterwards.
    for (const char* bad : {"../x", "a/b", "", "..", "a b"}) {
        EXPECT_EQ(LSS::viewThumbPath(alpha, QString::fromLatin1(bad)), QString()) << bad;
        LSS::saveViewThumb(alpha, QString::fromLatin1(bad), "jpeg");
    }
    EXPECT_FALSE(QFileInfo::exists(alpha + QStringLiteral("/views")));
    LSS::saveViewThumb(alpha, QStringLiteral("view_1"), "jpeg1");
    LSS::saveThumb(alpha, "jpeg2");
    // Unlike save(), a thumbnail for a folder outside the library is dropped without an exception.
    LSS::saveThumb(home.path(QStringLiteral("Outside")), "jpeg3");
    EXPECT_EQ(studioRead(alpha + QStringLiteral("/views/view_1.jpg")), "jpeg1");
    EXPECT_EQ(studioRead(alpha + QStringLiteral("/thumb.jpg")), "jpeg2");
    EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("Outside/thumb.jpg"))));
    // Without a preferences file the answer is an empty object, not an error.
    EXPECT_EQ(LSS::prefs(), Json::object());
    LSS::setPref(true);
    EXPECT_EQ(LSS::prefs(), (Json{{"advanced", true}}));
    EXPECT_EQ(studioRead(lib + QStringLiteral("/.workspace.json")), R"({"advanced":true})");
}

// No fallback folder: without a home nothing is listed, imported or written.
TEST(LiveStudioLibrary, WithoutAHomeNothingIsListedOrWritten)
{
    // The fixture still comes first: it gives the models a place and puts HOME back at the end,
    // although the test changes HOME a second time.
    StudioHome home;
    StudioEngines e;
    const QString src = home.path(QStringLiteral("models"));
    writeStudioModelFixtures(src);
    e.program.script("studioInspect", {Answer::of(std::string(kStudioQuadFacts))});
    const QString gone = home.path(QStringLiteral("gone"));
    // Names a folder that does not exist. The library path is then empty, and the service must not
    // create the missing home to get one.
    qputenv("HOME", gone.toUtf8());
    EXPECT_TRUE(LSS::libraryFolder().isEmpty());
    EXPECT_TRUE(LSS::list().empty());
    QStringList errors;
    EXPECT_EQ(run(LSS::importModel(src + QStringLiteral("/model.glb"), QStringLiteral("Set"),
                                   [&errors](const QString& m) { errors << m; })),
              std::nullopt);
    // The model itself is good here, so the message is the one about saving and not the one about
    // opening.
    EXPECT_EQ(errors, QStringList{QStringLiteral("The studio could not be saved. Check the folder.")});
    LSS::setPref(true);
    EXPECT_EQ(LSS::prefs(), Json::object());
    EXPECT_FALSE(QFileInfo::exists(gone));
}

// The library's path is taken by a plain file, so the folder cannot be made. The preference is
// then dropped without an exception and the file keeps its content.
TEST(LiveStudioLibrary, SetPrefWithoutAWritableLibraryChangesNothing)
{
    StudioHome home;
    const QString lib = home.library();
    studioWrite(lib, "a file where the library should be");
    LSS::setPref(true);
    EXPECT_EQ(LSS::prefs(), Json::object());
    EXPECT_EQ(studioRead(lib), "a file where the library should be");
}

TEST(LiveStudioLibrary, MigratesSchemaOneDocuments)
{
    // The input mixes what can be carried over with what cannot: steps that name a shot which does
    // not exist, a sequence made of nothing else, a shot without a field of view, and groups with
    // old names.
    Json doc = Json::parse(R"({"name":"Old","startSeq":"seq_a",
      "shots":[{"id":"wide","pos":[0,1,5],"target":[0,1,0],"fov":50},{"id":"close","pos":[0,1,2],"target":[0,1,0]}],
      "groups":[{"name":"Desk","match":["desk"]},{"name":"Glow 4","match":["rim"]},
                {"name":"LEDs","match":["big_SCREEN_mat"]},{"name":"Wall","match":["wall"]}],
      "sequences":[{"id":"seq_a","steps":[{"shot":"wide","moveMs":2000,"holdMs":1000},{"shot":"gone","moveMs":5000}]},
                   {"name":"Nothing","steps":[{"shot":"gone"}]},
                   {"name":"Second","play":2,"steps":[{"shot":"close"}]}]})");
    // Works on the document in place, so the old keys have to be gone from this same object
    // afterwards.
    LSS::migrate(doc);
    EXPECT_EQ(doc["schema"], 2);
    EXPECT_FALSE(doc.contains("sequences") || doc.contains("startSeq"));
    EXPECT_EQ(doc["drift"], (Json{{"amount", 0.0}, {"speed", 0.25}}));
    // The old startSeq is not carried over: the start motion is empty although seq_a lives on as a
    // motion.
    EXPECT_EQ(doc["startMotion"], "");
    EXPECT_EQ(doc["labels"], Json::object());
    EXPECT_EQ(doc["lights"], Json::array());
    std::vector<std::string> names;
    for (const Json& g : doc["groups"])
        names.push_back(g["name"]);
    // LEDs is gone because its match contains "screen", whatever the case. Desk and Wall are
    // renamed with a running number, while "Glow 4" has the new form already, keeps its name and
    // does not advance the count.
    EXPECT_EQ(names, (std::vector<std::string>{"Glow 1", "Glow 4", "Glow 2"}));
    // Three sequences give two motions: the middle one has no step with an existing shot and is
    // dropped.
    ASSERT_EQ(doc["motions"].size(), 2u);
    const Json& m = doc["motions"][0];
    EXPECT_EQ(m["id"], "seq_a");
    EXPECT_EQ(m["name"], "Motion 1");
    // 2000 ms of moving and 1000 ms of holding make 3 seconds. The 5000 ms of the step to the
    // missing shot do not count.
    EXPECT_EQ(m["length"], 3.0);
    EXPECT_EQ(m["end"], 0);
    // A step with a hold gives two keys with the same view, one on arrival at 2.0 s and one at the
    // end of the hold at 3.0 s.
    ASSERT_EQ(m["cam"].size(), 2u);
    EXPECT_EQ(m["cam"][0], Json::parse(R"({"t":2.0,"pos":[0,1,5],"target":[0,1,0],"fov":50,"ease":0})"));
    EXPECT_EQ(m["cam"][1]["t"], 3.0);
    const Json& second = doc["motions"][1];
    // Numbered among the motions that are kept, so the third sequence becomes motion_2.
    EXPECT_EQ(second["id"], "motion_2");
    EXPECT_EQ(second["name"], "Second");
    // Taken from the old "play" value; the first sequence has none and gets 0.
    EXPECT_EQ(second["end"], 2);
    // The close shot has no field of view of its own, so 40 is filled in.
    EXPECT_EQ(second["cam"][0]["fov"], 40);
    EXPECT_EQ(second["length"], 0.0);

    // Still holds old sequences and a group that matches "screen", both of which would be changed
    // in an older document. The schema number alone decides, so the text must come out the same.
    Json current = Json::parse(R"({"schema":2,"sequences":[{"id":"s"}],"groups":[{"name":"Desk","match":["screen"]}]})");
    const std::string text = current.dump();
    LSS::migrate(current);
    EXPECT_EQ(current.dump(), text);
}

TEST(LiveStudioLibrary, BuildsTheDefaultStudioFromModelFacts)
{
    const Json facts = Json::parse(R"({"ok":true,"triangles":1200,"min":[-5,0,-5],"max":[5,3,5],
      "objects":["Wall","Screen_B","Panel"],
      "materialNames":[{"name":"dim","glow":true,"tex":false,"emissive":[0.02,0.03,0.01]},
                       {"name":"amber","glow":true,"tex":false,"emissive":[1.0,0.5,0.0]},
                       {"name":"plain","glow":false,"tex":false,"emissive":[0,0,0]},
                       {"name":"pic","glow":true,"tex":true,"emissive":[1,1,1]}],
      "objectMats":{"Wall":["plain"],"Panel":["pic"],"Screen_B":["pic"]},
      "cameras":[{"pos":[1,2,3],"target":[0,1,0]},{"name":"Desk cam","pos":[4,5,6],"target":[0,0,0],"fov":30}],
      "markers":[{"name":"anchor.002","pos":[1,0,2],"forward":[0,1,0]},{"name":"MyAnchor","pos":[9,9,9]},
                 {"name":"ANCHOR_B","pos":[2,0,1],"forward":[1,0,0]}]})");
    const Json doc = LSS::buildDefaultAsset(QStringLiteral("Big set"), facts);

    // Two presenters and two screens. A marker counts when its name begins with "anchor" in upper
    // or lower case, so MyAnchor is left out.
    ASSERT_EQ(doc["slots"].size(), 4u);
    EXPECT_EQ(doc["slots"][0]["id"], "anchor_1");
    // This marker points straight up and has no direction on the floor, so its yaw is 0; the next
    // one points along x, which gives 90 degrees.
    EXPECT_EQ(doc["slots"][0]["yaw"], 0.0);
    EXPECT_EQ(doc["slots"][1]["id"], "anchor_2");
    EXPECT_NEAR(doc["slots"][1]["yaw"].get<double>(), 90.0, 1e-9);
    // Screens in the order of the material map; Screen_B once, at its material's place.
    EXPECT_EQ(doc["slots"][2]["object"], "Panel");
    EXPECT_EQ(doc["slots"][3]["object"], "Screen_B");
    EXPECT_EQ(doc["labels"], (Json{{"Panel", "Screen 1"}, {"Screen_B", "Screen 2"}}));
    // Of the four materials, plain does not glow and pic carries a texture, which makes it a
    // screen; dim and amber remain as glow groups.
    ASSERT_EQ(doc["groups"].size(), 2u);
    EXPECT_EQ(doc["groups"][0]["name"], "Glow 1 \u2014 Black");
    // The colour is scaled until its largest channel is full: 0.02, 0.03, 0.01 becomes 0.67, 1,
    // 0.33, or AA FF 55. The name comes from the unscaled values, hence "Black" for a light green.
    EXPECT_EQ(doc["groups"][0]["color"], 0xFFAAFF55LL);
    EXPECT_EQ(doc["groups"][1]["name"], "Glow 2 \u2014 Orange");
    EXPECT_EQ(doc["groups"][1]["color"], 0xFFFF8000LL);
    std::vector<std::string> ids, names;
    for (const Json& v : doc["shots"]) {
        ids.push_back(v["id"]);
        names.push_back(v["name"]);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"wide", "cam_1", "cam_2", "close"}));
    // The first camera has no name and takes its place in the list of shots, where Wide is number
    // 1.
    EXPECT_EQ(names, (std::vector<std::string>{"Wide", "View 2", "Desk cam", "Close"}));
    EXPECT_EQ(doc["shots"][1]["fov"], 40.0);

    const LiveStudioService::Sphere sphere = LSS::sphere(doc);
    // Half the diagonal of the bounds: the half sizes are 5, 1.5 and 5, and the root of 25 + 2.25
    // + 25 is 7.228.
    EXPECT_NEAR(sphere.radius, 7.228, 0.001);
    const Json& wide = doc["shots"][0];
    // Distance of the wide shot: the radius over the sine of half its 45 degree field of view,
    // moved in to nine tenths. 7.228 / 0.3827 * 0.9 is about 17.0.
    const double d = 7.2284161474 / std::sin(22.5 * M_PI / 180) * 0.9;
    EXPECT_NEAR(d, 17.0, 0.01);
    EXPECT_EQ(LSS::v3(wide["target"])[0], 0.0);
    // The camera looks at 35 percent of the height, 0.35 * 3 = 1.05, and not at the middle of the
    // bounds, 1.5.
    EXPECT_NEAR(LSS::v3(wide["target"])[1], 1.05, 1e-9);
    // The camera stands back along z and is raised by an angle of 0.2 radians, so height and depth
    // are the sine and cosine parts of the distance.
    EXPECT_NEAR(wide["pos"][1].get<double>(), 1.05 + d * std::sin(0.2), 1e-6);
    EXPECT_NEAR(wide["pos"][2].get<double>(), d * std::cos(0.2), 1e-6);
    // Half this box's diagonal is about 0.087, and the radius is raised to the lower limit of 0.5,
    // which keeps a tiny model from pulling the camera right up to it.
    EXPECT_EQ(LSS::sphere(Json{{"bounds", {{"min", {0, 0, 0}}, {"max", {0.1, 0.1, 0.1}}}}}).radius, 0.5);

    struct Colour {
        std::vector<double> rgb;
        const char* name;
    };
    // Brightness and saturation are covered before the hues. The last colour tests the wrap of the
    // hue circle: 1, 0, 0.1 lies at 354 degrees and is red again, whereas 1, 0, 0.6 at 324 is
    // pink.
    for (const Colour& c : {Colour{{0.02, 0.03, 0.01}, "Black"}, Colour{{0.9, 0.85, 0.86}, "White"},
                            Colour{{0.5, 0.5, 0.5}, "Grey"}, Colour{{1, 0.1, 0.1}, "Red"},
                            Colour{{1, 0.5, 0}, "Orange"}, Colour{{1, 1, 0}, "Yellow"}, Colour{{0, 1, 0}, "Green"},
                            Colour{{0, 1, 1}, "Cyan"}, Colour{{0, 0, 1}, "Blue"}, Colour{{0.6, 0, 1}, "Purple"},
                            Colour{{1, 0, 0.6}, "Pink"}, Colour{{1, 0, 0.1}, "Red"}})
        EXPECT_EQ(LSS::colourName(c.rgb[0], c.rgb[1], c.rgb[2]).toStdString(), c.name);

    // Without markers: one presenter in the middle of the floor; the whole document.
    const Json small = LSS::buildDefaultAsset(QStringLiteral("Tiny"), Json::parse(
        R"({"ok":true,"triangles":12,"min":[0,0,0],"max":[2,1,2],"objects":["Box"],"materialNames":[],"objectMats":{}})"));
    // Comparing the text also fixes the order of the keys and the kind of each number, as 45.0 and
    // 1500 print differently. The wide shot can be checked by hand: half sizes 1, 0.5, 1 give a
    // radius of 1.5 and a distance of 3.528, so z is 1 + 3.528 * cos(0.2) = 4.457.
    EXPECT_EQ(small.dump(),
              R"({"schema":2,"name":"Tiny","model":"model.glb","objectNames":["Box"],"labels":{},)"
              R"("bounds":{"min":[0.0,0.0,0.0],"max":[2.0,1.0,2.0]},"lighting":"studio","exposure":0.0,"ambient":0.55,)"
              R"("key":0.75,"keyYaw":35.0,"keyPitch":50.0,"glow":1.0,"floor":"",)"
              R"("reflection":{"on":true,"strength":0.35,"blur":0.25},"bloom":{"on":true,"amount":0.6,"threshold":0.75},)"
              R"("vignette":0.12,"hidden":[],"objects":[],"groups":[],"lights":[],"motions":[],)"
              R"("drift":{"amount":0.0,"speed":0.25},"startShot":"wide","startMotion":"","triangles":12,)"
              R"("slots":[{"id":"anchor_1","type":"anchor","name":"Presenter 1","pos":[1.0,0.0,1.0],"height":1.75,)"
              R"("yaw":0.0,"faceCam":true,"refl":0.35,"reflFade":0.6,"shadow":0.45}],)"
              R"("shots":[{"id":"wide","name":"Wide","pos":[1.0,1.050849772658722,4.457400473045341],)"
              R"("target":[1.0,0.35,1.0],"fov":45.0,"moveMs":1500,"float":false},)"
              R"({"id":"close","name":"Close","pos":[1.0,1.4875,3.8000000000000003],"target":[1.0,1.4000000000000001,1.0],"fov":32.0,)"
              R"("moveMs":1800,"float":false}]})");
}

// Follows the payload from its two sources, the saved studio and the settings of the window, and
// then with the optional arguments: edit mode, a view and a document that has not been saved.
TEST(LiveStudioLibrary, EnginePayloadJoinsTheDocumentAndTheWindowSettings)
{
    StudioHome home;
    const QString folder = QDir(home.library()).filePath(QStringLiteral("Set"));
    studioWrite(folder + QStringLiteral("/model.glb"), "glb");
    Json doc = Json::parse(R"({"schema":2,"name":"Set","model":"model.glb","objectNames":["a"],"labels":{},
      "bounds":{"min":[0,0,0],"max":[1,1,1]},"triangles":3,"startShot":"close","startMotion":"motion_1",
      "slots":[{"id":"screen_1","type":"screen"},{"id":"anchor_1","type":"anchor"},
               {"id":"anchor_2","type":"anchor"},{"id":"anchor_3","type":"anchor"},"junk"]})");
    LSS::save(folder, doc);

    const Json settings = Json::parse(
        R"({"dir":"Set","slots":{"screen_1":2,"anchor_1":"x","anchor_2":3.7,"anchor_3":1e12},"startShot":"",
            "startMotion":"","quality":2,"restart":5})");
    const Json out = Json::parse(LSS::engineJson(settings).toStdString());
    // The windows follow the order of the document's slots and not of the settings. A whole 2
    // passes, 3.7 is cut to 3, and the text and 1e12, which does not fit an int, become -1. The
    // "junk" entry is no object and is left out.
    std::vector<int> wins;
    for (const Json& slot : out["slots"])
        wins.push_back(slot["win"]);
    EXPECT_EQ(wins, (std::vector<int>{2, -1, 3, -1}));
    // Here the unusable values are dropped instead of given as -1, since the caller wants the
    // windows in use.
    EXPECT_EQ(LSS::slotWins(settings), (std::vector<int>{2, 3}));
    // The edges of the range: -1 and 2147483648 are out, and the largest int is still accepted.
    EXPECT_EQ(LSS::slotWins(Json::parse(R"({"slots":{"a":-1,"b":2147483648,"c":2147483647}})")),
              (std::vector<int>{2147483647}));
    // An empty start shot in the settings means "use the document's", but an empty start motion is
    // a choice of its own and overrides motion_1.
    EXPECT_EQ(out["startShot"], "close");
    EXPECT_EQ(out["startMotion"], "");
    EXPECT_EQ(out["quality"], 2);
    EXPECT_EQ(out["restart"], 5);
    // The first five serve the app and not the engine; "edit" and "view" are missing because this
    // call did not ask for them.
    for (const char* key : {"name", "labels", "bounds", "objectNames", "triangles", "edit", "view"})
        EXPECT_FALSE(out.contains(key)) << key;
    // The payload has the resolved path, so the expected one is made canonical too. The two would
    // differ where the temporary folder is reached through a link.
    EXPECT_EQ(out["model"], QDir(folder).canonicalPath().toStdString() + "/model.glb");

    // The absolute path of a library studio works; anything outside gives an empty studio.
    const Json absolute = Json::parse(LSS::engineJson(Json{{"dir", folder.toStdString()}, {"startShot", "wide"}},
                                                    std::nullopt, true, Json{{"fov", 30}})
                                          .toStdString());
    EXPECT_EQ(absolute["startShot"], "wide");
    EXPECT_EQ(absolute["edit"], true);
    EXPECT_EQ(absolute["view"], (Json{{"fov", 30}}));
    // This folder holds a valid document, so the empty answer comes from where it lies and not
    // from a failed load.
    studioWrite(home.path(QStringLiteral("x/studio.json")), R"({"schema":2})");
    for (const std::string& dir : {std::string("../x"), home.path(QStringLiteral("x")).toStdString()})
        EXPECT_EQ(LSS::engineJson(Json{{"dir", dir}}), QStringLiteral("{}")) << dir;

    // The workspace's own document replaces the folder's.
    const Json edited = Json::parse(
        LSS::engineJson(Json{{"dir", "Set"}}, Json{{"schema", 2}, {"name", "x"}, {"vignette", 0.3}}).toStdString());
    // The given document has no model, yet the payload names the folder's model.glb: the file is
    // still looked up in the studio's folder. Nothing else of the saved document shows through.
    EXPECT_EQ(edited.dump(), R"({"schema":2,"vignette":0.3,"model":")" + out["model"].get<std::string>() + R"("})");
}

// A studio's "model" reaches the engine only as a regular file inside its own folder.
TEST(LiveStudioLibrary, AModelOutsideItsStudioFolderIsNeverSent)
{
    StudioHome home;
    const QString folder = QDir(home.library()).filePath(QStringLiteral("Set"));
    studioWrite(folder + QStringLiteral("/model.glb"), "glb");
    studioWrite(folder + QStringLiteral("/parts/inner.glb"), "glb");
    studioWrite(home.path(QStringLiteral("outside.glb")), "glb");
    QDir().mkpath(folder + QStringLiteral("/views"));
    // The link lies inside the folder and its name looks harmless, so it is caught just by
    // following it to its target.
    fs::create_symlink(home.path(QStringLiteral("outside.glb")).toStdString(), (folder + QStringLiteral("/link.glb")).toStdString());
    struct Case {
        std::string model;
        bool sent;
    };
    // An absolute path is refused even when it names the studio's own model, while a file in a
    // subfolder is allowed. A folder and a missing file fail because a regular file is wanted.
    for (const Case& c : {Case{"model.glb", true}, Case{"parts/inner.glb", true}, Case{"../outside.glb", false},
                          Case{home.path(QStringLiteral("outside.glb")).toStdString(), false},
                          Case{(folder + QStringLiteral("/model.glb")).toStdString(), false},
                          Case{"C:\\Studios\\model.glb", false}, Case{"link.glb", false}, Case{"views", false},
                          Case{"missing.glb", false}}) {
        Json doc{{"schema", 2}, {"model", c.model}};
        LSS::save(folder, doc);
        const Json out = Json::parse(LSS::engineJson(Json{{"dir", "Set"}}).toStdString());
        // A refused model leaves the key in place with an empty text, so the engine is told there
        // is none.
        ASSERT_TRUE(out.contains("model")) << c.model;
        EXPECT_EQ(out["model"].get<std::string>().empty(), !c.sent) << c.model;
        EXPECT_EQ(LSS::modelPath(folder, doc).isEmpty(), !c.sent) << c.model;
    }
}

// Makes the calls first and then reads each fake's own record. The positions used in calls[n]
// follow the order of the calls above, counted separately for the two engines.
TEST(LiveStudioLibrary, StudioCallsReachTheirEngineWithTheirArguments)
{
    StudioEngines e;
    using engine::EncodableValue;
    e.program.script("studioInspect", {Answer::of(std::string(R"({"ok":true,"objects":["a"]})"))});
    e.preview.script("studioPick", {Answer::of(std::string(R"({"object":"a","floorY":0})"))});
    e.preview.script("studioStatus", {Answer::of(std::string(R"([1])"))});
    EXPECT_EQ(run(LSS::inspect(QStringLiteral("/m.glb"))), (Json{{"ok", true}, {"objects", {"a"}}}));
    EXPECT_EQ(run(LSS::pick(0.25, 0.75)), (Json{{"object", "a"}, {"floorY", 0}}));
    // The answer is valid JSON but a list, and a status has to be an object.
    EXPECT_EQ(run(LSS::status()), std::nullopt);
    run(LSS::setView(Json{{"pos", {1, 2, 3}}}));
    run(LSS::goShot(4, QStringLiteral("wide"), false));
    run(LSS::goShot(900, QStringLiteral("close"), true));
    // The flag picks the engine and not the window number: this goes to the preview with window 2,
    // and the next one to the program with window 3.
    run(LSS::playMotion(2, QStringLiteral("motion_1"), true, 1.5, false));
    run(LSS::playMotion(3, QStringLiteral("motion_2"), false));

    EXPECT_EQ(e.program.methods(), (std::vector<std::string>{"studioInspect", "studioShot", "studioMotion"}));
    EXPECT_EQ(e.preview.methods(),
              (std::vector<std::string>{"studioPick", "studioStatus", "studioView", "studioShot", "studioMotion"}));
    EXPECT_EQ(e.program.calls[0].args, EncodableValue(encodableMap({{"path", "/m.glb"}})));
    // The caller of pick(), status() and setView() names no window; the service adds 900 to all
    // three.
    EXPECT_EQ(e.preview.calls[0].args, EncodableValue(encodableMap({{"win", 900}, {"x", 0.25}, {"y", 0.75}})));
    EXPECT_EQ(e.preview.calls[1].args, EncodableValue(encodableMap({{"win", 900}})));
    EXPECT_EQ(e.preview.calls[2].args, EncodableValue(encodableMap({{"win", 900}, {"pose", R"({"pos":[1,2,3]})"}})));
    // goShot() is given no duration and sends -1 in its place.
    EXPECT_EQ(e.program.calls[1].args, EncodableValue(encodableMap({{"win", 4}, {"shot", "wide"}, {"ms", -1}})));
    EXPECT_EQ(e.preview.calls[3].args, EncodableValue(encodableMap({{"win", 900}, {"shot", "close"}, {"ms", -1}})));
    EXPECT_EQ(e.preview.calls[4].args,
              EncodableValue(encodableMap({{"win", 2}, {"id", "motion_1"}, {"from", 1.5}, {"play", false}})));
    // The call left out its last two arguments, so this pins their defaults: from the start, and
    // playing.
    EXPECT_EQ(e.program.calls[2].args,
              EncodableValue(encodableMap({{"win", 3}, {"id", "motion_2"}, {"from", 0.0}, {"play", true}})));

    // Failures give nothing: "ok" false, an engine error, an empty or broken answer.
    for (const Answer& a : {Answer::of(std::string(R"({"ok":false,"error":"no"})")), Answer::error("E"),
                            Answer::of(std::string()), Answer::of(std::string("{")), Answer::notImplemented()}) {
        // Replaces the earlier script, so both calls below meet the same failure.
        e.program.script("studioInspect", {a});
        e.preview.script("studioPick", {a});
        EXPECT_EQ(run(LSS::inspect(QStringLiteral("/m.glb"))), std::nullopt);
        // Errors and "not implemented" carry no value, so there is no text to look at and the pick
        // must fail as well.
        const std::string* text = a.kind == Answer::Kind::Value ? a.value.getIf<std::string>() : nullptr;
        if (!text || text->find("ok") == std::string::npos) {   // a map without "ok" is still a pick
            EXPECT_EQ(run(LSS::pick(0, 0)), std::nullopt);
        }
    }
}

// Checks the facts that the other tests script by hand against the real engine, with the same
// quad: if the engine reports it differently, the scripted text no longer stands for what it says.
TEST(LiveStudioLibrary, TheRealEngineInspectsTheGlbFixture)
{
    StudioHome home;
    const QString src = home.path(QStringLiteral("models"));
    writeStudioModelFixtures(src);
    engine_qt::Embedding embedding;
    // The plugin is registered on a new embedding with no fake beside it, so inspect() reaches the
    // real program engine. The returned object is kept until the end of the test.
    const tarnwicklive::LiveStreamPlugin::Registered plugins
        = tarnwicklive::LiveStreamPlugin::registerChannels(embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
    ASSERT_TRUE(plugins.program);
    const std::optional<Json> facts = run(LSS::inspect(src + QStringLiteral("/model.glb")));
    ASSERT_TRUE(facts);
    EXPECT_EQ((*facts)["triangles"], 2);
    EXPECT_EQ(LSS::v3((*facts)["min"]), (std::vector<double>{-1, 0, 0}));
    EXPECT_EQ(LSS::v3((*facts)["max"]), (std::vector<double>{1, 2, 0}));
    const Json doc = LSS::buildDefaultAsset(QStringLiteral("Real"), *facts);
    int presenters = 0;
    for (const Json& slot : doc["slots"])
        presenters += slot["type"] == "anchor";
    // The quad has no markers, so the default studio falls back to one presenter.
    EXPECT_EQ(presenters, 1);
    EXPECT_EQ(doc["slots"][0]["pos"], Json::array({0.0, 0.0, 0.0}));   // bounds' centre, on the floor
    // Assimp read this file when the fixtures were made, but the engine's inspect does not accept
    // an .obj.
    EXPECT_EQ(run(LSS::inspect(src + QStringLiteral("/quad.obj"))), std::nullopt);
    // Shut down while the registered plugins are still in scope, before the locals are destroyed.
    embedding.shutdown();
}
