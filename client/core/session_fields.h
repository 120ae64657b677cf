#pragma once
#include <QString>

namespace darvell {

// The session fields every request carries. The main window implements it with its
// login fields (`offId`, `idHompy`, `telNo`).
class SessionFields {
public:
    virtual ~SessionFields() = default;
    // Office id once the login answered it, else empty.
    virtual QString offId() const = 0;
    // Web-service user id typed at login.
    virtual QString idHompy() const = 0;
    // The user's desk phone number typed at login.
    virtual QString telNo() const = 0;
};

// Plain values, for tests and for windows that have no login fields of their own.
class FixedSessionFields final : public SessionFields {
public:
    QString offId() const override { return off_id; }
    QString idHompy() const override { return user_id; }
    QString telNo() const override { return tel_no; }

    QString off_id;
    QString user_id;
    QString tel_no;
};

} // namespace darvell
