/*
 * Keeps the sharing interface alive with no device behind it: open() leaves `device` null on its
 * failing paths, so the calls that test it stop there.
 */
#include "core/gl/d3d_gl_interop.h"

#include <cstdio>

namespace tarnwick {

D3dGlInterop::~D3dGlInterop()
{
    unregisterAll();
}

bool D3dGlInterop::available()
{
    return false;
}

bool D3dGlInterop::open(void* gpuDevice)
{
    if (device)
        return true;
    if (!gpuDevice)
        return false;
    std::fprintf(stderr, "[D3dGlInterop] GPU texture sharing unavailable — CPU fallback\n");
    return false;
}

uint32_t D3dGlInterop::registerTexture(void* texture, int32_t /*accessMode*/)
{
    if (!device || !texture)
        return 0;
    return 0;
}

bool D3dGlInterop::lock(uint32_t glTexture)
{
    return device && registrations.count(glTexture) > 0;
}

bool D3dGlInterop::unlock(uint32_t glTexture)
{
    return device && registrations.count(glTexture) > 0;
}

void D3dGlInterop::unregisterTexture(uint32_t glTexture)
{
    if (device)
        registrations.erase(glTexture);
}

// The destructor comes through here too, so a second call must stay harmless: clearing an empty
// map and nulling a null pointer do nothing.
void D3dGlInterop::unregisterAll()
{
    registrations.clear();
    device = nullptr;
}

} // namespace tarnwick
