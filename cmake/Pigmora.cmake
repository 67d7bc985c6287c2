# Marks the given sources that cmake/unity-alone.txt names to compile alone
# in a unity build (source properties hold in the caller's folder only).
function(pigmora_unity_alone)
  set(alone ${ARGN})
  list(FILTER alone INCLUDE REGEX "^(${PIGMORA_UNITY_ALONE_REGEX})$")
  if(alone)
    set_source_files_properties(${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# One static library per subsystem: every .cpp of src/<name>/ is part of it.
function(pigmora_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  add_library(${name} STATIC ${sources})
  pigmora_unity_alone(${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  pigmora_fuzz_coverage(${name})
endfunction()

# In the fuzz build, the fuzzer's coverage instrumentation for a library a
# fuzz target links, or for the fuzz target itself.
function(pigmora_fuzz_coverage target)
  if(PIGMORA_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# Runs the test program through tools/cpu-log when CPU times are reported.
function(pigmora_cpu_logged target)
  if(PIGMORA_CPU_REPORT)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
      ${PROJECT_SOURCE_DIR}/tools/cpu-log test ${target})
  endif()
endfunction()

# Under AddressSanitizer each frame that has its address taken lives in a
# heap block poisoned once the function returns: a test that reads what a
# sender's stack held through an address it recorded then fails at the read,
# where unsanitised it reads whatever the stack holds by then.
set(PIGMORA_TEST_ENVIRONMENT)
set(PIGMORA_TEST_PROPERTIES)
# How many of CTest's processors a test that starts the whole program counts
# as (see pigmora_tests).
set(PIGMORA_WHOLE_PROGRAM_PROCESSORS 5)
if(PIGMORA_FUZZ OR PIGMORA_SANITIZE)
  set(PIGMORA_TEST_ENVIRONMENT ASAN_OPTIONS=detect_stack_use_after_return=1)
  set(PIGMORA_TEST_PROPERTIES ENVIRONMENT ${PIGMORA_TEST_ENVIRONMENT})
endif()

# One test executable per library: every .cpp of tests/<name>/, each test
# registered with CTest. The shared main gives each test process a private
# home under the build folder and Qt's offscreen platform.
function(pigmora_tests name)
  cmake_parse_arguments(ARG "" "WHOLE_PROGRAM" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(PIGMORA_TSAN)
    # The ThreadSanitizer build runs only the tests that race threads
    # (Concurrent in their names): it compiles only the files that hold them.
    set(racing)
    foreach(source ${sources})
      file(STRINGS ${source} concurrent REGEX "Concurrent" LIMIT_COUNT 1)
      if(concurrent)
        list(APPEND racing ${source})
      endif()
    endforeach()
    set(sources ${racing})
  endif()
  if(NOT sources)
    return()
  endif()
  set(target test_${name})
  add_executable(${target} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/common/TestMain.cpp)
  pigmora_unity_alone(${sources})
  target_link_libraries(${target} PRIVATE ${name} ${ARG_LIBS} GTest::gmock GTest::gtest)
  # Test code is compiled once and run for seconds: unoptimised, GoogleTest's
  # expansions cost the compiler least, and the tests run no slower to speak
  # of, as nearly all their time is in the libraries, which keep -O2.
  target_compile_options(${target} PRIVATE -O0)
  # Test doubles of faces that several test programs share.
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common
    ${CMAKE_CURRENT_SOURCE_DIR}/support)
  target_compile_definitions(${target} PRIVATE
    PIGMORA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    PIGMORA_TEST_HOME="${CMAKE_BINARY_DIR}/test-home/${name}")
  pigmora_cpu_logged(${target})
  if(PIGMORA_TEST_SHARDS GREATER 0)
    pigmora_test_shards(${target} "${ARG_WHOLE_PROGRAM}")
  elseif(ARG_WHOLE_PROGRAM)
    # The tests that start the whole program beside an X server of their
    # own keep the program's render workers (one a core), the server and
    # the test busy at once; counted as five, CTest runs fewer beside them,
    # and their waits stay well inside what a crowded machine gives them
    # (counted as three, five of them side by side on 15 cores missed
    # their waits).
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      TEST_FILTER "-${ARG_WHOLE_PROGRAM}"
      PROPERTIES ${PIGMORA_TEST_PROPERTIES})
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      TEST_FILTER "${ARG_WHOLE_PROGRAM}"
      PROPERTIES PROCESSORS ${PIGMORA_WHOLE_PROGRAM_PROCESSORS} ${PIGMORA_TEST_PROPERTIES})
  else()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ${PIGMORA_TEST_PROPERTIES})
  endif()
endfunction()

# A test process costs a tenth of a second before its first test, several
# times that under the sanitizers: thousands of them were most of what CI
# spent running tests. Sharded, each program runs as a few processes that
# share its tests out between them (GoogleTest's own sharding), and CTest
# still runs the shards side by side. The tests that start the whole
# program stay one process each: they cost seconds apiece, and each keeps
# several processors busy.
function(pigmora_test_shards target whole_program)
  set(filter "*")
  if(whole_program)
    set(filter "-${whole_program}")
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      TEST_FILTER "${whole_program}"
      PROPERTIES PROCESSORS ${PIGMORA_WHOLE_PROGRAM_PROCESSORS} ${PIGMORA_TEST_PROPERTIES})
  endif()
  math(EXPR last "${PIGMORA_TEST_SHARDS} - 1")
  foreach(index RANGE ${last})
    set(name "${target}:${index}/${PIGMORA_TEST_SHARDS}")
    add_test(NAME ${name} COMMAND ${target} --gtest_filter=${filter}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set(environment GTEST_TOTAL_SHARDS=${PIGMORA_TEST_SHARDS} GTEST_SHARD_INDEX=${index} ${PIGMORA_TEST_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endforeach()
endfunction()
