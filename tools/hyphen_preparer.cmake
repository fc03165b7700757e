# The hyphenation dictionaries of the game's two languages, prepared at build
# time from the system's pattern files into <build>/resources/hyphenation/,
# where the program looks for them. Without a pattern file there is nothing
# to prepare, and the program hyphenates as the system's files allow.
add_executable(qlm_hyphen_preparer ${CMAKE_CURRENT_LIST_DIR}/hyphen_preparer/main.cpp)
target_link_libraries(qlm_hyphen_preparer PRIVATE quillmere_utilities)
qlm_target_options(qlm_hyphen_preparer)

set(QLM_HYPHENATION_DIR ${CMAKE_BINARY_DIR}/resources/hyphenation)
set(qlm_prepared_hyphenation)
foreach(name de_DE en_US)
  set(pattern_file ${HYPHEN_PATTERN_DIR}/hyph_${name}.dic)
  if(NOT EXISTS ${pattern_file})
    message(WARNING "${pattern_file} not found: its language is not hyphenated")
    continue()
  endif()
  set(prepared ${QLM_HYPHENATION_DIR}/hyph_${name}.qhd)
  add_custom_command(OUTPUT ${prepared}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QLM_HYPHENATION_DIR}
    COMMAND qlm_hyphen_preparer ${pattern_file} ${prepared}
    DEPENDS qlm_hyphen_preparer ${pattern_file}
    COMMENT "Preparing the hyphenation dictionary ${name}"
    VERBATIM)
  list(APPEND qlm_prepared_hyphenation ${prepared})
endforeach()
add_custom_target(quillmere_hyphenation ALL DEPENDS ${qlm_prepared_hyphenation})
install(FILES ${qlm_prepared_hyphenation} DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmere/resources/hyphenation)
