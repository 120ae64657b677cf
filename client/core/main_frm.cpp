/*
 * A frameless main window that switches between a login panel and a working panel in a stacked
 * widget, fixing the window size to suit each one. Sign-in runs synchronously through the request
 * layer: login_steps sends the credentials, reads the answer grid, calls get_name for the user's
 * details, and then starts carrier telephony and the notification timer; logout undoes this and
 * returns to the login panel. The first show and the first activation hand their work to short
 * timers, which re-queue themselves while a sign-in is running or pending. Closing only hides the
 * window; exit_program hides the tray icon and the window and then calls quit_.
 */
#include "client/core/main_frm.h"

#include "build_settings.h"
#include "client/core/activity_log.h"
#include "client/core/cfunction.h"
#include "client/core/placeholder_field.h"
#include "client/core/plain_fetch.h"
#include "client/core/remembered_credentials.h"
#include "client/core/request_layer.h"
#include "client/core/session_events.h"
#include "client/core/settings.h"
#include "client/core/startup_settings.h"
#include "client/core/update_check.h"
#include "client/core/update_frm.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/registry_store.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace darvell {
namespace {

// Object name of the window, which the stylesheet targets, and the form label passed with every
// log entry.
const QString kForm = QStringLiteral("mainFrm");
// Hint texts given to the PlaceholderField wrappers of the telephone, id and password edits.
const QString kTelHint = QStringLiteral("전화번호를 입력하세요.");
const QString kIdHint = QStringLiteral("PELLORY 아이디를 입력하세요.");
const QString kPassHint = QStringLiteral("PELLORY 비밀번호를 입력하세요.");
// The constructor and show_login_panel fix the window to this size; show_working_panel switches it
// to kWorkingSize.
constexpr QSize kLoginSize(320, 480);
// Work started after the current event is done: a real timer, because an exchange that
// waits inside a zero-delay (posted) handler receives no network events.
constexpr int kDeferMs = 20;
constexpr QSize kWorkingSize(440, 780);

// A flat button with a pointing cursor and the dynamic "link" property, which the
// QPushButton[link="true"] rules in kStyle match so that it looks like a text link.
QPushButton* link_button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setProperty("link", true);
    return b;
}

