include(GoogleTest)

# orvante_add_test(NAME name SOURCES a.cpp ... LIBS lib ...)
# One GoogleTest executable whose cases CTest lists one by one.
function(orvante_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} orvante_warnings
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${ARG_NAME} PRIVATE
    ORVANTE_TEST_DATA_DIR="${ORVANTE_TEST_DATA_DIR}")
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # The fuzz build is for the fuzz targets and their replays; the release and ASan builds
  # build and run the tests.
  if(ORVANTE_FUZZ)
    set_target_properties(${ARG_NAME} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endfunction()
