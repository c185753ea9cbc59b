/*
 * A step-limited PostScript interpreter for Type 1 font programs. NextToken scans the input buffer
 * into values. Execute runs each executable name through ExecuteValue and pushes every other
 * token. Names resolve through the dictionary stack, searched from the top, to operator codes
 * stored in systemdict or to procedures, and ExecuteOperator applies those codes to the shared
 * operand stack. The step counter, stack size, nesting depth and allocation counter are all
 * bounded, and crossing any bound throws EkwPDFException through Fail. eexec replaces the input
 * with the bytes returned by OnEexec, and closefile stops execution.
 */
#include "engine/fonts/kwPDFType1ProgramInterpreter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/base/kwPDFExceptions.h"
#include "engine/fonts/kwType1FontCompactFontProgram.h"

namespace kw {

namespace {

// Budgets checked by Push, NewArray, NewDictionary, ExecuteValue and the loop operators; crossing
// one calls Fail.
constexpr size_t kMaxSteps = 4000000;
constexpr size_t kMaxStack = 10000;
constexpr int kMaxDepth = 64;
// Allocation units, not bytes: an array costs its size plus one, a dictionary one, and a string
// its length divided by 64.
constexpr size_t kMaxAllocated = 4u << 20;

// Codes start at 1, and any code not handled in ExecuteOperator reaches its default case and
// fails.
enum Op {
  opAdd = 1, opSub, opMul, opDiv, opIdiv, opMod, opNeg, opAbs, opDup, opPop, opExch, opCopy, opIndex, opRoll,
  opClear, opCount, opMark, opClearToMark, opCountToMark, opArrayEnd, opDictBegin, opDictEnd, opDict, opBegin,
  opEnd, opDef, opCurrentDict, opKnown, opGet, opPut, opLoad, opLength, opArray, opString, opReadOnly,
  opCurrentFile, opEexec, opReadString, opCloseFile, opDefineFont, opFindFont, opFor, opRepeat, opIf, opIfElse,
  opExec, opEq, opNe, opLt, opGt, opLe, opGe, opNot, opAnd, opOr, opCvi, opCvr, opCvx, opRD, opND, opNP, opNoop,
  opWhere, opGetInterval, opPutInterval, opForAll, opLoop, opExit, opInternalDict, opStore
};

// Thrown by exit. Only for, repeat, loop and forall catch it, each ending just its own loop.
struct TExit {};

void Fail() { throw EkwPDFException("Type 1 program error"); }

TkwPSValue MakeNumber(double AValue, bool AInteger) {
  TkwPSValue v;
  v.Type = AInteger ? TkwPSType::Integer : TkwPSType::Real;
  v.Number = AValue;
  return v;
}

TkwPSValue MakeBool(bool AValue) {
  TkwPSValue v;
  v.Type = TkwPSType::Boolean;
  v.Number = AValue ? 1 : 0;
  return v;
}

bool IsWhite(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool IsDelimiter(uint8_t c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// Radix form "base#digits", for example "16#FF", gives the integer 255; a base outside 2..36 or
// stray characters make the text a name. Otherwise strtod must consume the whole text, and
// infinities and NaN are rejected.
bool ParseNumber(const std::string& AText, TkwPSValue& AOut) {
  if (AText.empty()) return false;
  size_t hash = AText.find('#');
  if (hash != std::string::npos) {
    char* end = nullptr;
    long radix = std::strtol(AText.c_str(), &end, 10);
    if (end != AText.c_str() + hash || radix < 2 || radix > 36) return false;
    long long v = std::strtoll(AText.c_str() + hash + 1, &end, int(radix));
    if (*end) return false;
    AOut = MakeNumber(double(v), true);
    return true;
  }
  char* end = nullptr;
  double v = std::strtod(AText.c_str(), &end);
  if (*end || !std::isfinite(v)) return false;
  // Integer only without '.', 'e' or 'E' and below 2^31 in magnitude, so "3000000000" becomes a
  // Real and "3.0" a Real holding 3.
  bool integer = AText.find_first_of(".eE") == std::string::npos && std::fabs(v) < 2147483648.0;
  AOut = MakeNumber(v, integer);
  return true;
}

}  // namespace

// Names and strings share one key space, so /a and (a) address the same entry. Any value other
// than a name, string or number maps to "?", so all such keys collide.
std::string TkwPSValue::Key() const {
  if (Type == TkwPSType::Name || Type == TkwPSType::String) return Text;
  if (IsNumber()) {
    // A whole number is its own key; one beyond the 64-bit range (or with a
    // fraction) keeps its printed form, so converting it never overflows.
    if (std::fabs(Number) < 9.2e18 && Number == std::trunc(Number)) return "#" + std::to_string(int64_t(Number));
    char text[40];
    std::snprintf(text, sizeof text, "#%.17g", double(Number));
    return text;
  }
  return "?";
}

const TkwPSValue* TkwPSDictionary::Find(const std::string& AKey) const {
  auto it = Index.find(AKey);
  return it == Index.end() ? nullptr : &Entries[it->second].second;
}

// A new key is appended to Entries, and an existing key is replaced in place, so forall and length
// see first-definition order.
void TkwPSDictionary::Put(const std::string& AKey, TkwPSValue AValue) {
  auto it = Index.find(AKey);
  if (it != Index.end()) {
    Entries[it->second].second = std::move(AValue);
    return;
  }
  Index.emplace(AKey, Entries.size());
  Entries.emplace_back(AKey, std::move(AValue));
}

const std::vector<std::string>& TkwPDFType1ProgramInterpreter::StandardEncodingNames() {
  // Built once: 256 names, and codes whose predefined string id is 0 stay .notdef.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out(256, ".notdef");
    for (int c = 0; c < 256; ++c) {
      uint16_t sid = TkwType1FontPredefinedEncoding::StringId(0, uint8_t(c));
      if (sid) out[c] = TkwCompactFontFormatStringIndex::FStandardStrings[sid];
    }
    return out;
  }();
  return names;
}

// systemdict receives one Operator value per name. Aliases share codes: "[" and "<<" both push a
// mark, executeonly and noaccess act like readonly (no effect), and RD/-|, ND/|- and NP/| are
// pairs.
TkwPDFType1ProgramInterpreter::TkwPDFType1ProgramInterpreter() {
  FSystemDict = NewDictionary();
  FUserDict = NewDictionary();
  FFontDirectory = NewDictionary();
  static const std::pair<const char*, int> ops[] = {
      {"add", opAdd}, {"sub", opSub}, {"mul", opMul}, {"div", opDiv}, {"idiv", opIdiv}, {"mod", opMod},
      {"neg", opNeg}, {"abs", opAbs}, {"dup", opDup}, {"pop", opPop}, {"exch", opExch}, {"copy", opCopy},
      {"index", opIndex}, {"roll", opRoll}, {"clear", opClear}, {"count", opCount}, {"mark", opMark},
      {"[", opMark}, {"<<", opMark}, {"cleartomark", opClearToMark}, {"counttomark", opCountToMark},
      {"]", opArrayEnd}, {">>", opDictEnd}, {"dict", opDict}, {"begin", opBegin}, {"end", opEnd},
      {"def", opDef}, {"currentdict", opCurrentDict}, {"known", opKnown}, {"get", opGet}, {"put", opPut},
      {"load", opLoad}, {"length", opLength}, {"array", opArray}, {"string", opString},
      {"readonly", opReadOnly}, {"executeonly", opReadOnly}, {"noaccess", opReadOnly},
      {"currentfile", opCurrentFile}, {"eexec", opEexec}, {"readstring", opReadString},
      {"closefile", opCloseFile}, {"definefont", opDefineFont}, {"findfont", opFindFont}, {"for", opFor},
      {"repeat", opRepeat}, {"if", opIf}, {"ifelse", opIfElse}, {"exec", opExec}, {"eq", opEq}, {"ne", opNe},
      {"lt", opLt}, {"gt", opGt}, {"le", opLe}, {"ge", opGe}, {"not", opNot}, {"and", opAnd}, {"or", opOr},
      {"cvi", opCvi}, {"cvr", opCvr}, {"cvx", opCvx}, {"RD", opRD}, {"-|", opRD}, {"ND", opND}, {"|-", opND},
      {"NP", opNP}, {"|", opNP}, {"bind", opNoop}, {"where", opWhere}, {"getinterval", opGetInterval},
      {"putinterval", opPutInterval}, {"forall", opForAll}, {"loop", opLoop}, {"exit", opExit},
      {"internaldict", opInternalDict}, {"store", opStore}};
  for (const auto& [name, op] : ops) {
    TkwPSValue v;
    v.Type = TkwPSType::Operator;
    v.Operator = op;
    v.Executable = true;
    FSystemDict->Put(name, v);
  }
  TkwPSValue v;
  v.Type = TkwPSType::Dictionary;
  v.Dictionary = FSystemDict;
  FSystemDict->Put("systemdict", v);
  v.Dictionary = FUserDict;
  FSystemDict->Put("userdict", v);
  v.Dictionary = FFontDirectory;
  FSystemDict->Put("FontDirectory", v);
  v.Dictionary = NewDictionary();
  FSystemDict->Put("errordict", v);
  // errordict and statusdict are one shared empty dictionary.
  FSystemDict->Put("statusdict", v);
  FSystemDict->Put("true", MakeBool(true));
  FSystemDict->Put("false", MakeBool(false));
  TkwPSValue encoding;
  encoding.Type = TkwPSType::Array;
  encoding.Array = NewArray(0);
  for (const auto& name : StandardEncodingNames()) {
    TkwPSValue n;
    n.Type = TkwPSType::Name;
    n.Text = name;
    encoding.Array->push_back(n);
  }
  FSystemDict->Put("StandardEncoding", encoding);
  // userdict is on top, so def at start-up writes there; end and eexec never remove these first
  // two entries.
  FDictStack = {FSystemDict, FUserDict};
}

// Containers are reached through the weak lists, so reference cycles such as a dictionary holding
// itself are broken and can be freed.
TkwPDFType1ProgramInterpreter::~TkwPDFType1ProgramInterpreter() {
  // Programs can make containers that hold themselves; empty them all.
  FStack.clear();
  FDictStack.clear();
  for (auto& weak : FAllDictionaries)
    if (auto d = weak.lock()) {
      d->Entries.clear();
      d->Index.clear();
    }
  for (auto& weak : FAllArrays)
    if (auto a = weak.lock()) a->clear();
}

// Every new container is also recorded weakly so the destructor can empty it.
std::shared_ptr<TkwPSArray> TkwPDFType1ProgramInterpreter::NewArray(size_t ASize) {
  FAllocated += ASize + 1;
  if (FAllocated > kMaxAllocated) Fail();
  auto a = std::make_shared<TkwPSArray>(ASize);
  FAllArrays.push_back(a);
  return a;
}

std::shared_ptr<TkwPSDictionary> TkwPDFType1ProgramInterpreter::NewDictionary() {
  if (++FAllocated > kMaxAllocated) Fail();
  auto d = std::make_shared<TkwPSDictionary>();
  FAllDictionaries.push_back(d);
  return d;
}

void TkwPDFType1ProgramInterpreter::Push(TkwPSValue AValue) {
  if (FStack.size() >= kMaxStack) Fail();
  FStack.push_back(std::move(AValue));
}

TkwPSValue TkwPDFType1ProgramInterpreter::Pop() {
  if (FStack.empty()) Fail();
  TkwPSValue v = std::move(FStack.back());
  FStack.pop_back();
  return v;
}

double TkwPDFType1ProgramInterpreter::PopNumber() {
  TkwPSValue v = Pop();
  if (!v.IsNumber()) Fail();
  return v.Number;
}

// Fails on magnitudes of 1e9 or more and on NaN, since the comparison is then false; truncates
// toward zero, so 2.7 gives 2 and -2.7 gives -2.
int64_t TkwPDFType1ProgramInterpreter::PopInteger() {
  double v = PopNumber();
  if (!(std::fabs(v) < 1e9)) Fail();
  return int64_t(v);
}

const TkwPSValue* TkwPDFType1ProgramInterpreter::Lookup(const std::string& AName) const {
  for (auto it = FDictStack.rbegin(); it != FDictStack.rend(); ++it)
    if (const auto* v = (*it)->Find(AName)) return v;
  return nullptr;
}

// Stops at the executable name "}"; nested braces are read by NextToken recursing back here.
// NextToken ignores the result, so a procedure cut off by the end of input keeps the tokens read
// so far.
bool TkwPDFType1ProgramInterpreter::ReadProcedure(TkwPSArray& AOut, int ADepth) {
  if (ADepth > kMaxDepth) Fail();
  TkwPSValue token;
  while (NextToken(token)) {
    if (token.Type == TkwPSType::Name && token.Executable && token.Text == "}") return true;
    if (AOut.size() > 100000) Fail();
    AOut.push_back(std::move(token));
  }
  return false;
}

bool TkwPDFType1ProgramInterpreter::NextToken(TkwPSValue& AToken) {
  // Counts currently open '{' across the recursive NextToken/ReadProcedure calls; the Guard below
  // lowers it even when Fail throws.
  static thread_local int depth = 0;
  const TkwBytes& d = FInput.Data;
  size_t& p = FInput.Position;
  // Skips white space and '%' comments; a comment ends before its line break, which the next pass
  // then skips.
  while (p < d.size()) {
    if (IsWhite(d[p])) {
      ++p;
    } else if (d[p] == '%') {
      while (p < d.size() && d[p] != '\n' && d[p] != '\r') ++p;
    } else {
      break;
    }
  }
  if (p >= d.size()) return false;
  AToken = TkwPSValue();
  uint8_t c = d[p];
  // Parentheses nest unless escaped; an unterminated string ends at the end of input.
  if (c == '(') {
    ++p;
    int nesting = 1;
    std::string text;
    while (p < d.size()) {
      uint8_t ch = d[p++];
      if (ch == '\\' && p < d.size()) {
        uint8_t e = d[p++];
        switch (e) {
          case 'n': text.push_back('\n'); break;
          case 'r': text.push_back('\r'); break;
          case 't': text.push_back('\t'); break;
          case 'b': text.push_back('\b'); break;
          case 'f': text.push_back('\f'); break;
          case '\r': if (p < d.size() && d[p] == '\n') ++p; break;
          case '\n': break;
          default:
            // Up to three octal digits, so "\053" gives byte 43; values above 255 are truncated by
            // the char conversion.
            if (e >= '0' && e <= '7') {
              int v = e - '0';
              for (int k = 0; k < 2 && p < d.size() && d[p] >= '0' && d[p] <= '7'; ++k) v = v * 8 + (d[p++] - '0');
              text.push_back(char(v));
            } else {
              text.push_back(char(e));
            }
        }
        continue;
      }
      if (ch == '(') ++nesting;
      if (ch == ')' && --nesting == 0) break;
      text.push_back(char(ch));
    }
    AToken.Type = TkwPSType::String;
    AToken.Text = std::move(text);
    return true;
  }
  // "<<" and ">>" become executable names bound to mark and the dictionary builder.
  if (c == '<' && p + 1 < d.size() && d[p + 1] == '<') {
    p += 2;
    AToken.Type = TkwPSType::Name;
    AToken.Executable = true;
    AToken.Text = "<<";
    return true;
  }
  if (c == '>' && p + 1 < d.size() && d[p + 1] == '>') {
    p += 2;
    AToken.Type = TkwPSType::Name;
    AToken.Executable = true;
    AToken.Text = ">>";
    return true;
  }
  // Hexadecimal string: non-hex characters are skipped, and an odd final digit is padded with
  // zero, so <4> gives byte 0x40.
  if (c == '<') {
    ++p;
    std::string text;
    int high = -1;
    while (p < d.size() && d[p] != '>') {
      uint8_t ch = d[p++];
      int v = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
      if (v < 0) continue;
      if (high < 0)
        high = v;
      else {
        text.push_back(char(high * 16 + v));
        high = -1;
      }
    }
    if (high >= 0) text.push_back(char(high * 16));
    // Steps past the closing '>' (or past the end of the data when none is found).
    ++p;
    AToken.Type = TkwPSType::String;
    AToken.Text = std::move(text);
    return true;
  }
  // A stray ')' or '>' becomes a name that systemdict does not define, so ExecuteValue ignores it.
  if (c == '[' || c == ']' || c == '}' || c == ')' || c == '>') {
    ++p;
    AToken.Type = TkwPSType::Name;
    AToken.Executable = true;
    AToken.Text = std::string(1, char(c));
    return true;
  }
  if (c == '{') {
    ++p;
    AToken.Type = TkwPSType::Array;
    AToken.Executable = true;
    AToken.Array = NewArray(0);
    ++depth;
    struct Guard {
      ~Guard() { --depth; }
    } guard;
    if (depth > kMaxDepth) Fail();
    ReadProcedure(*AToken.Array, depth);
    return true;
  }
  // "/name" gives a literal name, and "//name" is replaced at scan time by its current value.
  bool literal = false, immediate = false;
  if (c == '/') {
    literal = true;
    ++p;
    if (p < d.size() && d[p] == '/') {
      immediate = true;
      ++p;
    }
  }
  // The name may be empty, for example "/" followed by white space.
  size_t start = p;
  while (p < d.size() && !IsWhite(d[p]) && !IsDelimiter(d[p])) ++p;
  std::string text(d.begin() + start, d.begin() + p);
  // The scanner takes the one white-space character after a token, so that
  // binary data read by readstring starts right after it.
  if (p < d.size() && IsWhite(d[p])) {
    // A CR LF pair counts as one separator, except after RD or -|, where only one byte is taken
    // because the next byte already belongs to the binary data.
    if (d[p] == '\r' && p + 1 < d.size() && d[p + 1] == '\n' && text != "RD" && text != "-|")
      p += 2;
    else
      ++p;
  }
  // Only non-literal text is tried as a number, so "/12" stays a name.
  if (!literal && ParseNumber(text, AToken)) return true;
  // An undefined "//name" falls through to a literal name.
  if (immediate) {
    if (const auto* v = Lookup(text)) {
      AToken = *v;
      return true;
    }
  }
  AToken.Type = TkwPSType::Name;
  AToken.Text = std::move(text);
  AToken.Executable = !literal;
  return true;
}

// Installs AProgram as the input. FSteps and FAllocated are not reset, so budgets accumulate
// across calls on one interpreter.
void TkwPDFType1ProgramInterpreter::Execute(const TkwBytes& AProgram) {
  FInput.Data = AProgram;
  FInput.Position = 0;
  FClosed = false;
  TkwPSValue token;
  while (!FClosed && NextToken(token)) {
    if (++FSteps > kMaxSteps) Fail();
    // Executable procedures read at top level are pushed, not run, so they can be bound with def.
    if (token.Type == TkwPSType::Name && token.Executable)
      ExecuteValue(token, 0);
    else
      Push(std::move(token));
  }
}

// Also used by procedure bodies and exec: names are looked up, operators dispatched, and
// executable arrays run one level deeper.
void TkwPDFType1ProgramInterpreter::ExecuteValue(const TkwPSValue& AValue, int ADepth) {
  if (ADepth > kMaxDepth || ++FSteps > kMaxSteps) Fail();
  if (AValue.Type == TkwPSType::Name && AValue.Executable) {
    const TkwPSValue* v = Lookup(AValue.Text);
    if (!v) return;  // unknown names are left alone
    // Copied because the operator or procedure may change the dictionary the value came from.
    TkwPSValue copy = *v;
    if (copy.Type == TkwPSType::Operator)
      ExecuteOperator(copy.Operator, ADepth);
    else if (copy.Type == TkwPSType::Array && copy.Executable)
      ExecuteProcedure(*copy.Array, ADepth + 1);
    else
      Push(copy);
    return;
  }
  if (AValue.Type == TkwPSType::Operator) {
    ExecuteOperator(AValue.Operator, ADepth);
    return;
  }
  if (AValue.Type == TkwPSType::Array && AValue.Executable) {
    ExecuteProcedure(*AValue.Array, ADepth + 1);
    return;
  }
  Push(AValue);
}

// Procedures nested inside a body are pushed as data; FClosed is checked before each element so
// closefile stops the body at once.
void TkwPDFType1ProgramInterpreter::ExecuteProcedure(const TkwPSArray& AProcedure, int ADepth) {
  if (ADepth > kMaxDepth) Fail();
  TkwPSArray body = AProcedure;  // the procedure may redefine itself
  for (const auto& v : body) {
    if (FClosed) return;
    if (v.Type == TkwPSType::Array && v.Executable)
      Push(v);
    else if ((v.Type == TkwPSType::Name && v.Executable) || v.Type == TkwPSType::Operator)
      ExecuteValue(v, ADepth);
    else
      Push(v);
  }
}

void TkwPDFType1ProgramInterpreter::ExecuteOperator(int AOperator, int ADepth) {
  // b is the top operand and a the one below it. The result is an Integer only when both are
  // Integers and it is whole: 7 2 sub gives Integer 5, 1.5 1.5 add gives Real 3.
  auto binary = [&](auto AFunction) {
    TkwPSValue b = Pop(), a = Pop();
    if (!a.IsNumber() || !b.IsNumber()) Fail();
    double r = AFunction(a.Number, b.Number);
    Push(MakeNumber(r, a.Type == TkwPSType::Integer && b.Type == TkwPSType::Integer && r == std::floor(r)));
  };
  // Numbers compare by value; otherwise the Text fields compare lexicographically.
  auto compare = [&](auto AFunction) {
    TkwPSValue b = Pop(), a = Pop();
    if (a.IsNumber() && b.IsNumber())
      Push(MakeBool(AFunction(a.Number <=> b.Number)));
    else
      Push(MakeBool(AFunction(a.Text <=> b.Text)));
  };
  // Index of the topmost mark; fails when the stack holds none.
  auto markPosition = [&]() -> size_t {
    for (size_t i = FStack.size(); i-- > 0;)
      if (FStack[i].Type == TkwPSType::Mark) return i;
    Fail();
    return 0;
  };
  auto truth = [&]() {
    TkwPSValue v = Pop();
    if (v.Type != TkwPSType::Boolean) Fail();
    return v.Number != 0;
  };
  auto procedure = [&]() {
    TkwPSValue v = Pop();
    if (v.Type != TkwPSType::Array) Fail();
    return v;
  };
  // Takes bytes straight from the current input position; a short input yields fewer bytes instead
  // of failing.
  auto readBytes = [&](size_t ACount) {
    size_t available = FInput.Data.size() - std::min(FInput.Position, FInput.Data.size());
    size_t n = std::min(ACount, available);
    std::string s(FInput.Data.begin() + FInput.Position, FInput.Data.begin() + FInput.Position + n);
    FInput.Position += n;
    return s;
  };
  switch (AOperator) {
    case opAdd: binary([](double a, double b) { return a + b; }); break;
    case opSub: binary([](double a, double b) { return a - b; }); break;
    case opMul: binary([](double a, double b) { return a * b; }); break;
    // Division by zero gives 0 instead of failing; the result is always Real.
    case opDiv: {
      double b = PopNumber(), a = PopNumber();
      Push(MakeNumber(b == 0 ? 0 : a / b, false));
      break;
    }
    // Uses C++ truncating division, so -7 2 idiv gives -3 and -7 2 mod gives -1.
    case opIdiv: case opMod: {
      int64_t b = PopInteger(), a = PopInteger();
      if (b == 0) Fail();
      Push(MakeNumber(double(AOperator == opIdiv ? a / b : a % b), true));
      break;
    }
    case opNeg: { TkwPSValue v = Pop(); if (!v.IsNumber()) Fail(); v.Number = -v.Number; Push(v); break; }
    case opAbs: { TkwPSValue v = Pop(); if (!v.IsNumber()) Fail(); v.Number = std::fabs(v.Number); Push(v); break; }
    case opDup: { if (FStack.empty()) Fail(); Push(FStack.back()); break; }
    case opPop: Pop(); break;
    case opExch: { TkwPSValue b = Pop(), a = Pop(); Push(b); Push(a); break; }
    // With an integer on top this is "n copy": stack a b c with 2 copy becomes a b c b c.
    // Otherwise two arrays copy the shorter length element by element, two dictionaries merge, and
    // dst alone is pushed back.
    case opCopy: {
      if (!FStack.empty() && FStack.back().Type == TkwPSType::Integer) {
        int64_t n = PopInteger();
        if (n < 0 || size_t(n) > FStack.size()) Fail();
        size_t start = FStack.size() - size_t(n);
        for (size_t i = 0; i < size_t(n); ++i) Push(FStack[start + i]);
      } else {
        TkwPSValue dst = Pop(), src = Pop();
        if (dst.Type == TkwPSType::Array && src.Type == TkwPSType::Array) {
          for (size_t i = 0; i < src.Array->size() && i < dst.Array->size(); ++i) (*dst.Array)[i] = (*src.Array)[i];
        } else if (dst.Type == TkwPSType::Dictionary && src.Type == TkwPSType::Dictionary) {
          for (const auto& [k, v] : src.Dictionary->Entries) dst.Dictionary->Put(k, v);
        }
        Push(dst);
      }
      break;
    }
    case opIndex: {
      int64_t n = PopInteger();
      if (n < 0 || size_t(n) >= FStack.size()) Fail();
      Push(FStack[FStack.size() - 1 - size_t(n)]);
      break;
    }
    // "n j roll" with j reduced into 0..n-1: a b c 3 1 roll gives c a b, and 3 -1 roll gives b c
    // a.
    case opRoll: {
      int64_t j = PopInteger(), n = PopInteger();
      if (n < 0 || size_t(n) > FStack.size()) Fail();
      if (n == 0) break;
      j = ((j % n) + n) % n;
      std::rotate(FStack.end() - n, FStack.end() - j, FStack.end());
      break;
    }
    case opClear: FStack.clear(); break;
    case opCount: Push(MakeNumber(double(FStack.size()), true)); break;
    case opMark: { TkwPSValue m; m.Type = TkwPSType::Mark; Push(m); break; }
    case opClearToMark: { size_t at = markPosition(); FStack.resize(at); break; }
    // Counts only the values above the mark.
    case opCountToMark: { size_t at = markPosition(); Push(MakeNumber(double(FStack.size() - at - 1), true)); break; }
    // The elements above the mark become the array in stack order, and the mark is removed.
    case opArrayEnd: {
      size_t at = markPosition();
      TkwPSValue a;
      a.Type = TkwPSType::Array;
      a.Array = NewArray(0);
      a.Array->assign(FStack.begin() + at + 1, FStack.end());
      FStack.resize(at);
      Push(a);
      break;
    }
    case opDictEnd: {
      size_t at = markPosition();
      TkwPSValue d;
      d.Type = TkwPSType::Dictionary;
      d.Dictionary = NewDictionary();
      // Values are taken as key/value pairs above the mark; an odd trailing value is dropped, and
      // a repeated key keeps the later value.
      for (size_t i = at + 1; i + 1 < FStack.size(); i += 2) d.Dictionary->Put(FStack[i].Key(), FStack[i + 1]);
      FStack.resize(at);
      Push(d);
      break;
    }
    // The requested capacity is popped and ignored.
    case opDict: {
      PopInteger();
      TkwPSValue d;
      d.Type = TkwPSType::Dictionary;
      d.Dictionary = NewDictionary();
      Push(d);
      break;
    }
    case opBegin: {
      TkwPSValue d = Pop();
      if (d.Type != TkwPSType::Dictionary || FDictStack.size() > 100) Fail();
      FDictStack.push_back(d.Dictionary);
      break;
    }
    case opEnd:
      // Never removes systemdict or userdict; an extra end is ignored.
      if (FDictStack.size() > 2) FDictStack.pop_back();
      break;
    case opDef: case opND: {
      TkwPSValue v = Pop(), k = Pop();
      FDictStack.back()->Put(k.Key(), v);
      break;
    }
    // Replaces the value in the topmost dictionary that already has the key; otherwise defines it
    // in the top dictionary.
    case opStore: {
      TkwPSValue v = Pop(), k = Pop();
      for (auto it = FDictStack.rbegin(); it != FDictStack.rend(); ++it)
        if ((*it)->Find(k.Key())) {
          (*it)->Put(k.Key(), v);
          return;
        }
      FDictStack.back()->Put(k.Key(), v);
      break;
    }
    case opCurrentDict: {
      TkwPSValue d;
      d.Type = TkwPSType::Dictionary;
      d.Dictionary = FDictStack.back();
      Push(d);
      break;
    }
    case opKnown: {
      TkwPSValue k = Pop(), d = Pop();
      Push(MakeBool(d.Type == TkwPSType::Dictionary && d.Dictionary->Find(k.Key()) != nullptr));
      break;
    }
    case opWhere: {
      TkwPSValue k = Pop();
      for (auto it = FDictStack.rbegin(); it != FDictStack.rend(); ++it)
        if ((*it)->Find(k.Key())) {
          TkwPSValue d;
          d.Type = TkwPSType::Dictionary;
          d.Dictionary = *it;
          Push(d);
          Push(MakeBool(true));
          return;
        }
      Push(MakeBool(false));
      break;
    }
    // A missing dictionary key fails; array and string indices are truncated, and a string yields
    // its byte as an Integer.
    case opGet: {
      TkwPSValue k = Pop(), c = Pop();
      if (c.Type == TkwPSType::Dictionary) {
        const auto* v = c.Dictionary->Find(k.Key());
        if (!v) Fail();
        Push(*v);
      } else if (c.Type == TkwPSType::Array && k.IsNumber() && k.Number >= 0 && size_t(k.Number) < c.Array->size()) {
        Push((*c.Array)[size_t(k.Number)]);
      } else if (c.Type == TkwPSType::String && k.IsNumber() && k.Number >= 0 && size_t(k.Number) < c.Text.size()) {
        Push(MakeNumber(uint8_t(c.Text[size_t(k.Number)]), true));
      } else {
        Fail();
      }
      break;
    }
    // put into a string pops its operands and changes nothing.
    case opPut: case opNP: {
      TkwPSValue v = Pop(), k = Pop(), c = Pop();
      if (c.Type == TkwPSType::Dictionary)
        c.Dictionary->Put(k.Key(), v);
      else if (c.Type == TkwPSType::Array && k.IsNumber() && k.Number >= 0 && size_t(k.Number) < c.Array->size())
        (*c.Array)[size_t(k.Number)] = v;
      else if (c.Type != TkwPSType::String)
        Fail();
      break;
    }
    case opLoad: {
      TkwPSValue k = Pop();
      const auto* v = Lookup(k.Key());
      if (!v) Fail();
      Push(*v);
      break;
    }
    case opLength: {
      TkwPSValue c = Pop();
      // Any value that is neither array nor dictionary reports the size of its Text.
      size_t n = c.Type == TkwPSType::Array ? c.Array->size()
                 : c.Type == TkwPSType::Dictionary ? c.Dictionary->Entries.size()
                                                   : c.Text.size();
      Push(MakeNumber(double(n), true));
      break;
    }
    case opArray: {
      int64_t n = PopInteger();
      if (n < 0 || n > 100000) Fail();
      TkwPSValue a;
      a.Type = TkwPSType::Array;
      a.Array = NewArray(size_t(n));
      Push(a);
      break;
    }
    case opString: {
      int64_t n = PopInteger();
      // At most 0x1000000 bytes, filled with zeros and charged a sixty-fourth of its length.
      if (n < 0 || n > 0x1000000) Fail();
      FAllocated += size_t(n) / 64;
      if (FAllocated > kMaxAllocated) Fail();
      TkwPSValue s;
      s.Type = TkwPSType::String;
      s.Text.assign(size_t(n), '\0');
      Push(s);
      break;
    }
    case opReadOnly: case opNoop: break;
    // The file value carries no state; eexec and readstring pop it without checking its type.
    case opCurrentFile: { TkwPSValue f; f.Type = TkwPSType::File; Push(f); break; }
    // With no OnEexec the input becomes empty, which ends Execute's loop. The stack is cut back to
    // systemdict and userdict before systemdict is pushed again, so defs in the decrypted part go
    // into systemdict until an end.
    case opEexec: {
      Pop();
      TkwBytes decrypted = OnEexec ? OnEexec() : TkwBytes();
      FInput.Data = std::move(decrypted);
      FInput.Position = 0;
      FDictStack.resize(std::min<size_t>(FDictStack.size(), 2));
      FDictStack.push_back(FSystemDict);  // eexec runs with systemdict on top
      break;
    }
    // Pops the string, then the file; the result may be shorter than requested when the input runs
    // out, and true is always pushed.
    case opReadString: {
      TkwPSValue s = Pop();
      Pop();
      if (s.Type != TkwPSType::String) Fail();
      s.Text = readBytes(s.Text.size());
      Push(s);
      Push(MakeBool(true));
      break;
    }
    // "n RD" takes the next n raw bytes, which start right after the one separator NextToken
    // consumed.
    case opRD: {
      int64_t n = PopInteger();
      if (n < 0) Fail();
      TkwPSValue s;
      s.Type = TkwPSType::String;
      s.Text = readBytes(size_t(n));
      Push(s);
      break;
    }
    // Ends Execute's loop and any procedure still running.
    case opCloseFile: Pop(); FClosed = true; break;
    case opDefineFont: {
      TkwPSValue font = Pop(), key = Pop();
      FFontDirectory->Put(key.Key(), font);
      Push(font);
      break;
    }
    // An unknown font yields a new empty dictionary instead of failing.
    case opFindFont: {
      TkwPSValue key = Pop();
      const auto* v = FFontDirectory->Find(key.Key());
      if (v) {
        Push(*v);
      } else {
        TkwPSValue d;
        d.Type = TkwPSType::Dictionary;
        d.Dictionary = NewDictionary();
        Push(d);
      }
      break;
    }
    // Operands are initial, increment, limit and procedure; 0 1 3 {} for pushes 0, 1, 2 and 3 as
    // Integers. A zero increment fails, and the step budget ends runaway loops.
    case opFor: {
      TkwPSValue proc = procedure();
      double limit = PopNumber(), increment = PopNumber(), initial = PopNumber();
      if (increment == 0) Fail();
      try {
        for (double i = initial; increment > 0 ? i <= limit : i >= limit; i += increment) {
          if (++FSteps > kMaxSteps) Fail();
          Push(MakeNumber(i, i == std::floor(i)));
          ExecuteProcedure(*proc.Array, ADepth + 1);
        }
      } catch (const TExit&) {
      }
      break;
    }
    // A zero or negative count runs the body no times.
    case opRepeat: {
      TkwPSValue proc = procedure();
      int64_t n = PopInteger();
      try {
        for (int64_t i = 0; i < n; ++i) {
          if (++FSteps > kMaxSteps) Fail();
          ExecuteProcedure(*proc.Array, ADepth + 1);
        }
      } catch (const TExit&) {
      }
      break;
    }
    case opLoop: {
      TkwPSValue proc = procedure();
      try {
        for (;;) {
          if (++FSteps > kMaxSteps) Fail();
          ExecuteProcedure(*proc.Array, ADepth + 1);
        }
      } catch (const TExit&) {
      }
      break;
    }
    case opExit: throw TExit();
    // Runs over a copy of the items, so changes made by the body do not alter the iteration.
    // Dictionary keys are pushed as names in their key form, so a numeric key 3 appears as "#3".
    case opForAll: {
      TkwPSValue proc = procedure(), c = Pop();
      try {
        if (c.Type == TkwPSType::Array) {
          TkwPSArray items = *c.Array;
          for (const auto& v : items) {
            Push(v);
            ExecuteProcedure(*proc.Array, ADepth + 1);
          }
        } else if (c.Type == TkwPSType::Dictionary) {
          auto entries = c.Dictionary->Entries;
          for (const auto& [k, v] : entries) {
            TkwPSValue key;
            key.Type = TkwPSType::Name;
            key.Text = k;
            Push(key);
            Push(v);
            ExecuteProcedure(*proc.Array, ADepth + 1);
          }
        }
      } catch (const TExit&) {
      }
      break;
    }
    case opIf: {
      TkwPSValue proc = procedure();
      if (truth()) ExecuteProcedure(*proc.Array, ADepth + 1);
      break;
    }
    case opIfElse: {
      // The false branch is on top, then the true branch, then the boolean.
      TkwPSValue no = procedure(), yes = procedure();
      ExecuteProcedure(*(truth() ? yes : no).Array, ADepth + 1);
      break;
    }
    case opExec: {
      TkwPSValue v = Pop();
      ExecuteValue(v, ADepth + 1);
      break;
    }
    // Numbers compare by value (1 equals 1.0), booleans by value, dictionaries by identity, and
    // anything else by type and Text.
    case opEq: case opNe: {
      TkwPSValue b = Pop(), a = Pop();
      bool equal = a.IsNumber() && b.IsNumber() ? a.Number == b.Number
                   : a.Type == TkwPSType::Boolean && b.Type == TkwPSType::Boolean ? a.Number == b.Number
                   : a.Type == TkwPSType::Dictionary && b.Type == TkwPSType::Dictionary ? a.Dictionary == b.Dictionary
                                                                                         : a.Text == b.Text && a.Type == b.Type;
      Push(MakeBool(AOperator == opEq ? equal : !equal));
      break;
    }
    case opLt: compare([](auto c) { return c < 0; }); break;
    case opGt: compare([](auto c) { return c > 0; }); break;
    case opLe: compare([](auto c) { return c <= 0; }); break;
    case opGe: compare([](auto c) { return c >= 0; }); break;
    case opNot: {
      TkwPSValue v = Pop();
      // A non-boolean gets the bitwise complement of its truncated number.
      if (v.Type == TkwPSType::Boolean)
        Push(MakeBool(v.Number == 0));
      else
        Push(MakeNumber(double(~int64_t(v.Number)), true));
      break;
    }
    case opAnd: case opOr: {
      TkwPSValue b = Pop(), a = Pop();
      // Whether the result is boolean depends only on the type of the lower operand.
      bool booleans = a.Type == TkwPSType::Boolean;
      int64_t x = int64_t(a.Number), y = int64_t(b.Number);
      int64_t r = AOperator == opAnd ? (x & y) : (x | y);
      Push(booleans ? MakeBool(r != 0) : MakeNumber(double(r), true));
      break;
    }
    // Truncates toward zero, so -2.5 gives -2.
    case opCvi: Push(MakeNumber(std::trunc(PopNumber()), true)); break;
    case opCvr: Push(MakeNumber(PopNumber(), false)); break;
    case opCvx: { TkwPSValue v = Pop(); v.Executable = true; Push(v); break; }
    // The substring or subarray is a new copy, so later changes do not reach the source; index
    // plus count must not exceed its size.
    case opGetInterval: {
      int64_t count = PopInteger(), index = PopInteger();
      TkwPSValue c = Pop();
      if (index < 0 || count < 0) Fail();
      if (c.Type == TkwPSType::String) {
        if (size_t(index + count) > c.Text.size()) Fail();
        c.Text = c.Text.substr(size_t(index), size_t(count));
        Push(c);
      } else if (c.Type == TkwPSType::Array) {
        if (size_t(index + count) > c.Array->size()) Fail();
        TkwPSValue a;
        a.Type = TkwPSType::Array;
        a.Executable = c.Executable;
        a.Array = NewArray(0);
        a.Array->assign(c.Array->begin() + index, c.Array->begin() + index + count);
        Push(a);
      } else {
        Fail();
      }
      break;
    }
    // Consumes its three operands and changes nothing.
    case opPutInterval: Pop(); Pop(); Pop(); break;
    // Each call pops its operand and returns a new empty dictionary, so values stored in one are
    // not seen by the next call.
    case opInternalDict: {
      Pop();
      TkwPSValue d;
      d.Type = TkwPSType::Dictionary;
      d.Dictionary = NewDictionary();
      Push(d);
      break;
    }
    // A code with no case fails here.
    default: Fail();
  }
}

}  // namespace kw
