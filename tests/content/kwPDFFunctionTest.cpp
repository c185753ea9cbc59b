// Functions of types 0, 2, 3 and 4 and the calculator, against values worked
// out by hand from the definitions of PDF functions.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "engine/base/kwPDFObjectParser.h"
#include "engine/content/kwPDFFunction.h"
#include "engine/content/kwPDFPostScriptCalculatorFunction.h"
#include "engine/content/kwPDFSampledFunction.h"

using namespace kw;

namespace {

TkwPDFBaseRef ParseObject(const std::string& AText) {
  TkwBytes bytes(AText.begin(), AText.end());
  TkwPDFStructureParser parser(nullptr, bytes);
  return parser.ReadObject();
}

// A function from a dictionary text and optional stream data.
TkwPDFFunctionRef MakeFunction(const std::string& ADictionary, const std::string& AData = {}) {
  TkwPDFBaseRef object = ParseObject(ADictionary);
  if (!AData.empty()) {
    auto* dictionary = kwAsDictionary(object.get());
    TkwPDFRef<TkwPDFStream> stream(new TkwPDFStream(TkwBytes(AData.begin(), AData.end()), dictionary));
    return TkwPDFCustomFunction::Parse(nullptr, stream.get());
  }
  return TkwPDFCustomFunction::Parse(nullptr, object.get());
}

void ExpectValues(const std::vector<double>& AActual, const std::vector<double>& AExpected, double ATolerance = 1e-9) {
  ASSERT_EQ(AActual.size(), AExpected.size());
  for (size_t i = 0; i < AActual.size(); ++i) EXPECT_NEAR(AActual[i], AExpected[i], ATolerance) << "output " << i;
}

}  // namespace

TEST(ExponentialFunction, EvaluatesC0PlusPowerTimesDifference) {
  struct Case {
    std::string Dictionary;
    std::vector<double> Input, Expected;
  } cases[] = {
      {"<</FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1>>", {0.25}, {0.25, 0.25, 0.25}},
      {"<</FunctionType 2 /Domain [0 1] /C0 [1 0] /C1 [0 1] /N 2>>", {0.5}, {0.75, 0.25}},
      {"<</FunctionType 2 /Domain [0 1] /N 1>>", {0.3}, {0.3}},                          // C0 [0], C1 [1]
      {"<</FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1>>", {2}, {1}},               // clipped into the domain
      {"<</FunctionType 2 /Domain [0 1] /Range [0 0.5] /C0 [0] /C1 [1] /N 1>>", {0.8}, {0.5}},  // into the range
      {"<</FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1>>", {0.2, 0.4}, {0.2, 0.4}},  // two inputs
  };
  for (const auto& c : cases) {
    TkwPDFFunctionRef f = MakeFunction(c.Dictionary);
    ASSERT_TRUE(f) << c.Dictionary;
    EXPECT_EQ(f->Number(), 2);
    ExpectValues(f->CreateTransformedComponents(c.Input), c.Expected);
  }
}

TEST(ExponentialFunction, MalformedDefinitionsAbort) {
  EXPECT_THROW(MakeFunction("<</FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1] /N 1>>"), EkwPDFAbortException);
  EXPECT_THROW(MakeFunction("<</FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N /x>>"), EkwPDFAbortException);
}

TEST(StitchingFunction, ChoosesTheIntervalAndMapsOntoEncode) {
  const std::string f =
      "<</FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 1 0] /Functions ["
      "<</FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1>> <</FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] /N 1>>]>>";
  TkwPDFFunctionRef stitching = MakeFunction(f);
  ASSERT_TRUE(stitching);
  // x = 0.25 lies in [0, 0.5): encoded to 0.5 for the first function.
  ExpectValues(stitching->CreateTransformedComponents({0.25}), {0.5});
  // x = 0.5 belongs to the second interval [0.5, 1] with Encode [1 0]: t = 1.
  ExpectValues(stitching->CreateTransformedComponents({0.5}), {20});
  // x = 0.75: t = 0.5, 10 + 0.5 × 10.
  ExpectValues(stitching->CreateTransformedComponents({0.75}), {15});
}

TEST(StitchingFunction, SubFunctionsWithDifferentOutputCountsAreRejected) {
  EXPECT_THROW(MakeFunction("<</FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
                            "<</FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1>>"
                            "<</FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 1>>]>>"),
               EkwPDFException);
}

