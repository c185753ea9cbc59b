# Hashes and AES come from NSS (the distribution's cryptographic library).
pkg_check_modules(NSS REQUIRED IMPORTED_TARGET nss)
target_link_libraries(pagelark_platform PUBLIC PkgConfig::NSS)
