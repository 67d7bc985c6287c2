# One static library per subsystem: every .cpp of src/<name>/ is part of it.
function(pigmora_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# One test executable per library: every .cpp of tests/<name>/, each test
# registered with CTest. The shared main gives each test process a private
# home under the build folder and Qt's offscreen platform.
function(pigmora_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${name})
  add_executable(${target} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/common/TestMain.cpp)
  target_link_libraries(${target} PRIVATE ${name} ${ARG_LIBS} GTest::gmock GTest::gtest)
  # Test doubles of faces that several test programs share.
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common
    ${CMAKE_CURRENT_SOURCE_DIR}/support)
  target_compile_definitions(${target} PRIVATE
    PIGMORA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    PIGMORA_TEST_HOME="${CMAKE_BINARY_DIR}/test-home/${name}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
