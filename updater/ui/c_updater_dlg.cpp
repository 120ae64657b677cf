/*
 * Runs one update of the program folder and then starts the program or hands control over. The
 * constructor reads fetchor.ini, builds the engine with the release key and wires engine events
 * through EngineEvents into on_engine_event. initialise then lays out the skin and starts the
 * timers. The first timer makes sure only one updater runs, the update timer (or crc_timer_ for a
 * full file check) calls run_update, and engine events fill the bars, speed meters and texts.
 * Every close goes through close_timer_, which sets closing_; after that, start_timer starts
 * nothing, so late events cannot restart work.
 */
#include "updater/ui/c_updater_dlg.h"

#include "platform/program_folder.h"
#include "swap/about_dlg.h"
#include "updater/ui/progress_texts.h"
#include "updater/ui/swap_hand_over.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <QWebEngineView>
#include <QWindow>

namespace darvell {

const QString CUpdaterDlg::kTitleSuffix = QStringLiteral(" - 테셀 업데이트");
const QString CUpdaterDlg::kMakerAddress = QStringLiteral("www.tessel.example");

namespace {
constexpr int kMeterOverall = 2;
} // namespace

CUpdaterDlg::CUpdaterDlg(Options options, Services services, QWidget* parent)
    : QDialog(parent), options_(std::move(options)), services_(std::move(services)) {
    // Later code builds paths by plain string concatenation onto this folder, as in folder +
    // "fetchor.ini" and in program_path.
    options_.folder = ProgramFolder(options_.folder).path();
    arguments_ = FetchorArguments::parse(options_.arguments);
    exe_name_ = QFileInfo(options_.executable_path).fileName();
    // Meters 0 and 1 follow the two download workers and kMeterOverall (2) follows the whole run;
    // each one takes its time from options_.ms_clock.
    for (CPSpeed& meter : meters_)
        meter = CPSpeed(options_.ms_clock);

    // The settings are read now because the engine needs the release key.
    settings_ = FetchorSettings::load(options_.folder + QStringLiteral("fetchor.ini"));
    UpdateSettings engine_settings = options_.engine;
    // A key given in the engine options wins over the one in fetchor.ini.
    if (engine_settings.public_key.empty())
        engine_settings.public_key = settings_.public_key.toStdString();
    // encodeName gives the folder in the file-system encoding, because the engine takes
    // std::string paths.
    engine_settings.folder = QFile::encodeName(options_.folder).toStdString();
    engine_settings.exe_file = exe_name_.toStdString();
    engine_ = std::make_unique<CPUpdate>(std::move(engine_settings));
    // EngineEvents gets a way to ask the engine how many items remain; FileBegin events carry the
    // `remaining` count that on_file_begin turns into the file counter.
    events_ = std::make_unique<EngineEvents>(
        [engine = engine_.get()]() { return engine->remaining_count(); });
    events_->attach(this, [this](const EngineEvent& event) { on_engine_event(event); });
    engine_->SetOutbound(events_.get());

    // Every timer here fires once; only flash_timer_ repeats, every kFlashInterval, until
    // changeEvent sees the window activated.
    for (QTimer* timer :
         {&first_timer_, &notice_timer_, &update_timer_, &crc_timer_, &close_timer_})
        timer->setSingleShot(true);
    flash_timer_.setInterval(kFlashInterval);
    connect(&first_timer_, &QTimer::timeout, this, &CUpdaterDlg::on_first_timer);
    connect(&notice_timer_, &QTimer::timeout, this, &CUpdaterDlg::on_notice_timer);
    connect(&flash_timer_, &QTimer::timeout, this, &CUpdaterDlg::on_flash_timer);
    connect(&update_timer_, &QTimer::timeout, this, [this]() { run_update(false); });
    connect(&crc_timer_, &QTimer::timeout, this, [this]() { run_update(true); });
    connect(&close_timer_, &QTimer::timeout, this, &CUpdaterDlg::on_close_timer);

    // Each button sits at the index of its ButtonId, the same index apply_skin uses into
    // settings_.buttons.
    buttons_[static_cast<int>(ButtonId::Start)] =
        make_button(ButtonId::Start, QStringLiteral("시작"));
    buttons_[static_cast<int>(ButtonId::FileCheck)] =
        make_button(ButtonId::FileCheck, QStringLiteral("파일 검사"));
    buttons_[static_cast<int>(ButtonId::Homepage)] =
        make_button(ButtonId::Homepage, QStringLiteral("홈페이지"));
    buttons_[static_cast<int>(ButtonId::Option)] =
        make_button(ButtonId::Option, QStringLiteral("옵션"));
    buttons_[static_cast<int>(ButtonId::Cancel)] =
        make_button(ButtonId::Cancel, QStringLiteral("취소"));
    buttons_[static_cast<int>(ButtonId::Close)] = make_button(ButtonId::Close, QStringLiteral("X"));
    connect(button(ButtonId::Start), &QPushButton::clicked, this, &CUpdaterDlg::on_start);
    connect(button(ButtonId::FileCheck), &QPushButton::clicked, this, &CUpdaterDlg::on_file_check);
    connect(button(ButtonId::Homepage), &QPushButton::clicked, this, &CUpdaterDlg::on_homepage);
    connect(button(ButtonId::Option), &QPushButton::clicked, this, &CUpdaterDlg::on_option);
    connect(button(ButtonId::Cancel), &QPushButton::clicked, this, &CUpdaterDlg::on_cancel);
    connect(button(ButtonId::Close), &QPushButton::clicked, this, &CUpdaterDlg::on_cancel);
}

CUpdaterDlg::~CUpdaterDlg() {
    // No event may reach a window that is going away; the engine ends its run first.
    events_->detach();
    engine_->Stop();
    // The engine goes before events_ because it holds events_ as its outbound and could still call
    // it.
    engine_.reset();
    events_.reset();
}

CSkinButton* CUpdaterDlg::make_button(ButtonId id, const QString& label) {
    // Buttons stay hidden until apply_skin shows the ones the skin marks visible. Auto-default is
    // off, so only the default set by enable_buttons or disable_buttons reacts to Enter.
    auto* b = new CSkinButton(command_of(id), label, this);
    b->setAutoDefault(false);
    b->hide();
    return b;
}

void CUpdaterDlg::log(const QString& line) {
    engine_->Log().WriteText(0, line.toStdString());
}

// --- initialisation ---------------------------------------------------------------

void CUpdaterDlg::initialise() {
    log(QStringLiteral("CUpdaterDlg::OnInitDialog() -1-"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowSystemMenuHint);
    setAttribute(Qt::WA_NoSystemBackground, false);

    log(QStringLiteral("CUpdaterDlg::OnInitDialog() -2-"));
    // Elements in painting order: the texts, then the bars.
    for (const CMStatic& t : texts_)
        elements_.push_back(&t);
    for (const CMProgress& b : bars_)
        elements_.push_back(&b);
    texts_[static_cast<int>(TextId::CurrentFileName1)].set_text(QStringLiteral("-"));
    texts_[static_cast<int>(TextId::CurrentFileName2)].set_text(QStringLiteral("-"));
    texts_[static_cast<int>(TextId::CurrentFileName1)].set_elide_middle(true);
    texts_[static_cast<int>(TextId::CurrentFileName2)].set_elide_middle(true);

    log(QStringLiteral("CUpdaterDlg::OnInitDialog() -3-"));
    // try_retry counts this budget down; on_cancel empties it.
    retries_left_ = settings_.retry_count;
    title_ = settings_.name + kTitleSuffix + QStringLiteral(" :: ") + kMakerAddress;
    setWindowTitle(title_);
    set_text(TextId::Title, title_);
    apply_skin();
    create_tool_tips();

    log(QStringLiteral("CUpdaterDlg::OnInitDialog() -4-"));
    start_timer(notice_timer_, kNoticeDelay);
    // In UI test mode the window shows with its buttons enabled and no update starts, because
    // first_timer_ is never armed.
    if (arguments_.ui_test()) {
        show();
        return;
    }
    disable_buttons();
    // With noupdate_noshow the window stays hidden until on_start_update sees items to fetch or
    // another instance asks for activation.
    if (!settings_.noupdate_noshow)
        show();
    start_timer(first_timer_, kFirstDelay);
}

void CUpdaterDlg::apply_skin() {
    skin_ = Skin::load(settings_, options_.folder);
    for (int i = 0; i < kTextCount; ++i) {
        const TextSettings& s = settings_.texts[i];
        CMStatic& t = texts_[i];
        t.set_visible(s.show);
        t.set_rect(s.pos);
        t.set_alignment(s.align);
        t.set_font(skin_.font(s.font_slot));
        t.set_color(s.color);
    }
    for (int i = 0; i < kButtonCount; ++i) {
        const ButtonSettings& s = settings_.buttons[i];
        CSkinButton* b = buttons_[i];
        // A disabled rectangle with no width or height gives a null image, so the button keeps its
        // last face while disabled.
        const bool disabled_usable = s.image_disable.width() > 0 && s.image_disable.height() != 0;
        b->set_images(cut_image(skin_.bitmap, s.image_normal),
                      cut_image(skin_.bitmap, s.image_over), cut_image(skin_.bitmap, s.image_down),
                      disabled_usable ? cut_image(skin_.bitmap, s.image_disable) : QImage());
        b->setGeometry(s.pos);
        b->setVisible(s.show);
    }
    for (int i = 0; i < kBarCount; ++i) {
        const BarSettings& s = settings_.bars[i];
        CMProgress& bar = bars_[i];
        bar.set_rect(s.pos);
        bar.set_image(cut_image(skin_.bitmap, s.image_bar));
        bar.set_vertical(s.vertical);
        bar.set_visible(s.show);
    }
    // The main image's size fixes the window size.
    QSize size = settings_.main_image.size();
    if (size.width() <= 0 || size.height() <= 0) {
        // Without a background the window still has to hold what it shows.
        QRect all(0, 0, 320, 120);
        for (const ButtonSettings& s : settings_.buttons)
            if (s.show)
                all |= s.pos;
        for (const TextSettings& s : settings_.texts)
            if (s.show)
                all |= s.pos;
        // Example: one visible button at (300,100) sized 60x20 widens the 320x120 base to 360x120,
        // and the margin makes the window 368x128.
        size = all.size() + QSize(8, 8);
    }
    setFixedSize(size);
    // The shape cuts the frameless window to the skin's outline.
    if (!skin_.shape.isEmpty())
        setMask(skin_.shape);
    // Centres on the screen's available area, which leaves out taskbars.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // The view is only created here; on_notice_timer loads its page after kNoticeDelay.
    if (settings_.notice_show)
        create_notice_view();
}

void CUpdaterDlg::create_notice_view() {
    auto* view = new QWebEngineView(this);
    view->setObjectName(QStringLiteral("notice_2005"));
    view->setGeometry(settings_.notice_pos);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->show();
    notice_ = view;
}

void CUpdaterDlg::create_tool_tips() {
    auto tip = [](const QString& head, const QString& line) {
        return head + QLatin1Char('\n') + line;
    };
    button(ButtonId::Start)
        ->setToolTip(
            tip(QStringLiteral("시작"), QStringLiteral("%1(을)를 시작합니다.").arg(title_)));
    button(ButtonId::Option)
        ->setToolTip(tip(QStringLiteral("옵션"), QStringLiteral("옵션을 설정합니다.")));
    button(ButtonId::Homepage)
        ->setToolTip(tip(QStringLiteral("홈페이지"), QStringLiteral("홈페이지에 접속합니다.")));
    button(ButtonId::FileCheck)
        ->setToolTip(tip(QStringLiteral("파일검사"), QStringLiteral("전체 파일을 검사합니다.")));
    const QString end = tip(QStringLiteral("종료"), QStringLiteral("업데이터를 종료합니다."));
    button(ButtonId::Cancel)->setToolTip(end);
    button(ButtonId::Close)->setToolTip(end);
}

void CUpdaterDlg::start_timer(QTimer& timer, int ms) {
    // Once closing_ is set, no timer starts again, so retries, auto-close and restarts cannot race
    // the close.
    if (closing_)
        return;
    timer.start(ms);
}

// --- timers ----------------------------------------------------------------------

void CUpdaterDlg::on_first_timer() {
    log(QStringLiteral("CUpdaterDlg::OnTimer(TIMER_ID_FIRST) -1-"));
    // When this returns false the user kept the other instance, close_timer_ is already running,
    // and no update starts.
    if (!one_program())
        return;
    start_timer(update_timer_, kUpdateDelay);
}

bool CUpdaterDlg::one_program() {
    instance_ = std::make_unique<UpdaterInstance>(
        UpdaterInstance::mutex_name_of(options_.executable_path), options_.instance_folder);
    // A later instance that asks for activation brings this window back even when it is hidden or
    // minimized.
    connect(instance_.get(), &UpdaterInstance::activation_requested, this, [this]() {
        show();
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        raise();
        activateWindow();
    });
    if (instance_->create())
        return true;
    log(QStringLiteral("CUpdaterDlg::OnTimer(TIMER_ID_FIRST) - OneProgram.Create() == FALSE -2-"));
    // This window no longer passes for the running one.
    setWindowTitle(QStringLiteral("%1 - Close Wait").arg(title_));
    // If a running instance is found, Cancel keeps it: find_running(true) is called and this
    // window closes. OK falls through to end it.
    if (instance_->find_running(false)) {
        log(QStringLiteral(
            "CUpdaterDlg::OnTimer(TIMER_ID_FIRST) - OneProgram.Create() == FALSE -3-"));
        const Dialogs::Answer answer = services_.dialogs.message(
            QStringLiteral("프로그램이 중복실행되었습니다.\r\n\r\n실행중인 프로그램을 강제 "
                           "종료하시겠습니까?"),
            caption(), Dialogs::Icon::Question, Dialogs::Buttons::OkCancel);
        if (answer != Dialogs::Answer::Ok) {
            instance_->find_running(true);
            start_timer(close_timer_, kCloseDelay);
            return false;
        }
    } else {
        log(QStringLiteral(
            "CUpdaterDlg::OnTimer(TIMER_ID_FIRST) - OneProgram.Create() == FALSE -4-"));
    }
    // Other updaters are ended, and after a 100 ms pause that keeps events flowing, the instance
    // is claimed again and the update goes ahead.
    end_other_updaters();
    pause(100);
    instance_->create();
    return true;
}

void CUpdaterDlg::end_other_updaters() {
    const qint64 self = QCoreApplication::applicationPid();
    const QList<qint64> pids = services_.processes.find(exe_name_);
    for (qint64 pid : pids) {
        // Every process with this executable's name is matched, so the dialog's own process has to
        // be skipped.
        if (pid == self)
            continue;
        // Each process that is successfully terminated is given up to 2000 ms to disappear before
        // the next one.
        if (services_.processes.terminate(pid))
            services_.processes.wait_gone(pid, 2000);
    }
}

void CUpdaterDlg::on_notice_timer() {
    // fromUserInput turns a bare host name into a full URL.
    if (auto* view = qobject_cast<QWebEngineView*>(notice_.data());
        view && !settings_.notice_url.isEmpty())
        view->setUrl(QUrl::fromUserInput(settings_.notice_url));
}

void CUpdaterDlg::on_flash_timer() {
    // An alert time of 0 asks the platform to flag the window until it is activated.
    QApplication::alert(this, 0);
}

void CUpdaterDlg::run_update(bool full_check) {
    if (closing_)
        return;
    log(QStringLiteral("CUpdaterDlg::OnTimer(TIME_ID_UPDATE_NOT_CRCCHECK) -1-"));
    bool connected = true;
    // Up to five connectivity probes, one second apart; without a services_.connected hook the
    // link counts as connected. After a fifth failure the update still goes ahead, and the failure
    // is only logged.
    for (int attempt = 0; attempt < 5; ++attempt) {
        connected = !services_.connected || services_.connected();
        log(QStringLiteral("CUpdaterDlg::OnTimer(TIME_ID_UPDATE_NOT_CRCCHECK) -2- %1")
                .arg(connected));
        if (connected || attempt == 4)
            break;
        pause(1000);
        if (closing_)
            return;
    }
    if (!connected)
        log(QStringLiteral("CUpdaterDlg::OnTimer(TIME_ID_UPDATE_NOT_CRCCHECK) -3- 0"));

    disable_buttons();
    set_state(QStringLiteral("업데이트를 생성합니다."));
    // set_state handles pending events, so a close can arrive during it; hence a check after each
    // call.
    if (closing_)
        return;
    // The folder and the resulting current path are both logged, which shows whether the switch
    // took effect.
    QDir::setCurrent(options_.folder);
    log(QStringLiteral("CUpdaterDlg::OnTimer(TIME_ID_UPDATE_NOT_CRCCHECK) -4- %1:%2")
            .arg(options_.folder, QDir::currentPath()));

    // Create() with no arguments comes first. Only if it fails and update_name is set does it try
    // again with the settings' two server addresses and name.
    bool created = engine_->Create();
    if (!created && !settings_.update_name.isEmpty())
        created = engine_->Create(settings_.update_url.toStdString(),
                                  settings_.update_url_2.toStdString(),
                                  settings_.update_name.toStdString());
    if (created) {
        log(QStringLiteral(
            "CUpdaterDlg::OnTimer(TIME_ID_UPDATE_NOT_CRCCHECK) ( bRtn == TRUE ) -1-"));
        set_state(QStringLiteral("업데이트를 시작합니다."));
        if (closing_)
            return;
        // A true result means the engine's thread runs; the outcome comes later through
        // on_end_update.
        if (engine_->Update(full_check))
            return; // the end comes with the engine's end event
        log(QStringLiteral(
            "CUpdaterDlg::OnTimer(TIME_ID_UPDATE_NOT_CRCCHECK) ( bRtn == TRUE ) -2-"));
        // A retry re-arms update_timer_; otherwise the code is shown and the user is warned that
        // the program may be out of date.
        if (try_retry())
            return;
        const int code = engine_->error_code();
        set_state(QStringLiteral("업데이트 시작이 실패하였습니다. (코드:%1)").arg(code));
        enable_buttons();
        services_.dialogs.message(
            QStringLiteral(
                "업데이트 시작이 실패하였습니다. (이름:%1,코드:%2)\r\n프로그램을 실행 할 "
                "수는 있으나 최신버전을 보장하지 않습니다.")
                .arg(settings_.update_name)
                .arg(code),
            caption(), Dialogs::Icon::Warning);
    } else {
        log(QStringLiteral(
            "CUpdaterDlg::OnTimer(TIME_ID_UPDATE_NOT_CRCCHECK) ( bRtn == FALSE ) -1-"));
        set_state(
            QStringLiteral("업데이트 생성이 실패하였습니다. (코드:%1)").arg(engine_->error_code()));
        enable_buttons();
    }
    // After a failure to create or start, auto_start still launches the program.
    if (settings_.auto_start && !closing_)
        start_application();
}

void CUpdaterDlg::on_close_timer() {
    // The flag goes first, so handlers of closed() and pending events cannot start timers again.
    closing_ = true;
    for (QTimer* timer :
         {&first_timer_, &notice_timer_, &flash_timer_, &update_timer_, &crc_timer_, &close_timer_})
        timer->stop();
    hide();
    Q_EMIT closed();
}

// --- engine events ---------------------------------------------------------------

void CUpdaterDlg::on_engine_event(const EngineEvent& e) {
    switch (e.kind) {
    case EngineEvent::StartUpdate:
        on_start_update(e.size, e.count);
        break;
    case EngineEvent::EndUpdate:
        on_end_update(e.success);
        break;
    case EngineEvent::CheckItem:
        on_check_item(e.path);
        break;
    case EngineEvent::FileBegin:
        on_file_begin(e.worker, e.path, e.size, e.remaining);
        break;
    case EngineEvent::FileEnd:
        // Needs no work: the final block of a transfer already repaints in on_file_progress when
        // bytes equals size.
        break;
    case EngineEvent::FileProgress:
        on_file_progress(e.worker, e.block, e.bytes, e.size);
        break;
    }
}

void CUpdaterDlg::on_start_update(std::int64_t total, int count) {
    // A window hidden by noupdate_noshow appears only when there is something to download.
    if (count > 0 && !closing_)
        show();
    files_to_fetch_ = count;
    bars_[static_cast<int>(BarId::Full)].set_range(0, total);
    meters_[kMeterOverall].Reset(total);
    set_state(QStringLiteral("업데이트를 진행합니다."));
}

void CUpdaterDlg::on_check_item(const QString& path) {
    set_state(QStringLiteral("업데이트 파일을 검사합니다. '%1'").arg(path));
}

void CUpdaterDlg::on_file_begin(int worker, const QString& path, std::int64_t size, int remaining) {
    // Only workers 0 and 1 have a bar, a meter and a name text.
    if (worker < 0 || worker > 1)
        return;
    const BarId bar = worker == 0 ? BarId::Current1 : BarId::Current2;
    bars_[static_cast<int>(bar)].set_range(0, size);
    meters_[worker].Reset(size);
    // Example: 10 files with 7 remaining passes 3 and 10 to file_count_text.
    set_text(TextId::FullFileCount, file_count_text(files_to_fetch_ - remaining, files_to_fetch_));
    set_text(worker == 0 ? TextId::CurrentFileName1 : TextId::CurrentFileName2,
             to_native_separators_here(path));
    update();
}

void CUpdaterDlg::on_file_progress(int worker, std::int64_t block, std::int64_t bytes,
                                   std::int64_t size) {
    if (worker < 0 || worker > 1)
        return;
    // The overall meter counts every block, and each worker meter counts only its own.
    meters_[kMeterOverall].Add(block);
    meters_[worker].Add(block);
    ++progress_events_;
    // Repaints on every fourth progress event and on each file's last block, so a file reaching
    // 5000 of 5000 bytes always shows complete whatever the counter is.
    if (progress_events_ % 4 == 0 || bytes == size)
        refresh_progress();
}

void CUpdaterDlg::refresh_progress() {
    // One burst of changes, painted once.
    setUpdatesEnabled(false);
    for (int worker = 0; worker < 2; ++worker) {
        bars_[worker == 0 ? static_cast<int>(BarId::Current1) : static_cast<int>(BarId::Current2)]
            .set_pos(meters_[worker].Bytes());
        texts_[static_cast<int>(worker == 0 ? TextId::CurrentSpeed1 : TextId::CurrentSpeed2)]
            .set_text(rate_text(meters_[worker].RatePerSecond()));
    }
    CMProgress& full = bars_[static_cast<int>(BarId::Full)];
    full.set_pos(meters_[kMeterOverall].Bytes());
    // The full bar's maximum is the total archive size that on_start_update set.
    texts_[static_cast<int>(TextId::FullFileSize)].set_text(size_text(full.pos(), full.maximum()));
    texts_[static_cast<int>(TextId::FullSpeed)].set_text(
        rate_text(meters_[kMeterOverall].RatePerSecond()));
    texts_[static_cast<int>(TextId::FullRemainTime)].set_text(
        remaining_text(meters_[kMeterOverall].RemainingSeconds()));
    setUpdatesEnabled(true);
    update();
}

void CUpdaterDlg::on_end_update(bool success) {
    if (success) {
        log(QStringLiteral("CUpdaterDlg::OnEndUpdate(TRUE) -1-"));
        set_state(QStringLiteral("업데이트가 완료되었습니다."));
        enable_buttons();
        // If the hand-over takes control, the dialog only closes; auto_start and auto_close are
        // skipped.
        SwapHandOver hand_over(services_.registry, services_.clock, services_.launcher);
        if (hand_over.try_hand_over(options_.folder, title_, exe_name_,
                                    arguments_.swivex_parameter())) {
            start_timer(close_timer_, kCloseDelay);
            return;
        }
    } else {
        log(QStringLiteral("CUpdaterDlg::OnEndUpdate(FALSE) -1-"));
        // A retry returns here, so the program is launched only after the last attempt.
        if (try_retry())
            return;
        log(QStringLiteral("CUpdaterDlg::OnEndUpdate(FALSE) -2-"));
        set_state(
            QStringLiteral("업데이트가 실패하였습니다. (코드:%1)").arg(engine_->error_code()));
        enable_buttons();
    }
    if (closing_)
        return;
    // A user cancel stops the automatic launch, but auto_close still applies.
    if (settings_.auto_start && !cancelled_)
        start_application();
    if (settings_.auto_close)
        start_timer(close_timer_, kCloseDelay);
}

// --- run policy ------------------------------------------------------------------

bool CUpdaterDlg::try_retry() {
    const int code = engine_->error_code();
    // No retry on success, on kErrItemsLeft, with the budget spent, or while closing. With
    // retry_count 2 a failing update runs twice more, and the state shows 1 and then 0 left.
    if (code == kUpdateOk || code == kErrItemsLeft || retries_left_ <= 0 || closing_)
        return false;
    --retries_left_;
    set_state(
        QStringLiteral("업데이트를 재시도 합니다. (%1,코드:%2)").arg(retries_left_).arg(code));
    // Events keep flowing during the wait; if the close timer fires meanwhile, start_timer ignores
    // the restart.
    pause(settings_.retry_delay);
    start_timer(update_timer_, kUpdateDelay);
    return true;
}

QString CUpdaterDlg::program_path(const QString& name) const {
    QString path = to_native_separators_here(name.trimmed());
    // Example: "\"game.exe\"" loses its quotes, becomes folder + game.exe and, if only folder +
    // game exists, loses ".exe".
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    if (!QDir::isAbsolutePath(path))
        path = options_.folder + path;
    // Settings written for Windows name programs with ".exe".
    const QString exe = QStringLiteral(".exe");
    if (path.endsWith(exe, Qt::CaseInsensitive) && !QFileInfo::exists(path) &&
        QFileInfo::exists(path.chopped(exe.size())))
        path.chop(exe.size());
    return path;
}

void CUpdaterDlg::start_application() {
    const QString param = arguments_.application_parameter(settings_.app_param);
    // An empty app_name launches nothing, but start_close still closes the window.
    if (!settings_.app_name.isEmpty()) {
        const bool ok = services_.launcher.start_program(
            program_path(settings_.app_name), QProcess::splitCommand(param), options_.folder);
        Q_EMIT application_started(ok);
        if (!ok)
            services_.dialogs.message(QStringLiteral("'%1%2'(을)를 실행 할 수 없습니다.")
                                          .arg(options_.folder, settings_.app_name),
                                      caption(), Dialogs::Icon::Error);
    }
    if (settings_.start_close)
        start_timer(close_timer_, kCloseDelay);
}

void CUpdaterDlg::disable_buttons() {
    for (ButtonId id : {ButtonId::Start, ButtonId::Option, ButtonId::FileCheck})
        button(id)->setEnabled(false);
    button(ButtonId::Start)->setDefault(false);
    // While busy, only Homepage, Cancel and Close stay usable, and Enter goes to Homepage.
    button(ButtonId::Homepage)->setDefault(true);
    button(ButtonId::Homepage)->setFocus();
}

void CUpdaterDlg::enable_buttons() {
    for (ButtonId id : {ButtonId::Start, ButtonId::Option, ButtonId::FileCheck, ButtonId::Cancel,
                        ButtonId::Close})
        button(id)->setEnabled(true);
    button(ButtonId::Homepage)->setDefault(false);
    button(ButtonId::Start)->setDefault(true);
    button(ButtonId::Start)->setFocus();
    // When the run ends in the background, the taskbar alert repeats through flash_timer_ until
    // the window is activated.
    if (!isActiveWindow() && isVisible()) {
        QApplication::alert(this, 0);
        start_timer(flash_timer_, kFlashInterval);
    }
}

// --- commands --------------------------------------------------------------------

void CUpdaterDlg::on_start() {
    start_application();
}

void CUpdaterDlg::on_file_check() {
    start_timer(crc_timer_, kCrcCheckDelay);
}

void CUpdaterDlg::on_homepage() {
    if (!settings_.homepage.isEmpty())
        services_.launcher.open_url(QUrl::fromUserInput(settings_.homepage));
}

void CUpdaterDlg::on_option() {
    if (settings_.option_name.isEmpty())
        return;
    QStringList arguments;
    if (!settings_.option_param.isEmpty())
        arguments << settings_.option_param;
    if (!services_.launcher.start_program(program_path(settings_.option_name), arguments,
                                          options_.folder))
        services_.dialogs.message(
            QStringLiteral("'%1'(을)를 실행 할 수 없습니다.").arg(settings_.option_name), caption(),
            Dialogs::Icon::Error);
}

void CUpdaterDlg::on_cancel() {
    if (closing_)
        return;
    // The question is asked only while the engine is busy, and only once; a confirmed cancel also
    // ends all retries.
    if (engine_->IsBusy() && !cancelled_) {
        if (!services_.dialogs.confirm(QStringLiteral("업데이트를 취소하시겠습니까?"), caption()))
            return;
        cancelled_ = true;
        retries_left_ = 0;
    }
    engine_->Stop();
    start_timer(close_timer_, kCloseDelay);
}

void CUpdaterDlg::reject() {
    on_cancel();
}

void CUpdaterDlg::closeEvent(QCloseEvent* event) {
    // The window goes away only through timer 106; a close request is a cancel.
    if (!closing_) {
        event->ignore();
        on_cancel();
        return;
    }
    QDialog::closeEvent(event);
}

QMenu* CUpdaterDlg::create_system_menu() {
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("닫기(&C)"), this, &CUpdaterDlg::on_cancel);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Updater 정보(&A)..."), this, &CUpdaterDlg::show_about);
    return menu;
}

void CUpdaterDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = create_system_menu();
    menu->exec(event->globalPos());
    // The menu belongs to the dialog and is deleted after exec returns, once its chosen action has
    // run.
    menu->deleteLater();
}

