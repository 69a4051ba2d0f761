// The persistent store: round trip, atomic saves under SIGKILL, recovery from
// damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Events.h"
#include "Log.h"
#include "Store.h"
#include "TempFolder.h"

namespace fs = std::filesystem;
using brunthe::Store;
using Snapshot = std::map<std::string, Store::Value>;

namespace {

// The folder of case `i` of a table: "store/<what>-<i>-<pid>".
std::string caseFolder(const std::string& what, std::ptrdiff_t i) {
    return "store/" + what + "-" + std::to_string(i) + "-" + std::to_string(::getpid());
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<fs::path> damagedFiles(const std::string& dir, const std::string& base = "prefs.db") {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n.rfind(base + ".damaged-", 0) == 0 && n.find("-wal") == std::string::npos) out.push_back(e.path());
    }
    return out;
}

class StoreTest : public ::testing::Test {
protected:
    void TearDown() override {
        Store::setSaveHook({});
        Store::close();
        brunthe::Log::setSink({});
        brunthe::Events::setListener({});
    }
    fs::path db() const { return fs::path(dir) / "prefs.db"; }
    brunthe::test::TempFolder folder{brunthe::test::perTest("store")};
    std::string dir = folder.string();
};

// Saves a store of many rows so the file spans several pages.
Snapshot saveMany(const std::string& dir, int n) {
    Store::open(dir);
    for (int i = 0; i < n; ++i) {
        Store::setInt("I" + std::to_string(i), i * 7);
        Store::setString("T" + std::to_string(i), std::string(120, char('a' + i % 26)));
    }
    Store::setFloat("GAMESPEED", 0.6f);
    EXPECT_TRUE(Store::save());
    Snapshot s = Store::all();
    Store::close();
    return s;
}

}  // namespace

TEST_F(StoreTest, RoundTripKeepsEveryKindAndMissingKeysReadZero) {
    Store::open(dir);
    EXPECT_EQ(Store::getInt("nothing"), 0);
    EXPECT_EQ(Store::getFloat("nothing"), 0.0f);
    EXPECT_EQ(Store::getString("nothing"), "");

    Store::setInt("COIN", 100);
    Store::setInt("NEG", -2147483647 - 1);
    Store::setFloat("GAMESPEED", 0.6f);
    const float awkward[] = {1e-30f, 1e-45f, 3.4028235e38f, 0.1f, 16777217.0f, -2.5e-7f, 1.0f / 3.0f};
    for (size_t i = 0; i < std::size(awkward); ++i) Store::setFloat("F" + std::to_string(i), awkward[i]);
    Store::setString("MODE_CONTINUE", "Classic");
    Store::setString("UTF", "头部 chân \"q\" ';DROP TABLE prefs;--");
    Store::setString("EMPTY", "");
    Store::setString("Key with 'quote'", "x");
    Store::setInt("KIND", 5);
    Store::setString("KIND", "now text");  // a later write changes the kind
    Store::setInt("GONE", 1);
    ASSERT_TRUE(Store::save());
    Store::deleteKey("GONE");
    Store::setInt("UNSAVED", 9);
    ASSERT_TRUE(Store::save());
    Store::setInt("NEVER_SAVED", 3);  // dropped: no save before close
    Snapshot saved = Store::all();
    saved.erase("NEVER_SAVED");
    Store::close();

    Store::open(dir);
    EXPECT_EQ(Store::all(), saved);
    EXPECT_EQ(Store::getInt("NEG"), -2147483647 - 1);
    EXPECT_EQ(Store::getFloat("GAMESPEED"), 0.6f);
    EXPECT_EQ(Store::getString("UTF"), "头部 chân \"q\" ';DROP TABLE prefs;--");
    EXPECT_FALSE(Store::hasKey("GONE"));
    EXPECT_FALSE(Store::hasKey("NEVER_SAVED"));
    EXPECT_TRUE(Store::hasKey("EMPTY"));
    // A read of the wrong kind is a read of a missing key.
    EXPECT_EQ(Store::getInt("KIND"), 0);
    EXPECT_EQ(Store::getFloat("COIN"), 0.0f);
    EXPECT_EQ(Store::getString("COIN"), "");

    Store::deleteAll();
    Store::setInt("AFTER", 1);
    ASSERT_TRUE(Store::save());
    Store::close();
    Store::open(dir);
    EXPECT_EQ(Store::all(), (Snapshot{{"AFTER", 1}}));
}