// The selectors address widgets by object name, so changing a setObjectName call below removes
// that widget's styling.
const char* kStyle = R"(
#mainFrm { background: #f4f6fa; }
#FlatPanel1, #FlatPanel2 { background: #f4f6fa; }
#Shape9 { background: #1f3d7a; }
#Shape9 QLabel { color: white; font-weight: bold; }
#Shape9 QPushButton { color: white; background: transparent; border: none; font-size: 15px; padding: 2px 8px; }
#Shape9 QPushButton:hover { background: #2f5aa8; }
QLineEdit { border: 1px solid #c8cfdb; border-radius: 4px; padding: 7px; background: white; }
QLineEdit:focus { border-color: #2f6fde; }
QPushButton#login { background: #2f6fde; color: white; border: none; border-radius: 4px; padding: 9px; font-weight: bold; }
QPushButton#login:hover { background: #245bc0; }
QPushButton[link="true"] { color: #2f5aa8; border: none; background: transparent; padding: 2px 4px; }
QPushButton[link="true"]:hover { text-decoration: underline; }
#FlatPanel9 { background: #fff8e1; border: 1px solid #f2c94c; border-radius: 4px; color: #7a5b00; padding: 8px; }
#header { background: white; border-bottom: 1px solid #dde3ec; }
#l_name { font-size: 15px; font-weight: bold; color: #1f3d7a; }
#prover { border: none; background: transparent; color: #6b7686; padding: 0; }
#p_test { background: white; border: 1px solid #dde3ec; border-radius: 4px; }
)";

} // namespace

// quit_ is the last step of exit_program and starts out as QApplication::quit. The panels are
// built before the event filters are installed, because those filters are installed on the panels.
TmainFrm::TmainFrm(MainFrmDeps deps, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window), d_(std::move(deps)) {
    quit_ = [] { QApplication::quit(); };
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("Darvell"));
    setStyleSheet(QString::fromUtf8(kStyle));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Shape9_ = new QWidget(this);
    Shape9_->setObjectName(QStringLiteral("Shape9"));
    Shape9_->setAttribute(Qt::WA_StyledBackground);
    Shape9_->setFixedHeight(34);
    auto* strip = new QHBoxLayout(Shape9_);
    strip->setContentsMargins(12, 0, 4, 0);
    strip->addWidget(new QLabel(QStringLiteral("Darvell"), Shape9_));
    strip->addStretch();
    auto* minimise = new QPushButton(QStringLiteral("─"), Shape9_);
    auto* close_button = new QPushButton(QStringLiteral("✕"), Shape9_);
    strip->addWidget(minimise);
    strip->addWidget(close_button);
    connect(minimise, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(Shape9_);

    panels_ = new QStackedWidget(this);
    FlatPanel1_ = build_login_panel();
    FlatPanel2_ = build_working_panel();
    panels_->addWidget(FlatPanel1_);
    panels_->addWidget(FlatPanel2_);
    layout->addWidget(panels_);
    // Mouse events on these three areas pass through eventFilter, which moves the frameless window
    // when it is dragged with the left button.
    for (QWidget* w : {static_cast<QWidget*>(FlatPanel1_), FlatPanel2_, Shape9_})
        w->installEventFilter(this);

    build_timers();
    build_tray();
    // The views are reset only after build_working_panel has placed their panel in the working
    // layout.
    d_.views.reset();

    // Creation: the carrier password default, the handle file, the stored digest.
    try {
        // All three creation steps share one try block, so if the carrier default fails, the
        // handle file and the digest fetch are skipped as well and the error is logged as
        // "FormCreate". The hidden carrier-password edit takes the text that
        // apply_creation_defaults returns.
        StartupSettings startup(d_.settings);
        passNo_->setText(startup.apply_creation_defaults());
        // The handle file holds this process's id as decimal text.
        write_file(d_.folder.file(QStringLiteral("hd.code")),
                   QString::number(QCoreApplication::applicationPid()));
        fetch_sha512();
    } catch (const std::exception& e) {
        log_failure(QStringLiteral("FormCreate"), e);
    }
    setFixedSize(kLoginSize);
}

// The destructor logs out the carrier and hides the tray icon, and logs any failure as
// "FormDestroy" so that no exception leaves the destructor.
TmainFrm::~TmainFrm() {
    // The lists' panel belongs to whoever made it, not to this window.
    if (QWidget* views = d_.views.panel())
        views->setParent(nullptr);
    try {
        d_.telephony.logout_carrier();
        tray_.hide();
    } catch (const std::exception& e) {
        log_failure(QStringLiteral("FormDestroy"), e);
    }
}

QString TmainFrm::idHompy() const {
    // The id and the telephone number are read through their PlaceholderField wrappers and
    // trimmed; the telephone number also passes through strip_dash.
    return id_field_->value().trimmed();
}
QString TmainFrm::telNo() const {
    return strip_dash(tel_field_->value().trimmed());
}
QString TmainFrm::password() const {
    // The password is returned untrimmed, unlike the id and the telephone number.
    return pass_field_->value();
}
QString TmainFrm::name_caption() const {
    return l_name_->text();
}
bool TmainFrm::login_panel_shown() const {
    return panels_->currentWidget() == FlatPanel1_;
}
bool TmainFrm::working_panel_shown() const {
    return panels_->currentWidget() == FlatPanel2_;
}
QString TmainFrm::version_text() const {
    return prover_->text();
}

QWidget* TmainFrm::build_login_panel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FlatPanel1"));
    panel->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(28, 24, 28, 16);
    layout->setSpacing(9);

    auto* title = new QLabel(QStringLiteral("Darvell"), panel);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: bold; color: #1f3d7a;"));
    title->setAlignment(Qt::AlignCenter);
    auto* subtitle = new QLabel(QStringLiteral("세무사무소 고객 전화 관리"), panel);
    subtitle->setStyleSheet(QStringLiteral("color: #6b7686;"));
    subtitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addSpacing(14);

    telNo_ = new QLineEdit(panel);
    telNo_->setObjectName(QStringLiteral("telNo"));
    idHompy_ = new QLineEdit(panel);
    idHompy_->setObjectName(QStringLiteral("idHompy"));
    passHompy_ = new QLineEdit(panel);
    passHompy_->setObjectName(QStringLiteral("passHompy"));
    tel_field_ = new PlaceholderField(telNo_, kTelHint, false, this);
    id_field_ = new PlaceholderField(idHompy_, kIdHint, false, this);
    pass_field_ = new PlaceholderField(passHompy_, kPassHint, true, this);
    layout->addWidget(telNo_);
    layout->addWidget(idHompy_);
    layout->addWidget(passHompy_);
    // Its text comes from apply_creation_defaults in the constructor; apply_show_defaults receives
    // it on each show, and fetch_sha512 sends it scrambled.
    passNo_ = new QLineEdit(panel); // carrier password, never shown
    passNo_->setObjectName(QStringLiteral("passNo"));
    passNo_->setEchoMode(QLineEdit::Password);
    passNo_->hide();

    auto* checks = new QHBoxLayout;
    FlatCheckBox1_ = new QCheckBox(QStringLiteral("저장"), panel);
    FlatCheckBox2_ = new QCheckBox(QStringLiteral("자동로그인"), panel);
    checks->addWidget(FlatCheckBox1_);
    checks->addWidget(FlatCheckBox2_);
    checks->addStretch();
    layout->addLayout(checks);

    auto* login_button = new QPushButton(QStringLiteral("로그인"), panel);
    login_button->setObjectName(QStringLiteral("login"));
    login_button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(login_button);
    connect(login_button, &QPushButton::clicked, this, &TmainFrm::login);
    // Pressing Enter in the password edit starts the same login as the button.
    connect(passHompy_, &QLineEdit::returnPressed, this, &TmainFrm::login);

    // Busy notice that set_busy_panel shows while login_steps waits for the service.
    FlatPanel9_ = new QLabel(QStringLiteral("로그인 중입니다. 잠시만 기다려주세요."), panel);
    FlatPanel9_->setObjectName(QStringLiteral("FlatPanel9"));
    FlatPanel9_->hide();
    layout->addWidget(FlatPanel9_);

    auto* links = new QHBoxLayout;
    auto* find = link_button(QStringLiteral("Label_find"), QStringLiteral("ID/PW 찾기"), panel);
    auto* settings_link =
        link_button(QStringLiteral("Label_setting"), QStringLiteral("설정"), panel);
    links->addWidget(find);
    links->addStretch();
    links->addWidget(settings_link);
    layout->addLayout(links);
    connect(find, &QPushButton::clicked, this,
            [this] { d_.launcher.open_url(d_.requests.address(QStringLiteral("/hp_admin/"))); });
    connect(settings_link, &QPushButton::clicked, this, [this] { d_.telephony.open_settings(); });

    layout->addStretch();
    auto* Image23 = link_button(QStringLiteral("Image23"),
                                QStringLiteral("세무사무소를 위한 고객 전화 관리, Darvell"), panel);
    Image23->setStyleSheet(
        QStringLiteral("background: #e8eefb; color: #1f3d7a; border-radius: 4px; padding: 8px;"));
    layout->addWidget(Image23);
    connect(Image23, &QPushButton::clicked, this,
            [this] { d_.launcher.open_url(QUrl(StartupSettings(d_.settings).advert_url())); });
    auto* bottom = new QHBoxLayout;
    auto* Image22 = link_button(QStringLiteral("Image22"), QStringLiteral("웹관리자"), panel);
    auto* Image32 = link_button(QStringLiteral("Image32"), QStringLiteral("원격지원"), panel);
    auto* Image3 = link_button(QStringLiteral("Image3"), QStringLiteral("종료"), panel);
    bottom->addWidget(Image22);
    bottom->addWidget(Image32);
    bottom->addStretch();
    bottom->addWidget(Image3);
    layout->addLayout(bottom);
    // With no id entered, the plain admin login page opens; with an id, open_admin_page signs in
    // through the query string and lands on the user tab.
    connect(Image22, &QPushButton::clicked, this, [this] {
        if (idHompy().isEmpty())
            d_.launcher.open_url(d_.requests.address(QStringLiteral("/hp_admin/login_app.php")));
        else
            open_admin_page(QStringLiteral("nimbrel@tab=user"));
    });
    connect(Image32, &QPushButton::clicked, this, [this] {
        d_.launcher.open_url(QUrl(StartupSettings(d_.settings).remote_support_url()));
    });
    // Exceptions thrown while exiting are logged under the "except" label instead of the usual
    // except_text wrapping.
    connect(Image3, &QPushButton::clicked, this, [this] {
        try {
            exit_program();
        } catch (const std::exception& e) {
            log(QStringLiteral("종료_") + QString::fromUtf8(e.what()), QStringLiteral("except"));
        }
    });
    return panel;
}

