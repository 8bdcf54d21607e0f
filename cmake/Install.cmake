# The installed layout (FHS): the executable in bin/, its read-only files in
# share/ZorvikVRClient/ (where the program looks when it runs from bin/), the
# icon in the hicolor theme, the desktop entry, the AppStream metainfo and
# the man page; and the Debian package made from it with CPack.
include(GNUInstallDirs)

set(ZORVIK_APP_ID com.zorvik.ZorvikVRClient)
set(ZORVIK_HOMEPAGE_URL "https://zorvik.invalid" CACHE STRING
    "Where the project is published; the metainfo's home page and screenshot live under it")

set(zorvik_data ${PROJECT_SOURCE_DIR}/data)
set(zorvik_data_out ${PROJECT_BINARY_DIR}/data)
configure_file(${zorvik_data}/${ZORVIK_APP_ID}.metainfo.xml.in
               ${zorvik_data_out}/${ZORVIK_APP_ID}.metainfo.xml @ONLY)

# Debian wants man pages compressed, reproducibly.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(
  OUTPUT ${zorvik_data_out}/ZorvikVRClient.1.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${zorvik_data}/ZorvikVRClient.1 > ${zorvik_data_out}/ZorvikVRClient.1.gz
  DEPENDS ${zorvik_data}/ZorvikVRClient.1
  VERBATIM)
add_custom_target(zorvik_manpage ALL DEPENDS ${zorvik_data_out}/ZorvikVRClient.1.gz)

install(TARGETS ZorvikVRClient RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_BINARY_DIR}/SkinRes
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ZorvikVRClient)
install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${zorvik_data}/${ZORVIK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${zorvik_data_out}/${ZORVIK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${zorvik_data_out}/ZorvikVRClient.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvikvrclient)
set(CPACK_PACKAGE_VENDOR "The Zorvik VR Client developers")
set(CPACK_PACKAGE_CONTACT "The Zorvik VR Client developers <maintainers@users.noreply.c-seed-4d3f55e6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "share local videos with the VR player on your phone")
set(CPACK_PACKAGE_DESCRIPTION "Keeps a library of the videos on this computer, offers it to \
the VR player on the phones in the same local network, and converts videos for the phone \
with FFmpeg.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZORVIK_HOMEPAGE_URL})
# The linked libraries (Qt 6, libmicrohttpd, libcurl, pugixml, JsonCpp, OpenSSL,
# libsystemd) come from dpkg-shlibdeps; what is loaded or run at run time is
# named here: the media probe's library, the transcoder, the xcb platform
# plugin and a font with the interface's Chinese glyphs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libmediainfo0v5, ffmpeg, qt6-qpa-plugins, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)
