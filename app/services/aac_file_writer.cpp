/*
 * Forwards audio writing to an encoder from a separately loaded module. open() comes first, since
 * it resolves the module and creates the encoder; until then write() and finish() return false.
 * The encoder is kept and reused for later files.
 */
#include "app/services/aac_file_writer.h"

#include "app/services/aac_encoder.h"
#include "app/utils/sibling_module.h"

namespace {

struct EncoderModule {
    AacEncoderFactory factory = nullptr;
    QString error;
};

const EncoderModule& encoderModule()
{
    // Resolved once per process. A failed lookup is remembered with its error too, so later open()
    // calls fail without trying again.
    static const EncoderModule module = [] {
        EncoderModule found;
        found.factory = reinterpret_cast<AacEncoderFactory>(
            SiblingModule::resolve("libapp_aac_encoder.so", kAacEncoderFactoryName, found.error));
        return found;
    }();
    return module;
}

} // namespace

AacFileWriter::AacFileWriter() = default;
AacFileWriter::~AacFileWriter() { abort(); }

bool AacFileWriter::isOpen() const { return encoder_ && encoder_->isOpen(); }
std::int64_t AacFileWriter::samplesWritten() const { return encoder_ ? encoder_->samplesWritten() : 0; }

// Reads the encoder's error on failure, so encoder_ must exist; callers check or create it first.
bool AacFileWriter::takeError(bool ok)
{
    if (!ok)
        error_ = QString::fromStdString(encoder_->error());
    return ok;
}

bool AacFileWriter::open(const QString& path, int sampleRate, int bitRate)
{
    // Closes a file still open from an earlier call, since the same encoder is reused.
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
