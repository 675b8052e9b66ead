#pragma once
// The user, scripted: every prompt must have been expected; each expectation
// gives the answer. Every prompt is recorded with its caption and text.
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Prompter.h"

namespace pwmt::test {

struct PromptRecord {
    std::string Kind;  // "message", "question", "save", "open", "folder"
    PromptIcon Icon = PromptIcon::None;
    std::string Caption;
    std::string Text;
};

class ScriptedPrompter : public Prompter {
public:
    ScriptedPrompter();            // installs itself
    ~ScriptedPrompter() override;  // restores the previous prompter; fails on unused expectations

    void ExpectMessage(std::string textContains = {});
    void ExpectQuestion(bool answer, std::string textContains = {});
    void ExpectSave(std::optional<std::string> path);
    void ExpectOpen(std::optional<std::string> path);
    void ExpectFolder(std::optional<std::string> path);

    // Called with each prompt as it comes, on the thread that prompts, before
    // it is answered (e.g. to see what else is on screen at that moment).
    void WhenPrompted(std::function<void(const PromptRecord&)> watcher);

    std::vector<PromptRecord> Prompts() const;
    int BusyDepth() const;  // hourglass: on minus off
    int BusyChanges() const;

    void Message(PromptIcon icon, const std::string& caption, const std::string& text) override;
    bool Question(const std::string& caption, const std::string& text) override;
    std::optional<std::string> SaveFileName(const std::string& caption, const std::string& folder,
                                            const std::string& fileName,
                                            const std::string& filter) override;
    std::optional<std::string> OpenFileName(const std::string& caption, const std::string& folder,
                                            const std::string& filter) override;
    std::optional<std::string> FolderName(const std::string& caption,
                                          const std::string& folder) override;
    void SetBusyCursor(bool busy) override;

private:
    struct Expectation {
        std::string Kind;
        std::string TextContains;
        bool Answer = false;
        std::optional<std::string> Path;
    };
    Expectation Take(const std::string& kind, const std::string& caption, const std::string& text,
                     PromptIcon icon);

    mutable std::mutex mutex_;
    std::deque<Expectation> expected_;
    std::vector<PromptRecord> prompts_;
    int busyDepth_ = 0;
    int busyChanges_ = 0;
    Prompter* previous_ = nullptr;
    std::function<void(const PromptRecord&)> watcher_;
};

}  // namespace pwmt::test
