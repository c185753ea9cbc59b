# The tools' tests run pagelark-cli: build it first.
if(TARGET test_tools)
  add_dependencies(test_tools pagelark-cli)
endif()
