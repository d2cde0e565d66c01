# Installs the build into an empty folder and checks what the desktop needs:
# the desktop entry, the application icon at every size of the hicolor theme,
# the help's table of contents and, once the program is built, the program
# itself.
#   cmake -DBUILD_DIR=... -DPREFIX=... [-DPROGRAM_NAME=vantyra] -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(expected share/applications/Korvel.Vantyra.x64.desktop share/doc/vantyra/vantyra.html
             share/doc/vantyra/vantyra-help/help.css)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/vantyra.png)
endforeach()
if(PROGRAM_NAME)
  list(APPEND expected bin/${PROGRAM_NAME})
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}\n${output}")
  endif()
endforeach()

file(STRINGS "${PREFIX}/share/applications/Korvel.Vantyra.x64.desktop" icon_line REGEX "^Icon=")
if(NOT icon_line STREQUAL "Icon=vantyra")
  message(FATAL_ERROR "the desktop entry names another icon: ${icon_line}")
endif()
message(STATUS "installed: ${expected}")
