/*
 * Splits the updater's command line into the UI-test flag, repeated application parameters and
 * values carried by swivex keywords. It then builds the strings handed to the application and to
 * the swap helper.
 */
#include "updater/ui/fetchor_arguments.h"

namespace darvell {

const QString FetchorArguments::kUiTest = QStringLiteral("/ui_test");
const QString FetchorArguments::kAppParam = QStringLiteral("/app_param");
const QString FetchorArguments::kSwivexParam = QStringLiteral("/swivex_param");

FetchorArguments FetchorArguments::parse(const QStringList& arguments) {
    FetchorArguments out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // A substring match, so the keyword counts inside any argument.
        if (arg.contains(kUiTest, Qt::CaseInsensitive))
            out.ui_test_ = true;
        if (arg.compare(kAppParam, Qt::CaseInsensitive) == 0) {
            // The value is consumed with ++i and is never checked for keywords; a trailing
            // /app_param with no value is dropped.
            if (i + 1 < arguments.size())
                out.app_params_.push_back(arguments[++i]);
            continue;
        }
        const qsizetype at = arg.indexOf(kSwivexParam, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            // The keyword, one separating character, then the value.
            out.swivex_values_.push_back(arg.mid(at + kSwivexParam.size() + 1).trimmed());
        }
    }
    return out;
}

QString FetchorArguments::application_parameter(const QString& settings_app_param) const {
    QString param = settings_app_param;
    for (const QString& value : app_params_)
        param += QLatin1Char(' ') + value;
    if (param.isEmpty() && !swivex_values_.isEmpty())
        param = swivex_values_.last();
    return param;
}

QString FetchorArguments::swivex_parameter() const {
    if (app_params_.isEmpty())
        return {};
    return kSwivexParam + QLatin1Char(' ') + app_params_.last();
}

} // namespace darvell
