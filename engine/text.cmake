# Unicode tables of the text area (bidirectional classes, brackets, case and
# search folding), generated at build time from Debian's unicode-data files.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KW_UNICODE_DATA_DIR /usr/share/unicode CACHE PATH "Folder of UnicodeData.txt and BidiBrackets.txt")
set(KW_TEXT_TABLES ${CMAKE_CURRENT_BINARY_DIR}/generated/kwTextTables.cpp)
add_custom_command(
  OUTPUT ${KW_TEXT_TABLES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/text/kwTextTablesGenerator.py ${KW_UNICODE_DATA_DIR} ${KW_TEXT_TABLES}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/text/kwTextTablesGenerator.py
          ${KW_UNICODE_DATA_DIR}/UnicodeData.txt ${KW_UNICODE_DATA_DIR}/BidiBrackets.txt
  COMMENT "Generating Unicode tables"
  VERBATIM)
target_sources(pagelark_text PRIVATE ${KW_TEXT_TABLES})
