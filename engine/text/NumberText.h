#pragma once
// Numbers written as text the way the game's texts show them.
#include <string>
#include <string_view>

namespace engine {

/// Appends `value` in decimal digits, with a leading "-" when negative.
void AppendInteger(std::string& out, long long value);

/// Appends a 32-bit float in the general format with at most 7 significant digits: rounded half away
/// from zero, trailing zeros dropped, fixed notation unless the decimal exponent is 7 or more or -5 or
/// less, which give scientific notation as "1.234568E+07" and "1E-05" (an exponent of at least two
/// digits). `decimal_separator` stands in for the point. Negative zero gives "0"; the infinities give
/// "Infinity" and "-Infinity" and NaN gives "NaN", in every locale.
void AppendGeneralFloat(std::string& out, float value, std::string_view decimal_separator);

}  // namespace engine