TEST_F(StoreTest, FileKeepsTheSharedTableShape) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 tool";
    Store::open(dir);
    Store::setInt("COIN", 100);
    Store::setFloat("GAMESPEED", 0.6f);
    Store::setString("MODE_CONTINUE", "Classic");
    ASSERT_TRUE(Store::save());
    std::string cmd = "sqlite3 '" + db().string() + "' \"SELECT key||'|'||kind||'|'||typeof(value)||'|'||value FROM prefs ORDER BY key\"";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    EXPECT_EQ(out, "COIN|int|integer|100\nGAMESPEED|float|real|0.6\nMODE_CONTINUE|text|text|Classic\n");
}

TEST_F(StoreTest, SaveEmitsOneEventAndAClosedStoreRefuses) {
    int saves = 0;
    brunthe::Events::setListener([&](const nlohmann::json& e) { saves += e.value("ev", "") == "save"; });
    EXPECT_FALSE(Store::save());  // nothing open: not reported as done
    EXPECT_EQ(saves, 0);
    Store::open(dir);
    Store::setInt("A", 1);
    EXPECT_TRUE(Store::save());
    EXPECT_TRUE(Store::save());
    EXPECT_EQ(saves, 2);
}

// A child writes and saves one generation, writes the next and is killed at a
// given point of its save: the parent must see exactly one whole generation.
// A match replayed inside the run writes to the store and saves: none of it
// reaches the disk, and what is put back is the memory as it was, with the
// writes the next save still owes.
TEST_F(StoreTest, HeldSavesReachNoDiskAndMemoryComesBackWithWhatIsOwed) {
    Store::open(dir);
    Store::setInt("COIN", 100);
    ASSERT_TRUE(Store::save());
    Store::setInt("COIN", 140);  // not saved yet
    Store::Memory live = Store::memory();

    Store::holdSaves(true);
    Store::setInt("COIN", 9999);
    Store::setString("MODE_CONTINUE", "Legend");
    EXPECT_TRUE(Store::save());
    Store::holdSaves(false);
    Store::restoreMemory(live);
    EXPECT_EQ(Store::getInt("COIN"), 140);
    EXPECT_FALSE(Store::hasKey("MODE_CONTINUE"));

    Store::close();
    Store::open(dir);
    EXPECT_EQ(Store::getInt("COIN"), 100) << "the held save wrote nothing";

    // A write owed before the replay is still saved by the next save.
    Store::setInt("COIN", 140);
    live = Store::memory();
    Store::holdSaves(true);
    Store::save();
    Store::holdSaves(false);
    Store::restoreMemory(live);
    ASSERT_TRUE(Store::save());
    Store::close();
    Store::open(dir);
    EXPECT_EQ(Store::getInt("COIN"), 140);
}

