// The PIN dialog's side of the Assuan talk on any replies: the bytes are what
// the pinentry program sends (greeting, then answers), on a socket pair. The
// answer is checked against a plain model of the exchange (each command reads
// lines up to "OK" or "ERR"; "D " lines carry the escaped PIN; the PIN is
// asked again until it has 1 to 6 characters), and the commands sent are
// single clean lines.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "keylib/PinEntry.h"
#include "keylib/Secret.h"

namespace {

using Answer = qorn::Pinentry::Answer;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct Model {
    std::vector<std::string_view> lines;  // complete lines only
    size_t next = 0;
    int transactions = 0;
    enum Reply { Ok, Cancelled, Error };

    Reply Transact(std::string* data) {
        ++transactions;
        for (;;) {
            if (next >= lines.size()) return Error;
            const std::string_view l = lines[next++];
            if (l.substr(0, 2) == "OK" && (l.size() == 2 || l[2] == ' ')) return Ok;
            if (l.substr(0, 3) == "ERR") {
                // "ERR <code> <text>": the low 16 bits 99 and 198 are cancels.
                std::string rest(l.substr(3));
                rest.erase(0, rest.find_first_not_of(' ') == std::string::npos
                                  ? rest.size()
                                  : rest.find_first_not_of(' '));
                const unsigned long low =
                    std::strtoul(rest.substr(0, 20).c_str(), nullptr, 10) & 0xFFFF;
                return low == 99 || low == 198 ? Cancelled : Error;
            }
            if (l.substr(0, 2) == "D " && data) {
                for (size_t i = 2; i < l.size(); ++i) {
                    char c = l[i];
                    if (c == '%' && i + 2 < l.size() && HexDigit(l[i + 1]) >= 0 &&
                        HexDigit(l[i + 2]) >= 0) {
                        c = static_cast<char>(HexDigit(l[i + 1]) * 16 + HexDigit(l[i + 2]));
                        i += 2;
                    }
                    if (data->size() < 1024) *data += c;
                }
            }
        }
    }

    Answer AskPin(std::string& pin) {
        if (lines.empty() || lines[0].substr(0, 2) != "OK") return Answer::Failed;  // greeting
        next = 1;
        for (int i = 0; i < 5; ++i)
            if (Transact(nullptr) == Error) return Answer::Failed;
        for (;;) {
            pin.clear();
            const Reply r = Transact(&pin);
            if (r == Cancelled) return Answer::Cancelled;
            if (r == Error) return Answer::Failed;
            size_t characters = 0;
            for (unsigned char c : pin)
                if ((c & 0xC0) != 0x80) ++characters;
            if (characters >= 1 && characters <= 6 && pin.find('\0') == std::string::npos)
                return Answer::Pin;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Replies of a few kilobytes: no line reaches the reader's limit, and everything
    // either side sends fits in the socket's buffers without a reader on the other end.
    if (size > 3000) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Model model;
    for (size_t at = 0;;) {
        const size_t eol = input.find('\n', at);
        if (eol == std::string_view::npos) break;
        model.lines.push_back(input.substr(at, eol - at));
        at = eol + 1;
    }
    std::string expectedPin;
    const Answer expected = model.AskPin(expectedPin);
    // Nobody reads the dialog's side here: past some dozens of commands it
    // would fill the socket's buffer (each send costs a buffer of its own, about
    // a kilobyte, whatever its length) and wait for a reader, as it should.
    if (model.transactions > 50) return 0;

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
    if (size > 0 && ::write(fds[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    ::shutdown(fds[1], SHUT_WR);
    {
        qorn::Pinentry pinentry("fuzz");
        Answer answer = Answer::Failed;
        qorn::Secret pin;
        if (pinentry.Adopt(fds[0])) {
            answer = pinentry.AskPin(pin);
            pinentry.ShowError("a\r\n%b");
        }
        if (answer != expected) std::abort();
        if (answer == Answer::Pin && pin.str() != expectedPin) std::abort();
        if (answer != Answer::Pin && !pin.empty()) std::abort();
    }
    // What was sent: single lines of printable text, the PIN dialog's set-up first.
    std::string sent;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fds[1], chunk, sizeof chunk)) > 0;) sent.append(chunk, n);
    ::close(fds[1]);
    if (!sent.empty() && sent.back() != '\n') std::abort();
    for (unsigned char c : sent)
        if (c < 0x20 && c != '\n') std::abort();
    if (expected != Answer::Failed && sent.rfind("SETTITLE ", 0) != 0) std::abort();
    if (sent.find("SETDESC a%0D%0A%25b\n") == std::string::npos &&
        sent.find("MESSAGE\n") != std::string::npos)
        std::abort();
    return 0;
}
