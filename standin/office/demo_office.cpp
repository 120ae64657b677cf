/*
 * Fills an office database with generated demo data. Gen wraps a seeded Mersenne Twister and draws
 * names, phone numbers and check-digited business numbers from the fixed word lists, so the same
 * seed and the same order of draws give the same rows. add_office inserts an office, its login
 * account and its staff, and add_customers adds customers tied to that staff. seed_demo_office
 * builds on both for the demo office, then adds bookmarks, groups, calls, transfers,
 * notifications, reminders, recordings and a saved notice list in one transaction;
 * generate_large_office makes a bigger office.
 */
#include "standin/office/demo_office.h"

#include "standin/office/office_codec.h"

#include <array>
#include <random>

namespace darvell::standin {
namespace {

const std::array<const char*, 24> kCompanyHeads = {
    "한빛", "대한", "서울", "미래", "한결", "동방",   "새롬", "푸른",
    "바른", "으뜸", "세종", "한강", "가온", "나래",   "다온", "라온",
    "마루", "보람", "솔빛", "아름", "청솔", "해오름", "금강", "태평"};
const std::array<const char*, 18> kCompanyTails = {
    "상사",   "건설", "무역", "식품",     "전자", "물산",   "산업",     "테크", "디자인",
    "컨설팅", "푸드", "약국", "치과의원", "카페", "미용실", "인테리어", "물류", "세무회계"};
const std::array<const char*, 16> kSurnames = {"김", "이", "박", "최", "정", "강", "조", "윤",
                                               "장", "임", "한", "오", "서", "신", "권", "황"};
const std::array<const char*, 20> kGivenNames = {
    "민준", "서연", "도윤", "지우", "하준", "서윤", "시우", "하은", "주원", "지민",
    "예준", "수아", "지호", "채원", "현우", "지유", "은우", "다은", "건우", "영숙"};
const std::array<const char*, 6> kPositions = {"대표세무사", "실장", "팀장",
                                               "과장",       "대리", "주임"};
const std::array<const char*, 10> kStreets = {"세종대로", "테헤란로", "강남대로", "올림픽로",
                                              "국회대로", "중앙로",   "해운대로", "동대구로",
                                              "문화로",   "한밭대로"};
const std::array<const char*, 8> kNotes = {"부가세 신고 자료 요청", "급여 자료 확인 부탁드립니다",
                                           "4대보험 취득신고 문의", "종합소득세 상담",
                                           "세금계산서 발행 문의",  "기장료 입금 확인",
                                           "법인세 신고 일정 안내", "양도세 계산 요청"};

class Gen {
public:
    explicit Gen(unsigned seed) : rng_(seed) {}
    // Uniform over 0..n-1, so below(6) != 0 holds five times in six.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::string digits(int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>('0' + below(10));
        return s;
    }
    template <typename A> const char* pick(const A& a) {
        return a[static_cast<std::size_t>(below(static_cast<int>(a.size())))];
    }
    std::string person() { return std::string(pick(kSurnames)) + pick(kGivenNames); }
    std::string mobile() { return "010" + digits(8); }
    std::string office_phone() {
        static const std::array<const char*, 6> areas = {"02", "031", "032", "051", "053", "042"};
        const std::string area = pick(areas);
        // Area 02 gets eight more digits and the others seven or eight, so numbers are 10 or 11
        // digits long.
        return area + digits(area == "02" ? 8 : 7 + below(2));
    }
    // A business registration number whose check digit is right.
    std::string business_number() {
        // Weights 1,3,7,1,3,7,1,3 apply to the first eight digits, the ninth adds the digit sum of
        // five times itself, and the tenth digit brings the total to a multiple of 10. For
        // 123456789: 120, plus 4+5 from 45, is 129, so the result is 1234567891.
        std::string d = digits(9);
        static const int w[] = {1, 3, 7, 1, 3, 7, 1, 3};
        int s = 0;
        for (int i = 0; i < 8; ++i)
            s += (d[static_cast<std::size_t>(i)] - '0') * w[i];
        const int d9 = d[8] - '0';
        s += (5 * d9) % 10 + (5 * d9) / 10;
        return d + static_cast<char>('0' + (10 - s % 10) % 10);
    }

private:
    std::mt19937 rng_;
};

std::string stamp(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

} // namespace

void add_office(OfficeDb& db, const std::string& off_id, const std::string& name,
                const std::string& user_id, const std::string& password,
                const std::string& phone_prefix, int staff) {
    // board_pwd starts as '0000', and the account stores sha512_hex of the password rather than
    // the password.
    db.execute("INSERT INTO office (off_id, name, board_pwd) VALUES (?, ?, '0000')",
               {off_id, name});
    db.execute("INSERT INTO account (u_id, off_id, pass_sha512) VALUES (?, ?, ?)",
               {user_id, off_id, sha512_hex(password)});
    // Seeded from the office id, so within one run the same off_id gives the same staff names and
    // mobiles.
    Gen gen(static_cast<unsigned>(std::hash<std::string>{}(off_id)));
    for (int i = 1; i <= staff; ++i) {
        // Two-digit suffix: with prefix 02123456, staff 3 gets u_tel 0212345603; positions repeat
        // every six staff.
        const std::string suffix = (i < 10 ? "0" : "") + std::to_string(i);
        db.execute(
            "INSERT INTO staff (off_id, u_name, u_position, u_tel, u_hp) VALUES (?, ?, ?, ?, ?)",
            {off_id, gen.person(), std::string(kPositions[static_cast<std::size_t>((i - 1) % 6)]),
             phone_prefix + suffix, gen.mobile()});
    }
}

void add_customers(OfficeDb& db, const std::string& off_id, int count, int staff, unsigned seed) {
    Gen gen(seed);
    // Staff are read in u_num order, and a customer's u_num is drawn from the first staff rows
    // only.
    const auto staff_rows =
        db.query("SELECT u_num FROM staff WHERE off_id = ? ORDER BY u_num", {off_id});
    // All inserts go between BEGIN and COMMIT, so they commit together.
    db.script("BEGIN");
    for (int i = 0; i < count; ++i) {
        // Two customers in three are corporations: a prefix on the name, m_gubun 0 and a 13-digit
        // m_corNum; the others get m_gubun 1 and six digits.
        const bool corporation = gen.below(3) != 0;
        std::string company = std::string(corporation ? "(주)" : "") + gen.pick(kCompanyHeads) +
                              gen.pick(kCompanyTails);
        // Beyond 400 customers a running number from 1 is appended, so every name differs though
        // there are only 24 heads times 18 tails.
        if (count > 400)
            company += " " + std::to_string(i + 1) + "호점";
        // One customer in eight, and every customer when the office has no staff, gets u_num 0;
        // with no staff the draw is skipped.
        const std::int64_t u_num =
            staff_rows.empty() || gen.below(8) == 0
                ? 0
                : std::stoll(staff_rows[static_cast<std::size_t>(
                      gen.below(std::min<int>(staff, static_cast<int>(staff_rows.size()))))][0]
                                 .second);
        const bool extra = gen.below(4) == 0;
        // The braced list is evaluated left to right, so moving a column changes which draw fills
        // it and every later value for the same seed. extra, one in four, fills add_tel and
        // add_name together.
        db.execute("INSERT INTO customer (off_id, m_com, m_gubun, m_comNum, m_corNum, u_num, "
                   "m_tel, add_tel, add_tel_1, "
                   "add_tel_2, m_addrZip, m_addr, m_name, m_hp, m_name_ceo, m_hp_ceo, m_use, "
                   "m_memo, hometax_id, "
                   "add_name, add_name_1, add_name_2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', '', ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?, ?, '', '')",
                   {off_id, company, std::string(corporation ? "0" : "1"), gen.business_number(),
                    corporation ? gen.digits(13) : gen.digits(6), u_num, gen.office_phone(),
                    extra ? gen.mobile() : std::string(), gen.digits(5),
                    std::string(gen.pick(kStreets)) + " " + std::to_string(1 + gen.below(300)) +
                        " " + std::to_string(1 + gen.below(12)) + "층",
                    gen.person(), gen.mobile(), gen.person(), gen.mobile(),
                    std::string(gen.below(10) ? "1" : "0"),
                    gen.below(5) == 0 ? std::string(gen.pick(kNotes)) : std::string(),
                    gen.below(2) ? "tax" + gen.digits(4) : std::string(),
                    extra ? gen.person() : std::string()});
    }
    db.script("COMMIT");
}

void seed_demo_office(OfficeDb& db, const QDateTime& now) {
    const std::string off = DemoLogin::kOffice;
    add_office(db, off, "마로벤 세무회계", DemoLogin::kUserId, DemoLogin::kPassword, "02123456", 6);
    db.execute("INSERT INTO account (u_id, off_id, pass_sha512) VALUES ('staff02', ?, ?)",
               {off, sha512_hex(DemoLogin::kPassword)});
    // A fixed seed, so the demo customers come out the same on every run of the same build.
    add_customers(db, off, 320, 6, 20240101u);
    Gen gen(7u);
    const auto staff =
        db.query("SELECT u_num, u_name FROM staff WHERE off_id = ? ORDER BY u_num", {off});
    const auto customers = db.query(
        "SELECT m_num, m_com, m_tel, m_hp FROM customer WHERE off_id = ? ORDER BY m_num", {off});
    // Needs at least two staff rows and 125 customers, since staff[1] and customer indexes up to
    // 124 are used below; staff[0] is the employee the data belongs to.
    const std::int64_t me = std::stoll(staff[0][0].second);

    // Every 17th customer, 19 of the 320, gets m_bookmark ",<u_num>," with the first employee's
    // u_num.
    db.script("BEGIN");
    // Bookmarks and groups of the first employee.
    for (std::size_t i = 0; i < customers.size(); i += 17)
        db.execute("UPDATE customer SET m_bookmark = ? WHERE m_num = ?",
                   {"," + std::to_string(me) + ",", std::stoll(customers[i][0].second)});
    std::string vip, monthly;
    // Groups store comma-joined m_num lists: the first takes customers 0, 7, … 77 and the second
    // 3, 14, … 124.
    for (std::size_t i = 0; i < 12; ++i) {
        vip += (i ? "," : "") + customers[i * 7][0].second;
        monthly += (i ? "," : "") + customers[i * 11 + 3][0].second;
    }
    db.execute("INSERT INTO grp (off_id, u_num, g_name, m_nums) VALUES (?, ?, '주요 거래처', ?)",
               {off, me, vip});
    db.execute("INSERT INTO grp (off_id, u_num, g_name, m_nums) VALUES (?, ?, '월말 정산', ?)",
               {off, me, monthly});

    // Calls over the last seven days for every employee.
    static const char* const flags[] = {"0", "1", "1", "1", "10", "2"};
    // Forty calls per employee, 240 for six staff, each at a random second within the last seven
    // days.
    for (const auto& s : staff) {
        for (int i = 0; i < 40; ++i) {
            const auto& c =
                customers[static_cast<std::size_t>(gen.below(static_cast<int>(customers.size())))];
            // Five calls in six belong to a customer and use its m_tel; the rest get m_num 0 and a
            // made-up office number.
            const bool known = gen.below(6) != 0;
            const QDateTime when = now.addSecs(-static_cast<qint64>(gen.below(7 * 24 * 3600)));
            // "1" fills half the flag slots, and flags "0" or "1" count as connected; only
            // connected calls can carry a note, half of the time.
            const char* flag = flags[gen.below(6)];
            const bool connected = std::string(flag) == "0" || std::string(flag) == "1";
            db.execute(
                "INSERT INTO call (off_id, u_num, m_num, c_tel, c_flag, c_date, c_content, c_name) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {off, std::stoll(s[0].second), known ? std::stoll(c[0].second) : 0,
                 known ? c[2].second : gen.office_phone(), std::string(flag), stamp(when),
                 connected && gen.below(2) ? std::string(gen.pick(kNotes)) : std::string(),
                 s[1].second});
        }
    }

