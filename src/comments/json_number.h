#pragma once
// Numbers in the ECMAScript text form: the shortest decimal that reads back to
// the same double, exponent form from 1e21 upwards and below 1e-6.
#include <QByteArray>

#include <string>

namespace lumaflux {

// Writes the ECMAScript Number-to-String text of value into buffer (at least
// 32 bytes) and returns its length; -0 gives "0".
int formatJsNumber(char* buffer, double value);

void appendJsNumber(QByteArray& out, double value);
std::string jsNumberText(double value);

// The JSON text form of a number: as above, and "null" for NaN and infinities.
void appendJsonNumber(QByteArray& out, double value);

// Reads a JSON number literal (already checked against the JSON grammar).
// Values too large for a double give an infinity, too small ones a zero.
double parseJsonNumberLiteral(const char* begin, const char* end);

} // namespace lumaflux
