# The platform layer's tests link only the platform library (and Qt for the
# GUI application that text drawing needs).
file(GLOB PLATFORM_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/*.cpp)
if(PLATFORM_TEST_SOURCES)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(test_platform ${PLATFORM_TEST_SOURCES})
  target_link_libraries(test_platform PRIVATE pagelark_platform Qt6::Gui GTest::gtest)
  target_compile_definitions(test_platform PRIVATE PAGELARK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(test_platform PROPERTIES LABELS platform ENVIRONMENT QT_QPA_PLATFORM=offscreen
                       DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endif()
