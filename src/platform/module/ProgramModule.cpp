#include "platform/module/ProgramModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace pwmt {

void* ProgramModuleEntry(const char* fileName, const char* builtPath, const char* entry,
                         std::string& errors) {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) candidates.push_back(self.parent_path() / fileName);
    candidates.emplace_back(builtPath);
    for (const fs::path& file : candidates) {
        if (!fs::exists(file, ec)) continue;
        // Local: what the module links stays its own; never closed, as what it
        // made may live until the program ends.
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            if (const char* why = ::dlerror()) errors += std::string(why) + '\n';
            continue;
        }
        if (void* address = ::dlsym(handle, entry)) return address;
        errors += file.string() + ": no " + entry + '\n';
    }
    if (errors.empty()) errors = std::string(fileName) + " is not beside the program\n";
    return nullptr;
}

}  // namespace pwmt
