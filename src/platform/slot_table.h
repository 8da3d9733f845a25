// A table of objects named by handles that are never pointers: a handle's
// value holds a slot's number and the slot's generation, so a retired,
// never-made or reused handle is told by its value alone and refused
// instead of followed. A use holds the object live: retiring it during a use
// takes effect when the last use ends. Uses take no lock (safe in a signal
// handler); adding takes none either. The Linux handles and the C door's
// writers are two such tables.
#ifndef DRAVIK_PLATFORM_SLOT_TABLE_H
#define DRAVIK_PLATFORM_SLOT_TABLE_H

#include <atomic>
#include <cstdint>
#include <new>

namespace dravik::platform {

// Why Add found no slot.
enum class SlotShortage {
  kNone,
  kEveryTaken,  // about a million objects at once
  kNoMemory
};

// Lives at namespace scope only: zero-initialized before any code runs, it
// has no constructor to run. Slots are made a chunk at a time and kept for
// the life of the process.
template <typename Object>
class SlotTable {
 public:
  // Takes a free slot, lets fill(object) set it up, and makes it live: its handle value (never 0), or 0 with
  // *shortage set.
  template <typename Fill>
  uintptr_t Add(Fill fill, SlotShortage* shortage) {
    for (;;) {
      const unsigned made = chunksMade_.load(std::memory_order_acquire);
      const unsigned slots = made * kChunkSlots;
      const unsigned start = nextSlot_.load(std::memory_order_relaxed);
      // Round the table, so a slot's generations come slowly.
      for (unsigned i = 0; i < slots; ++i) {
        const unsigned number = (start + i) % slots;
        uint64_t generation = 0;
        if (Take(number, &generation)) {
          fill(SlotAt(number)->object);
          SlotAt(number)->state.store(generation << 32 | kTaken | kLive, std::memory_order_release);
          nextSlot_.store(number + 1, std::memory_order_relaxed);
          return generation << kGenerationShift | (number + 1);
        }
      }
      if (made == kChunks) {
        *shortage = SlotShortage::kEveryTaken;
        return 0;
      }
      if (chunks_[made].load(std::memory_order_acquire) == nullptr) {
        Slot* chunk = new (std::nothrow) Slot[kChunkSlots];
        if (chunk == nullptr) {
          *shortage = SlotShortage::kNoMemory;
          return 0;
        }
        Slot* none = nullptr;
        if (!chunks_[made].compare_exchange_strong(none, chunk, std::memory_order_acq_rel)) delete[] chunk;
      }
      // A chunk is counted only once it is in place.
      unsigned counted = made;
      chunksMade_.compare_exchange_strong(counted, made + 1, std::memory_order_acq_rel);
    }
  }

  // Takes a use of the live object that `value` names; false for any other
  // value.
  bool Acquire(uintptr_t value, unsigned* number) {
    const uintptr_t low = value & ((uintptr_t{1} << kGenerationShift) - 1);
    const uint64_t generation = static_cast<uint64_t>(value) >> kGenerationShift;
    if (low == 0 || low > uint64_t{kChunkSlots} * chunksMade_.load(std::memory_order_acquire)) return false;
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

  // The object of a slot the caller holds a use of.
  Object& At(unsigned number) { return SlotAt(number)->object; }

  // Retires the object of a slot the caller holds a use of: no use is
  // taken from now on. False when another caller retired it first.
  bool Retire(unsigned number) {
    const uint64_t before = SlotAt(number)->state.fetch_and(~kLive, std::memory_order_acq_rel);
    return (before & kLive) != 0;
  }

  // Ends a use. The last use of a retired object calls finish(object), then
  // frees the slot for a new generation; true then.
  template <typename Finish>
  bool Release(unsigned number, Finish finish) {
    Slot* slot = SlotAt(number);
    const uint64_t before = slot->state.fetch_sub(1, std::memory_order_acq_rel);
    if ((before & kUses) != 1 || (before & kLive) != 0) return false;
    finish(slot->object);
    slot->state.store(((Generation(before) + 1) & kGenerationMask) << 32, std::memory_order_release);
    return true;
  }

 private:
  // A slot's state word: the generation above bit 32, then whether the slot
  // is taken, whether its object is live, and the number of uses.
  static constexpr uint64_t kTaken = uint64_t{1} << 31;
  static constexpr uint64_t kLive = uint64_t{1} << 30;
  static constexpr uint64_t kUses = kLive - 1;
  static_assert(std::atomic<uint64_t>::is_always_lock_free, "uses must take no lock");

  // Slot numbers stay below 2^20, so a handle holds the number and its
  // generation, and is never 0 (nor all ones, INVALID_HANDLE_VALUE).
  static constexpr unsigned kChunkSlots = 1024;
  static constexpr unsigned kChunks = 1023;
  static constexpr unsigned kSlotBits = 20;  // on 32-bit systems the generation has the other 12
  static constexpr unsigned kGenerationShift = sizeof(uintptr_t) >= 8 ? 32 : kSlotBits;
  static constexpr uint64_t kGenerationMask = sizeof(uintptr_t) >= 8 ? 0xffffffffu : 0xfffu;
  static_assert(uint64_t{kChunkSlots} * kChunks < (uint64_t{1} << kSlotBits), "slot numbers fit");

  struct Slot {
    std::atomic<uint64_t> state{0};
    Object object;
  };

  static uint64_t Generation(uint64_t state) { return state >> 32; }

  Slot* SlotAt(unsigned number) {
    return &chunks_[number / kChunkSlots].load(std::memory_order_acquire)[number % kChunkSlots];
  }

  // Takes a free slot: taken first, so no other thread takes it.
  bool Take(unsigned number, uint64_t* generation) {
    Slot* slot = SlotAt(number);
    uint64_t state = slot->state.load(std::memory_order_acquire);
    if ((state & kTaken) != 0) return false;
    if (!slot->state.compare_exchange_strong(state, state | kTaken, std::memory_order_acq_rel)) return false;
    *generation = Generation(state);
    return true;
  }

  std::atomic<Slot*> chunks_[kChunks];
  std::atomic<unsigned> chunksMade_;
  std::atomic<unsigned> nextSlot_;
};

}  // namespace dravik::platform

#endif
