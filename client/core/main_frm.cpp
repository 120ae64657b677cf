#include "client/core/main_frm.h"

#include "client/core/activity_log.h"
#include "client/core/settings.h"
#include "platform/widgets/dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace darvell {

TmainFrm::TmainFrm(Settings& settings, ActivityLog& log, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), settings_(settings), log_(log), dialogs_(dialogs) {
    setObjectName(QStringLiteral("mainFrm"));
    setWindowTitle(QStringLiteral("Darvell"));
    setStyleSheet(QStringLiteral(
        "#mainFrm { background: #f4f6fa; }"
        "QLineEdit { border: 1px solid #c8cfdb; border-radius: 4px; padding: 6px; background: "
        "white; }"
        "QPushButton#login { background: #2f6fde; color: white; border: none; border-radius: 4px;"
        " padding: 8px; font-weight: bold; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(build_login_panel());
    resize(320, 420);
}

QString TmainFrm::idHompy() const {
    return idHompy_ ? idHompy_->text() : QString();
}

QString TmainFrm::telNo() const {
    return telNo_ ? telNo_->text() : QString();
}

QWidget* TmainFrm::build_login_panel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FlatPanel1"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(28, 32, 28, 28);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Darvell"), panel);
    title->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: bold; color: #1f3d7a;"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(16);
    telNo_ = new QLineEdit(panel);
    telNo_->setObjectName(QStringLiteral("telNo"));
    telNo_->setPlaceholderText(QStringLiteral("전화번호"));
    idHompy_ = new QLineEdit(panel);
    idHompy_->setObjectName(QStringLiteral("idHompy"));
    idHompy_->setPlaceholderText(QStringLiteral("아이디"));
    passHompy_ = new QLineEdit(panel);
    passHompy_->setObjectName(QStringLiteral("passHompy"));
    passHompy_->setPlaceholderText(QStringLiteral("비밀번호"));
    passHompy_->setEchoMode(QLineEdit::Password);
    layout->addWidget(telNo_);
    layout->addWidget(idHompy_);
    layout->addWidget(passHompy_);
    auto* remember = new QCheckBox(QStringLiteral("저장"), panel);
    auto* auto_login = new QCheckBox(QStringLiteral("자동로그인"), panel);
    auto* checks = new QHBoxLayout;
    checks->addWidget(remember);
    checks->addWidget(auto_login);
    checks->addStretch();
    layout->addLayout(checks);
    auto* login = new QPushButton(QStringLiteral("로그인"), panel);
    login->setObjectName(QStringLiteral("login"));
    layout->addWidget(login);
    layout->addStretch();
    telNo_->setText(settings_.read_setting(QStringLiteral("tel")));
    idHompy_->setText(settings_.read_setting(QStringLiteral("id")));
    return panel;
}

} // namespace darvell
