#pragma once

// An EGL surfaceless GL context current on the test thread (the test plays the compose
// thread), small framebuffers to draw into and read back, and a PNG writer for a look.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/gl/gl_context.h"
#include "support/test_paths.h"

namespace studiotest {

struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Pixel& p)
{
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// Pixels of a framebuffer's colour, rows as GL stores them (row 0 first in memory).
struct Readback {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    Pixel at(int x, int row) const
    {
        const uint8_t* p = &rgba[(size_t(row) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

inline Readback readFramebuffer(GLuint framebuffer, int width, int height)
{
    Readback out{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return out;
}

// Writes rows as they are in memory (the studio's output holds the top row first).
inline std::string writePng(const Readback& picture, const std::string& name)
{
    const auto dir = testsupport::buildDir() / "test-output" / "studio3d";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const auto path = dir / (name + ".png");
    stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4);
    return path.string();
}

inline GLuint makeTexture(int width, int height, const std::vector<uint8_t>& rgba)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.empty() ? nullptr : rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

class StudioGlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(context.init()); }
    void TearDown() override { context.release(); }

    tarnwick::GlContext context;
};

} // namespace studiotest
