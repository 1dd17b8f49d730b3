// Other tools' lists checked by the real program and by the tool that made them, side by side:
// the same files must come out OK, failed and missing, with the same exit status.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

// What a check said of each file, and its exit status.
struct Verdicts {
    int status = -1;
    std::map<std::string, std::string> files;  // name -> "ok", "failed" or "missing"
    bool operator==(const Verdicts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Verdicts& v) {
    out << "exit " << v.status << " {";
    for (const auto& [name, verdict] : v.files) out << ' ' << name << ':' << verdict;
    return out << " }";
}

// text as one word of a shell command, whatever it holds.
std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// A shell command's standard output and exit status.
std::pair<std::string, int> Shell(const std::string& command) {
    std::string text =
        RunTool("sh -c " + ShellWord(command + "; echo \"::$?\"") + " 2>/dev/null");
    const size_t mark = text.rfind("::");
    const int status = mark == std::string::npos ? -1 : std::atoi(text.c_str() + mark + 2);
    text.erase(mark == std::string::npos ? text.size() : mark);
    return {text, status};
}

// "name: OK", "name: FAILED", "name: FAILED open or read" as coreutils and rhash print them;
// a file that does not exist is missing whatever the tool calls it.
Verdicts ToolVerdicts(const std::string& folder, const std::string& check) {
    const auto [out, status] = Shell("cd " + ShellWord(folder) + " && " + check);
    Verdicts verdicts;
    verdicts.status = status;
    const bool padded = check.starts_with("rhash");
    for (const std::string& line : Lines(out)) {
        // rhash pads the name to a column; coreutils ends it with ": ".
        const size_t end = padded ? line.find("   ") : line.rfind(": ");
        if (end == std::string::npos || end == 0) continue;
        // We show names without the "./" the list may begin them with.
        std::string name = line.substr(0, end);
        if (name.starts_with("./")) name.erase(0, 2);
        std::string said = line.substr(end + (padded ? 0 : 2));
        said.erase(0, said.find_first_not_of(' '));
        said.erase(said.find_last_not_of(' ') + 1);
        if (!said.starts_with("OK") && !said.starts_with("ERR") && !said.starts_with("FAILED") &&
            !said.starts_with("No such")) {
            continue;
        }
        struct stat info {};
        const bool exists = lstat((folder + "/" + name).c_str(), &info) == 0;
        const std::string verdict = said == "OK" ? "ok" : (exists ? "failed" : "missing");
        // A name on two lines with different digests: one of them fails, so it fails.
        std::string& kept = verdicts.files[name];
        if (kept.empty() || kept == "ok") kept = verdict;
    }
    return verdicts;
}

// The program's lines: "○ name", "× name<TAB>why", "－ name<TAB>why", "△ name<TAB>why".
Verdicts OurVerdicts(const RunResult& run) {
    Verdicts verdicts;
    verdicts.status = run.status;
    for (const std::string& line : Lines(run.out)) {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos || blank == 0) continue;
        const std::string mark = line.substr(0, blank);
        const std::string name = line.substr(blank + 1, line.find('\t') - blank - 1);
        if (mark == "○") verdicts.files[name] = "ok";
        if (mark == "×") verdicts.files[name] = "failed";
        if (mark == "－") verdicts.files[name] = "missing";
        if (mark == "△") verdicts.files[name] = "undecided";
    }
    return verdicts;
}

class ToolListsTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        MakeTree();
    }

    // A fresh folder w with a few files, a subfolder and a link to it.
    void MakeTree() {
        std::filesystem::remove_all(scratch / "w");
        folder = scratch.MakeFolder("w");
        for (const char* name : {"a", "b", "c d", "sub/x", "sub/y"}) {
            scratch.Write(std::string("w/") + name, std::string(name) + " holds this\n");
        }
        std::filesystem::create_directory_symlink("sub", scratch / "w/lnk");
    }

    // The list made in the folder by a shell command.
    void MakeList(const std::string& command) {
        const auto [out, status] = Shell("cd " + ShellWord(folder) + " && " + command);
        ASSERT_EQ(status, 0) << command << "\n" << out;
    }

    std::string folder;
};

