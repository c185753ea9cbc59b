#pragma once
// The registrations that the higher areas make for the lower ones.

namespace kw {

// Registers, once per process, the creators of every area's model classes
// (TkwPDFObjectFactory) and the page content parser (TkwPDFPageData::Commands).
void kwRegisterModelClasses();

}  // namespace kw
