#pragma once

// A GL context with a renderer and its canvas for pixel tests on the software
// renderer. On failure the canvas is written as a PNG beside the build tree
// (test-output/core_gl/<suite>.<test>.png) for a look.

#include "core/gl/gl_context.h"
#include "core/gl/gl_renderer.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace gltest {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline bool near(const Rgba& a, const Rgba& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

class CanvasTest : public ::testing::Test {
protected:
    static constexpr int kW = 64;
    static constexpr int kH = 48;

    void SetUp() override { setUpCanvas(kW, kH); }

    void setUpCanvas(int w, int h)
    {
        width = w;
        height = h;
        ASSERT_TRUE(context.init());
        ASSERT_TRUE(renderer.init(w, h));
        ASSERT_TRUE(renderer.createFramebuffer(w, h));
        renderer.bindFramebuffer();
        renderer.clear(0x00000000);
    }

    void TearDown() override
    {
        if (HasFailure() && renderer.isInitialised() && !pixels.empty())
            writePng();
        renderer.release();
        context.release();
    }

    // Reads the whole canvas (bottom row first, as GL gives it).
    void grab()
    {
        pixels.assign(static_cast<size_t>(width) * height * 4, 0);
        renderer.readPixels(pixels.data(), width, height);
    }

    // Pixel in canvas coordinates (origin top left), from the last grab().
    Rgba at(int x, int y) const
    {
        const size_t row = static_cast<size_t>(height - 1 - y);
        const uint8_t* p = &pixels[(row * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    void writePng() const
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".png";
        for (char& c : name)
            if (c == '/')
                c = '_';
        const auto dir = testsupport::buildDir() / "test-output" / "core_gl";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::vector<uint8_t> topFirst(pixels.size());
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        for (int r = 0; r < height; ++r)
            std::copy_n(&pixels[static_cast<size_t>(height - 1 - r) * rowBytes], rowBytes,
                        &topFirst[static_cast<size_t>(r) * rowBytes]);
        const auto path = dir / name;
        stbi_write_png(path.c_str(), width, height, 4, topFirst.data(), static_cast<int>(rowBytes));
        std::fprintf(stderr, "canvas written to %s\n", path.c_str());
    }

    // An RGBA picture of one colour per pixel, rows top first.
    static std::vector<uint8_t> solid(int w, int h, Rgba c)
    {
        std::vector<uint8_t> v(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < v.size(); i += 4) {
            v[i] = static_cast<uint8_t>(c.r);
            v[i + 1] = static_cast<uint8_t>(c.g);
            v[i + 2] = static_cast<uint8_t>(c.b);
            v[i + 3] = static_cast<uint8_t>(c.a);
        }
        return v;
    }

    tarnwick::GlContext context;
    tarnwick::GlRenderer renderer;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

} // namespace gltest
