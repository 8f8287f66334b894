/*
 * Draws the demo's media with two ffmpeg runs and remembers what it made. make() turns the two
 * lists into a signature text and stops early when the stamp file holds the same text and the
 * files are there. Otherwise it creates the folders and title files, runs one filter graph for the
 * clips and one for the pictures, and writes the stamp last, so a new list counts as made only
 * after ffmpeg succeeded. Both graphs take their positions from bandGeometry(), which keeps a
 * picture's graphics where its clip has them. File names are relative to the data folder, which is
 * ffmpeg's working directory.
 */
#include "demo_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace demobackend {

namespace {

// The three sources of a clip share this length at 25 frames a second, so a clip has 100 frames.
constexpr int kClipSeconds = 4;
constexpr int kFfmpegLimitMs = 300000;
const char* const kStampFile = "media/made.txt";

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Everything that decides what the files look like: a different list remakes them.
std::string mediaSignature(const std::vector<DemoClip>& clips, const std::vector<DemoPicture>& pictures)
{
    // The first line covers what the lists can't show: after a change to the filter chains or
    // fractions, a new text here gets old files remade. A clip adds a line such as "a.mp4 1280x720
    // 0xFF0000".
    std::string s = "v2\n";
    for (const DemoClip& c : clips)
        s += c.file + ' ' + std::to_string(c.width) + 'x' + std::to_string(c.height) + ' ' + c.colour + '\n';
    for (const DemoPicture& p : pictures)
        s += p.file + ' ' + std::to_string(p.width) + 'x' + std::to_string(p.height) + ' ' + p.colour + ' '
            + std::to_string(p.clip) + ' ' + p.title + '\n';
    return s;
}

// The stamp alone is not enough, as files may have been deleted since. QFileInfo gives size 0 for
// a missing file, so one test covers both missing and empty ones.
bool alreadyMade(const QDir& root, const std::string& signature, const std::vector<DemoClip>& clips,
                 const std::vector<DemoPicture>& pictures)
{
    QFile stamp(root.filePath(kStampFile));
    if (!stamp.open(QIODevice::ReadOnly) || stamp.readAll().toStdString() != signature)
        return false;
    const bool clipsThere = std::all_of(clips.begin(), clips.end(), [&](const DemoClip& c) { return QFileInfo(root.filePath(q(c.file))).size() > 0; });
    return clipsThere && std::all_of(pictures.begin(), pictures.end(), [&](const DemoPicture& p) { return QFileInfo(root.filePath(q(p.file))).size() > 0; });
}

// Blocks until ffmpeg ends or kFfmpegLimitMs has passed. A failure puts a message in error;
// success leaves error as it was.
bool runFfmpeg(const QString& program, const QDir& root, const QStringList& args, std::string* error)
{
    QProcess process;
    process.setWorkingDirectory(root.absolutePath());
    // ffmpeg reports on standard error; merging the channels lets readAll() below pick up its
    // messages.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted() || !process.waitForFinished(kFfmpegLimitMs)) {
        // Also reached when the time runs out. The second wait lets the killed process end before
        // the QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        *error = "ffmpeg did not run to its end";
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = "ffmpeg failed: " + process.readAll().right(600).toStdString();
        return false;
    }
    return true;
}

// Rounds down to an even number, at least 2, because yuv420p stores colour per 2 x 2 pixels. 720 *
// 0.77 = 554.4 becomes 554, and 720 * 0.13 = 93.6 becomes 92.
int even(double v)
{
    return std::max(2, static_cast<int>(v) / 2 * 2);
}

// Where the graphics sit in a picture of w x h: the accent line above the band, the
// band under the headline box, the tag box in the top-left corner.
struct BandGeometry {
    int accentY, accentH, bandX, bandY, bandW, bandH, tagX, tagY, tagW, tagH;
};

