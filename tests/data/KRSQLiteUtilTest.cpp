/*
 * Runs the static KRSQLiteUtil calls against real files in a writable folder, reading rows back as
 * JSON trees and checking results, SQL text or raw file bytes. The calls share one current
 * connection, so a test calls init first and destroy before it opens another file or inspects the
 * bytes on disk. A null tree from select means that the query failed, while an empty array means
 * that it found no rows. The later tests cover wrong keys, damaged files and failed opens, and the
 * last one checks escapeJsonString without a database.
 */
#include "data/KRSQLiteUtil.h"

#include "WritableDirectoryTest.h"
#include "engine/base/Config.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>

namespace {

using engine::JsonPtr;

// Text that does not parse gives an empty pointer, which the tests check before using the tree.
JsonPtr parse(const std::string& text) {
    return JsonPtr(Json::parse(text));
}

JsonPtr selectAll(const std::string& table, const std::string& condition = "") {
    return JsonPtr(KRSQLiteUtil::select(table, condition, "*"));
}

// Standard error is merged into the result, because the tool reports an unreadable database there.
// An empty string comes back if the command cannot be started.
std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return output;
    }
    char buffer[256];
    // fgets takes at most 255 characters at a time; longer lines arrive in pieces and are joined
    // by the append.
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
    }
    ::pclose(pipe);
    return output;
}

class KRSQLiteUtilTest : public WritableDirectoryTest {
protected:
    void SetUp() override {
        WritableDirectoryTest::SetUp();
        // Set before any database is opened, so the list holds the reported statements from the
        // first one on.
        KRSQLiteUtil::setStatementObserver([this](const std::string& sql) { m_statements.push_back(sql); });
    }
    // Writes a small encrypted database "name" with one table t (a, b).
    void writeEncrypted(const std::string& name) {
        // A failed assertion only leaves this helper, not the calling test, which would then go on
        // without the file.
        ASSERT_TRUE(KRSQLiteUtil::init(name, true));
        KRSQLiteUtil::createTable("t", std::vector<std::string>{"a", "b"});
        KRSQLiteUtil::insert("t", std::vector<KRSQLiteUtil::Row>{{{"a", "1"}, {"b", "secret text"}},
                                                                 {{"a", "2"}, {"b", "more"}}});
        // Closing the connection leaves a finished file that can be read as bytes or opened again
        // with another key.
        KRSQLiteUtil::destroy();
    }

    // Statements in the order they were reported. A test that cares only about later ones clears
    // the list first.
    std::vector<std::string> m_statements;
};

TEST_F(KRSQLiteUtilTest, StatementsReadAsTheGameWritesThem) {
    ASSERT_TRUE(KRSQLiteUtil::init("plain.db", false));
    KRSQLiteUtil::dropTable("images");
    KRSQLiteUtil::createTable("images", std::vector<std::string>{"image_id", "path"});
    KRSQLiteUtil::insert("images", std::vector<KRSQLiteUtil::Row>{{{"image_id", "1"}, {"path", "bg/a.png"}}});
    JsonPtr rows = selectAll("images");
    // The comparison is exact, including spaces, order and the transaction around the insert. The
    // values appear as question marks because they are bound separately and never become part of
    // the SQL text.
    std::vector<std::string> expected{
        "DROP TABLE IF EXISTS images;",
        "CREATE TABLE IF NOT EXISTS images ( \"image_id\" text,\"path\" text );",
        "BEGIN TRANSACTION",
        "INSERT INTO images ( \"image_id\",\"path\" ) VALUES(?,?);",
        "COMMIT TRANSACTION",
        "SELECT  *  FROM images ;",
    };
    EXPECT_EQ(m_statements, expected);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->toString(), R"([{"image_id":"1","path":"bg/a.png"}])");
    EXPECT_EQ(staticGetPath("plain.db"), dir() + "plain.db");
}

