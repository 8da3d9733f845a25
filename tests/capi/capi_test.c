/* The C door, used from C: capi_tests GROUP runs one group of checks. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_test.h"
#include "dravik_c.h"
#include "dravik_display.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <pthread.h>
#  include <unistd.h>
#endif

#define CHECK_RESULT(expected, call)                                                            \
  do {                                                                                          \
    int32_t got_ = (call);                                                                      \
    if (got_ != (expected)) {                                                                   \
      fprintf(stderr, "%s:%d: %s gave %d (%s), not %d\n", __FILE__, __LINE__, #call, (int)got_, \
              dravik_result_text(got_), (int)(expected));                                       \
      ++failures;                                                                               \
    }                                                                                           \
  } while (0)

/* A picture of one colour, or of a gradient when `gradient` is set. */
static uint8_t* Picture(int width, int height, int gradient) {
  size_t bytes = (size_t)width * (size_t)height * 3;
  uint8_t* picture = (uint8_t*)malloc(bytes);
  size_t i;
  if (picture == NULL) abort();
  for (i = 0; i < bytes; ++i) picture[i] = (uint8_t)(gradient ? (i * 7) % 251 : 0x40 + i % 3 * 0x20);
  return picture;
}

/* An output on a pipe whose reader has gone. */
static void* BrokenPipe(void) {
#ifdef _WIN32
  HANDLE read = NULL;
  HANDLE write = NULL;
  if (!CreatePipe(&read, &write, NULL, 0)) return NULL;
  CloseHandle(read);
  return write;
#else
  int ends[2];
  if (pipe(ends) != 0) return NULL;
  close(ends[0]);
  return dravik_output_from_fd(ends[1]);
#endif
}

static void Version(void) {
  char expected[32];
  uint32_t version = dravik_version();
  CHECK(version == ((DRAVIK_VERSION_MAJOR << 16) | (DRAVIK_VERSION_MINOR << 8) | DRAVIK_VERSION_PATCH));
  sprintf(expected, "%d.%d.%d", DRAVIK_VERSION_MAJOR, DRAVIK_VERSION_MINOR, DRAVIK_VERSION_PATCH);
  CHECK(strcmp(dravik_version_string(), expected) == 0);
}

static void ResultTexts(void) {
  int32_t code;
  for (code = DRAVIK_ERROR_INTERNAL; code <= DRAVIK_OK; ++code) {
    const char* text = dravik_result_text(code);
    CHECK(text != NULL && strcmp(text, "Unknown result.") != 0);
    CHECK(code == DRAVIK_OK || strcmp(text, dravik_result_text(code + 1)) != 0);
  }
  CHECK(strcmp(dravik_result_text(1), "Unknown result.") == 0);
  CHECK(strcmp(dravik_result_text(-100), "Unknown result.") == 0);
}

static void NullArguments(void) {
  dravik_stream_format format = {16, 8, 25, 1, DRAVIK_PROGRESSIVE, 0, 0, DRAVIK_CHROMA_UNSTATED};
  dravik_writer* writer = dravik_writer_create(DRAVIK_FRAMED);
  uint8_t byte = 0;
  uint8_t pixel[3] = {0, 0, 0};
  uint8_t* resampled = &byte;
  CHECK(writer != NULL);
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_create_file(NULL, "null.y4m", 16, 8));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_create_file(writer, NULL, 16, 8));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_open(NULL, &byte, 16, 8, 1, 0));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_open_interlaced(NULL, &byte, 16, 8, 1, 0, 1, 0));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_open_rate(NULL, &byte, 16, 8, 25.0, 0, 0));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_open_stream(NULL, &byte, &format, 0));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_open_stream(writer, &byte, NULL, 0));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_frame_size(NULL, NULL, NULL, NULL));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_append(NULL, pixel, sizeof pixel, 1, 1, 1, NULL));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_append(writer, NULL, sizeof pixel, 1, 1, 1, NULL));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_convert(NULL, &byte, 1, &byte, 1));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_convert(writer, NULL, 1, &byte, 1));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_convert(writer, &byte, 1, NULL, 1));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_resample(NULL, 48, 4, 4, 8, 8, &resampled));
  CHECK(resampled == NULL);
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_resample(pixel, sizeof pixel, 1, 1, 8, 8, NULL));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_event_set(NULL));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_event_reset(NULL));
  /* Releasing nothing does nothing. */
  dravik_writer_close(NULL);
  dravik_writer_destroy(NULL);
  dravik_event_close(NULL);
  dravik_output_close(NULL);
  dravik_free(NULL);
  dravik_writer_destroy(writer);
}

/* What append writes, frame for frame what convert gives. */
static void FramedByPath(void) {
  const char* header = "YUV4MPEG2 W8 H4 F30000:1001 Ip A0:0\n";
  uint8_t* picture = Picture(8, 4, 1);
  uint8_t frame[48];
  uint64_t frameBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  dravik_writer* writer = dravik_writer_create(DRAVIK_FRAMED);
  Bytes stream;
  size_t copy;
  CHECK_RESULT(DRAVIK_OK, dravik_writer_create_file(writer, "framed_by_path.y4m", 8, 4));
  CHECK_RESULT(DRAVIK_OK, dravik_writer_frame_size(writer, &width, &height, &frameBytes));
  CHECK(width == 8 && height == 4 && frameBytes == 48);
  CHECK_RESULT(DRAVIK_OK, dravik_writer_convert(writer, picture, 96, frame, sizeof frame));
  CHECK_RESULT(DRAVIK_OK, dravik_writer_append(writer, picture, 96, 8, 4, 3, NULL));
  dravik_writer_close(writer);
  /* A closed writer has no frame buffer until it is opened again. */
  CHECK_RESULT(DRAVIK_ERROR_NOT_OPEN, dravik_writer_append(writer, picture, 96, 8, 4, 1, NULL));
  dravik_writer_destroy(writer);

  stream = ReadAll("framed_by_path.y4m");
  CHECK(stream.size == strlen(header) + 3 * (6 + 48));
  CHECK(StartsWith(stream, header));
  for (copy = 0; copy < 3 && stream.size == strlen(header) + 3 * 54; ++copy) {
    const uint8_t* record = stream.data + strlen(header) + copy * 54;
    CHECK(memcmp(record, "FRAME\n", 6) == 0);
    CHECK(memcmp(record + 6, frame, sizeof frame) == 0);
  }
  free(stream.data);
  free(picture);
}

