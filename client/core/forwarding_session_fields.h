#pragma once
#include "client/core/session_fields.h"

namespace darvell {

// Lets the request layer be built before the window that owns the session fields.
class ForwardingSessionFields final : public SessionFields {
public:
    void set_target(const SessionFields* target) { target_ = target; }
    QString offId() const override { return target_ ? target_->offId() : QString(); }
    QString idHompy() const override { return target_ ? target_->idHompy() : QString(); }
    QString telNo() const override { return target_ ? target_->telNo() : QString(); }

private:
    const SessionFields* target_ = nullptr;
};

} // namespace darvell
