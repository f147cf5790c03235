# Run by CTest: fails when the dynamic symbol table of LIBRARY (read with NM) names pugixml, whether a symbol the
# library exports or one it takes from another library (a shared pugixml).
execute_process(COMMAND ${NM} -D ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${LIBRARY} failed: ${result}")
endif()
string(REGEX MATCHALL "[^\n]*pugi[^\n]*" found "${symbols}")
if(found)
  list(JOIN found "\n" lines)
  message(FATAL_ERROR "${LIBRARY} shows pugixml symbols in its dynamic symbol table:\n${lines}")
endif()
