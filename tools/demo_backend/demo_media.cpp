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
    std::string s = "v1\n";
    for (const DemoClip& c : clips)
        s += c.file + ' ' + std::to_string(c.width) + 'x' + std::to_string(c.height) + ' ' + c.colour + '\n';
    for (const DemoPicture& p : pictures)
        s += p.file + ' ' + std::to_string(p.width) + 'x' + std::to_string(p.height) + ' ' + p.colour + ' '
            + std::to_string(p.clip) + ' ' + p.title + '\n';
    return s;
}

bool alreadyMade(const QDir& root, const std::string& signature, const std::vector<DemoClip>& clips,
                 const std::vector<DemoPicture>& pictures)
{
    QFile stamp(root.filePath(kStampFile));
    if (!stamp.open(QIODevice::ReadOnly) || stamp.readAll().toStdString() != signature)
        return false;
    const bool clipsThere = std::all_of(clips.begin(), clips.end(), [&](const DemoClip& c) { return QFileInfo(root.filePath(q(c.file))).size() > 0; });
    return clipsThere && std::all_of(pictures.begin(), pictures.end(), [&](const DemoPicture& p) { return QFileInfo(root.filePath(q(p.file))).size() > 0; });
}

bool runFfmpeg(const QString& program, const QDir& root, const QStringList& args, std::string* error)
{
    QProcess process;
    process.setWorkingDirectory(root.absolutePath());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted() || !process.waitForFinished(kFfmpegLimitMs)) {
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

int even(double v)
{
    return std::max(2, static_cast<int>(v) / 2 * 2);
}

// One filter chain per clip: the accent line slides in over the first half second,
// the band appears at 0.3 s, a tag box stays in the top-left corner.
QStringList clipArguments(const std::vector<DemoClip>& clips)
{
    QStringList graph;
    QStringList outputs;
    for (size_t i = 0; i < clips.size(); ++i) {
        const DemoClip& c = clips[i];
        const QString n = QString::number(i);
        const int w = c.width, h = c.height;
        const QString src = QStringLiteral(":r=25:d=%1").arg(kClipSeconds);
        graph << QStringLiteral("color=c=black:s=%1x%2%3[bg%4]").arg(w).arg(h).arg(src, n)
              << QStringLiteral("color=c=white:s=%1x%2%3[acc%4]").arg(w).arg(even(h * 0.012)).arg(src, n)
              << QStringLiteral("color=c=%1:s=%2x%3%4[band%5]").arg(q(c.colour)).arg(even(w * 0.92)).arg(even(h * 0.13)).arg(src, n)
              << QStringLiteral("[bg%1][acc%1]overlay=x='-w+min(w,w*t*2)':y=%2:eval=frame[a%1]").arg(n).arg(even(h * 0.77))
              << QStringLiteral("[a%1][band%1]overlay=x=%2:y=%3:enable='gte(t,0.3)'[b%1]").arg(n).arg(even(w * 0.04)).arg(even(h * 0.79))
              << QStringLiteral("[b%1]drawbox=x=%2:y=%3:w=%4:h=%5:color=%6:t=fill[v%1]")
                     .arg(n).arg(even(w * 0.04)).arg(even(h * 0.05)).arg(even(w * 0.2)).arg(even(h * 0.06)).arg(q(c.colour));
        outputs << QStringLiteral("-map") << QStringLiteral("[v%1]").arg(n) << QStringLiteral("-c:v") << QStringLiteral("libx264")
                << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
                << QStringLiteral("-movflags") << QStringLiteral("+faststart") << q(c.file);
    }
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                       QStringLiteral("-filter_complex"), graph.join(QLatin1Char(';'))}
        + outputs;
}

// Each picture: a gradient in its colour, its clip's frame at 2 s keyed by brightness
// on top, its title (from a text file, so no text needs escaping) in the upper half.
QStringList pictureArguments(const std::vector<DemoClip>& clips, const std::vector<DemoPicture>& pictures, bool titles)
{
    QStringList inputs;
    QStringList graph;
    std::vector<int> uses(clips.size(), 0);
    for (const DemoPicture& p : pictures)
        if (p.clip >= 0)
            ++uses[size_t(p.clip)];
    std::vector<int> inputOf(clips.size(), -1);
    int nextInput = 0;
    for (size_t k = 0; k < clips.size(); ++k) {
        if (uses[k] == 0)
            continue;
        inputOf[k] = nextInput++;
        inputs << QStringLiteral("-ss") << QStringLiteral("2") << QStringLiteral("-t") << QStringLiteral("0.2")
               << QStringLiteral("-i") << q(clips[k].file);
        QString split = QStringLiteral("[%1:v]colorkey=black:0.12:0.1,split=%2").arg(inputOf[k]).arg(uses[k]);
        for (int u = 0; u < uses[k]; ++u)
            split += QStringLiteral("[g%1_%2]").arg(k).arg(u);
        graph << split;
    }
    std::vector<int> taken(clips.size(), 0);
    QStringList outputs;
    for (size_t j = 0; j < pictures.size(); ++j) {
        const DemoPicture& p = pictures[j];
        const QString n = QString::number(j);
        QString chain = QStringLiteral("gradients=s=%1x%2:c0=%3:c1=0x101820:d=1:r=1").arg(p.width).arg(p.height).arg(q(p.colour));
        if (p.clip >= 0) {
            const int u = taken[size_t(p.clip)]++;
            graph << QStringLiteral("[g%1_%2]scale=%3:%4[s%5]").arg(p.clip).arg(u).arg(p.width).arg(p.height).arg(n);
            chain = QStringLiteral("%1[bg%2];[bg%2][s%2]overlay=shortest=1").arg(chain, n);
        }
        if (titles)
            chain += QStringLiteral(",drawtext=textfile='media/titles/%1.txt':expansion=none:fontcolor=white:borderw=2:fontsize=%2:x=(w-tw)/2:y=h*0.3")
                         .arg(n).arg(std::max(12, std::min(p.width, p.height) / 9));
        graph << chain + QStringLiteral("[o%1]").arg(n);
        outputs << QStringLiteral("-map") << QStringLiteral("[o%1]").arg(n) << QStringLiteral("-frames:v") << QStringLiteral("1")
                << QStringLiteral("-update") << QStringLiteral("1") << q(p.file);
    }
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")} + inputs
        + QStringList{QStringLiteral("-filter_complex"), graph.join(QLatin1Char(';'))} + outputs;
}

bool writeFile(const QString& path, const std::string& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.data(), qint64(text.size())) == qint64(text.size());
}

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
    if (!clips.empty() && !runFfmpeg(ffmpeg, root, clipArguments(clips), error))
        return false;
    // Titles need ffmpeg's text filter and a font; without them the pictures go untitled.
    if (!runFfmpeg(ffmpeg, root, pictureArguments(clips, pictures, true), error)
        && !runFfmpeg(ffmpeg, root, pictureArguments(clips, pictures, false), error))
        return false;
    return writeFile(root.filePath(kStampFile), signature);
}

} // namespace demobackend