TEST_F(StoreTest, ProcessKilledDuringSaveLeavesPreviousOrNewSaveWhole) {
    using Stage = Store::SaveStage;
    struct Case {
        const char* name;
        bool beforeSave;  // killed between the writes and save()
        Stage stage;
        bool expectNew;
    };
    const Case cases[] = {
        {"between writes and save", true, Stage::Begun, false},
        {"transaction begun", false, Stage::Begun, false},
        {"half the rows written", false, Stage::HalfWritten, false},
        {"just before commit", false, Stage::BeforeCommit, false},
        {"just after commit", false, Stage::Committed, true},
        {"while copying the backup", false, Stage::BackupHalfWritten, true},
    };
    auto generation = [](int g) {
        Snapshot s;
        for (int i = 0; i < 60; ++i) s["K" + std::to_string(i)] = g * 1000 + i;
        s["SPEED"] = 0.5f + g;
        s["NAME"] = std::string("gen") + std::to_string(g) + std::string(300, 'x');
        if (g == 1) s["ONLY_FIRST"] = 1;  // deleted by the second generation
        else s["ONLY_SECOND"] = std::string("new");
        return s;
    };
    auto apply = [](const Snapshot& s) {
        for (auto& [k, v] : s) {
            if (auto* i = std::get_if<int>(&v)) Store::setInt(k, *i);
            else if (auto* f = std::get_if<float>(&v)) Store::setFloat(k, *f);
            else Store::setString(k, std::get<std::string>(v));
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        brunthe::test::TempFolder caseDir(caseFolder("kill", &c - cases));
        std::string d = caseDir.string();
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Store::open(d);
            apply(generation(1));
            if (!Store::save()) _exit(3);
            Store::deleteKey("ONLY_FIRST");
            apply(generation(2));
            if (c.beforeSave) raise(SIGKILL);
            Store::setSaveHook([&](Stage s) {
                if (s == c.stage) raise(SIGKILL);
            });
            Store::save();
            _exit(4);  // the kill point was never reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

        Store::open(d);
        EXPECT_EQ(Store::all(), generation(c.expectNew ? 2 : 1));
        Store::close();
        EXPECT_TRUE(damagedFiles(d).empty());

        // The kept copy is whole as well: damage the file and start from the copy.
        writeFile(fs::path(d) / "prefs.db", "garbage");
        Store::open(d);
        Snapshot fromCopy = Store::all();
        EXPECT_TRUE(fromCopy == generation(1) || fromCopy == generation(2));
        Store::close();
    }
}

// Kills a child that saves in a loop at random moments; every reopen finds all
// keys of one generation.
TEST_F(StoreTest, RandomKillsNeverMixGenerations) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipefd[0]);
            Store::open(dir);
            int g = Store::getInt("GEN");
            for (int n = 0;; ++n) {
                ++g;
                for (int i = 0; i < 60; ++i) Store::setInt("K" + std::to_string(i), g);
                Store::setInt("GEN", g);
                if (!Store::save()) _exit(3);
                if (n == 0 && write(pipefd[1], "s", 1) != 1) _exit(5);
            }
        }
        close(pipefd[1]);
        char ch;
        ASSERT_EQ(read(pipefd[0], &ch, 1), 1);  // at least one save happened
        close(pipefd[0]);
        usleep(std::uniform_int_distribution<int>(0, 30000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);

        Store::open(dir);
        int g = Store::getInt("GEN");
        EXPECT_GE(g, round + 1);
        for (int i = 0; i < 60; ++i) ASSERT_EQ(Store::getInt("K" + std::to_string(i)), g) << "key K" << i;
        EXPECT_EQ(Store::all().size(), 61u);
        Store::close();
    }
    EXPECT_TRUE(damagedFiles(dir).empty());
}

// A damaged prefs.db is logged, kept beside untouched, and the store starts from
// the last good copy (or empty without one).
TEST_F(StoreTest, DamagedFileIsKeptAsideAndTheLastGoodCopyUsed) {
    struct Case {
        const char* name;
        bool truncate;  // else: garbage bytes
        bool keepCopy;
    };
    const Case cases[] = {
        {"garbage, copy kept", false, true},
        {"garbage, no copy", false, false},
        {"truncated, copy kept", true, true},
        {"truncated, no copy", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        brunthe::test::TempFolder caseDir(caseFolder("damaged", &c - cases));
        std::string d = caseDir.string();
        fs::path file = fs::path(d) / "prefs.db";
        Snapshot saved = saveMany(d, 200);
        ASSERT_GT(fs::file_size(file), 16384u);
        if (!c.keepCopy) fs::remove(fs::path(d) / "prefs.db.bak");
        if (c.truncate) {
            fs::resize_file(file, fs::file_size(file) / 2);
        } else {
            std::string junk;
            for (int i = 0; i < 4096; ++i) junk += char((i * 131 + 7) & 0xff);
            writeFile(file, junk);
        }
        std::string damagedBytes = readFile(file);

        std::vector<std::string> errors;
        brunthe::Log::setSink([&](brunthe::LogLevel l, const std::string& m) {
            if (l == brunthe::LogLevel::Error) errors.push_back(m);
        });
        Store::open(d);
        EXPECT_EQ(Store::all(), c.keepCopy ? saved : Snapshot{});
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.front().find("damaged"), std::string::npos) << errors.front();

        auto aside = damagedFiles(d);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), damagedBytes);
        EXPECT_NE(errors.front().find(aside[0].filename().string()), std::string::npos);

        // The rebuilt store works; the damaged file stays as it was.
        Store::setInt("AFTER", 1);
        EXPECT_TRUE(Store::save());
        Store::close();
        Store::open(d);
        EXPECT_EQ(Store::getInt("AFTER"), 1);
        Store::close();
        EXPECT_EQ(readFile(aside[0]), damagedBytes);
        brunthe::Log::setSink({});
    }
}

