/*
 * Turns PDF object syntax into object trees. The base parser walks a borrowed byte buffer with a
 * cursor and dispatches on the first byte to the string, name, array, dictionary and number
 * readers. Its virtual hooks let the structure parser add "n g R" references, streams,
 * repository-made dictionaries and tolerant repair of damaged tokens. The encrypted variant
 * decrypts strings as they are read. The file-level reader finds an object's header at a file
 * offset, cuts its body out up to "endobj", and hands it to a structure parser. Any fault is
 * reported at its offset in the file.
 */
#include "engine/base/kwPDFObjectParser.h"

#include <algorithm>

#include <cmath>
#include <cstring>

#include "engine/base/kwPDFUtils.h"

namespace kw {
namespace {

using U = TkwPDFUtils;

// A name stops at the end of data, at any non-regular byte, or at an angle bracket.
bool IsNameEnd(int c) { return c < 0 || !U::IsRegular(c) || c == '<' || c == '>'; }

// Guards the nesting depth of one parser.
struct TDepthGuard {
  // The guard raises the depth on entry and lowers it when the scope ends, including when an
  // exception leaves the scope.
  int& Depth;
  explicit TDepthGuard(int& ADepth) : Depth(ADepth) { ++Depth; }
  ~TDepthGuard() { --Depth; }
};

}  // namespace

// ---- keyword matcher -------------------------------------------------------

bool TkwPDFTokenDescription::Compare(int ASymbol) {
  if (FSequence.empty()) return false;
  // Feeding "endobj" one byte at a time returns true on the final 'j' and resets the match for the
  // next occurrence.
  if (ASymbol == static_cast<uint8_t>(FSequence[FIndexToCompare])) {
    if (++FIndexToCompare == FSequence.size()) {
      FIndexToCompare = 0;
      return true;
    }
    return false;
  }
  // The mismatching byte may itself start a new match: in "eendobj" the second 'e' counts as index
  // 0.
  FIndexToCompare = ASymbol == static_cast<uint8_t>(FSequence[0]) ? 1 : 0;
  return false;
}

// ---- in-memory parser ------------------------------------------------------

TkwPDFBaseParser::TkwPDFBaseParser(const uint8_t* AData, size_t ALength, int64_t APosition)
    : FData(AData), FDataLength(static_cast<int64_t>(ALength)), FCurrentPosition(APosition) {}

bool TkwPDFBaseParser::SkipSpaces(bool AIgnoreComment) {
  while (FCurrentPosition < FDataLength) {
    // A comment runs to the line end, and the CR or LF byte is then consumed as whitespace on the
    // next pass.
    int c = FData[FCurrentPosition];
    if (U::IsWhiteSpace(c)) {
      ++FCurrentPosition;
    } else if (c == '%' && AIgnoreComment) {
      while (FCurrentPosition < FDataLength && FData[FCurrentPosition] != '\r' && FData[FCurrentPosition] != '\n')
        ++FCurrentPosition;
    } else {
      return true;
    }
  }
  return false;
}

bool TkwPDFBaseParser::MatchKeyword(std::string_view AKeyword) {
  // The whole keyword must fit before the end; on a mismatch the cursor does not move.
  if (FCurrentPosition < 0 || FDataLength - FCurrentPosition < static_cast<int64_t>(AKeyword.size())) return false;
  if (std::memcmp(FData + FCurrentPosition, AKeyword.data(), AKeyword.size()) != 0) return false;
  FCurrentPosition += static_cast<int64_t>(AKeyword.size());
  return true;
}

TkwPDFBaseRef TkwPDFBaseParser::ReadObject() {
  if (FCurrentPosition < 0) FCurrentPosition = 0;
  // A leading comment is returned as a comment object only when nothing follows it. Otherwise the
  // object after it is read.
  if (Current() == '%') {
    int64_t start = ++FCurrentPosition;
    while (!IsEOF() && Current() != '\r' && Current() != '\n') ++FCurrentPosition;
    TkwPDFBaseRef comment(new TkwPDFComment(std::string(FData + start, FData + FCurrentPosition)));
    if (!IsEOF()) ++FCurrentPosition;
    if (!SkipSpacesAndComments()) return comment;
  } else if (!SkipSpacesAndComments()) {
    return nullptr;
  }
  int c = Current();
  switch (c) {
    case '(':
      ++FCurrentPosition;
      return ReadLiteralString();
    case '/':
      ++FCurrentPosition;
      return ReadName();
    case '[':
      ++FCurrentPosition;
      return ReadArray();
    // Stray closers are stepped over and yield nullptr. ReadArray counts a stray ')' as a repair
    // because the cursor moved.
    case ')':
    case ']':
      ++FCurrentPosition;
      return nullptr;
    case 't':
      if (MatchKeyword("true")) return TkwPDFBaseRef(new TkwPDFBoolean(true));
      return ReadUnknown();
    case 'f':
      if (MatchKeyword("false")) return TkwPDFBaseRef(new TkwPDFBoolean(false));
      return ReadUnknown();
    case 'n':
      if (MatchKeyword("null")) return TkwPDFBaseRef(new TkwPDFNull());
      return ReadUnknown();
    default:
      if (U::IsDigit(c) || c == '+' || c == '-' || c == '.') {
        int64_t start = FCurrentPosition;
        TkwPDFBaseRef n = ReadNumberObject();
        if (n) return n;
        // When no number reads, the cursor goes back so ReadUnknown sees the same bytes.
        FCurrentPosition = start;
      }
      return ReadUnknown();
  }
}

TkwPDFBaseRef TkwPDFBaseParser::ReadUnknown() {
  if (Current() == '<') {
    // "<<" starts a dictionary or stream, while a single '<' starts a hex string.
    if (Peek(1) == '<') return ReadDictionaryOrStream();
    ++FCurrentPosition;
    return ReadHexString();
  }
  // The base parser keeps any other run of regular bytes as a string token. The structure parser's
  // override returns nullptr instead.
  return ReadRawToken();
}

TkwPDFBaseRef TkwPDFBaseParser::ReadRawToken() {
  int64_t start = FCurrentPosition;
  while (!IsEOF() && U::IsRegular(Current())) {
    int c = FData[FCurrentPosition++];
    // A '>' is included in the token and ends it.
    if (c == '>') break;
  }
  if (FCurrentPosition == start) return nullptr;
  return TkwPDFBaseRef(new TkwPDFString(std::string(FData + start, FData + FCurrentPosition)));
}

TkwPDFDictionary* TkwPDFBaseParser::CreateDictionary() { return new TkwPDFDictionary(); }

TkwPDFBaseRef TkwPDFBaseParser::ReadNumberObject() { return ReadNumber(); }

TkwPDFBaseRef TkwPDFBaseParser::ReadDictionaryOrStream() { return ReadDictionaryBody(); }

TkwPDFBaseRef TkwPDFBaseParser::ReadNumber() {
  int sign = 1;
  if (Current() == '+') {
    ++FCurrentPosition;
    if (IsEOF()) throw EkwPDFAbortException();
  }
  if (Current() == '-') {
    sign = -1;
    ++FCurrentPosition;
    int c = Current();
    if (!U::IsDigit(c) && !U::IsPeriod(c)) {
      // A doubled minus ("--5") is taken as a single sign. A minus followed by any other byte
      // reads no number.
      if (c != '-') return nullptr;
      ++FCurrentPosition;
    }
  }
  uint32_t acc = 0;
  bool digits = false;
  while (U::IsDigit(Current())) {
    // The integer part accumulates in 32 unsigned bits and wraps on overflow.
    acc = acc * 10u + static_cast<uint32_t>(Current() - '0');
    digits = true;
    ++FCurrentPosition;
  }
  if (!U::IsPeriod(Current())) {
    if (!digits) return nullptr;
    // Wraps to 32 bits (in unsigned arithmetic, so -2147483648 is no overflow).
    return TkwPDFBaseRef(new TkwPDFInteger(static_cast<int32_t>(sign < 0 ? 0u - acc : acc)));
  }
  ++FCurrentPosition;
  // The fraction's digits are gathered as one integer and divided once, so
  // that 470.88 becomes the single nearest to 470.88 (adding each digit's
  // share in single precision drifts to 470.87997).
  uint64_t fraction = 0;
  double scale = 1;
  for (int kept = 0; U::IsDigit(Current()); ++FCurrentPosition)
    if (kept < 18) {
      fraction = fraction * 10u + static_cast<uint64_t>(Current() - '0');
      scale *= 10;
      ++kept;
    }
  // For "-12.5", acc is 12, fraction 5 and scale 10. The value is 12.5, and the sign is applied
  // below.
  const double value = static_cast<double>(static_cast<int32_t>(acc)) + static_cast<double>(fraction) / scale;
  double result;
  if (Current() == '-') {
    // A minus right after the fraction ("1.5-3") ends the number. The trailing run is skipped, and
    // the value is kept in single precision without rounding.
    while (U::IsDigit(Current()) || U::IsPeriod(Current()) || Current() == '-' || Current() == '+')
      ++FCurrentPosition;
    return TkwPDFBaseRef(new TkwPDFDouble(static_cast<float>(sign * value)));
  }
  // Only an upper-case 'E' starts an exponent. The exponent must itself read as an integer, or the
  // read aborts.
  if (Current() == 'E') {
    ++FCurrentPosition;
    if (IsEOF()) throw EkwPDFAbortException();
    TkwPDFBaseRef e = ReadNumber();
    auto* ei = kwAsInteger(e.get());
    if (!ei) throw EkwPDFAbortException();
    int exponent = ei->Value();
    // For "1.5E3" the exponent is 3, giving 1500. Any exponent of 39 or more gives 0.
    result = exponent >= 39 ? 0.0 : std::pow(10.0, exponent) * sign * value;
  } else {
    result = sign * static_cast<double>(value);
  }
  // Values beyond the single-precision range become 0. Others are rounded to six decimals and then
  // to float, so 0.1234567 gives 0.123457.
  if (!std::isfinite(result) || std::fabs(result) > 3.4028235e38)
    result = 0;
  else
    result = static_cast<float>(std::round(result * 1e6) / 1e6);
  return TkwPDFBaseRef(new TkwPDFDouble(result));
}

TkwPDFBaseRef TkwPDFBaseParser::ReadLiteralString() {
  std::string out;
  // Balanced parentheses inside the string are kept as text. Only the ')' that brings the depth to
  // zero ends the string.
  int depth = 1;
  while (!IsEOF()) {
    int c = FData[FCurrentPosition++];
    switch (c) {
      case '(':
        out += '(';
        ++depth;
        break;
      case ')':
        if (--depth == 0) return TkwPDFBaseRef(new TkwPDFString(BytesToString(std::move(out))));
        out += ')';
        break;
      case '\r':
        // A bare CR or a CR LF pair becomes a single LF.
        out += '\n';
        if (Current() == '\n') ++FCurrentPosition;
        break;
      case '\\': {
        if (IsEOF()) throw EkwPDFAbortException();
        int e = FData[FCurrentPosition++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          // A backslash before a line end joins the lines and adds nothing.
          case '\n': break;
          case '\r':
            if (Current() == '\n') ++FCurrentPosition;
            break;
          default: {
            // Up to three octal digits; a backslash before any other
            // character (8 and 9 included) is dropped and the character kept.
            auto isOctal = [](int ch) { return ch >= '0' && ch <= '7'; };
            if (isOctal(e)) {
              unsigned code = static_cast<unsigned>(e - '0');
              // At most three octal digits are taken, so "\0123" gives the byte 012 followed by
              // the character '3'.
              for (int k = 1; k < 3 && isOctal(Current()); ++k)
                code = code * 8 + static_cast<unsigned>(FData[FCurrentPosition++] - '0');
              out += static_cast<char>(code & 0xFF);
            } else {
              out += static_cast<char>(e);
            }
          }
        }
        break;
      }
      default:
        out += static_cast<char>(c);
    }
  }
  // A string that the end of data cuts off yields an empty string.
  return TkwPDFBaseRef(new TkwPDFString());
}

TkwPDFBaseRef TkwPDFBaseParser::ReadHexString(bool APanose) {
  std::string out;
  int high = -1;
  for (;;) {
    if (!SkipSpacesAndComments()) {
      // Running out of data halfway through a byte aborts the read, while running out between
      // bytes just yields nullptr.
      if (high >= 0) throw EkwPDFAbortException();
      return nullptr;
    }
    int c = FData[FCurrentPosition];
    if (c == '>') {
      ++FCurrentPosition;
      // An odd digit count pads the last nibble with zero: "<414>" gives 0x41 0x40.
      if (high >= 0) out += static_cast<char>(high << 4);
      return TkwPDFBaseRef(new TkwPDFString(BytesToString(std::move(out))));
    }
    if (FRepairSyntax && !U::IsHexDigit(c)) {
      // Not a hex string after all: it ends here, and what follows is read on its own.
      NoteRepair();
      if (high >= 0) out += static_cast<char>(high << 4);
      return TkwPDFBaseRef(new TkwPDFString(BytesToString(std::move(out))));
    }
    int v = U::ByteToHexDigit(c);
    ++FCurrentPosition;
    if (high < 0) {
      // A lone Panose digit followed by whitespace is taken as the whole byte value, not as a high
      // nibble.
      if (APanose && U::IsWhiteSpace(Current())) {
        out += static_cast<char>(v);
        continue;
      }
      high = v;
      if (IsEOF()) throw EkwPDFAbortException();
    } else {
      out += static_cast<char>((high << 4) | v);
      high = -1;
    }
  }
}

TkwPDFBaseRef TkwPDFBaseParser::ReadName() {
  if (IsEOF()) throw EkwPDFAbortException();
  std::string out;
  while (!IsEOF() && !IsNameEnd(Current())) {
    int c = FData[FCurrentPosition++];
    if (c != '#' || IsEOF()) {
      out += static_cast<char>(c);
      continue;
    }
    int h1 = Current();
    if (!U::IsHexDigit(h1)) {
      out += '#';
      ++FCurrentPosition;  // the byte after a lone '#' is dropped
      continue;
    }
    int h2 = Peek(1);
    if (U::IsHexDigit(h2)) {
      // "#41" becomes the byte 0x41.
      out += static_cast<char>((U::ByteToHexDigit(h1) << 4) | U::ByteToHexDigit(h2));
      FCurrentPosition += 2;
    } else {
      out += '#';
      out += static_cast<char>(h1);
      // One hex digit followed by a non-hex byte keeps '#' and the digit. The cursor also steps
      // over the following byte unless the data has ended.
      FCurrentPosition += h2 < 0 ? 1 : 2;
    }
  }
  return TkwPDFBaseRef(new TkwPDFName(std::move(out)));
}

TkwPDFBaseRef TkwPDFBaseParser::ReadArray() {
  // Without repair, a failed array puts the cursor back at the byte after '['.
  int64_t resume = FCurrentPosition;
  // Nesting deeper than kMaxDepth yields nullptr, which keeps recursion bounded on hostile input.
  if (FDepth >= kMaxDepth) return nullptr;
  TDepthGuard guard(FDepth);
  TkwPDFRef<TkwPDFArray> array(new TkwPDFArray());
  for (;;) {
    if (!SkipSpacesAndComments()) break;
    if (Current() == ']') {
      ++FCurrentPosition;
      return array;
    }
    // An object keyword ends the array, so a missing ']' does not consume the rest of the object.
    if (FRepairSyntax && AtObjectKeyword()) break;
    int64_t before = FCurrentPosition;
    TkwPDFBaseRef element = ReadObject();
    // Comments are not elements. In repair mode a comment that moved the cursor is counted as a
    // repair.
    if (element && element->ObjectType() != TkwPDFBaseType::otComment) {
      array->Add(element.get());
      continue;
    }
    if (!FRepairSyntax) break;
    // An unreadable token (or a stray ')' already stepped over) is left out.
    if (FCurrentPosition == before) SkipDamagedToken();
    else NoteRepair();
  }
  if (FRepairSyntax) {
    // Cut off by the end of the data or the object: the elements read stand.
    NoteRepair();
    return array;
  }
  FCurrentPosition = resume;
  return nullptr;
}

TkwPDFDictionaryRef TkwPDFBaseParser::ReadDictionary() {
  if (!SkipSpacesAndComments() || Current() != '<' || Peek(1) != '<') return nullptr;
  return ReadDictionaryBody();
}

TkwPDFDictionaryRef TkwPDFBaseParser::ReadDictionaryBody() {
  // The check is repeated here because ReadDictionaryOrStream calls this body directly.
  if (!SkipSpacesAndComments() || Current() != '<' || Peek(1) != '<') return nullptr;
  if (FDepth >= kMaxDepth) return nullptr;
  TDepthGuard guard(FDepth);
  FCurrentPosition += 2;
  TkwPDFDictionaryRef dict(CreateDictionary());
  for (;;) {
    if (!SkipSpacesAndComments()) return dict;
    if (Current() != '/') {
      // Without repair, any non-name key ends the dictionary and it is returned as it stands.
      if (!FRepairSyntax || (Current() == '>' && Peek(1) == '>') || AtObjectKeyword()) break;
      // A key that is not a name: the token (an object when one reads
      // there) is skipped, and the keys after it still count.
      int64_t before = FCurrentPosition;
      // A '>' alone is not read as an object, so SkipDamagedToken steps over it by a single byte.
      if (Current() != '>') ReadObject();
      if (FCurrentPosition == before) SkipDamagedToken();
      else NoteRepair();
      continue;
    }
    ++FCurrentPosition;
    TkwPDFBaseRef key = ReadName();
    if (!SkipSpacesAndComments()) {
      if (!FRepairSyntax) throw EkwPDFAbortException();
      // Cut off after a key: the keys before it stand.
      NoteRepair();
      return dict;
    }
    // ReadName always returns a name object, so this cast holds.
    const std::string& name = static_cast<TkwPDFName*>(key.get())->Value();
    TkwPDFBaseRef value;
    int64_t before = FCurrentPosition;
    // Panose hex values go through the lenient single-digit reading.
    if (name == "Panose" && Current() == '<' && Peek(1) != '<') {
      ++FCurrentPosition;
      value = ReadHexString(true);
    } else {
      value = ReadObject();
    }
    if (value && value->ObjectType() != TkwPDFBaseType::otComment) {
      dict->Add(name, value.get());
    } else if (FRepairSyntax && FCurrentPosition == before && !(Current() == '>' && Peek(1) == '>') &&
               !AtObjectKeyword()) {
      // An unreadable value: the key is left out.
      SkipDamagedToken();
    }
  }
  // The closing ">>" is stepped over, but never beyond the end of data.
  if (Current() == '>') FCurrentPosition = std::min(FCurrentPosition + 2, FDataLength);
  return dict;
}

bool TkwPDFBaseParser::AtObjectKeyword() const {
  for (std::string_view keyword : {"endstream", "stream", "endobj", "obj"}) {
    int64_t end = FCurrentPosition + static_cast<int64_t>(keyword.size());
    if (end > FDataLength || std::memcmp(FData + FCurrentPosition, keyword.data(), keyword.size()) != 0) continue;
    // The keyword must be followed by a non-regular byte or the end, so "objects" does not match
    // "obj".
    if (end == FDataLength || !U::IsRegular(FData[end])) return true;
  }
  return false;
}

void TkwPDFBaseParser::NoteRepair() {
  // Only the first repair records its position. Later repairs only add to the count.
  if (FSyntaxRepairs++ == 0) FFirstRepairPosition = FCurrentPosition;
}

void TkwPDFBaseParser::SkipDamagedToken() {
  NoteRepair();
  if (IsEOF()) return;
  // A delimiter or bracket counts as one damaged byte. Otherwise the whole run of regular bytes is
  // skipped, stopping at an angle bracket.
  if (!U::IsRegular(Current()) || Current() == '>' || Current() == '<' || Current() == '{' || Current() == '}') {
    ++FCurrentPosition;
    return;
  }
  while (!IsEOF() && U::IsRegular(Current()) && Current() != '<' && Current() != '>') ++FCurrentPosition;
}

// ---- structure parser ------------------------------------------------------

TkwPDFDictionary* TkwPDFStructureParser::CreateDictionary() {
  // With a repository, dictionaries come from it. Without one, a plain dictionary is made.
  return FRepository ? FRepository->CreateDictionary() : new TkwPDFDictionary();
}

IkwPDFEncryptionInfo* TkwPDFStructureParser::GetEncryptionInfo() {
  return FRepository ? FRepository->EncryptionInfo() : nullptr;
}

TkwPDFBaseRef TkwPDFStructureParser::ReadUnknown() {
  // The structure parser has no bare tokens: anything that is not a known object or a hex string
  // or dictionary reads as nullptr.
  if (Current() != '<') return nullptr;
  if (Peek(1) == '<') return ReadDictionaryOrStream();
  ++FCurrentPosition;
  return ReadHexString();
}

TkwPDFBaseRef TkwPDFStructureParser::ReadNumberObject() {
  TkwPDFBaseRef n = ReadNumber();
  auto* number = kwAsInteger(n.get());
  if (!number) return n;
  int64_t afterNumber = FCurrentPosition;
  SkipSpacesAndComments();
  // "12 0 R" becomes a reference to object 12, generation 0.
  if (!U::IsDigit(Current())) {
    // For "12 0" not followed by R, or for "12 x", the cursor returns to just after 12, so the
    // second number is read as its own object later.
    FCurrentPosition = afterNumber;
    return n;
  }
  TkwPDFBaseRef g = ReadNumber();
  auto* generation = kwAsInteger(g.get());
  if (generation) {
    SkipSpacesAndComments();
    if (Current() == 'R') {
      int next = Peek(1);
      // 'R' must stand alone: "12 0 Rx" is not a reference.
      if (next < 0 || U::IsWhiteSpace(next) || U::IsDelimiter(next) || next == '<' || next == '>') {
        ++FCurrentPosition;
        return TkwPDFBaseRef(new TkwPDFReference(number->Value(), generation->Value()));
      }
    }
  }
  FCurrentPosition = afterNumber;
  return n;
}

int64_t TkwPDFStructureParser::StreamLength(TkwPDFDictionary* ADictionary) {
  TkwPDFBase* length = nullptr;
  ADictionary->TryGetObject("Length", length);
  // An indirect Length is resolved through the repository. Without a repository the length counts
  // as unknown.
  if (auto* ref = kwAsReference(length)) length = FRepository ? FRepository->GetObject(ref->Number()) : nullptr;
  auto* n = kwAsInteger(length);
  // A non-positive or invalid Length returns -1, which makes the caller scan for the keyword
  // instead.
  if (!n || n->Value() <= 0 || !U::IsIntegerValid(n->Value())) return -1;
  return n->Value();
}

TkwBytes TkwPDFStructureParser::ReadDataUntil(std::string_view AKeyword, int64_t AExpectedLength) {
  int64_t start = FCurrentPosition;
  if (AExpectedLength >= 0 && AExpectedLength <= FDataLength - start) {
    // When the declared length is trusted, e.g. 10, the keyword must follow bytes start..start+9
    // after optional whitespace. Otherwise the scan below decides.
    FCurrentPosition = start + AExpectedLength;
    SkipSpacesAndComments();
    if (MatchKeyword(AKeyword)) return TkwBytes(FData + start, FData + start + AExpectedLength);
    FCurrentPosition = start;
  }
  // Scan for the keyword followed by whitespace or the end of the buffer.
  const uint8_t* end = FData + FDataLength;
  const uint8_t* from = FData + start;
  while (from < end) {
    auto* hit = static_cast<const uint8_t*>(memmem(from, static_cast<size_t>(end - from), AKeyword.data(), AKeyword.size()));
    if (!hit) break;
    const uint8_t* after = hit + AKeyword.size();
    if (after == end || U::IsWhiteSpace(*after)) {
      const uint8_t* dataEnd = hit;
      // One CR or LF in front of the keyword is end-of-line, not data, so it is dropped.
      if (dataEnd > FData + start && (dataEnd[-1] == '\n' || dataEnd[-1] == '\r')) --dataEnd;
      // The cursor moves past the keyword and the one whitespace byte after it.
      FCurrentPosition = std::min<int64_t>(after - FData + 1, FDataLength);
      return TkwBytes(FData + start, dataEnd);
    }
    from = hit + 1;
  }
  // With no keyword, the rest of the buffer is the data.
  FCurrentPosition = FDataLength;
  return TkwBytes(FData + start, end);
}

TkwPDFBaseRef TkwPDFStructureParser::ReadDictionaryOrStream() {
  TkwPDFDictionaryRef dict = ReadDictionaryBody();
  if (!dict) return nullptr;
  int64_t afterDict = FCurrentPosition;
  SkipSpacesAndComments();
  if (!MatchKeyword("stream")) {
    FCurrentPosition = afterDict;
    return dict;
  }
  while (Current() == ' ') ++FCurrentPosition;
  if (Current() == '\r') {
    ++FCurrentPosition;
    if (Current() == '\n') ++FCurrentPosition;
  } else if (Current() == '\n') {
    ++FCurrentPosition;
  } else {
    throw EkwPDFAbortException();
  }
  int64_t length = StreamLength(dict.get());
  // With no usable Length, leading whitespace is not treated as data.
  if (length < 0) SkipSpacesAndComments();
  TkwBytes data = ReadDataUntil("endstream", length);
  // The data is flagged when its size differs from the declared Length, or when data was found
  // despite no usable Length.
  if (length >= 0 ? static_cast<int64_t>(data.size()) != length : !data.empty()) FStreamLengthRecovered = true;
  return TkwPDFBaseRef(new TkwPDFStream(std::move(data), dict.get(), GetEncryptionInfo()));
}

std::string TkwPDFEncryptedStructureParser::BytesToString(std::string AData) {
  IkwPDFEncryptionInfo* info = GetEncryptionInfo();
  // Without encryption info the string is returned as read, and empty strings are not passed to
  // decryption.
  if (!info || AData.empty()) return AData;
  TkwBytes plain = info->Decrypt(TkwBytes(AData.begin(), AData.end()), FNumber, FGeneration);
  return std::string(plain.begin(), plain.end());
}

// ---- file-level reader -----------------------------------------------------

int64_t TkwPDFObjectParser::Find(std::string_view ANeedle, int64_t AFrom, int64_t ATo) const {
  // A negative or too-large upper bound means the end of the file. The result is an absolute file
  // offset.
  int64_t to = ATo < 0 || ATo > Size() ? Size() : ATo;
  if (AFrom < 0) AFrom = 0;
  if (AFrom >= to || ANeedle.empty()) return -1;
  const uint8_t* base = FFile->data();
  auto* hit = static_cast<const uint8_t*>(
      memmem(base + AFrom, static_cast<size_t>(to - AFrom), ANeedle.data(), ANeedle.size()));
  return hit ? hit - base : -1;
}

int TkwPDFObjectParser::SkipSpaces() {
  for (;;) {
    int c = ReadByte();
    // Returns the first byte that is not space or comment, already consumed, or -1 at the end of
    // the file.
    if (c < 0) return -1;
    if (U::IsWhiteSpace(c)) continue;
    if (c == '%') {
      while (c >= 0 && c != '\r' && c != '\n') c = ReadByte();
      continue;
    }
    return c;
  }
}

int64_t TkwPDFObjectParser::ReadNumber() {
  int c = SkipSpaces();
  if (!U::IsHexDigit(c)) throw EkwPDFAbortException();
  int64_t value = U::ByteToHexDigit(c);
  for (;;) {
    c = ReadByte();
    if (c < 0 || U::IsWhiteSpace(c)) break;
    // A decimal point is accepted only when followed by zeros up to whitespace or the end, so
    // "5.00" reads as 5 and "5.1" aborts.
    if (c == '.') {
      for (c = ReadByte(); c == '0'; c = ReadByte()) {
      }
      if (c >= 0 && !U::IsWhiteSpace(c)) throw EkwPDFAbortException();
      break;
    }
    if (!U::IsHexDigit(c)) throw EkwPDFAbortException();
    value = value * 10 + U::ByteToHexDigit(c);
    // Values above 2^40 abort, which keeps the later int32 checks away from int64 overflow.
    if (value > (int64_t(1) << 40)) throw EkwPDFAbortException();
  }
  return value;
}

bool TkwPDFObjectParser::ReadToken(std::string_view AToken) {
  // A token starting with '%' skips only whitespace, because SkipSpaces would treat the '%' as the
  // start of a comment.
  int c = AToken.starts_with('%') ? ReadByte() : SkipSpaces();
  if (AToken.starts_with('%'))
    while (c >= 0 && U::IsWhiteSpace(c)) c = ReadByte();
  if (c != static_cast<uint8_t>(AToken[0])) return false;
  for (size_t i = 1; i < AToken.size(); ++i)
    if (ReadByte() != static_cast<uint8_t>(AToken[i])) return false;
  return true;
}

std::string TkwPDFObjectParser::ReadString() {
  std::string out;
  // Reads one line and consumes its CR or LF. After a CR LF pair, the LF is left for the next
  // read.
  for (int c = ReadByte(); c >= 0 && c != '\r' && c != '\n'; c = ReadByte()) out += static_cast<char>(c);
  return out;
}

bool TkwPDFObjectParser::TryReadObjectHeader(int64_t AOffset, int32_t& ANumber, int32_t& AGeneration) {
  int64_t saved = FPosition;
  bool ok = false;
  try {
    SetPosition(AOffset);
    int64_t n = ReadNumber();
    int64_t g = ReadNumber();
    if (n <= INT32_MAX && g <= INT32_MAX && ReadToken("obj")) {
      ANumber = static_cast<int32_t>(n);
      AGeneration = static_cast<int32_t>(g);
      ok = true;
    }
  } catch (const EkwPDFAbortException&) {
  }
  // Every outcome, including an aborted read, leaves the reader's position where it was.
  FPosition = saved;
  return ok;
}

bool TkwPDFObjectParser::CanReadNumber(int64_t AOffset) {
  int64_t saved = FPosition;
  SetPosition(AOffset);
  int c = SkipSpaces();
  FPosition = saved;
  // Only peeks: true when a digit-like byte is the first non-space byte at the offset.
  return U::IsHexDigit(c);
}

bool TkwPDFObjectParser::IsValidReference(const TkwPDFReference& R) {
  if (R.Offset() < 0 || R.Offset() >= Size() || !CanReadNumber(R.Offset())) return false;
  int32_t n, g;
  // The header at the offset must name the same number and generation as the reference.
  return TryReadObjectHeader(R.Offset(), n, g) && n == R.Number() && g == R.Generation();
}

TkwBytes TkwPDFObjectParser::ReadObjectData(int64_t AOffset, int32_t& ANumber, int32_t& AGeneration) {
  SetPosition(AOffset);
  int64_t n = ReadNumber();
  int64_t g = ReadNumber();
  // An unreadable header aborts with the offset where the object was expected.
  if (n > INT32_MAX || g > INT32_MAX || !ReadToken("obj")) throw EkwPDFAbortException(kwNoObjectNumber, AOffset);
  ANumber = static_cast<int32_t>(n);
  AGeneration = static_cast<int32_t>(g);
  int64_t start = FPosition;
  // The body ends at "endobj"; when another object's header shows up first
  // (a missing endobj), the endobj after that one's is taken instead.
  int64_t from = start;
  bool innerHeader = false;
  for (;;) {
    int64_t end = Find("endobj", from);
    if (end < 0) {
      FPosition = Size();
      // With no "endobj" left, the body runs to the end of the file.
      return TkwBytes(FFile->begin() + start, FFile->end());
    }
    for (int64_t h = Find(" obj", from, end); h >= 0; h = Find(" obj", h + 1, end))
      if (h > 0 && U::IsDigit((*FFile)[static_cast<size_t>(h - 1)])) innerHeader = true;
    if (!innerHeader) {
      // Skips the 6 bytes of "endobj".
      FPosition = end + 6;
      return TkwBytes(FFile->begin() + start, FFile->begin() + end);
    }
    innerHeader = false;
    // For "5 0 obj ... 6 0 obj ... endobj ... endobj", the first endobj belongs to object 6, so
    // the second one ends the body.
    from = end + 6;
  }
}

TkwPDFRef<TkwPDFIndirectObject> TkwPDFObjectParser::ReadIndirectObject(int64_t AOffset) {
  int32_t n, g;
  TkwBytes body = ReadObjectData(AOffset, n, g);
  return TkwPDFRef<TkwPDFIndirectObject>(new TkwPDFIndirectObject(n, g, std::move(body)));
}

TkwPDFBaseRef TkwPDFObjectParser::ReadObject(int64_t AOffset) {
  int32_t n, g;
  TkwBytes body = ReadObjectData(AOffset, n, g);
  TkwPDFStructureParser parser(FRepository, body);
  TkwPDFBaseRef object;
  try {
    object = parser.ReadObject();
  } catch (EkwPDFError& e) {
    // The body began right after the header's "obj": the fault's file offset.
    int64_t header = Find("obj", AOffset, std::min(Size(), AOffset + 64));
    e.AtPlace(n, header >= 0 ? header + 3 + parser.Position() : AOffset);
    throw;
  }
  if (object) {
    // Only a parsed object is stamped. An empty body returns nullptr unchanged.
    object->SetNumber(n);
    object->SetGeneration(g);
  }
  return object;
}

}  // namespace kw
