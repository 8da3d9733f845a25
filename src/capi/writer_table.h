// The C door's writers live in a slot table (platform/slot_table.h): a
// handle holds a slot's number and generation, so a destroyed, never-made
// or foreign handle is told apart from a live one and refused instead of
// followed.
#ifndef DRAVIK_CAPI_WRITER_TABLE_H
#define DRAVIK_CAPI_WRITER_TABLE_H

#include "Dravik.h"
#include "dravik_c.h"

namespace dravik::capi {

// A handle for `writer`, which the table owns from now on; null (and the
// writer deleted) when every slot is taken or memory ran out.
dravik_writer* AddWriter(CDravik* writer);

// Retires the handle: later uses are refused, and the writer is deleted
// when the last use that is running ends. Unknown handles are ignored.
void RemoveWriter(const dravik_writer* handle);

// One use of a live writer, for the length of a call; empty when the
// handle names none.
class WriterUse {
 public:
  explicit WriterUse(const dravik_writer* handle);
  ~WriterUse();
  WriterUse(const WriterUse&) = delete;
  WriterUse& operator=(const WriterUse&) = delete;

  explicit operator bool() const { return writer_ != nullptr; }
  CDravik& operator*() const { return *writer_; }

 private:
  CDravik* writer_ = nullptr;
  unsigned slot_ = 0;
};

}  // namespace dravik::capi

#endif
