# The Debian package of the install rules (dist/): `make package`, or cpack -G DEB in a
# Release build folder.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvante)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The ORVANTE-1 decoder developers")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ORVANTE-1 decoder developers <orvante@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "telemetry decoder for the ORVANTE-1 satellite")
# The extended description; CPack puts the summary before it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A ground-station program for radio amateurs that decodes the 272-octet AX.25
beacon frames of the ORVANTE-1 satellite into 137 engineering values. Frames
come live from a KISS server over TCP (a soundcard modem or TNC), from KISS
capture files or from SatNOGS CSV exports; the last 1000 records are shown in
a grid and a chart and can be exported as CSV, a text report and a PNG picture.
.
Also holds orvante-decode, which decodes capture files and SatNOGS exports on
the command line, orvante-archive, which keeps every frame once in the
program's SQLite archive and reads it back as CSV, and orvante-sim, a KISS
server of simulated beacons. orvante-station runs the station without a window as
a systemd service (units installed, not enabled).")
# Libraries from the programs themselves; the toolkit's plugins (the X11 platform and the
# SVG icon engine) are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The station service's user and first conf.ini.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/dist/postinst)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
