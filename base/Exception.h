#pragma once

#include <exception>
#include <string>
#include <utility>

// The base error class of the product. Every error the product raises derives
// from it, and every handler that shows an error to the user shows Message().
class Exception : public std::exception {
  public:
    explicit Exception(std::string Message) : FMessage(std::move(Message)) {}

    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

  private:
    std::string FMessage;
};

// An index outside an array, or a value too large for the variable receiving it.
class ERangeError : public Exception {
  public:
    ERangeError() : Exception("Range check error") {}
};

// A signed 32-bit result outside the signed 32-bit range.
class EIntOverflow : public Exception {
  public:
    EIntOverflow() : Exception("Integer overflow") {}
};
