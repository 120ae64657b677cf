#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "updater/engine/update_files.h"

namespace darvell {

struct PackOptions {
    std::filesystem::path app_folder; // the application as installed
    std::filesystem::path out_folder; // server root; the release goes to out/name/
    std::string name;                 // product folder on the servers
    std::int32_t version = 0;
    std::vector<std::string> urls;     // up to four server base addresses
    std::filesystem::path private_key; // Ed25519 PEM; empty = unsigned release
};

// Turns an application folder into the server layout:
//   out/name/u_ver.dat
//   out/name/version/u_dat.dat_version.dat  (zip with the entry "u_dat.dat")
//   out/name/version/<path>.zip             (one per file)
// Zip entries carry the files' times as wall clock of UTC+9, the zone the
// item check measures against; the list carries the true UTC times.
// Signed releases hold each file's SHA-256 and the list's signature.
class ReleasePacker {
public:
    explicit ReleasePacker(PackOptions options) : options_(std::move(options)) {}
    bool Pack();
    const std::string& error() const { return error_; }
    const std::vector<UDatItem>& items() const { return items_; }
    const UDatHeader& header() const { return header_; }

    // Working files of the updater are never part of a release.
    static bool IsWorkingFile(const std::string& relative_path);

private:
    bool Fail(const std::string& text);

    PackOptions options_;
    std::string error_;
    UDatHeader header_;
    std::vector<UDatItem> items_;
};

// Signs a data file in place (its signature field). False when the key
// cannot be read.
bool SignDataFile(std::string& data_file_bytes, const std::filesystem::path& private_key);

// Creates an Ed25519 key pair: the private key as PEM (mode 0600) and the
// public key as base64 for fetchor.ini.
bool GenerateKeyPair(const std::filesystem::path& private_key, std::string& public_base64);

} // namespace darvell
