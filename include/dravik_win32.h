/* dravik_win32.h: the Win32 calls and types the writer's interface uses.
   On Windows, <windows.h>; on Linux, the subset below, which the library
   implements itself. Dravik.h includes this header. */
#ifndef DRAVIK_WIN32_H
#define DRAVIK_WIN32_H

#include "dravik_common.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <stdint.h>

/* ---- The Win32 subset on Linux ------------------------------------------
   Same names and meaning as on Windows, for the calls listed here only.
   Handles are opaque; every handle returned here is released with
   CloseHandle. Errors are reported through GetLastError with Win32 codes. */

typedef void* HANDLE;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef int32_t LONG;
typedef int BOOL;
typedef const char* LPCSTR;

#  define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#  ifndef TRUE
#    define TRUE 1
#    define FALSE 0
#  endif
#  define MAX_PATH 260

#  define GENERIC_READ 0x80000000u
#  define GENERIC_WRITE 0x40000000u
#  define FILE_SHARE_READ 0x00000001u
#  define FILE_SHARE_WRITE 0x00000002u
#  define CREATE_NEW 1u
#  define CREATE_ALWAYS 2u
#  define OPEN_EXISTING 3u
#  define OPEN_ALWAYS 4u
#  define TRUNCATE_EXISTING 5u
#  define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#  define FILE_ATTRIBUTE_NORMAL 0x00000080u

#  define WAIT_OBJECT_0 0x00000000u
#  define WAIT_ABANDONED 0x00000080u
#  define WAIT_TIMEOUT 0x00000102u
#  define WAIT_FAILED 0xFFFFFFFFu
#  define INFINITE 0xFFFFFFFFu

#  define ERROR_SUCCESS 0u
#  define ERROR_FILE_NOT_FOUND 2u
#  define ERROR_PATH_NOT_FOUND 3u
#  define ERROR_TOO_MANY_OPEN_FILES 4u
#  define ERROR_ACCESS_DENIED 5u
#  define ERROR_INVALID_HANDLE 6u
#  define ERROR_NOT_ENOUGH_MEMORY 8u
#  define ERROR_WRITE_FAULT 29u
#  define ERROR_GEN_FAILURE 31u
#  define ERROR_SHARING_VIOLATION 32u
#  define ERROR_HANDLE_DISK_FULL 39u
#  define ERROR_FILE_EXISTS 80u
#  define ERROR_INVALID_PARAMETER 87u
#  define ERROR_BROKEN_PIPE 109u
#  define ERROR_DISK_FULL 112u
#  define ERROR_NO_DATA 232u

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME;

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[MAX_PATH];
  char cAlternateFileName[14];
} WIN32_FIND_DATAA;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  void* lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES;

/* Overlapped I/O is not supported: pass null. */
typedef struct _OVERLAPPED OVERLAPPED;

