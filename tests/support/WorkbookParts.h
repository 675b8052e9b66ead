#pragma once
// The parts of a written .xlsx, for tests that check its layout. Its users
// link libzip.
#include <zip.h>

#include <string>

namespace pwmt::test {

// One part of an .xlsx as text; empty when the file or the part is missing.
inline std::string Part(const std::string& file, const char* name) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!z) return {};
    std::string out;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, name, 0);
        out.resize(st.size);
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    zip_discard(z);
    return out;
}

}  // namespace pwmt::test
