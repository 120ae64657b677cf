#pragma once
// The windows the rows of the working panel open. They come with their own parts;
// until then every operation does nothing (and the editor reports "not saved").
#include <QPoint>
#include <QString>
#include <QStringList>

namespace darvell {

// What the customer editor is opened with: the staff lists and, for an existing
// customer, the record already prepared for its fields.
struct CustomerEditorData {
    int m_num = 0;           // 0: a new customer
    QString phone;           // new customer: number to put in the telephone field
    QStringList staff_names; // same order as staff_numbers
    QStringList staff_numbers;
    bool loaded = false; // an existing customer's record came
    QString m_com;
    QString kind;       // "개인" or "법인"
    QString m_comNum;   // 000-00-00000 when it has 10 characters
    QString m_corNum;   // 6 characters + "-*******" when it has 6
    QString staff_name; // assigned staff, or "선택하세요"
    QString m_addrZip, m_addr;
    QString m_tel, add_tel, add_tel_1, add_tel_2, m_hp, m_hp_ceo; // formatted numbers
    QString add_name, add_name_1, add_name_2, m_name, m_name_ceo;
    QString hometax_id, hometax_pwd, m_memo;
    QString state; // "이용" or "중지"
};

// What the customer menu is handed (the right button on a company).
struct CustomerMenuData {
    QString m_num;
    bool bookmarked = false;
    QString u_name;
    QString office_name;
    QString m_com;
    QString u_num;
};

class ViewOperations {
public:
    virtual ~ViewOperations() = default;

    // Customer editor, modal; true when it closed with OK.
    virtual bool show_customerFrm(const CustomerEditorData& data) {
        (void)data;
        return false;
    }
    // Number picker beside the call icon of a customer row; a second click closes it.
    virtual void call_to_customer(const QString& m_num, const QPoint& global_pos) {
        (void)m_num, (void)global_pos;
    }
    // Quick SMS window for one number, modal.
    virtual void show_quick_sms(const QString& number, const QString& u_num, const QString& u_name,
                                const QString& source) {
        (void)number, (void)u_num, (void)u_name, (void)source;
    }
    // Recipient picker with "label,number,label,number..." beside the SMS icon.
    virtual bool recipient_picker_open() const { return false; }
    virtual void close_recipient_picker() {}
    virtual void show_recipient_picker(const QString& pairs, const QString& u_num,
                                       const QString& u_name, const QPoint& global_pos) {
        (void)pairs, (void)u_num, (void)u_name, (void)global_pos;
    }
    // Customer menu at a screen position.
    virtual void show_rmenu(const CustomerMenuData& data, const QPoint& global_pos) {
        (void)data, (void)global_pos;
    }
    // Closes the number picker, the recipient picker, the customer menu and the group
    // window when they are open (a filter changes).
    virtual void close_popups() {}
    // Groups: the group button toggles the group window below it; the group header of
    // the list sends to the group, edits it or deletes it.
    virtual void f_groupClick(const QPoint& global_pos) { (void)global_pos; }
    virtual void group_sms() {}
    virtual void group_modify(const QString& g_num) { (void)g_num; }
    virtual void group_delete(const QString& g_num) { (void)g_num; }
    // Menu panel: SMS composer (the phone book then holds every customer), AlimTalk,
    // staff contacts (modal).
    virtual void show_smsFrm() {}
    virtual void show_kakaoFrm(const QString& office_name, const QString& u_num,
                               const QString& u_name) {
        (void)office_name, (void)u_num, (void)u_name;
    }
    virtual void show_empFrm() {}
    // Customer spreadsheet import.
    virtual void show_excelFrm() {}
    // Schedule page, modal.
    virtual void show_calendarFrm(const QString& off_id, const QString& u_num) {
        (void)off_id, (void)u_num;
    }
    // The telephone line.
    virtual void dial_number(const QString& number) { (void)number; }
    // Call and SMS buttons of the transferred-work panel (its hidden number `l_hp`).
    virtual void send_sms_to(const QString& number) { (void)number; }
};

} // namespace darvell
