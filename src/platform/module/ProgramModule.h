#pragma once
// A module of the program (a shared object holding a heavy library), opened
// on its first use so that the program starts without it: beside the
// program, else where the build put it. Kept loaded for the rest of the run.
#include <string>

namespace pwmt {

// The address of `entry` in the module named `fileName` (searched beside the
// program, then at `builtPath`); nullptr, with the loader's reasons in
// `errors`, when no candidate loads or none has the entry.
void* ProgramModuleEntry(const char* fileName, const char* builtPath, const char* entry,
                         std::string& errors);

}  // namespace pwmt
