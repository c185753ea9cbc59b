#pragma once
// Connects the viewer's print command to Qt's printing system through the
// report link (printing and the viewer know nothing of each other). The main
// window calls it when it is made, before any viewer prints.
namespace kw {

void kwRegisterPDFViewerPrinting();

}  // namespace kw
