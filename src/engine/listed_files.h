#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velquist {

// Decides whether a file the enumeration finds joins the job. Overlapping inputs ("d d/AUTHORS")
// reach one file more than once, and a job run again into its own tree meets the lists it
// wrote last time; a list holding either would never verify. A file is known by its device and
// inode, so every spelling of its path is caught; together with its relative name, so that hard
// links listed under names of their own all stay.
class ListedFiles {
public:
    // Forgets everything. Files at excludedPaths are never admitted (a job's own output files;
    // those that do not exist yet cannot be met). trackRepeats: remember what was admitted, so
    // that a second meeting is refused; only needed when more than one input may overlap.
    void Reset(const std::vector<std::string>& excludedPaths, bool trackRepeats);

    // False when every file would be admitted (nothing excluded exists, repeats not tracked).
    bool Active() const { return trackRepeats || !excluded.empty(); }
    bool TracksRepeats() const { return trackRepeats; }
    // The inode numbers of the excluded files: a file with any other cannot be one of them.
    std::vector<uint64_t> ExcludedInodes() const;

    enum class Admission {
        Listed,    // the file joins the job
        Excluded,  // one of the excluded paths
        Repeat,    // admitted before under the same relative name
    };
    // Whether the file (0 device and inode: unknown, always listed) joins the job under
    // relativeName.
    Admission Admit(uint64_t device, uint64_t inode, std::string_view relativeName);

private:
    struct Identity {
        uint64_t device;
        uint64_t inode;
        bool operator==(const Identity&) const = default;
    };
    struct IdentityHash {
        size_t operator()(const Identity& id) const {
            return std::hash<uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
        }
    };

    std::unordered_set<Identity, IdentityHash> excluded;
    bool trackRepeats = false;
    // Device and inode bytes followed by the relative name.
    std::unordered_set<std::string> admitted;
};

}  // namespace velquist
