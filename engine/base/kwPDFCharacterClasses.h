#pragma once
// The character classes of the PDF syntax: white space, delimiters, regular
// characters, decimal and hexadecimal digits.

namespace kw {

class TkwPDFCharacterClasses {
public:
  static bool IsWhiteSpace(int AByte) {
    return AByte == 0 || AByte == 9 || AByte == 10 || AByte == 12 || AByte == 13 || AByte == 32;
  }
  static bool IsDelimiter(int AByte) {
    return AByte == '%' || AByte == '(' || AByte == ')' || AByte == '/' || AByte == '[' || AByte == ']';
  }
  static bool IsRegular(int AByte) { return AByte >= 0 && !IsWhiteSpace(AByte) && !IsDelimiter(AByte); }
  static bool IsDigit(int AByte) { return AByte >= '0' && AByte <= '9'; }
  static bool IsHexDigit(int AByte) {
    return IsDigit(AByte) || (AByte >= 'a' && AByte <= 'f') || (AByte >= 'A' && AByte <= 'F');
  }
  static bool IsPeriod(int AByte) { return AByte == '.' || AByte == ','; }
  static int ConvertToDigit(int AByte) { return IsDigit(AByte) ? AByte - '0' : 0; }
  // Value of a hexadecimal digit; anything else aborts.
  static int ByteToHexDigit(int AByte);
};

}  // namespace kw
