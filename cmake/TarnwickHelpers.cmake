# Test code compiles with light optimisation: the libraries under test keep -O2, while
# test bodies (GoogleTest macros, coroutines, JSON literals) cost about twice as much
# to compile at -O2 and gain nothing from it. The sources of one test target compile
# together in batches (unity build), so the Qt, GoogleTest and JSON headers they share
# are parsed once per batch; a test source keeps its helpers in an anonymous namespace
# with names no other source of its target uses.
# (GCC warns about anonymous-namespace types in a batch's included sources; noise here.)
set(TARNWICK_TEST_COMPILE_OPTIONS -Og -Wno-subobject-linkage)
set(TARNWICK_TEST_UNITY_BATCH 4)
# Test sources that define a helper under a name another source of their target uses
# too: they compile alone, the rest of their target still in batches.
set(TARNWICK_TEST_SOURCES_ALONE
  tests/app/models/edit_state_test.cpp
  tests/app/models/template_test.cpp
  tests/native/core_gl/gl_key_blur_test.cpp)

# tarnwick_automoc_where_needed()
# Called once at the end of the top-level CMakeLists.txt: turns moc on for every target
# one of whose sources, or the header beside a source, declares a Qt meta-object.
function(tarnwick_automoc_where_needed)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      set(meta)
      foreach(source ${sources})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
        get_filename_component(stem ${path} NAME_WLE)
        get_filename_component(folder ${path} DIRECTORY)
        foreach(file ${path} ${folder}/${stem}.h)
          if(EXISTS ${file})
            file(STRINGS ${file} meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
            if(meta)
              set_target_properties(${target} PROPERTIES AUTOMOC ON)
              break()
            endif()
          endif()
        endforeach()
        if(meta)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()

# The moc output of the header beside a batched source, as the include line a batch file
# adds after the source (empty when the header declares no meta-object). AUTOMOC finds
# the header from the path relative to the source root (an include directory of the
# target) and leaves that output out of the target's mocs_compilation.cpp.
function(tarnwick_batch_moc_include source out_var)
  set(${out_var} "" PARENT_SCOPE)
  get_filename_component(stem ${source} NAME_WLE)
  get_filename_component(folder ${source} DIRECTORY)
  if(NOT EXISTS ${folder}/${stem}.h)
    return()
  endif()
  file(STRINGS ${folder}/${stem}.h meta REGEX "^[ \t]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)" LIMIT_COUNT 1)
  if(meta)
    file(RELATIVE_PATH rel_folder ${CMAKE_SOURCE_DIR} ${folder})
    set(${out_var} "#include \"${rel_folder}/moc_${stem}.cpp\"\n" PARENT_SCOPE)
  endif()
endfunction()

# tarnwick_unity_batches(<target> <out_var> [BATCH <n>] [MOC_IN_BATCH] [ALONE <sources...>]
#                        SOURCES <files...>)
# Sets <out_var> to what the target compiles: batch files of <n> sources each (default
# TARNWICK_TEST_UNITY_BATCH), plus the headers and the sources named in ALONE (paths
# relative to the source root; default TARNWICK_TEST_SOURCES_ALONE), which compile on
# their own. With TARNWICK_UNITY=OFF every source compiles on its own (to find a clash,
# or to check that a source builds by itself).
# Unity batches are written by hand rather than by CMake's UNITY_BUILD: CMake's batch
# files include each source by absolute path, so a second checkout of the tree (a CI
# clone, a worktree) never finds them in ccache. Ours include by a path relative to the
# batch file, the same in every checkout. A batch file is rewritten only when its text
# changes, so a reconfigure recompiles nothing.
# MOC_IN_BATCH: a batch also compiles the moc output of its sources' headers, right after
# each source, where the headers are already parsed; otherwise one mocs_compilation.cpp
# parses every meta-object header of the target again in one unit (the application's:
# over 500 headers, the dearest unit of the build).
option(TARNWICK_UNITY "Compile the application module and test targets in batches of sources" ON)

# Precompiled headers: the library headers (Qt, QCoro, JSON, GoogleTest, the standard
# library) that nearly every source of the application module and of the tests that link
# it includes, parsed once into a .gch that each batch loads instead of the text. Only
# headers from outside the tree: they never change between builds, so the .gch of a CI
# clone is a ccache hit and so is every batch that loads it (scripts/build-launcher sets
# the sloppiness ccache needs for it). QtTest stays out: its headers read
# QT_TESTCASE_BUILDDIR and QT_TESTLIB_LIB, which differ per test target, and GCC would
# then refuse the .gch. With TARNWICK_UNITY=OFF no source gets one, so that build still
# shows a source that misses an include.
option(TARNWICK_PCH "Compile the application module and its tests with precompiled library headers" ON)
set(TARNWICK_APP_PCH_HEADERS
  <algorithm> <cmath> <cstdint> <functional> <map> <memory> <optional> <set> <utility> <vector>
  <QDateTime> <QDebug> <QDialog> <QDir> <QFile> <QFileInfo> <QFrame> <QHBoxLayout> <QImage>
  <QLabel> <QLineEdit> <QMouseEvent> <QPainter> <QPainterPath> <QPixmap> <QPointer>
  <QPushButton> <QRegularExpression> <QScrollArea> <QString> <QTimer> <QToolButton> <QUrl>
  <QVBoxLayout> <QWidget>
  <qcoro/qcorotask.h> <qcoro/qcorosignal.h> <nlohmann/json.hpp>)
# The tests of the application include its headers, so theirs are the same plus what
# test sources add (a larger set measured no dearer than the smaller in any batch).
set(TARNWICK_TEST_PCH_HEADERS ${TARNWICK_APP_PCH_HEADERS}
  <chrono> <filesystem> <fstream> <string> <thread>
  <QAbstractButton> <QApplication> <QBuffer> <QCheckBox> <QComboBox> <QCoreApplication>
  <QElapsedTimer> <QGuiApplication> <QMenu> <QPlainTextEdit> <QProcess> <QScrollBar>
  <QSlider> <QStringList> <QTemporaryDir>
  <gtest/gtest.h>)
# The other tests (the native core, the engine, the platform, the tools) share GoogleTest
# and the standard library, no more: Qt's keywords (signals, slots, emit) would clash
# with the GLib and GStreamer headers many of them include.
set(TARNWICK_GTEST_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cmath> <cstdlib> <filesystem> <fstream> <functional>
  <memory> <mutex> <string> <thread> <vector>
  <gtest/gtest.h>)
set(TARNWICK_WITH_PCH OFF)
if(TARNWICK_PCH AND TARNWICK_UNITY)
  set(TARNWICK_WITH_PCH ON)
endif()

function(tarnwick_unity_batches target out_var)
  cmake_parse_arguments(U "MOC_IN_BATCH" "BATCH" "ALONE;SOURCES" ${ARGN})
  if(NOT U_BATCH)
    set(U_BATCH ${TARNWICK_TEST_UNITY_BATCH})
  endif()
  if(NOT DEFINED U_ALONE)
    set(U_ALONE ${TARNWICK_TEST_SOURCES_ALONE})
  endif()
  if(NOT TARNWICK_UNITY)
    set(${out_var} ${U_SOURCES} PARENT_SCOPE)
    return()
  endif()
  set(batches)
  set(batch)
  set(index 0)
  set(count 0)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  foreach(source ${U_SOURCES})
    get_filename_component(abs ${source} ABSOLUTE ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    if(NOT abs MATCHES "\\.cpp$" OR rel IN_LIST U_ALONE)
      list(APPEND batches ${source})
      continue()
    endif()
    set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
    file(RELATIVE_PATH from_batch ${dir} ${abs})
    string(APPEND batch "#include \"${from_batch}\"\n")
    if(U_MOC_IN_BATCH)
      tarnwick_batch_moc_include(${abs} moc_include)
      string(APPEND batch "${moc_include}")
    endif()
    math(EXPR count "${count} + 1")
    if(count EQUAL U_BATCH)
      file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "${batch}" @ONLY)
      list(APPEND batches ${dir}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(batch)
      set(count 0)
    endif()
  endforeach()
  if(batch)
    file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "${batch}" @ONLY)
    list(APPEND batches ${dir}/batch_${index}.cpp)
  endif()
  set(${out_var} ${batches} PARENT_SCOPE)
endfunction()

# tarnwick_test_cases(<out_var> SOURCES <files...>)
# Sets <out_var> to the cases the sources declare, as "Suite.Case" (TYPED_TEST cases as
# "Suite/*.Case"), read from their TEST, TEST_F, TEST_P and TYPED_TEST lines; CMake
# configures again when one of the sources changes.
function(tarnwick_test_cases out_var)
  cmake_parse_arguments(C "" "" "SOURCES" ${ARGN})
  set(cases)
  foreach(source ${C_SOURCES})
    get_filename_component(abs ${source} ABSOLUTE ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT abs MATCHES "\\.cpp$" OR NOT EXISTS ${abs})
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${abs})
    file(STRINGS ${abs} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)\\([ \t]*[A-Za-z0-9_]+[ \t]*,[ \t]*[A-Za-z0-9_]+")
    foreach(line ${lines})
      string(REGEX MATCH "^[ \t]*([A-Z_]+)\\([ \t]*([A-Za-z0-9_]+)[ \t]*,[ \t]*([A-Za-z0-9_]+)" _ "${line}")
      if(CMAKE_MATCH_1 STREQUAL "TYPED_TEST")
        list(APPEND cases "${CMAKE_MATCH_2}/*.${CMAKE_MATCH_3}")
      else()
        list(APPEND cases "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
      endif()
    endforeach()
  endforeach()
  set(${out_var} ${cases} PARENT_SCOPE)
endfunction()

# tarnwick_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <label>] [TIMEOUT <s>]
#                   [ONE_PROCESS] [APART] [CASES_APART <suites or Suite.Case names...>])
# One test executable; labels: unit (default), media, integration, tsan. TIMEOUT is the
# time one case may take.
# All cases of the executable run in one process, as one CTest entry <name>: starting an
# executable with Qt and its libraries costs 0.3-1 s, more than most cases take. Each
# entry leaves its per-case results in build/test-results/<entry>.xml, and GoogleTest
# names a failing case in the entry's output ("[  FAILED  ] Suite.Case"), which CTest
# shows with --output-on-failure (scripts/run-tests also lists them at the end).
# APART: every case is its own entry <name>.<Suite>.<Case>, for cases that kill
# processes, start servers of their own, run exports or take long: a stray process or a
# slow case then holds up only itself, and CTest spreads them over the cores.
# CASES_APART: the same for the named cases only, and for every case of the named suites.
# The cases are read from the sources at configure time (tarnwick_test_cases), so ctest
# starts at once; the entry <name> runs whatever no other entry of the executable runs.
# Cases that a tarnwick_add_xvfb_test entry runs on a real X server run only there.
# ONE_PROCESS: its cases hand state from one to the next (stages of one walk through the
# application) and must never be split.
function(tarnwick_add_test)
  cmake_parse_arguments(T "ONE_PROCESS;APART" "NAME;TIMEOUT;LABELS" "SOURCES;LIBS;CASES_APART" ${ARGN})
  tarnwick_unity_batches(${T_NAME} compiled SOURCES ${T_SOURCES})
  add_executable(${T_NAME} ${T_SOURCES} ${compiled})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock tarnwick_test_main)
  if("app" IN_LIST T_LIBS)
    target_link_libraries(${T_NAME} PRIVATE tarnwick_test_app_look)
  endif()
  target_compile_options(${T_NAME} PRIVATE ${TARNWICK_TEST_COMPILE_OPTIONS})
  # Tests of the application load the one .gch of tests/CMakeLists.txt (tarnwick_test_pch),
  # the others the GoogleTest one beside it (tarnwick_gtest_pch). GCC takes a .gch only
  # where the options it was made with match: -pthread, and -fPIC, which Qt's targets
  # bring and an executable without Qt would otherwise compile without.
  if(TARNWICK_WITH_PCH AND "app" IN_LIST T_LIBS)
    target_precompile_headers(${T_NAME} REUSE_FROM tarnwick_test_pch)
    target_compile_options(${T_NAME} PRIVATE -pthread)
  elseif(TARNWICK_WITH_PCH)
    target_precompile_headers(${T_NAME} REUSE_FROM tarnwick_gtest_pch)
    target_compile_options(${T_NAME} PRIVATE -pthread -fPIC)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TARNWICK_TEST_BIN_DIR})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The test main sets QT_QPA_PLATFORM=offscreen, EGL_PLATFORM=surfaceless and the
  # source and build folders (unless the environment has them).
  set(results ${CMAKE_BINARY_DIR}/test-results)
  tarnwick_test_cases(cases SOURCES ${T_SOURCES})
  set(apart)
  if(NOT T_ONE_PROCESS)
    foreach(case ${cases})
      string(REGEX REPLACE "[./].*" "" suite "${case}")
      if(T_APART OR suite IN_LIST T_CASES_APART OR case IN_LIST T_CASES_APART)
        list(APPEND apart ${case})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES apart)
  endif()
  set_target_properties(${T_NAME} PROPERTIES
    TARNWICK_TEST_CASES "${cases}" TARNWICK_TEST_APART "${apart}" TARNWICK_TEST_LABELS ${T_LABELS}
    TARNWICK_TEST_TIMEOUT ${T_TIMEOUT} TARNWICK_TEST_ONE_PROCESS "${T_ONE_PROCESS}")
  # The entries are made when the folder's CMakeLists ends, once the Xvfb runs of the
  # executable (tarnwick_add_xvfb_test, later in the same file) are known.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL tarnwick_add_test_entries [[${T_NAME}]])")
  tarnwick_time_entries()
