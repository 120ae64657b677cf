#pragma once
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/registry_store.h"
#include "platform/widgets/dialogs.h"
#include "swap/process_table.h"
#include "updater/engine/cp_update.h"
#include "updater/ui/c_skin_button.h"
#include "updater/ui/cm_progress.h"
#include "updater/ui/cm_static.h"
#include "updater/ui/cp_speed.h"
#include "updater/ui/engine_events.h"
#include "updater/ui/fetchor_arguments.h"
#include "updater/ui/fetchor_settings.h"
#include "updater/ui/updater_instance.h"
#include "updater/ui/skin.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QMenu;

namespace darvell {

// The updater's skinned window. It drives one run of the update engine after the other:
// single-instance check, run, progress, retries, the hand-over to the swap helper and the
// start of the application it serves.
class CUpdaterDlg final : public QDialog {
    Q_OBJECT
public:
    struct Services {
        Dialogs& dialogs;
        Launcher& launcher;
        RegistryStore& registry;
        const Clock& clock;
        ProcessTable& processes;
        // Whether a network connection is there; empty = always.
        std::function<bool()> connected;
    };
    struct Options {
        QString folder;          // the updater folder, ending with '/'
        QString executable_path; // the updater's full path: instance name and own file name
        QStringList arguments;   // the command line without the program
        UpdateSettings engine;   // folder and exe_file are filled in from the above
        QString instance_folder; // lock and socket of the instance guard; empty = temp
        // Milliseconds for the transfer meters; empty = the steady clock.
        CPSpeed::MsClock ms_clock;
    };

    // Timer intervals in milliseconds.
    static constexpr int kFirstDelay = 100;     // 101 TIMER_ID_FIRST
    static constexpr int kNoticeDelay = 50;     // 102 TIMER_ID_NOTICE
    static constexpr int kFlashInterval = 1300; // 103 TIMER_ID_FLASH
    static constexpr int kUpdateDelay = 200;    // 104 TIME_ID_UPDATE_NOT_CRCCHECK
    static constexpr int kCrcCheckDelay = 300;  // 105 TIMER_ID_UPDATE_CRCCHECK
    static constexpr int kCloseDelay = 100;     // 106 TIMER_ID_CLOSE

    static const QString kTitleSuffix; // " - 테셀 업데이트"
    static const QString kMakerAddress;

    CUpdaterDlg(Options options, Services services, QWidget* parent = nullptr);
    ~CUpdaterDlg() override;

    // Loads settings and skin, shows the window (unless told not to) and starts the timers.
    void initialise();

    const FetchorSettings& settings() const { return settings_; }
    const QString& title() const { return title_; }
    QString text(TextId id) const { return texts_[static_cast<int>(id)].text(); }
    const CMStatic& text_element(TextId id) const { return texts_[static_cast<int>(id)]; }
    const CMProgress& bar(BarId id) const { return bars_[static_cast<int>(id)]; }
    CSkinButton* button(ButtonId id) const { return buttons_[static_cast<int>(id)]; }
    QWidget* notice_view() const { return notice_; }
    CPUpdate& engine() { return *engine_; }
    bool cancelled() const { return cancelled_; }
    int retries_left() const { return retries_left_; }
    bool closing() const { return closing_; }
    bool flashing() const { return flash_timer_.isActive(); }
    // The window's menu: close and the about item.
    QMenu* create_system_menu();

    // Commands.
    void on_start();
    void on_file_check();
    void on_homepage();
    void on_option();
    void on_cancel();
    void show_about();

    // What a paint draws: background and elements, without the child buttons.
    QImage render_face() const;

Q_SIGNALS:
    // Every state text, in order (also for watching a run).
    void state_changed(const QString& text);
    // The window closed through timer 106; the program ends.
    void closed();
    // The application start was attempted.
    void application_started(bool ok);

public:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void apply_skin();
    void create_tool_tips();
    void create_notice_view();
    void start_timer(QTimer& timer, int ms);

    void on_first_timer();
    void on_notice_timer();
    void on_flash_timer();
    void run_update(bool full_check);
    void on_close_timer();

    bool one_program();
    void end_other_updaters();

    void on_engine_event(const EngineEvent& event);
    void on_start_update(std::int64_t total, int count);
    void on_check_item(const QString& path);
    void on_file_begin(int worker, const QString& path, std::int64_t size, int remaining);
    void on_file_progress(int worker, std::int64_t block, std::int64_t bytes, std::int64_t size);
    void on_end_update(bool success);
    void refresh_progress();

    bool try_retry();
    void start_application();
    void enable_buttons();
    void disable_buttons();
    void set_text(TextId id, const QString& text);
    void set_state(const QString& text);
    void pause(int ms);
    QString program_path(const QString& name) const;
    QString caption() const { return title_.isEmpty() ? QStringLiteral("fetchor") : title_; }
    void log(const QString& line);
    CSkinButton* make_button(ButtonId id, const QString& label);

    Options options_;
    Services services_;
    FetchorArguments arguments_;
    QString exe_name_;
    FetchorSettings settings_;
    Skin skin_;
    QString title_;

    std::unique_ptr<EngineEvents> events_;
    std::unique_ptr<CPUpdate> engine_;
    std::unique_ptr<UpdaterInstance> instance_;

    std::array<CMStatic, kTextCount> texts_;
    std::array<CMProgress, kBarCount> bars_;
    std::vector<const CMElement*> elements_; // painting order
    std::array<CSkinButton*, kButtonCount> buttons_{};
    QPointer<QWidget> notice_;

    QTimer first_timer_;  // 101
    QTimer notice_timer_; // 102
    QTimer flash_timer_;  // 103
    QTimer update_timer_; // 104
    QTimer crc_timer_;    // 105
    QTimer close_timer_;  // 106

    bool cancelled_ = false;
    bool closing_ = false;
    bool in_state_events_ = false;
    int retries_left_ = 0;
    int files_to_fetch_ = 0;
    std::int64_t progress_events_ = 0;
    std::array<CPSpeed, 3> meters_; // worker 1, worker 2, overall

    bool dragging_ = false;
    QPoint drag_offset_;
};

} // namespace darvell
