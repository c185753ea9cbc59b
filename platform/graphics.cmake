# Drawing, font and imaging services: QtGui underneath, fontconfig and
# FreeType for fonts, libjpeg-turbo, libtiff and libpng for the codecs.
# Only platform/ sources see these headers; the public headers are plain C++.
find_package(Qt6 REQUIRED COMPONENTS Gui)
pkg_check_modules(KW_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(KW_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(KW_LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(KW_LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(KW_LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(pagelark_platform PUBLIC
  Qt6::Gui
  PkgConfig::KW_FONTCONFIG
  PkgConfig::KW_FREETYPE
  PkgConfig::KW_LIBJPEG
  PkgConfig::KW_LIBTIFF
  PkgConfig::KW_LIBPNG)
