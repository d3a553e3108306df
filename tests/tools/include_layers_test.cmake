# The include-layer check on small trees, layers a below b: a tree it must
# pass, and one for each fault it must name with its file and line (an
# include up a layer, after lines a CMake list would split wrongly; a cycle
# within a folder; a folder that is no layer).
#   cmake -DCHECK=include_layers.cmake -DWORK=DIR -P include_layers_test.cmake
cmake_minimum_required(VERSION 3.16)

# tree(NAME), then put(FILE TEXT) for each of its files, then
# check(EXPECT PATTERN): the tree checked, EXPECT pass or fail, its output
# matching PATTERN.
macro(tree name)
  set(case "${name}")
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
endmacro()

function(put path text)
  file(WRITE "${root}/${path}" "${text}\n")
endfunction()

function(check expect pattern)
  execute_process(COMMAND ${CMAKE_COMMAND} "-DROOT=${root}" "-DLAYERS=a b" -P "${CHECK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  if((expect STREQUAL pass) AND NOT rc EQUAL 0)
    message(SEND_ERROR "${case}: refused a tree of downward includes: ${out}")
  elseif((expect STREQUAL fail) AND rc EQUAL 0)
    message(SEND_ERROR "${case}: passed a tree it must refuse: ${out}")
  elseif(NOT out MATCHES "${pattern}")
    message(SEND_ERROR "${case}: output does not match \"${pattern}\": ${out}")
  else()
    message(STATUS "${case}: ${expect}, as it should")
  endif()
endfunction()

tree(downward)
put(a/x.h "#include <vector>")
put(b/y.h "#include \"a/x.h\"\n#include \"b/z.h\"")
put(main.cpp "#include \"b/y.h\"\n#include \"steady/grid.h\"")
check(pass "3 files, 3 includes")

tree(upward)
put(a/x.h "int v[2] = {0, 1};\nconst char* s = \"[\";\n#include \"b/y.h\"")
put(b/y.h "")
check(fail "a/x.h:3: includes \"b/y.h\": the a layer includes the b layer, which is above it")

tree(cycle)
put(a/p.h "#include \"a/q.h\"")
put(a/q.h "\n#include \"a/p.h\"")
put(b/y.h "#include \"a/p.h\"")
check(fail "an include cycle: a/p.h:1 includes a/q.h:2 includes a/p.h")

tree(no_layer)
put(a/x.h "")
put(c/z.h "")
check(fail "c/z.h: its folder c/ is not among the layers \\(a < b < main\\)")
