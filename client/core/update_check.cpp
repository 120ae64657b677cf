/*
 * Turns dotted version texts into integers and compares them to decide whether an update is
 * offered.
 */
#include "client/core/update_check.h"

namespace darvell {

std::optional<qint64> numeric_version(const QString& text) {
    QString digits = text.trimmed();
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

UpdateDecision decide_update(const QString& local_text, const QString& service_text) {
    const auto local = numeric_version(local_text);
    const auto service = numeric_version(service_text);
    // Either text failing to parse once its dots are removed, such as empty or lettered text,
    // gives CheckError. Equal numbers give Nothing.
    if (!local || !service)
        return UpdateDecision::CheckError;
    return *local < *service ? UpdateDecision::Offer : UpdateDecision::Nothing;
}

} // namespace darvell
