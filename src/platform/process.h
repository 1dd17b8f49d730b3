#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velquist {

// Full path of the running executable. Returns 0 or an errno value; path is empty on failure.
int GetExecutablePath(std::string& path);

// The process priority classes, carrying the values the settings and menus were designed
// around, so that code reading them stays recognisable.
enum PriorityClass : uint32_t {
    IdlePriorityClass = 0x40,
    BelowNormalPriorityClass = 0x4000,
    NormalPriorityClass = 0x20,
    AboveNormalPriorityClass = 0x8000,
    HighPriorityClass = 0x80,
    RealtimePriorityClass = 0x100,
};

// The nice value that stands for a class: idle 19, below normal 10, normal 0, above normal -5,
// high -10, real-time -20. Unknown values map to normal.
int NiceValueOf(PriorityClass priorityClass);

// Whether the two intermediate classes exist; they always do here, but the settings keep the
// question so that both answers stay testable.
bool HasIntermediatePriorityClasses();

// A class is offered only when the process can leave it again. Linux lets an ordinary user raise
// a nice value but not lower it below 20 minus the soft RLIMIT_NICE (usually 0, so not at all)
// without CAP_SYS_NICE. A process that went to "idle" on deactivation could then never return to
// "normal", and would crawl on long after the user came back to it. So the classes on offer are
// those whose nice value the process may lower to again, plus the value it started with, which it
// already holds. Leaving the start value is one-way when that value is below the lowest one
// allowed (with a small RLIMIT_NICE, "idle" could be reached but "normal" not regained), so then
// the start value is the only class on offer. Moving among offered classes is always reversible.

// Lowest nice value this process may set: -20 with CAP_SYS_NICE, else 20 minus the soft
// RLIMIT_NICE, at least -20. Read afresh on each call, since the limit can change while we run.
int LowestPermittedNice();
// The same rule for a given capability and soft limit (RLIM_INFINITY allows -20).
int LowestPermittedNiceFor(bool capSysNice, uint64_t niceLimit);
// Whether the CapEff line of a /proc/<pid>/status text has the capability's bit set; false when
// the line is missing or unreadable, so that doubt offers fewer classes rather than a trap.
bool HasEffectiveCapability(std::string_view statusText, int capability);

// The main thread's nice value when the program started, read once.
int ProcessStartNice();

// The rule above, for a class's nice value, the lowest permitted value and the start value.
bool PriorityReversible(int niceOfClass, int lowestPermitted, int startNice);
// The rule for this process now.
bool PriorityClassAvailable(PriorityClass priorityClass);

// Moves every thread of the process to the nice value of the class, keeping each thread's offset
// from the process's base value (a worker started below normal stays below the others).
// A class that is not available changes nothing and gives EPERM. Otherwise returns 0 when every
// thread took its new value, else the first errno met, which callers are free to ignore.
int SetProcessPriorityClass(PriorityClass priorityClass);

}  // namespace velquist
