// The one place where the areas register the model classes that raw
// objects turn into. Called before the first document is read.
#include <mutex>

#include "engine/fonts/kwPDFFont.h"
#include "engine/fonts/kwPDFFontProgramEncoding.h"
#include "engine/model/kwPDFObjectFactory.h"
#include "engine/render/kwPDFColorSpace.h"
#include "engine/render/kwPDFGraphicsState.h"
#include "engine/render/kwPDFXForm.h"

namespace kw {

void kwRegisterModelClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Areas add their registrations here as they land (fonts, colour spaces,
    // images and forms, patterns and shadings, graphics-state parameters,
    // destinations, file specifications).
    kwRegisterFontClasses();
    kwRegisterFontProgramEncodingReader();
    kwRegisterColorSpaceClasses();
    kwRegisterGraphicsStateClasses();
    kwRegisterFormClasses();
  });
}

}  // namespace kw
