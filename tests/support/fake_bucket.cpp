#include "support/fake_bucket.h"

#include "support/test_pki.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>
#include <algorithm>
#include <cctype>
#include <memory>
#include <openssl/crypto.h>

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// Two digits per byte, high half first: 0xAF becomes "af", and a SHA-256 gives 64 characters.
std::string hexOf(const unsigned char* data, unsigned len)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned i = 0; i < len; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

bool writePrivate(const fs::path& path, const std::string& text, bool secret)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes, so a failed last write still shows in the stream state returned below.
    out.close();
    if (secret)
        ::chmod(path.c_str(), 0600);
    return bool(out);
}

// The BIO reads the PEM text in place, so `pem` must outlive the parse. The caller owns the result
// and frees it; text that does not parse gives null.
X509* bucketCert(const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return cert;
}

EVP_PKEY* bucketKey(const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

// Keys are plain relative names: nothing may climb out of the bucket's folder.
bool usableKey(const std::string& key)
{
    if (key.empty() || key.front() == '/' || key.size() > 512)
        return false;
    // Whole path components are compared, so "a/../b" is refused while "a..b" passes.
    for (const auto& part : fs::path(key))
        if (part == ".." || part == ".")
            return false;
    for (unsigned char c : key)
        if (c < 0x20 || c == '\\')
            return false;
    return true;
}

// A running digest: hex() finishes the context, so it is called once, after the last add().
struct Sha256 {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    Sha256() { EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr); }
    ~Sha256() { EVP_MD_CTX_free(ctx); }
    void add(const char* data, size_t len) { EVP_DigestUpdate(ctx, data, len); }
    std::string hex()
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned len = 0;
        EVP_DigestFinal_ex(ctx, out, &len);
        return hexOf(out, len);
    }
};

std::string fileSha256(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    Sha256 sha;
    std::vector<char> chunk(1 << 16);
    // The last, short read fails but still delivers bytes, hence the gcount() test. A file of
    // 70000 bytes gives 65536, then 4464 from the failing read, then 0, which ends the loop.
    while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0)
        sha.add(chunk.data(), size_t(in.gcount()));
    return sha.hex();
}

} // namespace

FakeBucket::FakeBucket(std::string folder, std::string bucket, std::string secret)
    : folder_(std::move(folder))
    , bucket_(std::move(bucket))
    , secret_(std::move(secret))
{
}

FakeBucket::~FakeBucket()
{
    stop();
}

std::string FakeBucket::origin() const
{
    return "https://127.0.0.1:" + std::to_string(port_);
}

std::string FakeBucket::caPath() const
{
    return (fs::path(folder_) / "ca.pem").string();
}

std::string FakeBucket::objectPath(const std::string& key) const
{
    return (fs::path(folder_) / "objects" / bucket_ / key).string();
}

// The signature covers method, path and expiry joined by newlines, so a URL signed for PUT does
// not work for DELETE, and changing the path or the expiry breaks it.
std::string FakeBucket::signature(const std::string& secret, const std::string& method, const std::string& path,
                                  std::int64_t expires)
{
    const std::string message = method + "\n" + path + "\n" + std::to_string(expires);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    HMAC(EVP_sha256(), secret.data(), int(secret.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), out, &len);
    return hexOf(out, len);
}

// A negative `seconds` gives a correctly signed URL that has already expired, which signedFor()
// refuses.
std::string FakeBucket::signedUrl(const std::string& method, const std::string& key, int seconds) const
{
    const std::int64_t expires = std::int64_t(std::time(nullptr)) + seconds;
    const std::string path = "/" + bucket_ + "/" + key;
    return origin() + path + "?expires=" + std::to_string(expires) + "&sig=" + signature(secret_, method, path, expires);
}

// Carries no signature, so it serves for GET only.
std::string FakeBucket::objectUrl(const std::string& key) const
{
    return origin() + "/" + bucket_ + "/" + key;
}

// For a bucket "b", "/b/x/y.bin" gives "x/y.bin"; another bucket's path, or "/b/" with nothing
// after it, gives none.
std::optional<std::string> FakeBucket::keyOf(const std::string& path) const
{
    const std::string prefix = "/" + bucket_ + "/";
    if (path.rfind(prefix, 0) != 0)
        return std::nullopt;
    std::string key = path.substr(prefix.size());
    if (!usableKey(key))
        return std::nullopt;
    return key;
}

bool FakeBucket::signedFor(const std::string& method, const std::string& path, const std::string& expires,
                           const std::string& sig) const
{
    char* end = nullptr;
    const long long when = std::strtoll(expires.c_str(), &end, 10);
    // An empty text would parse as 0 with nothing left over, so it is tested separately; trailing
    // characters after the number are refused too.
    if (expires.empty() || *end != '\0' || when < std::time(nullptr))
        return false;
    const std::string want = signature(secret_, method, path, when);
    // The comparison covers only the shorter length, so an empty or cut `sig` would match on its
    // own; the size check is what rejects it.
    return CRYPTO_memcmp(want.data(), sig.data(), std::min(want.size(), sig.size())) == 0 && want.size() == sig.size();
}

