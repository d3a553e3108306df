# Fails unless the shared library LIB exports global_md, qmVersion, the natives
# of BookRecognizer and SteadyDetector and names declared in the public
# headers in SRC, and nothing else (no C++).
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIB}
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${LIB}")
endif()
set(declared "")
foreach(header ${SRC}/qm_imgproc.h ${SRC}/motion_detect_c.h ${SRC}/steady_detect_c.h)
  file(READ ${header} text)
  string(APPEND declared "${text}")
endforeach()

set(natives jniMoveDetectInit jniMoveDetect jniMoveDetectThreshold jniMoveDetectFree
            jniMoveDetectGetLastTime jniMoveDetectGetCompareTimer
            jniMoveDetectPlanes jniMoveDetectPlanesThreshold
            jniMoveDetectBuffer jniMoveDetectBufferThreshold)
set(required global_md qmVersion)
foreach(n ${natives})
  list(APPEND required Java_com_quarmapi_quarmstory_BookRecognizer_${n})
endforeach()
foreach(n nativeDefaults nativeCreate detectPlanes detectBuffer reset close)
  list(APPEND required Java_com_quarmapi_quarmstory_SteadyDetector_${n})
endforeach()

string(REPLACE "\n" ";" lines "${listing}")
set(exported "")
foreach(line ${lines})
  if(line MATCHES "^([^ ]+) ")
    list(APPEND exported ${CMAKE_MATCH_1})
  endif()
endforeach()

foreach(name ${required})
  if(NOT name IN_LIST exported)
    message(FATAL_ERROR "${LIB} does not export ${name}")
  endif()
endforeach()
foreach(name ${exported})
  if(name IN_LIST required OR name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
    continue()
  endif()
  string(REGEX MATCH "[^A-Za-z0-9_]${name}[ (]" found "${declared}")
  if(NOT found)
    message(FATAL_ERROR "${LIB} exports ${name}, which no public header declares")
  endif()
endforeach()
list(LENGTH exported count)
message(STATUS "${LIB}: ${count} exported names, all of the interface")
