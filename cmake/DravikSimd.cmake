# One flag rule for every kernel family: a source named for an instruction
# set (rows_sse2.cpp, resize_rows_avx2.cpp) is built with that set's flags,
# and only it; the family's dispatch calls it only on CPUs that run it.
#
#   dravik_simd_sources(<target>)
#
# after the target's sources are listed, in the directory that lists them.

# Suffix, then the flags of the files that end in it (several: comma-separated).
# A suffix matches the end of a file's stem, so _avx512 is not _avx512vbmi.
set(DRAVIK_SIMD_SUFFIXES
  _sse2 -msse2
  _ssse3 -mssse3
  _avx2 -mavx2
  _avx512 -mavx512f,-mavx512bw,-mavx512vl
  _avx512vbmi -mavx512f,-mavx512bw,-mavx512vl,-mavx512vbmi
)

# MinGW's GCC keeps the stack of 64-bit Windows 16-byte aligned but spills
# 32- and 64-byte vectors with aligned moves; the assembler turns those into
# unaligned ones in the files of the wide levels.
if(WIN32)
  set(DRAVIK_SIMD_WIDE_FLAGS -Wa,-muse-unaligned-vector-move)
endif()

function(dravik_simd_sources target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    set(rule ${DRAVIK_SIMD_SUFFIXES})
    while(rule)
      list(POP_FRONT rule suffix flags)
      if(stem MATCHES "${suffix}$")
        string(REPLACE "," ";" flags "${flags}")
        if(flags MATCHES "-mavx")
          list(APPEND flags ${DRAVIK_SIMD_WIDE_FLAGS})
        endif()
        set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${flags}")
      endif()
    endwhile()
  endforeach()
endfunction()
