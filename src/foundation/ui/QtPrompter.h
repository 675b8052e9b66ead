#pragma once
// The Prompter of the running program: Qt message boxes and file dialogs on
// the user-interface thread. A call from a worker thread is carried over to
// the user-interface thread and waits there for the answer.
#include <QString>

class QMessageBox;
#include <functional>
#include <string>

#include "foundation/Prompter.h"

namespace pwmt {

class QtPrompter final : public Prompter {
public:
    void Message(PromptIcon icon, const std::string& caption, const std::string& text) override;
    bool Question(const std::string& caption, const std::string& text) override;
    bool QuestionDefaultNo(const std::string& caption, const std::string& text) override;
    std::optional<std::string> SaveFileName(const std::string& caption, const std::string& folder,
                                            const std::string& fileName,
                                            const std::string& filter) override;
    std::optional<std::string> OpenFileName(const std::string& caption, const std::string& folder,
                                            const std::string& filter) override;
    std::optional<std::string> FolderName(const std::string& caption,
                                          const std::string& folder) override;
    void SetBusyCursor(bool busy) override;
};

// A text as a box shows it: each CR LF or LF CR pair, and a lone CR or LF,
// is one line break (server texts and old messages end lines with "\n\r" or
// "\r\n"; shown as they are they leave a blank line after every line). The
// text itself, as stored or signed, is never changed.
QString DisplayLineBreaks(const std::string& text);

// A box whose text would not fit on its screen shows the text scrolling in a
// field of fixed size instead, so the box and its buttons stay on screen. The
// box's text() is unchanged.
void KeepWithinScreen(QMessageBox& box);

// Runs fn on the user-interface thread and waits for it (directly when
// already there).
void RunOnUiThread(const std::function<void()>& fn);

}  // namespace pwmt
