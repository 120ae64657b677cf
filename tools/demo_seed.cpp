// Prepares a program folder for the demo: the demo office's login remembered with
// auto-login, and the local version file. Usage: darvell-demo-seed PROGRAM_FOLDER
#include "client/core/remembered_credentials.h"
#include "client/core/update_frm.h"
#include "platform/data_protection.h"
#include "platform/program_folder.h"
#include "platform/registry_store.h"
#include "standin/office/demo_office.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace darvell;
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Exactly one argument, the program folder; anything else prints the usage and exits with 2.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: darvell-demo-seed PROGRAM_FOLDER\n");
        return 2;
    }
    const ProgramFolder folder(args[1]);
    auto protection = UserDataProtection::for_current_user();
    auto registry = RegistryStore::for_current_user();
    // Stores the demo login for the current user through the registry store and user data
    // protection, with both flags set.
    RememberedCredentials(registry, protection)
        .save(true, true, QString::fromUtf8(standin::DemoLogin::kPhone),
              QString::fromUtf8(standin::DemoLogin::kUserId),
              QString::fromUtf8(standin::DemoLogin::kPassword));
    QFile version(folder.file(QStringLiteral("version.txt")));
    // An existing version file is left untouched; if it cannot be opened nothing is written and
    // the tool still exits 0.
    if (!version.exists() && version.open(QIODevice::WriteOnly))
        version.write("1.02.47\r\n");
    return 0;
}
