# cmake -P check_same_show.cmake: the same show through the C door and the
# program gives the same stream, the one every build must give.
#   DOOR        the C door's program (capi_show_door), run as DOOR stream DIR
#   PROGRAM     the dravik program
#   EMULATOR    what runs them, '|'-separated (optional)
#   WORKDIR     a folder of the build tree
#   EXPECTED    file holding the digest
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
execute_process(COMMAND ${EMULATOR} "${DOOR}" stream . WORKING_DIRECTORY "${WORKDIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${DOOR} failed (${status})")
endif()
# The door's settings as options.
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" -q --size 64x48 --fps 25 --background "#305070"
    --crossfade 0.2 --list show.txt -o program.y4m
  WORKING_DIRECTORY "${WORKDIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${status})")
endif()
file(SHA256 "${WORKDIR}/door.y4m" door)
file(SHA256 "${WORKDIR}/program.y4m" program)
file(STRINGS "${EXPECTED}" expected REGEX "^[0-9a-f]+")
if(NOT door STREQUAL program)
  message(FATAL_ERROR "the C door's stream (${door}) is not the program's (${program})")
endif()
if(NOT door STREQUAL expected)
  message(FATAL_ERROR "door.y4m: SHA-256 ${door}, not the show of every build (${expected})")
endif()
message(STATUS "door.y4m and program.y4m: the same show of every build")
