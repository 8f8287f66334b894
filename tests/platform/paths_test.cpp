// Data, cache and temp folders follow the XDG rules and stay private.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/edition_table.h"
#include "platform/paths.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Checks where the platform layer puts data, cache and temporary folders, using a throwaway home
// folder. Each test starts with HOME pointing there and the XDG variables unset, changes what it
// needs, and has the old environment put back afterwards. The cases move from the default and
// overridden locations, through the edition key that names the folders, to a missing home and the
// permissions of the private temporary folder.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old values are copied as strings before anything changes, since a later setenv may
        // invalidate what getenv returned. nullopt records a variable that was not set, which
        // differs from one set to an empty text.
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
            const char* old = std::getenv(v);
            saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("HOME", home.path().c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CACHE_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        // Takes back the key one of the tests sets, so that it does not reach the tests that run
        // after it.
        platform::setBuildEditionKeyForTesting(std::nullopt);
        for (auto& [k, v] : saved)
            v ? setenv(k.c_str(), v->c_str(), 1) : unsetenv(k.c_str());
    }
    testsupport::TempDir home;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(PathsTest, FoldersFollowTheXdgRules)
{
    const std::string key = platform::editionKey();
    EXPECT_EQ(key, "BRISQUEL");
    // Defaults below the home folder.
    EXPECT_EQ(platform::filesDir(), home.path() / ".local/share" / key / "files");
    // The cache root ends at the edition key, while the data folder has a further "files" level.
    EXPECT_EQ(platform::cacheRoot(), home.path() / ".cache" / key);
    EXPECT_EQ(platform::crashReportsDir(), home.path() / ".local/share" / key / "files/crash_reports");
    EXPECT_EQ(platform::gpuPreferencePath(), home.path() / ".local/share" / key / "files/gpu_pref.txt");

    // An absolute XDG variable wins; a relative one is ignored.
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    EXPECT_EQ(platform::filesDir(), home.path() / "data" / key / "files");
    setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(platform::filesDir(), home.path() / ".local/share" / key / "files");
    // Another edition gets its own folder.
    EXPECT_EQ(platform::filesDir("DEMOKEY"), home.path() / ".local/share/DEMOKEY/files");
}

// The folders are named after the edition as the table takes the build's key: a key the
// table lacks lives in the "MASTER" folders.
TEST_F(PathsTest, AKeyTheEditionTableLacksNamesTheMasterFolders)
{
    struct Case {
        const char* buildKey;
        const char* folder;
    };
    // "Brisquel" differs from a known key only in case and still ends in MASTER, so keys are
    // matched exactly.
    const Case cases[] = {{"VELTRA_STUDIO", "VELTRA_STUDIO"}, {"NO_SUCH_EDITION", "MASTER"}, {"Brisquel", "MASTER"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buildKey);
        platform::setBuildEditionKeyForTesting(std::string(c.buildKey));
        EXPECT_EQ(platform::filesDir(), home.path() / ".local/share" / c.folder / "files");
        EXPECT_EQ(platform::crashReportsDir(), home.path() / ".local/share" / c.folder / "files/crash_reports");
        EXPECT_EQ(platform::cacheRoot(), home.path() / ".cache" / c.folder);
        std::string error;
        EXPECT_EQ(platform::privateTempDir(platform::editionKey(), &error), home.path() / ".cache" / c.folder / "tmp") << error;
    }
}

TEST_F(PathsTest, NeverResolvesUnderTheRootWithoutAHome)
{
    setenv("HOME", "", 1);
    fs::path files = platform::filesDir();
    // Without HOME the account database decides; the result is never "/<EDITION>/files".
    EXPECT_NE(files, fs::path("/") / platform::editionKey() / "files");
    // An empty path is an accepted answer here; a path that is given must be absolute.
    if (!files.empty()) {
        EXPECT_TRUE(files.is_absolute());
    }
}

TEST_F(PathsTest, PrivateTempIsCreatedWithMode0700AndTightened)
{
    std::string error;
    fs::path tmp = platform::privateTempDir(platform::editionKey(), &error);
    ASSERT_FALSE(tmp.empty()) << error;
    EXPECT_EQ(tmp, home.path() / ".cache" / platform::editionKey() / "tmp");
    struct stat st {};
    ASSERT_EQ(stat(tmp.c_str(), &st), 0);
    // The mask 0777 drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The folder now exists with open permissions, so the second call has to tighten it and not
    // merely create it.
    chmod(tmp.c_str(), 0777);
    tmp = platform::privateTempDir();
    ASSERT_EQ(stat(tmp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PathsTest, PrivateTempRefusesALinkPlantedInItsPlace)
{
    fs::path root = home.path() / ".cache" / platform::editionKey();
    fs::create_directories(root);
    fs::path elsewhere = home.path() / "elsewhere";
    fs::create_directories(elsewhere);
    // The link leads to a real folder, so a check that follows links would accept it. It is
    // planted before the first call, while "tmp" does not exist yet.
    fs::create_directory_symlink(elsewhere, root / "tmp");
    std::string error;
    EXPECT_TRUE(platform::privateTempDir(platform::editionKey(), &error).empty());
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

} // namespace
