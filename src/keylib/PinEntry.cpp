/*
 * Drives an external pinentry program over the Assuan line protocol, either to ask for a PIN or to
 * show an error message. Start spawns the program with its standard input and output both on one
 * end of a Unix socket pair. Adopt then reads the greeting. After that, every request goes through
 * Transact, which sends one command line with SendLine and reads reply lines with ReadLine until
 * an OK or ERR arrives. ReadLine keeps bytes received past the last newline in pending_. Stop
 * wipes that buffer, closes the socket and reaps the child.
 */
#include "keylib/PinEntry.h"

#include <openssl/crypto.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "keylib/Texts.h"

// The child gets this process's whole environment, which is where a graphical pinentry finds its
// display.
extern char** environ;

namespace qorn {
namespace {

// Upper bound on the PIN in UTF-8 characters, not bytes; AskPin asks again when an answer is
// longer.
constexpr std::size_t kMaxPinCharacters = 6;
// ReadLine gives up once more than this many bytes are buffered without a newline, so a peer that
// never ends a line cannot grow pending_ without limit.
constexpr std::size_t kMaxLine = 4096;

// Assuan escapes "%", CR and LF (and we escape every control byte).
std::string Escape(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '%' || c < 0x20) {
            static const char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Returns 0 to 15 for a hex digit of either case and -1 otherwise; Transact decodes a %XX escape
// only when both digits give a value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsCancel(std::string_view errLine) {
    // "ERR <gpg error code> <text>": the low 16 bits are the error, 99 = cancelled,
    // 198 = fully cancelled.
    errLine.remove_prefix(3);
    while (!errLine.empty() && errLine.front() == ' ') errLine.remove_prefix(1);
    // strtoul reads at most 20 characters and stops at the first non-digit. For example "ERR
    // 83886179 cancelled" gives 0x5000063, whose low 16 bits are 99, so it counts as cancelled; a
    // line with no number gives 0 and counts as an error.
    unsigned long code = std::strtoul(std::string(errLine.substr(0, 20)).c_str(), nullptr, 10);
    code &= 0xFFFF;
    return code == 99 || code == 198;
}

}  // namespace

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): the six bytes of two Chinese
// characters count as 2, and "12ab" counts as 4. Malformed sequences are not rejected, only
// counted this way.
std::size_t CharacterCount(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

Pinentry::Pinentry(std::string program) : program_(std::move(program)) {}

// Ending the object always ends the session, so the child is reaped and buffered reply bytes are
// wiped even when a caller returns early.
Pinentry::~Pinentry() { Stop(); }

// Sends BYE and closes the socket before waiting, because waiting first could block on a child
// that is still reading. waitpid is retried on EINTR so the child is reaped. A second call only
// wipes an empty buffer, since fd_ and pid_ are reset to -1.
void Pinentry::Stop() {
    if (fd_ >= 0) {
        SendLine("BYE");
        ::close(fd_);
        fd_ = -1;
    }
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    OPENSSL_cleanse(pending_.data(), pending_.size());
    pending_.clear();
}

bool Pinentry::Start() {
    int fds[2];
    // SOCK_CLOEXEC keeps both ends out of other programs this process starts; dup2 in the child
    // makes copies on descriptors 0 and 1 without that flag, so the pinentry still sees them.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    char* argv[] = {program_.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    pid_ = pid;
    // Adopt closes the socket and reaps the child itself on failure, so nothing is left to clean
    // up here.
    if (!Adopt(fds[0])) return false;
    // A terminal pinentry needs to know where to draw; without a terminal it finds its
    // display in the environment.
    if (::isatty(STDIN_FILENO)) {
        // Replies to these options are not checked, so a rejected option does not stop Start from
        // succeeding.
        if (const char* tty = ::ttyname(STDIN_FILENO))
            Transact(std::string("OPTION ttyname=") + tty, nullptr);
        if (const char* term = std::getenv("TERM"))
            Transact(std::string("OPTION ttytype=") + term, nullptr);
    }
    return true;
}

// Takes ownership of fd before reading, so Stop closes it on a bad or missing greeting; the
// greeting must begin with "OK", and it is read into a Secret and then discarded.
bool Pinentry::Adopt(int fd) {
    fd_ = fd;
    Secret greeting;
    if (!ReadLine(greeting) || greeting.str().compare(0, 2, "OK") != 0) {
        Stop();
        return false;
    }
    return true;
}

// Appends the newline and loops until every byte is written, since send may write only part.
// MSG_NOSIGNAL turns a closed peer into a false return instead of a SIGPIPE signal.
bool Pinentry::SendLine(std::string_view line) {
    if (fd_ < 0) return false;
    std::string buffer(line);
    buffer += '\n';
    const char* p = buffer.data();
    std::size_t left = buffer.size();
    while (left > 0) {
        const ssize_t n = ::send(fd_, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Returns the next line without its newline, serving it from pending_ first and receiving 512-byte
// chunks only when no newline is buffered. Consumed bytes and each chunk are wiped, because reply
// lines carry the PIN. Returns false on end of file, on a receive error, or once kMaxLine is
// exceeded.
bool Pinentry::ReadLine(Secret& line) {
    line.Clear();
    for (;;) {
        const std::size_t eol = pending_.find('\n');
        if (eol != std::string::npos) {
            line.Assign(pending_.data(), eol);
            OPENSSL_cleanse(pending_.data(), eol + 1);
            pending_.erase(0, eol + 1);
            return true;
        }
        if (pending_.size() > kMaxLine) return false;
        char chunk[512];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending_.append(chunk, static_cast<std::size_t>(n));
        OPENSSL_cleanse(chunk, sizeof chunk);
    }
}

// Sends one command and reads until a final reply: "OK" alone or followed by text, or an "ERR"
// line sorted by IsCancel. "D" lines are percent-decoded into data when data is given. An INQUIRE
// is answered with END, so the peer gets no data and goes on. A lost connection gives Error.
Pinentry::Reply Pinentry::Transact(std::string_view command, Secret* data) {
    if (!SendLine(command)) return Reply::Error;
    Secret line;
    for (;;) {
        if (!ReadLine(line)) return Reply::Error;
        const std::string& l = line.str();
        if (l == "OK" || l.compare(0, 3, "OK ") == 0) return Reply::Ok;
        if (l.compare(0, 3, "ERR") == 0) return IsCancel(l) ? Reply::Cancelled : Reply::Error;
        if (l.compare(0, 2, "D ") == 0 && data != nullptr) {
            for (std::size_t i = 2; i < l.size(); ++i) {
                // A % needs two hex digits after it; otherwise it is kept as a literal byte. For
                // example "D 1%322" yields "122".
                if (l[i] == '%' && i + 2 < l.size() && HexDigit(l[i + 1]) >= 0 &&
                    HexDigit(l[i + 2]) >= 0) {
                    // Secret::Push drops bytes beyond its 1024-byte reserve, so an overlong answer
                    // is cut short rather than reallocated.
                    data->Push(static_cast<char>(HexDigit(l[i + 1]) << 4 | HexDigit(l[i + 2])));
                    i += 2;
                } else {
                    data->Push(l[i]);
                }
            }
        } else if (l.compare(0, 7, "INQUIRE") == 0) {
            if (!SendLine("END")) return Reply::Error;
        }
        // Status ("S ...") and comment ("#") lines are ignored.
    }
}

// Sets the five dialog texts first. Only an Error there aborts, so a SET command answered with a
// cancel code still leads to GETPIN. Each GETPIN starts from a cleared pin, and cancel or error
// clears it again.
Pinentry::Answer Pinentry::AskPin(Secret& pin) {
    pin.Clear();
    const std::string setup[] = {
        std::string("SETTITLE ") + Escape(text::kPinDialogTitle),
        std::string("SETDESC ") + Escape(text::kPinDialogHint),
        std::string("SETPROMPT ") + Escape(text::kPinDialogPrompt),
        std::string("SETOK ") + Escape(text::kPinDialogOk),
        std::string("SETCANCEL ") + Escape(text::kPinDialogCancel),
    };
    for (const auto& command : setup)
        if (Transact(command, nullptr) == Reply::Error) return Answer::Failed;
    for (;;) {
        pin.Clear();
        switch (Transact("GETPIN", &pin)) {
            case Reply::Ok: break;
            case Reply::Cancelled: pin.Clear(); return Answer::Cancelled;
            case Reply::Error: pin.Clear(); return Answer::Failed;
        }
        // Length is counted in characters, so six Chinese characters (18 bytes) pass while seven
        // ASCII digits do not; a decoded %00 also makes it ask again.
        const std::size_t n = CharacterCount(pin.str());
        // An empty PIN, or one longer than the dialog's limit, asks again.
        if (n >= 1 && n <= kMaxPinCharacters && pin.str().find('\0') == std::string::npos)
            return Answer::Pin;
    }
}

// Every step runs even when an earlier one failed, and no result is reported to the caller.
void Pinentry::ShowError(std::string_view message) {
    Transact(std::string("SETTITLE ") + Escape(text::kErrorBoxTitle), nullptr);
    Transact(std::string("SETDESC ") + Escape(message), nullptr);
    Transact("MESSAGE", nullptr);
}

// When Start fails nothing is shown; either way the destructor closes the session and waits for
// the child.
void ShowErrorBox(const std::string& program, std::string_view message) {
    Pinentry pinentry(program);
    if (pinentry.Start()) pinentry.ShowError(message);
}

}  // namespace qorn
