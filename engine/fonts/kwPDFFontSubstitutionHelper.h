#pragma once
// Substitutes for fonts that cannot be registered: an installed family,
// weight and slant chosen by the font's names (style words removed and
// normalised), with metric-compatible families for the standard fonts and
// CJK families for CJK fonts without a program.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kw {

class TkwPDFCustomFont;

struct TkwPDFFontRegistratorParameters {
  std::string FName;
  int32_t FWeight = 400;
  bool FIsItalic = false;
};

class TkwFontFamilyInfo {
public:
  explicit TkwFontFamilyInfo(std::string ASystemFontName) : FSystemFontName(std::move(ASystemFontName)) {}
  const std::string& SystemFontName() const { return FSystemFontName; }
  // Normalised style word -> the installed family that carries it.
  const std::map<std::string, std::string>& AdditionalStyles() const { return FAdditionalStyles; }
  std::map<std::string, std::string>& AdditionalStyles() { return FAdditionalStyles; }

private:
  std::string FSystemFontName;
  std::map<std::string, std::string> FAdditionalStyles;
};

// The installed families by normalised family name, with aliases.
class TkwFontFamilyInfos {
public:
  // AFamilies: the installed family names; the platform's list when omitted.
  explicit TkwFontFamilyInfos(std::vector<std::string> AFamilies);
  TkwFontFamilyInfos();
  const TkwFontFamilyInfo* Find(const std::string& ANormalizedFamily) const;
  const std::vector<std::string>& Families() const { return FFamilies; }
  bool IsInstalled(const std::string& AFamily) const;

  // "Arial,BoldItalic" -> family "Arial"; normalised family "arial";
  // normalised style "bolditalic".
  static std::string GetFamily(const std::string& AName);
  static std::string NormalizeFamily(const std::string& AName);
  static std::string NormalizeStyle(const std::string& AName);

private:
  void Build();
  std::map<std::string, std::unique_ptr<TkwFontFamilyInfo>> FInfos;
  std::vector<std::string> FFamilies;
};

class TkwPDFGDIFontSubstitutionHelper {
public:
  using TkwFontFamilyFilter = std::function<bool(const std::string& ANormalizedFamily)>;

  using TkwFontFamilyInfosSource = std::function<std::shared_ptr<const TkwFontFamilyInfos>()>;

  explicit TkwPDFGDIFontSubstitutionHelper(std::shared_ptr<const TkwFontFamilyInfos> AInfos);
  // The families are asked of ASource on first need (listing the installed
  // fonts starts the system's font configuration, which documents whose
  // fonts are all embedded never need).
  explicit TkwPDFGDIFontSubstitutionHelper(TkwFontFamilyInfosSource ASource);
  // One helper over the installed families, shared by every document.
  static std::shared_ptr<TkwPDFGDIFontSubstitutionHelper> Default();

  TkwPDFFontRegistratorParameters GetSubstituteFontParameters(const TkwPDFCustomFont& AFont,
                                                              const TkwFontFamilyFilter& AFontFamilyFilter = {}) const;
  const TkwFontFamilyInfos& FontFamilyInfos() const;

private:
  mutable std::once_flag FOnce;
  mutable TkwFontFamilyInfosSource FSource;
  mutable std::shared_ptr<const TkwFontFamilyInfos> FFontFamilyInfos;
};

}  // namespace kw