endfunction()

# A case is matched by a gtest filter pattern ("*" and "?" wildcards).
function(tarnwick_filter_matches out_var case patterns)
  set(${out_var} FALSE PARENT_SCOPE)
  foreach(pattern ${patterns})
    string(REPLACE "." "\\." regex "${pattern}")
    string(REPLACE "*" ".*" regex "${regex}")
    string(REPLACE "?" "." regex "${regex}")
    if(case MATCHES "^${regex}$")
      set(${out_var} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# What each entry takes on two cores (tests/entry-seconds.txt) sets its COST, so CTest
# starts the longest entries first even in a build tree that has run nothing yet, and its
# TIMEOUT: five times that, at least kTarnwickShortestTimeout (a Qt process alone takes
# seconds to start on a loaded machine) and never more than TARNWICK_LONGEST_TIMEOUT, so
# a hung entry is named within minutes; a smaller time-out its CMakeLists gives stays. An
# entry the file does not know keeps the time-out its CMakeLists gives, within the same
# bound. Sanitizer builds run slower: TARNWICK_TEST_TIME_SCALE (a whole number) widens
# the times they are measured against. scripts/check-test-timeouts checks the outcome.
set(TARNWICK_TEST_TIME_SCALE 1 CACHE STRING "How many times slower than the ordinary build the tests of this build run")
set(TARNWICK_LONGEST_TIMEOUT 600)
set(kTarnwickShortestTimeout 15)

function(tarnwick_load_entry_seconds)
  get_property(loaded GLOBAL PROPERTY TARNWICK_ENTRY_SECONDS_LOADED)
  if(loaded)
    return()
  endif()
  set_property(GLOBAL PROPERTY TARNWICK_ENTRY_SECONDS_LOADED TRUE)
  file(STRINGS ${PROJECT_SOURCE_DIR}/tests/entry-seconds.txt lines REGEX "^[^#]")
  foreach(line ${lines})
    string(REPLACE " " ";" pair "${line}")
    list(GET pair 0 known)
    list(GET pair 1 seconds)
    set_property(GLOBAL PROPERTY TARNWICK_ENTRY_SECONDS_${known} ${seconds})
  endforeach()
endfunction()

# The time-out and cost of every entry of the current folder, once all its entries exist.
function(tarnwick_time_folder_entries)
  tarnwick_load_entry_seconds()
  get_property(entries DIRECTORY PROPERTY TESTS)
  foreach(entry ${entries})
    get_test_property(${entry} TIMEOUT timeout)
    if(NOT timeout OR timeout GREATER TARNWICK_LONGEST_TIMEOUT)
      set(timeout ${TARNWICK_LONGEST_TIMEOUT})
    endif()
    get_property(seconds GLOBAL PROPERTY TARNWICK_ENTRY_SECONDS_${entry})
    if(seconds)
      set_tests_properties(${entry} PROPERTIES COST ${seconds})
      math(EXPR allowed "(5 * ${seconds} * ${TARNWICK_TEST_TIME_SCALE})")
      if(allowed LESS kTarnwickShortestTimeout)
        set(allowed ${kTarnwickShortestTimeout})
      endif()
      if(allowed LESS timeout)
        set(timeout ${allowed})
      endif()
    endif()
    set_tests_properties(${entry} PROPERTIES TIMEOUT ${timeout})
  endforeach()
endfunction()

# Times the current folder's entries when the folder's CMakeLists ends: called by every
# helper that adds entries, and by a folder that adds entries only through add_test.
# Deferred twice, so that it runs after the entries the helpers defer themselves.
function(tarnwick_time_entries)
  get_property(scheduled DIRECTORY PROPERTY TARNWICK_ENTRIES_TIMED)
  if(scheduled)
    return()
  endif()
  set_property(DIRECTORY PROPERTY TARNWICK_ENTRIES_TIMED TRUE)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL cmake_language DEFER CALL tarnwick_time_folder_entries)")