TEST_F(StoreTest, RepeatedDamageNeverOverwritesAnEarlierDamagedFile) {
    saveMany(dir, 10);
    writeFile(db(), "first damage, not a database at all..........................");
    Store::open(dir);
    Store::close();
    writeFile(db(), "second damage, also not a database.............................");
    Store::open(dir);
    EXPECT_EQ(Store::getInt("I3"), 21);  // the copy refreshed at the last open
    Store::close();
    auto aside = damagedFiles(dir);
    ASSERT_EQ(aside.size(), 2u);
    std::set<std::string> contents{readFile(aside[0]), readFile(aside[1])};
    EXPECT_EQ(contents, (std::set<std::string>{"first damage, not a database at all..........................",
                                               "second damage, also not a database............................."}));
}

TEST_F(StoreTest, DamagedCopyToo_StartsEmptyAndKeepsBoth) {
    saveMany(dir, 10);
    writeFile(db(), "bad main file");
    writeFile(fs::path(dir) / "prefs.db.bak", "bad copy as well");
    Store::open(dir);
    EXPECT_TRUE(Store::all().empty());
    EXPECT_EQ(damagedFiles(dir).size(), 1u);
    EXPECT_EQ(damagedFiles(dir, "prefs.db.bak").size(), 1u);
    Store::setInt("A", 2);
    EXPECT_TRUE(Store::save());
}

