#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <zlib.h>

#include "engine/model/kwPDFDocumentRepository.h"
#include "support/kwPDFTemplate.h"

using namespace kw;
using kwtest::BuildPDF;

namespace {

const char* kMinimal =
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >> endobj\n"
    "4 0 obj << /Length @LENGTH >>\nstream\nBT /F1 12 Tf (Hi) Tj ET\nendstream\nendobj\n";

TkwPDFRef<TkwPDFDocumentRepository> Open(const std::string& AFile) {
  TkwPDFRef<TkwPDFDocumentRepository> r(new TkwPDFDocumentRepository(TkwBytes(AFile.begin(), AFile.end())));
  r->Open();
  return r;
}

int32_t PageCount(TkwPDFDocumentRepository& R) {
  auto* catalog = R.GetDictionary(R.RootNumber());
  return catalog ? catalog->GetDictionary("Pages")->GetInteger("Count", -1) : -1;
}

std::string Deflate(const std::string& AData) {
  uLongf size = compressBound(AData.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(AData.data()), AData.size());
  out.resize(size);
  return out;
}

}  // namespace

TEST(DocumentRepository, OpensAndLoadsLazily) {
  auto r = Open(BuildPDF(kMinimal));
  EXPECT_FALSE(r->IsRecovered());
  EXPECT_EQ(r->Version(), TkwPDFVersion::v1_7);
  // Only the catalog has been parsed; the others are still cross-reference entries.
  EXPECT_EQ(r->References().Get(3)->ObjectType(), TkwPDFBaseType::otIndirectReference);
  EXPECT_EQ(PageCount(*r), 1);
  auto* content = r->GetStream(4);
  ASSERT_TRUE(content);
  EXPECT_EQ(std::string(content->Data().begin(), content->Data().end()), "BT /F1 12 Tf (Hi) Tj ET");
  EXPECT_EQ(r->GetObject(99), nullptr);
}

TEST(DocumentRepository, CorrectsOffsetsAndFindsMovedObjects) {
  // Junk before the header shifts every offset.
  std::string junk(100, 'J');
  auto r = Open(junk + BuildPDF(kMinimal));
  EXPECT_EQ(PageCount(*r), 1);
  EXPECT_FALSE(r->IsRecovered());

  // startxref pointing 20 bytes before or after the table.
  std::string file = BuildPDF(kMinimal);
  size_t sx = file.rfind("startxref\n") + 10;
  size_t xref = std::stoul(file.substr(sx));
  for (int delta : {-20, 20}) {
    std::string moved = file.substr(0, sx) + std::to_string(xref + delta) + "\n%%EOF\n";
    auto m = Open(moved);
    EXPECT_FALSE(m->IsRecovered()) << delta;
    EXPECT_EQ(PageCount(*m), 1) << delta;
  }

  // Every table offset wrong: objects are found by their headers.
  std::string wrong = BuildPDF(kMinimal);
  for (size_t p = wrong.find(" 00000 n"); p != std::string::npos; p = wrong.find(" 00000 n", p + 1))
    wrong[p - 1] = wrong[p - 1] == '9' ? '0' : char(wrong[p - 1] + 1);
  auto w = Open(wrong);
  EXPECT_EQ(PageCount(*w), 1);
  EXPECT_TRUE(w->GetStream(4));
}

TEST(DocumentRepository, SubsectionWronglyStartingAtOneIsRenumbered) {
  std::string file = BuildPDF(kMinimal);
  size_t x = file.find("xref\n0 5");
  ASSERT_NE(x, std::string::npos);
  file.replace(x, 8, "xref\n1 5");
  auto r = Open(file);
  EXPECT_FALSE(r->IsRecovered());
  EXPECT_EQ(PageCount(*r), 1);
}

