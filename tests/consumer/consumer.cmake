# One way of taking the library in, run by CTest (cmake -P; see
# CMakeLists.txt here for the variables). ROUTE:
#   install       cmake --install of this build into PREFIX, then a look at
#                 what is there: the four public headers and no other, the
#                 libraries (the shared one with its SONAME), package files,
#                 the optional parts built (EXPECT) and not those not built
#                 (ABSENT)
#   package       a C project finds the installed library with find_package
#   pkg-config    plain compiler lines from pkg-config's flags
#   subdirectory  a C project takes the source tree in with add_subdirectory
# Each of the last three builds the consumer (consumer.c and steady_consumer.c)
# against the shared and the static library, checks what each program is
# linked against, and runs it; package and subdirectory also check that an
# internal header (internal_header.c) is not found through either library's
# target.
cmake_minimum_required(VERSION 3.16)

# run(WHAT command...): the command's output in run_output; fails with its
# output when it fails.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}${err}")
  endif()
  string(STRIP "${out}" out)
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# check_and_run(EXE KIND): EXE links libqmmotion through its SONAME (shared)
# or not at all (static), and passes when run.
string(REPLACE "." "\\." soname_pattern "${SONAME}")
function(check_and_run exe kind)
  get_filename_component(dir ${exe} DIRECTORY)
  get_filename_component(name ${exe} NAME)
  if(NOT EXISTS ${exe} AND CONFIG AND EXISTS ${dir}/${CONFIG}/${name})
    set(exe ${dir}/${CONFIG}/${name})  # a multi-config generator's place
  endif()
  run("readelf" ${READELF} -d ${exe})
  if(kind STREQUAL "shared" AND NOT run_output MATCHES "\\(NEEDED\\)[^\n]*\\[${soname_pattern}\\]")
    message(FATAL_ERROR "${exe} does not load ${SONAME}:\n${run_output}")
  elseif(kind STREQUAL "static" AND run_output MATCHES "libqmmotion")
    message(FATAL_ERROR "${exe} loads libqmmotion, though linked with the static library:\n${run_output}")
  endif()
  run("${exe}" ${exe} ${VERSION})
  message(STATUS "${kind}: ${run_output}")
endfunction()

# The jobs of a consumer build.
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
# configure_and_build(SOURCE_DIR [cmake args...]): a fresh build of a
# consumer project in WORK/build, with this build's generator and compilers.
function(configure_and_build source)
  file(REMOVE_RECURSE ${WORK}/build)
  run("configuring ${source}" ${CMAKE_COMMAND} -S ${source} -B ${WORK}/build -G "${GENERATOR}"
      -DCMAKE_MAKE_PROGRAM=${MAKE} -DCMAKE_C_COMPILER=${CC} ${ARGN})
  run("building ${source}" ${CMAKE_COMMAND} --build ${WORK}/build --parallel ${jobs}
      ${config_args} --target consumer_shared consumer_static)
endfunction()

# expect_no_internal_headers(): internal_header.c, built in WORK/build against
# each library, fails for its internal header is not on the include path.
function(expect_no_internal_headers)
  foreach(kind shared static)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build ${config_args}
                            --target internal_header_${kind}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0)
      message(FATAL_ERROR "simd/kernels.h is on the ${kind} library's include path:\n${out}${err}")
    elseif(NOT "${out}${err}" MATCHES "simd/kernels\\.h'?:? (No such file|file not found)")
      message(FATAL_ERROR "internal_header.c failed, but not for simd/kernels.h was not found "
                          "(is it on the ${kind} library's include path?):\n${out}${err}")
    endif()
  endforeach()
  message(STATUS "simd/kernels.h is not found through either library")
endfunction()

