/*
 * Stands in for the painting device under the content interpreter. It overrides the fill, stroke,
 * clip, text and image hooks so that each call appends one line to Log instead of drawing. Fills,
 * strokes and images carry the current transform from Ctm(). Strokes also add line width and
 * stroking alpha, and text adds glyph count, text-matrix origin and advances, so a test can
 * compare Log with expected strings. The base class's GraphicsStateStackDepth is made public so
 * tests can read it.
 */
#pragma once
// An interpreter that paints nothing and logs the device calls, so that the
// interpreter is tested without pixels.
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/kwPDFCustomCommandInterpreter.h"

namespace kwtest {

class TRecordingInterpreter : public kw::TkwPDFCustomCommandInterpreter {
public:
  std::vector<std::string> Log;
  using kw::TkwPDFCustomCommandInterpreter::GraphicsStateStackDepth;

protected:
  static std::string Point(kw::TkwPointF P) {
    std::ostringstream s;
    s << P.X << "," << P.Y;
    return s.str();
  }
  std::string Ctm() const {
    std::ostringstream s;
    const auto& m = TransformMatrix();
    // + 0.0f turns -0 into 0.
    s << "[" << m.A() + 0.0f << " " << m.B() + 0.0f << " " << m.C() + 0.0f << " " << m.D() + 0.0f << " "
      << m.E() + 0.0f << " " << m.F() + 0.0f << "]";
    return s.str();
  }
  void DoFillPath(bool ANonZero) override {
    // Logs the rule, then how many paths Paths() holds, then the CTM; an identity transform with
    // one path gives "fill 1 [1 0 0 1 0 0]".
    Log.push_back(std::string(ANonZero ? "fill" : "eofill") + " " + std::to_string(Paths().size()) + " " + Ctm());
  }
  void DoStrokePath() override {
    std::ostringstream s;
    s << "stroke w=" << GraphicsState().FParameters->FLineWidth << " CA=" << GraphicsState().FParameters->FStrokingColorAlpha
      << " " << Ctm();
    Log.push_back(s.str());
  }
  void ApplyClip(bool ANonZero) override { Log.push_back(std::string("clip ") + (ANonZero ? "nz" : "eo")); }
  void DoDrawString(const kw::TkwPDFStringData& AString) override {
    std::ostringstream s;
    const auto& tm = TextState().FTextMatrix;
    s << "text " << AString.Characters.size() << " at " << tm.E() << "," << tm.F();
    for (double a : AString.Advances) s << " " << a;
    Log.push_back(s.str());
  }
  void DoDrawImage(kw::TkwPDFObject*) override { Log.push_back("image " + Ctm()); }
};

}  // namespace kwtest
