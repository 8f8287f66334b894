#pragma once

#include <string>
#include <string_view>

namespace tarnwicklive {

// Family drawn for a spec that names no font file, or whose file does not load.
inline constexpr const char* kLiveDefaultFontFamily = "DejaVu Sans";

// What the text renderers need of one resolved font spec. The family is the one read
// from the font file itself, never a name taken from the font spec.
struct LiveFontInfo {
    std::string family = kLiveDefaultFontFamily;
    std::string file;              // empty for the default family
    int weight = 400;              // CSS/OpenType scale, as Pango takes it
    bool italic = false;
    double ascentPerEm = 0.928;    // FreeType ascender / units per em
    double descentPerEm = 0.236;   // -descender / units per em
    bool fromSpec = false;         // false: the default family stands in
};

// "file:<absolute path>" gives the path; "asset:<relative path>" a file inside the asset
// root (assetFilePath); prefixes are matched case-sensitively at the start. Anything else,
// a bare family name included, names no file (empty result).
std::string resolveFontPath(std::string_view spec);

// Full path of an application asset: inside TARNWICK_ASSETS_DIR when set (a leading
// "assets/" is dropped there, as that folder is the assets folder), else inside "data/"
// beside the running program. Backslashes read as "/". Empty when the path is absolute,
// empty, or would leave the asset root ("../..").
std::string assetFilePath(std::string_view relative);

// The resolved font of a spec, loaded into the engine's private font configuration on
// first use and remembered for the process. A spec that failed is tried again once the
// file's size or time of change differ (a font downloaded after a style named it).
LiveFontInfo fontInfoFor(const std::string& spec);

} // namespace tarnwicklive
