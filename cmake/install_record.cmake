# Keeps the record of what `cmake --install` put on this machine, for the uninstall target
# (uninstall.cmake). The install script of the build folder includes this file twice: before
# its first rule (gainscout_install_step "start") and after its last ("end"). The record is two
# lists in the build folder, one path a line:
#   installed-files.txt    every file that an install wrote
#   installed-folders.txt  every folder that an install made, strictly below its prefix
# Each install adds to them, so that installs into several prefixes are all on record. The
# record is not install_manifest.txt: CMake rewrites that on every install, and cpack installs
# into its staging folder, which the record leaves out.
#
# Set by the install script: gainscout_record_dir (the build folder), gainscout_install_folders
# (the DESTINATION of each install rule, as the rule gives it).

if(gainscout_install_step STREQUAL "start")
  get_property(gainscout_role GLOBAL PROPERTY CMAKE_ROLE)
  set(gainscout_recording ON)
  if(gainscout_role STREQUAL "CPACK")
    set(gainscout_recording OFF)
    return()
  endif()

  # Where the files go on this machine: DESTDIR, when set, comes before every path.
  cmake_path(SET gainscout_install_root NORMALIZE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  string(REGEX REPLACE "(.)/$" "\\1" gainscout_install_root "${gainscout_install_root}")
  # The record is a CMake list on the way, where a path with a ";" or a line break would come
  # apart, and the uninstall runs in another folder than the install.
  if(gainscout_install_root MATCHES "[;\n]" OR NOT IS_ABSOLUTE "${gainscout_install_root}")
    message(WARNING "The install folder ${gainscout_install_root} is a relative path or has a "
      "';' or a line break in it; this install is not recorded, and the uninstall target will "
      "not remove it.")
    set(gainscout_recording OFF)
    return()
  endif()

  # The folders that this install is about to make: every folder on the way from the prefix to
  # a destination that does not exist yet. Folders that were there before are never removed.
  set(gainscout_new_folders)
  foreach(destination IN LISTS gainscout_install_folders)
    if(IS_ABSOLUTE "${destination}")
      set(destination "$ENV{DESTDIR}${destination}")
    else()
      set(destination "${gainscout_install_root}/${destination}")
    endif()
    cmake_path(SET destination NORMALIZE "${destination}")
    cmake_path(RELATIVE_PATH destination BASE_DIRECTORY "${gainscout_install_root}"
      OUTPUT_VARIABLE relative)
    string(REGEX REPLACE "/$" "" relative "${relative}")
    # A destination outside the prefix: none of its folders is the install's to remove.
    if(relative STREQUAL "" OR relative STREQUAL "." OR relative MATCHES "^\\.\\.(/|$)")
      continue()
    endif()
    set(folder "${gainscout_install_root}")
    string(REPLACE "/" ";" parts "${relative}")
    foreach(part IN LISTS parts)
      string(APPEND folder "/${part}")
      if(NOT EXISTS "${folder}" AND NOT IS_SYMLINK "${folder}")
        list(APPEND gainscout_new_folders "${folder}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES gainscout_new_folders)

elseif(gainscout_install_step STREQUAL "end")
  if(NOT gainscout_recording)
    return()
  endif()
  # CMake lists the files without DESTDIR.
  set(gainscout_new_files)
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    cmake_path(SET file NORMALIZE "$ENV{DESTDIR}${file}")
    list(APPEND gainscout_new_files "${file}")
  endforeach()

  # Several installs from one build folder may run at once (the tests do).
  file(LOCK "${gainscout_record_dir}/installed-files.lock" TIMEOUT 60)
  foreach(kind files folders)
    set(record "${gainscout_record_dir}/installed-${kind}.txt")
    set(entries ${gainscout_new_${kind}})
    if(EXISTS "${record}")
      file(STRINGS "${record}" old_entries)
      list(APPEND entries ${old_entries})
    endif()
    # What is gone by now (a temporary prefix, say) leaves the record.
    set(kept)
    foreach(entry IN LISTS entries)
      if(kind STREQUAL "files" AND (EXISTS "${entry}" OR IS_SYMLINK "${entry}"))
        list(APPEND kept "${entry}")
      elseif(kind STREQUAL "folders" AND IS_DIRECTORY "${entry}")
        list(APPEND kept "${entry}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES kept)
    list(SORT kept)
    list(JOIN kept "\n" text)
    if(NOT text STREQUAL "")
      string(APPEND text "\n")
    endif()
    # A record is never left half written.
    file(WRITE "${record}.new" "${text}")
    file(RENAME "${record}.new" "${record}")
  endforeach()
  file(LOCK "${gainscout_record_dir}/installed-files.lock" RELEASE)
endif()