TEST(DocumentRepository, NewestRevisionWinsAndPrevLoopsEnd) {
  // The first section's Prev is patched in place to point at the second,
  // whose Prev points back at the first: the chain must end.
  std::string base = BuildPDF(kMinimal, {.TrailerEntries = "/Root 1 0 R /Prev 0000000000"});
  size_t firstXref = std::stoul(base.substr(base.rfind("startxref\n") + 10));
  size_t objOffset = base.size();
  std::string file = base + "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 7 >> endobj\n";
  size_t xref2 = file.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", objOffset);
  file += "xref\n2 1\n" + std::string(entry) + "trailer\n<< /Size 5 /Root 1 0 R /Prev " +
          std::to_string(firstXref) + " >>\nstartxref\n" + std::to_string(xref2) + "\n%%EOF\n";
  char prev[16];
  std::snprintf(prev, sizeof prev, "%010zu", xref2);
  file.replace(file.find("/Prev 0000000000") + 6, 10, prev);
  auto r = Open(file);
  EXPECT_FALSE(r->IsRecovered());
  EXPECT_EQ(PageCount(*r), 7);
}

TEST(DocumentRepository, XRefStreamsAndObjectStreams) {
  // Objects 2 and 3 live in object stream 5.
  std::string first = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n";
  std::string index = "2 0 3 " + std::to_string(first.size()) + " ";
  std::string objects = index + first + "<< /Type /Page /Parent 2 0 R >>";
  std::string compressed = Deflate(objects);
  std::string body = "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "5 0 obj << /Type /ObjStm /N 2 /First " + std::to_string(index.size()) + " /Filter /FlateDecode /Length " +
                     std::to_string(compressed.size()) + " >>\nstream\n" + compressed + "\nendstream\nendobj\n";
  std::string file = BuildPDF(body, {.XRef = kwtest::TXRefKind::Stream});
  // Point entries 2 and 3 at the object stream (type 2 entries).
  size_t data = file.find("stream\n", file.find("/Type /XRef")) + 7;
  for (int n : {2, 3}) {
    size_t e = data + static_cast<size_t>(n) * 7;
    file[e] = 2;
    file.replace(e + 1, 4, std::string("\0\0\0\5", 4));
    file.replace(e + 5, 2, std::string("\0", 1) + char(n - 2));
  }
  auto r = Open(file);
  EXPECT_FALSE(r->IsRecovered());
  EXPECT_EQ(PageCount(*r), 1);
  auto* page = r->GetDictionary(3);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetName("Type"), "Page");
  EXPECT_EQ(page->Number(), 3);
}

TEST(DocumentRepository, CrossReferenceStreamEntryWidths) {
  // W [1 2 1]: four bytes per entry.
  std::string body = std::string(kMinimal);
  std::string file = BuildPDF(body, {.AppendXRef = false});
  auto offset = [&](const std::string& h) { return kwtest::OffsetOf(file, h); };
  std::string data;
  auto put = [&](int type, size_t f2, int f3) {
    data += char(type);
    data += char((f2 >> 8) & 0xFF);
    data += char(f2 & 0xFF);
    data += char(f3);
  };
  put(0, 0, 0);
  put(1, offset("1 0 obj"), 0);
  put(1, offset("2 0 obj"), 0);
  put(1, offset("3 0 obj"), 0);
  put(1, offset("4 0 obj"), 0);
  size_t xref = file.size();
  file += "6 0 obj << /Type /XRef /Size 5 /W [1 2 1] /Root 1 0 R /Length " + std::to_string(data.size()) +
          " >>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  auto r = Open(file);
  EXPECT_FALSE(r->IsRecovered());
  EXPECT_EQ(PageCount(*r), 1);
}

