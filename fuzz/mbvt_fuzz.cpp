// Live template packages on any bytes: the header reader and the unpacker answer a
// result or a refusal, never crash or allocate past their bounds, and a refusal leaves
// no file in the cache folder. Half of the inputs are the package file itself; the
// other half a manifest text (up to the first NUL) framed into a well-formed package
// around the rest as its video, so the fuzzer reaches the manifest and the video.
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/services/live/mbvt_store.h"
#include "fuzz_le32.h"
#include "fuzz_scratch.h"

namespace {

std::string gMbvtRoot;
const QByteArray gMbvtKey(32, '\x3c');

QByteArray mbvtFramed(const QByteArray& input)
{
    const qsizetype cut = input.indexOf('\0');
    const QByteArray manifest = cut < 0 ? input : input.left(cut);
    const QByteArray video = cut < 0 ? QByteArray() : input.mid(cut + 1);
    const QByteArray iv(16, '\x07');
    const nlohmann::ordered_json header = {{"name", "Fuzz"},
                                           {"videoExt", "mp4"},
                                           {"thumbLen", 0},
                                           {"manifestLen", manifest.size()},
                                           {"videoLen", video.size()}};
    const QByteArray text = QByteArray::fromStdString(header.dump());
    return QByteArray("MBVT\x01\x00\x00\x00", 8) + fuzzLe32(std::uint32_t(text.size())) + text + iv +
           MbvtStore::ctr(gMbvtKey, iv, manifest) + iv + MbvtStore::ctr(gMbvtKey, iv, video);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gMbvtRoot = fuzzScratchFolder("/tmp/fuzz-mbvt-");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QByteArray file = (data[0] & 1) ? mbvtFramed(input) : input;
    const std::string packagePath = gMbvtRoot + "/package.mbvt";
    const std::string cacheDir = gMbvtRoot + "/cache";
    std::filesystem::remove_all(cacheDir);
    std::filesystem::create_directory(cacheDir);
    writeFuzzFile(packagePath, file.constData(), size_t(file.size()));

    const QString path = QString::fromStdString(packagePath);
    (void)MbvtStore::readHeaderSync(path, true);
    QString error;
    const auto result = MbvtStore::unpack(path, QString::fromStdString(cacheDir), QStringLiteral("k"), gMbvtKey,
                                          QStringList{QString::fromStdString(gMbvtRoot)}, &error);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cacheDir)) {
        (void)entry;
        ++files;
    }
    // A refusal leaves the cache empty; a result leaves exactly its video.
    if (files != (result ? 1u : 0u))
        std::abort();
    return 0;
}
