/* The public headers compile as strict C89, Dravik.h's inline Win32 names
   included. */
#include "Dravik.h"
#include "dravik_c.h"

int DravikHeaderC89Check(void) {
  return CloseHandle(NULL) ? DRAVIK_OK : DRAVIK_ERROR_ARGUMENT;
}

/* Every spelling of the stream format names one type: the C door's tag and
   name, and the class's. A pointer between two different types would not
   compile here. */
int DravikStreamFormatSpellings(void) {
  struct dravik_stream_format tagged;
  dravik_stream_format* named = &tagged;
  struct DravikStreamFormat* classTagged = named;
  DravikStreamFormat* classNamed = classTagged;
  tagged.width = 720;
  tagged.height = 576;
  if (dravik_stream_format_fill(named, "25", 4, 3) != DRAVIK_OK) {
    return 0;
  }
  return classNamed->rate_numerator == 25 && classNamed->rate_denominator == 1 &&
         classNamed->aspect_numerator == 59 && classNamed->aspect_denominator == 54;
}