QWidget* TmainFrm::build_working_panel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FlatPanel2"));
    panel->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(panel);
    header->setObjectName(QStringLiteral("header"));
    header->setAttribute(Qt::WA_StyledBackground);
    auto* h = new QVBoxLayout(header);
    h->setContentsMargins(14, 10, 14, 8);
    auto* row1 = new QHBoxLayout;
    img_sel_ = new QLabel(header);
    img_sel_->setObjectName(QStringLiteral("img_sel"));
    l_name_ = new QLabel(header);
    l_name_->setObjectName(QStringLiteral("l_name"));
    // login shows this label when the "innernum" setting is "chk" and hides it otherwise.
    innerbell_ = new QLabel(QStringLiteral("모든수신"), header);
    innerbell_->setObjectName(QStringLiteral("innerbell"));
    innerbell_->setStyleSheet(QStringLiteral("color: #2f6fde; font-size: 11px;"));
    innerbell_->hide();
    row1->addWidget(img_sel_);
    row1->addWidget(l_name_);
    row1->addWidget(innerbell_);
    row1->addStretch();
    // login_steps shows this test button only when offId_ contains "tmp"; clicking it reveals the
    // p_test_ strip.
    Image4_ = link_button(QStringLiteral("Image4"), QStringLiteral("테스트"), header);
    Image4_->hide();
    row1->addWidget(Image4_);
    auto* logout_link = link_button(QStringLiteral("logout"), QStringLiteral("로그아웃"), header);
    row1->addWidget(logout_link);
    h->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    auto* ver = new QLabel(QStringLiteral("VER"), header);
    ver->setStyleSheet(QStringLiteral("color: #6b7686;"));
    // Holds the build version; version_text and first_activation read it back from here.
    prover_ = new QLineEdit(QString::fromLatin1(build::kProgramVersion), header);
    prover_->setObjectName(QStringLiteral("prover"));
    prover_->setReadOnly(true);
    prover_->setFixedWidth(60);
    auto* i_update = link_button(QStringLiteral("i_update"), QStringLiteral("⟳"), header);
    auto* Label26 = link_button(QStringLiteral("Label26"), QStringLiteral("업데이트"), header);
    row2->addWidget(ver);
    row2->addWidget(prover_);
    row2->addWidget(i_update);
    row2->addWidget(Label26);
    row2->addStretch();
    c_record_ = new QCheckBox(QStringLiteral("자동녹음"), header);
    c_record_->setObjectName(QStringLiteral("c_record"));
    row2->addWidget(c_record_);
    h->addLayout(row2);

    auto* row3 = new QHBoxLayout;
    auto* Label14 = link_button(QStringLiteral("Label14"), QStringLiteral("업무내역"), header);
    auto* Label19 = link_button(QStringLiteral("Label19"), QStringLiteral("오류내역"), header);
    auto* Label15 = link_button(QStringLiteral("Label15"), QStringLiteral("1:1상담"), header);
    auto* i_setting = link_button(QStringLiteral("i_setting"), QStringLiteral("설정"), header);
    auto* i_remote = link_button(QStringLiteral("i_remote"), QStringLiteral("원격지원"), header);
    for (QWidget* w : {Label14, Label19, Label15})
        row3->addWidget(w);
    row3->addStretch();
    row3->addWidget(i_setting);
    row3->addWidget(i_remote);
    h->addLayout(row3);
    layout->addWidget(header);

    p_test_ = new QWidget(panel);
    p_test_->setObjectName(QStringLiteral("p_test"));
    p_test_->setAttribute(Qt::WA_StyledBackground);
    auto* t = new QHBoxLayout(p_test_);
    testnum_ = new QLineEdit(p_test_);
    testnum_->setObjectName(QStringLiteral("testnum"));
    auto* register_button = new QPushButton(QStringLiteral("등록창"), p_test_);
    t->addWidget(testnum_);
    t->addWidget(register_button);
    p_test_->hide();
    layout->addWidget(p_test_);

    // When the views provide a panel, it moves into this layout and takes all the spare height,
    // and the destructor detaches it again; otherwise a placeholder label fills the space.
    if (QWidget* views = d_.views.panel()) {
        views->setParent(panel);
        layout->addWidget(views, 1);
    } else {
        auto* empty = new QLabel(QStringLiteral("거래처 목록을 불러오는 중입니다."), panel);
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color: #98a1b3;"));
        layout->addWidget(empty, 1);
    }

    connect(logout_link, &QPushButton::clicked, this, [this] {
        if (d_.dialogs.confirm(QStringLiteral("로그아웃 하시겠습니까?"),
                               QStringLiteral("로그아웃")))
            logout();
    });
    // Both update buttons share this lambda, which asks for confirmation and then starts the
    // updater.
    auto ask_update = [this] {
        if (d_.dialogs.confirm(QStringLiteral("업데이트를 하시겠습니까?"),
                               QStringLiteral("업데이트")))
            start_updater();
    };
    connect(i_update, &QPushButton::clicked, this, ask_update);
    connect(Label26, &QPushButton::clicked, this, ask_update);
    connect(Label14, &QPushButton::clicked, this,
            [this] { open_admin_page(QStringLiteral("nimbrel@tab=work_history")); });
    connect(Label19, &QPushButton::clicked, this,
            [this] { open_admin_page(QStringLiteral("nimbrel@tab=error_history")); });
    connect(Label15, &QPushButton::clicked, this,
            [this] { open_admin_page(QStringLiteral("homepage@tab=oneonone")); });
    connect(i_setting, &QPushButton::clicked, this, [this] { d_.telephony.open_settings(); });
    connect(i_remote, &QPushButton::clicked, this, [this] {
        d_.launcher.open_url(QUrl(StartupSettings(d_.settings).remote_support_url()));
    });
    connect(Image4_, &QPushButton::clicked, this, [this] { p_test_->setVisible(true); });
    // The trimmed test number goes to telephony, and then the test strip hides again.
    connect(register_button, &QPushButton::clicked, this, [this] {
        d_.telephony.handle_test_call(testnum_->text().trimmed());
        p_test_->hide();
    });
    // Every toggle writes "1" or "0", including the setChecked in login_steps, which writes back
    // the value it has just read.
    connect(c_record_, &QCheckBox::toggled, this, [this](bool on) {
        d_.settings.write_setting(QStringLiteral("record"),
                                  on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    return panel;
}

// Each entry gives the object name, the interval in ms, whether the timer starts at once and
// whether it fires only once. Only t_calendar and i_connect start here, and only three timeouts
// are connected in this method.
void TmainFrm::build_timers() {
    struct Spec {
        QTimer* timer;
        const char* name;
        int interval;
        bool running;
        bool single;
    };
    const Spec specs[] = {
        {&t_calendar_, "t_calendar", 10000, true, false},
        {&i_connect_, "i_connect", 30000, true, false},
        {&t_alrim_, "t_alrim", 300000, false, false},
        {&t_delete_, "t_delete", 300, false, true},
        {&t_loading_, "t_loading", 5000, false, true},
        {&t_event_, "t_event", 100, false, false},
        {&uplus_connect_, "uplus_connect", 3000, false, false},
        {&t_inner_, "t_inner", 5000, false, false},
        {&t_startrecord_, "t_startrecord", 1000, false, false},
        {&t_stoprecord_, "t_stoprecord", 5000, false, false},
        {&t_chkCentrex_, "t_chkCentrex", 3000, false, false},
        {&t_openCentrex_, "t_openCentrex", 1000, false, false},
        {&idel_, "idel", 1000, false, false},
    };
    // The object names set here are what timer(name) looks up.
    for (const Spec& s : specs) {
        s.timer->setObjectName(QString::fromLatin1(s.name));
        s.timer->setInterval(s.interval);
        s.timer->setSingleShot(s.single);
        if (s.running)
            s.timer->start();
    }
    connect(&t_calendar_, &QTimer::timeout, this, [this] { d_.views.check_calendar(); });
    // Fires every 300000 ms (five minutes) but counts notifications only while a session is signed
    // in.
    connect(&t_alrim_, &QTimer::timeout, this, [this] {
        if (logged_in_)
            d_.views.count_notifications();
    });
    // Single-shot: 5000 ms after it is started, it re-enables the working panel and hides the
    // loading view.
    connect(&t_loading_, &QTimer::timeout, this, [this] {
        FlatPanel2_->setEnabled(true);
        d_.views.hide_loading();
    });
}

// A linear search by object name over the thirteen timers; an unknown name returns nullptr. The
// const_cast lets callers of this const method start or stop the timer they get back.
QTimer* TmainFrm::timer(const QString& name) const {
    for (const QTimer* t :
         {&t_calendar_, &i_connect_, &t_alrim_, &t_delete_, &t_loading_, &t_event_, &uplus_connect_,
          &t_inner_, &t_startrecord_, &t_stoprecord_, &t_chkCentrex_, &t_openCentrex_, &idel_})
        if (t->objectName() == name)
            return const_cast<QTimer*>(t);
    return nullptr;
}

// Only a double-click on the tray icon brings the window forward, and the icon is shown only when
// a system tray is available.
void TmainFrm::build_tray() {
    PopupMenu1_ = new QMenu(this);
    QAction* exit_action = PopupMenu1_->addAction(QStringLiteral("종료하기"));
    connect(exit_action, &QAction::triggered, this, &TmainFrm::tray_exit);
    tray_.setIcon(QIcon(d_.folder.file(QStringLiteral("img/darvell.png"))));
    tray_.setToolTip(QStringLiteral("Darvell"));
    tray_.setContextMenu(PopupMenu1_);
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        try {
            if (r == QSystemTrayIcon::DoubleClick)
                bring_to_front();
        } catch (const std::exception& e) {
            log_failure(QStringLiteral("ClickTrayIcon"), e);
        }
    });
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_.show();
}

