// bench-select: KRSQLiteUtil::select of a whole 50,000-row, 18-column table (the shape of the
// scenes table) into a Json tree, against a plain loop that steps the same statement on the same
// encrypted file and reads every column as text. Prints both times, the ratio and peak memory.
#include "bench/support/BenchSupport.h"
#include "bench/support/PlainSqlite.h"
#include "bench/support/SceneRows.h"
#include "data/KRSQLiteUtil.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "tests/support/TempDirectory.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kRows = 50000;
const int kRepeats = 5;
using bench::peakKilobytes;

void writeTable() {
    KRSQLiteUtil::createTable("scenes", bench::kSceneColumns);
    std::vector<KRSQLiteUtil::Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        rows.push_back(bench::sceneRow(i / 250 + 1, i % 250 + 1, i));
    }
    KRSQLiteUtil::insert("scenes", rows);
}

// The baseline: the same statement stepped on its own connection.
double plainLoop(size_t& bytes) {
    sqlite3* db = bench::openPlain("bench.db", true);
    const double start = bench::cpuSeconds();
    bytes = 0;
    bench::readAllAsText(db, "SELECT  *  FROM scenes ;", bytes);
    double seconds = bench::cpuSeconds() - start;
    sqlite3_close(db);
    return seconds;
}

double selectIntoJson(int& rowCount) {
    KRSQLiteUtil::init("bench.db", true);
    const double start = bench::cpuSeconds();
    engine::JsonPtr rows(KRSQLiteUtil::select("scenes", "", "*"));
    double seconds = bench::cpuSeconds() - start;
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
        engine::logError("bench-select", "cannot create the database");
        return 1;
    }
    const std::string path = staticGetPath("bench.db");

    double bestPlain = 1e9;
    size_t bytes = 0;
    for (int i = 0; i < kRepeats; ++i) {
        bestPlain = std::min(bestPlain, plainLoop(bytes));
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
    std::printf("plain step loop:        %.1f ms CPU (best of %d)\n", bestPlain * 1000, kRepeats);
    std::printf("KRSQLiteUtil::select:   %.1f ms CPU (best of %d)\n", bestSelect * 1000, kRepeats);
    std::printf("peak memory: %ld KiB after the plain loops, %ld KiB after select (tree of one result)\n",
                peakBefore, peakAfter);
    std::printf("select: ratio %.2f (baseline plain sqlite3_step loop reading every column as text)\n",
                bestSelect / bestPlain);
    return rowCount == kRows ? 0 : 1;
}
