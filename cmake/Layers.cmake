# Each library sees only the headers of its own folder and of the libraries
# it links. A library's include root is a folder of the build tree holding one
# link, named like its source folder, to that folder alone: `#include
# "support/Digest.h"` resolves for targets that link zorvik_support and fails
# to compile everywhere else.
function(zorvik_export_folder target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(link ${root}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${link})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
