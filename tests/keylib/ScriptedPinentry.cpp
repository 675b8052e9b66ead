// A pinentry for tests: answers the Assuan commands the library sends and plays the
// holder from a script.
//   QORN_PINENTRY_SCRIPT  file of answers, one per GETPIN, consumed from the top:
//                         "pin <text>", "empty", "cancel", "fail" (an error reply) or
//                         "die" (exit without a reply)
//   QORN_PINENTRY_LOG     file that gets every command received, escapes decoded
//                         (OPTION lines are left out; they depend on the terminal)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string Escape(const std::string& s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        if (c == '%' || c < 0x20) {
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string PopAnswer() {
    const char* path = std::getenv("QORN_PINENTRY_SCRIPT");
    if (path == nullptr) return "";
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    if (lines.empty()) return "";
    std::ofstream out(path, std::ios::trunc);
    for (std::size_t i = 1; i < lines.size(); ++i) out << lines[i] << '\n';
    return lines.front();
}

void Log(const std::string& line) {
    if (const char* path = std::getenv("QORN_PINENTRY_LOG")) {
        std::ofstream out(path, std::ios::app);
        out << line << '\n';
    }
}

void Reply(const std::string& text) { std::cout << text << '\n' << std::flush; }

}  // namespace

int main() {
    Reply("OK Pleased to meet you");
    for (std::string line; std::getline(std::cin, line);) {
        const std::string command = line.substr(0, line.find(' '));
        if (command == "OPTION") {
            Reply("OK");
            continue;
        }
        Log(Decode(line));
        if (command == "BYE") {
            Reply("OK closing connection");
            return 0;
        }
        if (command != "GETPIN") {
            Reply("OK");
            continue;
        }
        const std::string answer = PopAnswer();
        if (answer.rfind("pin ", 0) == 0) {
            Reply("D " + Escape(answer.substr(4)));
            Reply("OK");
        } else if (answer == "empty") {
            Reply("OK");
        } else if (answer == "fail") {
            Reply("ERR 83886254 Inappropriate ioctl for device <Pinentry>");
        } else if (answer == "die") {
            return 1;
        } else {
            if (answer != "cancel") Log("SCRIPT EXHAUSTED");
            Reply("ERR 83886179 Operation cancelled <Pinentry>");
        }
    }
    return 0;
}