    // Work transferred to the first employee and notifications of every kind.
    const std::int64_t colleague = std::stoll(staff[1][0].second);
    // Two transfers from staff[1] to the first employee, one tied to customer 5 and its m_hp, one
    // with m_num 0 and a random mobile; their ids are kept for the notices.
    db.execute("INSERT INTO transfer (off_id, from_u_num, to_u_num, m_num, c_tel, c_content, "
               "c_date) VALUES (?, ?, ?, ?, ?, ?, ?)",
               {off, colleague, me, std::stoll(customers[5][0].second), customers[5][3].second,
                std::string("부가세 예정신고 자료를 받아 주세요."), stamp(now.addSecs(-3600))});
    const std::int64_t transfer_with_customer = db.last_insert_id();
    db.execute("INSERT INTO transfer (off_id, from_u_num, to_u_num, m_num, c_tel, c_content, "
               "c_date) VALUES (?, ?, ?, 0, ?, ?, ?)",
               {off, colleague, me, gen.mobile(),
                std::string("모르는 번호로 문의 전화가 왔습니다."), stamp(now.addSecs(-7200))});
    const std::int64_t transfer_without_customer = db.last_insert_id();
    struct Notice {
        const char* kind;
        int minutes_ago;
        bool read;
    };
    static const Notice notices[] = {{"ooo_q", 20, false},       {"ooo_a", 60 * 5, true},
                                     {"semoo_q", 45, false},     {"semoo_a", 60 * 26, true},
                                     {"quotation_k", 90, false}, {"quotation_s", 60 * 30, true},
                                     {"trans_s", 60, false},     {"trans_e", 120, false}};
    int board = 1000;
    for (const Notice& n : notices) {
        const std::string kind = n.kind;
        // A kind starting with "trans" points seq at a transfer id: trans_s at the one with a
        // customer, trans_e at the one without.
        const bool transfer = kind.rfind("trans", 0) == 0;
        // board++ runs before the name is picked, so the first other notice gets seq 1000 and the
        // name of customers[1001 % 50], customers[1]; the six such notices use seqs 1000 to 1005.
        const std::int64_t seq =
            transfer ? (kind == "trans_s" ? transfer_with_customer : transfer_without_customer)
                     : board++;
        const std::string name = transfer
                                     ? staff[1][1].second
                                     : customers[static_cast<std::size_t>(board % 50)][1].second;
        db.execute("INSERT INTO alrim (off_id, u_num, kind, a_date, name, seq, is_read) VALUES (?, "
                   "?, ?, ?, ?, ?, ?)",
                   {off, me, kind, stamp(now.addSecs(-60LL * n.minutes_ago)), name, seq,
                    static_cast<std::int64_t>(n.read ? 1 : 0)});
    }