/* The headers of the handle openings, and a raw writer's bare frames. */
static void HandleOpenings(void) {
  static const struct {
    const char* path;
    int32_t framed;
    int32_t opening; /* 0 standard, 1 interlaced, 2 rate, 3 stream */
    const char* header;
  } cases[] = {
      {"open_pal.y4m", DRAVIK_FRAMED, 0, "YUV4MPEG2 W12 H6 F25000:1000 Ip A0:0\n"},
      {"open_interlaced.y4m", DRAVIK_FRAMED, 1, "YUV4MPEG2 W12 H6 F30000:1001 Ib A0:0\n"},
      {"open_rate.y4m", DRAVIK_FRAMED, 2, "YUV4MPEG2 W12 H6 F12500:1000 Ip A0:0\n"},
      {"open_stream.y4m", DRAVIK_FRAMED, 3, "YUV4MPEG2 W12 H6 F24000:1001 It A10:11 C420jpeg\n"},
      {"open_raw.y4m", DRAVIK_RAW, 3, ""},
  };
  dravik_stream_format format = {10, 6, 24000, 1001, DRAVIK_TOP_FIELD_FIRST, 10, 11, DRAVIK_CHROMA_420JPEG};
  uint8_t* picture = Picture(4, 2, 0);
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    dravik_writer* writer = dravik_writer_create(cases[i].framed);
    void* output = OpenOutput(cases[i].path);
    size_t record = (cases[i].framed ? 6 : 0) + 12 * 6 * 3 / 2;
    Bytes stream;
    CHECK(output != NULL);
    /* A width of 10 becomes 12. */
    switch (cases[i].opening) {
      case 0:
        CHECK_RESULT(DRAVIK_OK, dravik_writer_open(writer, output, 10, 6, 1, 0x00FF0000u));
        break;
      case 1:
        CHECK_RESULT(DRAVIK_OK, dravik_writer_open_interlaced(writer, output, 10, 6, 0, 0, 1, 1));
        break;
      case 2:
        CHECK_RESULT(DRAVIK_OK, dravik_writer_open_rate(writer, output, 10, 6, 12.5, 0, 0));
        break;
      default:
        CHECK_RESULT(DRAVIK_OK, dravik_writer_open_stream(writer, output, &format, 0));
        break;
    }
    CHECK_RESULT(DRAVIK_OK, dravik_writer_append(writer, picture, 4 * 2 * 3, 4, 2, 2, NULL));
    dravik_writer_close(writer);
    dravik_writer_destroy(writer);
    stream = ReadAll(cases[i].path);
    if (stream.size != strlen(cases[i].header) + 2 * record || !StartsWith(stream, cases[i].header)) {
      fprintf(stderr, "%s: %u bytes\n", cases[i].path, (unsigned)stream.size);
      ++failures;
    }
    free(stream.data);
  }
  free(picture);
}

/* Values the writer cannot use: refused, nothing adopted, nothing written. */
static void Refusals(void) {
  static const dravik_stream_format formats[] = {
      {16, 7, 25, 1, DRAVIK_PROGRESSIVE, 0, 0, DRAVIK_CHROMA_UNSTATED},
      {16, 8, 0, 1, DRAVIK_PROGRESSIVE, 0, 0, DRAVIK_CHROMA_UNSTATED},
      {16, 8, 25, 1, 3, 0, 0, DRAVIK_CHROMA_UNSTATED},
      {16, 8, 25, 1, DRAVIK_PROGRESSIVE, 1, 0, DRAVIK_CHROMA_UNSTATED},
      {16, 8, 25, 1, DRAVIK_PROGRESSIVE, 0, 0, 2},
      {0, 8, 25, 1, DRAVIK_PROGRESSIVE, 0, 0, DRAVIK_CHROMA_UNSTATED},
  };
  uint8_t* picture = Picture(16, 8, 0);
  dravik_writer* writer = dravik_writer_create(DRAVIK_FRAMED);
  void* output = OpenOutput("refusals.y4m");
  size_t i;
  Bytes stream;
  for (i = 0; i < sizeof formats / sizeof formats[0]; ++i) {
    CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_open_stream(writer, output, &formats[i], 0));
  }
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_open(writer, output, 16, 0, 1, 0));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_open(writer, output, 65536, 65536, 1, 0));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_open(writer, NULL, 16, 8, 1, 0));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_open_rate(writer, output, 16, 8, -1.0, 0, 0));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_create_file(writer, "refused.y4m", 15, 8));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_append(writer, picture, 16 * 8 * 3, 0, 8, 1, NULL));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_append(writer, picture, 16 * 8 * 3, 16, -8, 1, NULL));
  /* The size is checked before the bytes (whose count never overflows), the
     bytes before the writer's state. */
  CHECK_RESULT(DRAVIK_ERROR_REFUSED,
               dravik_writer_append(writer, picture, 16 * 8 * 3, 65536, 65536, 1, NULL));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED,
               dravik_writer_append(writer, picture, UINT64_MAX, INT32_MAX, INT32_MAX, 1, NULL));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_append(writer, picture, 16 * 8 * 3 - 1, 16, 8, 1, NULL));
  /* The output was never adopted: the host still owns it. */
  dravik_writer_destroy(writer);
  dravik_output_close(output);
  stream = ReadAll("refusals.y4m");
  CHECK(stream.data != NULL && stream.size == 0);
  free(stream.data);
  free(picture);
}

