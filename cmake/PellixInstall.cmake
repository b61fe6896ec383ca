# Install layout and the Debian package.
#
#   <prefix>/lib/pellix-animation-console/PellixAnimationConsole   the executable
#   <prefix>/lib/pellix-animation-console/ffmpeg                   link to the system's encoder
#   <prefix>/bin/PellixAnimationConsole                            relative link to the executable
#   <prefix>/share/man/man1/PellixAnimationConsole.1.gz            the manual page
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
install(FILES "${_pellix_link_dir}/bin/PellixAnimationConsole" DESTINATION bin)

# Manual page: installed compressed, as Debian keeps its manual pages
# (gzip -9n: no name or time stamp, so the package is reproducible).
set(_pellix_man_source "${PROJECT_SOURCE_DIR}/docs/PellixAnimationConsole.1")
if(EXISTS "${_pellix_man_source}")
  find_program(PELLIX_GZIP gzip)
  if(PELLIX_GZIP)
    set(_pellix_man_gz "${CMAKE_CURRENT_BINARY_DIR}/PellixAnimationConsole.1.gz")
    add_custom_command(OUTPUT "${_pellix_man_gz}"
      COMMAND "${PELLIX_GZIP}" -9nc "${_pellix_man_source}" > "${_pellix_man_gz}"
      DEPENDS "${_pellix_man_source}"
      COMMENT "Compressing the manual page")
    add_custom_target(pellix_manpage ALL DEPENDS "${_pellix_man_gz}")
    install(FILES "${_pellix_man_gz}" DESTINATION share/man/man1)
  else()
    install(FILES "${_pellix_man_source}" DESTINATION share/man/man1)
  endif()
else()
  message(WARNING "docs/PellixAnimationConsole.1 is missing: no manual page will be installed")
endif()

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
# dependency names it; the Qt and C++ runtime libraries the executable links
# are computed by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
