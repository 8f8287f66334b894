/*
 * Reads whole files into memory and replaces files in one step. The write side builds the new
 * content in a uniquely named temporary file beside the target and renames it only after writing,
 * closing and setting permissions have succeeded, so a failure leaves the target's old content in
 * place.
 */
#include "core/image/file_bytes.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

bool readFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool ok = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        if (size >= 1 && std::fseek(f, 0, SEEK_SET) == 0) {
            out.resize(static_cast<size_t>(size));
            ok = std::fread(out.data(), 1, out.size(), f) == out.size();
        }
    }
    std::fclose(f);
    if (!ok)
        out.clear();
    return ok;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                         const void* extra, size_t extraSize) {
    if (path.empty() || (!data && size > 0))
        return false;
    std::string tmpl = path + ".tmpXXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    if (ok && extra && extraSize > 0)
        ok = std::fwrite(extra, 1, extraSize, f) == extraSize;
    ok = ok && std::fflush(f) == 0 && !std::ferror(f);
    // fclose stands first so that the stream is closed even after a failed write; it can also be
    // where a delayed write error shows up.
    ok = (std::fclose(f) == 0) && ok;
    // mkstemp creates 0600; give the file the usual permissions of a written file.
    if (ok) {
        // umask can only be read by setting it, so it is set to 0 and put straight back. With a
        // mask of 022 the file gets 0644.
        mode_t mask = umask(0);
        umask(mask);
        ok = chmod(tmpl.c_str(), 0666 & ~mask) == 0;
    }
    if (ok)
        ok = std::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tmpl.c_str());
    return ok;
}

} // namespace tarnwick
