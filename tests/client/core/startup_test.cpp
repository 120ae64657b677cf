/*
 * Covers the startup helpers one at a time: the update decision, StartupSettings defaults over
 * Settings, RememberedCredentials over a folder-backed RegistryStore, the placeholder hint on line
 * edits, release notes with their per-version marker file, and session event names. StartupTest
 * gives each test its own ini file, key folder and registry folder.
 */
#include "client/core/placeholder_field.h"
#include "client/core/remembered_credentials.h"
#include "client/core/session_events.h"
#include "client/core/settings.h"
#include "client/core/startup_settings.h"
#include "client/core/update_check.h"
#include "client/core/update_frm.h"
#include "platform/registry_store.h"
#include "temp_folder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace darvell;

namespace {
class StartupTest : public ::testing::Test {
protected:
    darvell::testing::TempFolder dir;
    UserDataProtection protection{dir.path() + "keys", UserDataProtection::Backend::KeyFileOnly};
    Settings settings{dir.file("Darvell.ini"), protection};
    RegistryStore registry{dir.path() + "reg"};
};
} // namespace

TEST(UpdateCheck, DecisionTable) {
    struct Case {
        const char* local;
        const char* service;
        UpdateDecision expected;
    };
    // Versions compare as the number left after dropping the dots, so 1.2.47 becomes 1247 and
    // sorts below 10247. Whitespace is trimmed, and an empty or non-numeric side is a check error.
    // Only a strictly higher service number offers an update.
    const Case cases[] = {
        {"1.02.46", "1.02.47", UpdateDecision::Offer},
        {"1.02.47", "1.02.47", UpdateDecision::Nothing},
        {"1.02.47", "1.2.47", UpdateDecision::Nothing}, // 10247 against 1247
        {"1.02.48", "1.02.47", UpdateDecision::Nothing},
        {"1.02.47", "", UpdateDecision::CheckError},
        {"", "1.02.47", UpdateDecision::CheckError},
        {"1.02.47", "<html>", UpdateDecision::CheckError},
        {" 1.02.46 ", " 1.02.47\r\n", UpdateDecision::Offer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decide_update(c.local, c.service), c.expected) << c.local << " / " << c.service;
    EXPECT_EQ(numeric_version("1.02.47").value_or(0), 10247);
}

// Each case writes a stored u_sk and builds StartupSettings afresh; normalize_carrier must return
// whether the value became "1" and write the normal form back, so 7 becomes 1 and an empty value
// becomes 0.
TEST_F(StartupTest, CarrierFlagIsNormalisedAtEveryShow) {
    const std::pair<const char*, const char*> cases[] = {
        {"7", "1"}, {"", "0"}, {"0", "0"}, {"1", "1"}};
    for (const auto& [stored, normal] : cases) {
        settings.write_setting("u_sk", stored);
        StartupSettings startup(settings);
        EXPECT_EQ(startup.normalize_carrier(), QString(normal) == "1");
        EXPECT_EQ(settings.read_setting("u_sk"), normal) << stored;
    }
}

TEST_F(StartupTest, DefaultsFillOnlyEmptySettings) {
    StartupSettings startup(settings);
    // The first call fills the empty upluspass default and returns it; once the user's value is
    // set, the same call returns that value instead.
    EXPECT_EQ(startup.apply_creation_defaults(), "hvrtkan4!");
    EXPECT_EQ(settings.read_setting("upluspass"), "hvrtkan4!");
    settings.write_setting("upluspass", "mine");
    EXPECT_EQ(startup.apply_creation_defaults(), "mine");
    settings.write_setting("record", "0");
    // record already holds 0, so only empty settings such as chk_busy and booting are filled.
    startup.apply_show_defaults("mine");
    startup.apply_first_show_defaults(registry);
    EXPECT_EQ(settings.read_setting("chk_busy"), "chk");
    EXPECT_EQ(settings.read_setting("record"), "0");
    EXPECT_EQ(settings.read_setting("booting"), "1");
    // 128 characters is the hex length of a SHA-512 digest.
    EXPECT_EQ(startup.sha512_fallback().size(), 128);
}

TEST_F(StartupTest, RememberedCredentialsMatrix) {
    RememberedCredentials creds(registry, protection);
    // save takes the save box, the autologin box, tel, id and password; the registry holds the
    // password in a form other than the plain text.
    creds.save(true, true, "0212345678", "tax01", "pw!");
    auto v = creds.restore();
    EXPECT_EQ(v.tel, "0212345678");
    EXPECT_EQ(v.id, "tax01");
    EXPECT_EQ(v.pw, "pw!");
    EXPECT_TRUE(v.autologin);
    EXPECT_NE(registry.read(RegistryStore::Hive::CurrentUser, RememberedCredentials::kKey, "pw"),
              "pw!");

    // "저장" unticked empties the values even though "자동로그인" was ticked before ...
    creds.save(false, false, "0212345678", "tax01", "pw!");
    v = creds.restore();
    EXPECT_EQ(v.tel, "");
    EXPECT_EQ(v.id, "");
    EXPECT_EQ(v.pw, "");
    EXPECT_FALSE(v.autologin);
    // ... and autologin then follows the "자동로그인" box.
    creds.save(false, true, "0212345678", "tax01", "pw!");
    EXPECT_TRUE(creds.restore().autologin);
    EXPECT_EQ(creds.restore().tel, "");
}

// The hint is real text in the field, so value() reports empty while it shows and a password field
// shows it unmasked; entering clears and masks the field, and leaving restores the hint.
TEST(PlaceholderField, HintComesAndGoes) {
    QLineEdit tel, pass;
    PlaceholderField tel_field(&tel, "전화번호를 입력하세요.", false);
    PlaceholderField pass_field(&pass, "비밀번호", true);
    EXPECT_EQ(tel.text(), "전화번호를 입력하세요.");
    EXPECT_EQ(tel_field.value(), "");
    EXPECT_EQ(pass.echoMode(), QLineEdit::Normal) << "the hint of the password shows unmasked";
    pass_field.enter();
    EXPECT_EQ(pass.text(), "");
    EXPECT_EQ(pass.echoMode(), QLineEdit::Password);
    pass_field.leave();
    EXPECT_EQ(pass.text(), "비밀번호");
    EXPECT_EQ(pass.echoMode(), QLineEdit::Normal);
    pass_field.set_value("secret");
    EXPECT_EQ(pass.echoMode(), QLineEdit::Password);
    pass_field.enter();
    EXPECT_EQ(pass_field.value(), "secret") << "entering a filled field keeps it";
    tel.setText("02");
    tel_field.leave();
    EXPECT_EQ(tel_field.value(), "02");
}

TEST(ReleaseNotes, IndentAndMarkerOncePerVersion) {
    // Lines that do not start a version are indented three spaces, and CRLF breaks become LF.
    EXPECT_EQ(indent_release_notes("버전 1.02.47\r\n목록 개선\n버전 1.02.46\n수정"),
              "버전 1.02.47\n   목록 개선\n버전 1.02.46\n   수정");
    darvell::testing::TempFolder dir;
    ProgramFolder folder(dir.path());
    EXPECT_FALSE(release_notes_seen(folder, "1.02.47"));
    TupdateFrm frm(folder);
    frm.set_notes("버전 1.02.47\n개선", "1.02.47");
    EXPECT_EQ(frm.shown_text(), "버전 1.02.47\n   개선");
    // The click is queued to run once exec starts its loop, so the dialog closes through its ok
    // button and writes the marker txt/ver/1.02.47.
    QTimer::singleShot(
        0, &frm, [&frm] { QTest::mouseClick(frm.findChild<QPushButton*>("ok"), Qt::LeftButton); });
    frm.exec();
    EXPECT_TRUE(release_notes_seen(folder, "1.02.47"));
    EXPECT_EQ(dir.read("txt/ver/1.02.47"), "1\r\n");
}

TEST(SessionEvents, Names) {
    // Codes map to WTS_ names, and an unknown code such as 42 gives WTS_Unknown.
    EXPECT_EQ(session_event_name(3), "WTS_REMOTE_CONNECT");
    EXPECT_EQ(session_event_name(7), "WTS_SESSION_LOCK");
    EXPECT_EQ(session_event_name(42), "WTS_Unknown");
}
