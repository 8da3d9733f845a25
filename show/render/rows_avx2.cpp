// The avx2 rows. Built with -mavx2; called only on CPUs that run it.
#include "rows.h"

namespace dravik::show::render {

void AddAvx2Rows(Rows& rows) {
  (void)rows;
}

}  // namespace dravik::show::render