// Fractions of the size, so a small thumbnail and a large clip look alike. At 1280 x 720 the
// accent line is 8 high at y 554, and the band is 1176 x 92 at 50, 568.
BandGeometry bandGeometry(int w, int h)
{
    return {even(h * 0.77), even(h * 0.012), even(w * 0.04), even(h * 0.79), even(w * 0.92), even(h * 0.13),
            even(w * 0.04), even(h * 0.05), even(w * 0.2), even(h * 0.06)};
}

QString box(int x, int y, int w, int h, const QString& colour)
{
    return QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%4:color=%5:t=fill").arg(x).arg(y).arg(w).arg(h).arg(colour);
}

// One filter chain per clip: the accent line slides in over the first half second,
// the band appears at 0.3 s, the tag box stays.
QStringList clipArguments(const std::vector<DemoClip>& clips)
{
    QStringList graph;
    QStringList outputs;
    for (size_t i = 0; i < clips.size(); ++i) {
        const DemoClip& c = clips[i];
        // The chains share one graph, so the index keeps their labels apart: clip 0 goes from bg0,
        // acc0 and band0 through a0 and b0 to v0.
        const QString n = QString::number(i);
        const BandGeometry g = bandGeometry(c.width, c.height);
        const QString src = QStringLiteral(":r=25:d=%1").arg(kClipSeconds);
        // The accent's x starts at -w and grows by 2w a second: -w/2 at 0.25 s, 0 from 0.5 s on.
        // The quotes keep the commas inside min() and gte() from ending the filter.
        graph << QStringLiteral("color=c=black:s=%1x%2%3[bg%4]").arg(c.width).arg(c.height).arg(src, n)
              << QStringLiteral("color=c=white:s=%1x%2%3[acc%4]").arg(c.width).arg(g.accentH).arg(src, n)
              << QStringLiteral("color=c=%1:s=%2x%3%4[band%5]").arg(q(c.colour)).arg(g.bandW).arg(g.bandH).arg(src, n)
              << QStringLiteral("[bg%1][acc%1]overlay=x='-w+min(w,w*t*2)':y=%2:eval=frame[a%1]").arg(n).arg(g.accentY)
              << QStringLiteral("[a%1][band%1]overlay=x=%2:y=%3:enable='gte(t,0.3)'[b%1]").arg(n).arg(g.bandX).arg(g.bandY)
              << QStringLiteral("[b%1]%2[v%1]").arg(n, box(g.tagX, g.tagY, g.tagW, g.tagH, q(c.colour)));
        // ffmpeg applies output options to the next file name, so the file must come last in its
        // group.
        outputs << QStringLiteral("-map") << QStringLiteral("[v%1]").arg(n) << QStringLiteral("-c:v") << QStringLiteral("libx264")
                << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
                << QStringLiteral("-movflags") << QStringLiteral("+faststart") << q(c.file);
    }
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                       QStringLiteral("-filter_complex"), graph.join(QLatin1Char(';'))}
        + outputs;
}

// A ninth of the shorter side, smaller where the title would not fit the width
// (a bold glyph is about 0.65 of the size wide).
int titleSize(const DemoPicture& p)
{
    // Counts QString units, not UTF-8 bytes, and at least one, so the division holds for an empty
    // title. At 1280 x 720, 10 characters give min(80, 177) = 80 and 30 give min(80, 59) = 59.
    const int characters = std::max(1, int(q(p.title).size()));
    return std::max(10, std::min(std::min(p.width, p.height) / 9, int(p.width * 0.9 / (0.65 * characters))));
}

