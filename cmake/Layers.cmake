# migrator_headers(TARGET FOLDER [PRIVATE]): the headers of FOLDER (not those of its
# subfolders) become includable as "FOLDER/Name.h" by TARGET and, unless PRIVATE, by all that
# links it. Nothing else of the tree is on the include path, so a file that reaches up into
# a layer above its own, or across into a front end, does not compile.
function(migrator_headers target folder)
  cmake_parse_arguments(H "PRIVATE" "" "" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(scope PUBLIC)
  if(H_PRIVATE)
    set(root ${root}-private)
    set(scope PRIVATE)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(folderOfLink ${root}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${folderOfLink})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
