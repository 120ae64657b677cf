/*
 * Reads the release's trust material with OpenSSL: ParsePublicKey turns a hex or base64 Ed25519
 * key into 32 raw bytes, and VerifyDataFile checks the signature embedded in a data file against
 * the file's own bytes. Before verifying, DataFileSignedBytes zeroes the signature field, the same
 * as it stood when the file was signed. FileSha256 streams a file into a SHA-256 digest so an
 * item's content can be compared with a listed digest.
 */
#include "updater/engine/release_signature.h"

#include "updater/engine/update_files.h"

#include <cstdio>
#include <cstring>
#include <openssl/evp.h>
#include <vector>

namespace darvell {

// Spaces, tabs and line breaks are stripped first, so a key split over several lines still has the
// exact length that selects hex or base64.
std::optional<PublicKey> ParsePublicKey(const std::string& raw) {
    std::string text;
    for (char c : raw)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            text += c;
    PublicKey key{};
    if (text.size() == 64) {
        for (size_t i = 0; i < 32; ++i) {
            unsigned v = 0;
            // Each pair of characters gives one byte, so 64 characters fill all 32 key bytes.
            if (std::sscanf(text.c_str() + 2 * i, "%2x", &v) != 1)
                return std::nullopt;
            key[i] = static_cast<std::uint8_t>(v);
        }
        return key;
    }
    if (text.size() == 44) {
        unsigned char out[48];
        // 44 characters decode as 11 groups of 3 bytes, which is 33 bytes. The check below
        // requires exactly one trailing '=', so only the first 32 bytes are kept.
        int n = EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(text.data()), 44);
        // EVP_DecodeBlock counts the padding bytes; 44 characters with one '=' carry 32 bytes.
        if (n != 33 || text[43] != '=' || text[42] == '=')
            return std::nullopt;
        std::memcpy(key.data(), out, 32);
        return key;
    }
    return std::nullopt;
}

std::string PublicKeyToBase64(const PublicKey& key) {
    unsigned char out[64];
    // 32 bytes encode as 44 characters. EVP_EncodeBlock also writes a terminating zero, which the
    // 64-byte buffer holds, and n excludes it.
    int n = EVP_EncodeBlock(out, key.data(), static_cast<int>(key.size()));
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

// The bytes are taken by value and the caller's bytes stay unchanged. A file too short to hold the
// field comes back unaltered.
std::string DataFileSignedBytes(std::string file_bytes) {
    if (file_bytes.size() >= kUDatSignatureOffset + kUDatSignatureSize)
        std::memset(file_bytes.data() + kUDatSignatureOffset, 0, kUDatSignatureSize);
    return file_bytes;
}

bool VerifyDataFile(const std::string& file_bytes, const PublicKey& key) {
    if (file_bytes.size() < kUDatHeaderSize)
        return false;
    const std::string signed_bytes = DataFileSignedBytes(file_bytes);
    // The signature is read from the untouched bytes, while the message is the zeroed copy.
    // Ed25519 is verified in one call, with no separate digest, so both digest arguments are null.
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
    if (!pkey)
        return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok =
        ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
        EVP_DigestVerify(
            ctx, reinterpret_cast<const unsigned char*>(file_bytes.data()) + kUDatSignatureOffset,
            kUDatSignatureSize, reinterpret_cast<const unsigned char*>(signed_bytes.data()),
            signed_bytes.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok;
}

std::optional<Sha256> FileSha256(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return std::nullopt;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    // The file is read in 32 KiB blocks. A read of zero bytes ends the loop both at end of file
    // and on error, so ferror below tells the two apart. An empty file yields the digest of empty
    // input.
    std::vector<unsigned char> block(0x8000);
    while (ok) {
        size_t n = std::fread(block.data(), 1, block.size(), f);
        if (n == 0)
            break;
        ok = EVP_DigestUpdate(ctx, block.data(), n) == 1;
    }
    ok = ok && !std::ferror(f);
    Sha256 digest{};
    unsigned len = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest.data(), &len) == 1 && len == digest.size();
    EVP_MD_CTX_free(ctx);
    std::fclose(f);
    if (!ok)
        return std::nullopt;
    return digest;
}

} // namespace darvell