TEST(DocumentRepository, RecoveryScanWhenStructureIsGone) {
  // No startxref, no %%EOF, but a trailer: the scan finds the objects.
  std::string file = BuildPDF(kMinimal);
  file = file.substr(0, file.find("xref\n")) + "trailer\n<< /Root 1 0 R >>\n";
  auto r = Open(file);
  EXPECT_TRUE(r->IsRecovered());
  EXPECT_EQ(PageCount(*r), 1);

  // Neither table nor trailer: the last catalog in the file stands in.
  std::string bare = BuildPDF(kMinimal, {.AppendXRef = false});
  auto b = Open(bare);
  EXPECT_EQ(PageCount(*b), 1);

  // In the scan, the last definition of an object wins.
  std::string twice = BuildPDF(std::string(kMinimal) + "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 2 >> endobj\n",
                               {.AppendXRef = false});
  EXPECT_EQ(PageCount(*Open(twice)), 2);

  // A table cut short, with the objects written over its end: the scan skips
  // the table's lines only, and the objects behind it are found.
  std::string header = "%PDF-1.4\nxref\n0 5\n0000000000 65535 f \n0000000017 00000 n \n";
  std::string cut = header + BuildPDF(kMinimal, {.AppendXRef = false}).substr(9) +
                    "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
  auto c = Open(cut);
  EXPECT_TRUE(c->IsRecovered());
  EXPECT_EQ(PageCount(*c), 1);

  // Neither table nor trailer, and the catalog's type is damaged: the object
  // that names a page tree stands in.
  std::string damaged = kMinimal;
  damaged.replace(damaged.find("/Type /Catalog"), 14, "/Tpe /Catalog");
  auto d = Open(BuildPDF(damaged, {.AppendXRef = false}));
  EXPECT_EQ(d->RootNumber(), 1);
  EXPECT_EQ(PageCount(*d), 1);

  // A trailer whose root is no catalog: the last catalog in the file stands in.
  std::string wrong = BuildPDF(kMinimal, {.TrailerEntries = "/Root 4 0 R"});
  auto w = Open(wrong);
  EXPECT_EQ(w->RootNumber(), 1);
}

TEST(DocumentRepository, HostileInputEndsInTheFormatError) {
  const std::string cases[] = {
      "",
      "not a pdf at all",
      "%PDF-1.4\n",
      "%PDF-1.4\nstartxref\n999999999\n%%EOF\n",
      // A stream whose Length is itself, and an object stream inside itself.
      BuildPDF("1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
               "2 0 obj << /Length 2 0 R >>\nstream\nabc\nendstream\nendobj\n"),
  };
  for (const std::string& input : cases) {
    try {
      auto r = Open(input);
      r->GetObject(2);  // must not loop
    } catch (const EkwPDFEncryptionException&) {
      ADD_FAILURE() << "wrong exception";
    } catch (const EkwPDFException& e) {
      EXPECT_STREQ(e.what(), skwPDFDocumentInvalidFormatMessage);
    }
  }
  // Absurd counts in a cross-reference table and a stream do not allocate.
  std::string huge = BuildPDF(kMinimal);
  huge.replace(huge.find("xref\n0 5"), 8, "xref\n0 2147483000");
  EXPECT_NO_THROW(Open(huge));
}

TEST(DocumentRepository, NewObjectsFindRoomAfterTheLargestNumber) {
  std::string file = BuildPDF(std::string(kMinimal) + "2147483647 0 obj (last) endobj\n", {.AppendXRef = false});
  auto r = Open(file);
  EXPECT_EQ(r->MaxObjectNumber(), 2147483647);
  int32_t number = r->AddSlot(new TkwPDFNull());
  EXPECT_GE(number, 1);
  EXPECT_NE(number, 2147483647);
  EXPECT_EQ(r->GetObject(number)->ObjectType(), TkwPDFBaseType::otNull);
}

