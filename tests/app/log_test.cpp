// Bibliant - personal reference manager.
// The log, its link and the status line.
#include "app/app_log.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

using namespace vellox;

TEST(AppLog, HoldsAtMost500EntriesDroppingTheOldest) {
    AppLog log;
    // 501 entries: the first one added, "entry 1", is dropped.
    for (int i = 1; i <= 501; ++i) {
        log.Add(u"entry " + FromNumber(i));
    }
    ASSERT_EQ(log.Count(), 500u);
    EXPECT_EQ(log.Entries().front(), u"entry 2");
    EXPECT_EQ(log.Entries().back(), u"entry 501");
}

TEST(AppLog, CleansTextAndFormatsEntries) {
    const struct {
        std::u16string in, out;
    } cases[] = {
        {u"a\nb", u"a - b"},
        {u"\x01\x02 text \x7f", u" text "},
        {u"\tline one\nline two\r", u"line one - line two"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CleanLogText(c.in), c.out);
    }
    EXPECT_EQ(FormatLogEntry(u"09:05:01 PM, 12 Dec 2026", u"done"),
              u"09:05:01 PM, 12 Dec 2026 - done");
    // With no time stamp there is no separator either.
    EXPECT_EQ(FormatLogEntry(u"", u"done"), u"done");
}

TEST(AppLog, LinkCaptionFollowsCountAndView) {
    AppLog log;
    int changes = 0;
    log.Subscribe([&] { ++changes; });
    // The link is hidden while the log has no entries.
    EXPECT_FALSE(log.LinkVisible());
    log.Add(u"one");
    EXPECT_EQ(log.LinkCaption(), u"1 log entry");
    EXPECT_EQ(log.LinkTip(), u"Click here to see the log entry");
    log.Add(u"two");
    EXPECT_EQ(log.LinkCaption(), u"2 log entries");
    EXPECT_EQ(log.LinkTip(), u"Click here to see the log entries");
    log.SetViewShown(true);
    EXPECT_EQ(log.LinkCaption(), u"Close Log");
    EXPECT_EQ(log.LinkTip(), u"Click here to close the log");
    auto view = log.ViewEntries();
    ASSERT_EQ(view.size(), 2u);
    // ViewEntries numbers the entries from 1, starting with the newest.
    EXPECT_EQ(view[0], (std::pair<int, std::u16string>{1, u"two"})); // newest first
    EXPECT_EQ(view[1], (std::pair<int, std::u16string>{2, u"one"}));
    log.SetViewShown(false);
    log.Clear();
    EXPECT_FALSE(log.LinkVisible());
    // Five notifications: each Add, each SetViewShown and the Clear call one subscriber once.
    EXPECT_EQ(changes, 5);
}