static void Conversion(void) {
  /* Pictures of the frame size, smaller (centred), larger (stretched), and
     one stored top row first (resampled only: append refuses it). */
  static const struct {
    int32_t width;
    int32_t height;
  } pictures[] = {{16, 8}, {4, 2}, {20, 10}, {6, -4}};
  uint8_t* picture = Picture(16, 8, 1);
  uint8_t* frame = (uint8_t*)malloc(16 * 8 * 3 / 2 + 1);
  dravik_writer* writer = dravik_writer_create(DRAVIK_RAW);
  void* output = OpenOutput("conversion.yuv");
  size_t appended = 0;
  size_t i;
  Bytes stream;
  CHECK_RESULT(DRAVIK_OK, dravik_writer_open(writer, output, 16, 8, 1, 0));
  /* Buffers one byte short are refused before anything is read or written. */
  frame[16 * 8 * 3 / 2 - 1] = 0xA5;
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_convert(writer, picture, 16 * 8 * 3 - 1, frame, 192));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_convert(writer, picture, 16 * 8 * 3, frame, 191));
  CHECK(frame[191] == 0xA5);
  frame[192] = 0x5A;
  CHECK_RESULT(DRAVIK_OK, dravik_writer_convert(writer, picture, 16 * 8 * 3, frame, 193));
  CHECK(frame[192] == 0x5A);
  /* The same for the pictures that append and resample take. Each buffer is
     exactly as long as its size needs, so a read past it shows in ASan. */
  for (i = 0; i < sizeof pictures / sizeof pictures[0]; ++i) {
    int32_t width = pictures[i].width;
    int32_t height = pictures[i].height;
    int32_t rows = height < 0 ? -height : height;
    uint64_t bytes = (uint64_t)width * (uint64_t)rows * 3;
    uint8_t* source = Picture(width, rows, 1);
    uint8_t* resampled = source;
    CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_resample(source, bytes - 1, width, height, 8, 4, &resampled));
    CHECK(resampled == NULL);
    CHECK_RESULT(DRAVIK_OK, dravik_resample(source, bytes, width, height, 8, 4, &resampled));
    CHECK(resampled != NULL);
    dravik_free(resampled);
    if (height > 0) {
      CHECK_RESULT(DRAVIK_ERROR_ARGUMENT,
                   dravik_writer_append(writer, source, bytes - 1, width, height, 1, NULL));
      CHECK_RESULT(DRAVIK_OK, dravik_writer_append(writer, source, bytes, width, height, 1, NULL));
      ++appended;
    } else {
      CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_append(writer, source, bytes, width, height, 1, NULL));
    }
    free(source);
  }
  dravik_writer_close(writer);
  dravik_writer_destroy(writer);
  /* Only the appends with enough bytes wrote, one frame each. */
  stream = ReadAll("conversion.yuv");
  CHECK(stream.size == appended * 192);
  free(stream.data);
  free(frame);
  free(picture);
}

static void Cancel(void) {
  const char* header = "YUV4MPEG2 W16 H8 F25000:1000 Ip A0:0\n";
  uint8_t* picture = Picture(16, 8, 0);
  dravik_event* cancel = dravik_event_create();
  dravik_writer* writer = dravik_writer_create(DRAVIK_FRAMED);
  void* output = OpenOutput("cancel.y4m");
  Bytes stream;
  int32_t copies = -1;
  CHECK(cancel != NULL);
  CHECK_RESULT(DRAVIK_OK, dravik_writer_open(writer, output, 16, 8, 1, 0));
  CHECK_RESULT(DRAVIK_OK, dravik_event_set(cancel));
  /* A set event stops before the first copy, and stays set. */
  CHECK_RESULT(DRAVIK_OK, dravik_writer_append(writer, picture, 16 * 8 * 3, 16, 8, 50, cancel));
  CHECK_RESULT(DRAVIK_OK, dravik_writer_append(writer, picture, 16 * 8 * 3, 16, 8, 50, cancel));
  CHECK_RESULT(DRAVIK_OK, dravik_writer_copies_written(writer, &copies));
  CHECK(copies == 0);
  CHECK_RESULT(DRAVIK_OK, dravik_event_reset(cancel));
  CHECK_RESULT(DRAVIK_OK, dravik_writer_append(writer, picture, 16 * 8 * 3, 16, 8, 2, cancel));
  CHECK_RESULT(DRAVIK_OK, dravik_writer_copies_written(writer, &copies));
  CHECK(copies == 2);
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_copies_written(writer, NULL));
  dravik_writer_close(writer);
  dravik_writer_destroy(writer);
  dravik_event_close(cancel);
  stream = ReadAll("cancel.y4m");
  CHECK(stream.size == strlen(header) + 2 * (6 + 192));
  CHECK(StartsWith(stream, header));
  free(stream.data);
  free(picture);
}

