/*
 * Defines a family of exceptions rooted in std::runtime_error, so a handler for std::exception
 * also receives them. A macro stamps out each kind with its base class, default message and name.
 * The bases form groups: a handler for ArgumentException or IOException takes the kinds derived
 * from it too, so a handler for a narrower kind must stand before the one for its base.
 */
#pragma once
// The error kinds that game code raises inside a call and catches (and logs) at the boundary the
// calling subsystem names. Each carries a readable message; TypeName() names the kind in logs.

#include <stdexcept>
#include <string>

namespace engine {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    // Virtual, so a handler that holds a base reference still gets the name of the kind thrown.
    // The text is a literal and outlives the exception.
    virtual const char* TypeName() const noexcept { return "Exception"; }
};

// #Name turns the class name into the text TypeName() returns, so renaming a kind also changes
// what the logs show. The closing semicolon is part of the macro, which is why the uses below
// carry none.
#define YARV_DECLARE_EXCEPTION(Name, Base, DefaultMessage)               \
    class Name : public Base {                                           \
    public:                                                              \
        Name() : Base(DefaultMessage) {}                                 \
        explicit Name(const std::string& message) : Base(message) {}     \
        const char* TypeName() const noexcept override { return #Name; } \
    };

// Order matters here: a kind must be declared before another names it as its base.
YARV_DECLARE_EXCEPTION(ArgumentException, Exception, "Value does not fall within the expected range.")
YARV_DECLARE_EXCEPTION(ArgumentNullException, ArgumentException, "Value cannot be null.")
YARV_DECLARE_EXCEPTION(ArgumentOutOfRangeException, ArgumentException,
                       "Index was out of range. Must be non-negative and less than the size of the collection.")
YARV_DECLARE_EXCEPTION(DuplicateKeyException, ArgumentException, "An item with the same key has already been added.")
YARV_DECLARE_EXCEPTION(FormatException, Exception, "Input string was not in a correct format.")
YARV_DECLARE_EXCEPTION(OverflowException, Exception, "Value was either too large or too small for the target type.")
YARV_DECLARE_EXCEPTION(InvalidCastException, Exception, "Specified cast is not valid.")
YARV_DECLARE_EXCEPTION(InvalidOperationException, Exception,
                       "Operation is not valid due to the current state of the object.")
YARV_DECLARE_EXCEPTION(NotSupportedException, Exception, "Specified method is not supported.")
YARV_DECLARE_EXCEPTION(NotImplementedException, Exception, "The method or operation is not implemented.")
YARV_DECLARE_EXCEPTION(IOException, Exception, "I/O error occurred.")
YARV_DECLARE_EXCEPTION(FileNotFoundException, IOException, "Unable to find the specified file.")
YARV_DECLARE_EXCEPTION(DirectoryNotFoundException, IOException, "Could not find a part of the path.")

#undef YARV_DECLARE_EXCEPTION

// "<TypeName>: <message>" for any exception; plain what() for foreign ones.
std::string DescribeException(const std::exception& e);

}  // namespace engine
