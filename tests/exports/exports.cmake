# Fails unless the library LIB, shared (.so) or static (.a), defines as global
# names exactly the C interface: the functions the public headers declare
# (HEADERS, |-separated; every one of them is a "QM_API ... name(" line), and
# the names EXTRA (|-separated) besides. Nothing of the C++ inside may be
# global. NM: the nm that reads LIB's target.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
if(LIB MATCHES "\\.a$")
  set(nm_args -g --defined-only --format=posix)  # the archive members' global names
else()
  set(nm_args -D --defined-only --format=posix)  # the dynamic symbols a loader sees
endif()
execute_process(COMMAND ${NM} ${nm_args} ${LIB} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${LIB}")
endif()

# The C interface, from the public headers.
string(REPLACE "|" ";" HEADERS "${HEADERS}")
set(interface "")
foreach(header ${HEADERS})
  file(STRINGS ${header} declarations REGEX "^QM_API ")
  foreach(declaration ${declarations})
    if(NOT declaration MATCHES "([A-Za-z_][A-Za-z0-9_]*) *\\(")
      message(FATAL_ERROR "${header}: no function name in '${declaration}'")
    endif()
    list(APPEND interface ${CMAKE_MATCH_1})
  endforeach()
endforeach()
if(NOT interface)
  message(FATAL_ERROR "no QM_API declarations in ${HEADERS}")
endif()
string(REPLACE "|" ";" EXTRA "${EXTRA}")
set(required ${interface} ${EXTRA})

# posix format: "name type value size" a line (an archive adds its members'
# names, "lib.a[member.o]:", with no space).
string(REPLACE "\n" ";" lines "${listing}")
set(defined "")
foreach(line ${lines})
  if(line MATCHES "^([^ ]+) ")
    list(APPEND defined ${CMAKE_MATCH_1})
  endif()
endforeach()

foreach(name ${required})
  if(NOT name IN_LIST defined)
    message(FATAL_ERROR "${LIB} does not define ${name}")
  endif()
endforeach()
set(stray "")
foreach(name ${defined})
  # The linker's own marks of a shared library.
  if(NOT name IN_LIST required AND NOT name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
    list(APPEND stray ${name})
  endif()
endforeach()
if(stray)
  list(JOIN stray "\n  " stray)
  message(FATAL_ERROR "${LIB} defines global names beyond the C interface:\n  ${stray}")
endif()
list(LENGTH interface count)
list(LENGTH EXTRA extra_count)
message(STATUS "${LIB}: the ${count} functions of the C interface, ${extra_count} names besides, "
               "nothing else")
