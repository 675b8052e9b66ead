/*
 * Stands in for the user in tests. It puts itself in place as the process prompter and answers
 * each prompt from a queue that the Expect methods fill in order, recording every prompt it sees.
 * Every Prompter override goes through Take, which pops the front expectation, checks its kind and
 * text, and returns it so the caller can pick Answer or Path. One mutex guards the queue, the
 * record and the busy counters, because prompts may arrive on other threads. A prompt with no
 * expectation, or expectations left over at destruction, fail the running test through gtest
 * instead of throwing.
 */
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace pwmt::test {

ScriptedPrompter::ScriptedPrompter() {
    // The old prompter is saved before this one takes its place, so the destructor can put it
    // back; nested instances restore in reverse order.
    previous_ = &CurrentPrompter();
    SetPrompter(this);
}

ScriptedPrompter::~ScriptedPrompter() {
    // If the saved prompter is this very object, the prompter is cleared instead, since this
    // object is being destroyed.
    SetPrompter(previous_ == this ? nullptr : previous_);
    // Each unused expectation is reported as its own non-fatal failure, so all of them show up.
    for (const auto& e : expected_) {
        ADD_FAILURE() << "expected " << e.Kind << " prompt (" << e.TextContains << ") never came";
    }
}

void ScriptedPrompter::ExpectMessage(std::string textContains) {
    std::lock_guard lock(mutex_);
    // An empty textContains matches any text.
    expected_.push_back({"message", std::move(textContains), false, std::nullopt});
}
void ScriptedPrompter::ExpectQuestion(bool answer, std::string textContains) {
    std::lock_guard lock(mutex_);
    expected_.push_back({"question", std::move(textContains), answer, std::nullopt});
}
void ScriptedPrompter::ExpectSave(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    // The path, or nullopt, is handed back unchanged as SaveFileName's result.
    expected_.push_back({"save", {}, false, std::move(path)});
}
void ScriptedPrompter::ExpectOpen(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    expected_.push_back({"open", {}, false, std::move(path)});
}
void ScriptedPrompter::ExpectFolder(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    expected_.push_back({"folder", {}, false, std::move(path)});
}

std::vector<PromptRecord> ScriptedPrompter::Prompts() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can look at it while other threads keep prompting.
    return prompts_;
}
int ScriptedPrompter::BusyDepth() const {
    std::lock_guard lock(mutex_);
    return busyDepth_;
}
int ScriptedPrompter::BusyChanges() const {
    std::lock_guard lock(mutex_);
    return busyChanges_;
}

void ScriptedPrompter::WhenPrompted(std::function<void(const PromptRecord&)> watcher) {
    std::lock_guard lock(mutex_);
    watcher_ = std::move(watcher);
}

ScriptedPrompter::Expectation ScriptedPrompter::Take(const std::string& kind,
                                                     const std::string& caption,
                                                     const std::string& text, PromptIcon icon) {
    // The watcher is copied under the lock but called outside it, so it can call Prompts or other
    // locking members without deadlocking on the non-recursive mutex.
    std::function<void(const PromptRecord&)> watcher;
    {
        std::lock_guard lock(mutex_);
        watcher = watcher_;
    }
    if (watcher) watcher({kind, icon, caption, text});
    std::lock_guard lock(mutex_);
    prompts_.push_back({kind, icon, caption, text});
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected " << kind << " prompt [" << caption << "] " << text;
        // An unexpected prompt gets a default expectation: Question answers false and the file
        // dialogs return nullopt.
        return {kind, {}, false, std::nullopt};
    }
    Expectation e = expected_.front();
    expected_.pop_front();
    // An expectation of the wrong kind is still consumed and its answer still returned, so later
    // expectations stay in step.
    if (e.Kind != kind) {
        ADD_FAILURE() << "expected a " << e.Kind << " prompt, got " << kind << " [" << caption
                      << "] " << text;
    } else if (!e.TextContains.empty() && text.find(e.TextContains) == std::string::npos) {
        ADD_FAILURE() << "prompt text \"" << text << "\" lacks \"" << e.TextContains << "\"";
    }
    return e;
}

void ScriptedPrompter::Message(PromptIcon icon, const std::string& caption,
                               const std::string& text) {
    Take("message", caption, text, icon);
}
bool ScriptedPrompter::Question(const std::string& caption, const std::string& text) {
    return Take("question", caption, text, PromptIcon::Question).Answer;
}
std::optional<std::string> ScriptedPrompter::SaveFileName(const std::string& caption,
                                                          const std::string&,
                                                          const std::string& fileName,
                                                          const std::string&) {
    // The suggested file name is recorded and checked as the prompt's text; ExpectSave leaves
    // TextContains empty, so that check never fails.
    return Take("save", caption, fileName, PromptIcon::None).Path;
}
std::optional<std::string> ScriptedPrompter::OpenFileName(const std::string& caption,
                                                          const std::string&, const std::string&) {
    return Take("open", caption, "", PromptIcon::None).Path;
}
std::optional<std::string> ScriptedPrompter::FolderName(const std::string& caption,
                                                        const std::string&) {
    return Take("folder", caption, "", PromptIcon::None).Path;
}
void ScriptedPrompter::SetBusyCursor(bool busy) {
    std::lock_guard lock(mutex_);
    // An off without a matching on drives the depth below zero. Changes counts every call, so one
    // on and one off give depth 0 and changes 2.
    busyDepth_ += busy ? 1 : -1;
    ++busyChanges_;
}

}  // namespace pwmt::test
