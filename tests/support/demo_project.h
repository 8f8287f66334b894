/*
 * Runs ffmpeg to generate six small media files, then builds a complete in-memory project that
 * points at them. The data flows one way: makeDemoMedia fills a DemoMedia with paths, demoProject
 * writes the graphics path into one template source per step, turns each source into a StepData
 * and hangs clips, sound, stickers and the advertisement on it. Building the project never runs
 * ffmpeg and only reads file names and sizes, so the media should be made first. Clip durations
 * are not measured: the numbers in demoProject repeat those given to ffmpeg.
 */
#pragma once
// A news project in the store's own form with real media made by ffmpeg from its test
// sources: three steps (text, clip and sticker boxes), music, voice-over, a sticker, a
// ticker, a timestamp and an L-band advertisement. Used by the editor tests and by the
// demo_project tool.

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "app/models/project_model.h"

namespace testsupport {

// Holds paths only, not the files' contents. After makeDemoMedia an empty string marks a file
// whose ffmpeg run failed.
struct DemoMedia {
    QString clip;     // 3 s, picture and sound
    QString clip2;    // 5 s, picture and sound
    QString music;    // 6 s
    QString voice;    // 4 s
    QString sticker;  // 128 x 128 PNG
    QString graphics; // 1280 x 720 PNG with transparency
};

// Blocks until ffmpeg ends, at most 60 s for each run; a program that cannot be started also gives
// false. With -y an existing file is overwritten instead of asked about.
inline bool runFfmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error")} + args);
    // The wait comes first because the exit status and code mean something only once the process
    // has ended, and the code only after a normal exit.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A failed run does not stop the later ones, so `out` may be partly filled when the answer is
// false.
inline bool makeDemoMedia(const QString& dir, DemoMedia* out)
{
    QDir().mkpath(dir);
    // `pattern` is the name of an ffmpeg test source and gets its options appended, e.g.
    // "testsrc2=size=320x180:rate=25:duration=3".
    const auto clip = [&](const QString& name, int seconds, const QString& pattern) {
        const QString path = dir + QLatin1Char('/') + name;
        const QString d = QString::number(seconds);
        return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          pattern + QStringLiteral("=size=320x180:rate=25:duration=") + d, QStringLiteral("-f"),
                          QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=") + d,
                          QStringLiteral("-shortest"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                          QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), path})
                   ? path
                   : QString();
    };
    // No codec is named, so ffmpeg chooses one from the extension: .m4a for the music, .wav for
    // the voice.
    const auto tone = [&](const QString& name, int seconds, int hz) {
        const QString path = dir + QLatin1Char('/') + name;
        return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=%1:duration=%2").arg(hz).arg(seconds), path})
                   ? path
                   : QString();
    };
    // The colour sources passed in have no duration; the limit of one frame is what ends the run.
    const auto picture = [&](const QString& name, const QString& source) {
        const QString path = dir + QLatin1Char('/') + name;
        return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source, QStringLiteral("-frames:v"),
                          QStringLiteral("1"), path})
                   ? path
                   : QString();
    };
    out->clip = clip(QStringLiteral("clip.mp4"), 3, QStringLiteral("testsrc2"));
    out->clip2 = clip(QStringLiteral("clip2.mp4"), 5, QStringLiteral("smptebars"));
    out->music = tone(QStringLiteral("music.m4a"), 6, 330);
    out->voice = tone(QStringLiteral("voice.wav"), 4, 660);
    out->sticker = picture(QStringLiteral("sticker.png"), QStringLiteral("color=c=red:s=128x128,format=rgba"));
    // The drawn box starts at y 560, where the template's clip box ends, and runs to 680, so the
    // headline box (580 to 660) lies inside it.
    out->graphics = picture(QStringLiteral("graphics.png"),
                            QStringLiteral("color=c=0x1565C0@0.0:s=1280x720,format=rgba,drawbox=y=560:w=1280:h=120:color=0x1565C0@0.9:t=fill"));
    return !out->clip.isEmpty() && !out->clip2.isEmpty() && !out->music.isEmpty() && !out->voice.isEmpty()
           && !out->sticker.isEmpty() && !out->graphics.isEmpty();
}

