/*
 * Protects one user's secrets in one of two ways. The first stores them in the desktop Secret
 * Service and returns a random reference marked with kSecretPrefix. The second encrypts them with
 * AES-256-GCM under a 32-byte key file created on first use and marks the result with kGcmPrefix.
 * protect tries the Secret Service only if the constructor found it reachable, and falls back to
 * the key file when storing fails. unprotect chooses its path from the prefix alone, whatever the
 * object's backend.
 */
#include "platform/data_protection.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

namespace darvell {
namespace {

// The key is 32 bytes for AES-256. The nonce is 12 bytes and the authentication tag 16 bytes.
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
const QString kGcmPrefix = QStringLiteral("dpg1:");
const QString kSecretPrefix = QStringLiteral("dps1:");

// The schema has a single string attribute, "ref". protect stores each secret under it and
// unprotect looks the secret up by it.
const SecretSchema* darvell_schema() {
    static const SecretSchema schema = {
        "org.darvell.StoredSecret",
        SECRET_SCHEMA_NONE,
        {{"ref", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// Requires a session bus address and no DARVELL_NO_SECRET_SERVICE variable, then connects
// synchronously. An error or a null service counts as unreachable, and the service reference is
// released at once.
bool secret_service_reachable() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        !qEnvironmentVariableIsEmpty("DARVELL_NO_SECRET_SERVICE"))
        return false;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error) {
        g_error_free(error);
        return false;
    }
    const bool ok = service != nullptr;
    if (service)
        g_object_unref(service);
    return ok;
}

// One routine serves both directions, with no associated data. Encrypting resizes *tag to 16 bytes
// and fills it. Decrypting reads the expected tag from *tag. Any failed step gives nullopt, and
// the context is freed on every path once it exists.
std::optional<QByteArray> gcm(bool encrypt, const QByteArray& key, const QByteArray& nonce,
                              const QByteArray& in, QByteArray* tag) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return std::nullopt;
    QByteArray out(in.size() + 16, '\0');
    int len = 0, total = 0;
    bool ok =
        (encrypt ? EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr)
                 : EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr)) == 1;
    // The nonce length is set between the two Init calls: the first picks the cipher, the second
    // supplies the key and nonce.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1;
    auto k = reinterpret_cast<const unsigned char*>(key.constData());
    auto n = reinterpret_cast<const unsigned char*>(nonce.constData());
    ok = ok && (encrypt ? EVP_EncryptInit_ex(ctx, nullptr, nullptr, k, n)
                        : EVP_DecryptInit_ex(ctx, nullptr, nullptr, k, n)) == 1;
    auto o = reinterpret_cast<unsigned char*>(out.data());
    auto i = reinterpret_cast<const unsigned char*>(in.constData());
    ok = ok && (encrypt ? EVP_EncryptUpdate(ctx, o, &len, i, static_cast<int>(in.size()))
                        : EVP_DecryptUpdate(ctx, o, &len, i, static_cast<int>(in.size()))) == 1;
    total = len;
    // The tag must be set before DecryptFinal, because that is where the tag is checked; a
    // mismatch makes Final fail.
    if (ok && !encrypt)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag->data()) == 1;
    ok = ok && (encrypt ? EVP_EncryptFinal_ex(ctx, o + total, &len)
                        : EVP_DecryptFinal_ex(ctx, o + total, &len)) == 1;
    // GCM adds no padding, so total equals the input size and the 16 spare bytes are trimmed
    // below.
    total += len;
    if (ok && encrypt) {
        tag->resize(kTagBytes);
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag->data()) == 1;
    }
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    out.resize(total);
    return out;
}

} // namespace

UserDataProtection::UserDataProtection(QString key_folder, Backend backend)
    : key_folder_(std::move(key_folder)) {
    // The probe runs once per object. With KeyFileOnly it is skipped and only the key file is
    // used.
    secret_service_ = backend == Backend::Automatic && secret_service_reachable();
}

