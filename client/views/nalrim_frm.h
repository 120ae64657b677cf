#pragma once
#include <QWidget>
#include <functional>

class QLabel;
class QPropertyAnimation;

namespace darvell {

// The sentence of a web-service notice by its kind (empty for an unknown kind).
QString nalrim_text(const QString& kind, const QString& name);
// The administration page a notice opens; empty for transferred work.
QString nalrim_page(const QString& kind);

// The notice pop-up ("알림창"): slides up at the bottom right of the screen's work area,
// always on top; a click on its text opens the matching administration page.
class TnalrimFrm final : public QWidget {
    Q_OBJECT
public:
    explicit TnalrimFrm(QWidget* parent = nullptr);

    // Handed in before showing.
    QString kind, name, user_id, password;

    // Fills the labels, places the window and starts the reveal.
    void show_form();
    QString sentence() const;
    void click_text();

    // Opens the administration page with the handed-in id and password.
    std::function<void(const QString& page)> open_admin;
    // Transferred work: show the main window on its notification tab.
    std::function<void()> open_notifications;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* l_tel = nullptr;
    QLabel* l_com = nullptr;
    QPropertyAnimation* reveal_ = nullptr;
};

} // namespace darvell
