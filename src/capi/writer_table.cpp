#include "capi/writer_table.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace dravik::capi {
namespace {

// A slot's state word: the generation above bit 32, then whether the slot
// is taken, whether its writer is live, and the number of uses.
constexpr uint64_t kTaken = uint64_t{1} << 31;
constexpr uint64_t kLive = uint64_t{1} << 30;
constexpr uint64_t kUses = kLive - 1;
static_assert(std::atomic<uint64_t>::is_always_lock_free, "uses must take no lock");

// Slot numbers stay below 2^20, so a handle holds the number and its
// generation and is never null.
constexpr unsigned kChunkSlots = 1024;
constexpr unsigned kChunks = 1023;
constexpr unsigned kSlotBits = 20;  // on 32-bit systems the generation has the other 12
constexpr unsigned kGenerationShift = sizeof(uintptr_t) >= 8 ? 32 : kSlotBits;
constexpr uint64_t kGenerationMask = sizeof(uintptr_t) >= 8 ? 0xffffffffu : 0xfffu;
static_assert(uint64_t{kChunkSlots} * kChunks < (uint64_t{1} << kSlotBits), "slot numbers fit");

struct Slot {
  std::atomic<uint64_t> state{0};
  std::atomic<CDravik*> writer{nullptr};
};

// Chunks are made when needed and kept for the life of the process; a
// chunk is counted in chunksMade only once it is in place.
std::atomic<Slot*> chunks[kChunks];
std::atomic<unsigned> chunksMade{0};
std::atomic<unsigned> nextSlot{0};

uint64_t Generation(uint64_t state) {
  return state >> 32;
}

Slot* SlotAt(unsigned number) {
  return &chunks[number / kChunkSlots].load(std::memory_order_acquire)[number % kChunkSlots];
}

dravik_writer* HandleOf(unsigned number, uint64_t generation) {
  return reinterpret_cast<dravik_writer*>(
      static_cast<uintptr_t>(generation << kGenerationShift | (number + 1)));
}

// Takes a free slot for `writer`: taken first, so no other thread takes it,
// then live once the writer is in place.
bool Take(unsigned number, CDravik* writer, uint64_t* generation) {
  Slot* slot = SlotAt(number);
  uint64_t state = slot->state.load(std::memory_order_acquire);
  if ((state & kTaken) != 0) return false;
  if (!slot->state.compare_exchange_strong(state, state | kTaken, std::memory_order_acq_rel)) return false;
  slot->writer.store(writer, std::memory_order_relaxed);
  slot->state.store(state | kTaken | kLive, std::memory_order_release);
  *generation = Generation(state);
  return true;
}

// Takes a use of a live writer; false for any other handle.
bool Acquire(const dravik_writer* handle, unsigned* number) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  const uintptr_t low = value & ((uintptr_t{1} << kGenerationShift) - 1);
  const uint64_t generation = static_cast<uint64_t>(value) >> kGenerationShift;
  if (low == 0 || low > uint64_t{kChunkSlots} * chunksMade.load(std::memory_order_acquire)) return false;
  Slot* slot = SlotAt(static_cast<unsigned>(low - 1));
  uint64_t state = slot->state.load(std::memory_order_acquire);
  for (;;) {
    if (Generation(state) != generation || (state & kLive) == 0 || (state & kUses) == kUses) return false;
    if (slot->state.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
      *number = static_cast<unsigned>(low - 1);
      return true;
    }
  }
}

// Ends a use; the last use of a retired writer deletes it and frees the
// slot for a new generation.
void Release(unsigned number) {
  Slot* slot = SlotAt(number);
  const uint64_t before = slot->state.fetch_sub(1, std::memory_order_acq_rel);
  if ((before & kUses) != 1 || (before & kLive) != 0) return;
  delete slot->writer.exchange(nullptr, std::memory_order_acquire);
  slot->state.store(((Generation(before) + 1) & kGenerationMask) << 32, std::memory_order_release);
}

}  // namespace

dravik_writer* AddWriter(CDravik* writer) {
  for (;;) {
    const unsigned made = chunksMade.load(std::memory_order_acquire);
    const unsigned slots = made * kChunkSlots;
    const unsigned start = nextSlot.load(std::memory_order_relaxed);
    // Round the table, so a slot's generations come slowly.
    for (unsigned i = 0; i < slots; ++i) {
      const unsigned number = (start + i) % slots;
      uint64_t generation = 0;
      if (Take(number, writer, &generation)) {
        nextSlot.store(number + 1, std::memory_order_relaxed);
        return HandleOf(number, generation);
      }
    }
    if (made == kChunks) break;
    if (chunks[made].load(std::memory_order_acquire) == nullptr) {
      Slot* chunk = new (std::nothrow) Slot[kChunkSlots];
      if (chunk == nullptr) break;
      Slot* none = nullptr;
      if (!chunks[made].compare_exchange_strong(none, chunk, std::memory_order_acq_rel)) delete[] chunk;
    }
    unsigned counted = made;
    chunksMade.compare_exchange_strong(counted, made + 1, std::memory_order_acq_rel);
  }
  delete writer;
  return nullptr;
}

void RemoveWriter(const dravik_writer* handle) {
  unsigned number = 0;
  if (!Acquire(handle, &number)) return;
  SlotAt(number)->state.fetch_and(~kLive, std::memory_order_acq_rel);
  Release(number);
}

WriterUse::WriterUse(const dravik_writer* handle) {
  if (Acquire(handle, &slot_)) writer_ = SlotAt(slot_)->writer.load(std::memory_order_relaxed);
}

WriterUse::~WriterUse() {
  if (writer_ != nullptr) Release(slot_);
}

}  // namespace dravik::capi
