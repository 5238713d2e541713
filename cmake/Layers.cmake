# migrator_headers(TARGET FOLDER [PRIVATE] [ONLY NAME...]): the headers of FOLDER (not those of
# its subfolders), or only those named, become includable as "FOLDER/Name.h" by TARGET and,
# unless PRIVATE, by all that links it. Nothing else of the tree is on the include path, so a
# file that reaches up into a layer above its own, or across into a front end, does not
# compile.
function(migrator_headers target folder)
  cmake_parse_arguments(H "PRIVATE" "" "ONLY" ${ARGN})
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
  if(H_ONLY)
    list(TRANSFORM H_ONLY PREPEND ${folder}/ OUTPUT_VARIABLE headers)
  else()
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  endif()
  # Links left by an earlier configuration that published more would still be found: each
  # folder of links is emptied when a configuration first fills it.
  get_property(filled GLOBAL PROPERTY MIGRATOR_HEADER_ROOTS)
  if(NOT root IN_LIST filled)
    file(REMOVE_RECURSE ${root})
    set_property(GLOBAL APPEND PROPERTY MIGRATOR_HEADER_ROOTS ${root})
  endif()
  foreach(header IN LISTS headers)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "No header ${header}")
    endif()
    get_filename_component(folderOfLink ${root}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${folderOfLink})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
