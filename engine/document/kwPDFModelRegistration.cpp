// The one place, at the top of the engine, where the higher areas register
// what the lower ones need of them: the model classes that raw objects turn
// into (fonts, colour spaces, graphics states, forms, images) and the page content
// parser. Called before the first document is read.
#include "engine/document/kwPDFModelRegistration.h"

#include <mutex>

#include "engine/annotations/kwPDFAnnotation.h"
#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/fonts/kwPDFFontProgramEncoding.h"
#include "engine/model/kwPDFDestination.h"
#include "engine/model/kwPDFObjectFactory.h"
#include "engine/content/kwPDFColorSpace.h"
#include "engine/content/kwPDFCommandStreamParser.h"
#include "engine/content/kwPDFGraphicsState.h"
#include "engine/content/kwPDFPattern.h"
#include "engine/content/kwPDFXForm.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/render/kwPDFJPXCodec.h"
#include "engine/render/kwPDFJBIG2Codec.h"

namespace kw {

void kwRegisterModelClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Areas add their registrations here as they land (fonts, colour spaces,
    // images and forms, patterns and shadings, graphics-state parameters,
    // destinations, file specifications).
    kwRegisterContentParser();
    kwRegisterFontClasses();
    kwRegisterFontProgramEncodingReader();
    kwRegisterColorSpaceClasses();
    kwRegisterGraphicsStateClasses();
    kwRegisterFormClasses();
    kwRegisterImageClasses();
    kwRegisterJPXCodec();
    kwRegisterJBIG2Codec();
    kwRegisterDestinationClasses();
    kwRegisterAnnotationClasses();
    kwRegisterShadingAndPatternClasses();
  });
}

}  // namespace kw