void TmainFrm::bring_to_front() {
    // Restores the window from hidden or minimised before raising it, so that the activation takes
    // effect.
    if (isHidden())
        show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TmainFrm::log(const QString& label, const QString& text) {
    d_.log.write_log(kForm, label, text);
}

void TmainFrm::log_failure(const QString& label, const std::exception& e) {
    // The exception message is wrapped by ActivityLog::except_text before being logged under the
    // given label.
    log(label, ActivityLog::except_text(QString::fromUtf8(e.what())));
}

void TmainFrm::show_login_panel() {
    panels_->setCurrentWidget(FlatPanel1_);
    setFixedSize(kLoginSize);
}

void TmainFrm::show_working_panel() {
    panels_->setCurrentWidget(FlatPanel2_);
    setFixedSize(kWorkingSize);
}

void TmainFrm::set_busy_panel(bool shown) {
    FlatPanel9_->setVisible(shown);
}

void TmainFrm::set_login_fields(const QString& tel, const QString& id, const QString& pw) {
    tel_field_->set_value(tel);
    id_field_->set_value(id);
    pass_field_->set_value(pw);
}

// ---- showing, activation, destruction -------------------------------------------------

void TmainFrm::showEvent(QShowEvent* event) {
    // apply_show_settings runs on every show, the first-show work runs once, and an update check
    // is queued on every show, including when the window reappears from the tray.
    QWidget::showEvent(event);
    apply_show_settings();
    if (!shown_once_) {
        shown_once_ = true;
        apply_first_show();
        try {
            // Credentials are restored only on the first show, and only while the login panel is
            // up and no session is signed in.
            if (login_panel_shown() && !logged_in_)
                restore_credentials();
            d_.views.select_customer_tab();
        } catch (const std::exception& e) {
            log_failure(QStringLiteral("FormShow3"), e);
        }
    }
    // activated_ stays empty until first_activation has run.
    if (activated_.isEmpty())
        activateWindow();
    // The check may end the program; let the window finish showing first.
    QTimer::singleShot(kDeferMs, this, &TmainFrm::update_after_sign_in);
}

void TmainFrm::apply_show_settings() {
    // normalize_carrier returns true when the carrier is SK, which picks the carrier image and
    // tooltip; SK also starts t_event_ and loads the SK library, on every show.
    StartupSettings startup(d_.settings);
    const bool sk = startup.normalize_carrier();
    img_sel_->setPixmap(QPixmap(
        d_.folder.file(sk ? QStringLiteral("img/skb.gif") : QStringLiteral("img/lgup.gif"))));
    img_sel_->setToolTip(sk ? QStringLiteral("SK브로드밴드") : QStringLiteral("LG U+"));
    if (sk) {
        t_event_.start();
        d_.telephony.init_sk_library();
    }
    startup.apply_show_defaults(passNo_->text());
}

void TmainFrm::apply_first_show() {
    // Two separate try blocks, so a settings failure ("FormShow1") does not stop the font loading
    // ("FormShow2").
    try {
        StartupSettings(d_.settings).apply_first_show_defaults(d_.registry);
    } catch (const std::exception& e) {
        log_failure(QStringLiteral("FormShow1"), e);
    }
    try {
        const QString font = d_.folder.file(QStringLiteral("NanumGothic.ttf"));
        if (QFileInfo::exists(font)) {
            // The bundled font is used only if it exists and registers at least one family, and it
            // keeps the current application point size.
            const int id = QFontDatabase::addApplicationFont(font);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                QFont f(families.first());
                f.setPointSize(QApplication::font().pointSize());
                QApplication::setFont(f);
            }
        }
    } catch (const std::exception& e) {
        log_failure(QStringLiteral("FormShow2"), e);
    }
}

