#pragma once
// Every answer the user gives (message boxes, questions, file dialogs) and the
// hourglass cursor go through one Prompter, so tests can script the user.
#include <memory>
#include <optional>
#include <string>

namespace pwmt {

enum class PromptIcon { None, Information, Question, Warning, Error };

class Prompter {
public:
    virtual ~Prompter() = default;
    // A box with one OK button.
    virtual void Message(PromptIcon icon, const std::string& caption, const std::string& text) = 0;
    // A box with Yes and No; true only for Yes (closing the box counts as No).
    virtual bool Question(const std::string& caption, const std::string& text) = 0;
    // The same with No as the default button (Enter answers No).
    virtual bool QuestionDefaultNo(const std::string& caption, const std::string& text) {
        return Question(caption, text);
    }
    // Save dialog: the chosen full path, or nothing when cancelled. Without a
    // folder it starts in the download folder the user set.
    virtual std::optional<std::string> SaveFileName(const std::string& caption,
                                                    const std::string& folder,
                                                    const std::string& fileName,
                                                    const std::string& filter) = 0;
    virtual std::optional<std::string> OpenFileName(const std::string& caption,
                                                    const std::string& folder,
                                                    const std::string& filter) = 0;
    virtual std::optional<std::string> FolderName(const std::string& caption,
                                                  const std::string& folder) = 0;
    // Hourglass for the whole screen on (true) or back to the default cursor.
    virtual void SetBusyCursor(bool busy) = 0;
};

// The prompter in use. Without one set, a console prompter answers No and
// cancels every dialog.
Prompter& CurrentPrompter();
void SetPrompter(Prompter* prompter);

// Holds the hourglass for a scope, restoring the default cursor on every path.
class BusyCursor {
public:
    BusyCursor() { CurrentPrompter().SetBusyCursor(true); }
    ~BusyCursor() { CurrentPrompter().SetBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace pwmt
