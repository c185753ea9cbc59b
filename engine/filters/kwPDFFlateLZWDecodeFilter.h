#pragma once
// Flate (zlib) and LZW decoding with their predictors, and the Flate encoder.
#include "engine/filters/kwPDFPredictor.h"
#include "engine/filters/kwPDFStreamFilter.h"

namespace kw {

class TkwPDFFlateLZWDecodeFilter : public TkwPDFCustomStreamFilter {
public:
  TkwPDFFlateLZWDecodeFilter() = default;
  TkwPDFFlateLZWDecodeFilter(int32_t APredictor, int32_t AColumns, int32_t ABitsPerComponent, int32_t AColors);
  void ReadParameters(const TkwPDFDictionary* AParameters) override;
  void Write(TkwPDFDictionary& AParameters) const override;
  const TkwPDFPredictor& Predictor() const { return FPredictor; }

protected:
  TkwBytes DoDecode(const TkwBytes& AData) override;
  virtual TkwBytes DecompressData(const TkwBytes& AData) = 0;
  TkwPDFPredictor FPredictor;
};

class TkwPDFFlateDecodeFilter : public TkwPDFFlateLZWDecodeFilter {
public:
  using TkwPDFFlateLZWDecodeFilter::TkwPDFFlateLZWDecodeFilter;
  const char* GetName() const override { return "FlateDecode"; }
  const char* GetShortName() const override { return "Fl"; }
  // A zlib stream at the default compression level.
  static TkwBytes Encode(const TkwBytes& AData);
  // Inflates a zlib stream. A bad header or data of 2 bytes or less gives
  // nothing; corrupt data gives the bytes inflated before the error. Output
  // stops at ALimit bytes. ADamage, when given, says what was wrong.
  static TkwBytes Inflate(const TkwBytes& AData, size_t ALimit, std::string* ADamage = nullptr);

protected:
  TkwBytes DecompressData(const TkwBytes& AData) override { return Inflate(AData, FOutputLimit, &FDamage); }
};

class TkwPDFLZWDecodeFilter : public TkwPDFFlateLZWDecodeFilter {
public:
  using TkwPDFFlateLZWDecodeFilter::TkwPDFFlateLZWDecodeFilter;
  const char* GetName() const override { return "LZWDecode"; }
  const char* GetShortName() const override { return "LZW"; }
  void ReadParameters(const TkwPDFDictionary* AParameters) override;
  void Write(TkwPDFDictionary& AParameters) const override;
  bool EarlyChange() const { return FEarlyChange; }
  // Expands LZW codes up to the end-of-data code, the end of the input or a
  // code outside the table (then ADamage, when given, says so).
  static TkwBytes Expand(const TkwBytes& AData, bool AEarlyChange, size_t ALimit, std::string* ADamage = nullptr);

protected:
  TkwBytes DecompressData(const TkwBytes& AData) override {
    return Expand(AData, FEarlyChange, FOutputLimit, &FDamage);
  }

private:
  bool FEarlyChange = true;
};

// Collects bytes and compresses everything written so far on GetData.
class TkwPDFFlateEncoder {
public:
  void WriteByte(uint8_t AValue) { FData.push_back(AValue); }
  void WriteData(const TkwBytes& AData) { FData.insert(FData.end(), AData.begin(), AData.end()); }
  TkwBytes GetData() const { return TkwPDFFlateDecodeFilter::Encode(FData); }
  static TkwBytes Encode(const TkwBytes& AData) { return TkwPDFFlateDecodeFilter::Encode(AData); }

private:
  TkwBytes FData;
};

}  // namespace kw
