# Build conventions shared by every folder.

if(VELKA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELKA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELKA_FUZZ needs clang (configure with CXX=clang++ CC=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz_all)  # the fuzz build builds only these and what they link
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
if(WIN32 AND CMAKE_CROSSCOMPILING)
  # Debian ships GoogleTest's sources; the host's header-only JSON library is used through a
  # folder that holds only it, so that no Linux header reaches the Windows compiler.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/host-headers)
  file(CREATE_LINK /usr/include/nlohmann ${CMAKE_BINARY_DIR}/host-headers/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE
                             ${CMAKE_BINARY_DIR}/host-headers)
  # Windows headers' own definitions: Unicode APIs, no min/max macros, Windows 8 and later.
  add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0602)
elseif(NOT VELKA_FUZZ)
  find_package(GTest REQUIRED)
endif()

# Our own code builds warning-free; third-party headers come in as system includes.
add_compile_options(-Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 warns falsely about std::string copies at -O2 (its bug 105329) and about values held
  # in std::variant (bug 105593); both warnings are noise there.
  add_compile_options(-Wno-restrict -Wno-maybe-uninitialized)
endif()

# Adds each listed folder; a folder without a CMakeLists.txt is a configuration error, so that a
# part that went missing is never left out of the build unnoticed.
function(velka_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# The folders right below the current one that hold a CMakeLists.txt, sorted (for trees whose
# subfolders come and go with their tests, such as tests/e2e and bench).
function(velka_subfolders_with_builds out)
  file(GLOB lists RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  set(dirs "")
  foreach(list IN LISTS lists)
    get_filename_component(dir "${list}" DIRECTORY)
    list(APPEND dirs "${dir}")
  endforeach()
  list(SORT dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# velka_test(NAME SOURCES ... LIBS ... [LABELS ...] [DEFINITIONS ...])
# One GoogleTest binary, one CTest entry. Every test carries the label "unit" unless LABELS says
# otherwise; the sanitizer build runs the "unit" ones.
function(velka_test name)
  if(VELKA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;DEFINITIONS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "VELKA_TESTDATA=${PROJECT_SOURCE_DIR}/tests/data;VELKA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  velka_needs_wine_prefix(${name})
endfunction()

# Under Wine every test shares one prefix. Parallel tests that find it missing would each start
# making it and trip over one another, so one test makes it first and every other one needs it.
function(velka_add_wine_prefix_test)
  if(NOT (WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR))
    return()
  endif()
  get_filename_component(wine_dir "${CMAKE_CROSSCOMPILING_EMULATOR}" DIRECTORY)
  add_test(NAME wine_prefix
           COMMAND /bin/sh -c "\"$0\" wineboot --init && \"$1\" -w"
                   "${CMAKE_CROSSCOMPILING_EMULATOR}" "${wine_dir}/wineserver")
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix LABELS "unit;wine"
                       TIMEOUT 300)
endfunction()

function(velka_needs_wine_prefix)
  if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
    set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED wine_prefix)
  endif()
endfunction()

# velka_fuzz(NAME SOURCES ... LIBS ... [SECONDS n])
# A libFuzzer target, built only with VELKA_FUZZ; CTest runs it for a bounded time (label "fuzz").
function(velka_fuzz name)
  if(NOT VELKA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 30)
  endif()
  add_executable(${name} ${F_SOURCES})
  add_dependencies(fuzz_all ${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus "${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus")
  file(MAKE_DIRECTORY "${corpus}")
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=4096
                   -print_final_stats=1 "${corpus}")
  math(EXPR limit "${F_SECONDS} * 3 + 60")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
endfunction()
