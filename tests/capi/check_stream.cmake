# cmake -P check_stream.cmake: runs a program that writes the shared stream
# and compares the stream's SHA-256 with the one every build must give.
#   PROGRAM     the program; it is run in WORKDIR
#   ARGUMENTS   its arguments, '|'-separated (optional)
#   EMULATOR    what runs it, '|'-separated (optional)
#   OUTPUT      the stream it writes, relative to WORKDIR
#   WORKDIR     a folder of the build tree
#   EXPECTED    file holding the digest
cmake_minimum_required(VERSION 3.25)

foreach(separated ARGUMENTS EMULATOR)
  string(REPLACE "|" ";" ${separated} "${${separated}}")
endforeach()
file(MAKE_DIRECTORY "${WORKDIR}")
file(REMOVE "${WORKDIR}/${OUTPUT}")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${ARGUMENTS}
  WORKING_DIRECTORY "${WORKDIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${status})")
endif()
file(SHA256 "${WORKDIR}/${OUTPUT}" digest)
file(SIZE "${WORKDIR}/${OUTPUT}" size)
file(STRINGS "${EXPECTED}" expected REGEX "^[0-9a-f]+")
if(NOT digest STREQUAL expected)
  message(FATAL_ERROR "${OUTPUT}: ${size} bytes with SHA-256 ${digest}, not the stream of every build (${expected})")
endif()
message(STATUS "${OUTPUT}: ${size} bytes, the stream of every build")
