#pragma once
#include <QString>
#include <optional>

namespace darvell {

// A dotted version read as one integer with the dots removed ("1.02.47" gives 10247).
std::optional<qint64> numeric_version(const QString& text);

// What the update check concludes from the local and the service version texts.
enum class UpdateDecision { Offer, Nothing, CheckError };
UpdateDecision decide_update(const QString& local_text, const QString& service_text);

} // namespace darvell
