#pragma once
// libjpeg's error handling for our decoder and encoder: a fatal error jumps
// back to the caller with the library's message kept.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace kw::platform {

struct JpegErrorManager {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

inline void OnJpegError(j_common_ptr AInfo) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(AInfo->err);
  (*AInfo->err->format_message)(AInfo, manager->Message);
  std::longjmp(manager->Jump, 1);
}

}  // namespace kw::platform
