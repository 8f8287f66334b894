/*
 * Keeps a GPU decoder in its closed state: nothing here sets isOpen_ to true, so seek() and
 * frameOes() stop at their first check and close() only puts fields back to their defaults.
 */
#include "core/video/d3d11_zero_copy_decoder.h"

#include <cstdio>

namespace tarnwick {

D3d11ZeroCopyDecoder::~D3d11ZeroCopyDecoder()
{
    close();
    interop.unregisterAll();
}

bool D3d11ZeroCopyDecoder::available()
{
    return D3dGlInterop::available();
}

bool D3d11ZeroCopyDecoder::open(const std::string& path)
{
    if (isOpen_)
        close();
    std::fprintf(stderr,
                 "[ZeroCopy] zero-copy GPU decode not available on this system (%s) -> caller falls back to CPU\n",
                 path.c_str());
    return false;
}

bool D3d11ZeroCopyDecoder::seek(double /*timeSec*/)
{
    if (!isOpen_)
        return false;
    lastFramePtsUs_ = -1;
    return true;
}

void D3d11ZeroCopyDecoder::close()
{
    // Unregistered while the id is still known; the next line forgets it.
    if (glTexture_)
        interop.unregisterTexture(glTexture_);
    glTexture_ = 0;
    interop.unregisterAll();
    width_ = height_ = 0;
    fps_ = 0.0;
    durationSec_ = 0.0;
    hasFrame_ = false;
    isOpen_ = false;
    lastFramePtsUs_ = -1;
}

bool D3d11ZeroCopyDecoder::frameOes(double /*timeSec*/, double /*loopLengthSec*/, bool /*forceSeek*/,
                                    uint32_t* texture)
{
    if (!isOpen_ || !glTexture_ || !hasFrame_)
        return false;
    // A caller may pass null to ask only whether a picture is there.
    if (texture)
        *texture = glTexture_;
    return true;
}

} // namespace tarnwick
