#include "app/services/aac_file_writer.h"

#include "app/services/aac_encoder.h"

#include <dlfcn.h>

#include <string>

namespace {

struct EncoderModule {
    AacEncoderFactory factory = nullptr;
    QString error;
};

// The module sits beside the application module, wherever that was loaded from; it stays
// loaded once found.
const EncoderModule& encoderModule()
{
    static const EncoderModule module = [] {
        EncoderModule found;
        Dl_info self {};
        if (!dladdr(reinterpret_cast<const void*>(&encoderModule), &self) || !self.dli_fname) {
            found.error = QStringLiteral("the aac encoder module cannot be found: the application module has no path");
            return found;
        }
        std::string path = self.dli_fname;
        path = path.substr(0, path.find_last_of('/') + 1) + "libapp_aac_encoder.so";
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            found.error = QStringLiteral("the aac encoder module cannot load: ") + QString::fromUtf8(dlerror());
            return found;
        }
        found.factory = reinterpret_cast<AacEncoderFactory>(dlsym(library, kAacEncoderFactoryName));
        if (!found.factory)
            found.error = QStringLiteral("the aac encoder module has no ") + QString::fromLatin1(kAacEncoderFactoryName);
        return found;
    }();
    return module;
}

} // namespace

AacFileWriter::AacFileWriter() = default;
AacFileWriter::~AacFileWriter() { abort(); }

bool AacFileWriter::isOpen() const { return encoder_ && encoder_->isOpen(); }
std::int64_t AacFileWriter::samplesWritten() const { return encoder_ ? encoder_->samplesWritten() : 0; }

bool AacFileWriter::takeError(bool ok)
{
    if (!ok)
        error_ = QString::fromStdString(encoder_->error());
    return ok;
}

bool AacFileWriter::open(const QString& path, int sampleRate, int bitRate)
{
    abort();
    const EncoderModule& module = encoderModule();
    if (!module.factory) {
        error_ = module.error;
        return false;
    }
    if (!encoder_)
        encoder_.reset(module.factory());
    if (!takeError(encoder_->open(path.toStdString(), sampleRate, bitRate)))
        return false;
    error_.clear();
    return true;
}

bool AacFileWriter::write(const std::int16_t* samples, std::size_t count)
{
    return encoder_ && takeError(encoder_->write(samples, count));
}

bool AacFileWriter::finish()
{
    return encoder_ && takeError(encoder_->finish());
}

void AacFileWriter::abort()
{
    if (encoder_)
        encoder_->abort();
}