// Each picture: a gradient in its colour, its clip's graphics as they stand once
// shown, and its title (read from a file, so no text needs escaping).
QStringList pictureArguments(const std::vector<DemoClip>& clips, const std::vector<DemoPicture>& pictures, bool titles)
{
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    // Without this font file the option is left out and ffmpeg chooses the font.
    const QString fontOption = QFileInfo::exists(font) ? QStringLiteral("fontfile=%1:").arg(font) : QString();
    QStringList graph;
    QStringList outputs;
    for (size_t j = 0; j < pictures.size(); ++j) {
        const DemoPicture& p = pictures[j];
        const QString n = QString::number(j);
        QString chain = QStringLiteral("gradients=s=%1x%2:c0=%3:c1=0x101820:d=1:r=1").arg(p.width).arg(p.height).arg(q(p.colour));
        // A clip index must be below clips.size(), as it is used directly.
        if (p.clip >= 0) {
            const QString colour = q(clips[size_t(p.clip)].colour);
            const BandGeometry g = bandGeometry(p.width, p.height);
            chain += QLatin1Char(',') + box(0, g.accentY, p.width, g.accentH, QStringLiteral("white")) + QLatin1Char(',')
                + box(g.bandX, g.bandY, g.bandW, g.bandH, colour) + QLatin1Char(',') + box(g.tagX, g.tagY, g.tagW, g.tagH, colour);
        }
        // expansion=none keeps percent signs in a title literal. The text file is found by the
        // picture's index, so makeFolders() must number the titles the same way.
        if (titles)
            chain += QStringLiteral(",drawtext=%1textfile='media/titles/%2.txt':expansion=none:fontcolor=white:borderw=2:fontsize=%3:x=(w-tw)/2:y=h*0.3")
                         .arg(fontOption, n)
                         .arg(titleSize(p));
        graph << chain + QStringLiteral("[o%1]").arg(n);
        // -update 1 lets ffmpeg write the single frame to a plain file name without a number
        // pattern.
        outputs << QStringLiteral("-map") << QStringLiteral("[o%1]").arg(n) << QStringLiteral("-frames:v") << QStringLiteral("1")
                << QStringLiteral("-update") << QStringLiteral("1") << q(p.file);
    }
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                       QStringLiteral("-filter_complex"), graph.join(QLatin1Char(';'))}
        + outputs;
}

bool writeFile(const QString& path, const std::string& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.data(), qint64(text.size())) == qint64(text.size());
}

// ffmpeg does not create output folders, so they must exist before it starts. After the first
// failure the && skips the remaining work.
bool makeFolders(const QDir& root, const std::vector<DemoClip>& clips, const std::vector<DemoPicture>& pictures)
{
    bool ok = root.mkpath(QStringLiteral("media/titles"));
    for (const DemoClip& c : clips)
        ok = ok && root.mkpath(QFileInfo(q(c.file)).path());
    for (size_t j = 0; j < pictures.size(); ++j)
        ok = ok && root.mkpath(QFileInfo(q(pictures[j].file)).path())
            && writeFile(root.filePath(QStringLiteral("media/titles/%1.txt").arg(j)), pictures[j].title);
    return ok;
}

} // namespace

// error may still hold the titled run's message after the untitled run succeeded, so callers must
// go by the result.
bool DemoMedia::make(const std::string& dataFolder, const std::vector<DemoClip>& clips,
                     const std::vector<DemoPicture>& pictures, std::string* error)
{
    const QDir root(q(dataFolder));
    const std::string signature = mediaSignature(clips, pictures);
    if (alreadyMade(root, signature, clips, pictures))
        return true;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        *error = "the ffmpeg program was not found on PATH";
        return false;
    }
    if (!makeFolders(root, clips, pictures)) {
        *error = "cannot write in " + dataFolder;
        return false;
    }
    // Without clips the graph would be empty, so this run is left out.
    if (!clips.empty() && !runFfmpeg(ffmpeg, root, clipArguments(clips), error))
        return false;
    // Titles need ffmpeg's text filter and a font; without them the pictures go untitled.
    if (!runFfmpeg(ffmpeg, root, pictureArguments(clips, pictures, true), error)
        && !runFfmpeg(ffmpeg, root, pictureArguments(clips, pictures, false), error))
        return false;
    return writeFile(root.filePath(kStampFile), signature);
}

} // namespace demobackend
