/*
 * Builds a release for the update servers from an installed application folder, and provides the
 * two Ed25519 helpers the release tool needs. Pack first checks the options and lists the folder's
 * regular files in sorted order. For each file it records a list item (times, size, CRC, and the
 * SHA-256 when signing) and writes a one-entry zip beside it. It then encodes the header and items
 * into the data file, signs it when a private key is given, zips it, and writes the version file
 * last, holding the release number and the list's CRC-32. Any failure stops Pack at once and
 * leaves its text in error_ through Fail.
 */
#include "tools/pack/release_packer.h"

#include "common/unzip/file_crc.h"
#include "tools/pack/zip_writer.h"
#include "updater/engine/release_signature.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <zlib.h>

namespace darvell {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kReleaseZoneOffset = 9 * 3600; // UTC+9

// Replaces the file's contents; the result is the stream state after the write, so a failed open
// and a failed write both give false.
bool WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Returns a key the caller must free with EVP_PKEY_free, or null when the file cannot be opened,
// is not a PEM private key, or holds a key of another type, so SignDataFile signs only with
// Ed25519.
EVP_PKEY* ReadPrivateKey(const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (key && EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

} // namespace

// Compares the whole relative path, case-sensitively, so only these exact names at the top of the
// application folder are left out; the same name inside a subfolder is still packed.
bool ReleasePacker::IsWorkingFile(const std::string& path) {
    static const char* names[] = {"u_ver.dat", "u_dat.dat", "fetchor.tmp", "~u_temp0.tmp",
                                  "~u_temp1.tmp"};
    for (const char* n : names)
        if (path == n)
            return true;
    return false;
}

bool ReleasePacker::Fail(const std::string& text) {
    error_ = text;
    return false;
}

bool ReleasePacker::Pack() {
    const PackOptions& o = options_;
    if (o.name.empty() || o.name.size() > 255)
        return Fail("the product name must have 1 to 255 bytes");
    // The copy loop below indexes header_.url by position, and this limit keeps it within four
    // slots.
    if (o.urls.size() > 4)
        return Fail("at most four server addresses");
    std::error_code ec;
    if (!fs::is_directory(o.app_folder, ec))
        return Fail("no application folder: " + o.app_folder.string());

    std::vector<std::string> files;
    // An iteration error ends the loop and is reported after it, instead of packing a partial
    // list.
    for (auto it = fs::recursive_directory_iterator(o.app_folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_regular_file follows links, so the symlink test is what keeps links to regular files
        // out of the release.
        if (!it->is_regular_file() || it->is_symlink())
            continue;
        const std::string rel = fs::relative(it->path(), o.app_folder).generic_string();
        if (!IsWorkingFile(rel))
            files.push_back(rel);
    }
    if (ec)
        return Fail("cannot list " + o.app_folder.string());
    // Sorting gives a fixed item order, so packing the same folder twice lists the files the same
    // way.
    std::sort(files.begin(), files.end());

    const fs::path product = o.out_folder / o.name;
    const fs::path release = product / std::to_string(o.version);
    fs::create_directories(release, ec);
    if (ec)
        return Fail("cannot create " + release.string());

    items_.clear();
    for (const std::string& rel : files) {
        // The check runs before anything is written for this file; zips already written for
        // earlier files stay on disk when it fails.
        if (rel.size() > 250)
            return Fail("path too long: " + rel);
        const fs::path source = o.app_folder / rel;
        struct stat st {};
        if (::stat(source.c_str(), &st) != 0)
            return Fail("cannot read " + rel);
        // The size goes into 32-bit item fields, so a larger file is refused rather than
        // truncated.
        if (static_cast<std::uint64_t>(st.st_size) > 0xFFFFFFFFull)
            return Fail("file larger than 4 GB: " + rel);
        UDatItem item;
        item.flag = 1;
        item.path = rel;
        item.write_time = UnixSecondsToFiletime(st.st_mtime);
        item.file_size = static_cast<std::uint32_t>(st.st_size);
        item.crc = FileCrc(source);
        // The digest is always computed, so an unreadable file fails even an unsigned pack, but it
        // is stored only when a private key is set.
        auto digest = FileSha256(source);
        if (!digest)
            return Fail("cannot read " + rel);
        if (!o.private_key.empty())
            item.sha256 = *digest;
        // Each archive sits at the file's relative path plus .zip under the release folder, e.g.
        // bin/app at version 7 goes to out/name/7/bin/app.zip, and the updater requests the same
        // name.
        item.url = rel + ".zip";

        ZipEntry entry;
        entry.name = rel;
        entry.source = source;
        // The entry time is the UTC mtime shifted to UTC+9 wall clock, while item.write_time keeps
        // the true UTC time; CPUpdate::TimeDifference adds the same nine hours when it compares
        // the two.
        entry.local_time = static_cast<std::int64_t>(st.st_mtime) + kReleaseZoneOffset;
        // Only permission bits are passed; WriteZip adds the file-type bits itself.
        entry.mode = st.st_mode & 0777;
        const fs::path zip = release / item.url;
        fs::create_directories(zip.parent_path(), ec);
        if (!WriteZip(zip, {entry}))
            return Fail("cannot write " + zip.string());
        // down_size is the compressed archive size, the byte count the updater downloads and sums
        // into its totals.
        const auto zip_size = fs::file_size(zip, ec);
        if (ec || zip_size > 0xFFFFFFFFull)
            return Fail("cannot size " + zip.string());
        item.down_size = static_cast<std::uint32_t>(zip_size);
        items_.push_back(item);
    }

    header_ = UDatHeader{};
    header_.version = o.version;
    header_.item_count = static_cast<std::int32_t>(items_.size());
    header_.name = o.name;
    for (size_t i = 0; i < o.urls.size(); ++i)
        header_.url[i] = o.urls[i];
    // Signing comes after every item is appended, so what gets signed is the finished list.
    std::string data = EncodeUDatHeader(header_);
    for (const UDatItem& item : items_)
        data += EncodeUDatItem(item);
    if (!o.private_key.empty() && !SignDataFile(data, o.private_key))
        return Fail("cannot sign with " + o.private_key.string());
    // header_ takes the signature bytes from the finished data, so header() shows what was signed;
    // for an unsigned release it copies whatever the encoder left in that field.
    std::memcpy(header_.signature.data(), data.data() + kUDatSignatureOffset, kUDatSignatureSize);

    ZipEntry data_entry;
    data_entry.name = "u_dat.dat";
    data_entry.data = data;
    data_entry.local_time = static_cast<std::int64_t>(std::time(nullptr)) + kReleaseZoneOffset;
    // Named u_dat.dat_<version>.dat, e.g. u_dat.dat_7.dat, the same name CPUpdate::UpdateProc
    // builds from the server's version.
    const fs::path data_zip = release / ("u_dat.dat_" + std::to_string(o.version) + ".dat");
    if (!WriteZip(data_zip, {data_entry}))
        return Fail("cannot write " + data_zip.string());

    UVer ver;
    ver.version = o.version;
    // The CRC-32 covers the uncompressed list; the updater compares it with FileCrc of its local
    // u_dat.dat to decide whether to fetch the list again.
    ver.crc = static_cast<std::uint32_t>(crc32(crc32(0L, nullptr, 0),
                                               reinterpret_cast<const unsigned char*>(data.data()),
                                               static_cast<unsigned>(data.size())));
    // The version file goes last: servers announce a release only when it is complete.
    if (!WriteFile(product / "u_ver.dat", EncodeUVer(ver)))
        return Fail("cannot write u_ver.dat");
    return true;
}

bool SignDataFile(std::string& bytes, const fs::path& private_key) {
    // Data shorter than a header has no signature field to fill.
    if (bytes.size() < kUDatHeaderSize)
        return false;
    EVP_PKEY* key = ReadPrivateKey(private_key);
    if (!key)
        return false;
    const std::string signed_bytes = DataFileSignedBytes(bytes);
    unsigned char signature[kUDatSignatureSize];
    size_t length = sizeof signature;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 signs the whole message in one call, so EVP_DigestSignInit takes no digest; the
    // length check makes sure the signature fills the header field exactly.
    bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
              EVP_DigestSign(ctx, signature, &length,
                             reinterpret_cast<const unsigned char*>(signed_bytes.data()),
                             signed_bytes.size()) == 1 &&
              length == kUDatSignatureSize;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    // bytes changes only on success, so a failed signing leaves the caller's data as it was.
    if (ok)
        std::memcpy(bytes.data() + kUDatSignatureOffset, signature, kUDatSignatureSize);
    return ok;
}

bool GenerateKeyPair(const fs::path& private_key, std::string& public_base64) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        return false;
    PublicKey raw{};
    size_t length = raw.size();
    bool ok = EVP_PKEY_get_raw_public_key(key, raw.data(), &length) == 1 && length == raw.size();
    std::FILE* f = nullptr;
    if (ok) {
        // A umask of 077 makes fopen create the key file readable and writable by the owner only;
        // the old mask is restored right after, so later file creation in the process is
        // unaffected.
        const mode_t old = ::umask(077);
        f = std::fopen(private_key.c_str(), "wb");
        ::umask(old);
        ok = f && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        // A failing fclose can mean the PEM was not fully written, so it fails the whole call.
        if (f && std::fclose(f) != 0)
            ok = false;
    }
    EVP_PKEY_free(key);
    // public_base64 is set only when the private key file was written, so a caller never receives
    // a public key without its private half.
    if (ok)
        public_base64 = PublicKeyToBase64(raw);
    return ok;
}

} // namespace darvell