if(ROUTE STREQUAL "install")
  string(REPLACE "|" ";" EXPECT "${EXPECT}")  # the files besides the library's, |-separated
  file(REMOVE_RECURSE ${PREFIX})
  run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} ${config_args})
  file(GLOB_RECURSE headers RELATIVE ${PREFIX}/${INCLUDEDIR} ${PREFIX}/${INCLUDEDIR}/*)
  list(SORT headers)
  if(NOT headers STREQUAL "camera_frame_c.h;motion_detect_c.h;qm_imgproc.h;steady_detect_c.h")
    message(FATAL_ERROR "installed headers: '${headers}', not the four public ones")
  endif()
  set(expected
    ${LIBDIR}/libqmmotion.so ${LIBDIR}/${SONAME} ${LIBDIR}/libqmmotion.so.${VERSION}
    ${LIBDIR}/libqmmotion.a ${LIBDIR}/pkgconfig/qmmotion.pc
    ${LIBDIR}/cmake/qmmotion/qmmotionConfig.cmake
    ${LIBDIR}/cmake/qmmotion/qmmotionConfigVersion.cmake
    ${LIBDIR}/cmake/qmmotion/qmmotionTargets.cmake ${EXPECT})
  foreach(file ${expected})
    if(NOT EXISTS ${PREFIX}/${file})
      message(FATAL_ERROR "${PREFIX}/${file} was not installed")
    endif()
  endforeach()
  string(REPLACE "|" ";" ABSENT "${ABSENT}")  # files of parts not built
  foreach(file ${ABSENT})
    if(EXISTS ${PREFIX}/${file})
      message(FATAL_ERROR "${PREFIX}/${file} was installed, though its part was not built")
    endif()
  endforeach()
  run("readelf" ${READELF} -d ${PREFIX}/${LIBDIR}/libqmmotion.so)
  if(NOT run_output MATCHES "\\(SONAME\\)[^\n]*\\[${soname_pattern}\\]")
    message(FATAL_ERROR "the installed libqmmotion.so is not named ${SONAME}:\n${run_output}")
  endif()
  list(LENGTH expected count)
  message(STATUS "installed in ${PREFIX}: the four public headers and ${count} files checked")

elseif(ROUTE STREQUAL "package")
  configure_and_build(${SOURCE}/package -DCMAKE_PREFIX_PATH=${PREFIX} -DQM_VERSION=${VERSION}
                      -DQM_PREFIX=${PREFIX})
  check_and_run(${WORK}/build/consumer_shared shared)
  check_and_run(${WORK}/build/consumer_static static)
  expect_no_internal_headers()

elseif(ROUTE STREQUAL "pkg-config")
  set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
  run("pkg-config" ${PKG_CONFIG} --modversion qmmotion)
  if(NOT run_output STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config gives version ${run_output}, not ${VERSION}")
  endif()
  run("pkg-config" ${PKG_CONFIG} --variable=libdir qmmotion)
  get_filename_component(libdir ${run_output} REALPATH)
  get_filename_component(want ${PREFIX}/${LIBDIR} REALPATH)
  if(NOT libdir STREQUAL want)
    message(FATAL_ERROR "pkg-config's libdir is ${libdir}, not ${want}")
  endif()
  # pkg_config(VAR args...): pkg-config's answer split into arguments.
  macro(pkg_config var)
    run("pkg-config" ${PKG_CONFIG} ${ARGN} qmmotion)
    separate_arguments(${var} UNIX_COMMAND "${run_output}")
    message(STATUS "pkg-config ${ARGN} qmmotion: ${run_output}")
  endmacro()
  pkg_config(cflags --cflags)
  pkg_config(libs --libs)
  pkg_config(static_libs --libs --static)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  set(c_flags -std=c99 -pedantic -Wall -Wextra -Werror)
  set(sources ${SOURCE}/consumer.c ${SOURCE}/steady_consumer.c)
  run("compiling against libqmmotion.so" ${CC} ${c_flags} ${cflags} ${sources}
      -o ${WORK}/consumer_shared ${libs} -Wl,-rpath,${libdir})
  # --static lists what the archive needs; -static makes the linker take
  # libqmmotion.a (and every other library's archive) over the shared ones.
  run("compiling against libqmmotion.a" ${CC} ${c_flags} ${cflags} ${sources}
      -static -o ${WORK}/consumer_static ${static_libs})
  check_and_run(${WORK}/consumer_shared shared)
  check_and_run(${WORK}/consumer_static static)

elseif(ROUTE STREQUAL "subdirectory")
  configure_and_build(${SOURCE}/subdirectory -DCMAKE_CXX_COMPILER=${CXX}
                      -DQM_SOURCE_DIR=${PROJECT_SOURCE})
  check_and_run(${WORK}/build/consumer_shared shared)
  check_and_run(${WORK}/build/consumer_static static)
  expect_no_internal_headers()

else()
  message(FATAL_ERROR "unknown ROUTE '${ROUTE}'")
endif()
