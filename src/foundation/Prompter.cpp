/*
 * Every caller reaches the user through CurrentPrompter, which gives the prompter installed by
 * SetPrompter or, while none is set, a console prompter that prints each message and question to
 * standard error, answers No and returns nothing from every dialog.
 */
#include "foundation/Prompter.h"

#include <atomic>
#include <cstdio>

namespace pwmt {

namespace {
class ConsolePrompter final : public Prompter {
public:
    void Message(PromptIcon, const std::string& caption, const std::string& text) override {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    }
    bool Question(const std::string& caption, const std::string& text) override {
        std::fprintf(stderr, "[%s] %s (No)\n", caption.c_str(), text.c_str());
        return false;
    }
    std::optional<std::string> SaveFileName(const std::string&, const std::string&,
                                            const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> OpenFileName(const std::string&, const std::string&,
                                            const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> FolderName(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void SetBusyCursor(bool) override {}
};

ConsolePrompter g_console;
// Atomic, so a prompter set on one thread is seen by calls on another. Storing null brings back
// the console fallback. The object is not owned, so it has to outlive its use.
std::atomic<Prompter*> g_prompter{nullptr};
}  // namespace

Prompter& CurrentPrompter() {
    Prompter* p = g_prompter.load();
    return p ? *p : g_console;
}

void SetPrompter(Prompter* prompter) { g_prompter.store(prompter); }

}  // namespace pwmt