void TmainFrm::restore_credentials() {
    // The save box is ticked exactly when a stored telephone number comes back. Auto-login is
    // deferred by kDeferMs, and auto_login_pending_ makes the deferred update check and first
    // activation wait until login has started.
    const auto values = RememberedCredentials(d_.registry, d_.protection).restore();
    set_login_fields(values.tel, values.id, values.pw);
    FlatCheckBox1_->setChecked(!values.tel.isEmpty());
    if (values.autologin) {
        FlatCheckBox2_->setChecked(true);
        auto_login_pending_ = true;
        QTimer::singleShot(kDeferMs, this, [this] {
            auto_login_pending_ = false;
            login();
        });
    }
}

void TmainFrm::changeEvent(QEvent* event) {
    // Several activation events can each queue first_activation before it runs; first_activation
    // checks activated_ again, so only the first one has any effect.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && activated_.isEmpty())
        QTimer::singleShot(kDeferMs, this, &TmainFrm::first_activation);
}

void TmainFrm::update_after_sign_in() {
    // The check may ask a question or end the program: not in the middle of the
    // sign-in that the first show started.
    if (login_running_ || auto_login_pending_) {
        QTimer::singleShot(200, this, &TmainFrm::update_after_sign_in);
        return;
    }
    update();
}

void TmainFrm::first_activation() {
    if (!activated_.isEmpty())
        return;
    if (login_running_ || auto_login_pending_) {
        // The release notes wait for the sign-in that the first show started.
        QTimer::singleShot(200, this, &TmainFrm::first_activation);
        return;
    }
    // activated_ is set before the modal dialog, so activation events that arrive during exec do
    // not start a second run.
    activated_ = QStringLiteral("active");
    const QString version = prover_->text();
    // The release notes open only when release_notes_seen reports false for the current build
    // version; exec runs a nested event loop until the notes close.
    if (!release_notes_seen(d_.folder, version)) {
        update_frm_ = new TupdateFrm(d_.folder, this);
        update_frm_->setAttribute(Qt::WA_DeleteOnClose);
        update_frm_->set_notes(read_file(d_.folder.file(QStringLiteral("txt/update.txt"))),
                               version);
        update_frm_->exec();
    }
    const QString serverpath = d_.settings.read_setting(QStringLiteral("serverpath"));
    // Warns only when a serverpath is configured and it does not resolve to an existing folder.
    if (!serverpath.isEmpty() && !QFileInfo(to_native_separators_here(serverpath)).isDir())
        d_.dialogs.message(QStringLiteral("공유폴더와 연결이 종료되었습니다. 다시 연결해주세요."),
                           QStringLiteral("오류"), Dialogs::Icon::Error);
}

void TmainFrm::closeEvent(QCloseEvent* event) {
    // Closing only hides the window; the tray menu ends the program.
    event->ignore();
    hide();
}