endfunction()

# The CTest entries of a test executable (see tarnwick_add_test). Cases that an Xvfb entry
# runs on a real X server are not run offscreen as well: each case runs once.
function(tarnwick_add_test_entries name)
  get_target_property(cases ${name} TARNWICK_TEST_CASES)
  get_target_property(apart ${name} TARNWICK_TEST_APART)
  get_target_property(labels ${name} TARNWICK_TEST_LABELS)
  get_target_property(case_timeout ${name} TARNWICK_TEST_TIMEOUT)
  get_target_property(one_process ${name} TARNWICK_TEST_ONE_PROCESS)
  get_target_property(on_x ${name} TARNWICK_XVFB_FILTERS)
  if(NOT on_x)
    set(on_x)
  endif()
  set(results ${CMAKE_BINARY_DIR}/test-results)
  set(excluded ${on_x})
  set(count_apart 0)
  foreach(case ${apart})
    tarnwick_filter_matches(runs_on_x "${case}" "${on_x}")
    if(runs_on_x)
      continue()
    endif()
    math(EXPR count_apart "${count_apart} + 1")
    if(case MATCHES "/\\*\\.")
      set(filter "${case}")
    else()
      set(filter "${case}:*/${case}/*")
    endif()
    string(REPLACE "/*." "." entry "${name}.${case}")
    add_test(NAME ${entry}
      COMMAND ${name} --gtest_filter=${filter} --gtest_output=xml:${results}/${entry}.xml)
    set_tests_properties(${entry} PROPERTIES LABELS ${labels} TIMEOUT ${case_timeout})
    list(APPEND excluded ${filter})
  endforeach()
  # The rest entry also runs cases the sources declare in ways the case reader does not
  # see; it goes only when the X server runs the whole executable.
  if("*" IN_LIST on_x)
    return()
  endif()
  # The rest in one process: its time-out allows each of its cases the case's time,
  # within the longest time-out (a ONE_PROCESS walk has its own).
  list(LENGTH cases count)
  math(EXPR timeout "${case_timeout} * (${count} - ${count_apart})")
  if(one_process OR timeout LESS case_timeout)
    set(timeout ${case_timeout})
  elseif(timeout GREATER TARNWICK_LONGEST_TIMEOUT)
    set(timeout ${TARNWICK_LONGEST_TIMEOUT})
  endif()
  set(rest)
  if(excluded)
    list(JOIN excluded ":" rest)
    set(rest --gtest_filter=-${rest})
  endif()
  add_test(NAME ${name} COMMAND ${name} ${rest} --gtest_output=xml:${results}/${name}.xml)
  set_tests_properties(${name} PROPERTIES LABELS ${labels} TIMEOUT ${timeout})
