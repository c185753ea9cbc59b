# The application's tests: the viewer's logic as plain unit tests and the
# viewer control driven under the offscreen platform (Qt Test input).
file(GLOB APP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app/*.cpp)
if(APP_TEST_SOURCES AND TARGET pagelark_viewer)
  find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
  add_executable(test_app ${APP_TEST_SOURCES})
  target_link_libraries(test_app PRIVATE pagelark_window pagelark_testsupport Qt6::Test GTest::gtest)
  gtest_discover_tests(test_app PROPERTIES LABELS app ENVIRONMENT QT_QPA_PLATFORM=offscreen
                       DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endif()

# The desktop entry is valid and registers the program for PDF files.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  set(entry ${PROJECT_SOURCE_DIR}/resources/desktop/pagelark.desktop)
  add_test(NAME DesktopEntryIsValid
           COMMAND sh -c "${DESKTOP_FILE_VALIDATE} ${entry} && grep -qx 'MimeType=application/pdf;' ${entry}")
  set_tests_properties(DesktopEntryIsValid PROPERTIES LABELS app)
endif()
