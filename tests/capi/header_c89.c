/* The C door's header compiles as strict C89. */
#include "dravik_c.h"

int dravik_header_c89_check(void) {
  return DRAVIK_OK;
}
