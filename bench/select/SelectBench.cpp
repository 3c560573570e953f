// bench-select: KRSQLiteUtil::select of a whole 50,000-row, 18-column table (the shape of the
// scenes table) into a Json tree, against a plain loop that steps the same statement on the same
// encrypted file and reads every column as text. Prints both times, the ratio and peak memory.
#include "bench/support/BenchSupport.h"
#include "bench/support/SceneRows.h"
#include "data/KRSQLiteUtil.h"
#include "engine/base/Config.h"
#include "engine/storage/FileUtils.h"
#include "tests/support/TempDirectory.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kRows = 50000;
const int kRepeats = 5;
using bench::peakKilobytes;
using bench::secondsSince;

void writeTable() {
    KRSQLiteUtil::createTable("scenes", bench::kSceneColumns);
    std::vector<KRSQLiteUtil::Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        rows.push_back(bench::sceneRow(i / 250 + 1, i % 250 + 1, i));
    }
    KRSQLiteUtil::insert("scenes", rows);
}

// The baseline: the statement stepped on its own connection (opened like KRSQLiteUtil's, without
// a connection mutex), every column read as text.
double plainLoop(const std::string& path, size_t& bytes) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::string key = engine::Config::shared().get("KESTRO_DB_PASSPHRASE");
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT  *  FROM scenes ;", -1, &statement, nullptr);
    bytes = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            const unsigned char* text = sqlite3_column_text(statement, i);
            bytes += static_cast<size_t>(sqlite3_column_bytes(statement, i)) + (text ? 1 : 0);
        }
    }
    sqlite3_finalize(statement);
    double seconds = secondsSince(start);
    sqlite3_close(db);
    return seconds;
}

double selectIntoJson(int& rowCount) {
    KRSQLiteUtil::init("bench.db", true);
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Json> rows(KRSQLiteUtil::select("scenes", "", "*"));
    double seconds = secondsSince(start);
    rowCount = rows ? rows->getSize() : -1;
    rows.reset();
    KRSQLiteUtil::destroy();
    return seconds;
}

}  // namespace

int main() {
    kestro_test::TempDirectory dir;
    engine::FileUtils::getInstance()->setWritablePath(dir.path());
    // The file is written by a child process, so that the rows it builds leave no trace in the
    // heap and the peak memory of this process.
    const bool built = bench::buildInChild([] {
        bool opened = KRSQLiteUtil::init("bench.db", true);
        if (opened) {
            writeTable();
        }
        KRSQLiteUtil::destroy();
        return opened;
    });
    if (!built) {
        std::fprintf(stderr, "bench-select: cannot create the database\n");
        return 1;
    }
    const std::string path = staticGetPath("bench.db");

    double bestPlain = 1e9;
    size_t bytes = 0;
    for (int i = 0; i < kRepeats; ++i) {
        bestPlain = std::min(bestPlain, plainLoop(path, bytes));
    }
    const long peakBefore = peakKilobytes();
    double bestSelect = 1e9;
    int rowCount = 0;
    for (int i = 0; i < kRepeats; ++i) {
        bestSelect = std::min(bestSelect, selectIntoJson(rowCount));
    }
    const long peakAfter = peakKilobytes();

    std::printf("rows %d x %zu columns, %zu bytes of text, file %s\n", rowCount, bench::kSceneColumns.size(),
                bytes, path.c_str());
    std::printf("plain step loop:        %.1f ms (best of %d)\n", bestPlain * 1000, kRepeats);
    std::printf("KRSQLiteUtil::select:   %.1f ms (best of %d)\n", bestSelect * 1000, kRepeats);
    std::printf("peak memory: %ld KiB after the plain loops, %ld KiB after select (tree of one result)\n",
                peakBefore, peakAfter);
    std::printf("select: ratio %.2f (baseline plain sqlite3_step loop reading every column as text)\n",
                bestSelect / bestPlain);
    return rowCount == kRows ? 0 : 1;
}