// Returns false when a certificate file cannot be written, the server does not accept the
// certificate and key, or no port can be bound. Clients need the file at caPath() to verify the
// server, so they read it after this call.
bool FakeBucket::start()
{
    std::error_code ec;
    fs::create_directories(fs::path(folder_) / "objects" / bucket_, ec);
    const TestPki pki = TestPki::make("Bucket Test CA");
    if (!writePrivate(caPath(), pki.caPem, false) || !writePrivate(fs::path(folder_) / "server.pem", pki.leafPem, false)
        || !writePrivate(fs::path(folder_) / "server.key", pki.keyPem, true))
        return false;
    X509* cert = bucketCert(pki.leafPem);
    EVP_PKEY* key = bucketKey(pki.keyPem);
    http_ = std::make_unique<httplib::SSLServer>(cert, key);
    // OpenSSL counts references and the server's context took its own, so these two are released
    // whether or not the server is valid.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!http_->is_valid())
        return false;
    // One request per connection, so no idle kept-alive connection holds up stop().
    http_->set_keep_alive_max_count(1);
    http_->set_payload_max_length(std::size_t(1) << 40);

    http_->Put("/(.+)", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        Put put;
        put.path = req.path;
        // Rebuilt from the parsed parameters, so it can differ from the query text as sent.
        for (const auto& [name, value] : req.params)
            put.query += (put.query.empty() ? "" : "&") + name + "=" + value;
        for (const auto& [name, value] : req.headers) {
            std::string lower = name;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            put.headers[lower] = value;
        }
        const std::optional<std::string> key = keyOf(req.path);
        const bool allowed = key && signedFor("PUT", req.path, req.get_param_value("expires"), req.get_param_value("sig"));
        std::optional<Fault> fault;
        {
            std::lock_guard lock(mutex_);
            // A fault is used up by the first upload with a valid signature; a refused one leaves
            // it pending for the next.
            if (allowed)
                fault = std::exchange(fault_, std::nullopt);
        }
        const fs::path target = allowed ? fs::path(objectPath(*key)) : fs::path();
        // The part file lies beside its target, so the rename stays within one folder and an
        // unfinished upload never appears under the key.
        const fs::path part = allowed ? fs::path(target.string() + ".part") : fs::path();
        std::ofstream out;
        // With a scripted status the body is still read and counted, but neither stored nor
        // hashed.
        const bool storing = allowed && !(fault && fault->status);
        if (storing && keepBodies_) {
            fs::create_directories(target.parent_path());
            out.open(part, std::ios::binary | std::ios::trunc);
        }
        Sha256 sha;
        std::uint64_t got = 0;
        bool stalled = false;
        const bool whole = reader([&](const char* data, size_t len) {
            // The piece that would cross the limit is refused whole and not counted: with
            // dropAfter 100 and two pieces of 60 bytes, `got` stays at 60.
            if (fault && fault->dropAfter >= 0 && got + len > std::uint64_t(fault->dropAfter))
                return false;
            got += len;
            {
                std::lock_guard lock(mutex_);
                received_ += len;
            }
            if (out.is_open())
                out.write(data, std::streamsize(len));
            if (storing)
                sha.add(data, len);
            // Stalls once per upload, after the piece that reaches the mark has been counted and
            // written. The wait releases mutex_, and stop() can end it early.
            if (fault && fault->stallAfter >= 0 && !stalled && got >= std::uint64_t(fault->stallAfter)) {
                stalled = true;
                std::unique_lock lock(mutex_);
                stopped_.wait_for(lock, std::chrono::milliseconds(fault->stallMs), [this] { return stopping_; });
            }
            return !stopping_;
        });
        out.close();
        const std::string announced = req.get_header_value("Content-Length");
        // The count must equal the announced length, so a body cut at 60 of 100 bytes is
        // incomplete, and so is one sent without a Content-Length.
        const bool complete = whole && !announced.empty() && std::to_string(got) == announced;
        // The order decides the answer: a bad signature gives 403 before anything else, and a
        // scripted status wins over an incomplete body.
        if (!allowed) {
            res.status = 403;
            res.set_content("<Error><Code>SignatureDoesNotMatch</Code></Error>", "application/xml");
        } else if (fault && fault->status) {
            res.status = fault->status;
            res.set_content("<Error><Code>Scripted</Code></Error>", "application/xml");
        } else if (!complete) {
            std::error_code gone;
            fs::remove(part, gone);
            res.status = 400;
        } else {
            // The rename replaces an older object in one step; a download already under way keeps
            // reading the file it opened.
            std::error_code renamed;
            if (keepBodies_)
                fs::rename(part, target, renamed);
            std::lock_guard lock(mutex_);
            digests_[*key] = sha.hex();
            res.status = 200;
            res.set_header("ETag", "\"" + digests_[*key] + "\"");
        }
        put.bytes = got;
        put.status = res.status;
        // The lock of the branch above has ended with its block, so mutex_ is free here. Recording
        // before the handler returns means a client that has its answer finds the upload in
        // puts().
        std::lock_guard lock(mutex_);
        puts_.push_back(std::move(put));
    });
    // Downloads are public; httplib answers Range requests on content it holds.
    http_->Get("/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
        const std::optional<std::string> key = keyOf(req.path);
        // An unusable key opens an empty path, which fails like a missing object. The provider
        // below shares the stream, keeping it open until the transfer is over.
        auto in = std::make_shared<std::ifstream>(key ? objectPath(*key) : std::string(), std::ios::binary);
        if (!key || !*in) {
            res.status = 404;
            return;
        }
        in->seekg(0, std::ios::end);
        const auto size = std::size_t(in->tellg());
        if (size == 0) {
            // The library never ends an empty provided body.
            res.set_content(std::string(), "application/octet-stream");
            return;
        }
        // Streamed from the file in pieces, so a bucket serving a 1 GiB object stays small.
        res.set_content_provider(size, "application/octet-stream",
                                 [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     std::string piece(std::min<std::size_t>(length, 1 << 20), '\0');
                                     // A read that came up short leaves the stream failed, and
                                     // seekg() would then do nothing.
                                     in->clear();
                                     in->seekg(std::streamoff(offset));
                                     in->read(piece.data(), std::streamsize(piece.size()));
                                     const auto got = std::size_t(in->gcount());
                                     return got > 0 && sink.write(piece.data(), got);
                                 });
    });
    http_->Delete("/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
        const std::optional<std::string> key = keyOf(req.path);
        if (!key || !signedFor("DELETE", req.path, req.get_param_value("expires"), req.get_param_value("sig"))) {
            res.status = 403;
            return;
        }
        res.status = removeObject(*key) ? 204 : 404;
    });

    port_ = http_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        return false;
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // Once this returns, a stop() that follows at once finds a server that is running.
    while (!http_->is_running())
        std::this_thread::yield();
    return true;
}

