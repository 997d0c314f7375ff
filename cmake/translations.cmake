# Compiles the translation sources po/<lang>.po into the data pack's catalogs,
# dat/gettext/<lang>/corvane.mo. The catalogs are build products: .gitignore
# keeps them out of the repository, and every build remakes stale ones.
find_program(MSGFMT_PROGRAM msgfmt)
if(NOT MSGFMT_PROGRAM)
  message(FATAL_ERROR "msgfmt not found: install gettext (scripts/install-deps.sh)")
endif()

file(GLOB VELK_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(VELK_MO_FILES)
foreach(po ${VELK_PO_FILES})
  get_filename_component(lang ${po} NAME_WE)
  set(mo ${CMAKE_SOURCE_DIR}/dat/gettext/${lang}/corvane.mo)
  set(tmp ${CMAKE_BINARY_DIR}/po/${lang}.mo)
  # Written in the build tree first, so that two build trees never leave half a file in dat/.
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/po ${CMAKE_SOURCE_DIR}/dat/gettext/${lang}
    COMMAND ${MSGFMT_PROGRAM} --check-format -o ${tmp} ${po}
    COMMAND ${CMAKE_COMMAND} -E copy ${tmp} ${mo}
    DEPENDS ${po}
    COMMENT "Compiling translation ${lang}"
    VERBATIM)
  list(APPEND VELK_MO_FILES ${mo})
endforeach()
add_custom_target(translations ALL DEPENDS ${VELK_MO_FILES})
