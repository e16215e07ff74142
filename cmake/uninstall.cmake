# The uninstall target: removes what `cmake --install` put on this machine from this build
# folder, as the record of install_record.cmake lists it. Each recorded file goes; then each
# recorded folder, the deepest first, if it is empty by then. Those are the folders that an
# install made below its prefix; a folder that was there before, or that holds anything else,
# stays. The record is gone afterwards; a file that could not be removed stays on it, with the
# folders, for the next try.
#   cmake -D gainscout_record_dir=BUILD_FOLDER -P uninstall.cmake
cmake_minimum_required(VERSION 3.25)

set(files_record "${gainscout_record_dir}/installed-files.txt")
set(folders_record "${gainscout_record_dir}/installed-folders.txt")
file(LOCK "${gainscout_record_dir}/installed-files.lock" TIMEOUT 60)
if(NOT EXISTS "${files_record}")
  message(FATAL_ERROR "Nothing to uninstall: ${files_record} does not exist, so nothing has "
    "been installed from ${gainscout_record_dir} (or it has been removed already).")
endif()
file(STRINGS "${files_record}" files)
set(folders)
if(EXISTS "${folders_record}")
  file(STRINGS "${folders_record}" folders)
endif()

set(left)
foreach(file IN LISTS files)
  # A file that is gone already (with its temporary prefix, say) is passed over.
  if(NOT EXISTS "${file}" AND NOT IS_SYMLINK "${file}")
    continue()
  endif()
  if(IS_DIRECTORY "${file}" AND NOT IS_SYMLINK "${file}")
    message(WARNING "${file} is a folder now, not the file that was installed; it stays.")
    continue()
  endif()
  message(STATUS "Removing: ${file}")
  file(REMOVE "${file}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    list(APPEND left "${file}")
  endif()
endforeach()

# A folder's path sorts after its parent's: in reverse order, children come first.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${folder}" OR IS_SYMLINK "${folder}")
    continue()
  endif()
  # rmdir removes nothing but an empty folder, even if a file appears in it meanwhile.
  execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE status
    OUTPUT_QUIET ERROR_VARIABLE error ERROR_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0)
    message(STATUS "Removed folder: ${folder}")
  else()
    string(REGEX REPLACE "^.*: " "" error "${error}")  # "Directory not empty", mostly
    message(STATUS "Kept folder: ${folder} (${error})")
  endif()
endforeach()

if(left)
  list(JOIN left "\n" text)
  file(WRITE "${files_record}" "${text}\n")
  list(JOIN left "\n  " text)
  message(FATAL_ERROR "These files could not be removed (is sudo needed?):\n  ${text}")
endif()
file(REMOVE "${files_record}" "${folders_record}")