// A template source map with a headline, a clip box and a sticker box over a still graphics.
inline nlohmann::ordered_json demoTemplateSource(int number, const QString& graphics)
{
    using Json = nlohmann::ordered_json;
    const auto box = [](double x, double y, double w, double h) { return Json{{"x", x}, {"y", y}, {"w", w}, {"h", h}}; };
    // The order matters: demoProject fills these by index, 0 with the clip, 1 with the headline
    // and 2 with the sticker.
    Json inputs = Json::array({
        Json{{"type", "video"}, {"diplayname", "Main clip"}, {"postions", box(0, 0, 1280, 560)}},
        Json{{"type", "textinput"}, {"diplayname", "Headline"}, {"texttype", "single"}, {"postions", box(60, 580, 1160, 80)},
             {"texttime", Json{{"intime", 500}, {"staytime", 3000}}}},
        Json{{"type", "sticker"}, {"diplayname", "Badge"}, {"postions", box(1080, 40, 160, 160)}},
    });
    Json body = {{"name", "Demo headline " + std::to_string(number)},
                 {"width", 1280},
                 {"height", 720},
                 {"isvideo", "false"},
                 {"path", graphics.toStdString()},
                 {"img", graphics.toStdString()},
                 {"input", std::move(inputs)},
                 {"wipeinfo", Json{{"videotime", 5}}}};
    // Step 1 gets id 9001 here, and demoProject passes the same number to StepData as a string;
    // change both together.
    return Json{{"id", 9000 + number}, {"name", "Demo headline " + std::to_string(number)}, {"size", "720"},
                {"base_url", ""}, {"json", std::move(body)}};
}

inline VideoFileItem demoItem(const QString& path, std::int64_t durationMs, bool image)
{
    VideoFileItem item(path, QFileInfo(path).fileName(), durationMs, QFileInfo(path).size(), image);
    // The id comes from the file name alone, so a file used in several steps has the same id in
    // each: clip.mp4 gives "item_clip" in steps 1 and 3.
    item.id = QStringLiteral("item_") + QFileInfo(path).baseName();
    return item;
}

inline ProjectModel demoProject(const QString& id, const QString& name, const DemoMedia& media)
{
    std::vector<StepData> steps;
    for (int n = 1; n <= 3; ++n) {
        const auto source = demoTemplateSource(n, media.graphics);
        StepData step(source, TemplateModel::fromJson(source), QString::number(9000 + n));
        // A reference into `step`, so the inputs have to be filled before the step is moved into
        // the list below.
        auto& inputs = step.inputs();
        // Step 2 takes the 5 s clip, the others the 3 s one; path and duration must be switched
        // together.
        inputs[0].videoFiles.push_back(demoItem(n == 2 ? media.clip2 : media.clip, n == 2 ? 5000 : 3000, false));
        TextDataItem headline;
        headline.text = QStringLiteral("Headline of step %1").arg(n);
        inputs[1].textItems.push_back(headline);
        inputs[2].videoFiles.push_back(demoItem(media.sticker, 0, true));
        steps.push_back(std::move(step));
    }
    steps[0].bgMusicPath = media.music;
    steps[1].voiceOverPath = media.voice;
    StickerItem sticker;
    sticker.id = QStringLiteral("sticker_1");
    sticker.type = QStringLiteral("image");
    sticker.imagePath = media.sticker;
    steps[2].stickers.push_back(sticker);
    // A fixed date rather than the current time, so repeated builds carry the same one.
    const QDateTime created = QDateTime::fromString(QStringLiteral("2026-01-05T09:30:00"), Qt::ISODate);
    ProjectModel project(id, name, created, created, std::move(steps), 45, true);
    project.scrollText = QStringLiteral("Breaking: the demo ticker runs along the bottom");
    project.timestampEnabled = true;
    LBandItem ad;
    ad.id = QStringLiteral("ad_1");
    ad.filePath = media.sticker;
    ad.name = QStringLiteral("Sponsor");
    ad.type = QStringLiteral("banner");
    project.lbandItems.push_back(ad);
    project.reporterScript = QStringLiteral("Anchor reads the headline, then the clip runs.");
    return project;
}

} // namespace testsupport
