// Raw fonts for vector output (PDF and printers). Qt's PDF engine embeds a
// font, and so keeps text as text, only when the font came from its font
// database; a raw font loaded from bytes is drawn as outlines. So for
// printing, a program is entered into the database under a name of its own
// (an OpenType or TrueType "name" table replaced, a Type 1 program's names
// rewritten: no installed font can match it) and the raw font is taken from
// that database font.
#include <QByteArray>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "platform/fonts/kwFontPrivate.h"

namespace kw::platform {

namespace {

uint32_t ReadU32(const QByteArray& AData, qsizetype AOffset) {
  auto b = reinterpret_cast<const unsigned char*>(AData.constData()) + AOffset;
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
uint16_t ReadU16(const QByteArray& AData, qsizetype AOffset) {
  auto b = reinterpret_cast<const unsigned char*>(AData.constData()) + AOffset;
  return uint16_t(b[0] << 8 | b[1]);
}
void PutU16(QByteArray& AOut, uint32_t AValue) {
  AOut.append(char(AValue >> 8 & 0xFF));
  AOut.append(char(AValue & 0xFF));
}
void PutU32(QByteArray& AOut, uint32_t AValue) {
  PutU16(AOut, AValue >> 16);
  PutU16(AOut, AValue & 0xFFFF);
}
uint32_t TableChecksum(const QByteArray& ATable) {
  QByteArray padded = ATable;
  while (padded.size() % 4) padded.append('\0');
  uint32_t sum = 0;
  for (qsizetype i = 0; i < padded.size(); i += 4) sum += ReadU32(padded, i);
  return sum;
}

// A "name" table naming family, style, full name and PostScript name (Mac
// Roman and Windows Unicode records).
QByteArray NameTable(const std::string& AFamily) {
  struct Record {
    uint16_t Platform, Encoding, Language, Id;
    QByteArray Text;
  };
  std::vector<Record> records;
  for (uint16_t platform : {uint16_t(1), uint16_t(3)}) {
    for (uint16_t id : {uint16_t(1), uint16_t(2), uint16_t(4), uint16_t(6)}) {
      std::string text = id == 2 ? "Regular" : AFamily;
      QByteArray bytes;
      if (platform == 1) {
        bytes = QByteArray::fromStdString(text);
      } else {
        for (char c : text) PutU16(bytes, uint8_t(c));
      }
      records.push_back({platform, uint16_t(platform == 3 ? 1 : 0), uint16_t(platform == 3 ? 0x409 : 0), id, bytes});
    }
  }
  QByteArray table, strings;
  PutU16(table, 0);
  PutU16(table, uint16_t(records.size()));
  PutU16(table, uint16_t(6 + 12 * records.size()));
  for (const Record& r : records) {
    PutU16(table, r.Platform);
    PutU16(table, r.Encoding);
    PutU16(table, r.Language);
    PutU16(table, r.Id);
    PutU16(table, uint16_t(r.Text.size()));
    PutU16(table, uint16_t(strings.size()));
    strings.append(r.Text);
  }
  return table + strings;
}

// The clear-text part of a Type 1 program with its names replaced.
QByteArray RenameType1Text(QByteArray AText, const std::string& AFamily) {
  const QByteArray name = QByteArray::fromStdString(AFamily);
  bool renamed = false;
  auto replaceValue = [&](const QByteArray& AKey, char AOpen) {
    qsizetype at = AText.indexOf(AKey);
    if (at < 0) return;
    qsizetype start = at + AKey.size();
    while (start < AText.size() && (AText[start] == ' ' || AText[start] == '\t')) ++start;
    if (start >= AText.size() || AText[start] != AOpen) return;
    qsizetype end = start + 1;
    if (AOpen == '(') {
      while (end < AText.size() && AText[end] != ')') ++end;
      if (end >= AText.size()) return;
      AText.replace(start, end + 1 - start, "(" + name + ")");
    } else {
      while (end < AText.size() && !QByteArray(" \t\r\n/[]{}()<>%").contains(AText[end])) ++end;
      AText.replace(start, end - start, "/" + name);
    }
    renamed = true;
  };
  replaceValue("/FontName", '/');
  replaceValue("/FamilyName", '(');
  replaceValue("/FullName", '(');
  return renamed ? AText : QByteArray();
}

}  // namespace

QByteArray RenameType1(const QByteArray& AData, const std::string& AFamily) {
  auto byte = [&](qsizetype i) { return uint8_t(AData[i]); };
  if (AData.size() > 6 && byte(0) == 0x80 && byte(1) == 1) {
    // PFB: the first segment is the clear text.
    uint32_t length = byte(2) | byte(3) << 8 | byte(4) << 16 | uint32_t(byte(5)) << 24;
    if (length > uint64_t(AData.size()) - 6) return {};
    QByteArray text = RenameType1Text(AData.mid(6, length), AFamily);
    if (text.isEmpty()) return {};
    QByteArray out;
    out.append(char(0x80));
    out.append(char(1));
    uint32_t n = uint32_t(text.size());
    for (int i = 0; i < 4; ++i) out.append(char(n >> (8 * i) & 0xFF));
    return out + text + AData.mid(6 + length);
  }
  if (AData.startsWith("%!")) {
    // PFA: the clear text runs up to eexec.
    qsizetype eexec = AData.indexOf("eexec");
    if (eexec < 0) return {};
    QByteArray text = RenameType1Text(AData.left(eexec), AFamily);
    return text.isEmpty() ? QByteArray() : text + AData.mid(eexec);
  }
  return {};
}

QByteArray RenameSfnt(const QByteArray& AData, const std::string& AFamily) {
  if (AData.size() < 12) return {};
  uint32_t version = ReadU32(AData, 0);
  if (version != 0x00010000u && version != 0x4F54544Fu /* OTTO */ && version != 0x74727565u /* true */) return {};
  uint16_t count = ReadU16(AData, 4);
  if (count == 0 || count > 200 || 12 + qsizetype(count) * 16 > AData.size()) return {};
  struct Table {
    uint32_t Tag;
    QByteArray Data;
  };
  std::vector<Table> tables;
  for (uint16_t i = 0; i < count; ++i) {
    qsizetype entry = 12 + qsizetype(i) * 16;
    uint32_t tag = ReadU32(AData, entry), offset = ReadU32(AData, entry + 8), length = ReadU32(AData, entry + 12);
    if (offset > uint64_t(AData.size()) || length > uint64_t(AData.size()) - offset) return {};
    if (tag == 0x6E616D65u /* name */) continue;
    tables.push_back({tag, AData.mid(offset, length)});
  }
  tables.push_back({0x6E616D65u, NameTable(AFamily)});
  std::sort(tables.begin(), tables.end(), [](const Table& A, const Table& B) { return A.Tag < B.Tag; });
  uint16_t n = uint16_t(tables.size());
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log2;
  }
  QByteArray out;
  PutU32(out, version);
  PutU16(out, n);
  PutU16(out, uint16_t(power * 16));
  PutU16(out, log2);
  PutU16(out, uint16_t(n * 16 - power * 16));
  uint32_t offset = 12 + uint32_t(n) * 16;
  QByteArray body;
  for (const Table& t : tables) {
    PutU32(out, t.Tag);
    PutU32(out, TableChecksum(t.Data));
    PutU32(out, offset + uint32_t(body.size()));
    PutU32(out, uint32_t(t.Data.size()));
    body.append(t.Data);
    while (body.size() % 4) body.append('\0');
  }
  return out + body;
}

QRawFont RawFontForPrinting(const FaceData& AFace, double APixelSize) {
  // The font database belongs to the GUI thread.
  auto* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return {};
  struct Entry {
    int FontId = -1;
    QRawFont Font;  // at the first size asked for; others are clones
  };
  static std::unordered_map<uint64_t, Entry> entries;
  static std::deque<uint64_t> order;
  auto it = entries.find(AFace.Id);
  if (it == entries.end()) {
    // A bounded number of fonts stay in the database; the oldest leave first.
    if (order.size() >= 64) {
      auto old = entries.find(order.front());
      if (old != entries.end()) {
        if (old->second.FontId >= 0) QFontDatabase::removeApplicationFont(old->second.FontId);
        entries.erase(old);
      }
      order.pop_front();
    }
    Entry entry;
    std::string family = "PagelarkPrint" + std::to_string(AFace.Id);
    QByteArray renamed = RenameSfnt(AFace.Data, family);
    if (renamed.isEmpty()) renamed = RenameType1(AFace.Data, family);
    if (!renamed.isEmpty()) entry.FontId = QFontDatabase::addApplicationFontFromData(renamed);
    if (entry.FontId >= 0 && QFontDatabase::applicationFontFamilies(entry.FontId).contains(QString::fromStdString(family))) {
      QFont font(QString::fromStdString(family));
      font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
      font.setHintingPreference(QFont::PreferNoHinting);
      font.setPixelSize(100);
      QRawFont raw = QRawFont::fromFont(font);
      if (raw.isValid() && raw.familyName() == QString::fromStdString(family)) entry.Font = raw;
    }
    it = entries.emplace(AFace.Id, entry).first;
    order.push_back(AFace.Id);
  }
  if (!it->second.Font.isValid()) return {};
  QRawFont raw = it->second.Font;
  raw.setPixelSize(APixelSize);
  return raw;
}

}  // namespace kw::platform