bool TmainFrm::eventFilter(QObject* watched, QEvent* event) {
    // A press stores the offset from the window's top-left corner to the cursor, and each move
    // keeps that offset. For example, a press at (500,300) with the window at (400,250) stores
    // (100,50), and moving to (620,410) puts the window at (520,360). The base call still lets the
    // widgets receive the events.
    if (watched == FlatPanel1_ || watched == FlatPanel2_ || watched == Shape9_) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton)
                drag_offset_ = me->globalPosition().toPoint() - frameGeometry().topLeft();
        } else if (event->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->buttons() & Qt::LeftButton)
                move(me->globalPosition().toPoint() - drag_offset_);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- outside events ------------------------------------------------------------------

void TmainFrm::handle_instance_message(const QByteArray& data) {
    try {
        // Only payloads that contain "Mutex" are acted on; others are ignored silently.
        if (!data.contains("Mutex"))
            return;
        if (isHidden())
            show();
        d_.dialogs.message(
            QStringLiteral("중복실행을 시도하셨습니다.\r\n재실행을 하실 경우 하단 트레이아이콘에서 "
                           "프로그램을\r\n종료하시고 재실행해 주세요"),
            QStringLiteral("알림"), Dialogs::Icon::Information);
        bring_to_front();
    } catch (const std::exception& e) {
        log_failure(QStringLiteral("WMCopyData"), e);
    }
}

void TmainFrm::handle_session_change(int code, int session_number) {
    // Every session event is appended to the request layer's Memo1 as "name number\n"; only
    // RemoteConnect forces a logout, a message and exit_program.
    d_.requests.Memo1 += session_event_name(code) + QLatin1Char(' ') +
                         QString::number(session_number) + QLatin1Char('\n');
    if (code != static_cast<int>(SessionEvent::RemoteConnect))
        return;
    bring_to_front();
    logout();
    d_.dialogs.message(
        QStringLiteral("Darvell의 연결이 종료되었습니다. 프로그램을 재시작해 주세요"),
        QStringLiteral("알림"), Dialogs::Icon::Error);
    exit_program();
}

void TmainFrm::handle_suspend_query() {
    // A suspend request brings the window forward and ends the session.
    bring_to_front();
    logout();
}

void TmainFrm::tray_exit() {
    if (!d_.dialogs.confirm(QStringLiteral("프로그램을 종료 하시겠습니까?"),
                            QStringLiteral("종료")))
        return;
    // With u_sk "1", the SK library is closed and its event memo is saved to memo3.txt before
    // exiting.
    if (d_.settings.read_setting(QStringLiteral("u_sk")) == QLatin1String("1")) {
        d_.telephony.close_sk_library();
        write_file(d_.folder.file(QStringLiteral("memo3.txt")), d_.telephony.event_memo_text());
    }
    exit_program();
}

// ---- login and session ---------------------------------------------------------------

void TmainFrm::login() {
    // The innerbell label is refreshed on every attempt, even one that then stops at an empty
    // field.
    innerbell_->setVisible(d_.settings.read_setting(QStringLiteral("innernum")) ==
                           QLatin1String("chk"));
    struct Check {
        QLineEdit* edit;
        QString message;
    };
    // The first empty edit, in the order telephone, id, password, gets the focus and a warning.
    // These checks read the raw edit text, not the PlaceholderField values.
    const Check checks[] = {
        {telNo_, QStringLiteral("전화번호를 입력하세요.")},
        {idHompy_, QStringLiteral("아이디를  입력하세요.")},
        {passHompy_, QStringLiteral("비밀번호를  입력하세요.")},
    };
    for (const Check& c : checks) {
        if (c.edit->text().trimmed().isEmpty()) {
            c.edit->setFocus();
            d_.dialogs.message(c.message, QStringLiteral("알림"), Dialogs::Icon::Warning);
            return;
        }
    }
    login_running_ = true;
    // The scope guard clears login_running_ on every exit, including exceptions, so the deferred
    // update check and first activation stop waiting.
    const auto done = qScopeGuard([this] { login_running_ = false; });
    try {
        login_steps();
    } catch (const std::exception& e) {
        d_.views.hide_loading();
        if (isHidden())
            show();
        log_failure(QStringLiteral("login"), e);
        logout();
    }
}