/* The reader of a pipe that sets a cancel event once it holds the header
   and one whole record (destroying `destroy` first, when set), then reads
   to the end. */
typedef struct CancellingReader {
#ifdef _WIN32
  HANDLE read;
#else
  int read;
#endif
  dravik_event* cancel;
  dravik_writer* destroy;
  size_t cancelAfter;
  size_t bytes;
} CancellingReader;

#ifdef _WIN32
static DWORD WINAPI ReadAndCancel(void* argument) {
#else
static void* ReadAndCancel(void* argument) {
#endif
  CancellingReader* reader = (CancellingReader*)argument;
  static uint8_t block[65536];
  for (;;) {
#ifdef _WIN32
    DWORD got = 0;
    if (!ReadFile(reader->read, block, sizeof block, &got, NULL) || got == 0) break;
#else
    ssize_t got = read(reader->read, block, sizeof block);
    if (got <= 0) break;
#endif
    if (reader->bytes < reader->cancelAfter && reader->bytes + (size_t)got >= reader->cancelAfter) {
      if (reader->destroy != NULL) dravik_writer_destroy(reader->destroy);
      dravik_event_set(reader->cancel);
    }
    reader->bytes += (size_t)got;
  }
  return 0;
}

/* A cancel set by another thread stops an append between two copies. */
static void CancelFromAnotherThread(void) {
  enum {
    kW = 64,
    kH = 48,
    kRecord = 6 + kW * kH * 3 / 2,
    kCopies = 1000
  };
  const size_t header = strlen("YUV4MPEG2 W64 H48 F25000:1000 Ip A0:0\n");
  uint8_t* picture = Picture(kW, kH, 1);
  dravik_writer* writer = dravik_writer_create(DRAVIK_FRAMED);
  CancellingReader reader;
  void* output;
  int32_t copies = -1;
  reader.cancel = dravik_event_create();
  reader.destroy = NULL;
  reader.cancelAfter = header + kRecord;
  reader.bytes = 0;
#ifdef _WIN32
  {
    HANDLE thread;
    HANDLE write = NULL;
    CHECK(CreatePipe(&reader.read, &write, NULL, 0));
    output = write;
    thread = CreateThread(NULL, 0, ReadAndCancel, &reader, 0, NULL);
    CHECK(thread != NULL);
    CHECK_RESULT(DRAVIK_OK, dravik_writer_open(writer, output, kW, kH, 1, 0));
    CHECK_RESULT(DRAVIK_OK,
                 dravik_writer_append(writer, picture, kW * kH * 3, kW, kH, kCopies, reader.cancel));
    CHECK_RESULT(DRAVIK_OK, dravik_writer_copies_written(writer, &copies));
    dravik_writer_close(writer);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(reader.read);
  }
#else
  {
    pthread_t thread;
    int ends[2];
    CHECK(pipe(ends) == 0);
    reader.read = ends[0];
    output = dravik_output_from_fd(ends[1]);
    CHECK(pthread_create(&thread, NULL, ReadAndCancel, &reader) == 0);
    CHECK_RESULT(DRAVIK_OK, dravik_writer_open(writer, output, kW, kH, 1, 0));
    CHECK_RESULT(DRAVIK_OK,
                 dravik_writer_append(writer, picture, kW * kH * 3, kW, kH, kCopies, reader.cancel));
    CHECK_RESULT(DRAVIK_OK, dravik_writer_copies_written(writer, &copies));
    dravik_writer_close(writer);
    pthread_join(thread, NULL);
    close(ends[0]);
  }
#endif
  /* Whole records only, at least the one read before the cancel, far from
     all, and as many as the writer counted. */
  CHECK(reader.bytes >= header + kRecord);
  CHECK((reader.bytes - header) % kRecord == 0);
  CHECK(reader.bytes < header + (size_t)kCopies * kRecord / 2);
  CHECK(copies >= 0 && (size_t)copies == (reader.bytes - header) / kRecord);
  dravik_writer_destroy(writer);
  dravik_event_close(reader.cancel);
  free(picture);
}

/* A writer destroyed by another thread while it appends lives until the
   append returns; after that every call on it is refused. */
static void DestroyFromAnotherThread(void) {
  enum {
    kW = 64,
    kH = 48,
    kRecord = 6 + kW * kH * 3 / 2,
    kCopies = 1000
  };
  const size_t header = strlen("YUV4MPEG2 W64 H48 F25000:1000 Ip A0:0\n");
  uint8_t* picture = Picture(kW, kH, 1);
  dravik_writer* writer = dravik_writer_create(DRAVIK_FRAMED);
  CancellingReader reader;
  void* output;
  int32_t width = 0;
  reader.cancel = dravik_event_create();
  reader.destroy = writer;
  reader.cancelAfter = header + kRecord;
  reader.bytes = 0;
#ifdef _WIN32
  {
    HANDLE thread;
    HANDLE write = NULL;
    CHECK(CreatePipe(&reader.read, &write, NULL, 0));
    output = write;
    CHECK_RESULT(DRAVIK_OK, dravik_writer_open(writer, output, kW, kH, 1, 0));
    thread = CreateThread(NULL, 0, ReadAndCancel, &reader, 0, NULL);
    CHECK(thread != NULL);
    CHECK_RESULT(DRAVIK_OK,
                 dravik_writer_append(writer, picture, kW * kH * 3, kW, kH, kCopies, reader.cancel));
    CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_frame_size(writer, &width, NULL, NULL));
    /* Destroying leaves the output open: the host closes it. */
    dravik_output_close(output);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(reader.read);
  }
#else
  {
    pthread_t thread;
    int ends[2];
    CHECK(pipe(ends) == 0);
    reader.read = ends[0];
    output = dravik_output_from_fd(ends[1]);
    CHECK_RESULT(DRAVIK_OK, dravik_writer_open(writer, output, kW, kH, 1, 0));
    CHECK(pthread_create(&thread, NULL, ReadAndCancel, &reader) == 0);
    CHECK_RESULT(DRAVIK_OK,
                 dravik_writer_append(writer, picture, kW * kH * 3, kW, kH, kCopies, reader.cancel));
    CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_frame_size(writer, &width, NULL, NULL));
    dravik_output_close(output);
    pthread_join(thread, NULL);
    close(ends[0]);
  }
