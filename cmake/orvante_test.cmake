include(GoogleTest)

# orvante_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [MAIN core|widgets] [SIM])
# One GoogleTest executable whose cases CTest lists one by one. MAIN runs the tests inside a
# Qt application (core: event loop only; widgets: windows drawn off screen without a
# display); SIM tells the test where orvante-sim is.
function(orvante_add_test)
  cmake_parse_arguments(ARG "SIM" "NAME;MAIN" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} orvante_warnings GTest::gtest GTest::gmock)
  if(ARG_MAIN)
    target_sources(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/qt_${ARG_MAIN}_test_main.cpp)
  else()
    target_link_libraries(${ARG_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${ARG_NAME} PRIVATE
    ORVANTE_TEST_DATA_DIR="${ORVANTE_TEST_DATA_DIR}")
  # The test files of one executable are compiled in batches: each file alone would parse
  # and compile GoogleTest's headers again, most of its build time.
  set_target_properties(${ARG_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  # The code under test is built as the program is; the tests' own code, mostly GoogleTest's
  # expanded macros, at the debugging level, which compiles in half the time of -O3.
  target_compile_options(${ARG_NAME} PRIVATE -Og)
  if(ARG_SIM)
    target_compile_definitions(${ARG_NAME} PRIVATE ORVANTE_SIM_PATH="$<TARGET_FILE:orvante-sim>")
    add_dependencies(${ARG_NAME} orvante-sim)
  endif()
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # The fuzz build is for the fuzz targets and their replays; the release and ASan builds
  # build and run the tests.
  if(ORVANTE_FUZZ)
    set_target_properties(${ARG_NAME} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endfunction()

# orvante_add_library(NAME name SOURCES a.cpp ... [PUBLIC lib ...] [PRIVATE lib ...] [QT])
# A static library of ours, found from the top of the source tree. A Qt-free library gets
# the core's stricter warnings; a QT one has Qt's text conversions made explicit and its
# QObjects run through moc.
function(orvante_add_library)
  cmake_parse_arguments(ARG "QT" "NAME" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  # As the tests, a library's files are compiled in batches: most of a file's build time is
  # parsing the standard and Qt headers it shares with its neighbours.
  set_target_properties(${ARG_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(ARG_QT)
    target_compile_definitions(${ARG_NAME} PUBLIC QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
    set_target_properties(${ARG_NAME} PROPERTIES AUTOMOC ON)
    target_link_libraries(${ARG_NAME} PRIVATE orvante_warnings)
  else()
    target_link_libraries(${ARG_NAME} PRIVATE orvante_core_warnings)
  endif()
endfunction()
