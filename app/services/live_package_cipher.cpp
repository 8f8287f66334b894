#include "app/services/live_package_cipher.h"

#include <openssl/evp.h>

#include <climits>

struct LivePackageCipher::Context {
    EVP_CIPHER_CTX* ctx = nullptr;
    ~Context() { EVP_CIPHER_CTX_free(ctx); }
};

LivePackageCipher::LivePackageCipher(const unsigned char (&key)[kKeyBytes],
                                     const unsigned char (&counter)[kCounterBytes])
{
    auto context = std::make_unique<Context>();
    context->ctx = EVP_CIPHER_CTX_new();
    if (!context->ctx || EVP_EncryptInit_ex(context->ctx, EVP_aes_256_ctr(), nullptr, key, counter) != 1)
        return;
    ctx_ = std::move(context);
}

LivePackageCipher::~LivePackageCipher() = default;

bool LivePackageCipher::apply(unsigned char* data, std::size_t size)
{
    if (!ctx_)
        return false;
    while (size > 0) {
        const int piece = size > std::size_t(INT_MAX / 2) ? INT_MAX / 2 : int(size);
        int written = 0;
        if (EVP_EncryptUpdate(ctx_->ctx, data, &written, data, piece) != 1 || written != piece)
            return false;
        data += piece;
        size -= std::size_t(piece);
    }
    return true;
}
