#pragma once
// The Prompter of the running program: Qt message boxes and file dialogs on
// the user-interface thread. A call from a worker thread is carried over to
// the user-interface thread and waits there for the answer.
#include <functional>

#include "Prompter.h"

namespace pwmt {

class QtPrompter final : public Prompter {
public:
    void Message(PromptIcon icon, const std::string& caption, const std::string& text) override;
    bool Question(const std::string& caption, const std::string& text) override;
    bool QuestionDefaultNo(const std::string& caption, const std::string& text) override;
    std::optional<std::string> SaveFileName(const std::string& caption, const std::string& folder,
                                            const std::string& fileName, const std::string& filter) override;
    std::optional<std::string> OpenFileName(const std::string& caption, const std::string& folder,
                                            const std::string& filter) override;
    std::optional<std::string> FolderName(const std::string& caption, const std::string& folder) override;
    void SetBusyCursor(bool busy) override;
};

// Runs fn on the user-interface thread and waits for it (directly when
// already there).
void RunOnUiThread(const std::function<void()>& fn);

}  // namespace pwmt
