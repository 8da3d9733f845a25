// COM for the Windows Imaging Component's users (Windows only).
#ifndef DRAVIK_SHOW_COM_H
#define DRAVIK_SHOW_COM_H

#ifdef _WIN32
#  include <windows.h>

#  include <objbase.h>

namespace dravik::show {

// Owns one COM interface pointer.
template <class T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (pointer_) pointer_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** Out() { return &pointer_; }
  T* Get() const { return pointer_; }
  T* operator->() const { return pointer_; }

 private:
  T* pointer_ = nullptr;
};

// COM on the calling thread, for the life of the object.
class ComSession {
 public:
  ComSession() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComSession() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComSession(const ComSession&) = delete;
  ComSession& operator=(const ComSession&) = delete;
  // Also usable when the thread had joined COM in another mode.
  bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

}  // namespace dravik::show

#endif
#endif
