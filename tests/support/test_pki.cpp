/*
 * Makes a throwaway certificate authority and a server certificate for this machine signed by it,
 * and hands both out as PEM text with the server's private key. make() builds each certificate in
 * a fixed order: fields, issuer, extensions, then the signature, which covers all that came
 * before. trusted() keeps one such set for the whole process and adds its authority to Qt's
 * default TLS configuration.
 */
#include "support/test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QSslCertificate>
#include <QSslConfiguration>

#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
    void operator()(X509* c) const { X509_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

Pkey newKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("test key");
    return Pkey(key);
}

// The context tells OpenSSL which certificates "hash" and "keyid" values are worked out from.
// X509_add_ext stores a copy, so the extension is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("test certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Leaves the issuer, extensions and signature to the caller. Validity starts an hour back, so a
// slightly different clock does not reject it, and ends after 7 days.
Cert newCert(EVP_PKEY* key, const std::string& commonName, long serial)
{
    Cert cert(X509_new());
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return cert;
}

std::string certPem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO and has no terminating zero, so it is copied by length before
    // the BIO is freed.
    std::string pem(data, std::size_t(n));
    BIO_free(bio);
    return pem;
}

std::string privateKeyPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the key is written unencrypted and loads without a passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, std::size_t(n));
    BIO_free(bio);
    return pem;
}

} // namespace

TestPki TestPki::make(const std::string& name)
{
    static long serial = 1000;
    Pkey caKey = newKey();
    Cert ca = newCert(caKey.get(), name, ++serial);
    // The authority is its own issuer, which makes it a self-signed root.
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Has to be there before the leaf is made: the leaf's "keyid:always" copies this identifier
    // and fails without it.
    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    X509_sign(ca.get(), caKey.get(), EVP_sha256());

    Pkey leafKey = newKey();
    Cert leaf = newCert(leafKey.get(), "127.0.0.1", ++serial);
    X509_set_issuer_name(leaf.get(), X509_get_subject_name(ca.get()));
    addExtension(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    // Clients match an address against the IP entries here, not against the common name.
    addExtension(leaf.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(leaf.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    X509_sign(leaf.get(), caKey.get(), EVP_sha256());
    return {certPem(ca.get()), certPem(leaf.get()), privateKeyPem(leafKey.get())};
}

const TestPki& TestPki::trusted()
{
    static const TestPki pki = make("Tarnwick Test Mailbox CA");
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    const QSslCertificate ca(QByteArray::fromStdString(pki.caPem));
    // Checked on every call, so the authority is added once, and again if the default
    // configuration was replaced in between. Connections that start from the default configuration
    // afterwards accept the server certificate.
    if (!conf.caCertificates().contains(ca)) {
        conf.addCaCertificate(ca);
        QSslConfiguration::setDefaultConfiguration(conf);
    }
    return pki;
}

} // namespace testsupport
