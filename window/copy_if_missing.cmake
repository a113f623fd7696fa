# cmake -DSOURCE=a -DDESTINATION=b -P copy_if_missing.cmake
# Copies a to b unless b exists, so a user's own settings are never overwritten.
if(NOT EXISTS "${DESTINATION}")
  configure_file("${SOURCE}" "${DESTINATION}" COPYONLY)
endif()
