#pragma once
// What the desktop's MIME database says about a file name (its type, and the
// application the desktop opens that type with), and starting that
// application. Asked of GIO, which reads the same shared MIME database and
// mimeapps.list files as the desktop and starts applications as its file
// manager does, without xdg-open.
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

// The document type of a local file judged from its first bytes, never its
// name: "application/pdf" for "%PDF-", the spreadsheet types for the .xls and
// .xlsx signatures, the help file type for a compiled help file; "" for
// anything else (a desktop entry, a script, a program, a page), which the
// program never opens.
std::string DocumentTypeOfFile(const std::string& path);

// Starts the desktop's default application for the document type the local
// file's bytes give (DocumentTypeOfFile), with the file. False, with the
// reason in `why`, when the file is no document or no application could be
// started.
bool LaunchFileWithDefaultApplication(const std::string& path, std::string& why);
// Starts the application the desktop opens the address's scheme with (the
// browser for http and https). False, with the reason in `why`, when none
// could be started.
bool LaunchAddressWithDefaultApplication(const std::string& address, std::string& why);

}  // namespace pwmt
