// pagelark-cli save: rewrites a document through the engine's writer,
// optionally encrypted.
#include <iostream>

#include "engine/base/kwPDFUtils.h"
#include "tools/cli/kwCli.h"

namespace kw::cli {
namespace {

// Pairs a word accepted by --permissions with the engine permission it grants.
struct TPermissionName {
  const char* Name;
  TkwPDFDocumentPermission Permission;
};

// Looked up by a linear scan in ParsePermissions, so the order of the entries does not matter.
const TPermissionName kPermissionNames[] = {
    {"print", TkwPDFDocumentPermission::pdpAllowPrint},
    {"print-high", TkwPDFDocumentPermission::pdpAllowPrintHighResolution},
    {"copy", TkwPDFDocumentPermission::pdpAllowCopyContent},
    {"change", TkwPDFDocumentPermission::pdpAllowEditContent},
    {"extract", TkwPDFDocumentPermission::pdpAllowExtractContent},
    {"notes", TkwPDFDocumentPermission::pdpAllowAddOrModifyTextAnnotations},
    {"fill", TkwPDFDocumentPermission::pdpAllowFillFields},
    {"assemble", TkwPDFDocumentPermission::pdpAllowAssembleDocument},
};

// Any value other than these four, an empty one included, is a usage error that lists the accepted
// choices.
TkwPDFEncryptionAlgorithmType ParseEncryption(const std::string& AValue) {
  if (AValue == "rc4-40") return TkwPDFEncryptionAlgorithmType::eatRC40Bit;
  if (AValue == "rc4-128") return TkwPDFEncryptionAlgorithmType::eatRC128Bit;
  if (AValue == "aes-128") return TkwPDFEncryptionAlgorithmType::eatAES;
  if (AValue == "aes-256") return TkwPDFEncryptionAlgorithmType::eatAES256;
  throw TUsageError{"unknown encryption: " + AValue + " (rc4-40, rc4-128, aes-128 or aes-256)"};
}

}  // namespace

// "all" and "none" count only as the whole list; otherwise each comma-separated name sets its bit,
// e.g. "print,copy" yields the print and copy bits OR-ed together, and a repeated name sets the
// same bit again.
TkwPDFDocumentPermissions ParsePermissions(const std::string& AList) {
  if (AList == "all") return kwAllPermissions;
  TkwPDFDocumentPermissions result = 0;
  if (AList == "none" || AList.empty()) return result;
  for (const std::string& name : TkwPDFUtils::Split(AList, ",")) {
    bool found = false;
    for (const TPermissionName& p : kPermissionNames)
      if (name == p.Name) {
        result |= kwPermission(p.Permission);
        found = true;
      }
    // "all" inside a longer list, such as "all,print", is not in the table and fails here.
    if (!found) throw TUsageError{"unknown permission: " + name};
  }
  return result;
}

int RunSave(const TArgs& AArgs) {
  // Exactly two positional arguments: the input file, then the output path.
  if (AArgs.Positional.size() != 2) throw TUsageError{"save needs IN and OUT"};
  const bool encrypt = AArgs.Has("--encryption");
  if (!encrypt && (AArgs.Has("--user-password") || AArgs.Has("--owner-password") || AArgs.Has("--permissions")))
    throw TUsageError{"passwords and permissions need --encryption"};
  TkwPDFSecurityOptions security;
  if (encrypt) {
    security.Enabled = true;
    security.Algorithm = ParseEncryption(AArgs.Get("--encryption"));
    security.UserPassword = TkwPDFUtils::FromUTF8(AArgs.Get("--user-password"));
    security.OwnerPassword = TkwPDFUtils::FromUTF8(AArgs.Get("--owner-password"));
    // With --encryption but no --permissions, every permission is granted.
    security.Permissions = AArgs.Has("--permissions") ? ParsePermissions(AArgs.Get("--permissions")) : kwAllPermissions;
  }
  // The options are checked before the file is opened, so a bad option fails without reading the
  // input.
  TDocumentPtr document = OpenDocument(AArgs);
  // Without --encryption the copy is written unencrypted.
  document->SecurityOptions() = security;
  // Checked before SaveToFile, so no output file is created for a document without pages.
  if (document->IsEmpty()) {
    std::cerr << "pagelark-cli: the document has no pages; nothing written\n";
    return ecError;
  }
  document->SaveToFile(AArgs.Positional[1]);
  // Reached only if SaveToFile returns; if it throws, no warnings are printed.
  if (AArgs.Has("--warnings")) PrintWarnings(std::cerr, *document);
  return ecOK;
}

}  // namespace kw::cli