#endif
  CHECK(reader.bytes >= header + kRecord);
  CHECK((reader.bytes - header) % kRecord == 0);
  dravik_writer_destroy(writer);
  dravik_writer_close(writer);
  dravik_event_close(reader.cancel);
  free(picture);
}

/* Failed system calls come back as DRAVIK_ERROR_IO with the system's code. */
/* Every call on a destroyed writer is refused, whatever took its place since;
   destroying it again touches no other writer. */
static void StaleWriters(void) {
  dravik_stream_format format = {16, 8, 25, 1, DRAVIK_PROGRESSIVE, 0, 0, DRAVIK_CHROMA_UNSTATED};
  uint8_t* picture = Picture(16, 8, 0);
  uint8_t frame[16 * 8 * 3 / 2];
  int32_t width = 0;
  dravik_writer* stale = dravik_writer_create(DRAVIK_FRAMED);
  dravik_writer* live = dravik_writer_create(DRAVIK_FRAMED);
  void* output = OpenOutput("stale_writers.y4m");
  int i;
  CHECK(stale != NULL && live != NULL && output != NULL);
  dravik_writer_destroy(stale);
  dravik_writer_destroy(stale);
  /* More writers than a round of the table, so one takes the stale one's slot. */
  for (i = 0; i < 2100; ++i) {
    dravik_writer* other = dravik_writer_create(i % 2 ? DRAVIK_FRAMED : DRAVIK_RAW);
    CHECK(other != NULL && other != stale);
    CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_frame_size(stale, &width, NULL, NULL));
    dravik_writer_destroy(stale);
    CHECK_RESULT(DRAVIK_OK, dravik_writer_frame_size(other, &width, NULL, NULL));
    CHECK(width == 60);
    dravik_writer_destroy(other);
  }
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_create_file(stale, "stale.y4m", 16, 8));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_open(stale, output, 16, 8, 1, 0));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_open_interlaced(stale, output, 16, 8, 1, 0, 1, 0));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_open_rate(stale, output, 16, 8, 25.0, 0, 0));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_open_stream(stale, output, &format, 0));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_append(stale, picture, 16 * 8 * 3, 16, 8, 1, NULL));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_convert(stale, picture, 16 * 8 * 3, frame, sizeof frame));
  dravik_writer_close(stale);
  /* A pointer that never came from the library. */
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_frame_size((dravik_writer*)&format, &width, NULL, NULL));
  dravik_writer_destroy((dravik_writer*)&format);
  /* The output was adopted by no one; the live writer still works. */
  CHECK_RESULT(DRAVIK_OK, dravik_writer_open(live, output, 16, 8, 1, 0));
  CHECK_RESULT(DRAVIK_OK, dravik_writer_append(live, picture, 16 * 8 * 3, 16, 8, 1, NULL));
  dravik_writer_close(live);
  dravik_writer_destroy(live);
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_writer_frame_size(live, &width, NULL, NULL));
  CHECK(!StartsWith(ReadAll("stale.y4m"), "YUV4MPEG2"));
  free(picture);
}

/* Append and convert before any opening and after close: no stream. */
static void NotOpen(void) {
  uint8_t* picture = Picture(60, 30, 0);
  uint8_t frame[60 * 30 * 3 / 2];
  dravik_writer* writer = dravik_writer_create(DRAVIK_FRAMED);
  void* output = OpenOutput("not_open.y4m");
  Bytes stream;
  CHECK_RESULT(DRAVIK_ERROR_NOT_OPEN, dravik_writer_append(writer, picture, 60 * 30 * 3, 60, 30, 1, NULL));
  CHECK_RESULT(DRAVIK_ERROR_NOT_OPEN,
               dravik_writer_convert(writer, picture, 60 * 30 * 3, frame, sizeof frame));
  CHECK_RESULT(DRAVIK_OK, dravik_writer_open(writer, output, 60, 30, 1, 0));
  CHECK_RESULT(DRAVIK_OK, dravik_writer_convert(writer, picture, 60 * 30 * 3, frame, sizeof frame));
  CHECK_RESULT(DRAVIK_OK, dravik_writer_append(writer, picture, 60 * 30 * 3, 60, 30, 1, NULL));
  dravik_writer_close(writer);
  CHECK_RESULT(DRAVIK_ERROR_NOT_OPEN, dravik_writer_append(writer, picture, 60 * 30 * 3, 60, 30, 1, NULL));
  CHECK_RESULT(DRAVIK_ERROR_NOT_OPEN,
               dravik_writer_convert(writer, picture, 60 * 30 * 3, frame, sizeof frame));
  dravik_writer_destroy(writer);
  stream = ReadAll("not_open.y4m");
  CHECK(stream.size == strlen("YUV4MPEG2 W60 H30 F25000:1000 Ip A0:0\n") + 6 + sizeof frame);
  free(stream.data);
  free(picture);
}

