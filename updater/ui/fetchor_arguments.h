#pragma once
#include <QString>
#include <QStringList>

namespace darvell {

// The updater's command line (without the program itself). Keywords ignore case.
//   "/ui_test" anywhere          show the window, run nothing
//   "/app_param" VALUE           extra parameter for the application (repeatable)
//   "...swivex_param VALUE"      the application parameter carried through a restart
class FetchorArguments {
public:
    static FetchorArguments parse(const QStringList& arguments);

    bool ui_test() const { return ui_test_; }
    const QStringList& app_params() const { return app_params_; }

    // The parameters the application is started with: the settings' `app_param` plus
    // " VALUE" for every "/app_param"; when that is empty, the value carried by the last
    // "/swivex_param" argument.
    QString application_parameter(const QString& settings_app_param) const;

    // The parameter handed to the swap helper for the restart: "/swivex_param VALUE" with
    // the last "/app_param" value; empty when there is none.
    QString swivex_parameter() const;

    static const QString kUiTest;
    static const QString kAppParam;
    static const QString kSwivexParam;

private:
    bool ui_test_ = false;
    QStringList app_params_;
    QStringList swivex_values_;
};

} // namespace darvell
