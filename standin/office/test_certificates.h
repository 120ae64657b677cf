#pragma once
#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace darvell::standin {

struct X509Deleter {
    void operator()(X509* x) const;
};
struct KeyDeleter {
    void operator()(EVP_PKEY* k) const;
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// A fresh test certificate authority and a server certificate it signed for the
// loopback address (IP 127.0.0.1 and the name localhost), made at start.
struct TestCertificates {
    X509Ptr ca;
    KeyPtr ca_key;
    X509Ptr server;
    KeyPtr server_key;

    static TestCertificates generate(const std::string& common_name = "Darvell stand-in test CA");
    std::string ca_pem() const;
    std::string server_pem() const;
    // Writes ca.pem into `folder` (created when missing); returns its path.
    std::string write_ca(const std::string& folder) const;
};

} // namespace darvell::standin
