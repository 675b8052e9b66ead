#pragma once
// The exception family every failure of the client travels in: a message for
// the user and a four-character code (or none).
#include <stdexcept>
#include <string>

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

// Failures of the machinery below the family (sockets, HTTP) carry a class
// name of their own for the log.
class ENamedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual const char* ClassName() const = 0;
};

// Class name for the log line of any exception.
std::string ExceptionClassName(const std::exception& e);

// Error text of a code, from Sys/ErrorCode.dat in the program folder.
std::string LookupErrorText(const std::string& code);

}  // namespace pwmt