// Returns true only once the whole sign-in has finished. The working panel is disabled and
// notifications stop for the duration; finish_failed undoes the busy notice, the loading view and
// the disabled panel on the early failures.
bool TmainFrm::login_steps() {
    FlatPanel2_->setEnabled(false);
    t_alrim_.stop();
    d_.views.show_loading();
    auto finish_failed = [this] {
        set_busy_panel(false);
        d_.views.hide_loading();
        FlatPanel2_->setEnabled(true);
    };

    RequestLayer& rq = d_.requests;
    rq.clear_param();
    rq.add_param(QStringLiteral("pKind"), QStringLiteral("login"));
    rq.add_param(QStringLiteral("passwd"), password());
    // dgrid is read as soon as get_data1 returns, so this call finishes the exchange and fills the
    // grid before returning.
    rq.get_data1(rq.login_url(), rq.make_param());
    set_busy_panel(true);

    const ResultGrid& g = rq.dgrid;
    if (g.row_count() == 0) {
        d_.dialogs.message(QStringLiteral("로그인 실패 다시 시도하세요.."), QStringLiteral("오류"),
                           Dialogs::Icon::Warning);
        finish_failed();
        return false;
    }
    // Success needs exactly one row whose first cell is "1". For example, the row 1|A01|sk9 gives
    // offId_ "A01" and skb_id "sk9", and 0|fail_input shows the check-your-details message. Any
    // other failure returns without a message.
    if (!(g.row_count() == 1 && g.cell(0, 0) == QLatin1String("1"))) {
        if (g.column_count() > 1 && g.cell(0, 1) == QLatin1String("fail_input"))
            d_.dialogs.message(QStringLiteral("아이디와 비밀번호, 전화번호를 다시 확인하세요."),
                               QStringLiteral("오류"), Dialogs::Icon::Error);
        finish_failed();
        return false;
    }
    offId_ = g.cell(0, 1);
    const QString skb_id = g.column_count() > 2 ? g.cell(0, 2) : QString();
    d_.settings.write_setting(QStringLiteral("skb_id"), skb_id);

    // Credentials are saved according to the two checkboxes once the login answer succeeds, before
    // get_name runs.
    RememberedCredentials(d_.registry, d_.protection)
        .save(FlatCheckBox1_->isChecked(), FlatCheckBox2_->isChecked(), telNo(), idHompy(),
              password());

    if (!get_name()) {
        d_.views.hide_loading();
        // If get_name has already ended the program (cer_deny), no further messages follow;
        // otherwise two error messages, a logout and an exit follow.
        if (!quit_requested_by_get_name_) {
            d_.dialogs.message(
                QStringLiteral(
                    "직원정보(전화번호)가 등록되지 않았습니다. 관리자 화면에서 등록하세요."),
                QStringLiteral("오류"), Dialogs::Icon::Error);
            d_.dialogs.message(QStringLiteral("프로그램을 종료됩니다."), QStringLiteral("오류"),
                               Dialogs::Icon::Error);
            logout();
            exit_program();
        }
        return false;
    }

    // With no first customer page, the import screen opens, but the sign-in carries on.
    if (!d_.views.load_first_customer_page()) {
        d_.views.hide_customer_slider();
        d_.views.hide_loading();
        d_.dialogs.message(
            QStringLiteral("거래처가 등록되지 않았습니다. 거래처 등록 화면에서 등록하세요."),
            QStringLiteral("알림"), Dialogs::Icon::Information);
        d_.views.open_customer_import();
    }
    d_.views.build_customer_rows_if_missing();
    // The session counts as signed in from here on, before the carrier starts; a carrier exception
    // below logs out again.
    logged_in_ = true;
    Q_EMIT logged_in_changed(true);

    d_.settings.write_setting(QStringLiteral("id"), idHompy());
    d_.settings.write_setting(QStringLiteral("pw"), password());
    d_.settings.write_setting(QStringLiteral("tel"), telNo());

    // Sent only while the "up" setting is empty; the setting becomes "1" after the request
    // whatever the answer was.
    if (d_.settings.read_setting(QStringLiteral("up")).isEmpty()) {
        rq.clear_param();
        rq.add_param(QStringLiteral("pKind"), QStringLiteral("upluspw"));
        rq.add_param(QStringLiteral("u_id"), idHompy());
        rq.add_param(QStringLiteral("pw"),
                     scramble_fixed(d_.settings.read_setting(QStringLiteral("upluspass"))));
        rq.get_data1(rq.get_data_url(), rq.make_param());
        d_.settings.write_setting(QStringLiteral("up"), QStringLiteral("1"));
    }

    d_.views.load_calendar();

    const QString u_sk = d_.settings.read_setting(QStringLiteral("u_sk"));
    // Carrier start runs only for u_sk "0" or "1". A false return without an exception lets the
    // sign-in continue; only a thrown message leads to the log entry, the warning and the logout.
    if (u_sk == QLatin1String("0") || u_sk == QLatin1String("1")) {
        bool carrier_ok = false;
        QString failure;
        try {
            carrier_ok = d_.telephony.start_carrier(u_sk, telNo(), skb_id);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!carrier_ok && !failure.isEmpty()) {
            log(QStringLiteral("uplus_login"), ActivityLog::except_text(failure));
            d_.dialogs.message(QStringLiteral("uplus api 접속에 실패하였습니다. 다시 시도하세요."),
                               QStringLiteral("오류"), Dialogs::Icon::Error);
            logout();
            return false;
        }
        // i_connect_ runs from construction until a logout stops it, and only u_sk "0" restarts it
        // here.
        if (u_sk == QLatin1String("0"))
            i_connect_.start();
    }

    t_alrim_.start();
    d_.log.delete_logs(90);

    set_busy_panel(false);
    show_working_panel();
    c_record_->setChecked(d_.settings.read_setting(QStringLiteral("record")) == QLatin1String("1"));
    FlatPanel2_->setEnabled(true);
    d_.views.hide_loading();
    Image4_->setVisible(offId_.contains(QLatin1String("tmp")));

    // Only when auto-recording is off, and the carrier notice mentions the 12-month password
    // cycle, does the carrier password-change page open for this telephone number.
    if (!c_record_->isChecked()) {
        if (d_.telephony.carrier_notice().contains(QStringLiteral("비밀번호는 12개월 주기")))
            d_.telephony.open_carrier_password_change(telNo());
    }
    t_openCentrex_.start();
    t_chkCentrex_.start();
    return true;
}