/* Outputs and rates the door refuses before the writer adopts anything. */
static void RefusedOutputs(void) {
  dravik_stream_format format = {16, 8, 25, 1, DRAVIK_PROGRESSIVE, 0, 0, DRAVIK_CHROMA_UNSTATED};
  static const double noRates[] = {1e-9, 0.0004, 0.0, -0.0};
  dravik_writer* writer = dravik_writer_create(DRAVIK_FRAMED);
  dravik_event* event = dravik_event_create();
  void* output = OpenOutput("refused_outputs.y4m");
  size_t i;
  Bytes stream;
  CHECK(event != NULL && output != NULL);
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_open(writer, event, 16, 8, 1, 0));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_open_interlaced(writer, event, 16, 8, 1, 0, 1, 0));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_open_rate(writer, event, 16, 8, 25.0, 0, 1));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_open_stream(writer, event, &format, 0));
  dravik_writer_close(writer);
  /* The host's event survived the writer's close. */
  CHECK_RESULT(DRAVIK_OK, dravik_event_set(event));
  CHECK_RESULT(DRAVIK_OK, dravik_event_reset(event));
  for (i = 0; i < sizeof noRates / sizeof noRates[0]; ++i) {
    CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_writer_open_rate(writer, output, 16, 8, noRates[i], 0, 1));
  }
  /* The output is still the host's, unwritten; the smallest rate is taken. */
  CHECK_RESULT(DRAVIK_OK, dravik_writer_open_rate(writer, output, 16, 8, 0.001, 0, 0));
  dravik_writer_close(writer);
  dravik_writer_destroy(writer);
  dravik_event_close(event);
  stream = ReadAll("refused_outputs.y4m");
  CHECK(stream.size == strlen("YUV4MPEG2 W16 H8 F1:1000 Ip A0:0\n"));
  CHECK(StartsWith(stream, "YUV4MPEG2 W16 H8 F1:1000 Ip A0:0\n"));
  free(stream.data);
#ifndef _WIN32
  {
    int ends[2];
    CHECK(dravik_output_from_fd(-1) == NULL && dravik_last_error() == 6);
    CHECK(pipe(ends) == 0);
    close(ends[1]);
    CHECK(dravik_output_from_fd(ends[1]) == NULL && dravik_last_error() == 6);
    close(ends[0]);
  }
#endif
}

int DravikStreamFormatSpellings(void); /* header_c89.c */

/* The rate and aspect words, as the command line means them. */
static void StreamWords(void) {
  static const struct {
    const char* fps;
    int32_t num;
    int32_t den;
  } rates[] = {
      {"25", 25, 1},          {"25.0", 25, 1},        {"12.5", 25, 2},        {"23.976", 24000, 1001},
      {"23.98", 24000, 1001}, {"29.97", 30000, 1001}, {"59.94", 60000, 1001}, {"30000/1001", 30000, 1001},
      {"50/2", 25, 1},        {"1000", 1000, 1},      {"0.001", 1, 1000}};
  static const char* const refused[] = {"",    "0",    "0.0", "-25", "1001",         "2000/1", "25.0001",
                                        "1e3", "25/0", "/25", "25/", "1000001/1000", "2.5.0",  " 25"};
  static const struct {
    int32_t width;
    int32_t height;
    int32_t displayWidth;
    int32_t displayHeight;
    int32_t num;
    int32_t den;
  } aspects[] = {{720, 576, 16, 9, 118, 81}, {720, 576, 4, 3, 59, 54}, {704, 480, 16, 9, 40, 33},
                 {720, 480, 4, 3, 10, 11},   {640, 480, 4, 3, 1, 1},   {1920, 1080, 16, 9, 1, 1},
                 {718, 576, 16, 9, 118, 81}, {640, 480, 16, 9, 4, 3},  {720, 576, 1, 1, 4, 5}};
  dravik_stream_format format = {16, 8, 25, 1, DRAVIK_PROGRESSIVE, 7, 9, DRAVIK_CHROMA_UNSTATED};
  size_t i;
  for (i = 0; i < sizeof rates / sizeof rates[0]; ++i) {
    CHECK_RESULT(DRAVIK_OK, dravik_stream_format_fill(&format, rates[i].fps, 0, 0));
    if (format.rate_numerator != rates[i].num || format.rate_denominator != rates[i].den) {
      fprintf(stderr, "fps %s gave %d/%d\n", rates[i].fps, (int)format.rate_numerator,
              (int)format.rate_denominator);
      ++failures;
    }
  }
  CHECK(format.aspect_numerator == 7 && format.aspect_denominator == 9);
  for (i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
    CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_stream_format_fill(&format, refused[i], 16, 9));
    CHECK(format.rate_numerator == 1 && format.aspect_numerator == 7);
  }
  for (i = 0; i < sizeof aspects / sizeof aspects[0]; ++i) {
    format.width = aspects[i].width;
    format.height = aspects[i].height;
    CHECK_RESULT(DRAVIK_OK,
                 dravik_stream_format_fill(&format, NULL, aspects[i].displayWidth, aspects[i].displayHeight));
    if (format.aspect_numerator != aspects[i].num || format.aspect_denominator != aspects[i].den) {
      fprintf(stderr, "%dx%d at %d:%d gave A%d:%d\n", (int)aspects[i].width, (int)aspects[i].height,
              (int)aspects[i].displayWidth, (int)aspects[i].displayHeight, (int)format.aspect_numerator,
              (int)format.aspect_denominator);
      ++failures;
    }
  }
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_stream_format_fill(&format, NULL, 16, 0));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_stream_format_fill(&format, NULL, -16, 9));
  format.height = 0;
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_stream_format_fill(&format, "25", 16, 9));
  CHECK(format.rate_numerator == 1);
  /* Terms past the header's room are brought within it. */
  format.width = 2;
  format.height = INT32_MAX - 1;
  CHECK_RESULT(DRAVIK_OK, dravik_stream_format_fill(&format, NULL, INT32_MAX, 1));
  CHECK(format.aspect_numerator > 0 && format.aspect_numerator <= 65535 && format.aspect_denominator > 0 &&
        format.aspect_denominator <= 65535);
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_stream_format_fill(NULL, "25", 0, 0));
  CHECK(DravikStreamFormatSpellings());
}

