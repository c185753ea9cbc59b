#pragma once
// The interpreter that paints: paths, clipping, text, images and the
// transparency features, on a graphics object of the platform's drawing layer.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/kwPDFCustomCommandInterpreter.h"
#include "engine/render/kwPDFRenderParameters.h"
#include "engine/render/kwPDFTextFontFace.h"
#include "platform/fonts/kwFont.h"
#include "platform/graphics/kwPath.h"
#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwGraphics.h"
#include "platform/graphics/kwRegion.h"

namespace kw {

class TkwPDFCustomFont;
class TkwPDFDocumentImage;
class TkwPDFTilingPattern;
class TkwPDFType3Font;
class TkwPDFXFormGroup;
struct TkwPDFFillPath;

class TkwPDFRenderingInterpreter : public TkwPDFCustomCommandInterpreter {
public:
  TkwPDFRenderingInterpreter();
  ~TkwPDFRenderingInterpreter() override;

  // What went wrong while rendering (one line each, no duplicates).
  const std::vector<std::string>& Warnings() const { return FWarnings; }

  void ExecuteCommand(const TkwPDFCommandList& ACommands) override;
  void SaveGraphicsState() override;
  void RestoreGraphicsState() override;
  void DrawTransparencyGroup(TkwPDFXForm* AForm) override;
  // Colour operators inside a Type 3 glyph that declares itself with d1 are
  // ignored: such a glyph is a shape painted in the colour of the text.
  void SetColorSpaceForStrokingOperations(TkwPDFCustomColorSpace* ASpace) override;
  void SetColorSpaceForNonStrokingOperations(TkwPDFCustomColorSpace* ASpace) override;
  void SetColorForStrokingOperations(const TkwPDFColor& AColor) override;
  void SetColorForNonStrokingOperations(const TkwPDFColor& AColor) override;

  // Offscreen bitmaps (groups, soft masks) are never larger than the page's
  // device size; nesting of offscreen renderings stops at this depth.
  static constexpr int kMaxOffscreenDepth = 8;
  static constexpr int kMaxType3Depth = 4;

protected:
  // ---- the graphics object ----
  // A graphics object for the parameters' canvas (locked until released);
  // none without a canvas.
  virtual std::unique_ptr<platform::Graphics> AcquireGraphics();
  virtual void ReleaseGraphics();
  // Pixel units, antialiasing, pixel centres at half pixels, smooth images.
  virtual void InitializeGraphics(platform::Graphics& AGraphics);
  // What this device paints (an image-only device paints images).
  virtual bool PaintsVectors() const { return true; }

  // ---- hooks of the interpreter ----
  void BeginExport() override;
  void EndExport() override;
  TkwPointF GetBoundsOffset() const override;
  void ApplyClip(bool AUseNonzeroWindingRule) override;
  void DoFillPath(bool AUseNonzeroWindingRule) override;
  void DoStrokePath() override;
  void DoDrawString(const TkwPDFStringData& AString) override;
  void DoDrawImage(TkwPDFObject* AImage) override;
  void DoDrawInlineImage(const TkwPDFPaintImageCommand& ACommand) override;
  void DoDrawShading(TkwPDFObject* AShading) override;
  void DoEndText() override;

  // ---- drawing steps ----
  // The matrix from user space to the pixels of the current graphics object.
  platform::Matrix UserToDevice() const;
  // Runs one drawing step covering ABounds (pixels of the page's device): on
  // the graphics object directly, or offscreen and composited when the state
  // has a soft mask or a blend mode the platform cannot do itself.
  void PaintStep(const platform::RectF& ABounds, const std::function<void(platform::Graphics&)>& ADraw);
  // Fills a device path with the non-stroking colour (or ABrush when given).
  void FillDevicePath(const TkwPDFFillPath& APath, const platform::Brush* ABrush = nullptr);
  // Draws a decoded image (top row first) into the unit square of user space.
  // AMask: the image is a stencil whose opaque pixels take the fill colour.
  void DrawBitmap(const platform::Bitmap& ABitmap, bool AMask, bool ASmooth);
  // Decodes (through the document's image storage) and draws an image.
  void DrawDocumentImage(TkwPDFDocumentImage& AImage);
  // A stencil (8-bit coverage, or the alpha of a 32-bit bitmap) in the fill colour.
  platform::Bitmap ColorizeMask(const platform::Bitmap& AMask) const;
  platform::Argb FillColor() const;
  // The fill (or stroke) colour is a pattern, which paints through the pattern's own drawing.
  bool IsPatternColor(bool AStroking) const;
  platform::Argb StrokeColor() const;
  void AddWarning(const std::string& AText);