TEST(SampledFunction, InterpolatesEveryBitDepth) {
  struct Case {
    int Bits;
    std::string Data;  // two samples, 0 and the maximum
  } cases[] = {{1, std::string("\x40", 1)},
               {2, std::string("\x30", 1)},
               {4, std::string("\x0F", 1)},
               {8, std::string("\x00\xFF", 2)},
               {16, std::string("\x00\x00\xFF\xFF", 4)},
               {24, std::string("\x00\x00\x00\xFF\xFF\xFF", 6)},
               {32, std::string("\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 8)}};
  for (const auto& c : cases) {
    TkwPDFFunctionRef f = MakeFunction("<</FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample " +
                                           std::to_string(c.Bits) + ">>",
                                       c.Data);
    ASSERT_TRUE(f) << c.Bits;
    ExpectValues(f->CreateTransformedComponents({0.0}), {0}, 1e-9);
    ExpectValues(f->CreateTransformedComponents({1.0}), {1}, 1e-9);
    ExpectValues(f->CreateTransformedComponents({0.25}), {0.25}, 1e-9);
  }
}

TEST(SampledFunction, BilinearWithEncodeAndDecode) {
  // A 2 × 2 grid of one output: samples 0, 100 (first row), 200, 255.
  TkwPDFFunctionRef f = MakeFunction(
      "<</FunctionType 0 /Domain [0 1 0 1] /Range [0 10] /Size [2 2] /BitsPerSample 8 /Decode [0 10]>>",
      std::string("\x00\x64\xC8\xFF", 4));
  ASSERT_TRUE(f);
  // Centre: (0 + 100 + 200 + 255) / 4 = 138.75, decoded 138.75 × 10 / 255.
  ExpectValues(f->CreateTransformedComponents({0.5, 0.5}), {138.75 * 10 / 255});
  // Corner (1, 0) is sample 1 (100).
  ExpectValues(f->CreateTransformedComponents({1, 0}), {100.0 * 10 / 255});
  // Encode reverses the first input: x = 0 reads the sample at index 1.
  TkwPDFFunctionRef reversed = MakeFunction(
      "<</FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 /Encode [1 0]>>",
      std::string("\x00\xFF", 2));
  ExpectValues(reversed->CreateTransformedComponents({0}), {1});
  // Wrong number of inputs: every output is the invalid-value marker (then clipped into the range).
  ExpectValues(f->CreateTransformedComponents({0.5}), {0});
}

TEST(SampledFunction, BadTablesAreBoundedOrRefused) {
  // 12 bits cannot be read.
  EXPECT_THROW(MakeFunction("<</FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 12>>", "abc"),
               EkwPDFAbortException);
  // A huge grid is refused before anything is allocated.
  EXPECT_THROW(MakeFunction("<</FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1] "
                            "/Size [100000 100000 100000] /BitsPerSample 8>>",
                            "x"),
               EkwPDFAbortException);
  // Data shorter than the table: no samples, outputs stay bounded.
  TkwPDFFunctionRef short_ = MakeFunction(
      "<</FunctionType 0 /Domain [0 1] /Range [0 1] /Size [256] /BitsPerSample 8>>", "ab");
  ASSERT_TRUE(short_);
  ExpectValues(short_->CreateTransformedComponents({0.5}), {0});
}

TEST(CalculatorFunction, RunsTypeFourPrograms) {
  struct Case {
    std::string Program;
    std::string Range;
    std::vector<double> Input, Expected;
  } cases[] = {
      {"{ 2 mul 1 add }", "[0 10]", {0.5}, {2}},
      {"{ sqrt }", "[0 10]", {4}, {2}},
      {"{ dup 0.5 gt { pop 1 } { pop 0 } ifelse }", "[0 1]", {0.7}, {1}},
      {"{ dup 0.5 gt { pop 1 } { pop 0 } ifelse }", "[0 1]", {0.3}, {0}},
      {"{ 1 exch sub }", "[0 1]", {0.25}, {0.75}},
      {"{ dup dup }", "[0 1 0 1 0 1]", {0.4}, {0.4, 0.4, 0.4}},
      {"{ 3 1 roll }", "[0 9 0 9 0 9]", {1, 2, 3}, {3, 1, 2}},
      {"{ 1 index }", "[0 9 0 9 0 9]", {1, 2}, {1, 2, 1}},
      {"{ 2 copy }", "[0 9 0 9 0 9 0 9]", {1, 2}, {1, 2, 1, 2}},
      {"{ 7 2 idiv 7 2 mod }", "[0 9 0 9]", {}, {3, 1}},
      {"{ 2.5 floor 3 mul 4 mod 7.0 2 idiv }", "[0 9 0 9]", {}, {2, 3}},
      {"{ 90 sin 0 cos 1 0 atan }", "[-9 9 -9 9 0 360]", {}, {1, 1, 90}},
      {"{ 2 3 exp 100 log 2.5 round -2.5 truncate }", "[0 9 0 9 0 9 -9 9]", {}, {8, 2, 3, -2}},
      {"{ 1 1 add cvi 5 bitshift 12 10 and 3 4 xor }", "[0 99 0 99 0 99]", {}, {64, 8, 7}},
      {"{ true false or { 1 } if }", "[0 1]", {}, {1}},
      {"% comment\n{ 16#FF 8#10 }", "[0 999 0 999]", {}, {255, 8}},
  };
  for (const auto& c : cases) {
    TkwPDFFunctionRef f = MakeFunction("<</FunctionType 4 /Domain [-100 100 -100 100 -100 100] /Range " + c.Range + ">>",
                                       c.Program);
    ASSERT_TRUE(f) << c.Program;
    // Domain pairs must match the inputs for clipping; here they only need to be wide.
    ExpectValues(f->CreateTransformedComponents(c.Input), c.Expected, 1e-9);
  }
}

TEST(CalculatorFunction, BadProgramsFailWithoutCrashing) {
  const char* programs[] = {
      "{ add }",                 // stack underflow
      "{ 1 0 div }",             // division by zero
      "{ 1 2 3",                 // unclosed: runs to the end, leaves three values (fine)
      "} 1 {",                   // a stray brace first: no procedure
      "{ {1} }",                 // a procedure that is no operand of if / ifelse
      "{ 1 { 2 } }",
  };
  for (const char* program : programs) {
    TkwPDFFunctionRef f = MakeFunction("<</FunctionType 4 /Domain [0 1] /Range [0 9]>>", program);
    ASSERT_TRUE(f) << program;
    try {
      std::vector<double> out = f->CreateTransformedComponents({0.5});
      ASSERT_EQ(out.size(), 1u);
      EXPECT_GE(out[0], 0);
      EXPECT_LE(out[0], 9);
    } catch (const EkwPDFAbortException&) {
    }
  }
  // Deep nesting of braces is bounded.
  std::string deep(100000, '{');
  TkwPDFFunctionRef f = MakeFunction("<</FunctionType 4 /Domain [0 1] /Range [0 9]>>", deep);
  ASSERT_TRUE(f);
  EXPECT_FALSE(static_cast<TkwPDFPostScriptCalculatorFunction*>(f.get())->IsCompiled());
  // More pushes than the stack holds.
  std::string many = "{";
  for (int i = 0; i < 200; ++i) many += " 1";
  many += " }";
  f = MakeFunction("<</FunctionType 4 /Domain [0 1] /Range [0 9]>>", many);
  EXPECT_THROW(f->CreateTransformedComponents({0.5}), EkwPDFAbortException);
}

TEST(CalculatorFunction, GrayToCMYKProgramIsRecognised) {
  TkwPDFFunctionRef f = MakeFunction("<</FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]>>",
                                     "{dup 0 mul exch dup 0 mul exch dup 0 mul exch 1 mul }");
  ASSERT_TRUE(dynamic_cast<TkwPDFPostScriptGrayToCMYKColorFunction*>(f.get()));
  ExpectValues(f->CreateTransformedComponents({0.6}), {0, 0, 0, 0.6});
}

TEST(CalculatorFunction, ConcurrentEvaluationAgrees) {
  TkwPDFFunctionRef f = MakeFunction("<</FunctionType 4 /Domain [0 1] /Range [0 1]>>", "{ dup mul }");
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      std::vector<double> out;
      for (int i = 0; i < 20000; ++i) {
        double x = ((i + t) % 100) / 100.0;
        double in[1] = {x};
        f->CreateTransformedComponents(in, out);
        if (std::fabs(out[0] - x * x) > 1e-12) ++wrong;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(FunctionParse, NamesAndUnknownTypes) {
  EXPECT_TRUE(dynamic_cast<TkwPDFIdentityFunction*>(TkwPDFCustomFunction::Parse(nullptr, ParseObject("/Identity").get()).get()));
  EXPECT_FALSE(TkwPDFCustomFunction::Parse(nullptr, ParseObject("/Default").get()));
  EXPECT_FALSE(MakeFunction("<</FunctionType 7 /Domain [0 1]>>"));
  EXPECT_FALSE(MakeFunction("<</Domain [0 1]>>"));
  EXPECT_THROW(MakeFunction("<</FunctionType 4 /Domain [0 1]>>", "{ }"), EkwPDFAbortException);  // Range required
}

TEST(FunctionParse, NestingBoundary) {
  // Stitching functions around an exponential one: the innermost is read at
  // depth N; beyond 16 levels the definition is refused as a whole.
  struct TCase {
    int Levels;
    bool Readable;
  } cases[] = {{0, true}, {1, true}, {15, true}, {16, true}, {17, false}, {64, false}};
  for (const TCase& c : cases) {
    std::string text = "<</FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1>>";
    for (int i = 0; i < c.Levels; ++i)
      text = "<</FunctionType 3 /Domain [0 1] /Functions [" + text + "] /Bounds [] /Encode [0 1]>>";
    TkwPDFFunctionRef f;
    bool refused = false;
    try {
      f = MakeFunction(text);
    } catch (const EkwPDFError&) {
      refused = true;
    }
    EXPECT_EQ(!refused && f, c.Readable) << c.Levels << " levels";
    if (!refused && f) ExpectValues(f->CreateTransformedComponents({0.25}), {0.25});
  }
}
