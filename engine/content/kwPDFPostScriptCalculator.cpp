#include "engine/content/kwPDFPostScriptCalculator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "engine/base/kwPDFUtils.h"
#include "engine/base/kwScopeGuard.h"

namespace kw {
namespace {

using U = TkwPDFUtils;

int DigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// A token as a PostScript number: integers (a real when they overflow 32
// bits), reals with an optional exponent, and radix numbers base#digits.
TkwPDFBaseRef ParseNumber(std::string_view T) {
  if (T.empty()) return nullptr;
  if (size_t hash = T.find('#'); hash != std::string_view::npos) {
    int radix = 0;
    for (size_t i = 0; i < hash; ++i) {
      if (!U::IsDigit(T[i]) || radix > 36) return nullptr;
      radix = radix * 10 + (T[i] - '0');
    }
    if (hash == 0 || radix < 2 || radix > 36 || hash + 1 == T.size()) return nullptr;
    uint32_t value = 0;
    for (size_t i = hash + 1; i < T.size(); ++i) {
      int d = DigitValue(static_cast<uint8_t>(T[i]));
      if (d >= radix) return nullptr;
      value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
    }
    return TkwPDFBaseRef(new TkwPDFInteger(static_cast<int32_t>(value)));
  }
  size_t i = 0;
  if (T[i] == '+' || T[i] == '-') ++i;
  size_t intDigits = 0, fracDigits = 0;
  while (i < T.size() && U::IsDigit(T[i])) ++i, ++intDigits;
  bool real = false;
  if (i < T.size() && T[i] == '.') {
    real = true;
    ++i;
    while (i < T.size() && U::IsDigit(T[i])) ++i, ++fracDigits;
  }
  if (intDigits + fracDigits == 0) return nullptr;
  if (i < T.size() && (T[i] == 'e' || T[i] == 'E')) {
    real = true;
    ++i;
    if (i < T.size() && (T[i] == '+' || T[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < T.size() && U::IsDigit(T[i])) ++i, ++expDigits;
    if (expDigits == 0) return nullptr;
  }
  if (i != T.size()) return nullptr;
  std::string text(T);
  if (!real) {
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
      return TkwPDFBaseRef(new TkwPDFInteger(static_cast<int32_t>(v)));
  }
  double d = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(d)) d = 0;
  return TkwPDFBaseRef(new TkwPDFDouble(d));
}

using TOp = TkwPDFPostScriptCalculator::TOp;

const std::unordered_map<std::string_view, TOp>& Operators() {
  static const std::unordered_map<std::string_view, TOp> table = {
      {"abs", TOp::Abs},       {"add", TOp::Add},         {"atan", TOp::Atan},   {"ceiling", TOp::Ceiling},
      {"cos", TOp::Cos},       {"cvi", TOp::Cvi},         {"cvr", TOp::Cvr},     {"div", TOp::Div},
      {"exp", TOp::Exp},       {"floor", TOp::Floor},     {"idiv", TOp::Idiv},   {"ln", TOp::Ln},
      {"log", TOp::Log},       {"mod", TOp::Mod},         {"mul", TOp::Mul},     {"neg", TOp::Neg},
      {"round", TOp::Round},   {"sin", TOp::Sin},         {"sqrt", TOp::Sqrt},   {"sub", TOp::Sub},
      {"truncate", TOp::Truncate}, {"and", TOp::And},     {"bitshift", TOp::Bitshift}, {"eq", TOp::Eq},
      {"ge", TOp::Ge},         {"gt", TOp::Gt},           {"le", TOp::Le},       {"lt", TOp::Lt},
      {"ne", TOp::Ne},         {"not", TOp::Not},         {"or", TOp::Or},       {"xor", TOp::Xor},
      {"copy", TOp::Copy},     {"dup", TOp::Dup},         {"exch", TOp::Exch},   {"index", TOp::Index},
      {"pop", TOp::Pop},       {"roll", TOp::Roll}};
  return table;
}

bool IsOperatorName(TkwPDFBase* AObject, std::string_view AName) {
  auto* n = dynamic_cast<TkwPDFPostScriptOperatorName*>(AObject);
  return n && n->Value() == AName;
}

}  // namespace

// ---- reader ----------------------------------------------------------------

bool TkwPDFPostScriptFileParser::IsPostScriptRegular(int c) {
  if (c < 0 || U::IsWhiteSpace(c)) return false;
  switch (c) {
    case '%': case '/': case '(': case ')': case '[': case ']': case '{': case '}':
      return false;
    default:
      return true;
  }
}

std::vector<TkwPDFBaseRef> TkwPDFPostScriptFileParser::Read(int64_t APosition) {
  SetPosition(APosition);
  std::vector<TkwPDFBaseRef> out;
  for (;;) {
    bool closed = false;
    TkwPDFBaseRef object = ReadNextObject(closed);
    if (closed || !object) break;
    out.push_back(std::move(object));
  }
  return out;
}

TkwPDFBaseRef TkwPDFPostScriptFileParser::ReadNextObject(bool& AClosed) {
  AClosed = false;
  for (;;) {
    if (!SkipSpaces(false)) return nullptr;
    int c = Current();
    switch (c) {
      case '%':
        while (!IsEOF() && Current() != '\r' && Current() != '\n') ++FCurrentPosition;
        continue;
      case '}':
        ++FCurrentPosition;
        AClosed = true;
        return nullptr;
      case '{': {
        ++FCurrentPosition;
        if (FProcedureDepth >= kMaxProcedureDepth) throw EkwPDFAbortException();
        ++FProcedureDepth;
        TkwPDFRef<TkwPDFPostScriptProcedure> procedure(new TkwPDFPostScriptProcedure());
        TkwScopeGuard depth([&] { --FProcedureDepth; });
        for (;;) {
          bool closed = false;
          TkwPDFBaseRef element = ReadNextObject(closed);
          if (closed || !element) break;  // an unclosed procedure ends with the text
          procedure->Add(element.get());
        }
        return procedure;
      }
      case '(': {
        ++FCurrentPosition;
        TkwPDFBaseRef s = ReadLiteralString();
        return TkwPDFBaseRef(new TkwPDFPostScriptString(static_cast<TkwPDFString*>(s.get())->Value()));
      }
      case ')':
        ++FCurrentPosition;
        continue;
      case '[':
      case ']':
        ++FCurrentPosition;
        return TkwPDFBaseRef(new TkwPDFPostScriptOperatorName(std::string(1, static_cast<char>(c))));
      case '<':
        if (Peek(1) == '<') {
          FCurrentPosition += 2;
          return TkwPDFBaseRef(new TkwPDFPostScriptOperatorName("<<"));
        } else {
          ++FCurrentPosition;
          TkwPDFBaseRef s = ReadHexString();
          if (!s) return nullptr;
          return TkwPDFBaseRef(new TkwPDFPostScriptString(static_cast<TkwPDFString*>(s.get())->Value()));
        }
      case '/': {
        ++FCurrentPosition;
        int64_t start = FCurrentPosition;
        while (IsPostScriptRegular(Current())) ++FCurrentPosition;
        return TkwPDFBaseRef(new TkwPDFName(std::string(FData + start, FData + FCurrentPosition)));
      }
      default:
        return ReadToken();
    }
  }
}

TkwPDFBaseRef TkwPDFPostScriptFileParser::ReadToken() {
  int64_t start = FCurrentPosition;
  if (Current() == '>' && Peek(1) == '>') {
    FCurrentPosition += 2;
    return TkwPDFBaseRef(new TkwPDFPostScriptOperatorName(">>"));
  }
  while (IsPostScriptRegular(Current())) ++FCurrentPosition;
  std::string_view token(reinterpret_cast<const char*>(FData + start), static_cast<size_t>(FCurrentPosition - start));
  if (TkwPDFBaseRef number = ParseNumber(token)) return number;
  return TkwPDFBaseRef(new TkwPDFPostScriptOperatorName(std::string(token)));
}

// ---- compiler --------------------------------------------------------------

bool TkwPDFPostScriptCalculator::Compile(const TkwBytes& ACode) {
  FCode.clear();
  FValid = false;
  try {
    TkwPDFPostScriptFileParser parser(ACode);
    std::vector<TkwPDFBaseRef> objects = parser.Read(0);
    if (objects.size() != 1) return false;
    auto* procedure = dynamic_cast<TkwPDFPostScriptProcedure*>(objects[0].get());
    if (!procedure || !CompileProcedure(*procedure, 0)) {
      FCode.clear();
      return false;
    }
  } catch (const EkwPDFAbortException&) {
    FCode.clear();
    return false;
  } catch (const EkwPDFException&) {
    FCode.clear();
    return false;
  }
  FValid = true;
  return true;
}

bool TkwPDFPostScriptCalculator::CompileProcedure(const TkwPDFArray& AProcedure, int ADepth) {
  if (ADepth > TkwPDFPostScriptFileParser::kMaxProcedureDepth) return false;
  const auto& items = AProcedure.Elements();
  for (size_t i = 0; i < items.size(); ++i) {
    TkwPDFBase* item = items[i].get();
    if (auto* integer = kwAsInteger(item)) {
      FCode.push_back({TOp::PushInt, 0, static_cast<double>(integer->Value())});
    } else if (auto* number = kwAsNumber(item)) {
      FCode.push_back({TOp::PushReal, 0, number->AsDouble()});
    } else if (auto* name = dynamic_cast<TkwPDFPostScriptOperatorName*>(item)) {
      const std::string& op = name->Value();
      if (op == "true" || op == "false") {
        FCode.push_back({TOp::PushBool, 0, op == "true" ? 1.0 : 0.0});
      } else if (auto it = Operators().find(op); it != Operators().end()) {
        FCode.push_back({it->second, 0, 0});
      } else if (op == "if" || op == "ifelse") {
        return false;  // without its procedures
      } else {
        // Names the calculator does not know do nothing.
        FCode.push_back({TOp::Nop, 0, 0});
      }
    } else if (auto* proc = dynamic_cast<TkwPDFPostScriptProcedure*>(item)) {
      TkwPDFBase* next = i + 1 < items.size() ? items[i + 1].get() : nullptr;
      TkwPDFBase* after = i + 2 < items.size() ? items[i + 2].get() : nullptr;
      if (IsOperatorName(next, "if")) {
        size_t jump = FCode.size();
        FCode.push_back({TOp::JumpIfFalse, 0, 0});
        if (!CompileProcedure(*proc, ADepth + 1)) return false;
        FCode[jump].Jump = static_cast<int32_t>(FCode.size());
        i += 1;
      } else if (dynamic_cast<TkwPDFPostScriptProcedure*>(next) && IsOperatorName(after, "ifelse")) {
        size_t jumpElse = FCode.size();
        FCode.push_back({TOp::JumpIfFalse, 0, 0});
        if (!CompileProcedure(*proc, ADepth + 1)) return false;
        size_t jumpEnd = FCode.size();
        FCode.push_back({TOp::Jump, 0, 0});
        FCode[jumpElse].Jump = static_cast<int32_t>(FCode.size());
        if (!CompileProcedure(*static_cast<TkwPDFPostScriptProcedure*>(next), ADepth + 1)) return false;
        FCode[jumpEnd].Jump = static_cast<int32_t>(FCode.size());
        i += 2;
      } else {
        return false;
      }
    } else {
      return false;  // strings, literal names and the like have no meaning here
    }
  }
  return true;
}

// ---- evaluation ------------------------------------------------------------

namespace {

enum : uint8_t { tInt, tReal, tBool };
struct TValue {
  double V;
  uint8_t T;
};

constexpr double kPi = 3.14159265358979323846;

bool FitsInt(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }

TValue MakeNumber(double v, bool AInteger) {
  if (AInteger && FitsInt(v)) return {v, tInt};
  return {v, tReal};
}

}  // namespace

bool TkwPDFPostScriptCalculator::Execute(std::span<const double> AInputs, std::span<double> AOutputs) const {
  for (double& o : AOutputs) o = kwInvalidValue;
  if (!FValid) return false;
  TValue s[kMaxStack];
  int sp = 0;  // number of entries
  if (AInputs.size() > static_cast<size_t>(kMaxStack)) return false;
  for (double in : AInputs) s[sp++] = {in, tReal};

#define NEED(n) \
  if (sp < (n)) return false
#define ROOM(n) \
  if (sp + (n) > kMaxStack) return false
#define NUM(x) \
  if ((x).T == tBool) return false

  const size_t count = FCode.size();
  size_t pc = 0;
  // Jumps only go forward, so a program runs at most once through its code.
  while (pc < count) {
    const TInstruction& in = FCode[pc++];
    switch (in.Op) {
      case TOp::PushInt: ROOM(1); s[sp++] = {in.Value, tInt}; break;
      case TOp::PushReal: ROOM(1); s[sp++] = {in.Value, tReal}; break;
      case TOp::PushBool: ROOM(1); s[sp++] = {in.Value, tBool}; break;
      case TOp::Nop: break;
      case TOp::Jump: pc = static_cast<size_t>(in.Jump); break;
      case TOp::JumpIfFalse: {
        NEED(1);
        TValue c = s[--sp];
        if (c.T != tBool) return false;
        if (c.V == 0) pc = static_cast<size_t>(in.Jump);
        break;
      }
      case TOp::Abs: { NEED(1); TValue& a = s[sp - 1]; NUM(a); a = MakeNumber(std::fabs(a.V), a.T == tInt); break; }
      case TOp::Neg: { NEED(1); TValue& a = s[sp - 1]; NUM(a); a = MakeNumber(-a.V, a.T == tInt); break; }
      case TOp::Add: case TOp::Sub: case TOp::Mul: {
        NEED(2);
        TValue b = s[--sp];
        TValue& a = s[sp - 1];
        NUM(a); NUM(b);
        double r = in.Op == TOp::Add ? a.V + b.V : in.Op == TOp::Sub ? a.V - b.V : a.V * b.V;
        a = MakeNumber(r, a.T == tInt && b.T == tInt);
        break;
      }
      case TOp::Div: {
        NEED(2);
        TValue b = s[--sp];
        TValue& a = s[sp - 1];
        NUM(a); NUM(b);
        if (b.V == 0) return false;
        a = {a.V / b.V, tReal};
        break;
      }
      case TOp::Idiv: case TOp::Mod: {
        NEED(2);
        TValue b = s[--sp];
        TValue& a = s[sp - 1];
        // Whole reals (what floor and the like leave) count as integers, as other readers take them.
        auto whole = [](const TValue& v) { return v.T == tInt || (v.T == tReal && v.V == std::trunc(v.V) && FitsInt(v.V)); };
        if (!whole(a) || !whole(b) || b.V == 0) return false;
        int64_t x = static_cast<int64_t>(a.V), y = static_cast<int64_t>(b.V);
        a = MakeNumber(static_cast<double>(in.Op == TOp::Idiv ? x / y : x % y), true);
        break;
      }
      case TOp::Atan: {
        NEED(2);
        TValue den = s[--sp];
        TValue& num = s[sp - 1];
        NUM(num); NUM(den);
        if (num.V == 0 && den.V == 0) return false;
        double deg = std::atan2(num.V, den.V) * 180.0 / kPi;
        if (deg < 0) deg += 360.0;
        num = {deg, tReal};
        break;
      }
      case TOp::Sin: case TOp::Cos: {
        NEED(1);
        TValue& a = s[sp - 1];
        NUM(a);
        double rad = std::fmod(a.V, 360.0) * kPi / 180.0;
        a = {in.Op == TOp::Sin ? std::sin(rad) : std::cos(rad), tReal};
        break;
      }
      case TOp::Ceiling: case TOp::Floor: case TOp::Round: case TOp::Truncate: {
        NEED(1);
        TValue& a = s[sp - 1];
        NUM(a);
        if (a.T == tInt) break;
        double r = in.Op == TOp::Ceiling ? std::ceil(a.V)
                   : in.Op == TOp::Floor ? std::floor(a.V)
                   : in.Op == TOp::Round ? std::floor(a.V + 0.5)
                                         : std::trunc(a.V);
        a = {r, tReal};
        break;
      }
      case TOp::Cvi: {
        NEED(1);
        TValue& a = s[sp - 1];
        NUM(a);
        double r = std::trunc(a.V);
        if (!FitsInt(r)) return false;
        a = {r, tInt};
        break;
      }
      case TOp::Cvr: { NEED(1); TValue& a = s[sp - 1]; NUM(a); a.T = tReal; break; }
      case TOp::Exp: {
        NEED(2);
        TValue e = s[--sp];
        TValue& b = s[sp - 1];
        NUM(b); NUM(e);
        double r = std::pow(b.V, e.V);
        if (!std::isfinite(r)) return false;
        b = {r, tReal};
        break;
      }
      case TOp::Ln: case TOp::Log: {
        NEED(1);
        TValue& a = s[sp - 1];
        NUM(a);
        if (!(a.V > 0)) return false;
        a = {in.Op == TOp::Ln ? std::log(a.V) : std::log10(a.V), tReal};
        break;
      }
      case TOp::Sqrt: {
        NEED(1);
        TValue& a = s[sp - 1];
        NUM(a);
        if (a.V < 0) return false;
        a = {std::sqrt(a.V), tReal};
        break;
      }
      case TOp::And: case TOp::Or: case TOp::Xor: {
        NEED(2);
        TValue b = s[--sp];
        TValue& a = s[sp - 1];
        if (a.T != b.T || a.T == tReal) return false;
        if (a.T == tBool) {
          bool x = a.V != 0, y = b.V != 0;
          bool r = in.Op == TOp::And ? (x && y) : in.Op == TOp::Or ? (x || y) : (x != y);
          a.V = r ? 1 : 0;
        } else {
          int32_t x = static_cast<int32_t>(a.V), y = static_cast<int32_t>(b.V);
          a.V = in.Op == TOp::And ? (x & y) : in.Op == TOp::Or ? (x | y) : (x ^ y);
        }
        break;
      }
      case TOp::Not: {
        NEED(1);
        TValue& a = s[sp - 1];
        if (a.T == tBool) a.V = a.V != 0 ? 0 : 1;
        else if (a.T == tInt) a.V = ~static_cast<int32_t>(a.V);
        else return false;
        break;
      }
      case TOp::Bitshift: {
        NEED(2);
        TValue shift = s[--sp];
        TValue& a = s[sp - 1];
        if (a.T != tInt || shift.T != tInt) return false;
        uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(a.V));
        int n = static_cast<int>(shift.V);
        uint32_t r = n >= 32 || n <= -32 ? 0 : n >= 0 ? x << n : x >> -n;
        a.V = static_cast<int32_t>(r);
        break;
      }
      case TOp::Eq: case TOp::Ne: {
        NEED(2);
        TValue b = s[--sp];
        TValue& a = s[sp - 1];
        bool same = (a.T == tBool) == (b.T == tBool) && a.V == b.V;
        a = {(in.Op == TOp::Eq) == same ? 1.0 : 0.0, tBool};
        break;
      }
      case TOp::Ge: case TOp::Gt: case TOp::Le: case TOp::Lt: {
        NEED(2);
        TValue b = s[--sp];
        TValue& a = s[sp - 1];
        NUM(a); NUM(b);
        bool r = in.Op == TOp::Ge ? a.V >= b.V : in.Op == TOp::Gt ? a.V > b.V : in.Op == TOp::Le ? a.V <= b.V : a.V < b.V;
        a = {r ? 1.0 : 0.0, tBool};
        break;
      }
      case TOp::Dup: NEED(1); ROOM(1); s[sp] = s[sp - 1]; ++sp; break;
      case TOp::Pop: NEED(1); --sp; break;
      case TOp::Exch: { NEED(2); TValue t = s[sp - 1]; s[sp - 1] = s[sp - 2]; s[sp - 2] = t; break; }
      case TOp::Copy: {
        NEED(1);
        TValue n = s[--sp];
        if (n.T != tInt || n.V < 0) return false;
        int k = static_cast<int>(n.V);
        NEED(k);
        ROOM(k);
        for (int i = 0; i < k; ++i) s[sp + i] = s[sp - k + i];
        sp += k;
        break;
      }
      case TOp::Index: {
        NEED(1);
        TValue n = s[--sp];
        if (n.T != tInt || n.V < 0) return false;
        int k = static_cast<int>(n.V);
        NEED(k + 1);
        s[sp] = s[sp - 1 - k];
        ++sp;
        break;
      }
      case TOp::Roll: {
        NEED(2);
        TValue j = s[--sp];
        TValue n = s[--sp];
        if (n.T != tInt || j.T != tInt || n.V < 0) return false;
        int k = static_cast<int>(n.V);
        NEED(k);
        if (k == 0) break;
        int shift = static_cast<int>(std::fmod(j.V, k));
        if (shift < 0) shift += k;
        if (shift == 0) break;
        TValue tmp[kMaxStack];
        TValue* base = s + sp - k;
        for (int i = 0; i < k; ++i) tmp[(i + shift) % k] = base[i];
        std::memcpy(base, tmp, sizeof(TValue) * static_cast<size_t>(k));
        break;
      }
    }
  }
#undef NEED
#undef ROOM
#undef NUM
  for (size_t k = AOutputs.size(); k-- > 0;) {
    if (sp == 0) break;
    TValue v = s[--sp];
    AOutputs[k] = v.T == tBool ? static_cast<double>(kwInvalidValue) : v.V;
  }
  return true;
}

}  // namespace kw
