#include <gtest/gtest.h>

#include "engine/base/kwPDFCustomRepository.h"
#include "engine/base/kwPDFObjects.h"
#include "engine/base/kwPDFUtils.h"

using namespace kw;

namespace {

// Counts destructions so that ownership rules can be observed.
struct TCounted : TkwPDFInteger {
  static inline int Destroyed = 0;
  TCounted() : TkwPDFInteger(1) {}
  ~TCounted() override { ++Destroyed; }
};

}  // namespace

TEST(ReferenceCounting, OwnershipFollowsContainersAndFields) {
  TCounted::Destroyed = 0;
  (new TCounted())->Release();  // never referenced: one Release frees it
  EXPECT_EQ(TCounted::Destroyed, 1);

  TkwPDFDictionary dict;
  auto* first = new TCounted();
  dict.Add("A", first);
  dict.Add("A", first);  // the same object again: count unchanged
  EXPECT_EQ(first->ReferenceCount(), 1);
  dict.Add("A", new TCounted());  // replacing releases the first
  EXPECT_EQ(TCounted::Destroyed, 2);

  TkwPDFCustomRepository repository;
  auto* stored = new TCounted();
  repository.Add(5, stored, false);
  repository.Add(5, new TCounted(), false);  // kept: the offer is freed
  EXPECT_EQ(TCounted::Destroyed, 3);
  EXPECT_EQ(repository.GetObject(5), stored);
  EXPECT_EQ(repository.MaxObjectNumber(), 5);
}

TEST(Dictionary, TypedLookupsAndDefaults) {
  TkwPDFDictionary d;
  d.AddInteger("I", 7);
  d.AddDouble("R", 2.6);
  d.Add("Rect", [] {
    auto* a = new TkwPDFArray();
    for (int v : {10, 200, 100, 50}) a->AddInteger(v);
    return a;
  }());
  d.AddString("Date", "D:2023");
  d.AddString("BadDate", "D:20231301");
  d.AddName("N", "Name");

  EXPECT_EQ(d.GetInteger("missing", 5), 5);
  EXPECT_EQ(d.GetInteger("missing", "alsoMissing"), kwInvalidValue);
  EXPECT_EQ(d.GetInteger("R", 0), 3);  // a real is rounded
  EXPECT_EQ(d.GetSmallInt("I", 0), 7);
  EXPECT_DOUBLE_EQ(d.GetDouble("I"), 7.0);
  EXPECT_EQ(d.GetName("N"), "Name");
  EXPECT_EQ(d.GetName("I"), "");
  TkwPDFRectangle r = d.GetRectangle("Rect");
  EXPECT_EQ(r, TkwPDFRectangle(10, 50, 100, 200));

  int y, m, day, h, n, s;
  TkwPDFUtils::DecodeDateTime(d.GetDate("Date"), y, m, day, h, n, s);
  EXPECT_EQ(y * 10000 + m * 100 + day, 20230101);
  EXPECT_EQ(d.GetDate("BadDate"), kwInvalidDate);
  EXPECT_EQ(d.GetDate("missing"), kwInvalidDate);
}

TEST(Dictionary, LargeDictionaryKeepsOrderAndLookups) {
  TkwPDFDictionary d;
  for (int i = 0; i < 100; ++i) d.AddInteger("K" + std::to_string(i), i);
  d.Remove("K50");
  d.AddInteger("K3", 33);
  EXPECT_EQ(d.Count(), 99u);
  EXPECT_EQ(d.GetInteger("K99", -1), 99);
  EXPECT_EQ(d.GetInteger("K3", -1), 33);
  EXPECT_FALSE(d.Contains("K50"));
  EXPECT_EQ(d.Keys()[50], "K51");
}

TEST(Serialization, ObjectsWriteAsPDFSyntax) {
  struct TCase {
    TkwPDFRef<TkwPDFBase> Object;
    std::string Expected;
  } cases[] = {
      {kwMake<TkwPDFName>("A B/C"), "/A#20B#2FC"},
      {kwMake<TkwPDFString>("a(b)"), "(a\\(b\\))"},
      {TkwPDFString::FromText(u"\u00e9"), "<FEFF00E9>"},
      {kwMake<TkwPDFDouble>(0.5), "0.5"},
      {kwMake<TkwPDFDouble>(3.0), "3"},
      {kwMake<TkwPDFDouble>(-0.0000001), "0"},
      {kwMake<TkwPDFReference>(12, 0), "12 0 R"},
      {kwMake<TkwPDFBoolean>(true), "true"},
  };
  for (auto& c : cases) EXPECT_EQ(kwPDFToString(c.Object.get()), c.Expected);

  auto dict = kwMake<TkwPDFDictionary>();
  dict->AddName("Type", "Page");
  auto* kids = new TkwPDFArray();
  kids->AddReference(3, 0);
  kids->AddNull();
  dict->Add("Kids", kids);
  EXPECT_EQ(kwPDFToString(dict.get()), "<</Type /Page /Kids [3 0 R null]>> ");
}

