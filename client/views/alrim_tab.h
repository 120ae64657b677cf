#pragma once
#include "client/views/alrim_list.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace darvell {

class AlrimRows;
class PanelHost;
class ScrollList;
struct ViewContext;

// The notification tab (`cxTab3`): the notifications by date and the panel of work a
// colleague transferred (`Transpanel`).
class AlrimTab final : public QWidget {
    Q_OBJECT
public:
    AlrimTab(ViewContext& context, PanelHost& host, QWidget* parent = nullptr);

    AlrimList& list() { return list_; }
    AlrimRows& rows() { return *rows_; }
    ScrollList& box() { return *alrim_sbox; }

    // The tab was opened: list and mark the unread ones read.
    void open_tab();
    // `Image17`: the same without marking.
    void refresh();
    void remove_alrim_control();
    void display_alrim_data();
    void notification_clicked(const QString& kind, const QString& seq);
    void show_manage(const QString& seq);

    QPushButton* Image17 = nullptr;
    QFrame* Transpanel = nullptr;
    QLabel* l_exp = nullptr;
    QLabel* l_com = nullptr;
    QLabel* l_tel = nullptr;
    QLabel* l_time = nullptr;
    QLabel* l_comment = nullptr;
    QLabel* l_hp = nullptr;
    QPushButton* Image18 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_transpanel();
    bool load_and_show();

    ViewContext& context_;
    PanelHost& host_;
    AlrimList list_;
    AlrimRows* rows_ = nullptr;
    ScrollList* alrim_sbox = nullptr;
    QLabel* from_ = nullptr;
};

} // namespace darvell
