#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "keylib/Secret.h"

namespace qorn {

// The PIN dialog and the error box, shown by a pinentry program spoken to over Assuan.
class Pinentry {
public:
    explicit Pinentry(std::string program);
    ~Pinentry();
    Pinentry(const Pinentry&) = delete;
    Pinentry& operator=(const Pinentry&) = delete;

    bool Start();
    // Talks to a pinentry already connected on fd (closed by this object) after its
    // greeting: a scripted peer in tests and the fuzzer.
    bool Adopt(int fd);

    enum class Answer { Pin, Cancelled, Failed };
    // Asks until the holder gives 1 to 6 characters or cancels.
    Answer AskPin(Secret& pin);
    // Error box: caption "数字证书" and the text.
    void ShowError(std::string_view text);

    const std::string& Program() const { return program_; }

private:
    enum class Reply { Ok, Cancelled, Error };
    Reply Transact(std::string_view command, Secret* data);
    bool SendLine(std::string_view line);
    bool ReadLine(Secret& line);
    void Stop();

    std::string program_;
    int fd_ = -1;
    pid_t pid_ = -1;
    std::string pending_;  // bytes read past the last line
};

// Shows one error box through a fresh pinentry; failures are ignored.
void ShowErrorBox(const std::string& program, std::string_view text);

// Number of UTF-8 characters.
std::size_t CharacterCount(std::string_view text);

}  // namespace qorn
