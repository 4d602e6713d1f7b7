#pragma once
// Numbers in the ECMAScript text form: the shortest decimal that reads back to
// the same double, exponent form from 1e21 upwards and below 1e-6.
#include <string>

namespace lumaflux {

// Appends the ECMAScript Number-to-String text of a finite value; -0 gives "0".
void appendJsNumber(std::string& out, double value);
std::string jsNumberText(double value);

// The JSON text form of a number: as above, and "null" for NaN and infinities.
void appendJsonNumber(std::string& out, double value);

// Reads a JSON number literal (already checked against the JSON grammar).
// Values too large for a double give an infinity, too small ones a zero.
double parseJsonNumberLiteral(const char* begin, const char* end);

} // namespace lumaflux
