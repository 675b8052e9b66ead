#pragma once
// What the desktop's MIME database says about a file name: its type, and the
// application the desktop opens that type with. Asked of GIO, which reads
// the same shared MIME database and mimeapps.list files as the desktop.
#include <string>

namespace pwmt {

// The MIME type a file's name gives (its content is not looked at);
// "application/octet-stream" when the name says nothing.
std::string MimeTypeOfName(const std::string& fileName);
// Whether the type is one any viewer of bytes would open (no real reader).
bool IsGenericMimeType(const std::string& mimeType);
// The desktop's default application for a MIME type (its desktop file id,
// e.g. "org.gnome.Evince.desktop"), "" when none.
std::string DesktopDefaultApplication(const std::string& mimeType);

}  // namespace pwmt
