#pragma once
// AES-256 in counter mode over one continuous stream: the body of live packages, and of
// the live template packages with a key of their own. Counter mode carries no MAC, so
// this hides bytes from a casual look and proves nothing about them: whatever it
// deciphers is read as hostile.

#include <cstddef>
#include <cstdint>
#include <memory>

class LivePackageCipher {
public:
    static constexpr int kKeyBytes = 32;
    static constexpr int kCounterBytes = 16;

    // Ready to encipher or decipher from the start of the stream whose first counter block
    // is `counter`; the block counts up as one 128-bit big-endian number. An unusable
    // cipher (the library refused the key) reports false from ok() and from apply().
    LivePackageCipher(const unsigned char (&key)[kKeyBytes], const unsigned char (&counter)[kCounterBytes]);
    ~LivePackageCipher();
    LivePackageCipher(const LivePackageCipher&) = delete;
    LivePackageCipher& operator=(const LivePackageCipher&) = delete;

    bool ok() const { return ctx_ != nullptr; }
    // Enciphers (or deciphers: the same in counter mode) `size` bytes in place, going on
    // where the previous call stopped.
    bool apply(unsigned char* data, std::size_t size);

private:
    struct Context;
    std::unique_ptr<Context> ctx_;
};