bool TmainFrm::get_name() {
    // Returns false when the first cell is "null" or the name is cer_deny; any row count other
    // than one returns true without reading anything. Columns are the name, position, u_num, three
    // counts and the company.
    quit_requested_by_get_name_ = false;
    RequestLayer& rq = d_.requests;
    rq.clear_param();
    rq.add_param(QStringLiteral("pKind"), QStringLiteral("myname"));
    rq.get_data1(rq.get_data_url(), rq.make_param());
    const ResultGrid& g = rq.dgrid;
    if (g.row_count() > 0 && g.column_count() > 0 && g.cell(0, 0) == QLatin1String("null"))
        return false;
    if (g.row_count() != 1)
        return true;
    const QString name = g.cell(0, 0);
    if (name == QLatin1String("cer_deny")) {
        d_.dialogs.message(
            QStringLiteral("인증 오류입니다. PC 시간을 재설정해주세요. 프로그램을 종료합니다."),
            QStringLiteral("오류"), Dialogs::Icon::Error);
        quit_requested_by_get_name_ = true;
        exit_program();
        return false;
    }
    // Columns beyond the answer's width read as empty strings.
    auto cell = [&g](int column) {
        return column < g.column_count() ? g.cell(0, column) : QString();
    };
    position_ = cell(1).trimmed();
    u_name_ = name;
    // For example, the name "A" with position "B" shows as "A[B]"; an empty position shows just
    // "A".
    l_name_->setText(position_.isEmpty() ? name
                                         : name + QLatin1Char('[') + position_ + QLatin1Char(']'));
    try {
        u_num_ = cell(2);
        // Text is trimmed before parsing, so " 12 " gives 12, while "" or "12a" throws a
        // ValueError. That is logged as "get_name", leaving later fields unchanged, and the method
        // still returns true.
        auto number = [](const QString& text) {
            bool ok = false;
            const qint64 v = text.trimmed().toLongLong(&ok);
            if (!ok)
                throw ValueError(
                    ("'" + text.toStdString() + "' is not a valid integer value").c_str());
            return v;
        };
        total_customers_ = number(cell(3));
        my_customers_ = number(cell(4));
        bookmark_count_ = number(cell(5));
        mycompany_ = cell(6);
        // The total passes through as its raw cell text, while the other two counts are rendered
        // again as numbers, so a cell "007" stays "007" for the total but becomes "7" for the
        // others.
        d_.views.load_groups_and_captions(cell(3), QString::number(my_customers_),
                                          QString::number(bookmark_count_));
    } catch (const std::exception& e) {
        log_failure(QStringLiteral("get_name"), e);
    }
    return true;
}

void TmainFrm::logout() {
    // Does nothing unless i_connect_ is running. Any exception ends the program. Eight timers stop
    // here, while t_calendar, t_event, uplus_connect, t_chkCentrex and t_openCentrex keep running.
    if (!i_connect_.isActive())
        return;
    try {
        logged_in_ = false;
        offId_.clear();
        d_.views.clear_search();
        d_.telephony.logout_carrier();
        d_.views.reset_filter_captions();
        d_.views.hide_loading();
        d_.views.reset();
        show_login_panel();
        for (QTimer* t : {&t_delete_, &t_alrim_, &t_startrecord_, &t_stoprecord_, &t_loading_,
                          &idel_, &t_inner_, &i_connect_})
            t->stop();
        Q_EMIT logged_in_changed(false);
    } catch (...) {
        exit_program();
    }
}

void TmainFrm::exit_program() {
    // Failures while hiding and logging out are swallowed so that quit_ still runs, and an empty
    // quit_ is skipped.
    try {
        tray_.hide();
        d_.telephony.logout_carrier();
        hide();
    } catch (...) {
    }
    if (quit_)
        quit_();
}

void TmainFrm::open_admin_page(const QString& class_and_tab) {
    // The parts are joined as plain text with the scrambled password, and class_and_tab comes
    // last. For example, "nimbrel@tab=user" ends the address with
    // "&return_url=/hp_admin/main.php?class=nimbrel@tab=user".
    const QString address =
        d_.requests.address(QStringLiteral("/hp_admin/login_app.php")).toString() +
        QStringLiteral("?mode=LOGIN_ACTION&user_id=") + idHompy() + QStringLiteral("&user_pwd=") +
        scramble_fixed(password()) + QStringLiteral("&return_url=/hp_admin/main.php?class=") +
        class_and_tab;
    d_.launcher.open_url(QUrl(address));
}

// ---- update check --------------------------------------------------------------------

void TmainFrm::update() {
    // Fetches version.txt from the service with the primary time-out and shows the fetch error if
    // it fails. decide_update then compares the local version.txt with the service's text, and the
    // service text is kept in last_service_version_.
    QString error;
    const auto answer = fetch_plain(d_.requests.address(QStringLiteral("/Darvell/version.txt")),
                                    d_.requests.service().trusted_ca,
                                    d_.requests.service().primary_timeout_ms, &error);
    if (!answer) {
        d_.dialogs.message(error, QStringLiteral("Darvell"), Dialogs::Icon::Error);
        return;
    }
    last_service_version_ = QString::fromUtf8(*answer).trimmed();
    const QString local = read_file(d_.folder.file(QStringLiteral("version.txt"))).trimmed();
    switch (decide_update(local, last_service_version_)) {
    case UpdateDecision::Offer:
        if (d_.dialogs.confirm(QStringLiteral("업데이트가 있습니다. \r\n업데이트 하시겠습니까?"),
                               QStringLiteral("업데이트")))
            start_updater();
        break;
    case UpdateDecision::CheckError:
        d_.dialogs.message(QStringLiteral("업데이트 체크 오류"), QStringLiteral("오류"),
                           Dialogs::Icon::Error);
        log(QStringLiteral("update"),
            ActivityLog::except_text(QStringLiteral("version '") + local + QStringLiteral("' / '") +
                                     last_service_version_ + QStringLiteral("'")));
        break;
    case UpdateDecision::Nothing:
        break;
    }
}

void TmainFrm::start_updater() {
    // Launches fetchor from the program folder, with no arguments and that folder as the working
    // directory, and then ends this program.
    d_.launcher.start_program(d_.folder.file(QStringLiteral("fetchor")), {}, d_.folder.path());
    exit_program();
}

void TmainFrm::fetch_sha512() {
    // Runs only while no digest is stored, with a fixed 5000 ms time-out. A failed fetch stores
    // nothing, and an empty answer stores sha512_fallback instead.
    if (!d_.settings.read_setting(QStringLiteral("sha512")).isEmpty())
        return;
    StartupSettings startup(d_.settings);
    const QUrl url(d_.requests.address(QStringLiteral("/Darvell/get_sha.php")).toString() +
                   QStringLiteral("?str=") + scramble_fixed(passNo_->text()));
    const auto answer = fetch_plain(url, d_.requests.service().trusted_ca, 5000);
    if (!answer)
        return; // tried again at the next start
    const QString digest = QString::fromUtf8(*answer).trimmed();
    d_.settings.write_setting(QStringLiteral("sha512"),
                              digest.isEmpty() ? startup.sha512_fallback() : digest);
}

} // namespace darvell
