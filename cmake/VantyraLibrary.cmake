# vantyra_library(NAME DEPS ...): one static library per source folder,
# holding every .cpp file of that folder (not its subfolders).
function(vantyra_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    # A folder that has only headers so far.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} ${scope} ${ARG_DEPS})
endfunction()

# vantyra_test(NAME LABEL label [SOURCES a.cpp ...] [LOCK resource ...] [TIMEOUT s] [NO_DISPLAY] DEPS ...):
# one GoogleTest program, each test case registered with CTest under the label.
# Without SOURCES it takes every .cpp file of the calling folder. Tests that
# share a LOCK (a sound server's sinks, the X screen's monitor layout) never
# run at the same time; a program may hold several. NO_DISPLAY runs the
# program with DISPLAY unset, which shows that it needs no display.
function(vantyra_test name)
  cmake_parse_arguments(ARG "NO_DISPLAY" "LABEL;TIMEOUT" "DEPS;SOURCES;LOCK" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VANTYRA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VANTYRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VANTYRA_BINARY_DIR="${PROJECT_BINARY_DIR}"
    VANTYRA_TONE_PLAYER="$<TARGET_FILE:tone_player>")
  # The sound tests play their tones with the tests' tone player.
  add_dependencies(${name} tone_player)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(props LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
  list(LENGTH ARG_LOCK lock_count)
  if(lock_count EQUAL 1)
    list(APPEND props RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_NO_DISPLAY)
    list(APPEND props ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endif()
  gtest_discover_tests(${name} PROPERTIES ${props} DISCOVERY_TIMEOUT 60)
  if(lock_count GREATER 1)
    # A list cannot pass through the discovery's properties: set it on the
    # discovered tests afterwards, from a script CTest reads after theirs.
    set(lock_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake)
    file(WRITE ${lock_script}
         "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${ARG_LOCK}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lock_script})
  endif()
endfunction()

# vantyra_check_display_free(PROGRAM target ...): a CTest test per program
# that fails when the program loads X11, GTK/GDK, Cairo or wx's GUI library,
# directly or through another library.
function(vantyra_check_display_free)
  cmake_parse_arguments(ARG "" "LABEL" "PROGRAMS" ${ARGN})
  foreach(program IN LISTS ARG_PROGRAMS)
    add_test(NAME ${program}_loads_no_display_library
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}>
                     -P ${PROJECT_SOURCE_DIR}/cmake/CheckDisplayFree.cmake)
    set_tests_properties(${program}_loads_no_display_library PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 60)
  endforeach()
endfunction()
