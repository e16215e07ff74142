# Installing and packaging. On Linux `cmake --install` lays out the GNU directories under the
# prefix (the two programs, their manual pages and shell completions, README and LICENSE) and CPack
# makes a .tar.gz of that tree and a .deb in Debian's layout (debian_layout.cmake); the Windows
# build makes the ZIP that its README section describes: one folder, gainscout-VERSION-Windows,
# holding gainscout.exe, gainscout-folder.exe, README.txt, LICENSE.txt and the two manual pages
# as text (gainscout.txt, gainscout-folder.txt), which groff renders from the pages; every text
# with Windows' line ends. On Linux the uninstall target removes what the installs from a build
# folder put, as install_record.cmake records it.
# Everything takes its version from project(): file names, the manual page, the help text.

set(CPACK_PACKAGE_NAME gainscout)
set(CPACK_PACKAGE_VENDOR "${GAINSCOUT_AUTHOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "measures a file's loudness for a linear two-pass normalization with ffmpeg")
set(CPACK_PACKAGE_FILE_NAME gainscout-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
# cpack puts the packages (and its staging folder) in packages/ of the build folder, wherever it
# is run: `(cd build && cpack)` and `cpack --config build/CPackConfig.cmake` alike.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# The packages carry the program without its symbol tables: a third of the size.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS gainscout gainscout-folder RUNTIME DESTINATION .)
  # The texts open right in Notepad: CR LF at each line's end, the README as a text file.
  foreach(text README.md:README.txt LICENSE:LICENSE.txt)
    string(REPLACE ":" ";" names ${text})
    list(GET names 0 from)
    list(GET names 1 to)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/windows/${to}
      COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${from}
        -DOUT=${PROJECT_BINARY_DIR}/windows/${to} -P ${PROJECT_SOURCE_DIR}/cmake/crlf_text.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${from} ${PROJECT_SOURCE_DIR}/cmake/crlf_text.cmake VERBATIM)
    install(FILES ${PROJECT_BINARY_DIR}/windows/${to} DESTINATION .)
    list(APPEND windows_texts ${PROJECT_BINARY_DIR}/windows/${to})
  endforeach()
  # The manual pages as plain text, for a system that has no man: rendered by the build
  # machine's groff, without its bold and underlining, and without hyphenation, whose breaks
  # a reader of a text file takes for words of their own.
  find_program(GAINSCOUT_GROFF groff)
  if(GAINSCOUT_GROFF)
    foreach(page gainscout gainscout-folder)
      configure_file(${PROJECT_SOURCE_DIR}/doc/${page}.1.in ${PROJECT_BINARY_DIR}/${page}.1 @ONLY)
      add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/windows/${page}.txt
        COMMAND ${GAINSCOUT_GROFF} -man -rHY=0 -Tutf8 -P-cbou ${PROJECT_BINARY_DIR}/${page}.1
          > ${PROJECT_BINARY_DIR}/${page}.txt
        COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_BINARY_DIR}/${page}.txt
          -DOUT=${PROJECT_BINARY_DIR}/windows/${page}.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/crlf_text.cmake
        DEPENDS ${PROJECT_BINARY_DIR}/${page}.1 ${PROJECT_SOURCE_DIR}/cmake/crlf_text.cmake
        VERBATIM)
      install(FILES ${PROJECT_BINARY_DIR}/windows/${page}.txt DESTINATION .)
      list(APPEND windows_texts ${PROJECT_BINARY_DIR}/windows/${page}.txt)
    endforeach()
  endif()
  add_custom_target(windows_texts ALL DEPENDS ${windows_texts})
  set(CPACK_GENERATOR ZIP)
  # It unpacks into one folder, named with the version.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  include(GNUInstallDirs)
  foreach(page gainscout gainscout-folder)
    configure_file(${PROJECT_SOURCE_DIR}/doc/${page}.1.in ${PROJECT_BINARY_DIR}/${page}.1 @ONLY)
  endforeach()

  set(man_dir ${CMAKE_INSTALL_MANDIR}/man1)
  # Where each shell looks for the completions of a command installed beside it.
  set(bash_completion_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  set(zsh_completion_dir ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
  set(fish_completion_dir ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

  # The record for the uninstall target (install_record.cmake) takes the folders that the rules
  # below install into, and starts before the first of them: nothing else in the project
  # installs anything.
  set(install_folders ${CMAKE_INSTALL_BINDIR} ${man_dir} ${bash_completion_dir}
    ${zsh_completion_dir} ${fish_completion_dir} ${CMAKE_INSTALL_DOCDIR})
  install(CODE "set(gainscout_install_step start)
    set(gainscout_record_dir [==[${PROJECT_BINARY_DIR}]==])
    set(gainscout_install_folders [==[${install_folders}]==])")
  install(SCRIPT cmake/install_record.cmake)

  install(TARGETS gainscout gainscout-folder RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(program gainscout gainscout-folder)
    install(FILES ${PROJECT_BINARY_DIR}/${program}.1 DESTINATION ${man_dir})
    install(FILES completions/${program}.bash DESTINATION ${bash_completion_dir}
      RENAME ${program})
    install(FILES completions/_${program} DESTINATION ${zsh_completion_dir})
    install(FILES completions/${program}.fish DESTINATION ${fish_completion_dir})
  endforeach()
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

  install(CODE "set(gainscout_install_step end)")
  install(SCRIPT cmake/install_record.cmake)
  # `cmake --build build --target uninstall` removes what the installs from this build folder
  # put where (with sudo when that was under /usr/local).
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -D gainscout_record_dir=${PROJECT_BINARY_DIR}
      -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
    COMMENT "Removing what was installed from ${PROJECT_BINARY_DIR}" USES_TERMINAL VERBATIM)

  # The .tar.gz unpacks into gainscout-<version>-Linux/ with bin/ and share/ inside.
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # gainscout_<version>_<architecture>.deb
  # The default names the author at an address that can never be mailed (RFC 2606's .invalid);
  # a .deb that is passed on should name a real one.
  set(maintainer_default "${GAINSCOUT_AUTHOR} <maintainer@gainscout.invalid>")
  set(GAINSCOUT_MAINTAINER "${maintainer_default}" CACHE STRING
    "Maintainer field of the .deb: a name and <e-mail address>")
  # Build folders configured while the default was the author's name alone still hold that.
  if(GAINSCOUT_MAINTAINER STREQUAL GAINSCOUT_AUTHOR)
    set_property(CACHE GAINSCOUT_MAINTAINER PROPERTY VALUE "${maintainer_default}")
  endif()
  if(NOT GAINSCOUT_MAINTAINER MATCHES "^[^<>]*[^<> ] <[^<>@ ]+@[^<>@ ]+>$")
    message(WARNING "GAINSCOUT_MAINTAINER is \"${GAINSCOUT_MAINTAINER}\": the .deb's Maintainer "
      "field needs a name and an <e-mail address>, such as \"${maintainer_default}\"")
  endif()
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GAINSCOUT_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The summary is the first line of the Description field, this text the rest (lines of at
  # most 80 columns with the space that dpkg puts before each).
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
gainscout runs ffmpeg's loudnorm filter once over a media file in analysis
mode, reads the measured loudness from the filter's JSON report and prints
one option string for the second, normalizing ffmpeg run, to be pasted into
that command line by the shell's command substitution. gainscout-folder
normalizes every media file of a folder with the same measurement, several
files at a time, keeping each file's codec, bit rate and sample rate. With
manual pages and completions for bash, zsh and fish.")
  # control, md5sums and the maintainer scripts with the modes that Debian asks for.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The libraries the program links, found by dpkg-shlibdeps (dpkg-dev), and the ffmpeg that it
  # runs.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ffmpeg)
  # The .deb's own layout: the zsh completion where Debian's zsh looks for it, the manual page
  # compressed, a copyright file made from LICENSE and a changelog.
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_layout.cmake)
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
endif()
include(CPack)
