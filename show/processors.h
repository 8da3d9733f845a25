// How many processors this process may run on, and how the motion show
// shares them between its threads.
#ifndef DRAVIK_SHOW_PROCESSORS_H
#define DRAVIK_SHOW_PROCESSORS_H

namespace dravik::show {

// The processors of this thread's affinity mask (what taskset or a
// container allows), else those of the machine; at least one.
int UsableProcessors();

// The motion show's default threads for `processors`: rendering threads,
// converting threads (one for every two rendering threads) and reading
// threads, together at most `processors` when it is three or more (each
// kind has at least one).
struct ThreadShare {
  int render;
  int convert;
  int read;
};
ThreadShare ShareThreads(int processors);

}  // namespace dravik::show

#endif
