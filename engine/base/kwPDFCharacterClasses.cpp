#include "engine/base/kwPDFCharacterClasses.h"

#include "engine/base/kwPDFExceptions.h"
#include "engine/base/kwPDFUtils.h"

namespace kw {

int TkwPDFCharacterClasses::ByteToHexDigit(int AByte) {
  if (IsDigit(AByte)) return AByte - '0';
  if (AByte >= 'a' && AByte <= 'f') return AByte - 'a' + 10;
  if (AByte >= 'A' && AByte <= 'F') return AByte - 'A' + 10;
  throw EkwPDFAbortException();
}

}  // namespace kw
