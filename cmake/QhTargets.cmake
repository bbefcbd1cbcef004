# One static library per source folder, named qh_<folder> with the alias qh::<folder>.
#
# A folder's headers are included as "<folder>/Header.h". So that a target sees only the
# folders it links (and never the whole tree), each library gets an include directory of
# its own that holds one entry, a link named after the folder pointing at the folder.
#   qh_folder_include(<target> <folder> [<source dir>, the current one by default])
function(qh_folder_include target folder)
  set(source ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(source ${ARGV2})
  endif()
  set(root ${CMAKE_BINARY_DIR}/qh-include/${folder})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${source} ${root}/${folder} RESULT linked SYMBOLIC)
    if(NOT linked STREQUAL "0")
      # No symbolic links here (Windows without developer mode): fall back to the source root.
      set(root ${PROJECT_SOURCE_DIR})
    endif()
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# qh_add_library(<folder> [sources...]): the folder's library; link its dependencies with
# target_link_libraries in the folder's CMakeLists.txt.
function(qh_add_library folder)
  string(REPLACE "/" "_" name ${folder})
  add_library(qh_${name} STATIC ${ARGN})
  add_library(qh::${name} ALIAS qh_${name})
  qh_folder_include(qh_${name} ${folder})
endfunction()