// The flag is set under the lock and announced before the server stops, so a stalled upload wakes
// instead of holding the join for the rest of its stall. A second call, as from the destructor,
// finds no thread to join.
void FakeBucket::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    if (http_)
        http_->stop();
    if (thread_.joinable())
        thread_.join();
}

// Holds one fault at a time: a second call before the next accepted upload replaces the first.
void FakeBucket::failNext(const Fault& fault)
{
    std::lock_guard lock(mutex_);
    fault_ = fault;
}

std::vector<FakeBucket::Put> FakeBucket::puts() const
{
    std::lock_guard lock(mutex_);
    return puts_;
}

// Counts the body bytes of refused and failed uploads too.
std::uint64_t FakeBucket::bytesReceived() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

bool FakeBucket::hasObject(const std::string& key) const
{
    std::error_code ec;
    return usableKey(key) && fs::is_regular_file(objectPath(key), ec);
}

// Hashes the file on disk at each call, so it reflects tamper(), unlike receivedSha256().
std::optional<std::string> FakeBucket::objectSha256(const std::string& key) const
{
    if (!hasObject(key))
        return std::nullopt;
    return fileSha256(objectPath(key));
}

std::optional<std::uint64_t> FakeBucket::objectSize(const std::string& key) const
{
    std::error_code ec;
    if (!hasObject(key))
        return std::nullopt;
    return fs::file_size(objectPath(key), ec);
}

// The digest taken while the upload arrived; it is there even when bodies are not kept.
std::optional<std::string> FakeBucket::receivedSha256(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    const auto it = digests_.find(key);
    return it == digests_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

bool FakeBucket::tamper(const std::string& key, std::uint64_t offset, char byte)
{
    if (!hasObject(key))
        return false;
    // Opening for both reading and writing keeps the content; writing alone would empty the file.
    // The stored digest is left as it was, so the two hashes then differ.
    std::fstream io(objectPath(key), std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(std::streamoff(offset));
    io.put(byte);
    return bool(io);
}

// The digest goes even when there was no file to remove; the result tells only whether a file was
// deleted.
bool FakeBucket::removeObject(const std::string& key)
{
    std::error_code ec;
    const bool removed = usableKey(key) && fs::remove(objectPath(key), ec);
    std::lock_guard lock(mutex_);
    digests_.erase(key);
    return removed;
}

} // namespace testsupport
