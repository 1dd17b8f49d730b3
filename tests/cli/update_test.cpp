// Bringing a hash list up to date without a window, end to end through the real program.
#include <algorithm>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

constexpr time_t kStamp = 1700000000;

// A small tree, older than any list made of it, and its Format 2 list (sizes and time stamps).
class UpdateTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        for (const char* name : {"a.txt", "b.txt", "c.txt", "sub/d.txt"}) Put(name, name);
        const RunResult run = Run({"--bgrun", "--md5", "/TALST", "/TCRC", "/SUBFOLDER", "data"});
        ASSERT_EQ(run.status, 0) << run.err;
    }

    void Put(const std::string& name, const std::string& content, time_t stamp = kStamp) {
        SetModifiedTime(scratch.Write("data/" + name, content), stamp);
    }

    // The rows of the list as a fresh job over the same tree writes them.
    std::map<std::string, std::string> FreshDigests() {
        EXPECT_EQ(Run({"--bgrun", "--md5", "/TCRC", "/SUBFOLDER", "/OUT:fresh.txt", "data"}).status,
                  0);
        return ListDigests(scratch / "fresh.md5");
    }
};

TEST_F(UpdateTest, AddChangeRemoveAndRename) {
    Put("b.txt", "b was edited");
    std::filesystem::remove(scratch / "data/c.txt");
    std::filesystem::rename(scratch / "data/sub/d.txt", scratch / "data/sub/moved.txt");
    Put("e.txt", "new");

    for (const char* list : {"data.alst", "data.md5"}) {
        const std::string before = ReadText(scratch / list);
        const RunResult run = Run({std::string("--update=") + list});
        ASSERT_EQ(run.status, 0) << list << run.err;
        EXPECT_EQ(Lines(run.out),
                  (std::vector<std::string>{"処理が正常に完了しました", list, "changed\tb.txt",
                                            "removed\tc.txt", "removed\tsub/d.txt",
                                            "2 added, 1 changed, 2 removed, 1 unchanged (1 not read)"}))
            << list;
        EXPECT_NE(ReadText(scratch / list), before);
    }
    EXPECT_EQ(ListDigests(scratch / "data.md5"), FreshDigests());
    const RunResult check = Run({"--check=data.alst"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, " ○:4  △:0  ×:0  －:0\n");
}

// A row vouches for its file by size and time stamp alone: a file whose bytes changed under an
// unchanged size and time keeps its digest (and a check then names the corruption), while a file
// whose time stamp is not older than the list may have changed within the same second, and one
// in the hour repeated at the end of daylight saving time may be another write: both are read.
TEST_F(UpdateTest, RowsVouchOnlyForTimeStampsThatMustHaveMoved) {
    Put("a.txt", "A.TXT");  // same size and time: not read
    RunResult run = Run({"--update=data.alst"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).back(), "0 added, 0 changed, 0 removed, 4 unchanged (4 not read)");
    run = Run({"--check=data.alst"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{
                  "× a.txt\tハッシュが違います: サイズとタイムスタンプが同じなので破損の可能性があります",
                  " ○:3  △:0  ×:1  －:0", "破損の可能性 : 1"}));

    // --rehash trusts no row.
    run = Run({"--update=data.alst", "--rehash"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).back(), "0 added, 1 changed, 0 removed, 3 unchanged (0 not read)");

    // Racy: the list was written in the very second b got its time stamp, and b was written
    // again within that second.
    Put("b.txt", "B.TXT", kStamp + 60);
    ASSERT_EQ(Run({"--update=data.alst"}).status, 0);
    SetModifiedTime(scratch / "data.alst", kStamp + 60);
    Put("b.txt", "b.txt", kStamp + 60);
    run = Run({"--update=data.alst"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{"処理が正常に完了しました", "data.alst", "changed\tb.txt",
                                        "0 added, 1 changed, 0 removed, 3 unchanged (3 not read)"}));
}

TEST_F(UpdateTest, AmbiguousLocalTimesAreNeverTrusted) {
    struct Case {
        const char* zone;
        time_t stamp;
        const char* tail;
    };
    // 2023-11-05 01:30 happens twice in New York; the same instant in Tokyo does not. Lord Howe
    // Island turns its clocks back by half an hour: 2023-04-02 01:45 happens twice, 01:15 of
    // the same night once.
    for (const Case c : {Case{"America/New_York", 1699162200, "1 unchanged (0 not read)"},
                         Case{"Asia/Tokyo", 1699162200, "1 unchanged (1 not read)"},
                         Case{"Australia/Lord_Howe", 1680360300, "1 unchanged (0 not read)"},
                         Case{"Australia/Lord_Howe", 1680358500, "1 unchanged (1 not read)"}}) {
        ASSERT_EQ(setenv("TZ", c.zone, 1), 0);
        std::filesystem::remove_all(scratch / "dst");
        SetModifiedTime(scratch.Write("dst/f.txt", "f"), c.stamp);
        ASSERT_EQ(Run({"--bgrun", "--md5", "/TALST", "dst"}).status, 0);
        const RunResult run = Run({"--update=dst.alst"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Lines(run.out).back(), std::string("0 added, 0 changed, 0 removed, ") + c.tail)
            << c.zone << " " << c.stamp;
    }
    setenv("TZ", "Asia/Tokyo", 1);
}

// Lists without time stamps say once what the update could not verify.
TEST_F(UpdateTest, ListsWithoutTimeStamps) {
    ASSERT_EQ(Run({"--bgrun", "--md5", "/TGNU", "/SUBFOLDER", "data"}).status, 0);
    Put("a.txt", "A.TXT");            // same size: neither list sees it
    Put("b.txt", "b grew", kStamp + 5);  // WinCRC sees the size
    Put("e.txt", "new");
    struct Case {
        const char* list;
        const char* note;
        const char* tail;
    };
    for (const Case c :
         {Case{"data.md5", "no time stamps", "1 added, 1 changed, 0 removed, 3 unchanged (3 not read)"},
          Case{"data.md5sums", "neither sizes nor time stamps",
               "1 added, 0 changed, 0 removed, 4 unchanged (4 not read)"}}) {
        const RunResult run = Run({std::string("--update=") + c.list});
        ASSERT_EQ(run.status, 0) << c.list << run.err;
        EXPECT_EQ(Lines(run.out).back(), c.tail) << c.list;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    }
    const RunResult run = Run({"--update=data.md5sums", "--rehash"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Lines(run.out).back(), "0 added, 2 changed, 0 removed, 3 unchanged (0 not read)");
}

// A file that cannot be read leaves the list as it was; other algorithms are refused.
TEST_F(UpdateTest, FailuresReplaceNothing) {
    const std::string before = ReadText(scratch / "data.alst");
    Put("e.txt", "new");
    ASSERT_EQ(chmod((scratch / "data/e.txt").c_str(), 0), 0);
    ASSERT_EQ(chmod((scratch / "data/sub").c_str(), 0755), 0);
    RunResult run = RunAsOrdinaryUser({"--update=data.alst"});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.err.find("e.txt"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(scratch / "data.alst"), before);

    run = Run({"--update=data.alst", "--sha1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("carries MD5"), std::string::npos) << run.err;
    scratch.Write("CHECKSUMS", ReadText(scratch / "data.alst"));
    run = Run({"--update=CHECKSUMS", "data"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(ReadText(scratch / "data.alst"), before);

    // b2sum -l 256: new files would get 512-bit digests beside the list's 256-bit ones.
    const std::string shorter = "BLAKE2b-256 (sub/c.txt) = " + std::string(64, '0') + "\n";
    scratch.Write("data.sums", shorter);
    run = Run({"--update=data.sums", "data"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("256 bits"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(scratch / "data.sums"), shorter);
}

}  // namespace
}  // namespace velquist::testing
