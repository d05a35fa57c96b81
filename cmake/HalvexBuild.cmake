# Build conventions shared by every folder.
#
# Three kinds of tree use these sources:
#   native  (Linux, gcc): portable core, tools, native tests under ASan/UBSan
#   windows (mingw-w64):  everything, tests run under wine
#   fuzz    (Linux, clang, HALVEX_FUZZ=ON): portable core and libFuzzer targets
# A bench tree is a native tree with HALVEX_SANITIZE=OFF and Release flags.

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(HALVEX_WINDOWS ON)
else()
  set(HALVEX_WINDOWS OFF)
endif()

option(HALVEX_FUZZ "Build the libFuzzer targets (clang) instead of tests" OFF)
if(HALVEX_WINDOWS OR HALVEX_FUZZ)
  set(_halvex_sanitize_default OFF)
else()
  set(_halvex_sanitize_default ON)
endif()
option(HALVEX_SANITIZE "Build the native tree with ASan and UBSan" ${_halvex_sanitize_default})

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(HALVEX_WINDOWS)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # One self-contained PE per deliverable: no mingw runtime DLLs to ship.
  add_link_options(-static -static-libgcc -static-libstdc++)
elseif(HALVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(HALVEX_FUZZ)
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ---- third-party libraries -------------------------------------------------

if(HALVEX_WINDOWS)
  set(HALVEX_SQLITE_DIR "" CACHE PATH "Folder holding the SQLite amalgamation (sqlite3.c, sqlite3.h)")
  if(NOT EXISTS "${HALVEX_SQLITE_DIR}/sqlite3.c")
    message(FATAL_ERROR "HALVEX_SQLITE_DIR must point at the SQLite amalgamation (./test fetches it)")
  endif()
  add_library(halvex_sqlite3 STATIC ${HALVEX_SQLITE_DIR}/sqlite3.c)
  target_include_directories(halvex_sqlite3 SYSTEM PUBLIC ${HALVEX_SQLITE_DIR})
  target_compile_definitions(halvex_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_FOREIGN_KEYS=0)
  target_compile_options(halvex_sqlite3 PRIVATE -w)
  add_library(SQLite::SQLite3 ALIAS halvex_sqlite3)

  find_library(HALVEX_MINGW_ZLIB NAMES libz.a z PATHS /usr/x86_64-w64-mingw32/lib REQUIRED)
  add_library(halvex_zlib INTERFACE)
  target_link_libraries(halvex_zlib INTERFACE ${HALVEX_MINGW_ZLIB})
  target_include_directories(halvex_zlib INTERFACE /usr/x86_64-w64-mingw32/include)
  add_library(ZLIB::ZLIB ALIAS halvex_zlib)

  if(NOT TARGET gtest)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
  set(HALVEX_GTEST_MAIN gtest_main)
  set(HALVEX_GTEST gtest)
  set(HALVEX_GMOCK gmock)
else()
  find_package(SQLite3 REQUIRED)
  find_package(ZLIB REQUIRED)
  if(NOT HALVEX_FUZZ)
    find_package(GTest REQUIRED)
    set(HALVEX_GTEST_MAIN GTest::gtest_main)
    set(HALVEX_GTEST GTest::gtest)
    set(HALVEX_GMOCK GTest::gmock)
  endif()
endif()

# ---- targets ----------------------------------------------------------------

set_property(GLOBAL PROPERTY HALVEX_TEST_MANIFEST "")

# halvex_gtest(NAME n SOURCES s... [LIBS l...] [WINDOWS_ONLY] [NATIVE_ONLY] [MAIN])
# A GoogleTest program. In the windows tree it is run by tools/run-tests under
# wine from inside a fresh device's program folder. MAIN: the sources bring
# their own main().
function(halvex_gtest)
  cmake_parse_arguments(T "WINDOWS_ONLY;NATIVE_ONLY;MAIN" "NAME" "SOURCES;LIBS" ${ARGN})
  if(HALVEX_FUZZ)
    return()
  endif()
  if(T_WINDOWS_ONLY AND NOT HALVEX_WINDOWS)
    return()
  endif()
  if(T_NATIVE_ONLY AND HALVEX_WINDOWS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_MAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${HALVEX_GTEST} ${HALVEX_GMOCK})
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${HALVEX_GTEST_MAIN} ${HALVEX_GMOCK})
  endif()
  if(HALVEX_WINDOWS)
    set(kind windows)
  else()
    set(kind native)
  endif()
  set_property(GLOBAL APPEND PROPERTY HALVEX_TEST_MANIFEST
    "${kind}\t${T_NAME}\t$<TARGET_FILE:${T_NAME}>\t${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# halvex_fuzzer(NAME n SOURCES s... [LIBS l...] [CORPUS dir])
# A libFuzzer target, built only in the fuzz tree. CORPUS is a seed folder
# relative to the current source folder; it may be empty or missing. Past
# findings of the fuzzer go in fuzz/findings/<n>/ of the current source
# folder: the test runner replays each of them before the timed run.
function(halvex_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT HALVEX_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set(corpus "")
  if(F_CORPUS)
    set(corpus "${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS}")
  endif()
  set_property(GLOBAL APPEND PROPERTY HALVEX_TEST_MANIFEST
    "fuzz\t${F_NAME}\t$<TARGET_FILE:${F_NAME}>\t${corpus}\t${CMAKE_CURRENT_SOURCE_DIR}/fuzz/findings/${F_NAME}")
endfunction()

# halvex_native_tool(NAME n SOURCES s... [LIBS l...])
# A native Linux tool, put in ${CMAKE_BINARY_DIR}/bin; skipped in the fuzz and
# windows trees.
function(halvex_native_tool)
  cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(HALVEX_FUZZ OR HALVEX_WINDOWS)
    return()
  endif()
  add_executable(${P_NAME} ${P_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE ${P_LIBS})
  set_target_properties(${P_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# halvex_benchmark(NAME n SOURCES s... [LIBS l...]): Google Benchmark program,
# built only in unsanitized native trees (bench/run builds one).
function(halvex_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(HALVEX_FUZZ OR HALVEX_WINDOWS OR HALVEX_SANITIZE)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# Deliverables of the windows tree land in ${CMAKE_BINARY_DIR}/device/<device
# path>, the layout `tools/device install` copies into a device root.
set(HALVEX_DEVICE_STAGE ${CMAKE_BINARY_DIR}/device)
set(HALVEX_STAGE_PROGRAM "${HALVEX_DEVICE_STAGE}/Program Files/Halvex/Anti-Virus")
set(HALVEX_STAGE_WINDOWS "${HALVEX_DEVICE_STAGE}/Windows")

# halvex_stage(TARGET t DEST program|windows): copy a built PE into the stage.
function(halvex_stage)
  cmake_parse_arguments(S "" "TARGET;DEST" "" ${ARGN})
  if(S_DEST STREQUAL "windows")
    set(dir "${HALVEX_STAGE_WINDOWS}")
  else()
    set(dir "${HALVEX_STAGE_PROGRAM}")
  endif()
  add_custom_command(TARGET ${S_TARGET} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:${S_TARGET}>" "${dir}/"
    VERBATIM)
endfunction()

# halvex_stage_file(FILE f DEST program|windows [RENAME name]): copy a data file.
function(halvex_stage_file)
  cmake_parse_arguments(S "" "FILE;DEST;RENAME" "" ${ARGN})
  if(S_DEST STREQUAL "windows")
    set(dir "${HALVEX_STAGE_WINDOWS}")
  else()
    set(dir "${HALVEX_STAGE_PROGRAM}")
  endif()
  get_filename_component(name "${S_FILE}" NAME)
  if(S_RENAME)
    set(name "${S_RENAME}")
  endif()
  configure_file("${S_FILE}" "${dir}/${name}" COPYONLY)
endfunction()

function(halvex_write_test_manifest)
  get_property(lines GLOBAL PROPERTY HALVEX_TEST_MANIFEST)
  string(REPLACE ";" "\n" text "${lines}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tests.manifest CONTENT "${text}\n")
endfunction()
