#pragma once
// A three-step news project written into a folder, with its media made by ffmpeg:
//   step 0: a 3 s clip with a 440 Hz tone under a text picture (logo and ticker on);
//   step 1: a 4 s photo with looping 880 Hz music (1.5 s file) and an L-band;
//   step 2: a 2 s clip without sound;
// and a 1 s cover picture. The project shows at 721 × 405 (renders at 720 × 404).
// A brief project has the same steps and media, each step 1 s long, for tests about how
// the export runs rather than what it makes of the lengths.

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/fake_backend.h"

namespace exportfixture {

using Json = nlohmann::ordered_json;

// A 200 answer with a JSON body, for the fake backend.
inline testsupport::FakeResponse jsonReply(const char* body)
{
    testsupport::FakeResponse r;
    r.body = body;
    return r;
}

inline bool runFfmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error")} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes the file named by the last argument from generated inputs. A case may make its
// project more than once (a fresh one for each of its runs): the same command made
// earlier in this process is not run again, its file is copied.
inline bool ffmpeg(const QStringList& args)
{
    static QTemporaryDir made;
    static QHash<QString, QString> files;
    const QString out = args.last();
    const QString suffix = out.mid(out.lastIndexOf(QLatin1Char('.')));
    const QString key = QStringList(args.mid(0, args.size() - 1)).join(QLatin1Char('\n')) + QLatin1Char('\n') + suffix;
    QString file = files.value(key);
    if (file.isEmpty()) {
        file = made.filePath(QString::number(files.size()) + suffix);
        if (!made.isValid() || !runFfmpeg(args.mid(0, args.size() - 1) + QStringList{file}))
            return false;
        files.insert(key, file);
    }
    QFile::remove(out);
    return QFile::copy(file, out);
}

struct NewsProject {
    QString folder;    // holds project.json and texts/
    QString clip;      // step 0
    QString music;     // step 1
    QString silent;    // step 2
    Json json;

    bool write() const
    {
        QFile f(folder + QStringLiteral("/project.json"));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(QByteArray::fromStdString(json.dump())) > 0;
    }
};

inline bool picture(const QString& path, int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path);
}

// `clipName` lets a test give the first clip an awkward name.
inline bool makeNewsProject(const QString& dir, NewsProject* out, const QString& clipName = QStringLiteral("clip.mp4"),
                            bool brief = false)
{
    const QString clipSec = brief ? QStringLiteral("1") : QStringLiteral("3");
    const QString silentSec = brief ? QStringLiteral("1") : QStringLiteral("2");
    const int clipMs = brief ? 1000 : 3000, photoMs = brief ? 1000 : 4000, silentMs = brief ? 1000 : 2000;
    NewsProject p;
    p.folder = dir + QStringLiteral("/project");
    QDir().mkpath(p.folder + QStringLiteral("/texts"));
    const QString media = dir + QStringLiteral("/media");
    QDir().mkpath(media);
    p.clip = media + QLatin1Char('/') + clipName;
    p.music = media + QStringLiteral("/music.m4a");
    p.silent = media + QStringLiteral("/silent.mp4");
    const QString photo = media + QStringLiteral("/photo.png");
    const QString cover = media + QStringLiteral("/cover.png");
    const QString lband = media + QStringLiteral("/lband.png");
    const bool made =
        ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=320x180:rate=25:duration=") + clipSec,
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=") + clipSec,
                QStringLiteral("-shortest"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), p.clip})
        && ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=880:duration=1.5"),
                   QStringLiteral("-c:a"), QStringLiteral("aac"), p.music})
        && ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=25:duration=") + silentSec,
                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), p.silent})
        && picture(photo, 400, 300, QColor(30, 120, 160)) && picture(cover, 640, 360, QColor(200, 60, 40))
        && picture(lband, 256, 720, QColor(250, 200, 0))
        && picture(p.folder + QStringLiteral("/texts/step0_text_0_0.png"), 300, 60, QColor(255, 255, 255, 220))
        && picture(p.folder + QStringLiteral("/texts/scroll_text.png"), 900, 40, QColor(255, 255, 255, 255));
    if (!made)
        return false;

    const Json templ = {{"id", 7},
                        {"name", "Breaking"},
                        {"json",
                         {{"width", 1280},
                          {"height", 720},
                          {"input",
                           {{{"type", "textinput"}, {"postions", {{"w", 600}, {"h", 80}, {"x", 340}, {"y", 560}}}},
                            {{"type", "video"}, {"postions", {{"w", 1280}, {"h", 720}, {"x", 0}, {"y", 0}}}}}}}}};
    const auto item = [](const char* id, const QString& path, int ms, bool image) {
        return Json{{"id", id}, {"filePath", path.toStdString()}, {"name", path.section(QLatin1Char('/'), -1).toStdString()},
                    {"durationMs", ms}, {"isImage", image}};
    };
    p.json = {{"id", "news1"},
              {"name", "Storm news"},
              {"overrideWidth", 721},
              {"overrideHeight", 405},
              {"scrollText", "Storm reaches the coast tonight"},
              {"lbandItems", {{{"id", "lb1"}, {"filePath", lband.toStdString()}, {"type", "image"}, {"repeatTimeSec", 4},
                               {"stayTimeSec", 3}, {"enabled", true}}}},
              {"exportThumbnail", item("cover", cover, 0, true)},
              {"exportThumbnailMs", 1000},
              {"steps",
               {{{"templateSource", templ},
                 {"lbandVisible", false},
                 {"inputStates",
                  {{"0", {{"textItems", {{{"text", "Storm reaches the coast"}}}}}},
                   {"1", {{"videoFiles", {item("a", p.clip, clipMs, false)}}}}}}},
                {{"templateSource", templ},
                 {"bgMusicPath", p.music.toStdString()},
                 {"bgMusicVolume", 1.0},
                 {"inputStates", {{"1", {{"videoFiles", {item("b", photo, photoMs, true)}}}}}}},
                {{"templateSource", templ},
                 {"lbandVisible", false},
                 {"inputStates", {{"1", {{"videoFiles", {item("c", p.silent, silentMs, false)}}}}}}}}}};
    *out = p;
    return p.write();
}

} // namespace exportfixture