#  ifdef __cplusplus
extern "C" {
#  endif

/* The library exports these under its own prefix (DravikCreateFileA, ...),
   so that they never clash with another library's Win32 names in the same
   process; the inline functions after them give a host the Win32 names. */

/* Files. Paths with a drive letter ("P:\1\out_01.yuv") go through the drive
   links in the folder named by DRAVIK_DOSDEVICES ("p:" there stands for P:);
   without such a link the drive does not exist (ERROR_PATH_NOT_FOUND). Other
   paths are used as they are. Descriptors are close-on-exec. Share modes are
   accepted and not enforced. */
DRAVIK_API HANDLE DravikCreateFileA(LPCSTR path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security,
                                    DWORD disposition, DWORD flags, HANDLE templateFile);

/* Writes every byte or fails. A pipe whose reader has gone fails with
   ERROR_BROKEN_PIPE; no SIGPIPE reaches the process. */
DRAVIK_API BOOL DravikWriteFile(HANDLE file, const void* data, DWORD count, DWORD* written,
                                OVERLAPPED* overlapped);
DRAVIK_API BOOL DravikCloseHandle(HANDLE object);

/* Looks up one exact name (no wildcards). */
DRAVIK_API HANDLE DravikFindFirstFileA(LPCSTR name, WIN32_FIND_DATAA* found);
DRAVIK_API BOOL DravikFindClose(HANDLE find);

/* Events: manual or auto reset. SetEvent may be called from a signal handler. */
DRAVIK_API HANDLE DravikCreateEventA(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState,
                                     LPCSTR name);
DRAVIK_API BOOL DravikSetEvent(HANDLE event);
DRAVIK_API BOOL DravikResetEvent(HANDLE event);
DRAVIK_API DWORD DravikWaitForSingleObject(HANDLE object, DWORD milliseconds);

DRAVIK_API DWORD DravikGetLastError(void);
DRAVIK_API void DravikSetLastError(DWORD code);

/* Debug output goes to the sink set here (none by default). */
typedef void (*DravikDebugSink)(const char* text, void* context);
DRAVIK_API void DravikSetDebugSink(DravikDebugSink sink, void* context);
DRAVIK_API void DravikOutputDebugStringA(LPCSTR text);

/* Wraps a descriptor the host holds (a pipe, stdout) in a handle; CloseHandle
   closes the descriptor. Returns null for a negative descriptor. */
DRAVIK_API HANDLE DravikHandleFromFd(int fd);

/* Stores in *bytes how many bytes WriteFile has passed to the file, pipe or
   device behind the handle since the handle was made, those of a write
   that then failed included: how much of a stream reached a pipe, which
   keeps no position. FALSE (ERROR_INVALID_HANDLE) for a handle that is not
   a file's, FALSE (ERROR_INVALID_PARAMETER) for a null bytes. The copies a
   writer call wrote come from DravikLastResult (Dravik.h), on both
   systems. */
DRAVIK_API BOOL DravikGetBytesWritten(HANDLE file, uint64_t* bytes);

/* The Win32 names. */
#  if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#    define DRAVIK_WIN32_NAME static inline
#  else
#    define DRAVIK_WIN32_NAME static __inline__
#  endif
DRAVIK_WIN32_NAME HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode,
                                     SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
                                     HANDLE templateFile) {
  return DravikCreateFileA(path, access, shareMode, security, disposition, flags, templateFile);
}
DRAVIK_WIN32_NAME BOOL WriteFile(HANDLE file, const void* data, DWORD count, DWORD* written,
                                 OVERLAPPED* overlapped) {
  return DravikWriteFile(file, data, count, written, overlapped);
}
DRAVIK_WIN32_NAME BOOL CloseHandle(HANDLE object) {
  return DravikCloseHandle(object);
}
DRAVIK_WIN32_NAME HANDLE FindFirstFileA(LPCSTR name, WIN32_FIND_DATAA* found) {
  return DravikFindFirstFileA(name, found);
}
DRAVIK_WIN32_NAME BOOL FindClose(HANDLE find) {
  return DravikFindClose(find);
}
DRAVIK_WIN32_NAME HANDLE CreateEventA(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState,
                                      LPCSTR name) {
  return DravikCreateEventA(security, manualReset, initialState, name);
}
DRAVIK_WIN32_NAME BOOL SetEvent(HANDLE event) {
  return DravikSetEvent(event);
}
DRAVIK_WIN32_NAME BOOL ResetEvent(HANDLE event) {
  return DravikResetEvent(event);
}
DRAVIK_WIN32_NAME DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  return DravikWaitForSingleObject(object, milliseconds);
}
DRAVIK_WIN32_NAME DWORD GetLastError(void) {
  return DravikGetLastError();
}
DRAVIK_WIN32_NAME void SetLastError(DWORD code) {
  DravikSetLastError(code);
}
DRAVIK_WIN32_NAME void OutputDebugStringA(LPCSTR text) {
  DravikOutputDebugStringA(text);
}
#  undef DRAVIK_WIN32_NAME

#  ifdef __cplusplus
}
#  endif
#endif /* !_WIN32 */

#endif /* DRAVIK_WIN32_H */