static void SystemFailures(void) {
  uint8_t* picture = Picture(16, 8, 0);
  dravik_writer* writer = dravik_writer_create(DRAVIK_FRAMED);
  void* broken = BrokenPipe();
  uint32_t code;
  int32_t copies = -1;
  CHECK(broken != NULL);
  CHECK_RESULT(DRAVIK_ERROR_IO, dravik_writer_create_file(writer, "no such folder/out.y4m", 16, 8));
  CHECK(dravik_last_error() != 0);
  /* The header write fails; the pipe is adopted all the same. */
  CHECK_RESULT(DRAVIK_ERROR_IO, dravik_writer_open(writer, broken, 16, 8, 1, 0));
  code = dravik_last_error();
  CHECK(code == 109 || code == 232); /* ERROR_BROKEN_PIPE, ERROR_NO_DATA */
  CHECK_RESULT(DRAVIK_ERROR_IO, dravik_writer_append(writer, picture, 16 * 8 * 3, 16, 8, 3, NULL));
  code = dravik_last_error();
  CHECK(code == 109 || code == 232);
  CHECK_RESULT(DRAVIK_OK, dravik_writer_copies_written(writer, &copies));
  CHECK(copies == 0);
  /* Nothing to write: nothing fails. */
  CHECK_RESULT(DRAVIK_OK, dravik_writer_append(writer, picture, 16 * 8 * 3, 16, 8, 0, NULL));
  dravik_writer_close(writer);
#ifndef _WIN32
  /* A full disk: a raw writer opens, and its first copy fails. */
  {
    dravik_writer* raw = dravik_writer_create(DRAVIK_RAW);
    void* full = dravik_output_from_fd(open("/dev/full", O_WRONLY | O_CLOEXEC));
    if (full != NULL) {
      CHECK_RESULT(DRAVIK_OK, dravik_writer_open(raw, full, 16, 8, 1, 0));
      CHECK_RESULT(DRAVIK_ERROR_IO, dravik_writer_append(raw, picture, 16 * 8 * 3, 16, 8, 3, NULL));
      CHECK(dravik_last_error() == 112); /* ERROR_DISK_FULL */
      CHECK_RESULT(DRAVIK_OK, dravik_writer_copies_written(raw, &copies));
      CHECK(copies == 0);
      dravik_writer_close(raw);
    }
    dravik_writer_destroy(raw);
  }
#endif
  dravik_writer_destroy(writer);
  free(picture);
}

static void Resample(void) {
  uint8_t* picture = Picture(4, 2, 1);
  uint8_t* resampled = NULL;
  uint8_t* grown = NULL;
  dravik_writer* writer = dravik_writer_create(DRAVIK_RAW);
  void* output = OpenOutput("resample.yuv");
  CHECK_RESULT(DRAVIK_OK, dravik_resample(picture, 24, 4, 2, 4, 2, &resampled));
  /* The same size gives the same pixels. */
  CHECK(resampled != NULL && memcmp(resampled, picture, 4 * 2 * 3) == 0);
  dravik_free(resampled);
  /* A width of 6 becomes 8; the new buffer is a picture the writer takes. */
  CHECK_RESULT(DRAVIK_OK, dravik_resample(picture, 24, 4, 2, 6, 4, &grown));
  CHECK(grown != NULL);
  CHECK_RESULT(DRAVIK_OK, dravik_writer_open(writer, output, 8, 4, 1, 0));
  CHECK_RESULT(DRAVIK_OK, dravik_writer_append(writer, grown, 8 * 4 * 3, 8, 4, 1, NULL));
  dravik_free(grown);
  grown = picture;
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_resample(picture, 24, 4, 2, 0, 4, &grown));
  CHECK(grown == NULL);
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_resample(picture, 24, 0, 2, 8, 4, &grown));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_resample(picture, 24, 4, 2, 65536, 65536, &grown));
  /* Sizes before bytes, as for append; |INT32_MIN| rows are refused, never negated into range. */
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_resample(picture, 1, 65536, 65536, 8, 4, &grown));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_resample(picture, UINT64_MAX, 1, INT32_MIN, 8, 4, &grown));
  CHECK(grown == NULL);
  dravik_writer_close(writer);
  dravik_writer_destroy(writer);
  free(picture);
}

