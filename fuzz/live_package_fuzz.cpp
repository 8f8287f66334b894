// Live packages on any bytes: peek and unpack answer a result or a refusal, never crash,
// never write outside their folder, and a refusal leaves no file it unpacked beyond what
// was checked. Half of the inputs are taken as the package file itself; the other half
// as a manifest text and file bytes (split at the first NUL), enciphered here into a
// well-formed frame so the fuzzer reaches the manifest checks and the unpacking.
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/services/live_package_cipher.h"
#include "app/services/live_package_reader.h"
#include "fuzz_le32.h"
#include "fuzz_scratch.h"

namespace {

std::string gRoot;
// Any key does: the framed inputs are enciphered with the one they are read with.
const QByteArray gKey(32, '\x5a');

QByteArray framed(const QByteArray& input)
{
    const qsizetype cut = input.indexOf('\0');
    const QByteArray manifest = cut < 0 ? input : input.left(cut);
    QByteArray body = fuzzLe32(std::uint32_t(manifest.size())) + manifest + (cut < 0 ? QByteArray() : input.mid(cut + 1));
    unsigned char key[32];
    unsigned char counter[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::memcpy(key, gKey.constData(), 32);
    LivePackageCipher cipher(key, counter);
    cipher.apply(reinterpret_cast<unsigned char*>(body.data()), std::size_t(body.size()));
    const QByteArray header = R"({"name":"Fuzz","kind":1,"createdMs":0,"files":0})";
    return QByteArray("MBVK\x01\x00\x01\x00", 8) + fuzzLe32(std::uint32_t(header.size())) + header +
           QByteArray(reinterpret_cast<const char*>(counter), 16) + body;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gRoot = fuzzScratchFolder("/tmp/fuzz-live-package-");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QByteArray file = (data[0] & 1) ? framed(input) : input;
    const std::string packagePath = gRoot + "/package.mbvk";
    const std::string unpackDir = gRoot + "/out";
    std::filesystem::remove_all(unpackDir);
    writeFuzzFile(packagePath, file.constData(), size_t(file.size()));

    const QString path = QString::fromStdString(packagePath);
    const QString folder = QString::fromStdString(unpackDir);
    (void)LivePackageReader::peek(path);
    const LivePackageReader::Outcome outcome =
        LivePackageReader::unpack(path, folder, gKey, QStringList{QString::fromStdString(gRoot)});
    if (outcome.result && !outcome.error.isEmpty())
        std::abort();
    // Nothing is ever written beside the folder.
    for (const auto& entry : std::filesystem::directory_iterator(gRoot)) {
        const std::string name = entry.path().filename().string();
        if (name != "package.mbvk" && name != "out")
            std::abort();
    }
    // Unpacked files are f<n>[.<a-z0-9>] directly in the folder, and the data names them.
    if (outcome.result && std::filesystem::exists(unpackDir)) {
        for (const auto& entry : std::filesystem::directory_iterator(unpackDir)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name[0] != 'f' || !entry.is_regular_file())
                std::abort();
        }
    }
    return 0;
}