TEST(DocumentRepository, PrevChainBoundary) {
  // Empty update sections chained by Prev in front of the one that lists the
  // objects: that one is reached through at most 4096 sections; past that the
  // chain is cut and the objects come from the recovery scan.
  const std::string base = BuildPDF(kMinimal);
  const size_t baseXref = std::stoul(base.substr(base.rfind("startxref\n") + 10));
  struct TCase {
    int Sections;
    bool Recovered;
  } cases[] = {{1, false}, {2, false}, {4095, false}, {4096, false}, {4097, true}};
  for (const TCase& c : cases) {
    std::string file = base;
    size_t prev = baseXref;
    for (int i = 1; i < c.Sections; ++i) {
      size_t at = file.size();
      file += "xref\n0 1\n0000000000 65535 f\r\ntrailer\n<< /Size 5 /Root 1 0 R /Prev " + std::to_string(prev) +
              " >>\n";
      prev = at;
    }
    file += "startxref\n" + std::to_string(prev) + "\n%%EOF\n";
    auto r = Open(file);
    EXPECT_EQ(r->IsRecovered(), c.Recovered) << c.Sections << " sections";
    EXPECT_EQ(PageCount(*r), 1) << c.Sections << " sections";
  }
}

TEST(DocumentRepository, WarningsTellWhatWasRepaired) {
  auto clean = Open(BuildPDF(kMinimal));
  clean->GetStream(4);
  EXPECT_EQ(clean->Warnings().Count(), 0u);

  // Every table offset wrong, and the content stream's Length too short.
  std::string file = BuildPDF(kMinimal);
  for (size_t p = file.find(" 00000 n"); p != std::string::npos; p = file.find(" 00000 n", p + 1))
    file[p - 1] = file[p - 1] == '9' ? '0' : char(file[p - 1] + 1);
  const size_t length = file.find("/Length ") + 8;
  const size_t digits = file.find(' ', length) - length;
  file.replace(length, digits, "5" + std::string(digits - 1, ' '));  // same size: offsets stay
  auto r = Open(file);
  ASSERT_TRUE(r->GetStream(4));
  EXPECT_EQ(std::string(r->GetStream(4)->Data().begin(), r->GetStream(4)->Data().end()), "BT /F1 12 Tf (Hi) Tj ET");
  std::vector<TkwPDFWarning> items = r->Warnings().Items();
  auto has = [&](const std::string& AText, int32_t ANumber) {
    return std::any_of(items.begin(), items.end(), [&](const TkwPDFWarning& w) {
      return w.Message.find(AText) != std::string::npos && w.ObjectNumber == ANumber && w.Offset > 0;
    });
  };
  std::string listed;
  for (const auto& w : items) listed += w.ToString() + "\n";
  EXPECT_TRUE(has("Cross-reference offset", 1)) << listed;
  EXPECT_TRUE(has("Cross-reference offset", 4)) << listed;
  EXPECT_TRUE(has("Stream Length", 4)) << listed;
  // Loading again records nothing twice.
  size_t count = r->Warnings().Count();
  r->GetStream(4);
  EXPECT_EQ(r->Warnings().Count(), count);

  // No cross-reference table at all: the scan is a warning of its own.
  std::string gone = BuildPDF(kMinimal);
  gone.resize(gone.find("xref\n"));
  auto s = Open(gone);
  EXPECT_TRUE(s->IsRecovered());
  items = s->Warnings().Items();
  EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                          [](const TkwPDFWarning& w) { return w.Message.find("scanned for objects") != std::string::npos; }));
}

TEST(Warnings, BoundedDistinctAndSafeFromManyThreads) {
  TkwPDFWarnings warnings;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&warnings] {
      for (int i = 0; i < 400; ++i) warnings.Add("damaged", i, 10 * i);
    });
  for (auto& t : threads) t.join();
  // Four threads recorded the same 400 warnings: each is kept once.
  EXPECT_EQ(warnings.Count(), 400u);
  for (int i = 400; i < 1000; ++i) warnings.Add("damaged", i);
  EXPECT_EQ(warnings.Items().size(), TkwPDFWarnings::kMaxCount);
  EXPECT_EQ(warnings.Count(), 1000u);
  EXPECT_EQ(warnings.Items().front().ToString(), "damaged (object 0, offset 0)");
  EXPECT_EQ(TkwPDFWarning{"skipped"}.ToString(), "skipped");
  warnings.Clear();
  EXPECT_EQ(warnings.Count(), 0u);
}

