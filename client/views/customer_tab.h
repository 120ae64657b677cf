#pragma once
#include "client/views/customer_list.h"

#include <QWidget>

class QFrame;
class QLineEdit;
class QPushButton;

namespace darvell {

class CustomerRows;
class PanelHost;
class PlaceholderField;
class ScrollList;
struct CustomerEditorData;
struct RowPart;
struct ViewContext;

// The customer tab (`cxTab1`): search box, four filters, the customer rows with their
// slider, the customer buttons and the small menu panel.
class CustomerTab final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kPlaceholder = "거래처명, 담당직원명 검색";

    CustomerTab(ViewContext& context, PanelHost& host, QWidget* parent = nullptr);

    CustomerList& list() { return list_; }
    CustomerRows& rows() { return *rows_; }
    ScrollList& box() { return *cus_sbox; }
    QLineEdit* search_box() const { return txt_search; }

    // The search text to send: empty while the box shows its placeholder.
    QString search_word() const;
    // Loads a page; its rows wait for make_customer_rows (other requests may come
    // in between, as at login).
    bool relocate_customer_data();
    void make_customer_rows();
    void remove_customer_rows();
    void go_search();
    void next_page();
    // Filter buttons: mode 0 all, 1 mine, 2 bookmarks, 3 group.
    void filter_clicked(int mode);
    void select_filter(int mode);
    // After the group window chose a group: members without the enclosing commas.
    void select_group_filter(const QString& members, const QString& g_num, const QString& name);
    void set_filter_captions(const QString& total, const QString& mine, const QString& bookmarks);
    void reset_filter_captions();
    void refresh();
    void clear_search();
    void hide_menu();
    void enable_buttons(bool on);

    // Row clicks and the customer windows.
    void row_clicked(int row, const RowPart& part, Qt::MouseButton button,
                     const QPoint& global_pos);
    void sms_clicked(const QString& m_num, const QPoint& global_pos);
    void show_customer(const QString& m_num);
    // Opens the customer editor (0: new, optionally with a phone number).
    void show_customerFrm(int m_num, const QString& phone);
    CustomerEditorData editor_data(int m_num, const QString& phone);
    void show_rmenu(const QString& m_num, const QString& company, const QPoint& global_pos);

    // Menu panel items.
    void open_sms_composer();
    void open_alimtalk();
    void open_staff();
    void open_customer_admin();

    QPushButton* f_totalcus = nullptr;
    QPushButton* f_mycus = nullptr;
    QPushButton* f_group = nullptr;
    QPushButton* f_bookmark = nullptr;
    QPushButton* Image8 = nullptr;
    QPushButton* Image26 = nullptr;
    QPushButton* Image27 = nullptr;
    QPushButton* Image10 = nullptr;
    QFrame* FlatPanel6 = nullptr;
    QPushButton* Image14 = nullptr;
    QPushButton* Image25 = nullptr;
    QPushButton* Image15 = nullptr;
    QPushButton* Image16 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ViewContext& context_;
    PanelHost& host_;
    CustomerList list_;
    CustomerRows* rows_ = nullptr;
    ScrollList* cus_sbox = nullptr;
    QLineEdit* txt_search = nullptr;
    PlaceholderField* placeholder_ = nullptr;
    QVector<CustomerRow> pending_;
    bool refreshing_ = false;
};

} // namespace darvell
