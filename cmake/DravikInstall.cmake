# Install rules, the CMake package (find_package(Dravik) gives Dravik::dravik
# and Dravik::tessaline) and dravik.pc for pkg-config. Included once every
# target exists.
include(CMakePackageConfigHelpers)

set(DRAVIK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Dravik)

set_target_properties(dravik tessaline PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})
add_library(Dravik::dravik ALIAS dravik)
add_library(Dravik::tessaline ALIAS tessaline)

# Installed files find their libraries beside them, or in the library folder
# seen from the program folder; never in the build tree.
if(NOT WIN32)
  file(RELATIVE_PATH dravik_bin_to_lib
    ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(dravik tessaline PROPERTIES INSTALL_RPATH "$ORIGIN")
  if(TARGET dravik_cli)
    set_target_properties(dravik_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${dravik_bin_to_lib}")
  endif()
  if(TARGET dravik_encoder)
    set_target_properties(dravik_encoder PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  endif()
  if(TARGET dravik_show_c)
    set_target_properties(dravik_show_c PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endif()
if(TARGET dravik_show_c)
  set_target_properties(dravik_show_c PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

install(TARGETS dravik tessaline EXPORT DravikTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET dravik_cli)
  install(TARGETS dravik_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET dravik_show_c)
  install(TARGETS dravik_show_c
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(TARGET dravik_encoder)
  install(TARGETS dravik_encoder LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/dravik)
endif()

# Every public header: the library's folder and the primitive library's.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ ${PROJECT_SOURCE_DIR}/tessaline/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

install(EXPORT DravikTargets NAMESPACE Dravik:: DESTINATION ${DRAVIK_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/DravikConfig.cmake.in
  ${PROJECT_BINARY_DIR}/DravikConfig.cmake
  INSTALL_DESTINATION ${DRAVIK_CMAKE_DIR})
# Before 1.0 a minor release may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/DravikConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/DravikConfig.cmake ${PROJECT_BINARY_DIR}/DravikConfigVersion.cmake
  DESTINATION ${DRAVIK_CMAKE_DIR})

# The prefix is found from the .pc file's own place, so the file stays right
# wherever the tree is installed (a package's /usr, a staging folder).
file(RELATIVE_PATH dravik_pc_to_prefix
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" dravik_pc_to_prefix "${dravik_pc_to_prefix}")
file(RELATIVE_PATH dravik_pc_libdir ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH dravik_pc_includedir ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
get_target_property(dravik_pc_library dravik OUTPUT_NAME)
if(NOT dravik_pc_library)
  set(dravik_pc_library dravik)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/dravik.pc.in ${PROJECT_BINARY_DIR}/dravik.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dravik.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# MSVC import libraries (Dravik.lib, tessaline.lib) beside MinGW's .dll.a,
# made from the export list the linker writes.
if(WIN32)
  find_program(DRAVIK_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
  if(DRAVIK_DLLTOOL)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(dravik_dlltool_machine i386:x86-64)
    else()
      set(dravik_dlltool_machine i386)
    endif()
    set(dravik_msvc_libs)
    set(dravik_msvc_targets dravik tessaline)
    if(TARGET dravik_show_c)
      list(APPEND dravik_msvc_targets dravik_show_c)
    endif()
    foreach(target ${dravik_msvc_targets})
      get_target_property(name ${target} OUTPUT_NAME)
      if(NOT name)
        set(name ${target})
      endif()
      set(def ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${name}.def)
      set(lib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${name}.lib)
      target_link_options(${target} PRIVATE -Wl,--output-def,${def})
      add_custom_command(OUTPUT ${lib}
        COMMAND ${DRAVIK_DLLTOOL} -m ${dravik_dlltool_machine} -d ${def} -D ${name}.dll -l ${lib}
        DEPENDS ${target}
        COMMENT "MSVC import library ${name}.lib")
      list(APPEND dravik_msvc_libs ${lib})
    endforeach()
    add_custom_target(dravik_msvc_import_libraries ALL DEPENDS ${dravik_msvc_libs})
    install(FILES ${dravik_msvc_libs} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  else()
    message(WARNING "llvm-dlltool not found (Debian package llvm): no MSVC import libraries")
  endif()
endif()