TEST(DocumentRepository, LoadDepthBoundary) {
  // Object stream 100+i holds object 10+i, and its Length is object 11+i, held by
  // the next object stream: loading object 11 needs two nested loads per stream.
  // At 64 nested loads the next one finds nothing, so the stream whose Length it
  // was is read up to "endstream" instead, with a warning; the value still comes out.
  struct TCase {
    int Streams;
    int32_t Recovered;  // the object stream read without its Length, or 0
  } cases[] = {{1, 0}, {31, 0}, {32, 0}, {33, 132}, {40, 132}};
  for (const TCase& c : cases) {
    std::vector<std::string> data;
    for (int i = 1; i <= c.Streams; ++i)
      data.push_back(std::to_string(10 + i) + " 0 " + (i == 1 ? std::string("7") : std::to_string(data.back().size())));
    std::string body = "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                       "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n";
    for (int i = 1; i <= c.Streams; ++i) {
      const std::string& d = data[static_cast<size_t>(i - 1)];
      std::string length = i < c.Streams ? std::to_string(11 + i) + " 0 R" : std::to_string(d.size());
      body += std::to_string(100 + i) + " 0 obj << /Type /ObjStm /N 1 /First " +
              std::to_string(d.find(' ', d.find(' ') + 1) + 1) + " /Length " + length + " >>\nstream\n" + d +
              "\nendstream\nendobj\n";
    }
    std::string file = BuildPDF(body, {.XRef = kwtest::TXRefKind::Stream});
    size_t entries = file.find("stream\n", file.find("/Type /XRef")) + 7;
    for (int i = 1; i <= c.Streams; ++i) {
      size_t e = entries + static_cast<size_t>(10 + i) * 7;
      file.replace(e, 7, std::string("\2\0\0\0", 4) + char(100 + i) + std::string("\0\0", 2));
    }
    auto r = Open(file);
    auto* value = kwAsInteger(r->GetObject(11));
    ASSERT_TRUE(value) << c.Streams;
    EXPECT_EQ(value->Value(), 7) << c.Streams;
    int32_t recovered = 0;
    for (const TkwPDFWarning& w : r->Warnings().Items())
      if (w.Message.find("Stream Length") != std::string::npos) recovered = w.ObjectNumber;
    EXPECT_EQ(recovered, c.Recovered) << c.Streams << " streams";
  }
}

TEST(DocumentRepository, ObjectStreamsLetGoOfTheirDataAndDecodeAgain) {
  // Three object streams of about 700 KB decoded each: object 10 + 2i is a
  // long string, 11 + 2i a number, both in stream 101 + i. Only the newest
  // streams keep their data; an element read later from an older one is
  // decoded again and comes out whole.
  const size_t kLong = 700000;
  std::string body = "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n";
  for (int i = 0; i < 3; ++i) {
    std::string first = "(" + std::string(kLong, char('a' + i)) + ")\n";
    std::string index = std::to_string(10 + 2 * i) + " 0 " + std::to_string(11 + 2 * i) + " " +
                        std::to_string(first.size()) + " ";
    std::string compressed = Deflate(index + first + std::to_string(1000 + i));
    body += std::to_string(101 + i) + " 0 obj << /Type /ObjStm /N 2 /First " + std::to_string(index.size()) +
            " /Filter /FlateDecode /Length " + std::to_string(compressed.size()) + " >>\nstream\n" + compressed +
            "\nendstream\nendobj\n";
  }
  std::string file = BuildPDF(body, {.XRef = kwtest::TXRefKind::Stream});
  size_t entries = file.find("stream\n", file.find("/Type /XRef")) + 7;
  for (int n = 10; n < 16; ++n)
    file.replace(entries + static_cast<size_t>(n) * 7, 7,
                 std::string("\2\0\0\0", 4) + char(101 + (n - 10) / 2) + std::string("\0", 1) + char(n % 2));
  auto r = Open(file);
  auto number = [&](int32_t N) {
    auto* value = kwAsInteger(r->GetObject(N));
    return value ? value->Value() : -1;
  };
  auto text = [&](int32_t N) {
    auto* value = dynamic_cast<TkwPDFString*>(r->GetObject(N));
    return value ? value->Value() : std::string();
  };
  EXPECT_EQ(number(11), 1000);
  EXPECT_EQ(number(13), 1001);
  EXPECT_EQ(number(15), 1002);
  for (int i : {0, 1, 2, 0}) EXPECT_EQ(text(10 + 2 * i), std::string(kLong, char('a' + i))) << i;
  EXPECT_EQ(number(11), 1000);
}

