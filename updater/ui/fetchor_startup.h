#pragma once
#include "platform/widgets/dialogs.h"
#include "updater/ui/fetchor_arguments.h"

#include <QString>

namespace darvell {

// Checks before the updater's window is created.
class FetchorStartup {
public:
    static const QString kProtectedMarker;  // "자동업데이트보호폴더.txt"
    static const QString kProtectedMessage; // "자동 업데이트가 보호되는 폴더입니다."

    // False (after telling the user) when the updater must not run in `folder`: a folder
    // holding the marker file is a developer's folder that is never updated. "/ui_test"
    // passes.
    static bool may_run(const QString& folder, const FetchorArguments& arguments, Dialogs& dialogs);
};

} // namespace darvell
