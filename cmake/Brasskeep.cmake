# Helpers so that adding a library, a test, a benchmark or a build-time tool is one call.

set(BRASSKEEP_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
# Shadowing is checked only for one local hiding another, a level GCC alone has (clang's -Wshadow
# also flags locals named like a member or a global).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND BRASSKEEP_WARNINGS -Wshadow=local)
  # GCC 12 at -O3 warns about "literal" + std::string inside libstdc++ itself (a known false
  # positive of its restrict analysis); our own code has no restrict-qualified pointers.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND BRASSKEEP_WARNINGS -Wno-restrict)
  endif()
endif()

function(_bk_common target)
  target_compile_options(${target} PRIVATE ${BRASSKEEP_WARNINGS})
  # Debug builds link every test against the whole stack: compressed debug sections keep a build
  # folder a few gigabytes instead of ten, with symbols and lines intact for the sanitizers.
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-gz>)
  target_link_options(${target} PRIVATE $<$<CONFIG:Debug>:-gz>)
  if(BRASSKEEP_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(BRASSKEEP_BUILD_FUZZ)
    # Coverage feedback for libFuzzer in everything; only the fuzz executables link its driver.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# bk_add_library(<name> SOURCES <files...> [DEPS <targets...>])
# Creates the static library bk_<name>; headers are included as "<folder>/<file>.h" from the root.
function(bk_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(bk_${name} STATIC ${ARG_SOURCES})
  target_include_directories(bk_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(bk_${name} PUBLIC ${ARG_DEPS})
  _bk_common(bk_${name})
endfunction()

# bk_add_test(<name> [SERIAL] SOURCES <files...> [DEPS <targets...>])
# One GoogleTest executable; every test case is registered with CTest. SERIAL runs its cases alone,
# for tests whose timing a loaded machine would upset (sockets with short timeouts).
function(bk_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;DEPS" ${ARGN})
  set(serial)
  if(ARG_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} bk_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  _bk_common(${name})
  # Tests read the packaged folder the build produces. A test that writes persistent files takes
  # its own directory (tests/support/scoped_data_dir.h); without one, writes fail instead of
  # landing in a directory shared with other tests or in the user's home.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT
                       "BRASSKEEP_PACKAGED_DIR=${CMAKE_BINARY_DIR}/packaged;BRASSKEEP_DATA_DIR=/dev/null/use-ScopedDataDir"
                       ${serial})
  if(TARGET bk_packaged)
    add_dependencies(${name} bk_packaged)
  endif()
endfunction()

# bk_add_benchmark(<name> SOURCES <files...> [DEPS <targets...>])
function(bk_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  _bk_common(${name})
endfunction()

# bk_add_tool(<name> SOURCES <files...> [DEPS <targets...>])
# A build-time executable, such as the content exporters the build runs.
function(bk_add_tool name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  _bk_common(${name})
endfunction()
