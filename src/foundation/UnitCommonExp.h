#pragma once
// The exception family every failure of the client travels in: a message for
// the user and a four-character code (or none).
#include <stdexcept>
#include <string>
#include <string_view>

namespace pwmt {

class EASCException : public std::exception {
public:
    explicit EASCException(std::string message) : message_(std::move(message)) {}
    EASCException(std::string message, std::string code)
        : message_(std::move(message)), code_(std::move(code)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    const std::string& Code() const { return code_; }
    virtual const char* ClassName() const { return "EASCException"; }

private:
    std::string message_;
    std::string code_;
};

#define PWMT_DECLARE_EXCEPTION(Name, Base)                       \
    class Name : public Base {                                   \
    public:                                                      \
        using Base::Base;                                        \
        const char* ClassName() const override { return #Name; } \
    }

PWMT_DECLARE_EXCEPTION(EParseXMLException, EASCException);
PWMT_DECLARE_EXCEPTION(ESendAndParseXMLException, EASCException);
PWMT_DECLARE_EXCEPTION(EResultXMLException, ESendAndParseXMLException);
PWMT_DECLARE_EXCEPTION(ETitleToFieldNameException, EASCException);
// The request went out, but no readable reply came back (the connection
// broke or timed out while waiting, or the reply was garbled): whether the
// server carried it out is unknown. Message and code as for any failure.
PWMT_DECLARE_EXCEPTION(EReplyLostException, ESendAndParseXMLException);

// Failures of the machinery below the family (sockets, HTTP, files) carry a
// class name of their own for the log. what() is the technical detail, for
// the log; ClerkText() the Chinese sentence a clerk is shown (empty: the
// detail itself was written for the clerk).
class ENamedError : public std::runtime_error {
public:
    explicit ENamedError(const std::string& detail, std::string clerkText = {})
        : std::runtime_error(detail), clerkText_(std::move(clerkText)) {}
    virtual const char* ClassName() const = 0;
    const std::string& ClerkText() const { return clerkText_; }

private:
    std::string clerkText_;
};

// Class name for the log line of any exception.
std::string ExceptionClassName(const std::exception& e);

// What a clerk is shown for a failure: the family's message (written for the
// clerk), a named error's Chinese sentence, another error's text when it is
// Chinese, else a general sentence. Whether the technical detail must go to
// the log besides: TechnicalDetailHidden.
std::string ClerkMessage(const std::exception& e);
// The reason of a failed file or system call (an errno value), in Chinese.
std::string SystemErrorText(int errnum);

// Whether a text holds Chinese, and so was written for the clerk.
bool HoldsChinese(std::string_view text);
bool TechnicalDetailHidden(const std::exception& e);

// Error text of a code, from Sys/ErrorCode.dat in the program folder.
std::string LookupErrorText(const std::string& code);

}  // namespace pwmt
