#pragma once

#include <memory>
#include <string>

// OpenGL contexts on EGL without any window system (Mesa's surfaceless platform, or
// an EGL device). Each drawing thread creates its own context; a context may share
// textures and buffers with another one.
namespace platform {

class EglContext {
public:
    struct Options {
        int major = 3;
        int minor = 3;
        bool coreProfile = true;
        const EglContext* shareWith = nullptr;
    };

    // Null when no display or context can be had; error (if given) says why.
    static std::unique_ptr<EglContext> create(const Options& options, std::string* error = nullptr);
    static std::unique_ptr<EglContext> create(std::string* error = nullptr)
    {
        return create(Options{}, error);
    }

    // Whether an EGL display can be had at all (error, if given, says why not).
    static bool displayAvailable(std::string* error = nullptr);

    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Binds the context to the calling thread without a surface (draw into FBOs).
    bool makeCurrent() const;
    // Releases whatever context the calling thread has bound.
    static void doneCurrent();

    // GL_RENDERER text, read once at creation ("llvmpipe (LLVM 15.0.6, 256 bits)").
    const std::string& renderer() const { return renderer_; }
    const std::string& version() const { return version_; }
    // True for Mesa's CPU renderers (llvmpipe, softpipe, swrast); still a usable GPU.
    bool isSoftware() const;

    // Entry points of extensions (EGL or GL) by name.
    static void* procAddress(const char* name);
    // The EGL display (EGLDisplay) and context (EGLContext) handles.
    void* display() const { return display_; }
    void* nativeHandle() const { return context_; }

private:
    EglContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    std::string renderer_;
    std::string version_;
};

} // namespace platform
