# XML documents (XMP metadata, form data) on libxml2.
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
target_link_libraries(pagelark_platform PUBLIC PkgConfig::LIBXML2)