TEST(DocumentRepository, DamagedFilterDataIsAWarningWithTheStreamNumber) {
  const std::string text(2000, 'x');
  const std::string flate = Deflate(text + "0123456789");
  // PNG rows of 2 bytes, the second with a row type that does not exist.
  const std::string predicted = Deflate(std::string("\x00\x01\x02\x09\x03\x04", 6));
  struct TCase {
    const char* Name;
    std::string Entries, Data, Warning;
    size_t MinimumDecoded;
  } cases[] = {
      {"sound Flate", "/Filter /FlateDecode", flate, "", text.size() + 10},
      {"Flate cut short", "/Filter /FlateDecode", flate.substr(0, flate.size() / 2), "FlateDecode data cut short", 1},
      {"Flate corrupt", "/Filter /FlateDecode", flate.substr(0, 2) + std::string(40, '\xff'), "FlateDecode data corrupt", 0},
      {"no zlib header", "/Filter /FlateDecode", "not compressed at all", "without a zlib header", 0},
      {"LZW code outside the table", "/Filter /LZWDecode", "\x80\x10\x65\x80", "LZWDecode code outside", 1},
      {"unknown predictor", "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 2 >>", predicted,
       "unknown predictor", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto r = Open(BuildPDF(std::string(kMinimal) + "5 0 obj << /Length @LENGTH " + c.Entries + " >>\nstream\n" + c.Data +
                           "\nendstream\nendobj\n"));
    TkwPDFStream* stream = r->GetStream(5);
    ASSERT_TRUE(stream);
    TkwBytes decoded = stream->UncompressData();
    EXPECT_GE(decoded.size(), c.MinimumDecoded);
    std::vector<TkwPDFWarning> items = r->Warnings().Items();
    if (c.Warning.empty()) {
      EXPECT_TRUE(items.empty());
      continue;
    }
    ASSERT_EQ(items.size(), 1u) << (items.empty() ? "" : items[0].ToString());
    EXPECT_NE(items[0].Message.find(c.Warning), std::string::npos) << items[0].Message;
    EXPECT_EQ(items[0].ObjectNumber, 5);
    stream->UncompressData();
    EXPECT_EQ(r->Warnings().Count(), 1u);  // decoding again adds nothing
  }
}

TEST(DocumentRepository, AnUnreadableObjectIsWarnedAtTheOffsetOfTheFault) {
  const std::string file = BuildPDF(std::string(kMinimal) + "5 0 obj << /A 1 /B <12zz> >> endobj\n");
  auto r = Open(file);
  // The hex string ends at its first bad digit; the keys around it stand.
  auto* object = kwAsDictionary(r->GetObject(5));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetInteger("A"), 1);
  std::vector<TkwPDFWarning> items = r->Warnings().Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].ObjectNumber, 5);
  EXPECT_NE(items[0].Message.find("Damaged syntax"), std::string::npos) << items[0].Message;
  // Inside the hex string, past the object's header.
  const int64_t hex = static_cast<int64_t>(file.find("<12zz>"));
  EXPECT_GE(items[0].Offset, hex);
  EXPECT_LE(items[0].Offset, hex + 6);
}
