include(GoogleTest)

# tarnwick_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <label>] [TIMEOUT <s>])
# One test executable with GoogleTest discovery; labels: unit (default), media, integration, tsan.
function(tarnwick_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;LABELS" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock tarnwick_test_main)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TARNWICK_TEST_BIN_DIR})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The test main sets QT_QPA_PLATFORM=offscreen, EGL_PLATFORM=surfaceless and the
  # source and build folders (unless the environment has them). One label per test:
  # list-valued properties do not survive test discovery.
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${T_NAME}."
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
endfunction()
