// Parsing content streams into commands, executing them, and writing them back.
#include <gtest/gtest.h>

#include <set>

#include "engine/content/kwPDFCommandColor.h"
#include "engine/content/kwPDFCommandFactory.h"
#include "engine/content/kwPDFCommandGraphicsState.h"
#include "engine/content/kwPDFCommandPaint.h"
#include "engine/content/kwPDFCommandPath.h"
#include "engine/content/kwPDFCommandStreamParser.h"
#include "engine/content/kwPDFCommandText.h"

using namespace kw;

namespace {

TkwPDFCommandListRef Parse(const std::string& AText) {
  TkwPDFCommandListRef list(new TkwPDFCommandList());
  TkwBytes data(AText.begin(), AText.end());
  list->Parse(nullptr, data, nullptr);
  return list;
}

// Records the interpreter calls as text.
class TRecorder : public IkwPDFCommandInterpreter {
public:
  std::string Log;
  void SetLineWidth(double w) override { Log += "w" + std::to_string(int(w)) + " "; }
  void AppendRectangle(double x, double y, double w, double h) override {
    Log += "re(" + std::to_string(int(x)) + "," + std::to_string(int(y)) + "," + std::to_string(int(w)) + "," +
           std::to_string(int(h)) + ") ";
  }
  void FillPath(bool nonzero) override { Log += nonzero ? "fill " : "fill* "; }
  void StrokePath() override { Log += "stroke "; }
  void EndPath() override { Log += "end "; }
  void ClosePath() override { Log += "close "; }
  void SaveGraphicsState() override { Log += "q "; }
  void RestoreGraphicsState() override { Log += "Q "; }
  void SetColorSpaceForStrokingOperations(TkwPDFCustomColorSpace* s) override {
    Log += "CS:" + (s ? s->GetTypeName() : std::string("none")) + " ";
  }
  void SetColorSpaceForNonStrokingOperations(TkwPDFCustomColorSpace* s) override {
    Log += "cs:" + (s ? s->GetTypeName() : std::string("none")) + " ";
  }
  void SetColorForStrokingOperations(const TkwPDFColor& c) override { Log += "SC" + Components(c) + " "; }
  void SetColorForNonStrokingOperations(const TkwPDFColor& c) override { Log += "sc" + Components(c) + " "; }
  void ExecuteUnknownCommand(const std::string& n) override { Log += "?" + n + " "; }
  void ShowText(const TkwBytes& t, const std::vector<double>* a) override {
    Log += "show(" + std::string(t.begin(), t.end());
    if (a)
      for (double v : *a) Log += "," + std::to_string(int(v));
    Log += ") ";
  }
  static std::string Components(const TkwPDFColor& c) {
    std::string s = "(";
    for (double v : c.Components()) s += std::to_string(v).substr(0, 4) + ",";
    return s + ")";
  }
};

std::string Trace(const std::string& AText) {
  TRecorder recorder;
  Parse(AText)->Execute(recorder);
  return recorder.Log;
}

}  // namespace

