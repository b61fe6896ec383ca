# Install layout and the Debian package.
#
#   <prefix>/lib/pellix-animation-console/PellixAnimationConsole   the executable
#   <prefix>/lib/pellix-animation-console/ffmpeg                   link to the system's encoder
#   <prefix>/bin/PellixAnimationConsole                            relative link to the executable
#   <prefix>/share/man/man1/PellixAnimationConsole.1.gz            the manual page
#   <prefix>/share/doc/pellix-animation-console/copyright           the licence, in Debian's format
#   <prefix>/share/doc/pellix-animation-console/changelog.gz        the changes of each version
#
# The tool looks for its encoder beside its own real file (it resolves the bin
# link), so the private folder under lib holds both the executable and the
# encoder link, and only the link in bin is on the user's PATH.

set(PELLIX_INSTALL_PRIVATE_DIR "lib/pellix-animation-console")

# Where the installed encoder link points. The encoder comes from the system's
# ffmpeg package, so this is an absolute path on the target machine; the path
# found at configure time serves, with Debian's location when none was found.
if(PELLIX_FFMPEG)
  set(_pellix_encoder_target "${PELLIX_FFMPEG}")
else()
  set(_pellix_encoder_target "/usr/bin/ffmpeg")
endif()
set(PELLIX_INSTALL_FFMPEG "${_pellix_encoder_target}" CACHE STRING
    "Absolute path that the installed ffmpeg link beside the executable points at")

# The two links are made once in the build folder and installed as links
# (install(FILES) copies a symbolic link as a link, dangling or not, and
# honours DESTDIR, which CPack relies on).
set(_pellix_link_dir "${CMAKE_CURRENT_BINARY_DIR}/install-links")
file(REMOVE_RECURSE "${_pellix_link_dir}")
file(MAKE_DIRECTORY "${_pellix_link_dir}/private" "${_pellix_link_dir}/bin")
file(CREATE_LINK "${PELLIX_INSTALL_FFMPEG}" "${_pellix_link_dir}/private/ffmpeg" SYMBOLIC)
file(CREATE_LINK "../${PELLIX_INSTALL_PRIVATE_DIR}/PellixAnimationConsole"
     "${_pellix_link_dir}/bin/PellixAnimationConsole" SYMBOLIC)

install(TARGETS PellixAnimationConsole RUNTIME DESTINATION "${PELLIX_INSTALL_PRIVATE_DIR}")
install(FILES "${_pellix_link_dir}/private/ffmpeg" DESTINATION "${PELLIX_INSTALL_PRIVATE_DIR}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/PellixEncoderLink.cmake.in"
               "${CMAKE_CURRENT_BINARY_DIR}/PellixEncoderLink.cmake" @ONLY)
install(SCRIPT "${CMAKE_CURRENT_BINARY_DIR}/PellixEncoderLink.cmake")
install(FILES "${_pellix_link_dir}/bin/PellixAnimationConsole" DESTINATION bin)

# pellix_install_gzipped(SOURCE NAME DESTINATION): installs SOURCE compressed
# as DESTINATION/NAME.gz, as Debian keeps manual pages and changelogs
# (gzip -9n: no name or time stamp, so the package is reproducible).
find_program(PELLIX_GZIP gzip REQUIRED)
function(pellix_install_gzipped source name destination)
  set(compressed "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
  add_custom_command(OUTPUT "${compressed}"
    COMMAND "${PELLIX_GZIP}" -9nc "${source}" > "${compressed}"
    DEPENDS "${source}"
    COMMENT "Compressing ${name}")
  add_custom_target("pellix_gzip_${name}" ALL DEPENDS "${compressed}")
  install(FILES "${compressed}" DESTINATION "${destination}")
endfunction()

pellix_install_gzipped("${PROJECT_SOURCE_DIR}/docs/PellixAnimationConsole.1" PellixAnimationConsole.1 share/man/man1)

# The licence and the changes, where Debian looks for them. The copyright file
# is LICENSE in Debian's machine-readable format: the copyright line becomes
# its Copyright field, the permission text its indented License paragraph.
set(PELLIX_INSTALL_DOC_DIR "share/doc/pellix-animation-console")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _pellix_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _pellix_match "${_pellix_license}")
set(PELLIX_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]+\n+" "" _pellix_permission "${_pellix_license}")
string(STRIP "${_pellix_permission}" _pellix_permission)
string(REPLACE "\n\n" "\n.\n" _pellix_permission "${_pellix_permission}")
string(REPLACE "\n" "\n " PELLIX_LICENSE_BODY " ${_pellix_permission}")
configure_file("${PROJECT_SOURCE_DIR}/packaging/copyright.in" "${CMAKE_CURRENT_BINARY_DIR}/copyright" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/copyright" DESTINATION "${PELLIX_INSTALL_DOC_DIR}")
pellix_install_gzipped("${PROJECT_SOURCE_DIR}/packaging/changelog" changelog "${PELLIX_INSTALL_DOC_DIR}")

# Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME "pellix-animation-console")
set(CPACK_PACKAGE_VENDOR "Pellix")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a folder of still images into an animation")
set(CPACK_PACKAGE_DESCRIPTION
  "PellixAnimationConsole is a command-line tool that turns a folder of still\n\
images into one animation file: an animated GIF, an AVI, MP4 or WMV movie, or\n\
any other container that ffmpeg writes. It finds the frame series in the\n\
folder, orders the frames by the numbers in their names, stages them under\n\
uniform numbered names and runs ffmpeg with settings chosen by the output\n\
file's extension. Each run is recorded in a log in the working folder.")
set(PELLIX_PACKAGE_MAINTAINER "Pellix maintainers <maintainers@pellix.invalid>" CACHE STRING
    "Maintainer named in the Debian package")
set(CPACK_PACKAGE_CONTACT "${PELLIX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME "${CPACK_PACKAGE_NAME}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The synopsis line is CPACK_PACKAGE_DESCRIPTION_SUMMARY, the long text
# CPACK_PACKAGE_DESCRIPTION. The encoder is run as a program, so no library
# dependency names it; the Qt, libwebp (the demuxer that counts a WebP's
# frames) and C++ runtime libraries the executable links are computed by
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