void CUpdaterDlg::show_about() {
    CAboutDlg about(windowIcon(), QStringLiteral("테셀 업데이트 버전 1.0"), this);
    about.exec();
}

// --- texts and painting ----------------------------------------------------------

void CUpdaterDlg::set_text(TextId id, const QString& text) {
    texts_[static_cast<int>(id)].set_text(text);
    update();
}

void CUpdaterDlg::set_state(const QString& text) {
    set_text(TextId::State, text);
    Q_EMIT state_changed(text);
    if (in_state_events_)
        return;
    // Waiting messages are handled so that the window stays alive during long steps; not
    // nested, so a burst of engine events cannot stack up handlers.
    in_state_events_ = true;
    QCoreApplication::processEvents();
    in_state_events_ = false;
}

void CUpdaterDlg::pause(int ms) {
    if (ms <= 0)
        return;
    // A local loop runs timers and input during the wait, so callers check closing_ afterwards.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QImage CUpdaterDlg::render_face() const {
    // The whole face is built off screen on each paint: window colour, background image, then
    // elements_ in order, so the bars draw over the texts.
    QImage face(size(), QImage::Format_RGB32);
    face.fill(palette().color(QPalette::Window));
    QPainter painter(&face);
    painter.setFont(font());
    if (!skin_.background.isNull())
        painter.drawImage(QPoint(0, 0), skin_.background);
    for (const CMElement* element : elements_)
        if (element->visible())
            element->draw(painter);
    return face;
}

void CUpdaterDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), render_face());
}

void CUpdaterDlg::mousePressEvent(QMouseEvent* event) {
    // Only a press inside frame_pos drags the frameless window; the system move is tried first,
    // and a manual drag is the fallback.
    if (event->button() == Qt::LeftButton &&
        settings_.frame_pos.contains(event->position().toPoint())) {
        if (windowHandle() && windowHandle()->startSystemMove())
            return;
        dragging_ = true;
        // Keeping the offset from the frame's corner holds the grabbed point under the cursor
        // while mouseMoveEvent moves the window.
        drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CUpdaterDlg::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        move(event->globalPosition().toPoint() - drag_offset_);
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CUpdaterDlg::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

void CUpdaterDlg::changeEvent(QEvent* event) {
    // Activation ends the flashing that enable_buttons started.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        flash_timer_.stop();
    QDialog::changeEvent(event);
}

} // namespace darvell
