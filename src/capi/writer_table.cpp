/*
 * Keeps every writer of the C door in one table, where each WriterUse holds its slot from
 * construction to destruction.
 */
#include "capi/writer_table.h"

#include <cstdint>

#include "platform/slot_table.h"

namespace dravik::capi {
namespace {

dravik::platform::SlotTable<CDravik*> table;

void Release(unsigned number) {
  table.Release(number, [](CDravik*& writer) {
    delete writer;
    writer = nullptr;
  });
}

}  // namespace

dravik_writer* AddWriter(CDravik* writer) {
  dravik::platform::SlotShortage shortage = dravik::platform::SlotShortage::kNone;
  const uintptr_t value = table.Add([&](CDravik*& slot) { slot = writer; }, &shortage);
  if (value == 0) {
    delete writer;
    return nullptr;
  }
  return reinterpret_cast<dravik_writer*>(value);
}

void RemoveWriter(const dravik_writer* handle) {
  unsigned number = 0;
  if (!table.Acquire(reinterpret_cast<uintptr_t>(handle), &number)) return;
  // Acquire has proved the handle live and taken a hold. Retire refuses newcomers, and Release
  // drops that hold, so the delete waits for the last user.
  table.Retire(number);
  Release(number);
}

WriterUse::WriterUse(const dravik_writer* handle) {
  if (table.Acquire(reinterpret_cast<uintptr_t>(handle), &slot_)) writer_ = table.At(slot_);
}

WriterUse::~WriterUse() {
  if (writer_ != nullptr) Release(slot_);
}

}  // namespace dravik::capi