TEST_F(KRSQLiteUtilTest, EmptyTableGivesEmptyListAndMissingTableNothing) {
    ASSERT_TRUE(KRSQLiteUtil::init("main.db", true));
    KRSQLiteUtil::createTable("empty", std::vector<std::string>{"a"});
    JsonPtr empty = selectAll("empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isArray());
    EXPECT_EQ(empty->getSize(), 0);
    // A table that does not exist gives a null tree, so callers can tell it from the empty table
    // above.
    EXPECT_EQ(selectAll("missing"), nullptr);
}

TEST_F(KRSQLiteUtilTest, TextSurvivesInsertAndSelectUnchanged) {
    // The last text needs its explicit length of 9 (4 + 1 + 4), since a plain literal would end at
    // the zero byte.
    const std::vector<std::string> texts{"say \"hi\"",
                                         "back\\slash",
                                         "a/b",
                                         "line\nfeed",
                                         "tab\tcr\r\x01\x1f",
                                         "caf\xC3\xA9 \xE3\x81\x82",
                                         "",
                                         std::string("zero\0byte", 9)};
    ASSERT_TRUE(KRSQLiteUtil::init("main.db", true));
    KRSQLiteUtil::createTable("t", std::vector<std::string>{"id", "text"});
    std::vector<KRSQLiteUtil::Row> rows;
    for (size_t i = 0; i < texts.size(); ++i) {
        rows.push_back({{"id", std::to_string(i)}, {"text", texts[i]}});
    }
    KRSQLiteUtil::insert("t", rows);
    // The id column holds text, which would sort "10" before "2". The cast orders the rows as
    // numbers, so row i matches texts[i]; "WHERE 1" accepts every row.
    JsonPtr back = selectAll("t", "WHERE 1 ORDER BY CAST(id AS INTEGER)");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getSize(), static_cast<int>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(back->getItem(static_cast<int>(i))->getString("text"), texts[i]) << i;
    }
}

TEST_F(KRSQLiteUtilTest, SelectWritesValuesByStoredType) {
    ASSERT_TRUE(KRSQLiteUtil::init("main.db", true));
    KRSQLiteUtil::createTable("t", std::vector<std::string>{"a"});
    KRSQLiteUtil::insert("t", std::vector<KRSQLiteUtil::Row>{{{"a", "x"}}});
    // The column argument is SQL, so literals with names can stand in for stored values and each
    // storage type is covered by a single row.
    JsonPtr rows(KRSQLiteUtil::select(
        "t", "",
        "1.5 AS real, 0.1234567 AS longreal, 42 AS int, 4294967297 AS wide, NULL AS nul, "
        "x'00ff' AS blob, a"));
    ASSERT_TRUE(rows);
    const Json* row = rows->getChild();
    ASSERT_TRUE(row);
    // Real numbers arrive as strings with six significant digits, so 0.1234567 becomes "0.123457".
    EXPECT_TRUE(row->getMember("real")->isString());
    EXPECT_EQ(row->getString("real"), "1.5");
    EXPECT_EQ(row->getString("longreal"), "0.123457");
    EXPECT_TRUE(row->getMember("int")->isNumber());
    EXPECT_EQ(row->getInt("int"), 42);
    // 4294967297 is 2^32 + 1, and only its low 32 bits remain, which gives 1.
    EXPECT_EQ(row->getInt("wide"), 1);  // read as a 32-bit integer
    EXPECT_TRUE(row->getMember("nul")->isNull());
    // A blob has no text form here and comes out as null, just like a real NULL.
    EXPECT_TRUE(row->getMember("blob")->isNull());
    EXPECT_EQ(row->getString("a"), "x");
    // The tree is still valid JSON text.
    EXPECT_TRUE(parse(rows->toString()));
}

TEST_F(KRSQLiteUtilTest, InsertFromJsonConvertsByKind) {
    // Fractions are cut toward zero, so -2.75 becomes "-2" and not "-3". Booleans become "1" and
    // "0"; null, lists and objects become empty text. The repeated member must yield one column,
    // since SQLite refuses a table with the same column twice, and its last value wins.
    JsonPtr list = parse(R"([{"n": 2.75, "neg": -2.75, "t": true, "f": false, "z": null, "s": "text",
                              "l": [1], "o": {"a": 1}, "dup": "first", "dup": "last"}])");
    ASSERT_TRUE(list);
    ASSERT_TRUE(KRSQLiteUtil::init("main.db", true));
    KRSQLiteUtil::createTable("t", list.get());
    KRSQLiteUtil::insert("t", list.get());
    JsonPtr rows = selectAll("t");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->toString(),
              R"([{"n":"2","neg":"-2","t":"1","f":"0","z":"","s":"text","l":"","o":"","dup":"last"}])");
}

