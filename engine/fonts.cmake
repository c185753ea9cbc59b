# Font tables: the data files of resources/fonts become a generated source
# of the engine at build time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KW_FONT_RESOURCES ${PROJECT_SOURCE_DIR}/resources/fonts)
file(GLOB KW_FONT_DATA CONFIGURE_DEPENDS
  ${KW_FONT_RESOURCES}/*.txt ${KW_FONT_RESOURCES}/encodings/*.txt ${KW_FONT_RESOURCES}/afm/*.afm)
set(KW_FONT_TABLES ${CMAKE_CURRENT_BINARY_DIR}/generated/kwPDFFontTables.cpp)
add_custom_command(
  OUTPUT ${KW_FONT_TABLES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/fonts/kwFontTablesGenerator.py ${KW_FONT_RESOURCES} ${KW_FONT_TABLES}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fonts/kwFontTablesGenerator.py ${KW_FONT_DATA}
  COMMENT "Generating font tables"
  VERBATIM)
target_sources(pagelark_fonts PRIVATE ${KW_FONT_TABLES})
