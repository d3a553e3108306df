# Writes a text file into a C++ source as a character array, byte for byte
# and ending in a NUL, so that the program carries it as the file says.
#   cmake -DIN=FILE -DNAME=kName -DHEADER=folder/header.h -DOUT=FILE.cpp
#         [-DFORBIDDEN=A,B] -P embed_text.cmake
# HEADER declares NAME. The text may not hold any of the comma-separated
# FORBIDDEN strings (what would end the element the page puts it in).
cmake_minimum_required(VERSION 3.16)
foreach(arg IN ITEMS IN NAME HEADER OUT)
  if(NOT DEFINED ${arg})
    message(FATAL_ERROR "embed_text.cmake needs -D${arg}=...")
  endif()
endforeach()

file(READ "${IN}" text)
# The forbidden strings taken one by one from the text, not as a list: a
# CMake list does not split inside square brackets, and "]]>" has two.
if(DEFINED FORBIDDEN)
  set(rest "${FORBIDDEN},")
  while(NOT rest STREQUAL "")
    string(FIND "${rest}" "," comma)
    string(SUBSTRING "${rest}" 0 ${comma} word)
    math(EXPR next "${comma} + 1")
    string(SUBSTRING "${rest}" ${next} -1 rest)
    string(FIND "${text}" "${word}" at)
    if(NOT word STREQUAL "" AND NOT at EQUAL -1)
      message(FATAL_ERROR "${IN} holds \"${word}\", which would end the element it goes in")
    endif()
  endwhile()
endif()

# Sixteen bytes a line, each as a character literal.
file(READ "${IN}" hex HEX)
string(REPEAT "[0-9a-f]" 32 line)
string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "\n$" "" bytes "${bytes}")

get_filename_component(source "${IN}" NAME)
set(code "// Made by embed_text.cmake from ${source} at build time: edit that file.
#include \"${HEADER}\"

namespace qm_tools {

const char ${NAME}[] = {
${bytes}
'\\0'};

}  // namespace qm_tools
")
file(WRITE "${OUT}" "${code}")
