// FFmpeg's error codes in words.
#ifndef DRAVIK_SHOW_ENCODE_AV_TEXT_H
#define DRAVIK_SHOW_ENCODE_AV_TEXT_H

#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace dravik::show {

inline std::string AvText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

}  // namespace dravik::show

#endif
