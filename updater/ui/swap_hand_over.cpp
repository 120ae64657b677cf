/*
 * Starts the swap helper on the new updater copy at most once a minute per window title, recording
 * each hand-over's time under that title's registry key.
 */
#include "updater/ui/swap_hand_over.h"

#include <QFileInfo>

namespace darvell {

const QString SwapHandOver::kLastChange = QStringLiteral("LastChange");
const QString SwapHandOver::kArchiveName = QStringLiteral("fetchor.tmp");
const QString SwapHandOver::kHelperName = QStringLiteral("swivex");

QString SwapHandOver::registry_key(const QString& window_title) {
    return QStringLiteral("SOFTWARE\\TesselUpdate\\") + window_title;
}

bool SwapHandOver::try_hand_over(const QString& folder, const QString& window_title,
                                 const QString& exe_name, const QString& parameter) {
    // `folder` must end with a separator because names are appended to it directly.
    if (!QFileInfo::exists(folder + kArchiveName))
        return false;
    const QString key = registry_key(window_title);
    // Seconds since 1970, low 32 bits, as the value has always been kept.
    const quint32 now = static_cast<quint32>(clock_.now().toSecsSinceEpoch());
    const quint32 last =
        registry_.read(RegistryStore::Hive::LocalMachine, key, kLastChange).toUInt();
    // Widening to 64 bits keeps a stored value near the 32-bit maximum from wrapping. A hand-over
    // 60 seconds or less after the last one is refused.
    if (static_cast<quint64>(last) + 60 >= now)
        return false;
    // A value that cannot be written does not stop the hand-over.
    registry_.create_key(RegistryStore::Hive::LocalMachine, key);
    registry_.write(RegistryStore::Hive::LocalMachine, key, kLastChange, QString::number(now));

    // The helper gets the updater name, the archive, the name to restart and then the optional
    // parameter.
    QStringList arguments{exe_name, kArchiveName, exe_name};
    if (!parameter.isEmpty())
        arguments << parameter;
    launcher_.start_program(folder + kHelperName, arguments, folder);
    return true;
}

} // namespace darvell
