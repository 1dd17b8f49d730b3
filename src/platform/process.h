#pragma once

#include <cstdint>
#include <string>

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

// Moves every thread of the process to the nice value of the class, keeping each thread's offset
// from the process's base value (a worker started below normal stays below the others).
// Lowering a nice value needs privileges an ordinary user usually lacks; such refusals leave the
// thread where it was and are otherwise ignored. Returns 0 when every thread took its new value,
// else the first errno met, which callers are free to ignore.
int SetProcessPriorityClass(PriorityClass priorityClass);

}  // namespace velquist
