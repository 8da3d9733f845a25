// The encoder module (dravik-encoder.so): the encoded output and its music
// behind one entry, so that FFmpeg's libraries are loaded only when a show
// is encoded, never for a stream. Built with the engine, by the same
// compiler: C++ types cross, exceptions do not.
#ifndef DRAVIK_SHOW_ENCODE_MODULE_H
#define DRAVIK_SHOW_ENCODE_MODULE_H

#include <cstdint>
#include <string>
#include <vector>

#include "../show.h"
#include "Dravik.h"

namespace dravik::show {

struct EncoderModule {
  int version;
  // True with *why set when the show cannot be encoded as asked.
  bool (*refusal)(const ShowSpec& spec, std::string* why);
  // False with *why set when the music cannot be read.
  bool (*musicMicros)(const std::vector<std::string>& files, int64_t* micros, std::string* why);
  // Null with *why set when the encoder cannot start.
  void* (*open)(const ShowSpec& spec, int64_t framesTotal, int threads, std::string* why);
  bool (*encode)(void* encoder, const unsigned char* frame, int64_t copies, HANDLE cancel, int64_t* encoded);
  bool (*finish)(void* encoder);
  void (*abandon)(void* encoder);
  const std::string& (*error)(void* encoder);
  std::string (*failureNote)(void* encoder);
  void (*destroy)(void* encoder);
};

constexpr int kEncoderModuleVersion = 1;
using EncoderModuleEntry = const EncoderModule* (*)();
constexpr char kEncoderModuleEntryName[] = "DravikEncoderModule";
constexpr char kEncoderModuleFile[] = "dravik-encoder.so";

}  // namespace dravik::show

#endif
