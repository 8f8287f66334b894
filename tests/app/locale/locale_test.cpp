// The application under a desktop locale that writes numbers with a decimal comma: a
// locale generated here with localedef, the application module started in a child
// process under it, and the same run under "C" to compare with.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../native/render/render_test_support.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Checks that number formatting and export do not depend on the desktop locale. The fixture builds
// a comma-decimal locale and the input media in a temporary folder, then runs the probe program as
// a child process, since a locale is taken up at process start. The child prints a JSON report on
// standard output and writes an mp4 named after the run. The test runs it once per locale, checks
// the reports, and compares the two exports by their decoded frames.
struct ProbeRun {
    Json report;
    std::string stderrText;
};

class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("localedef")).isEmpty())
            GTEST_SKIP() << "localedef is not installed";
        // A private locale folder: nothing is installed on the machine.
        const fs::path locales = tmp / "locales";
        fs::create_directories(locales);
        // With -c, localedef writes the locale despite warnings but may still exit non-zero, so a
        // written LC_NUMERIC also counts as success.
        ASSERT_TRUE(rendertest::run({"localedef", "-c", "-i", "de_DE", "-f", "UTF-8", (locales / "de_DE.UTF-8").string()})
                    || fs::exists(locales / "de_DE.UTF-8" / "LC_NUMERIC"))
            << "localedef could not build de_DE.UTF-8";
        ASSERT_TRUE(rendertest::solidClip(tmp / "clip.mp4", 320, 180, "red", 2.0, 30));
        ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2", "-ar", "48000",
                                        (tmp / "tone.wav").string()}));
        ASSERT_TRUE(rendertest::solidPng(tmp / "ticker.png", 40, 20, "white"));
    }

    // Runs the probe to its end under one locale. `name` picks both the home folder and the output
    // file, so two runs in one test share only the input media.
    ProbeRun runProbe(const std::string& locale, const std::string& name)
    {
        const fs::path home = tmp / ("home-" + name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LOCPATH", QString::fromStdString((tmp / "locales").string()));
        // LC_ALL outranks LANG and every other LC_ variable, so settings inherited from the
        // machine cannot change the number format.
        env.insert("LC_ALL", QString::fromStdString(locale));
        env.insert("LANG", QString::fromStdString(locale));
        env.insert("HOME", QString::fromStdString(home.string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
        env.insert("XDG_CACHE_HOME", QString::fromStdString((home / "cache").string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("EGL_PLATFORM", "surfaceless");
        env.insert("TARNWICK_BACKEND_URL", "http://127.0.0.1:9");
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QString::fromStdString((testsupport::buildDir() / "tests-bin" / "locale_probe").string()),
                    {QString::fromStdString((tmp / (name + ".mp4")).string()),
                     QString::fromStdString((tmp / "clip.mp4").string()),
                     QString::fromStdString((tmp / "tone.wav").string()),
                     QString::fromStdString((tmp / "ticker.png").string())});
        ProbeRun run;
        if (!probe.waitForFinished(150000)) {
            // A killed child no longer counts as a normal exit, so a timeout fails the check below
            // with whatever it wrote to stderr.
            probe.kill();
            probe.waitForFinished();
        }
        run.stderrText = probe.readAllStandardError().toStdString();
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << run.stderrText;
        EXPECT_EQ(probe.exitCode(), 0) << run.stderrText;
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
            if (line.startsWith("{\"")) {
                // The last line starting with {" wins. Parsing is told not to throw: bad JSON
                // gives a discarded value and no such line leaves null, and neither is an object.
                run.report = Json::parse(line.toStdString(), nullptr, false);
            }
        return run;
    }

    // The decoded pictures and sound, frame by frame (container details may differ).
    std::string decodedDigest(const std::string& name)
    {
        const fs::path out = tmp / (name + ".framemd5");
        EXPECT_TRUE(rendertest::ffmpeg({"-i", (tmp / (name + ".mp4")).string(), "-f", "framemd5", out.string()}));
        std::ifstream in(out);
        std::string text, line;
        // Lines starting with # are framemd5's header. The rows kept hold each frame's stream,
        // timestamps, size and hash, so a shift in timing shows up too.
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#')
                text += line + "\n";
        return text;
    }

    testsupport::TempDir tmp;
};

TEST_F(CommaLocale, NumbersKeepTheirPointAndAnExportMatchesTheOneUnderC)
{
    const ProbeRun comma = runProbe("de_DE.UTF-8", "comma");
    const ProbeRun plain = runProbe("C", "plain");
    // The checks below look up keys, which needs an object, so a run without a usable report stops
    // here and shows its stderr.
    ASSERT_TRUE(comma.report.is_object()) << comma.stderrText;
    ASSERT_TRUE(plain.report.is_object()) << plain.stderrText;

    // The toolkit took the desktop's comma; the running application never sees it.
    EXPECT_EQ(comma.report["toolkitStarted"]["printed"], "0,50") << "the generated locale is not in effect";
    for (const char* stage : {"moduleStarted", "otherThread"}) {
        SCOPED_TRACE(stage);
        const Json& forms = comma.report[stage];
        EXPECT_EQ(forms["printed"], "0.50");
        EXPECT_EQ(forms["read"], 0.25);
        // A decimal comma would break this text: "fps":29,970 reads as 29 followed by a stray
        // value, hence the separate check that it parses.
        EXPECT_EQ(forms["handJson"], "{\"fps\":29.970,\"volume\":0.5}");
        EXPECT_EQ(forms["handJsonParses"], true);
    }

    EXPECT_EQ(comma.report["export"], "ok");
    EXPECT_EQ(plain.report["export"], "ok");
    const rendertest::Probe p = rendertest::probe(tmp / "comma.mp4");
    EXPECT_EQ(p.frames, 37) << "1.48 s at 25 fps";
    const std::string commaFrames = decodedDigest("comma");
    // Two failed decodes would both give an empty text and compare equal, so emptiness is ruled
    // out first.
    EXPECT_FALSE(commaFrames.empty());
    EXPECT_EQ(commaFrames, decodedDigest("plain")) << "the same export under C gives other pictures or sound";
}

} // namespace
