#pragma once
// Exceptions and the small argument, text and number routines the forms use.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// "'%s' is not a valid integer value"
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// "Resource %s not found"
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// A picture stream that cannot be read ("JPEG error #...", "Bitmap image is not valid").
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// The program's arguments as ParamStr sees them: index 0 the program, 1.. the arguments.
// Set once by main(); the arguments arrive already split by the caller (a shell or daemon).
void SetCommandLine(const std::vector<std::string>& arguments);
std::string ParamStr(int index);
int ParamCount();

// Upper-cases the ASCII letters a to z only.
std::string UpperCase(const std::string& text);

// Decimal with an optional sign, or hex written $1F, 0x1F or x1F (after the sign, if any);
// leading blanks are skipped, anything after the last digit (a trailing blank too) is an
// error, as in the class library. Decimal must fit a signed 32-bit integer; hex may use all
// 32 bits ($FFFFFFFF is -1). Anything else raises EConvertError.
int32_t StrToInt(const std::string& text);
// As StrToInt, but reports failure by the result and leaves value unchanged then.
bool TryStrToInt(const std::string& text, int32_t& value);