    // Reminders for today.
    const std::string today = now.date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // QTime::addSecs wraps at midnight: at 23:50 this gives 00:05 while s_date stays today.
    const QTime soon = now.time().addSecs(15 * 60);
    const std::string soon_text = soon.toString(QStringLiteral("HH:mm")).toStdString();
    db.execute("INSERT INTO calendar (off_id, u_num, s_date, s_date_t, alrim, kakao_code) VALUES "
               "(?, ?, ?, ?, '10', ?)",
               {off, me, today, soon_text, std::string("거래처 방문 상담")});
    db.execute("INSERT INTO calendar (off_id, u_num, s_date, s_date_t, alrim, kakao_code) VALUES "
               "(?, ?, ?, '16:30', '30', ?)",
               {off, me, today, std::string("부가세 신고 마감 확인")});
    db.execute("INSERT INTO calendar (off_id, u_num, s_date, s_date_t, alrim, kakao_code) VALUES "
               "(?, ?, ?, '09:00', '5', ?)",
               {off, me, today, std::string("주간 회의")});

    // Recordings and a saved notice list.
    for (int i = 0; i < 5; ++i) {
        // Customers 0, 13, 26, 39 and 52, one to five hours ago, with c_flag alternating 1 and 0;
        // the file name is 3456-, the customer's m_hp, an underscore, the time as yyyyMMddHHmmss
        // and .wav.
        const auto& c = customers[static_cast<std::size_t>(i * 13)];
        const QDateTime when = now.addSecs(-3600LL * (i + 1));
        db.execute("INSERT INTO recording (off_id, u_num, c_flag, c_recordFile, c_tel, u_tel, "
                   "m_com, c_date) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   {off, me, std::string(i % 2 ? "0" : "1"),
                    "3456-" + c[3].second + "_" +
                        when.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + ".wav",
                    c[3].second, std::string(DemoLogin::kPhone), c[1].second, stamp(when)});
    }
    // s_limit is the current year followed by -07-25, and the new row's id links the two entries
    // below.
    db.execute("INSERT INTO kakao_list (off_id, user_id, s_kind, s_type, s_cnt, s_limit) VALUES "
               "(?, ?, '1', ?, '2', ?)",
               {off, std::string(DemoLogin::kUserId),
                std::to_string(now.date().year()) + "년 1기 확정",
                std::to_string(now.date().year()) + "-07-25"});
    const std::int64_t list = db.last_insert_id();
    for (int i = 0; i < 2; ++i) {
        const auto& c = customers[static_cast<std::size_t>(i + 1)];
        // Entries for customers 1 and 2 with prices 150000 and 300000; the subquery copies
        // m_comNum from the customer row.
        db.execute(
            "INSERT INTO kakao_entry (l_no, m_comNum, m_com, m_gubun, m_hp, price, bank1, bank2) "
            "VALUES (?, (SELECT m_comNum FROM customer WHERE m_num = ?), ?, '0', ?, ?, ?, ?)",
            {list, std::stoll(c[0].second), c[1].second, c[3].second,
             std::to_string(150000 * (i + 1)), std::string("국민 123-45-678901"),
             std::string("신한 110-234-567890")});
    }
    db.script("COMMIT");
}

void generate_large_office(OfficeDb& db, int customers) {
    // Twenty staff and a fixed seed; more than 400 customers also makes add_customers number the
    // company names.
    add_office(db, "large", "대형 세무법인", "large", "large1234", "02999900", 20);
    add_customers(db, "large", customers, 20, 424242u);
}

} // namespace darvell::standin
