# Run by CPack on the staged files of each package before it is made (CPACK_PRE_BUILD_SCRIPTS).
# Debian's zsh looks for the completions of packages in /usr/share/zsh/vendor-completions; its
# fpath has no /usr/share/zsh/site-functions (only the one under /usr/local, where
# `cmake --install` with the default prefix puts the file). The .deb moves the file there; the
# other packages keep the install tree as it is.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(zsh_dir "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/zsh")
  file(RENAME "${zsh_dir}/site-functions" "${zsh_dir}/vendor-completions")
endif()