TEST(Utils, RotationsNumbersAndPageRanges) {
  for (auto [in, angle] : std::vector<std::pair<int, int>>{{90, 90}, {-270, 90}, {180, 180}, {-90, 270}, {45, 0}})
    EXPECT_EQ(TkwPDFUtils::ConvertToRotationAngle(in), angle) << in;
  EXPECT_EQ(TkwPDFUtils::NormalizeRotate(-90), 270);
  EXPECT_EQ(TkwPDFUtils::NormalizeRotate(720), 0);
  // 2147483647 = 360 * 5965232 + 127, so -2147483647 is 360 - 127 past a full turn.
  EXPECT_EQ(TkwPDFUtils::NormalizeRotate(-2147483647), 233);
  EXPECT_EQ(TkwPDFUtils::NormalizeRotate(2147483647), 127);
  EXPECT_FALSE(TkwPDFUtils::IsIntegerValid(kwInvalidValue + 0.5));
  EXPECT_TRUE(TkwPDFUtils::IsIntegerValid(0));

  EXPECT_EQ(TkwPDFUtils::ConvertToPageRanges({0, 2, 4, 5, 6}), "1,3,5-7");
  std::vector<int> pages;
  ASSERT_TRUE(TkwPDFUtils::ParsePageRanges("1,3,5-7", 7, pages));
  EXPECT_EQ(pages, (std::vector<int>{0, 2, 4, 5, 6}));
  EXPECT_FALSE(TkwPDFUtils::IsPageRangeValid("5-8", 7));
  EXPECT_FALSE(TkwPDFUtils::IsPageRangeValid("3-1", 7));
  EXPECT_FALSE(TkwPDFUtils::IsPageRangeValid("x", 7));
}

TEST(Utils, TextDecodings) {
  EXPECT_EQ(TkwPDFUtils::ConvertToText("\xFE\xFF\x4E\x2D"), u"\u4E2D");
  EXPECT_EQ(TkwPDFUtils::ConvertToText("\x80\x16\x7F"), u"\u2022\u0017-");  // PDFDocEncoding
  EXPECT_EQ(TkwPDFUtils::ConvertToStr("\x80"), u"\u20AC");                   // Windows-1252
  EXPECT_EQ(TkwPDFUtils::ToUTF8(u"\u4E2D\xD83D\xDE00"), "\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(TkwPDFUtils::FromUTF8("\xE4\xB8\xAD\xFF"), u"\u4E2D\uFFFD");
}

TEST(Dates, WrittenWithTheLocalOffset) {
  TkwDateTime t;
  ASSERT_TRUE(TkwPDFUtils::TryEncodeDateTime(2024, 2, 29, 10, 30, 0, t));
  EXPECT_EQ(TkwPDFUtils::ConvertDateToStr(t, 0), "D:20240229103000Z");
  EXPECT_EQ(TkwPDFUtils::ConvertDateToStr(t, 480), "D:20240229183000+08'00'");
  EXPECT_EQ(TkwPDFUtils::ConvertDateToStr(t, -330), "D:20240229050000-05'30'");
  EXPECT_EQ(TkwPDFUtils::ParseDate("D:20240229103000Z"), t);
}

TEST(ByteStream, BigEndianReadsAndWrites) {
  TkwPDFMemoryStream s;
  s.WriteShort(-2);
  s.WriteInt(0x01020304);
  s.WriteFixed(1.5);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadShort(), -2);
  EXPECT_EQ(s.ReadInt(), 0x01020304);
  EXPECT_DOUBLE_EQ(s.ReadFixed(), 1.5);
  EXPECT_EQ(s.ReadByte(), -1);
  EXPECT_EQ(s.ReadArray(10).size(), 0u);
  EXPECT_EQ(s.ToAlignedArray().size(), 12u);
}

TEST(Geometry, MatrixOperations) {
  auto m = TkwPDFTransformationMatrix::Multiply(TkwPDFTransformationMatrix::CreateScale(2, 3),
                                                TkwPDFTransformationMatrix::CreateTranslate(10, 20));
  TkwPointF p = m.Transform(TkwPointF{1, 1});
  EXPECT_FLOAT_EQ(p.X, 12);
  EXPECT_FLOAT_EQ(p.Y, 23);
  TkwPointF back = m.Invert().Transform(p);
  EXPECT_NEAR(back.X, 1, 1e-5);
  EXPECT_TRUE(TkwPDFTransformationMatrix().IsNull());
  EXPECT_FALSE(TkwPDFTransformationMatrix().IsIdentity());
  EXPECT_THROW(TkwPDFTransformationMatrix(0, 0, 0, 0, 1, 1).Invert(), EkwPDFException);
  EXPECT_EQ(TkwPDFRectangle(0, 0, 10, 10).Shrink(6), TkwPDFRectangle(0, 0, 10, 10));
}

TEST(Task, ForEachRunsEveryIndexAndRethrows) {
  std::vector<std::atomic<int>> hits(1000);
  TkwPDFTask::ForEach(0, 1000, [&](int64_t i) { ++hits[static_cast<size_t>(i)]; });
  for (auto& h : hits) EXPECT_EQ(h.load(), 1);
  // Nested loops on the pool's own workers complete.
  std::atomic<int> inner{0};
  TkwPDFTask::ForEach(0, 8, [&](int64_t) { TkwPDFTask::ForEach(0, 8, [&](int64_t) { ++inner; }); });
  EXPECT_EQ(inner.load(), 64);
  EXPECT_THROW(TkwPDFTask::ForEach(0, 10, [](int64_t i) { if (i == 3) throw EkwPDFException(); }),
               EkwPDFException);
}
