#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace darvell {

using PublicKey = std::array<std::uint8_t, 32>;
using Sha256 = std::array<std::uint8_t, 32>;

// A raw Ed25519 public key written as base64 (44 characters) or hex (64).
std::optional<PublicKey> ParsePublicKey(const std::string& text);
std::string PublicKeyToBase64(const PublicKey& key);

// The bytes a data file's signature covers: the whole file with its
// signature field set to zero.
std::string DataFileSignedBytes(std::string file_bytes);
// True when the data file's embedded signature verifies with `key`.
bool VerifyDataFile(const std::string& file_bytes, const PublicKey& key);

// SHA-256 of a file; nullopt when it cannot be read.
std::optional<Sha256> FileSha256(const std::filesystem::path& file);

} // namespace darvell
