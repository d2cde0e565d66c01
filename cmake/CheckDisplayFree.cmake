# cmake -DPROGRAM=<file> -P CheckDisplayFree.cmake: fails when the program
# loads a display library (X11, xcb, GTK/GDK, Cairo, wx's GUI part), directly
# or through another library, as the dynamic loader resolves them.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^\n\t ]*(libX11|libxcb|libgtk-|libgdk-|libcairo|libwx_gtk)[^\n\t ]*" found "${libraries}")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${PROGRAM} loads display libraries: ${found}")
endif()
message(STATUS "${PROGRAM} loads no display library")
