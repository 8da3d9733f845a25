/* A stream of pictures that take each road through the writer: centred on
   the background, stretched, resampled first, and cut short by a cancel. */
#include "show_stream.h"

/* The small picture fits inside the 64 by 48 stream and the large one exceeds it both ways.
   Enumerators serve as array sizes at file scope, where C does not accept a const int. */
enum {
  kWidth = 64,
  kHeight = 48,
  kSmallWidth = 30,
  kSmallHeight = 20,
  kLargeWidth = 100,
  kLargeHeight = 70
};

/* Three bytes a pixel with no row padding: 1800 and 21000 bytes. */
static uint8_t small[kSmallWidth * kSmallHeight * 3];
static uint8_t large[kLargeWidth * kLargeHeight * 3];

/* Not a fill the compiler could turn into a memset call. */
static void Gradient(uint8_t* picture, uint32_t bytes, uint32_t step) {
  uint32_t i;
  /* With step 7, byte 40 is (280 + 13) % 251 = 42. */
  for (i = 0; i < bytes; ++i) picture[i] = (uint8_t)((i * step + i / 3) % 251);
}

int32_t WriteShowStream(const char* path, OpenOutputFunction openOutput) {
  dravik_stream_format format;
  dravik_writer* writer;
  dravik_event* cancel;
  /* Null from the start, since dravik_free below is reached even when the resample was skipped. */
  uint8_t* resampled = 0;
  void* output;
  int32_t result;

  format.width = kWidth;
  format.height = kHeight;
  format.rate_numerator = 24000;
  format.rate_denominator = 1001;
  format.interlacing = DRAVIK_TOP_FIELD_FIRST;
  format.aspect_numerator = 10;
  format.aspect_denominator = 11;
  format.chroma_siting = DRAVIK_CHROMA_420JPEG;
  Gradient(small, sizeof small, 7);
  Gradient(large, sizeof large, 13);

  writer = dravik_writer_create(DRAVIK_FRAMED);
  cancel = dravik_event_create();
  if (writer == 0 || cancel == 0) return DRAVIK_ERROR_NO_MEMORY;
  output = openOutput(path);
  if (output == 0) return DRAVIK_ERROR_IO;
  result = dravik_writer_open_stream(writer, output, &format, 0x00305070u);
  /* Each step runs only while result is still DRAVIK_OK, so the first failure is kept for the
     caller. */
  if (result == DRAVIK_OK)
    result = dravik_writer_append(writer, small, sizeof small, kSmallWidth, kSmallHeight, 2, cancel);
  if (result == DRAVIK_OK)
    result = dravik_writer_append(writer, large, sizeof large, kLargeWidth, kLargeHeight, 1, cancel);
  if (result == DRAVIK_OK)
    result = dravik_resample(small, sizeof small, kSmallWidth, kSmallHeight, 50, 40, &resampled);
  /* 50 becomes 52: centred, on the background. */
  if (result == DRAVIK_OK) result = dravik_writer_append(writer, resampled, 52 * 40 * 3, 52, 40, 1, cancel);
  dravik_free(resampled);
  /* Set only now: the three earlier appends were given the same event unset. */
  if (result == DRAVIK_OK) result = dravik_event_set(cancel);
  if (result == DRAVIK_OK)
    result = dravik_writer_append(writer, large, sizeof large, kLargeWidth, kLargeHeight, 5, cancel);
  /* Reached after a failed step too. The event goes last, after the writer whose appends were
     given it. */
  dravik_writer_close(writer);
  dravik_writer_destroy(writer);
  dravik_event_close(cancel);
  return result;
}