TEST_F(ToolListsTest, VerdictsAndExitStatusAgreeWithTheToolsOwnCheck) {
    struct Case {
        const char* what;
        std::string make;     // run in the folder; writes the list
        std::string list;     // its name
        std::string change;   // run in the folder after the list was made
        std::string check;    // the tool's own check, run in the folder with the list's name
        std::vector<std::string> options;
        // The tools give one line of a name listed twice with two digests its own verdict; we
        // call the file undecided, since which line holds is unknown.
        bool sameVerdicts = true;
    };
    const std::string plain = "sha256sum a b 'c d' sub/x > checksums.txt";
    const Case cases[] = {
        {"a published name that says nothing, unchanged", plain, "checksums.txt", "",
         "sha256sum -c", {}},
        {"a changed and a deleted file", plain, "checksums.txt", "echo more >> b; rm 'c d'",
         "sha256sum -c", {}},
        {"--quiet", plain, "checksums.txt", "echo more >> b", "sha256sum -c --quiet",
         {"--quiet"}},
        {"--status", plain, "checksums.txt", "echo more >> b", "sha256sum -c --status",
         {"--status"}},
        {"--ignore-missing skips the deleted file", plain, "checksums.txt", "rm 'c d'",
         "sha256sum -c --ignore-missing", {"--ignore-missing"}},
        {"--ignore-missing when nothing was there to verify", plain, "checksums.txt",
         "rm -r a b 'c d' sub", "sha256sum -c --ignore-missing", {"--ignore-missing"}},
        {"names through a linked folder, doubled and dotted separators, ./",
         "sha1sum lnk/x sub//y sub/./x ./a > SHA1SUMS", "SHA1SUMS", "", "sha1sum -c", {}},
        {"comments, a leading blank, a line of rubbish",
         "{ echo '# made by hand'; md5sum a | sed 's/^/ /'; echo rubbish; md5sum b; } > MD5SUMS",
         "MD5SUMS", "", "md5sum -c", {}},
        {"... which --strict fails",
         "{ echo '# made by hand'; md5sum a; echo rubbish; md5sum b; } > MD5SUMS", "MD5SUMS", "",
         "md5sum -c --strict", {"--strict"}},
        {"... and -w names", "{ md5sum a; echo rubbish; md5sum b; } > MD5SUMS", "MD5SUMS", "",
         "md5sum -c -w", {"-w"}},
        {"a list that names itself", "md5sum a b > SUMS.md5; md5sum a b SUMS.md5 > SUMS.md5",
         "SUMS.md5", "", "md5sum -c", {}},
        {"tagged lines of several algorithms (cksum)",
         "cksum -a sha256 a > SUMS; cksum -a md5 b >> SUMS; cksum -a sha1 'c d' >> SUMS; "
         "cksum -a sha512 sub/x >> SUMS",
         "SUMS", "echo more >> 'c d'", "cksum -c", {}},
        {"a PGP clear-signed list with tags and comments",
         "{ printf -- '-----BEGIN PGP SIGNED MESSAGE-----\\nHash: SHA256\\n\\n# images\\n';"
         " sha256sum --tag a b; printf -- '-----BEGIN PGP SIGNATURE-----\\n\\nabc=\\n"
         "-----END PGP SIGNATURE-----\\n'; } > CHECKSUM",
         "CHECKSUM", "echo more >> b", "sha256sum -c", {}},
        {"the same name twice with different digests",
         "{ md5sum a; md5sum b | sed 's/  b/  a/'; } > x.md5", "x.md5", "", "md5sum -c", {}, false},
        {"a 128-digit list made by sha512sum under a name that says nothing",
         "sha512sum a b > list.txt", "list.txt", "echo more >> a", "sha512sum -c", {}},
        {"rhash's SFV", "rhash --sfv a b sub/x > files.sfv", "files.sfv", "echo more >> a",
         "rhash -c", {}},
        {"rhash's tagged lines", "rhash --bsd --sha1 --md5 a b 'c d' > files.sums", "files.sums",
         "rm b", "rhash -c", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTree();
        MakeList(c.make);
        if (!c.change.empty()) MakeList(c.change);
        const Verdicts tool = ToolVerdicts(folder, c.check + " " + ShellWord(c.list));
        std::vector<std::string> args = {"--check=w/" + c.list, "--verbose"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = Run(args);
        const Verdicts ours = OurVerdicts(run);
        // A list naming itself: the tools call it failed; we do as well, saying why.
        if (std::string(c.list) == "SUMS.md5") {
            EXPECT_NE(run.out.find("× SUMS.md5\t"), std::string::npos) << run.out;
        }
        if (std::find(c.options.begin(), c.options.end(), "--status") != c.options.end()) {
            EXPECT_EQ(run.out, "") << "--status prints no verdicts";
        }
        // The quiet forms print only failures; those and the status are compared.
        const bool quiet = !c.options.empty() &&
                           (c.options[0] == "--quiet" || c.options[0] == "--status");
        if (c.sameVerdicts && !quiet) {
            EXPECT_EQ(ours, tool) << run.out << run.err;
        } else {
            EXPECT_EQ(ours.status, tool.status) << run.out << run.err;
        }
        if (c.options.size() == 1 && c.options[0] == "-w") {
            EXPECT_NE(run.err.find("line 2 is not a checksum line"), std::string::npos) << run.err;
        }
    }
}

TEST_F(ToolListsTest, TheAlgorithmIsDecidedByTagNameOrTheFiles) {
    struct Case {
        const char* what;
        std::string make;
        std::string list;
        int status;
        std::string says;  // on standard error
        std::string marks; // the verdict marks in list order of the files a and b
    };
    const Case cases[] = {
        {"SHA-256 under a name that says nothing: the files decide",
         "sha256sum a b > checksums.txt", "checksums.txt", 0, "taken as SHA-256", "○○"},
        {"a BLAKE2b list by its name", "b2sum a b > B2SUMS", "B2SUMS", 0, "", "○○"},
        {"... also b2sum -l 256 by the extension", "b2sum -l 256 a b > image.b2", "image.b2", 0,
         "", "○○"},
        {"... and by its tag, a changed file failing", "b2sum --tag -l 160 a b > x.sums; "
         "echo more >> b", "x.sums", 1, "", "○×"},
        {"a BLAKE2b list under a name that says nothing: the files decide",
         "b2sum a b > list.txt", "list.txt", 0, "taken as BLAKE2b", "○○"},
        {"... and SHA3-512's", "sha3sum -a 512 a b > list.txt", "list.txt", 0,
         "taken as SHA3-512", "○○"},
        {"XXH32 by its tag", "xxhsum --tag -H0 a b > x.sums", "x.sums", 0, "", "○○"},
        {"eight digits under a name that says nothing: CRC-32 or XXH32",
         "xxhsum -H0 a b > list.txt", "list.txt", 0, "taken as XXH32", "○○"},
        {"xxh3 is no word of xxh32", "xxhsum -H0 a b > list.xxh32", "list.xxh32", 0, "", "○○"},
        {"XXH64, xxhsum's default", "xxhsum a b > list.txt; echo more >> a", "list.txt", 1, "",
         "×○"},
        {"XXH3, tagged even without --tag", "xxhsum -H3 a b > x.xxh3", "x.xxh3", 0, "", "○○"},
        {"XXH128 of 32 digits by its name", "xxhsum -H2 a b > image.xxh128", "image.xxh128", 0,
         "", "○○"},
        {"SHA-224 of cksum", "cksum -a sha224 a b > SUMS", "SUMS", 0, "", "○○"},
        {"BLAKE3 by its name", "b3sum a b > B3SUMS; echo more >> b", "B3SUMS", 1, "", "○×"},
        {"SM3 of cksum, not computed here, is refused naming it", "cksum -a sm3 a b > SUMS",
         "SUMS", 2, "SM3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTree();
        MakeList(c.make);
        const RunResult run = Run({"--check=w/" + c.list, "--verbose"});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        std::string marks;
        for (const std::string& line : Lines(run.out)) {
            const std::string mark = line.substr(0, line.find(' '));
            if (line.ends_with(" a") || line.find(" a\t") != std::string::npos) marks = mark + marks;
            if (line.ends_with(" b") || line.find(" b\t") != std::string::npos) marks += mark;
        }
        EXPECT_EQ(marks, c.marks) << run.out;
    }
}

// The lists we write of each newer algorithm pass the strict check of the tool that makes its
// lists, and come back through our own check of our own layout; a changed file fails in both.
TEST_F(ToolListsTest, OurListsOfTheNewerAlgorithmsPassTheirToolsChecks) {
    struct Case {
        const char* option;
        const char* extension;  // of our own single-algorithm list; the GNU one adds "sums"
        const char* check;
    };
    const Case cases[] = {
        {"--sha224", "sha224", "sha224sum -c --strict"},
        {"--sha3-224", "sha3-224", "sha3sum -c --strict"},
        {"--sha3-256", "sha3-256", "sha3sum -c --strict"},
        {"--sha3-384", "sha3-384", "sha3sum -c --strict"},
        {"--sha3-512", "sha3-512", "sha3sum -c --strict"},
        {"--blake2b", "b2", "b2sum -c --strict"},
        {"--blake3", "b3", "b3sum -c"},
        {"--xxh32", "xxh32", "xxhsum -c --strict"},
        {"--xxh64", "xxh64", "xxhsum -c --strict"},
        {"--xxh3", "xxh3", "xxhsum -c --strict"},
        {"--xxh128", "xxh128", "xxhsum -c --strict"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        MakeTree();
        std::filesystem::remove_all(scratch / "out");
        const std::string out = scratch / "out";
        const RunResult made = Run({"--bgrun", c.option, "--gnu", "--tcrc", "--subfolder",
                                    "--out=" + out + "/l", folder});
        ASSERT_EQ(made.status, 0) << made.out << made.err;
        const std::string gnu = out + "/l." + c.extension + "sums";
        const std::string own = out + "/l." + c.extension;
        for (const bool changed : {false, true}) {
            if (changed) scratch.Write("w/c d", "changed\n");
            const Verdicts tool = ToolVerdicts(folder, std::string(c.check) + " " + ShellWord(gnu));
            EXPECT_EQ(tool.status, changed ? 1 : 0) << tool;
            EXPECT_EQ(OurVerdicts(Run({"--check=" + gnu, "--verbose", folder})), tool);
            const RunResult ours = Run({"--check=" + own, folder});
            EXPECT_EQ(ours.status, changed ? 1 : 0) << ours.out << ours.err;
        }
    }
}

TEST_F(ToolListsTest, AListOnStandardInputNamesFilesFromTheCurrentFolder) {
    MakeList("sha256sum a sub/x > ../from-input");
    // The fixture's program reads /dev/null; this run gives it the list instead.
    const auto [out, status] =
        Shell("cd " + ShellWord(folder) + " && " + ShellWord(exe) + " --check=- --verbose < ../from-input");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("○ sub/x"), std::string::npos) << out;
}

TEST_F(ToolListsTest, NamesAreBytesAndALatin1NameLeavesTheOthersAlone) {
    scratch.Write("w/caf\xe9s", "latin-1 name\n");
    scratch.Write("w/\xc3\xbc" "ber.txt", "utf-8 name\n");
    MakeList("md5sum a caf*s *ber.txt > ../names.md5");
    std::filesystem::rename(scratch / "names.md5", scratch / "w/names.md5");
    const Verdicts tool = ToolVerdicts(folder, "md5sum -c names.md5");
    const Verdicts ours = OurVerdicts(Run({"--check=w/names.md5", "--verbose"}));
    EXPECT_EQ(ours, tool);
    EXPECT_EQ(ours.files.at("caf\xe9s"), "ok");
}

// Every package's list of this machine, checked from the root as dpkg --verify does.
TEST_F(ToolListsTest, ThePackageListsOfThisMachineCheckAsMd5sumChecksThem) {
    std::vector<std::string> lists;
    for (const auto& item : std::filesystem::directory_iterator("/var/lib/dpkg/info")) {
        if (item.path().extension() == ".md5sums") lists.push_back(item.path());
    }
    std::sort(lists.begin(), lists.end());
    ASSERT_FALSE(lists.empty());
    // A sample across the alphabet keeps the test short (a package of large files would read
    // gigabytes); the base packages, whose names cross linked folders (/bin), are always in it.
    std::vector<std::string> sample;
    for (size_t i = 0; i < lists.size() && sample.size() < 16; i += lists.size() / 16 + 1) {
        if (std::filesystem::file_size(lists[i]) < 20000) sample.push_back(lists[i]);
    }
    for (const char* base : {"coreutils", "systemd", "bash", "dpkg", "libc-bin", "util-linux"}) {
        const std::string list = std::string("/var/lib/dpkg/info/") + base + ".md5sums";
        if (std::filesystem::exists(list)) sample.push_back(list);
    }
    for (const std::string& list : sample) {
        SCOPED_TRACE(list);
        const Verdicts tool = ToolVerdicts("/", "md5sum -c --quiet " + ShellWord(list));
        const RunResult run = Run({"--check=" + list, "--quiet", "/"});
        const Verdicts ours = OurVerdicts(run);
        EXPECT_EQ(ours, tool) << run.err;
    }
}

}  // namespace
}  // namespace velquist::testing