  // ---- shadings and patterns (kwPDFRenderingPatterns.cpp) ----
  // A brush that paints the fill (or stroke) pattern over ABounds (page-device
  // pixels), with the state's alpha; false when the pattern paints nothing.
  bool PatternBrush(bool AStroking, const platform::RectF& ABounds, platform::Brush& ABrush);
  // A tiling pattern's cell rendered at the resolution APatternToDevice gives
  // it (bounded), as a tiled brush placed by that matrix; uncoloured cells in AColor.
  // When the step is too large for a tile bitmap, or the tile larger than
  // ABounds, the cells meeting ABounds are drawn into a bitmap of the area.
  bool CreateTilingBitmap(TkwPDFTilingPattern& APattern, const platform::Matrix& APatternToDevice,
                          const platform::RectF& ABounds, const TkwPDFColor& AColor, double AAlpha,
                          platform::Brush& ABrush);
  // Draws the pattern's cell moved by (i·XStep, j·YStep) for each of ACells onto
  // ABitmap, pattern space mapped onto its pixels by APatternToPixels; false when canceled.
  bool RenderTilingCells(TkwPDFTilingPattern& APattern, platform::Bitmap& ABitmap,
                         const platform::Matrix& APatternToPixels, const std::vector<std::pair<int, int>>& ACells);
  // Paints the coverage of an uncoloured cell bitmap in AColor.
  static void ColorizeTilingCells(platform::Bitmap& ABitmap, platform::Argb AColor);
  // Fills a path in page-device pixels with the fill pattern.
  void FillWithPattern(const platform::Path& APath, const platform::RectF& ABounds);
  // Paints the fill pattern through a stencil placed on ADestination (its top-left,
  // top-right and bottom-left corners in page-device pixels), within ABounds.
  void FillMaskWithPattern(const platform::Bitmap& AMask, const platform::PointF (&ADestination)[3],
                           const platform::RectF& ABounds, bool ASmooth);
  // Tiling cells are never larger than this many pixels.
  static constexpr int64_t kMaxTilePixels = int64_t(1) << 22;

  platform::Graphics* FGraphics = nullptr;
  // Maps page-device pixels onto the current graphics object (a translation
  // while painting offscreen).
  platform::Matrix FGraphicsBase;

private:
  struct TClipState;
  // The effective clip: the page rectangle and the current clip.
  void UpdateClip();
  platform::RectF ClipBounds() const;
  std::optional<platform::Rect> OffscreenRect(const platform::RectF& ABounds) const;
  // Renders into a new bitmap covering ARect (page-device pixels): transparent,
  // or a copy of AInitial when it is given and of that size.
  platform::Bitmap RenderOffscreen(const platform::Rect& ARect, const std::function<void()>& ADraw,
                                   const platform::Bitmap* AInitial = nullptr);
  // The soft mask of the current state as one byte per pixel of ARect; empty when none.
  std::vector<uint8_t> RenderSoftMask(const platform::Rect& ARect);
  // Draws an offscreen bitmap at ARect with the state's alpha, soft mask and blend mode.
  void Composite(platform::Bitmap& ABitmap, const platform::Rect& ARect, double AAlpha, bool AApplySoftMask);
  bool NeedsOffscreen() const;
  // Renders AForm's content with this interpreter's page geometry on AGraphics
  // (a nested renderer for masks and groups); AClip, in device pixels, stands
  // for the page's clip when given.
  void RenderFormOn(platform::Graphics& AGraphics, const platform::Matrix& ABase, TkwPDFXForm* AForm,
                    const TkwPDFTransformationMatrix& ACtm, bool AResetTransparency,
                    const TkwRectF* AClip = nullptr);
  void StrokeSubpaths(const TkwPDFPaths& APaths, double ALineWidth, const platform::Brush& ABrush);

  // text
  const TkwPDFTextFontFace* FaceFor(TkwPDFCustomFont* AFont);
  void DrawType3String(TkwPDFType3Font& AFont, const TkwPDFStringData& AString);
  // Strokes a path given in user space with the state's pen.
  void StrokeUserPath(const platform::Path& APath);

  std::unique_ptr<platform::Graphics> FOwnedGraphics;
  bool FCanvasLocked = false;
  std::optional<platform::Region> FCurrentClip;  // page-device pixels; none: unclipped
  std::vector<std::optional<platform::Region>> FClipStack;
  const void* FAppliedClip = nullptr;  // the region node last given to the graphics object
  std::optional<platform::Path> FTextClip;  // glyph outlines collected by the clipping text modes
  std::map<const TkwPDFCustomFont*, TkwPDFTextFontFace> FFaces;
  std::vector<std::string> FWarnings;
  // The soft mask last rendered (page-device pixels), reused while the mask
  // and its matrix stay; a second use renders it for the whole page.
  struct TMaskCache {
    TkwPDFSoftMaskRef Mask;  // held, so that its address names it
    TkwPDFTransformationMatrix Matrix;
    platform::Rect Rect;
    std::vector<uint8_t> Values;
  } FMaskCache;
  std::vector<uint8_t> RenderSoftMaskArea(const platform::Rect& ARect);
  // Pixels of one band of a soft mask's group drawn at a time (2 MB of 32-bit pixels).
  static constexpr size_t kMaskBandPixels = size_t(1) << 19;
  // Inside a knockout group: each element replaces what the group holds under it.
  bool FKnockout = false;
  platform::CompositionMode CompositionForState() const;
  int FOffscreenDepth = 0;
  // Tiling cells rendered on this page, reused while the pattern, resolution and colour stay.
  struct TTileCache {
    TkwPDFObjectRef Pattern;  // held, so that its address names it
    int Width = 0, Height = 0;
    platform::Argb Color = 0;
    platform::Bitmap Bitmap;  // opaque as rendered (a brush of it copies it)
    platform::Brush Brush;
  };
  std::vector<TTileCache> FTiles;
  std::vector<const TkwPDFObject*> FPatterns;  // patterns whose cells are being rendered
  int FType3Depth = 0;
  std::vector<const TkwPDFType3Font*> FType3Fonts;
  bool FUncoloredGlyph = false;  // inside a d1 glyph procedure
};

}  // namespace kw
