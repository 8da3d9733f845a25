// The sse2 rows. Built with -msse2; called only on CPUs that run it.
#include "rows.h"

namespace dravik::show::render {

void AddSse2Rows(Rows& rows) {
  (void)rows;
}

}  // namespace dravik::show::render