/* Each format and layout reaches its own converter of dravik_display.h. */
static void Display(void) {
  typedef int32_t(DRAVIK_DISPLAY_CALL * Converter)(const uint8_t*, int32_t, const uint8_t*, int32_t,
                                                   const uint8_t*, int32_t, int32_t, int32_t, uint8_t*,
                                                   int32_t);
  static const Converter converters[6][3] = {
      {DravikI420ToBgra32, DravikI420ToBgra32BottomUp, DravikI420ToBgra32Doubled},
      {DravikI420ToRgba32, DravikI420ToRgba32BottomUp, DravikI420ToRgba32Doubled},
      {DravikI420ToBgr24, DravikI420ToBgr24BottomUp, DravikI420ToBgr24Doubled},
      {DravikI420ToRgb565, DravikI420ToRgb565BottomUp, DravikI420ToRgb565Doubled},
      {DravikI420ToRgb555, DravikI420ToRgb555BottomUp, DravikI420ToRgb555Doubled},
      {DravikI420ToPalette8, DravikI420ToPalette8BottomUp, DravikI420ToPalette8Doubled},
  };
  static const int32_t pixelBytes[6] = {4, 4, 3, 2, 2, 1};
  /* Odd sizes: chroma planes of 4 x 3 samples. */
  enum {
    kW = 7,
    kH = 5,
    kFrameBytes = 7 * 5 + 2 * 4 * 3,
    kMaxBytes = 4 * 14 * 10 + 10
  };
  uint8_t frame[kFrameBytes];
  uint8_t got[kMaxBytes];
  uint8_t want[kMaxBytes];
  const uint8_t* palette = dravik_display_palette();
  int32_t format;
  int32_t layout;
  size_t i;
  for (i = 0; i < sizeof frame; ++i) frame[i] = (uint8_t)(16 + i * 37 % 220);
  for (format = 0; format < 6; ++format) {
    for (layout = 0; layout < 3; ++layout) {
      int32_t scale = layout == DRAVIK_LAYOUT_DOUBLED ? 2 : 1;
      int32_t rowBytes = pixelBytes[format] * kW * scale;
      /* One spare byte a row, left alone. */
      int32_t step = rowBytes + 1;
      uint64_t bytes = (uint64_t)(kH * scale - 1) * (uint64_t)step + (uint64_t)rowBytes;
      memset(got, 0xEE, sizeof got);
      memset(want, 0xEE, sizeof want);
      CHECK(converters[format][layout](frame, kW, frame + kW * kH, 4, frame + kW * kH + 12, 4, kW, kH, want,
                                       step) == DRAVIK_DISPLAY_OK);
      CHECK_RESULT(DRAVIK_OK,
                   dravik_display_frame(frame, sizeof frame, kW, kH, format, layout, got, bytes, step));
      CHECK(memcmp(got, want, sizeof got) == 0);
      /* A byte short of the last row, or of the frame: nothing written. */
      memset(got, 0xEE, sizeof got);
      CHECK_RESULT(DRAVIK_ERROR_ARGUMENT,
                   dravik_display_frame(frame, sizeof frame, kW, kH, format, layout, got, bytes - 1, step));
      CHECK_RESULT(DRAVIK_ERROR_ARGUMENT,
                   dravik_display_frame(frame, sizeof frame - 1, kW, kH, format, layout, got, bytes, step));
      CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_display_frame(frame, sizeof frame, kW, kH, format, layout,
                                                              got, bytes, rowBytes - 1));
      CHECK(got[0] == 0xEE && got[bytes - 1] == 0xEE);
      /* Step 0: packed rows. */
      CHECK_RESULT(DRAVIK_OK, dravik_display_frame(frame, sizeof frame, kW, kH, format, layout, got,
                                                   (uint64_t)(kH * scale) * (uint64_t)rowBytes, 0));
      CHECK(memcmp(got, want, (size_t)rowBytes) == 0);
    }
  }
  CHECK_RESULT(DRAVIK_ERROR_REFUSED,
               dravik_display_frame(frame, sizeof frame, kW, kH, 6, 0, got, sizeof got, 0));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED,
               dravik_display_frame(frame, sizeof frame, kW, kH, 0, 3, got, sizeof got, 0));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED,
               dravik_display_frame(frame, sizeof frame, 0, kH, 0, 0, got, sizeof got, 0));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED,
               dravik_display_frame(frame, sizeof frame, kW, -1, 0, 0, got, sizeof got, 0));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT,
               dravik_display_frame(NULL, sizeof frame, kW, kH, 0, 0, got, sizeof got, 0));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT,
               dravik_display_frame(frame, sizeof frame, kW, kH, 0, 0, NULL, sizeof got, 0));
  /* Sizes whose bytes no buffer here holds are refused, never overflowed. */
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT,
               dravik_display_frame(frame, sizeof frame, 1 << 20, 1 << 20, 5, 0, got, sizeof got, 0));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED,
               dravik_display_frame(frame, sizeof frame, INT32_MAX, INT32_MAX, 0, 2, got, sizeof got, 0));
  CHECK(palette == DravikDisplayPalette());
  CHECK(palette[0] == 0 && palette[1] == 0 && palette[2] == 0);
  CHECK(palette[215 * 3] == 255 && palette[215 * 3 + 1] == 255 && palette[215 * 3 + 2] == 255);
}

static const TestGroup groups[] = {
    {"version", Version},
    {"result_texts", ResultTexts},
    {"null_arguments", NullArguments},
    {"framed_by_path", FramedByPath},
    {"handle_openings", HandleOpenings},
    {"refusals", Refusals},
    {"stale_writers", StaleWriters},
    {"not_open", NotOpen},
    {"refused_outputs", RefusedOutputs},
    {"stream_words", StreamWords},
    {"conversion", Conversion},
    {"cancel", Cancel},
    {"cancel_from_another_thread", CancelFromAnotherThread},
    {"destroy_from_another_thread", DestroyFromAnotherThread},
    {"system_failures", SystemFailures},
    {"resample", Resample},
    {"display", Display},
};

int main(int argc, char** argv) {
  return RunGroups(groups, sizeof groups / sizeof groups[0], argc < 2 ? NULL : argv[1]);
}
