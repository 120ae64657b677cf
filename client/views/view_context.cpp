/*
 * Holds the views' shared helpers. Pictures loads each picture file once and caches it by name.
 * log_failure writes a failure entry under the "mainFrm" source. open_admin_page builds the
 * administration login address with the trimmed id, the scrambled password and the return page,
 * and hands it to the launcher.
 */
#include "client/views/view_context.h"

// request_layer.h holds a QPointer<QWidget>, which needs the whole class.
#include <QWidget>

#include "client/core/activity_log.h"
#include "client/core/cfunction.h"
#include "client/core/request_layer.h"
#include "platform/launcher.h"

namespace darvell {

// The first request loads the file; the result, null or not, is then served from the cache.
const QPixmap& Pictures::get(const QString& name) {
    auto it = cache_.find(name);
    if (it == cache_.end())
        it = cache_.insert(name, QPixmap(folder_.file(name)));
    return *it;
}

void ViewContext::log_failure(const QString& label, const QString& message) const {
    log.write_log(QStringLiteral("mainFrm"), label, ActivityLog::except_text(message));
}

void open_admin_page(const ViewContext& context, const QString& user_id, const QString& password,
                     const QString& page) {
    // The id is percent-encoded so that it cannot add parameters of its own.
    const QString address =
        context.requests.address(QStringLiteral("/hp_admin/login_app.php")).toString() +
        QStringLiteral("?mode=LOGIN_ACTION&user_id=") +
        QString::fromLatin1(QUrl::toPercentEncoding(user_id.trimmed())) +
        QStringLiteral("&user_pwd=") + scramble_fixed(password.trimmed()) +
        QStringLiteral("&return_url=/hp_admin/main.php?class=") + page;
    // The page text is appended as given after class=, and tolerant parsing lets QUrl accept the
    // assembled text.
    const QUrl url(address, QUrl::TolerantMode);
    context.launcher.open_url(url);
}

} // namespace darvell
