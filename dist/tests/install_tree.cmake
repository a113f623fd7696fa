# cmake -DBUILD=dir -DROOT=dir -DEXPECTED=list -DVERSION=v -DAPP_ID=id -P install_tree.cmake
# Installs the build into ROOT (as DESTDIR, prefix /usr) and checks that exactly the
# EXPECTED files (relative to the prefix) are there and that they fit together.

file(REMOVE_RECURSE "${ROOT}")
set(ENV{DESTDIR} "${ROOT}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix /usr
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/*")
set(wanted "")
foreach(file IN LISTS EXPECTED)
  list(APPEND wanted "usr/${file}")
endforeach()
list(SORT found)
list(SORT wanted)
set(missing ${wanted})
list(REMOVE_ITEM missing ${found})
set(extra ${found})
list(REMOVE_ITEM extra ${wanted})
if(missing OR extra)
  list(JOIN missing "\n  " missing_text)
  list(JOIN extra "\n  " extra_text)
  message(FATAL_ERROR "Installed files differ.\nMissing:\n  ${missing_text}\n"
                      "Not expected:\n  ${extra_text}")
endif()

set(failures "")
foreach(file IN LISTS found)
  if(file MATCHES "^usr/bin/")
    # Runs from its installed place: no library or file of the build folder is needed.
    execute_process(COMMAND "${ROOT}/${file}" --version RESULT_VARIABLE status
                    OUTPUT_VARIABLE line)
    get_filename_component(name "${file}" NAME)
    if(NOT status EQUAL 0 OR NOT line STREQUAL "${name} ${VERSION}\n")
      string(APPEND failures "${file} --version gave ${status}: ${line}\n")
    endif()
  endif()
endforeach()

# The menu entry, the metainfo and the icon name each other by the application id.
set(desktop "${ROOT}/usr/share/applications/${APP_ID}.desktop")
if(EXISTS "${desktop}")
  file(STRINGS "${desktop}" icon REGEX "^Icon=")
  file(STRINGS "${desktop}" exec REGEX "^Exec=")
  if(NOT icon STREQUAL "Icon=${APP_ID}")
    string(APPEND failures "desktop entry: ${icon}, not Icon=${APP_ID}\n")
  endif()
  if(NOT exec STREQUAL "Exec=orvante")
    string(APPEND failures "desktop entry: ${exec}, not Exec=orvante\n")
  endif()
  file(READ "${ROOT}/usr/share/metainfo/${APP_ID}.metainfo.xml" metainfo)
  foreach(needed "<id>${APP_ID}</id>" "<launchable type=\"desktop-id\">${APP_ID}.desktop<"
                 "<release version=\"${VERSION}\"")
    string(FIND "${metainfo}" "${needed}" at)
    if(at EQUAL -1)
      string(APPEND failures "metainfo lacks ${needed}\n")
    endif()
  endforeach()
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(JOIN found "\n  " found_text)
message(STATUS "Installed into ${ROOT}:\n  ${found_text}")
