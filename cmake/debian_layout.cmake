# Run by CPack on the staged files of each package before it is made (CPACK_PRE_BUILD_SCRIPTS).
# The .deb follows Debian's layout; the other packages keep the install tree as it is.
# - Debian's zsh looks for the completions of packages in /usr/share/zsh/vendor-completions; its
#   fpath has no /usr/share/zsh/site-functions (only the one under /usr/local, where
#   `cmake --install` with the default prefix puts the file). The .deb moves the file there.
# - The manual pages are compressed, and the package's documentation has the copyright file in
#   Debian's machine-readable format (with the licence's text, in place of LICENSE) and a
#   changelog. The compressed files carry no name and no time, so that the same files compress
#   to the same bytes.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc_dir "${usr}/share/doc/${CPACK_PACKAGE_NAME}")

file(RENAME "${usr}/share/zsh/site-functions" "${usr}/share/zsh/vendor-completions")

function(compress file)
  execute_process(COMMAND gzip -n -9 -- "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${status}")
  endif()
endfunction()
compress("${usr}/share/man/man1/gainscout.1")
compress("${usr}/share/man/man1/gainscout-folder.1")

# The copyright file: Files: * under the licence of LICENSE, by the project's author.
file(READ "${CPACK_RESOURCE_FILE_LICENSE}" license)
set(mit_license "^MIT License\n\nCopyright \\(c\\) ([0-9][0-9, -]*[0-9]) [^\n]+\n\n(.+[^\n])\n*$")
if(NOT license MATCHES "${mit_license}")
  message(FATAL_ERROR "${CPACK_RESOURCE_FILE_LICENSE} does not begin as the MIT License and its "
    "copyright line do: the copyright file of the .deb needs another licence name")
endif()
set(years "${CMAKE_MATCH_1}")
# In the field, each line of the text begins with a space, and an empty line is a ".".
set(license_text "${CMAKE_MATCH_2}")
while(license_text MATCHES "\n\n")
  string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
endwhile()
string(REPLACE "\n" "\n " license_text "${license_text}")
# Debian calls the MIT License of LICENSE's text "Expat" (there are several MIT licences).
file(WRITE "${doc_dir}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}

Files: *
Copyright: ${years} ${CPACK_PACKAGE_VENDOR}
License: Expat
 ${license_text}
")
file(REMOVE "${doc_dir}/LICENSE")

# The changelog of a package whose version has no Debian revision is changelog.gz. Its one entry
# is dated when the package is made, or at SOURCE_DATE_EPOCH when that is set.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc_dir}/changelog"
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}, packaged from the source tree by CPack.

 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}
")
compress("${doc_dir}/changelog")
