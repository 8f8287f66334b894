/*
 * Makes small test media by running ffmpeg and reads exported files back into memory for
 * comparison. Everything goes through run(), which starts a program, waits for it to end and
 * reduces the outcome to true or false. The readers have the tool write a side file next to the
 * input, named with an added suffix, and then parse it; that file is left in place. Failures show
 * up as empty or default results, so callers check the size or the fields.
 */
#pragma once

// Helpers of the render tests: tiny pictures and clips made at test time, and the
// pictures of an exported file read back through the ffmpeg command.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace rendertest {

// Runs a program with arguments (no shell); stdout goes to outFile when given.
inline bool run(std::vector<std::string> args, const std::string& outFile = {})
{
    // The pointers lead into args, which is taken by value so that its strings are writable and
    // live until the spawn call returns. The list must end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is opened in the child only; with no outFile the child inherits this process's
    // stdout.
    if (!outFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, and on failure there is no child to wait for.
    if (rc != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A program ended by a signal counts as failed, just like a non-zero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using Args = std::vector<std::string>;

inline bool ffmpeg(std::vector<std::string> args)
{
    // Without -nostdin ffmpeg may read the terminal, and without -y it would not overwrite a file
    // left by an earlier run.
    std::vector<std::string> all = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    return run(all);
}

// A still picture of one colour (PNG), written by ffmpeg.
inline bool solidPng(const std::filesystem::path& path, int w, int h, const std::string& colour)
{
    return ffmpeg({"-f", "lavfi", "-i",
                   "color=c=" + colour + ":s=" + std::to_string(w) + "x" + std::to_string(h),
                   "-frames:v", "1", path.string()});
}

// A clip of one colour, H.264.
inline bool solidClip(const std::filesystem::path& path, int w, int h, const std::string& colour,
                      double seconds, int fps = 30)
{
    return ffmpeg({"-f", "lavfi", "-i",
                   "color=c=" + colour + ":s=" + std::to_string(w) + "x" + std::to_string(h) + ":r="
                       + std::to_string(fps) + ":d=" + std::to_string(seconds),
                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path.string()});
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Every picture of a video file as RGB.
struct DecodedVideo {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> frames;
    // Rows are packed without padding, three bytes a pixel: with width 4, pixel (1, 2) starts at
    // byte (2 * 4 + 1) * 3 = 27. Nothing is range-checked, so frame, x and y must lie inside the
    // decoded video.
    Rgb at(size_t frame, int x, int y) const
    {
        const uint8_t* p = frames[frame].data() + (static_cast<size_t>(y) * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

// Width and height must be the video's real size, because the raw stream carries no frame borders
// and is cut purely by byte count.
inline DecodedVideo decodeAll(const std::filesystem::path& video, int width, int height)
{
    DecodedVideo out;
    out.width = width;
    out.height = height;
    const std::filesystem::path raw = video.string() + ".rgb";
    if (!ffmpeg({"-i", video.string(), "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string()}))
        return out;
    std::ifstream in(raw, std::ios::binary);
    const size_t frameBytes = static_cast<size_t>(width) * height * 3;
    std::vector<uint8_t> buf(frameBytes);
    // A read that comes up short ends the loop, so an incomplete last frame is not stored.
    while (in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(frameBytes)))
        out.frames.push_back(buf);
    return out;
}

// The first picture of a file (a still) as RGBA, or nothing when it cannot be read.
inline std::vector<uint8_t> firstPictureRgba(const std::filesystem::path& file, int width, int height)
{
    const std::filesystem::path raw = file.string() + ".rgba";
    if (!ffmpeg({"-i", file.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", raw.string()}))
        return {};
    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
    // Fewer bytes than width * height * 4 gives an empty result rather than a partly filled
    // picture.
    if (!in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size())))
        return {};
    return px;
}

// ffprobe of the first video stream with counted frames.
struct Probe {
    std::string codec, pixFmt;
    int width = 0, height = 0;
    // Stays -1 when no count was read, which differs from a counted 0.
    long frames = -1;
};

inline Probe probe(const std::filesystem::path& video)
{
    Probe p;
    const std::filesystem::path txt = video.string() + ".probe";
    // nw=1 drops the section wrappers, leaving plain key=value lines for the loop below.
    if (!run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
              "stream=codec_name,pix_fmt,width,height,nb_read_frames", "-of", "default=nw=1",
              video.string()},
             txt.string()))
        return p;
    std::ifstream in(txt);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        if (k == "codec_name")
            p.codec = v;
        else if (k == "pix_fmt")
            p.pixFmt = v;
        else if (k == "width")
            p.width = std::stoi(v);
        else if (k == "height")
            p.height = std::stoi(v);
        else if (k == "nb_read_frames")
            p.frames = std::stol(v);
    }
    return p;
}

} // namespace rendertest
