/*
 * Decides, before any window exists, whether the updater may run in `folder`: a "/ui_test" run
 * always may; otherwise the presence of the marker file stops it with a warning.
 */
#include "updater/ui/fetchor_startup.h"

#include "platform/program_folder.h"

#include <QFileInfo>

namespace darvell {

const QString FetchorStartup::kProtectedMarker = QStringLiteral("자동업데이트보호폴더.txt");
const QString FetchorStartup::kProtectedMessage =
    QStringLiteral("자동 업데이트가 보호되는 폴더입니다.");

bool FetchorStartup::may_run(const QString& folder, const FetchorArguments& arguments,
                             Dialogs& dialogs) {
    if (arguments.ui_test())
        return true;
    // Only the existence of the marker inside `folder` matters; its content is never read.
    if (!QFileInfo::exists(ProgramFolder(folder).file(kProtectedMarker)))
        return true;
    dialogs.message(kProtectedMessage, QStringLiteral("fetchor"), Dialogs::Icon::Warning);
    return false;
}

} // namespace darvell
