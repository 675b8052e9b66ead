#pragma once
// Acting on modal windows from a test: the action runs from the event loop
// once a modal widget is up (the test's own call then returns when the action
// closes it).
#include <QWidget>
#include <functional>
#include <string>

namespace pwmt::test {

// Waits (processing events) until a modal widget is active, then calls fn
// with it. Fails the test when none comes within timeoutMs.
void onNextModal(std::function<void(QWidget*)> fn, int timeoutMs = 5000);

// Answers the next output-options dialog of a print: to the PDF file `file`.
void onNextPrintToFile(const std::string& file);

// The file name the output-options dialog proposes when print() opens it;
// the dialog is cancelled.
std::string ProposedPrintFile(const std::function<void()>& print);

// Processes events until cond() holds; false on time-out.
bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 5000);

}  // namespace pwmt::test
