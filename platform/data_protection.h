#pragma once
#include <QString>
#include <optional>

namespace darvell {

// Per-user protection of stored secrets. The protected form is printable ASCII.
class DataProtection {
public:
    virtual ~DataProtection() = default;
    virtual QString protect(const QString& plain) = 0;
    // nullopt when the text was not protected by this user or is damaged.
    virtual std::optional<QString> unprotect(const QString& protected_text) = 0;
};

// Secret Service (libsecret) when one runs; otherwise AES-256-GCM with a random
// per-user key kept in a file of mode 0600 in `key_folder`.
class UserDataProtection final : public DataProtection {
public:
    enum class Backend { Automatic, KeyFileOnly };

    explicit UserDataProtection(QString key_folder, Backend backend = Backend::Automatic);
    static UserDataProtection for_current_user();

    QString protect(const QString& plain) override;
    std::optional<QString> unprotect(const QString& protected_text) override;

    bool uses_secret_service() const { return secret_service_; }

private:
    QByteArray key();

    QString key_folder_;
    bool secret_service_ = false;
    QByteArray key_;
};

} // namespace darvell