// A store file that is missing, empty or not a store beside a copy that holds
// progress: the progress comes back, the odd file is kept aside, and the copy
// is never replaced by less.
TEST_F(StoreTest, OpenerRestoresProgressInsteadOfStartingFromDefaults) {
    auto sqlite = [](const fs::path& file, const std::string& sql) {
        std::string cmd = "sqlite3 '" + file.string() + "' \"" + sql + "\"";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    };
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 tool";
    enum class Main { Missing, ZeroLength, OtherTable, NoTables, EmptyStore };
    struct Case {
        const char* name;
        Main main;
        bool keepCopy;
        bool restored;  // else: the store starts as the main file holds it (empty)
        bool aside;     // the odd file is kept beside
    };
    const Case cases[] = {
        {"missing, copy kept", Main::Missing, true, true, false},
        {"zero length, copy kept", Main::ZeroLength, true, true, true},
        {"sqlite without the prefs table, copy kept", Main::OtherTable, true, true, true},
        {"sqlite without any table, copy kept", Main::NoTables, true, true, true},
        {"zero length, no copy: a first run", Main::ZeroLength, false, false, false},
        {"missing, no copy: a first run", Main::Missing, false, false, false},
        {"another program's database, no copy", Main::OtherTable, false, false, true},
        // Rows lost, not a new player: the copy wins, the emptied file is kept.
        {"an emptied store beside a copy", Main::EmptyStore, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        brunthe::test::TempFolder caseDir(caseFolder("opener", &c - cases));
        std::string d = caseDir.string();
        fs::path file = fs::path(d) / "prefs.db", bak = fs::path(d) / "prefs.db.bak";
        Snapshot saved = saveMany(d, 30);
        if (!c.keepCopy) fs::remove(bak);
        if (c.main == Main::EmptyStore) {
            sqlite(file, "DELETE FROM prefs");
        } else {
            fs::remove(file);
            if (c.main == Main::ZeroLength) writeFile(file, "");
            if (c.main == Main::OtherTable) sqlite(file, "CREATE TABLE notes(x); INSERT INTO notes VALUES(1);");
            if (c.main == Main::NoTables) sqlite(file, "PRAGMA user_version=7; VACUUM;");
        }
        std::string oddBytes = readFile(file);

        std::vector<std::string> lines;
        brunthe::Log::setSink([&](brunthe::LogLevel, const std::string& m) { lines.push_back(m); });
        Store::open(d);
        EXPECT_EQ(Store::all(), c.restored ? saved : Snapshot{});
        auto aside = damagedFiles(d);
        ASSERT_EQ(aside.size(), c.aside ? 1u : 0u);
        if (c.aside) {
            EXPECT_TRUE(readFile(aside[0]) == oddBytes);
        }
        if (c.restored) {
            ASSERT_FALSE(lines.empty());
            bool said = false;
            for (auto& l : lines) said = said || l.find("restored 61 keys") != std::string::npos;
            EXPECT_TRUE(said) << lines.front();
        }
        Store::close();
        brunthe::Log::setSink({});

        // The copy still holds the progress (never replaced by less): damage the store and it comes back.
        if (c.keepCopy) {
            writeFile(file, "garbage");
            Store::open(d);
            EXPECT_EQ(Store::all(), saved);
            Store::close();
        }
    }
}

namespace {

// Runs SQL on a file with the sqlite3 tool.
void sqlite(const fs::path& file, const std::string& sql) {
    std::string cmd = "sqlite3 '" + file.string() + "' \"" + sql + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

bool haveSqliteTool() { return std::system("command -v sqlite3 >/dev/null 2>&1") == 0; }

// The rows of a store file as the sqlite3 tool reads them.
std::string rowsOf(const fs::path& file) {
    std::string cmd = "sqlite3 '" + file.string() + "' \"SELECT key||'='||value FROM prefs ORDER BY key\" 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// Every line logged while it lives.
struct LogLines {
    LogLines() {
        brunthe::Log::setSink([this](brunthe::LogLevel, const std::string& m) { lines.push_back(m); });
    }
    ~LogLines() { brunthe::Log::setSink({}); }
    bool said(const std::string& part) const {
        return std::any_of(lines.begin(), lines.end(), [&](auto& l) { return l.find(part) != std::string::npos; });
    }
    std::vector<std::string> lines;
};

}  // namespace

// The store opened with the keys every played store holds. A store that lost
// some of them (or all its rows) comes back from a trusted copy, the incomplete
// file kept; a copy is trusted only when it passes the full integrity check and
// holds those keys, and one that is not trusted is kept aside rather than left
// for a first-run save to replace.
TEST_F(StoreTest, IncompleteStoresComeBackOnlyFromATrustedCopy) {
    if (!haveSqliteTool()) GTEST_SKIP() << "no sqlite3 tool";
    const std::set<std::string> complete = {"FirstTimePlayGame", "COIN", "GAMESPEED"};
    const Snapshot played = {{"FirstTimePlayGame", 1}, {"COIN", 250},   {"GAMESPEED", 0.9f},
                             {"Classic3", 2},          {"Classic4", 4}, {"MODE_CONTINUE", std::string("Legend")}};
    // An index that disagrees with the table: the quick check passes, the full one does not.
    const std::string badIndex =
        "CREATE INDEX byKind ON prefs(kind); PRAGMA writable_schema=ON;"
        " UPDATE sqlite_master SET sql='CREATE INDEX byKind ON prefs(value)' WHERE name='byKind';";
    const std::string loseRows = "DELETE FROM prefs WHERE key IN ('FirstTimePlayGame', 'COIN')";
    enum class Opens { FromCopy, AsItIs, Empty };
    struct Case {
        const char* name;
        std::string mainSql;  // "garbage": the file is not a database
        std::string copySql;
        Opens opens;
        bool mainAside, copyAside;
    };
    const Case cases[] = {
        {"rows lost, good copy", loseRows, "", Opens::FromCopy, true, false},
        {"empty table, good copy", "DELETE FROM prefs", "", Opens::FromCopy, true, false},
        {"rows lost, copy fails the full integrity check", loseRows, badIndex, Opens::AsItIs, false, true},
        {"rows lost, copy lacks a first-run key", loseRows, "DELETE FROM prefs WHERE key='GAMESPEED'",
         Opens::AsItIs, false, true},
        {"rows lost, copy lost the same rows", loseRows, loseRows, Opens::AsItIs, false, false},
        {"complete store, copy lacks a first-run key", "", "DELETE FROM prefs WHERE key='GAMESPEED'",
         Opens::AsItIs, false, false},
        {"damaged store, copy fails the full integrity check", "garbage", badIndex, Opens::Empty, true, true},
        {"damaged store, copy lacks a first-run key", "garbage", "DELETE FROM prefs WHERE key='COIN'", Opens::Empty,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        brunthe::test::TempFolder caseDir(caseFolder("complete", &c - cases));
        std::string d = caseDir.string();
        fs::path file = fs::path(d) / "prefs.db", bak = fs::path(d) / "prefs.db.bak";
        Store::open(d, complete);
        for (auto& [k, v] : played) {
            if (auto* i = std::get_if<int>(&v)) Store::setInt(k, *i);
            else if (auto* f = std::get_if<float>(&v)) Store::setFloat(k, *f);
            else Store::setString(k, std::get<std::string>(v));
        }
        ASSERT_TRUE(Store::save());
        Store::close();
        if (c.mainSql == "garbage") writeFile(file, "not a database, not at all.....");
        else if (!c.mainSql.empty()) sqlite(file, c.mainSql);
        if (!c.copySql.empty()) sqlite(bak, c.copySql);
        Snapshot asFound;  // what the store holds after the damage
        if (c.opens == Opens::AsItIs) {
            asFound = played;
            if (c.mainSql == loseRows) {
                asFound.erase("FirstTimePlayGame");
                asFound.erase("COIN");
            }
        }
        // The copy is compared by its rows: opening it may apply its log.
        std::string mainBytes = readFile(file), copyRows = rowsOf(bak);

        LogLines log;
        Store::open(d, complete);
        EXPECT_EQ(Store::all(), c.opens == Opens::FromCopy ? played : asFound);
        auto mainAside = damagedFiles(d), copyAside = damagedFiles(d, "prefs.db.bak");
        EXPECT_EQ(mainAside.size(), c.mainAside ? 1u : 0u);
        EXPECT_EQ(copyAside.size(), c.copyAside ? 1u : 0u);
        if (c.mainAside && mainAside.size() == 1) {
            EXPECT_TRUE(readFile(mainAside[0]) == mainBytes);
        }
        if (c.copyAside && copyAside.size() == 1) {
            EXPECT_EQ(rowsOf(copyAside[0]), copyRows);
        }
        EXPECT_EQ(log.said("restored 6 keys"), c.opens == Opens::FromCopy);

        // What a first run would do next: its save never takes the progress with it.
        Store::setInt("FirstTimePlayGame", 1);
        Store::setInt("COIN", 100);
        EXPECT_TRUE(Store::save());
        Store::close();
        if (c.opens == Opens::FromCopy) {
            Store::open(d, complete);
            Snapshot after = played;
            after["COIN"] = 100;
            EXPECT_EQ(Store::all(), after);
            Store::close();
        }
    }
}

// A float row holding what no float holds is refused like a row of an unknown
// kind: the key reads as missing and the log names it. Values a float does hold,
// down to the largest, are read as before.
TEST_F(StoreTest, FloatsBeyondAFloatAreRefusedAndLogged) {
    if (!haveSqliteTool()) GTEST_SKIP() << "no sqlite3 tool";
    struct Case {
        const char* value;  // SQL
        bool refused;
        float reads;
    };
    const Case cases[] = {
        {"1e39", true, 0.0f},         {"-1e39", true, 0.0f},      {"9e999", true, 0.0f},  // infinity
        {"-9e999", true, 0.0f},       {"NULL", true, 0.0f},  // a NaN, as SQLite keeps it
        {"'nan'", true, 0.0f},        {"'0.5'", true, 0.0f},      {"3.4028235e38", false, 3.4028235e38f},
        {"-3.4028235e38", false, -3.4028235e38f}, {"1e-50", false, 0.0f}, {"7", false, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        brunthe::test::TempFolder caseDir(caseFolder("float", &c - cases));
        std::string d = caseDir.string();
        sqlite(fs::path(d) / "prefs.db", std::string("CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
                                                     " INSERT INTO prefs VALUES('COIN', 'int', 5), ('SPEED', 'float', ") +
                                             c.value + ");");
        LogLines log;
        Store::open(d);
        EXPECT_EQ(Store::getInt("COIN"), 5);
        EXPECT_EQ(Store::hasKey("SPEED"), !c.refused);
        EXPECT_EQ(Store::getFloat("SPEED"), c.reads);
        EXPECT_EQ(log.said("out of range refused") && log.said("SPEED"), c.refused);
        Store::close();
    }
}

// A store the disk will not let be written: the player's values are what the
// game shows, it says so once, and saves are refused without more lines.
TEST_F(StoreTest, ReadOnlyStoreShowsThePlayersValuesAndSaysSoOnce) {
    Snapshot saved = saveMany(dir, 5);
    // Readable by everyone, writable by no one but root, who gives that up below.
    const auto rx = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                    fs::perms::others_read | fs::perms::others_exec;
    const auto r = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (auto& e : fs::directory_iterator(dir)) fs::permissions(e.path(), r);
    fs::permissions(dir, rx);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(10);
        if (::access(db().c_str(), R_OK) != 0) _exit(11);  // the test folder is out of reach
        int lines = 0;
        brunthe::Log::setSink([&](brunthe::LogLevel, const std::string&) { ++lines; });
        Store::open(dir);
        if (Store::all() != saved) _exit(1);
        if (lines != 1) _exit(2);
        Store::setInt("I0", 99);
        if (Store::save() || Store::save()) _exit(3);
        if (lines != 1) _exit(4);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    fs::permissions(dir, fs::perms::owner_all);
    for (auto& e : fs::directory_iterator(dir)) fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 11) GTEST_SKIP() << "the test folder is not readable by another user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: values, 2: lines at open, 3: save not refused, 4: lines at save";
}
