#pragma once
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/registry_store.h"

#include <QString>

namespace darvell {

// Hands the updater over to the swap helper when a run delivered a new copy of it as
// "fetchor.tmp". The time of the last hand-over is kept in the registry store so that a
// swap that keeps failing cannot restart the updater more than once a minute.
class SwapHandOver {
public:
    SwapHandOver(RegistryStore& registry, const Clock& clock, Launcher& launcher)
        : registry_(registry), clock_(clock), launcher_(launcher) {}

    static QString registry_key(const QString& window_title);
    static const QString kLastChange;
    static const QString kArchiveName; // "fetchor.tmp"
    static const QString kHelperName;  // the swap helper's program name

    // `folder`: the updater folder (with '/'), `exe_name`: the updater's file name,
    // `parameter`: the restart parameter (may be empty). True when the helper was started.
    bool try_hand_over(const QString& folder, const QString& window_title, const QString& exe_name,
                       const QString& parameter);

private:
    RegistryStore& registry_;
    const Clock& clock_;
    Launcher& launcher_;
};

} // namespace darvell