endfunction()

# tarnwick_add_xvfb_test(NAME <name> TARGET <test executable> FILTER <gtest filter>
#                        SCREEN <WxHxD> [LABELS <label>] [TIMEOUT <s>] [ENVIRONMENT <k=v>...])
# Runs part of a test executable on a virtual X server (xvfb-run), where windows are
# real; those cases then leave the executable's own entries. Nothing changes when
# xvfb-run is missing. Call it in the CMakeLists that adds the executable.
function(tarnwick_add_xvfb_test)
  cmake_parse_arguments(X "" "NAME;TARGET;FILTER;SCREEN;LABELS;TIMEOUT" "ENVIRONMENT" ${ARGN})
  find_program(XVFB_RUN xvfb-run)
  if(NOT XVFB_RUN)
    return()
  endif()
  if(NOT X_LABELS)
    set(X_LABELS integration)
  endif()
  if(NOT X_TIMEOUT)
    set(X_TIMEOUT 120)
  endif()
  string(REPLACE ":" ";" patterns "${X_FILTER}")
  set_property(TARGET ${X_TARGET} APPEND PROPERTY TARNWICK_XVFB_FILTERS ${patterns})
  add_test(NAME ${X_NAME}
    COMMAND ${XVFB_RUN} -a -s "-screen 0 ${X_SCREEN}" $<TARGET_FILE:${X_TARGET}> --gtest_filter=${X_FILTER}
            --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${X_NAME}.xml)
  set(environment QT_QPA_PLATFORM=xcb TARNWICK_BUILD_DIR=${CMAKE_BINARY_DIR} ${X_ENVIRONMENT})
  set_tests_properties(${X_NAME} PROPERTIES LABELS ${X_LABELS} TIMEOUT ${X_TIMEOUT} ENVIRONMENT "${environment}")
  tarnwick_time_entries()
endfunction()