UserDataProtection UserDataProtection::for_current_user() {
    return UserDataProtection(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/darvell"));
}

// Returns the cached key when there is one. Otherwise it accepts a key file only if it is exactly
// 32 bytes, and in any other case writes a fresh random key over the file. A replaced file means
// texts protected with the old key no longer decrypt.
QByteArray UserDataProtection::key() {
    if (!key_.isEmpty())
        return key_;
    const QString path = key_folder_ + QStringLiteral("/protect.key");
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        QByteArray k = f.readAll();
        if (k.size() == kKeyBytes)
            return key_ = k;
    }
    QDir().mkpath(key_folder_);
    QByteArray k(kKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(k.data()), kKeyBytes) != 1)
        return {};
    const QByteArray native = QFile::encodeName(path);
    // A 077 umask keeps the new file private from the moment it is created. chmod also tightens an
    // existing file, since truncating it keeps its old mode.
    const mode_t old_mask = umask(077);
    QFile out(path);
    const bool written =
        out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(k) == kKeyBytes;
    out.close();
    umask(old_mask);
    chmod(native.constData(), 0600);
    // On a failed write the key is not cached, so the next call tries again. Callers treat the
    // empty result as failure.
    if (!written)
        return {};
    return key_ = k;
}

QString UserDataProtection::protect(const QString& plain) {
    if (secret_service_) {
        // Each secret gets a new UUID as its reference; the protected text holds only that
        // reference.
        const QByteArray ref = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
        GError* error = nullptr;
        const bool ok = secret_password_store_sync(
            darvell_schema(), SECRET_COLLECTION_DEFAULT, "Darvell stored password",
            plain.toUtf8().constData(), nullptr, &error, "ref", ref.constData(), nullptr);
        if (error)
            g_error_free(error);
        // If storing fails, the key file path below is used instead.
        if (ok)
            return kSecretPrefix + QString::fromLatin1(ref);
    }
    const QByteArray k = key();
    if (k.isEmpty())
        return {};
    QByteArray nonce(kNonceBytes, '\0');
    // A new random nonce is drawn for every call.
    RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceBytes);
    QByteArray tag;
    auto cipher = gcm(true, k, nonce, plain.toUtf8(), &tag);
    if (!cipher)
        return {};
    // Layout is nonce, ciphertext, tag, in base64. For example, 5 bytes of UTF-8 give 12+5+16 = 33
    // bytes, which is 44 characters after the prefix.
    return kGcmPrefix + QString::fromLatin1((nonce + *cipher + tag).toBase64());
}

std::optional<QString> UserDataProtection::unprotect(const QString& protected_text) {
    if (protected_text.startsWith(kSecretPrefix)) {
        const QByteArray ref = protected_text.mid(kSecretPrefix.size()).toLatin1();
        GError* error = nullptr;
        gchar* value = secret_password_lookup_sync(darvell_schema(), nullptr, &error, "ref",
                                                   ref.constData(), nullptr);
        if (error)
            g_error_free(error);
        // A failed lookup or a missing item both give nullopt.
        if (!value)
            return std::nullopt;
        QString out = QString::fromUtf8(value);
        secret_password_free(value);
        return out;
    }
    if (!protected_text.startsWith(kGcmPrefix))
        return std::nullopt;
    const QByteArray blob =
        QByteArray::fromBase64(protected_text.mid(kGcmPrefix.size()).toLatin1());
    // At least 28 bytes are needed to hold the nonce and the tag; anything shorter is rejected
    // before the key is read or created.
    if (blob.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    const QByteArray k = key();
    if (k.isEmpty())
        return std::nullopt;
    // The ciphertext is whatever lies between the first 12 bytes and the last 16 bytes.
    QByteArray tag = blob.right(kTagBytes);
    auto plain = gcm(false, k, blob.left(kNonceBytes),
                     blob.mid(kNonceBytes, blob.size() - kNonceBytes - kTagBytes), &tag);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

} // namespace darvell
