/*
 * Creates a throwaway P-256 certificate authority and a server certificate it signs, entirely in
 * memory through OpenSSL, and gives them out as PEM text or as a ca.pem file. generate makes the
 * CA key and a self-signed CA certificate first, then the server key and a certificate issued by
 * that CA, so the CA must exist before the server certificate. Keys and certificates are held in
 * unique_ptr with deleters that free them through OpenSSL. A failed key generation, extension or
 * signature throws std::runtime_error.
 */
#include "standin/office/test_certificates.h"

#include <filesystem>
#include <fstream>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace darvell::standin {

void X509Deleter::operator()(X509* x) const {
    X509_free(x);
}
void KeyDeleter::operator()(EVP_PKEY* k) const {
    EVP_PKEY_free(k);
}

namespace {

// Turns a failed OpenSSL step into std::runtime_error whose text names the step after the "test
// certificates: " prefix.
void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

KeyPtr make_key() {
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

// The issuer is set in the context so that "keyid:always" can read the signer's subject key
// identifier. X509_add_ext stores a copy, which is why the built extension is freed right after.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509Ptr make_cert(EVP_PKEY* key, const std::string& cn, X509* issuer, EVP_PKEY* issuer_key,
                  bool ca) {
    X509Ptr cert(X509_new());
    check(cert != nullptr, "certificate");
    // The version field counts from zero, so 2 means an X.509 v3 certificate, which the extensions
    // below need.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 128-bit random serial positive when it is encoded as an ASN.1
    // INTEGER.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from one hour before now, which allows for some clock difference, until 30 days ahead
    // (60*60*24*30 = 2,592,000 seconds).
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 30);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Darvell stand-in"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    // Without an issuer the certificate is self-signed: it names itself as issuer and is signed
    // with its own key at the signing step.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    // The CA needs this identifier because the server certificate's authority key identifier
    // ("keyid:always") is copied from it.
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (ca) {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert.get(), signer, NID_key_usage,
                      "critical,digitalSignature,keyEncipherment");
        add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    check(X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signing");
    return cert;
}

// BIO_get_mem_data points into the BIO's own buffer, so the text is copied into a string before
// the BIO is freed.
std::string pem_of(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return out;
}

} // namespace

TestCertificates TestCertificates::generate(const std::string& common_name) {
    TestCertificates out;
    out.ca_key = make_key();
    out.ca = make_cert(out.ca_key.get(), common_name, nullptr, nullptr, true);
    out.server_key = make_key();
    out.server =
        make_cert(out.server_key.get(), "127.0.0.1", out.ca.get(), out.ca_key.get(), false);
    return out;
}

std::string TestCertificates::ca_pem() const {
    return pem_of(ca.get());
}
std::string TestCertificates::server_pem() const {
    return pem_of(server.get());
}

// The returned path is absolute, and an existing ca.pem is truncated and rewritten.
std::string TestCertificates::write_ca(const std::string& folder) const {
    std::filesystem::create_directories(folder);
    const std::string path =
        std::filesystem::absolute(std::filesystem::path(folder) / "ca.pem").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << ca_pem();
    return path;
}

} // namespace darvell::standin
