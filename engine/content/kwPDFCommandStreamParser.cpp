#include "engine/content/kwPDFCommandStreamParser.h"

#include <cmath>
#include <cstring>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/base/kwPDFUtils.h"
#include "engine/content/kwPDFColorSpace.h"
#include "engine/content/kwPDFCommandFactory.h"
#include "engine/content/kwPDFCommandPaint.h"
#include "engine/content/kwPDFCommandText.h"
#include "engine/content/kwPDFXForm.h"
#include "engine/model/kwPDFPage.h"

namespace kw {

using U = TkwPDFUtils;

namespace {

// Bytes that end a keyword.
bool IsKeywordDelimiter(int c) {
  switch (c) {
    case 0: case 9: case 10: case 12: case 13: case 32:
    case '%': case '(': case '/': case '<': case '>': case '[': case ']':
      return true;
    default:
      return c < 0;
  }
}

bool IsParserKeyword(std::string_view K) {
  return K == "BT" || K == "BI" || K == "BX" || K == "EX" || K == "BMC" || K == "BDC" || K == "EMC";
}

}  // namespace

TkwPDFCommandStreamParser::TkwPDFCommandStreamParser(TkwPDFDocumentRepository* ARepository, const TkwBytes& AData,
                                                     const TkwPDFResources* AResources)
    : TkwPDFStructureParser(ARepository, AData), FResources(AResources) {}

void TkwPDFCommandStreamParser::Parse(TkwPDFDocumentRepository* ARepository, const TkwBytes& AData,
                                      TkwPDFCommandList& ACommands, const TkwPDFResources* AResources) {
  if (AData.empty()) return;
  kwRegisterColorSpaceClasses();
  TkwPDFCommandStreamParser parser(ARepository, AData, AResources);
  try {
    parser.ReadCommands({}, false, ACommands, 0);
  } catch (const EkwPDFError&) {
    // A malformed stream ends here; what was read stays. Memory and logic
    // errors are not the stream's fault and pass on.
    parser.FOperands.Clear();
  }
}

std::string_view TkwPDFCommandStreamParser::ReadKeyword() {
  if (IsKeywordDelimiter(Current())) {
    if (!IsEOF()) ++FCurrentPosition;
    return {};
  }
  int64_t start = FCurrentPosition;
  while (FCurrentPosition < FDataLength && !IsKeywordDelimiter(FData[FCurrentPosition])) ++FCurrentPosition;
  return std::string_view(reinterpret_cast<const char*>(FData + start), static_cast<size_t>(FCurrentPosition - start));
}

TkwPDFBaseRef TkwPDFCommandStreamParser::ReadUnknown() {
  if (Current() == '<') return TkwPDFStructureParser::ReadUnknown();
  std::string_view keyword = ReadKeyword();
  if (keyword.empty()) return nullptr;
  return TkwPDFBaseRef(new TkwPDFCommandName(std::string(keyword)));
}

bool TkwPDFCommandStreamParser::ReadNumberOperand() {
  // The same reading as the object syntax, without making an object for
  // the common forms; the rare ones (exponents, malformed tails) go through
  // the general reader.
  const int64_t start = FCurrentPosition;
  int c = Current();
  if (c == '+') {
    TkwPDFBaseRef n = ReadNumber();
    if (!n) {
      FCurrentPosition = start;
      return false;
    }
    FOperands.Push(n.get());
    return true;
  }
  int sign = 1;
  if (c == '-') {
    sign = -1;
    ++FCurrentPosition;
    c = Current();
    if (!U::IsDigit(c) && !U::IsPeriod(c)) {
      if (c != '-') {
        FCurrentPosition = start;
        return false;
      }
      ++FCurrentPosition;
    }
  }
  uint32_t acc = 0;
  bool digits = false;
  while (FCurrentPosition < FDataLength && U::IsDigit(FData[FCurrentPosition])) {
    acc = acc * 10u + static_cast<uint32_t>(FData[FCurrentPosition] - '0');
    digits = true;
    ++FCurrentPosition;
  }
  if (!U::IsPeriod(Current())) {
    if (!digits) {
      FCurrentPosition = start;
      return false;
    }
    FOperands.PushNumber(static_cast<int32_t>(sign * static_cast<int32_t>(acc)), true);
    return true;
  }
  ++FCurrentPosition;
  float value = static_cast<float>(static_cast<int32_t>(acc));
  float divisor = 10.0f;
  while (FCurrentPosition < FDataLength && U::IsDigit(FData[FCurrentPosition])) {
    value += static_cast<float>(FData[FCurrentPosition] - '0') / divisor;
    divisor *= 10.0f;
    ++FCurrentPosition;
  }
  if (Current() == '-' || Current() == 'E') {
    FCurrentPosition = start;
    TkwPDFBaseRef n = ReadNumber();
    if (!n) {
      FCurrentPosition = start;
      return false;
    }
    FOperands.Push(n.get());
    return true;
  }
  double result = sign * static_cast<double>(value);
  if (!std::isfinite(result) || std::fabs(result) > 3.4028235e38)
    result = 0;
  else
    result = static_cast<float>(std::round(result * 1e6) / 1e6);
  FOperands.PushNumber(result, false);
  return true;
}

void TkwPDFCommandStreamParser::ReadCommands(std::string_view AEndKeyword, bool AHasEndKeyword,
                                             TkwPDFCommandList& ATarget, int ADepth) {
  const TkwPDFCommandFactory& factory = TkwPDFCommandFactory::Instance();
  for (;;) {
    if (!SkipSpacesAndComments()) return;
    int c = Current();
    switch (c) {
      case '/': {
        ++FCurrentPosition;
        TkwPDFBaseRef name = ReadName();
        FOperands.Push(name.get());
        continue;
      }
      case '(': {
        ++FCurrentPosition;
        TkwPDFBaseRef s = ReadLiteralString();
        FOperands.Push(s.get());
        continue;
      }
      case '[': {
        ++FCurrentPosition;
        if (TkwPDFBaseRef a = ReadArray()) FOperands.Push(a.get());
        continue;
      }
      case '<': {
        if (TkwPDFBaseRef o = TkwPDFStructureParser::ReadUnknown()) FOperands.Push(o.get());
        continue;
      }
      case ')':
      case ']':
        ++FCurrentPosition;
        continue;
      case 't':
        if (MatchKeyword("true")) {
          FOperands.Push(new TkwPDFBoolean(true));
          continue;
        }
        break;
      case 'f':
        if (MatchKeyword("false")) {
          FOperands.Push(new TkwPDFBoolean(false));
          continue;
        }
        break;
      case 'n':
        if (MatchKeyword("null")) {
          FOperands.Push(new TkwPDFNull());
          continue;
        }
        break;
      case 'B': {
        int next = Peek(1);
        if (next == 'T') {
          FCurrentPosition += 2;
          ATarget.Add(new TkwPDFBeginTextCommand());
          continue;
        }
        if (next == 'I') {
          FCurrentPosition += 2;
          if (TkwPDFCommandRef image = ReadInlineImage()) ATarget.Add(image.get());
          continue;
        }
        if (next == 'X') {
          FCurrentPosition += 2;
          if (ADepth < kMaxGroupDepth) {
            TkwPDFRef<TkwPDFCommandGroup> group(new TkwPDFCommandGroup());
            ReadCommands("EX", true, group->Commands(), ADepth + 1);
            ATarget.Add(group.get());
          }
          continue;
        }
        if (next == 'D' || next == 'M') {
          if (Peek(2) != 'C' || FOperands.Empty()) throw EkwPDFAbortException();
          FCurrentPosition += 3;
          ReadMarkedContent(next == 'D', ATarget, ADepth);
          continue;
        }
        break;
      }
      default:
        if (U::IsDigit(c) || c == '-' || c == '.' || c == '+') {
          if (ReadNumberOperand()) continue;
        }
        break;
    }
    std::string_view keyword = ReadKeyword();
    if (AHasEndKeyword ? keyword == AEndKeyword : keyword.empty()) return;
    if (TkwPDFCommandRef command = factory.CreateCommand(keyword, FOperands, FResources)) ATarget.Add(command.get());
  }
}

void TkwPDFCommandStreamParser::ReadMarkedContent(bool AWithProperties, TkwPDFCommandList& ATarget, int ADepth) {
  TkwPDFRef<TkwPDFMarkedContentCommand> command;
  if (!AWithProperties) {
    if (FOperands.Count() != 1) return;
    command = new TkwPDFMarkedContentCommand(FOperands.PopAsString());
  } else {
    if (FOperands.Count() != 2) return;
    TkwPDFBaseRef properties = FOperands.PopAsObject();
    std::string tag = FOperands.PopAsString();
    if (auto* dictionary = kwAsDictionary(properties.get()))
      command = new TkwPDFMarkedContentCommand(tag, dictionary);
    else if (auto* name = kwAsName(properties.get()))
      command = new TkwPDFMarkedContentCommand(tag, FResources, name->Value());
    else
      return;
  }
  if (ADepth < kMaxGroupDepth) ReadCommands("EMC", true, command->Commands(), ADepth + 1);
  ATarget.Add(command.get());
}

bool TkwPDFCommandStreamParser::IsCommandAhead(int64_t APosition) {
  int64_t p = APosition;
  while (p < FDataLength && U::IsWhiteSpace(FData[p])) ++p;
  if (p >= FDataLength) return true;
  int c = FData[p];
  if (U::IsDigit(c) || c == '-' || c == '+' || c == '.' || c == '/' || c == '(' || c == '[' || c == '<' || c == '%')
    return true;
  int64_t start = p;
  while (p < FDataLength && !IsKeywordDelimiter(FData[p])) ++p;
  std::string_view keyword(reinterpret_cast<const char*>(FData + start), static_cast<size_t>(p - start));
  return TkwPDFCommandFactory::Instance().IsKnownCommand(keyword) || IsParserKeyword(keyword);
}

TkwBytes TkwPDFCommandStreamParser::ReadInlineImageData(int64_t AExpectedLength, const std::string& AFirstFilter) {
  if (AExpectedLength > 0) {
    if (IsEOF()) throw EkwPDFAbortException();
    int64_t count = std::min<int64_t>(AExpectedLength, FDataLength - FCurrentPosition);
    TkwBytes data(FData + FCurrentPosition, FData + FCurrentPosition + count);
    FCurrentPosition += count;
    int64_t after = FCurrentPosition;
    SkipSpaces(false);
    if (!(MatchKeyword("EI") && IsKeywordDelimiter(Current()))) {
      // Over "EI" and one separator (or one separator and "EI").
      FCurrentPosition = std::min(after + 3, FDataLength);
    }
    SkipSpacesAndComments();
    return data;
  }
  std::string marker;
  bool hasMarker = !AFirstFilter.empty() && TkwPDFPaintImageCommand::HasEndOfDataMarker(AFirstFilter, marker);
  const int64_t start = FCurrentPosition;
  int64_t from = start;
  auto isSpace = [](int c) { return c == ' ' || c == 0 || c == 9 || c == 10 || c == 12 || c == 13; };
  while (from < FDataLength) {
    auto* hit = static_cast<const uint8_t*>(memmem(FData + from, static_cast<size_t>(FDataLength - from), "EI", 2));
    if (!hit) break;
    int64_t at = hit - FData;
    from = at + 1;
    if (at + 2 < FDataLength && !isSpace(FData[at + 2])) continue;
    // A second "EI" close behind means this one is part of the data.
    int64_t lookEnd = std::min(at + 12, FDataLength);
    if (at + 2 < lookEnd &&
        memmem(FData + at + 2, static_cast<size_t>(lookEnd - at - 2), "EI", 2) != nullptr)
      continue;
    int64_t dataEnd = at;
    bool accepted = false;
    if (hasMarker) {
      int64_t tailStart = std::max(start, at - 15);
      std::string_view tail(reinterpret_cast<const char*>(FData + tailStart), static_cast<size_t>(at - tailStart));
      size_t m = tail.rfind(marker);
      if (m != std::string_view::npos) {
        dataEnd = tailStart + static_cast<int64_t>(m + marker.size());
        accepted = true;
      }
    }
    if (!accepted) {
      accepted = IsCommandAhead(at + 2);
      if (accepted && dataEnd > start && isSpace(FData[dataEnd - 1])) --dataEnd;
    }
    if (!accepted) continue;
    TkwBytes data(FData + start, FData + dataEnd);
    FCurrentPosition = at + 2;
    SkipSpacesAndComments();
    return data;
  }
  FCurrentPosition = FDataLength;
  return TkwBytes(FData + start, FData + FDataLength);
}

TkwPDFCommandRef TkwPDFCommandStreamParser::ReadInlineImage() {
  TkwPDFDictionaryRef dictionary(CreateDictionary());
  for (;;) {
    if (!SkipSpacesAndComments()) throw EkwPDFAbortException();
    int64_t before = FCurrentPosition;
    TkwPDFBaseRef key = ReadObject();
    if (auto* name = kwAsName(key.get())) {
      if (!SkipSpacesAndComments()) throw EkwPDFAbortException();
      TkwPDFBaseRef value = ReadObject();
      if (value) dictionary->Add(name->Value(), value.get());
    } else if (auto* keyword = dynamic_cast<TkwPDFCommandName*>(key.get())) {
      if (keyword->Name() == "ID") break;
      if (keyword->Name() == "EI") return nullptr;  // an image without data
    }
    if (FCurrentPosition == before) ++FCurrentPosition;
  }
  // One separator after ID belongs to neither the keyword nor the data.
  if (!IsEOF()) ++FCurrentPosition;

  TkwPDFBase* space = dictionary->GetValue("CS");
  if (!space) space = dictionary->GetValue("ColorSpace");
  std::string spaceName;
  TkwPDFColorSpaceRef colorSpace;
  if (space) {
    if (auto* name = kwAsName(space)) spaceName = name->Value();
    colorSpace = TkwPDFColorSpaceFactory::CreateColorSpace(FRepository, space, FResources);
  }
  TkwPDFRef<TkwPDFPaintImageCommand> image(
      new TkwPDFPaintImageCommand(dictionary.get(), {}, colorSpace.get(), spaceName));
  std::string firstFilter = image->Filters().empty() ? std::string() : image->Filters()[0];
  image->SetData(ReadInlineImageData(image->ExpectedLength(), firstFilter));
  return TkwPDFCommandRef(image.get());
}

void kwRegisterContentParser() {
  TkwPDFPageData::SetContentParser([](TkwPDFPageData& APageData) {
    TkwPDFRef<TkwPDFCommandList> commands(new TkwPDFCommandList());
    auto* page = dynamic_cast<TkwPDFPage*>(APageData.Parent());
    TkwPDFCommandStreamParser::Parse(APageData.GetRepository(), APageData.CommandsData(), *commands,
                                     page ? page->Resources() : nullptr);
    return TkwPDFPageData::TParsedContent{commands, commands.get()};
  });
  // A page's Group entry is read the way a form's is.
  TkwPDFPageData::SetGroupReader([](TkwPDFPageData& APageData, TkwPDFBase* AGroup) {
    TkwPDFRef<TkwPDFTransparencyGroup> group(new TkwPDFTransparencyGroup(&APageData));
    group->Read(AGroup);
    return TkwPDFObjectRef(group.get());
  });
}

}  // namespace kw
