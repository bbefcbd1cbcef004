# Installs the build into a fresh prefix and checks that every file a desktop needs is there,
# that the desktop entry names the installed program and icon, and that no @VARIABLE@ of a
# configured file was left unreplaced.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DAPP_ID=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(expected
  bin/quibra
  bin/quibra-sheet
  share/applications/${APP_ID}.desktop
  share/metainfo/${APP_ID}.metainfo.xml
  share/icons/hicolor/scalable/apps/${APP_ID}.svg
  share/man/man1/quibra-sheet.1
  share/doc/quibra-harmonica/copyright
  share/quibra-harmonica)
# The guide in each language, when the source tree has it.
foreach(page help/index.html help/en/index.html help/en/images/main.png)
  if(EXISTS ${SOURCE_DIR}/${page})
    list(APPEND expected share/quibra-harmonica/${page})
  endif()
endforeach()
foreach(size 16 22 24 32 48 64 128 256 512)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
set(missing "")
foreach(path ${expected})
  if(NOT EXISTS ${PREFIX}/${path})
    string(APPEND missing "  ${path}\n")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed:\n${missing}")
endif()

file(STRINGS ${PREFIX}/share/applications/${APP_ID}.desktop exec REGEX "^Exec=")
file(STRINGS ${PREFIX}/share/applications/${APP_ID}.desktop icon REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
string(REGEX REPLACE "^Icon=" "" icon "${icon}")
if(NOT EXISTS ${PREFIX}/bin/${exec})
  message(FATAL_ERROR "the desktop entry starts '${exec}', which is not installed in bin/")
endif()
if(NOT EXISTS ${PREFIX}/share/icons/hicolor/scalable/apps/${icon}.svg)
  message(FATAL_ERROR "the desktop entry's icon '${icon}' is not installed in the hicolor theme")
endif()

# One licence, named by its SPDX identifier, in the package's copyright file and the metainfo.
foreach(licensed share/doc/quibra-harmonica/copyright share/metainfo/${APP_ID}.metainfo.xml)
  file(STRINGS ${PREFIX}/${licensed} spdx REGEX "GPL-3.0-or-later")
  if(NOT spdx)
    message(FATAL_ERROR "${licensed} does not name the licence GPL-3.0-or-later")
  endif()
endforeach()

foreach(configured share/metainfo/${APP_ID}.metainfo.xml share/man/man1/quibra-sheet.1)
  file(STRINGS ${PREFIX}/${configured} placeholders REGEX "@[A-Z_]+@")
  if(placeholders)
    message(FATAL_ERROR "${configured} keeps placeholders: ${placeholders}")
  endif()
endforeach()

file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(JOIN installed "\n  " installed)
message(STATUS "installed:\n  ${installed}")
