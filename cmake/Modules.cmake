# Our libraries are object libraries, linked whole into every program that
# uses them: drivers, URL schemes and start-up hooks register themselves
# through static objects that nothing else refers to, which an archive link
# would leave out.
#
# glob_sources(<variable> <dir>...)
# Every .cpp and .c file below the directories (relative to src/).
function(glob_sources variable)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# add_source_library(<name> DIRS <dir>... [EXCLUDE <dir>...] [DEPS <target>...])
# A library of every source below the given directories (relative to src/),
# leaving out those below the EXCLUDE directories; new files are picked up
# without editing any CMakeLists. A library with no sources yet is an
# interface library that only passes its dependencies on.
function(add_source_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;DEPS" ${ARGN})
  glob_sources(sources ${ARG_DIRS})
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/${dir}/")
  endforeach()
  if(sources)
    add_library(${name} OBJECT ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL PROPERTY PBASE_LIBRARY_DEPS_${name} ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY PBASE_SOURCE_LIBRARIES ${name})
endfunction()

# link_source_libraries(<target> <library>...)
# Links the libraries and every library of ours that they stand on.
function(link_source_libraries target)
  get_property(ours GLOBAL PROPERTY PBASE_SOURCE_LIBRARIES)
  set(pending ${ARGN})
  set(closure)
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST ours AND NOT lib IN_LIST closure)
      list(APPEND closure ${lib})
      get_property(deps GLOBAL PROPERTY PBASE_LIBRARY_DEPS_${lib})
      list(APPEND pending ${deps})
    endif()
  endwhile()
  target_link_libraries(${target} PRIVATE ${closure})
endfunction()

# The real protocol peers on loopback, started before and stopped after the
# suites that need them. Their ports come from the environment of the test
# command (PBASE_STUN_PORT, PBASE_HTTP_PORT), which picks free ones so that two
# test runs on one machine never meet.
function(add_peer_fixture)
  if(TEST peers_start)
    return()
  endif()
  set(script ${PROJECT_SOURCE_DIR}/scripts/peers.sh)
  add_test(NAME peers_start COMMAND ${script} start ${CMAKE_BINARY_DIR}/peers)
  add_test(NAME peers_stop COMMAND ${script} stop ${CMAKE_BINARY_DIR}/peers)
  set_tests_properties(peers_start PROPERTIES FIXTURES_SETUP peers)
  set_tests_properties(peers_stop PROPERTIES FIXTURES_CLEANUP peers)
endfunction()

# add_test_suite(<name> DIR <dir> DEPS <target>... [LABELS <label>...] [PEERS])
# One test executable of every source in tests/<dir>, run under Wine by CTest.
# LABELS: "display" when the suite needs a display, "sound" when it needs sound
# devices (run alone); the test command starts Xvfb or PulseAudio only for those.
# PEERS: the suite talks to the loopback peers of scripts/peers.sh.
function(add_test_suite name)
  cmake_parse_arguments(ARG "PEERS" "DIR" "DEPS;LABELS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${ARG_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE test_main)
  link_source_libraries(${name} ${ARG_DEPS})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED runner)
  # The checking mode also has Wine's heap report a block freed twice or a
  # pointer read from freed memory and freed: either fails the suite.
  if(PBASE_CHECK_SAFE_OBJECTS)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT WINEDEBUG=warn+heap FAIL_REGULAR_EXPRESSION "warn:heap:")
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  # Real-time audio through the sound server glitches when other suites load
  # the machine: sound suites run alone.
  if("sound" IN_LIST ARG_LABELS)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
  # Display suites share one screen, its pointer and keyboard focus: two of
  # them at once would move each other's mouse and cover each other's pixels.
  # They also run several times slower on some machines (CI has seen 500 s
  # for one that takes 70 s here): their time-out leaves room for that.
  if("display" IN_LIST ARG_LABELS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display TIMEOUT 1800)
  endif()
  if(ARG_PEERS)
    add_peer_fixture()
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED peers)
  endif()
endfunction()

# add_benchmark(<name> DIR <dir> DEPS <target>...)
# A program of every source in tests/<dir> that measures speed. It is built
# with the tree and run by hand (the scripts/bench-*.sh scripts), never by
# CTest: speed goals are no test's business.
function(add_benchmark name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${ARG_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  link_source_libraries(${name} ${ARG_DEPS})
endfunction()

# add_test_paths(<target> <NAME> <value> [<NAME> <value>]...)
# Places in the tree that a test program reads at run time, compiled as
# constants into a generated source of its own (declared in
# tests/common/test_paths.h) instead of definitions on every compile line of
# the program: its other sources then do not depend on where the tree was
# checked out, and a compiler cache serves every checkout alike. Values may
# hold generator expressions.
function(add_test_paths target)
  set(content "#include \"common/test_paths.h\"\n\n")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name value)
    string(APPEND content "extern const char ${name}[] = \"${value}\";\n")
  endwhile()
  # One source per call, so that a suite may name its places where it makes them.
  get_property(calls TARGET ${target} PROPERTY TEST_PATH_SOURCES)
  list(LENGTH calls count)
  set(source ${CMAKE_BINARY_DIR}/tests/paths/${target}_${count}.cpp)
  file(GENERATE OUTPUT ${source} CONTENT "${content}")
  target_sources(${target} PRIVATE ${source})
  set_property(TARGET ${target} APPEND PROPERTY TEST_PATH_SOURCES ${source})
endfunction()
