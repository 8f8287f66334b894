/*
 * Flattens path fields of a job into one list and looks for an output path in it. Fields are
 * gathered untested and blanks dropped once at the end, so the helpers need no checks. When
 * several inputs match, the gathering order decides which one is reported.
 */
#include "core/job/job_inputs.h"

#include <filesystem>

namespace tarnwick {

namespace {

namespace fs = std::filesystem;

void addStudio(const StudioSpec& s, std::vector<std::string>& out)
{
    for (const std::string* p : {&s.bgPath, &s.fgPath, &s.overlayPath, &s.watermark.pngPath})
        out.push_back(*p);
}

void addStickers(const std::vector<StickerInputSpec>& list, std::vector<std::string>& out)
{
    for (const StickerInputSpec& s : list)
        out.push_back(s.path);
}

// Same file: by identity when both exist (hard and symbolic links included), else by
// the absolute, normalised path.
bool sameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    // Identity can only be asked of files that exist; an output not created yet goes on to the
    // path comparison.
    if (fs::exists(a, ec) && fs::exists(b, ec))
        return fs::equivalent(a, b, ec) && !ec;
    // Links are resolved in the part of the path that exists and the rest is tidied as text, so a
    // missing a/../b.mp4 equals b.mp4 if a does not exist either.
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return ca == cb;
}

} // namespace

// Duplicates stay: a clip used by two inputs is listed twice.
std::vector<std::string> jobInputPaths(const ExportStepParams& job)
{
    std::vector<std::string> out;
    for (const VideoInputSpec& in : job.videoInputs) {
        for (const VideoFileSpec& f : in.files) {
            out.push_back(f.path);
            out.push_back(f.watermark.pngPath);
        }
        addStudio(in.studio, out);
    }
    for (const TextInputSpec& t : job.textInputs)
        out.insert(out.end(), t.pngPaths.begin(), t.pngPaths.end());
    addStickers(job.stickerInputs, out);
    addStickers(job.templateStickerInputs, out);
    for (const std::string* p : {&job.gfxClipPath, &job.logoPath, &job.logoClipPath,
                                 &job.scrollPngPath, &job.exclusivePngPath})
        out.push_back(*p);
    addStudio(job.logoStudio, out);
    for (const TimestampSegmentSpec& s : job.timestampSegments)
        out.push_back(s.pngPath);
    out.insert(out.end(), job.lbandImagePaths.begin(), job.lbandImagePaths.end());
    for (const AudioSourceSpec& a : job.audioSources)
        out.push_back(a.path);
    std::erase_if(out, [](const std::string& p) { return p.empty(); });
    return out;
}

std::string inputAtOutputPath(const ExportStepParams& job, const std::string& outputPath)
{
    if (outputPath.empty())
        return {};
    for (const std::string& in : jobInputPaths(job)) {
        if (sameFile(outputPath, in))
            return in;
    }
    return {};
}

} // namespace tarnwick
