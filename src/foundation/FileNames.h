#pragma once
// Names of files that someone else chose (a server, a web page): what a
// local file may be called, and how a name is quoted in a message box.
#include <cstddef>
#include <string>
#include <string_view>

namespace pwmt {

// The longest name of one file the file systems here take, in bytes.
inline constexpr size_t kMaxFileNameBytes = 255;

// Control and format characters: C0 and C1 controls, DEL, bidi embeddings,
// overrides, isolates and marks, zero-width characters, the line and
// paragraph separators and every other invisible format character. They can
// make a name read as another (U+202E turns "xfdp.sh" into "xhs.pdf").
bool IsControlOrFormatCharacter(char32_t c);

// The text without control and format characters; bytes that are not UTF-8
// are dropped too.
std::string WithoutControlAndFormat(std::string_view text);

// The name cut to at most maxBytes of UTF-8, at a character boundary,
// keeping its extension (from the last "." on, when it is short): a long
// name from a server still fits the file system.
std::string FitFileName(std::string_view name, size_t maxBytes = kMaxFileNameBytes);

// A name or a path as a message box shows it: control and format characters
// written out as "[U+202E]", so the text around it keeps its order and the
// clerk sees what is really there.
std::string ShownFileName(std::string_view name);

}  // namespace pwmt
