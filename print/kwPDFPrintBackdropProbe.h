#pragma once
// Tells whether a page can be drawn straight onto a printer. A printer keeps
// paths, text and images but gives no pixels back, so a blend mode other
// than Normal (which mixes with what lies beneath) needs the page drawn
// through a bitmap. The probe runs the page's commands and paints nothing.
#include "engine/render/kwPDFCustomCommandInterpreter.h"

namespace kw {

class TkwPDFPrintBackdropProbe : public TkwPDFCustomCommandInterpreter {
public:
  // True when drawing APage (at the view angle AAngle) blends with a backdrop.
  static bool NeedsBackdrop(TkwPDFPage& APage, TkwPDFRotationAngle AAngle);

  void DrawTransparencyGroup(TkwPDFXForm* AForm) override;

protected:
  void DoFillPath(bool) override { Check(); }
  void DoStrokePath() override { Check(); }
  void DoDrawString(const TkwPDFStringData&) override { Check(); }
  void DoDrawImage(TkwPDFObject*) override { Check(); }
  void DoDrawInlineImage(const TkwPDFPaintImageCommand&) override { Check(); }
  void DoDrawShading(TkwPDFObject*) override { Check(); }

private:
  void Check();
  bool FFound = false;
};

}  // namespace kw