TEST_F(KRSQLiteUtilTest, RowMapInsertTakesTheColumnsOfTheFirstRow) {
    ASSERT_TRUE(KRSQLiteUtil::init("main.db", true));
    KRSQLiteUtil::createTable("t", std::vector<std::string>{"a", "b", "c"});
    // The first row has only a and b, so these are the columns of the whole insert. The second row
    // lacks b and stores empty text for it, while its c is left out of the statement and stays
    // NULL.
    KRSQLiteUtil::insert("t", std::vector<KRSQLiteUtil::Row>{
                                  {{"b", "b1"}, {"a", "a1"}},
                                  {{"a", "a2"}, {"c", "c2"}},
                              });
    JsonPtr rows(KRSQLiteUtil::select("t", "", "a, b, c"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->toString(), R"([{"a":"a1","b":"b1","c":null},{"a":"a2","b":"","c":null}])");
}

TEST_F(KRSQLiteUtilTest, EmptyInsertStartsNoTransaction) {
    ASSERT_TRUE(KRSQLiteUtil::init("main.db", true));
    KRSQLiteUtil::createTable("t", std::vector<std::string>{"a"});
    // Drops the CREATE TABLE statement above, so that any statement found later comes from the
    // empty calls.
    m_statements.clear();
    KRSQLiteUtil::insert("t", std::vector<KRSQLiteUtil::Row>{});
    JsonPtr emptyList = parse("[]");
    KRSQLiteUtil::insert("t", emptyList.get());
    // The cast picks the overload that takes a JSON list; a null list is treated like an empty
    // one.
    KRSQLiteUtil::insert("t", static_cast<const Json*>(nullptr));
    KRSQLiteUtil::createTable("u", emptyList.get());
    EXPECT_TRUE(m_statements.empty());
    // An empty list names no columns, so no table was created and the select fails.
    EXPECT_EQ(selectAll("u"), nullptr);
}

TEST_F(KRSQLiteUtilTest, HostileMemberNamesCannotChangeTheStatement) {
    ASSERT_TRUE(KRSQLiteUtil::init("main.db", true));
    KRSQLiteUtil::createTable("victim", std::vector<std::string>{"a"});
    KRSQLiteUtil::insert("victim", std::vector<KRSQLiteUtil::Row>{{{"a", "kept"}}});

    Json* row = Json::createObject();
    // If the quote were copied as it is, it would end the quoted column name and the rest would
    // run as SQL. Reading the value back under the same name shows that the whole string stayed a
    // name.
    row->append("x\" text); DROP TABLE victim; --", Json::createString("one"));
    row->append("semi;colon", Json::createString("two"));
    row->append("plain", Json::createString("three"));
    JsonPtr list(Json::createArray());
    list->append(row);
    KRSQLiteUtil::createTable("hostile", list.get());
    KRSQLiteUtil::insert("hostile", list.get());

    JsonPtr back = selectAll("hostile");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getSize(), 1);
    EXPECT_EQ(back->getChild()->getString("x\" text); DROP TABLE victim; --"), "one");
    EXPECT_EQ(back->getChild()->getString("semi;colon"), "two");
    EXPECT_EQ(back->getChild()->getString("plain"), "three");
    // The other table must still exist with its row.
    JsonPtr victim = selectAll("victim");
    ASSERT_TRUE(victim);
    EXPECT_EQ(victim->toString(), R"([{"a":"kept"}])");
}

TEST_F(KRSQLiteUtilTest, KeyedFileIsUnreadableWithoutTheKey) {
    writeEncrypted("user.db");
    std::string output = runCommand("sqlite3 '" + staticGetPath("user.db") + "' 'SELECT * FROM t;'");
    EXPECT_NE(output.find("file is not a database"), std::string::npos) << output;
    // Looks at the raw bytes as well: the inserted text must not appear in the file in readable
    // form.
    EXPECT_EQ(readFile(staticGetPath("user.db")).find("secret text"), std::string::npos);

    ASSERT_TRUE(KRSQLiteUtil::init("user.db", true));
    JsonPtr rows = selectAll("t");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->toString(), R"([{"a":"1","b":"secret text"},{"a":"2","b":"more"}])");
    KRSQLiteUtil::destroy();

    // Opening without the key still succeeds; the mismatch shows only when a query has to read the
    // file.
    ASSERT_TRUE(KRSQLiteUtil::init("user.db", false));
    EXPECT_EQ(selectAll("t"), nullptr);
    KRSQLiteUtil::destroy();

    // The configuration is shared by the whole process, so the real passphrase is kept and put
    // back before the file is opened again.
    const std::string phrase = engine::Config::getInstance().get("KESTRO_DB_PASSPHRASE");
    engine::Config::getInstance().set("KESTRO_DB_PASSPHRASE", "00000000000000000000000000000000");
    ASSERT_TRUE(KRSQLiteUtil::init("user.db", true));
    EXPECT_EQ(selectAll("t"), nullptr);
    KRSQLiteUtil::insert("t", std::vector<KRSQLiteUtil::Row>{{{"a", "3"}}});  // fails quietly
    KRSQLiteUtil::destroy();
    engine::Config::getInstance().set("KESTRO_DB_PASSPHRASE", phrase);

    ASSERT_TRUE(KRSQLiteUtil::init("user.db", true));
    rows = selectAll("t");
    ASSERT_TRUE(rows);
    // Still two rows: the insert attempted under the other passphrase left the file as it was.
    EXPECT_EQ(rows->getSize(), 2);
}

