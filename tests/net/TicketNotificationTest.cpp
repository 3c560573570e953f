// Every status from the server keeps local notification 1 in step with the wait for the next
// free story ticket, through the real notification plug-in (its record in the writable folder).
#include "ApiFixture.h"

#include "platform/KRPushNotification.h"

using kestro_test::ApiTest;

namespace {

// A fixed clock in seconds, so the remaining wait in each case is an exact number.
const long long kNow = 1'800'000'000;

}  // namespace

TEST_F(ApiTest, TheStatusCancelsOrSchedulesTheTicketNotification) {
    writeMessages();
    user()->setTimeSource([] { return kNow; });
    auto status = [](const std::string& json) {
        engine::JsonPtr item(Json::parse(json));
        // A failed assertion leaves just this lambda; the test itself goes on.
        ASSERT_TRUE(item);
        user()->responseUserStatus(item.get());
    };
    struct Case {
        const char* what;
        std::string status;
        bool scheduledBefore;
        const char* expected;  // the line of notification 1 afterwards, "" for none
    };
    // How the record of the notification set up beforehand starts. A case that expects this text
    // expects the old notification to survive.
    const std::string earlier = "1\t500\t";
    // The expected delay is timestamp + 9000 - kNow: 1799999900 leaves 8900 s and 1800000000 the
    // full 9000 s. 1799991010 leaves 10 s, too short to replace what is scheduled.
    const Case cases[] = {
        {"two tickets cancel", R"({"ticket_num":2,"timestamp":1799999900})", true, ""},
        {"one ticket, 100 s into the wait", R"({"ticket_num":1,"timestamp":1799999900})", false, "1\t8900\t"},
        {"no ticket, a new wait", R"({"ticket_num":0,"timestamp":1800000000})", true, "1\t9000\t"},
        {"a wait of 10 s leaves it alone", R"({"ticket_num":0,"timestamp":1799991010})", true, "1\t500\t"},
        {"a wait that is over leaves it alone", R"({"ticket_num":1,"timestamp":1700000000})", true,
         "1\t500\t"},
        {"a wait that is over, none scheduled", R"({"ticket_num":0,"timestamp":1700000000})", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one writable folder, so a notification left by the previous case has to
        // go first.
        KRPushNotification::cancel(1);
        if (c.scheduledBefore) {
            KRPushNotification::show("earlier", 500, 1);
        }
        status(c.status);
        const std::string records = readWritableFile("notifications.txt");
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(records.find("1\t"), std::string::npos) << records;
        } else {
            EXPECT_EQ(records.rfind(c.expected, 0), 0u) << records;
            // Tells which text must be on record: the new message, or "earlier" if the status left
            // the notification alone.
            const bool fresh = std::string(c.expected) != earlier;
            EXPECT_NE(records.find(fresh ? "\tA free story ticket is waiting.\n" : "\tearlier\n"),
                      std::string::npos)
                << records;
        }
    }
}
