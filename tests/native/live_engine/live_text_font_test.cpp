/*
 * Checks how a font spec becomes a file path, which face TextFont then draws with, and what it
 * measures. Most cases work on renamed copies of installed DejaVu files, kept in one temporary
 * folder per process, so that a family found under the new name can have come from nowhere but the
 * file given. Ink is judged by filling text outlines on a cairo surface, reading them back through
 * readBitmapRgba and summing the alpha. The last cases run several threads at once, or one beside
 * the main thread, to check that layout and font maps stay apart.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "live/text/font_map_lease.h"
#include "live/text/font_resolution.h"
#include "live/text/text_bitmap.h"
#include "live/text/text_font.h"

using namespace tarnwicklive;
namespace fs = std::filesystem;

namespace {

// The fallback checks compare fileFor with this exact string, so the default face must be
// installed at this very path.
const char* kDejaVuRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Removed when the test process ends.
struct FontTestDir {
    // The process id in the name keeps test processes that run side by side from deleting each
    // other's files.
    fs::path path = fs::temp_directory_path() / ("live_text_font_" + std::to_string(::getpid()));
    FontTestDir() { fs::create_directories(path); }
    ~FontTestDir()
    {
        // The error code overload keeps a failed removal from throwing out of a destructor at
        // process exit.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

fs::path fontTestDir()
{
    // Built on the first call and destroyed at normal process exit, so the files of one test stay
    // on disk while later tests run.
    static const FontTestDir dir;
    return dir.path;
}

// A copy of an installed font whose family nobody installed: every "DejaVu" of its name
// table (ASCII and UTF-16BE) becomes newName, which has the same length.
fs::path renamedFontCopy(const char* source, const std::string& newName, const std::string& fileName)
{
    // Font tables are found by byte offsets and string lengths, so a newName of another length
    // would shift everything behind it and break the file. "Qaxzvu" fits because it has six
    // letters, like "DejaVu".
    std::ifstream in(source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto replaceAll = [&bytes](const std::string& from, const std::string& to) {
        // The search goes on behind the inserted text, so a newName that itself contained the old
        // name could not loop forever.
        for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
            bytes.replace(at, from.size(), to);
    };
    // Puts a zero byte before each character, which is UTF-16BE for ASCII input: "De" becomes 00
    // 44 00 65. The plain search cannot match these strings because of the zeros in between.
    auto wide = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            out.push_back('\0');
            out.push_back(c);
        }
        return out;
    };
    replaceAll("DejaVu", newName);
    replaceAll(wide("DejaVu"), wide(newName));
    const fs::path out = fontTestDir() / fileName;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is handed to a font loader.
    std::ofstream(out, std::ios::binary) << bytes;
    return out;
}

// Sums the alpha of the filled outline, 255 for a fully covered pixel, as a measure of how much
// ink the text has. The canvas is 400 × 80 with the baseline start at (4, 60); ink outside it is
// cut off and not counted, so texts to be compared must fit.
double outlineAlphaSum(const TextFont& font, const std::string& text)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 80);
    cairo_t* cr = cairo_create(surface);
    font.addOutline(cr, text, 4, 60);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    readBitmapRgba(surface, px, w, h);
    cairo_surface_destroy(surface);
    double sum = 0;
    for (size_t i = 3; i < px.size(); i += 4)
        sum += px[i];
    return sum;
}

} // namespace

// The table expects the prefixes to match in lower case and nothing else, a bare family name to
// give no path, and asset paths that are absolute or climb out of the root to give an empty
// string.
TEST(LiveTextFont, SpecFormsAndAssetPaths)
{
    struct Case {
        const char* spec;
        std::string path;
    };
    const Case cases[] = {
        {"file:/fonts/a.ttf", "/fonts/a.ttf"},
        {"file:", ""},
        {"FILE:/fonts/a.ttf", ""},
        {"Asset:x.ttf", ""},
        {"DejaVu Serif", ""},
        {"", ""},
        {"asset:../../etc/passwd", ""},
        {"asset:assets/../../etc/passwd", ""},
        {"asset:/etc/passwd", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveFontPath(c.spec), c.path) << c.spec;

    // The asset root wins when the file is there, as in the application.
    const fs::path root = fontTestDir() / "assets";
    fs::create_directories(root / "preloaded_fonts");
    std::ofstream(root / "preloaded_fonts/x.ttf") << "x";
    ::setenv("TARNWICK_ASSETS_DIR", root.c_str(), 1);
    // The leading "assets/" stands for the root itself and is not repeated below it. The next
    // checks expect backslashes to count as separators and a ".." that stays inside the root to be
    // resolved, while one that ends above the root gives an empty path.
    EXPECT_EQ(resolveFontPath("asset:assets/preloaded_fonts/x.ttf"), (root / "preloaded_fonts/x.ttf").string());
    EXPECT_EQ(assetFilePath("assets\\preloaded_fonts\\x.ttf"), (root / "preloaded_fonts/x.ttf").string());
    EXPECT_EQ(assetFilePath("assets/a/../preloaded_fonts/x.ttf"), (root / "preloaded_fonts/x.ttf").string());
    EXPECT_EQ(assetFilePath("preloaded_fonts/../../x.ttf"), "");
    ::unsetenv("TARNWICK_ASSETS_DIR");
}

TEST(LiveTextFont, FileFontLoadsItsOwnFamilyAndOthersFallBackToDefault)
{
    // The copy is named "Qaxzvu Sans" because the rest of the family name, " Sans", is left as it
    // was.
    const fs::path file = renamedFontCopy(kDejaVuRegular, "Qaxzvu", "renamed_regular.ttf");
    const TextFont font("file:" + file.string(), false, 40);
    EXPECT_TRUE(font.info().fromSpec);
    EXPECT_EQ(font.info().family, "Qaxzvu Sans");
    EXPECT_EQ(font.info().file, file.string());
    EXPECT_EQ(font.fileFor("Hello"), file.string());
    // Hebrew is drawn from the file itself, CJK from an installed face: nothing is a box.
    EXPECT_EQ(font.unknownGlyphs("שלום world"), 0);
    EXPECT_EQ(font.unknownGlyphs("中文"), 0);
    // A sum of 1000 is about four solid pixels, enough to show that the fallback face really draws
    // and is not just reported as covering the text.
    EXPECT_GT(outlineAlphaSum(font, "中文"), 1000.0);

    // Each spec must end at the default face: no spec, a family name even though that font is
    // loaded from its file at this moment, a prefix in capitals, an asset path out of the root, a
    // missing file, and a path that is not a font.
    for (const std::string& spec : {std::string(), std::string("Qaxzvu Sans"), "FILE:" + file.string(),
                                   std::string("asset:../../etc/passwd"), std::string("file:/no/such/font.ttf"),
                                   std::string("file:/etc/hostname")}) {
        const TextFont other(spec, false, 40);
        EXPECT_FALSE(other.info().fromSpec) << spec;
        EXPECT_EQ(other.info().family, "DejaVu Sans") << spec;
        EXPECT_EQ(other.fileFor("Hello"), kDejaVuRegular) << spec;
    }

    // The private configuration never reaches the system's: fc-list does not know the family.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Qaxzvu Sans"));
    FcObjectSet* set = FcObjectSetBuild(FC_FILE, nullptr);
    // A null configuration means fontconfig's current one for this process, which is where a
    // leaked font file would show up.
    FcFontSet* listed = FcFontList(nullptr, pattern, set);
    EXPECT_EQ(listed ? listed->nfont : 0, 0);
    if (listed)
        FcFontSetDestroy(listed);
    FcObjectSetDestroy(set);
    FcPatternDestroy(pattern);
}

TEST(LiveTextFont, FakeBoldEmboldensOnlyARegularOnlyFace)
{
    // The regular and bold copies get different family names, so that neither can be taken for the
    // other's matching weight when bold is asked for.
    const fs::path regular = renamedFontCopy(kDejaVuRegular, "Qbxzvu", "bold_test_regular.ttf");
    const fs::path bold = renamedFontCopy(kDejaVuBold, "Qcxzvu", "bold_test_bold.ttf");
    const double plain = outlineAlphaSum(TextFont("file:" + regular.string(), false, 40), "Hamburg");
    // The file has no bold face, so the bold flag has to thicken the outlines; at least 15 % more
    // ink is expected.
    const double emboldened = outlineAlphaSum(TextFont("file:" + regular.string(), true, 40), "Hamburg");
    EXPECT_GT(emboldened, plain * 1.15);

    const TextFont boldFace("file:" + bold.string(), false, 40);
    EXPECT_EQ(boldFace.fileFor("H"), bold.string());
    const double boldPlain = outlineAlphaSum(boldFace, "Hamburg");
    // Asking for bold on a face that is bold already must change nothing beyond 1 % of the ink, or
    // the text would be thickened twice.
    const double boldAgain = outlineAlphaSum(TextFont("file:" + bold.string(), true, 40), "Hamburg");
    EXPECT_NEAR(boldAgain, boldPlain, boldPlain * 0.01);
}

TEST(LiveTextFont, AFontFileThatAppearsAfterAFailedTryLoads)
{
    const fs::path late = fontTestDir() / "late.ttf";
    // Clears what an earlier run in the same process may have left: copy_file below throws when
    // its target exists, and the first two lookups need the file to be absent.
    fs::remove(late);
    const std::string spec = "file:" + late.string();
    // Asked twice so that a remembered failure, if there is one, is in place before the file
    // appears.
    EXPECT_FALSE(fontInfoFor(spec).fromSpec);
    EXPECT_FALSE(fontInfoFor(spec).fromSpec);
    fs::copy_file(renamedFontCopy(kDejaVuRegular, "Qdxzvu", "late_source.ttf"), late);
    const LiveFontInfo info = fontInfoFor(spec);
    EXPECT_TRUE(info.fromSpec);
    EXPECT_EQ(info.family, "Qdxzvu Sans");
    EXPECT_EQ(TextFont(spec, false, 30).fileFor("x"), late.string());
}

// Widths are advances, not ink boxes, so each trailing blank adds the same amount. At 48 pixels
// the expected ascent is 48 × 1901 / 2048 = 44.55 and the descent 11.32, given as a positive
// number. The invalid byte's literal is split because "c" and "d" are hex digits and would
// otherwise join the escape.
TEST(LiveTextFont, MeasureCountsTrailingBlanksAndMetricsFollowTheFace)
{
    const TextFont font("", false, 48);
    const double a = font.measure("a");
    const double a1 = font.measure("a ");
    const double a2 = font.measure("a  ");
    EXPECT_GT(a, 20.0);
    EXPECT_LT(a, a1);
    EXPECT_LT(a1, a2);
    EXPECT_NEAR(a2 - a1, a1 - a, 0.01);
    EXPECT_EQ(font.measure(""), 0.0);
    // DejaVu Sans: ascender 1901, descender -483 on 2048 units per em.
    EXPECT_NEAR(font.ascent(), 48.0 * 1901 / 2048, 0.01);
    EXPECT_NEAR(font.descent(), 48.0 * 483 / 2048, 0.01);
    // Invalid UTF-8 is repaired, not dropped: the line still has ink.
    EXPECT_GT(outlineAlphaSum(font, std::string("ab\xff" "cd")), outlineAlphaSum(font, "abcd"));
}

TEST(LiveTextFont, BitmapReadOutUnpremultipliesAndPacksRows)
{
    // A row needs 12 bytes but the stride is 64, so the read-out must skip 52 bytes of padding per
    // row to pack the pixels.
    const int w = 3, h = 2, stride = 64;
    std::vector<uint32_t> data(stride / 4 * h, 0);
    data[0] = 0x80400000u;              // half-covered red 0x80 premultiplied
    data[1] = 0x00000000u;
    data[2] = 0xFF00FF00u;
    data[stride / 4 + 2] = 0x40102030u;
    // The surface borrows the vector's memory, so data must outlive it and must not be resized
    // meanwhile.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(data.data()),
                                                                   CAIRO_FORMAT_ARGB32, w, h, stride);
    std::vector<uint8_t> px;
    int32_t ow = 0, oh = 0;
    ASSERT_TRUE(readBitmapRgba(surface, px, ow, oh));
    cairo_surface_destroy(surface);
    ASSERT_EQ(px.size(), size_t(w * h * 4));
    EXPECT_EQ(ow, w);
    EXPECT_EQ(oh, h);
    // Red is 64 × 255 / 128 = 127.5, rounded to 128. The pixel with alpha 0 gives zeros, without a
    // division by its alpha, and the opaque green stays as it is.
    const std::vector<uint8_t> first{128, 0, 0, 128, 0, 0, 0, 0, 0, 255, 0, 255};
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 12), first);
    // The sixth pixel, at byte 20, has alpha 64: 16, 32 and 48 become 63.75, 127.5 and 191.25,
    // rounded to 64, 128 and 191.
    const std::vector<uint8_t> last{64, 128, 191, 64};
    EXPECT_EQ(std::vector<uint8_t>(px.begin() + 20, px.end()), last);

    // For a negative width cairo returns a surface in an error state, not null. The read-out must
    // refuse it and leave the sizes alone, and it is still destroyed as usual.
    cairo_surface_t* broken = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 5);
    int32_t keep = 7;
    EXPECT_FALSE(readBitmapRgba(broken, px, keep, keep));
    EXPECT_EQ(keep, 7);
    cairo_surface_destroy(broken);
}

TEST(LiveTextFont, ThreadsLayOutWhileOthersAddFontFiles)
{
    std::vector<fs::path> files;
    // The index must stay a single digit, as "Qt0zvu" has just the six letters that
    // renamedFontCopy needs.
    for (int i = 0; i < 4; ++i)
        files.push_back(renamedFontCopy(kDejaVuRegular, "Qt" + std::to_string(i) + "zvu", "thread_" + std::to_string(i) + ".ttf"));
    std::vector<std::string> chosen(files.size());
    std::vector<double> widths(files.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < files.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. Each worker writes
        // its own slot of vectors sized beforehand, so no lock is needed.
        workers.emplace_back([&, i] {
            // Each thread lays out with the default face first, so its map predates the files.
            widths[i] = TextFont("", false, 30).measure("warm up");
            for (int round = 0; round < 3; ++round)
                chosen[i] = TextFont("file:" + files[i].string(), false, 30).fileFor("abc");
        });
    }
    // The results are read after every worker has ended; the joins make their writes visible here.
    for (std::thread& t : workers)
        t.join();
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(chosen[i], files[i].string());
        EXPECT_GT(widths[i], 50.0);
    }
}

// Pango font maps, their fonts and shapers are not safe to share: the compose thread and
// the caller's thread must each lay out in a map of their own.
TEST(LiveTextFont, EachThreadLaysOutInItsOwnFontMap)
{
    PangoFontMap* mine = FontMapLease().map();
    ASSERT_NE(mine, nullptr);
    // The first lease ended with its statement, so getting the same map again shows that a thread
    // keeps its map between leases.
    EXPECT_EQ(FontMapLease().map(), mine);
    // Joined at once, so the main thread's map exists throughout and the two pointers can be
    // compared.
    std::thread([mine] {
        PangoFontMap* other = FontMapLease().map();
        EXPECT_NE(other, nullptr);
        EXPECT_NE(other, mine);
        EXPECT_EQ(FontMapLease().map(), other);
    }).join();
    EXPECT_EQ(FontMapLease().map(), mine);
}
