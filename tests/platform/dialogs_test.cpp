/*
 * ScriptedDialogs answers from queued answers and paths instead of opening windows. It records
 * each call's text, caption and buttons in order.
 */
#include "platform/widgets/dialogs.h"

#include <gtest/gtest.h>

using darvell::Dialogs;
using darvell::ScriptedDialogs;

TEST(ScriptedDialogs, RecordsCallsAndAnswersFromScript) {
    ScriptedDialogs d;
    d.answer_next(Dialogs::Answer::Cancel);
    EXPECT_FALSE(d.confirm("종료?", "종료"));
    // The queued Cancel was used up by confirm, so this message gets the default Ok.
    EXPECT_EQ(d.message("x", "알림", Dialogs::Icon::Information), Dialogs::Answer::Ok);
    d.path_next("/tmp/a.xls");
    EXPECT_EQ(d.open_file("open", "", ""), "/tmp/a.xls");
    ASSERT_EQ(d.calls().size(), 3);
    EXPECT_EQ(d.calls()[0].caption, "종료");
    EXPECT_EQ(d.calls()[0].buttons, Dialogs::Buttons::OkCancel);
    EXPECT_EQ(d.message_texts(), QStringList({"종료?", "x"}));
}