TEST_F(KRSQLiteUtilTest, DamagedFilesGiveNothingAndAreNotOverwritten) {
    writeEncrypted("good.db");
    const std::string good = readFile(staticGetPath("good.db"));
    // The cases below cut the file at page boundaries and depend on this size.
    ASSERT_EQ(good.size(), 8192u);  // two pages of 4096 bytes
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(8192, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    struct Case {
        const char* name;
        std::string bytes;
        bool withKey;
        bool reported;  // opened read-only with a line on standard error
    };
    // Of the cut files only the one with a whole first page and 100 bytes of the second is
    // reported as cut short. A cut inside or exactly at the end of the first page gives no such
    // line.
    const std::vector<Case> cases{
        {"random bytes, keyed", noise, true, false},
        {"random bytes, plain", noise, false, false},
        {"truncated to 100 bytes", good.substr(0, 100), true, false},
        {"truncated inside the second page", good.substr(0, 4096 + 100), true, true},
        {"truncated to the first page", good.substr(0, 4096), true, false},
        {"plain text", "SQLite format 3\0 but nothing else", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same name is written anew for each case, which works because the previous round
        // closed its connection.
        writeFile(staticGetPath("bad.db"), c.bytes);
        engine::LogCapture logged;
        // init succeeds even for damaged files; what is wrong with them shows only in the log or
        // in later calls.
        ASSERT_TRUE(KRSQLiteUtil::init("bad.db", c.withKey));
        EXPECT_EQ(logged.contains("is cut short"), c.reported) << logged.text();
        JsonPtr rows = selectAll("t");
        if (rows) {
            EXPECT_TRUE(rows->isArray());  // rows readable before the damage, if any
        }
        // These writes are expected to have no effect, and they prove it through the byte
        // comparison after destroy has closed the file.
        KRSQLiteUtil::createTable("t2", std::vector<std::string>{"a"});
        KRSQLiteUtil::insert("t2", std::vector<KRSQLiteUtil::Row>{{{"a", "x"}}});
        KRSQLiteUtil::destroy();
        EXPECT_EQ(readFile(staticGetPath("bad.db")), c.bytes);
    }
}

TEST_F(KRSQLiteUtilTest, ConditionsThatDoNotParseGiveNothing) {
    writeEncrypted("main.db");
    ASSERT_TRUE(KRSQLiteUtil::init("main.db", true));
    // The first three are broken SQL, and the last is well formed but names a column that does not
    // exist. All of them give a null tree.
    for (const char* condition : {"WHERE (", "WHERE a = 'unterminated", "ORDER", "WHERE nope = 1"}) {
        EXPECT_EQ(selectAll("t", condition), nullptr) << condition;
    }
    // Only the first statement of the text runs.
    JsonPtr rows = selectAll("t", "WHERE a = '1'; DROP TABLE t");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->getSize(), 1);
    // The second select shows that the DROP after the semicolon never ran, as both rows are still
    // there.
    rows = selectAll("t");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->getSize(), 2);
}

TEST_F(KRSQLiteUtilTest, OpenFailureLeavesNoConnection) {
    // SQLite creates a missing file but not missing folders, so this path cannot be opened.
    EXPECT_FALSE(KRSQLiteUtil::init("no/such/folder/main.db", true));
    EXPECT_FALSE(KRSQLiteUtil::isOpen());
    EXPECT_EQ(selectAll("t"), nullptr);
    // With no connection these calls must simply return, including destroy with nothing to close.
    KRSQLiteUtil::createTable("t", std::vector<std::string>{"a"});
    KRSQLiteUtil::insert("t", std::vector<KRSQLiteUtil::Row>{{{"a", "x"}}});
    KRSQLiteUtil::destroy();
}

TEST(EscapeJsonString, EscapesTheEightBytesOnly) {
    struct Case {
        std::string in;
        std::string out;
    };
    // A slash is escaped as well as the quote and the backslash. Other control bytes such as 0x01
    // and the bytes of UTF-8 letters pass through unchanged.
    const std::vector<Case> cases{
        {"\b", "\\b"},
        {"\t", "\\t"},
        {"\n", "\\n"},
        {"\f", "\\f"},
        {"\r", "\\r"},
        {"\"", "\\\""},
        {"/", "\\/"},
        {"\\", "\\\\"},
        {"\x01\x1f", "\x01\x1f"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a \"b\" c", "a \\\"b\\\" c"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapeJsonString(c.in), c.out) << c.in;
    }
    // Round trip: the escaped text put between quotes must parse back to the original.
    JsonPtr back = parse("\"" + escapeJsonString("q\" b\\ s/ n\n") + "\"");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getString(), "q\" b\\ s/ n\n");
}

}  // namespace