TEST(ContentStreamParser, OperatorsAndOperands) {
  struct Case {
    std::string Stream, Log;
  } cases[] = {
      {"1 0 0 RG 0 0 1 rg", "CS:DeviceRGB SC(1.00,0.00,0.00,) cs:DeviceRGB sc(0.00,0.00,1.00,) "},
      {"5 0 0 1 rg", "cs:DeviceRGB sc(5.00,0.00,0.00,1.00,) "},  // every pending operand is a component
      {"100 200 re", "re(0,0,100,200) "},                       // missing operands read as 0
      {"1 2 foo 3 w", "?foo w3 "},                               // unknown operators drop pending operands
      {"0 0 5 5 re F f", "re(0,0,5,5) ?F fill end "},           // F is no fill
      {"2 g", "cs:DeviceGray sc(1.00,) "},                       // gray clamped
      {"q BX 1 0 0 1 0 0 xyz EX Q", "q ?xyz Q "},
      {"0 0 1 1 re f > 5 w", "re(0,0,1,1) fill end "},           // a lone > ends the stream
      {"[(A) -250 (B)] TJ", "show(AB,0,-250,0) "},
      {"[-100 () 200 (C)] TJ", "show(C,200,0) "},
      {"(x) Tj 3 w %comment\n4 w", "show(x) w3 w4 "},
      {"1 2 3 4 re b*", "re(1,2,3,4) close fill* stroke end "},
      {"/Unknown cs 1 sc", "cs:none sc(1.00,) "},
      {"1 0 0 1 0 0 cm 2", ""},                                 // ends mid-operator
      {"(unterminated", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Trace(c.Stream), c.Log) << c.Stream;
}

TEST(ContentStreamParser, GroupsAndMarkedContent) {
  TkwPDFCommandListRef list = Parse("/Span <</MCID 3>> BDC BT ET EMC /Tag BMC 1 w EMC BX q EX");
  ASSERT_EQ(list->Count(), 3u);
  auto* bdc = dynamic_cast<TkwPDFMarkedContentCommand*>(list->Items(0));
  ASSERT_TRUE(bdc);
  EXPECT_EQ(bdc->Tag(), "Span");
  ASSERT_TRUE(bdc->Properties());
  EXPECT_EQ(bdc->Commands().Count(), 2u);
  EXPECT_EQ(list->GetCommandCount(), 2u + 1u + 1u);
  EXPECT_THROW(list->Items(3), EkwPDFArgumentException);
  // BDC without operands ends the parse; an unclosed group is kept.
  EXPECT_EQ(Parse("1 w BDC 2 w")->Count(), 1u);
  EXPECT_EQ(Parse("/T BMC 1 w")->Count(), 1u);
  // Deep nesting is read flat beyond the bound, without exhausting the stack.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "BX ";
  EXPECT_GT(Parse(deep + "1 w")->GetCommandCount(), 0u);
}

TEST(ContentStreamParser, InlineImages) {
  // Known length: the data may contain "EI ".
  std::string known = std::string("BI /W 3 /H 1 /BPC 8 /CS /G ID ") + "EI " + "\nEI 1 w";
  TkwPDFCommandListRef list = Parse(known);
  ASSERT_EQ(list->Count(), 2u);
  auto* image = dynamic_cast<TkwPDFPaintImageCommand*>(list->Items(0));
  ASSERT_TRUE(image);
  EXPECT_EQ(std::string(image->Data().begin(), image->Data().end()), "EI ");
  EXPECT_EQ(image->ColorSpace()->GetTypeName(), "DeviceGray");

  // Filtered: a false end with another EI within ten bytes is read past.
  list = Parse("BI /W 2 /H 1 /BPC 8 /CS /RGB /F /AHx ID 00EI 11EI 22> EI Q");
  ASSERT_EQ(list->Count(), 2u);
  image = dynamic_cast<TkwPDFPaintImageCommand*>(list->Items(0));
  ASSERT_TRUE(image);
  EXPECT_EQ(std::string(image->Data().begin(), image->Data().end()), "00EI 11EI 22>");
  EXPECT_EQ(image->Filters()[0], "ASCIIHexDecode");

  // Data running to the end of the stream.
  list = Parse("BI /W 100 /H 100 /F /Fl ID xyz");
  ASSERT_EQ(list->Count(), 1u);
  EXPECT_EQ(dynamic_cast<TkwPDFPaintImageCommand*>(list->Items(0))->Data().size(), 3u);
  // An image mask with 8 bits, or a key at the very end, ends the parse.
  EXPECT_EQ(Parse("BI /IM true /BPC 8 /W 1 /H 1 ID x EI")->Count(), 0u);
  EXPECT_EQ(Parse("1 w BI /W")->Count(), 1u);
}

TEST(ContentStreamParser, WritingAndParsingAgainGivesEqualCommands) {
  const std::string stream =
      "q 1 0 0 1 72.5 -3.25 cm 0.5 w 1 J 2 j 10 M [3 1.5] 0.5 d /Perceptual ri 50 i\n"
      "BT /F1 12 Tf 1.5 Tc 2 Tw 90 Tz 14 TL 2 Tr 3 Ts 10 20 Td 0 -14 TD 1 0 0 1 5 6 Tm T*\n"
      "(Hello) Tj (next) ' 1 2 (spaced) \" [(A) -250 (BC) 30] TJ ET\n"
      "0 0 m 10 10 l 1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y h 0 0 100 50 re S s f f* B B* b b* n W W* n\n"
      "/DeviceCMYK CS 0.1 0.2 0.3 0.4 SC /Pattern cs /P1 scn 0.5 G 0.2 g 1 0 0 RG 0 1 0 rg 0 0 0 1 K 1 0 0 0 k\n"
      "/Sh1 sh /Im1 Do /GS1 gs 500 0 d0 500 0 0 0 10 10 d1\n"
      "/Tag BMC /Span <</MCID 1>> BDC 2 w EMC EMC\n"
      "BI /W 2 /H 2 /BPC 8 /CS /RGB ID abcdefghijkl\nEI Q";
  TkwPDFCommandListRef first = Parse(stream);
  EXPECT_EQ(first->GetCommandCount(), 63u);
  TkwBytes written = first->ToByteArray();
  TkwPDFCommandListRef second(new TkwPDFCommandList());
  second->Parse(nullptr, written, nullptr);
  EXPECT_TRUE(first->Equals(*second)) << std::string(written.begin(), written.end());
  // Unregistered operators are dropped and compatibility sections flattened on writing.
  TkwBytes flat = Parse("BX 1 w foo EX")->ToByteArray();
  EXPECT_EQ(std::string(flat.begin(), flat.end()), " 1 w\n");
}

TEST(CommandFactory, RegistryHoldsEveryOperatorOnce) {
  // The 73 operators of the content-stream syntax. Marked content, compatibility
  // sections and inline images are read by the parser itself; MP, DP and the
  // obsolete F have no command (they stay unknown commands); every other
  // operator has a registered command, once.
  const std::set<std::string> all = {
      "b",  "B",  "b*", "B*", "BDC", "BI", "BMC", "BT", "BX", "c",  "cm", "CS", "cs", "d",  "d0", "d1", "Do", "DP",
      "EI", "EMC", "ET", "EX", "f",  "F",  "f*", "G",  "g",  "gs", "h",  "i",  "ID", "j",  "J",  "K",  "k",  "l",
      "m",  "M",  "MP", "n",  "q",  "Q",  "re", "RG", "rg", "ri", "s",  "S",  "SC", "sc", "SCN", "scn", "sh", "T*",
      "Tc", "Td", "TD", "Tf", "Tj", "TJ", "TL", "Tm", "Tr", "Ts", "Tw", "Tz", "v",  "w",  "W",  "W*", "y",  "'",
      "\""};
  const std::set<std::string> unregistered = {"BDC", "BMC", "EMC", "MP", "DP", "BX", "EX", "BI", "ID", "EI", "F"};
  ASSERT_EQ(all.size(), 73u);
  auto& factory = TkwPDFCommandFactory::Instance();
  for (const std::string& op : all) EXPECT_EQ(factory.IsKnownCommand(op), !unregistered.count(op)) << op;
  EXPECT_FALSE(factory.IsKnownCommand(""));
  EXPECT_EQ(factory.Count(), all.size() - unregistered.size());  // and the unknown command under no keyword
}
