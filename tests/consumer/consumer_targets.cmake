# The consumer program (its two files, one per detector) twice, linked against
# the shared and the static library, as a strict C99 project builds it. Included by the consumer
# projects once qmmotion's targets are known.
foreach(kind shared static)
  add_executable(consumer_${kind} ${CMAKE_CURRENT_LIST_DIR}/consumer.c
                                 ${CMAKE_CURRENT_LIST_DIR}/steady_consumer.c)
  set_target_properties(consumer_${kind} PROPERTIES
    C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_compile_options(consumer_${kind} PRIVATE -Wall -Wextra -pedantic -Werror)
endforeach()
target_link_libraries(consumer_shared PRIVATE qmmotion::qmmotion)
target_link_libraries(consumer_static PRIVATE qmmotion::qmmotion_static)

# The same program with an internal header, against each library; not built
# with the rest (consumer.cmake builds it on its own and expects it to fail).
foreach(kind shared static)
  add_executable(internal_header_${kind} EXCLUDE_FROM_ALL
                 ${CMAKE_CURRENT_LIST_DIR}/internal_header.c)
endforeach()
target_link_libraries(internal_header_shared PRIVATE qmmotion::qmmotion)
target_link_libraries(internal_header_static PRIVATE qmmotion::qmmotion_static)
